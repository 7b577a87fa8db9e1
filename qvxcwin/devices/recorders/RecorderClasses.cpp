// Device classes of the family, by kind code, for the site's factory.
#include "qvxcwin/app/DeviceFactory.h"
#include "qvxcwin/devices/recorders/CDeviceTQ205.h"
#include "qvxcwin/devices/recorders/CDeviceTQ212.h"
#include "qvxcwin/devices/recorders/CDeviceTQ226.h"
#include "qvxcwin/devices/recorders/CDeviceTQ237.h"
#include "qvxcwin/devices/recorders/CDeviceTQ423.h"

namespace {

const DeviceClassRegistrar k_classes({
    {0, "CDeviceTQ205", MakeDevice<CDeviceTQ205>},
    {2, "CDeviceTQ212", MakeDevice<CDeviceTQ212>},
    {4, "CDeviceTQ226", MakeDevice<CDeviceTQ226>},
    {11, "CDeviceTQ237", MakeDevice<CDeviceTQ237>},
    {17, "CDeviceTQ423", MakeDevice<CDeviceTQ423>},
});

}  // namespace
