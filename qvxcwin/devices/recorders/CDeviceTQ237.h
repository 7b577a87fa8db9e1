// The TQ-237 device object: its command table and Status window.
#pragma once

#include "qvxcwin/app/CDeviceModel.h"

// Also the TQ-423's.
extern const DeviceCommandRow k_tq237_commands[];

class CDeviceTQ237 : public CDeviceModel {
public:
    CDeviceTQ237(qvxc_device_t *context, CSite *site);
};
