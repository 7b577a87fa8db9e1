// The TQ-423 device object: its command table and Status window.
#pragma once

#include "qvxcwin/app/CDeviceModel.h"

class CDeviceTQ423 : public CDeviceModel {
public:
    CDeviceTQ423(qvxc_device_t *context, CSite *site);
};
