#include "qvxcwin/devices/recorders/CDeviceTQ226.h"

#include "qvxcwin/devices/recorders/CDeviceTQ205.h"

namespace {

const DeviceModelInfo k_model = {Tq205CommandTable(22600), 22601, "CViewTQ226DataPP"};

}  // namespace

// A model with value windows reads their selection at construction.
CDeviceTQ226::CDeviceTQ226(qvxc_device_t *context, CSite *site) : CDeviceModel(context, site, k_model) {
    LoadWindowMap();
}
