// The TQ-224 device object: its command table and Status window.
#pragma once

#include "qvxcwin/app/CDeviceModel.h"

class CDeviceTQ224 : public CDeviceModel {
public:
    CDeviceTQ224(qvxc_device_t *context, CSite *site);
};
