// The TQ-251v2 device object: its command table and Status window.
#pragma once

#include "qvxcwin/app/CDeviceModel.h"

class CDeviceTQ251v2 : public CDeviceModel {
public:
    CDeviceTQ251v2(qvxc_device_t *context, CSite *site);

    uint16_t m_modeSequence = 0;
};
