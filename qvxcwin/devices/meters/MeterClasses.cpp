// Device classes of the family, by kind code, for the site's factory.
#include "qvxcwin/app/DeviceFactory.h"
#include "qvxcwin/devices/meters/CDeviceTQ231.h"
#include "qvxcwin/devices/meters/CDeviceTQ241.h"
#include "qvxcwin/devices/meters/CDeviceTQ246.h"
#include "qvxcwin/devices/meters/CDeviceTQ251.h"
#include "qvxcwin/devices/meters/CDeviceTQ251v2.h"

namespace {

const DeviceClassRegistrar k_classes({
    {10, "CDeviceTQ231", MakeDevice<CDeviceTQ231>},
    {12, "CDeviceTQ241", MakeDevice<CDeviceTQ241>},
    {13, "CDeviceTQ246", MakeDevice<CDeviceTQ246>},
    {14, "CDeviceTQ251", MakeDevice<CDeviceTQ251>},
    {15, "CDeviceTQ251v2", MakeDevice<CDeviceTQ251v2>},
});

}  // namespace
