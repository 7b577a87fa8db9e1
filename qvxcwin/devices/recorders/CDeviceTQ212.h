// The TQ-212 device object: its command table and Status window.
#pragma once

#include "qvxcwin/app/CDeviceModel.h"

class CDeviceTQ212 : public CDeviceModel {
public:
    CDeviceTQ212(qvxc_device_t *context, CSite *site);
};
