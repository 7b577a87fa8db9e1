/*
 * Binds the command table shared with the DS1922 and a view name of its own to CDeviceModel's
 * constructor.
 */
#include "qvxcwin/devices/buttons/CDeviceKapselDS1923.h"

#include "qvxcwin/devices/buttons/CDeviceKapselDS1922.h"

namespace {

const DeviceModelInfo k_model = {k_kapsel_ds1922_commands, 99901, "CViewKapselDS1923Data"};

}  // namespace

CDeviceKapselDS1923::CDeviceKapselDS1923(qvxc_device_t *context, CSite *site) : CDeviceModel(context, site, k_model) {}
