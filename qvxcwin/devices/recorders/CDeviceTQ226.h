// The TQ-226 device object: the TQ-205's class over the TQ-226's data,
// with the TQ-226's own mission dialog.
#pragma once

#include "qvxcwin/devices/recorders/CDeviceTQ205.h"

class CDeviceTQ226 : public CDeviceTQ205 {
public:
    CDeviceTQ226(qvxc_device_t *context, CSite *site) : CDeviceTQ205(context, site, k_tq226_model) {}

protected:
    bool RunMissionDialog(Tq205MissionForm &form) override;
};
