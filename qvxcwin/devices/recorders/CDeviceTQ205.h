// The TQ-205 device object: its command table and Status window.
#pragma once

#include "qvxcwin/app/CDeviceModel.h"

// The command table on a base: 20500 for the TQ-205, 22600 for the TQ-226.
const DeviceCommandRow *Tq205CommandTable(int32_t base);

class CDeviceTQ205 : public CDeviceModel {
public:
    CDeviceTQ205(qvxc_device_t *context, CSite *site);
};
