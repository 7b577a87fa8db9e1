#include "qvxcwin/devices/framework/DeviceFactory.h"

#include <map>

#include "qvxcwin/devices/framework/CDeviceGeneric.h"

namespace {

std::map<uint32_t, DeviceClass> &registry() {
    static std::map<uint32_t, DeviceClass> classes;
    return classes;
}

}  // namespace

DeviceClassRegistrar::DeviceClassRegistrar(std::initializer_list<DeviceClass> classes) {
    for (const DeviceClass &c : classes) registry()[c.kind] = c;
}

const DeviceClass *FindDeviceClass(uint32_t kind) {
    auto it = registry().find(kind);
    return it != registry().end() ? &it->second : nullptr;
}

std::unique_ptr<CDeviceGeneric> CreateDeviceObject(qvxc_device_t *context, CSite *site) {
    const DeviceClass *c = context != nullptr ? FindDeviceClass(context->kind_code) : nullptr;
    if (c != nullptr) return std::unique_ptr<CDeviceGeneric>(c->make(context, site));
    return std::make_unique<CDeviceGeneric>(context, site);
}
