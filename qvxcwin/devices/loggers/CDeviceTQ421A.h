// The ZO-421V device object: its command table and Status window.
#pragma once

#include "qvxcwin/app/CDeviceModel.h"

class CDeviceTQ421A : public CDeviceModel {
public:
    CDeviceTQ421A(qvxc_device_t *context, CSite *site);
};
