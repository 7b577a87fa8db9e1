#include "qvxcwin/devices/recorders/CDeviceTQ423.h"

#include "qvxcwin/devices/recorders/CDeviceTQ237.h"

namespace {

const DeviceModelInfo k_model = {k_tq237_commands, 42101, "CViewTQ423DataPP"};

}  // namespace

// A model with value windows reads their selection at construction.
CDeviceTQ423::CDeviceTQ423(qvxc_device_t *context, CSite *site) : CDeviceModel(context, site, k_model) {
    LoadWindowMap();
}
