// The ZI-211 device object: its command table and Status window.
#pragma once

#include "qvxcwin/app/CDeviceModel.h"

class CDeviceTQ211 : public CDeviceModel {
public:
    CDeviceTQ211(qvxc_device_t *context, CSite *site);
};
