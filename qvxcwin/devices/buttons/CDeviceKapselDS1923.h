// The Kapsel DS1923 device object: its command table and Status window.
#pragma once

#include "qvxcwin/app/CDeviceModel.h"

class CDeviceKapselDS1923 : public CDeviceModel {
public:
    CDeviceKapselDS1923(qvxc_device_t *context, CSite *site);
};
