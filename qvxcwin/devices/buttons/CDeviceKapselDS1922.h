// The Kapsel DS1922 device object: its command table and Status window.
#pragma once

#include "qvxcwin/app/CDeviceModel.h"

// Also the Kapsel DS1923's.
extern const DeviceCommandRow k_kapsel_ds1922_commands[];

class CDeviceKapselDS1922 : public CDeviceModel {
public:
    CDeviceKapselDS1922(qvxc_device_t *context, CSite *site);
};
