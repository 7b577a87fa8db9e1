// The site's device factory: the device families register their classes by
// kind code; a kind that no family registered gets a plain CDeviceGeneric.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>

#include "qvxcwin/client/qvxc.h"

class CDeviceGeneric;
class CSite;

using DeviceMaker = CDeviceGeneric *(*)(qvxc_device_t *context, CSite *site);

struct DeviceClass {
    uint32_t kind;
    const char *name;  // the class name
    DeviceMaker make;
};

template <typename T>
CDeviceGeneric *MakeDevice(qvxc_device_t *context, CSite *site) {
    return new T(context, site);
}

// A static object of each family's registration file.
class DeviceClassRegistrar {
public:
    DeviceClassRegistrar(std::initializer_list<DeviceClass> classes);
};

// The class registered for a kind, or null.
const DeviceClass *FindDeviceClass(uint32_t kind);
// The device object of a readout context, by its kind code.
std::unique_ptr<CDeviceGeneric> CreateDeviceObject(qvxc_device_t *context, CSite *site);
