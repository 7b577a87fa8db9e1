// The TQ-414 device object: its command table and Status window.
#pragma once

#include "qvxcwin/app/CDeviceModel.h"

class CDeviceTQ414 : public CDeviceModel {
public:
    CDeviceTQ414(qvxc_device_t *context, CSite *site);
};
