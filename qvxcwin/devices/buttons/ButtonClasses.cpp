// Device classes of the family, by kind code, for the site's factory.
#include "qvxcwin/app/DeviceFactory.h"
#include "qvxcwin/devices/buttons/CDeviceTQ211.h"
#include "qvxcwin/devices/buttons/CDeviceKapselDS1921.h"
#include "qvxcwin/devices/buttons/CDeviceKapselDS1922.h"
#include "qvxcwin/devices/buttons/CDeviceKapselDS1923.h"

namespace {

const DeviceClassRegistrar k_classes({
    {1, "CDeviceTQ211", MakeDevice<CDeviceTQ211>},
    {5, "CDeviceKapselDS1921", MakeDevice<CDeviceKapselDS1921>},
    {6, "CDeviceKapselDS1922", MakeDevice<CDeviceKapselDS1922>},
    {7, "CDeviceKapselDS1923", MakeDevice<CDeviceKapselDS1923>},
});

}  // namespace
