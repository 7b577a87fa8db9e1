// The TQ-217 device object: its command table and Status window.
#pragma once

#include "qvxcwin/app/CDeviceModel.h"

class CDeviceTQ217 : public CDeviceModel {
public:
    CDeviceTQ217(qvxc_device_t *context, CSite *site);
};
