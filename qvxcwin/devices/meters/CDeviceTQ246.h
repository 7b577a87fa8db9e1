// The TQ-246 device object: its command table and Status window.
#pragma once

#include "qvxcwin/app/CDeviceModel.h"

class CDeviceTQ246 : public CDeviceModel {
public:
    CDeviceTQ246(qvxc_device_t *context, CSite *site);

    uint16_t m_modeSequence = 0;
};
