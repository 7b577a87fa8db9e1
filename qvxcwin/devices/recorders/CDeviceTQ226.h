// The TQ-226 device object: its command table and Status window.
#pragma once

#include "qvxcwin/app/CDeviceModel.h"

class CDeviceTQ226 : public CDeviceModel {
public:
    CDeviceTQ226(qvxc_device_t *context, CSite *site);
};
