// Device classes of the family, by kind code, for the site's factory.
#include "qvxcwin/app/DeviceFactory.h"
#include "qvxcwin/devices/loggers/CDeviceTQ217.h"
#include "qvxcwin/devices/loggers/CDeviceTQ421A.h"
#include "qvxcwin/devices/loggers/CDeviceTQ224.h"
#include "qvxcwin/devices/loggers/CDeviceTQ414.h"

namespace {

const DeviceClassRegistrar k_classes({
    {3, "CDeviceTQ217", MakeDevice<CDeviceTQ217>},
    {8, "CDeviceTQ421A", MakeDevice<CDeviceTQ421A>},
    {9, "CDeviceTQ224", MakeDevice<CDeviceTQ224>},
    {16, "CDeviceTQ414", MakeDevice<CDeviceTQ414>},
});

}  // namespace
