// The recorders with live values (TQ-205, TQ-226, TQ-212): their device
// classes and model rows, registered with the site's factory by kind code
// (the TQ-237 and TQ-423 register in CDeviceTQ237.cpp).
#include "qvxcwin/devices/framework/CDeviceModel.h"
#include "qvxcwin/devices/framework/DeviceFactory.h"
#include "qvxcwin/devices/recorders/CDeviceTQ205.h"
#include "qvxcwin/devices/recorders/CDeviceTQ212.h"

namespace {

template <const Tq205Model &Model>
CDeviceGeneric *make_tq205(qvxc_device_t *context, CSite *site) {
    return new CDeviceTQ205(context, site, Model);
}

const DeviceClassRegistrar k_classes({
    {0, "CDeviceTQ205", make_tq205<k_tq205_model>},
    {2, "CDeviceTQ212", MakeModel<k_tq212_device, CDeviceTQ212>},
    {4, "CDeviceTQ226", make_tq205<k_tq226_model>},
});

}  // namespace
