// The recorders' registration rows: each model's kind code, device class
// and windows.
#include "qvxcwin/devices/framework/CDeviceModel.h"
#include "qvxcwin/devices/framework/DeviceFactory.h"
#include "qvxcwin/devices/recorders/CDeviceTQ205.h"
#include "qvxcwin/devices/recorders/CDeviceTQ212.h"
#include "qvxcwin/devices/recorders/CDeviceTQ237.h"
#include "qvxcwin/devices/recorders/CViewTQ205DataPP.h"
#include "qvxcwin/devices/recorders/Tq212Pages.h"
#include "qvxcwin/devices/recorders/Tq212StatusForm.h"

namespace {

// The TQ-205 and TQ-226, the TQ-237 and TQ-423: one class each over a
// record of the model.
template <typename Device, const auto &Model>
CDeviceGeneric *make_recorder(qvxc_device_t *context, CSite *site) {
    return new Device(context, site, Model);
}

template <typename View>
wxView *make_view() {
    return new View;
}

const DeviceClassRegistrar k_classes({
    {QVXC_KIND_TQ205, "CDeviceTQ205", make_recorder<CDeviceTQ205, k_tq205_model>,
     {{"CViewTQ205DataPP", make_view<CViewTQ205DataPP>}}},
    {QVXC_KIND_TQ212, "CDeviceTQ212", MakeModel<k_tq212_device, CDeviceTQ212>,
     {{"CViewTQ212DataPP", MakeSheetView<k_tq212_sheet>}, {"CViewTQ212Data", MakeFormView<k_tq212_form>}}},
    {QVXC_KIND_TQ226, "CDeviceTQ226", make_recorder<CDeviceTQ205, k_tq226_model>,
     {{"CViewTQ226DataPP", make_view<CViewTQ226DataPP>}}},
    {QVXC_KIND_TQ237, "CDeviceTQ237", make_recorder<CDeviceTQ237, k_tq237_model>,
     {{"CViewTQ237DataPP", MakeTq237View}}},
    {QVXC_KIND_TQ423, "CDeviceTQ423", make_recorder<CDeviceTQ237, k_tq423_model>,
     {{"CViewTQ423DataPP", MakeTq423View}}},
});

}  // namespace
