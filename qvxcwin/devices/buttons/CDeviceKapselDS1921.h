// The Kapsel DS1921 device object: its command table and Status window.
#pragma once

#include "qvxcwin/app/CDeviceModel.h"

class CDeviceKapselDS1921 : public CDeviceModel {
public:
    CDeviceKapselDS1921(qvxc_device_t *context, CSite *site);
};
