/*
 * Keeps one map from kind code to device class, which registrars fill and empty and which
 * CreateDeviceObject searches for the maker. Registering also hands the views' makers to the
 * document templates, and a registrar's end takes both back.
 */
#include "qvxcwin/devices/framework/DeviceFactory.h"

#include <map>

#include "qvxcwin/app/DocTemplates.h"
#include "qvxcwin/devices/framework/CDeviceGeneric.h"

namespace {

std::map<uint32_t, DeviceClass> &registry() {
    // Made on first use, so a static registrar in another file can register whatever the order of
    // initialisation.
    static std::map<uint32_t, DeviceClass> classes;
    return classes;
}

}  // namespace

DeviceClassRegistrar::DeviceClassRegistrar(std::initializer_list<DeviceClass> classes) : m_classes(classes) {
    for (const DeviceClass &c : m_classes) {
        registry()[c.kind] = c;
        for (const DeviceView &v : c.views)
            if (v.make != nullptr) SetViewFactories(v.view, nullptr, v.make);
    }
}

DeviceClassRegistrar::~DeviceClassRegistrar() {
    for (const DeviceClass &c : m_classes) {
        auto it = registry().find(c.kind);
        // A kind registered again later with another maker belongs to the later registrar, so its
        // row and views stay.
        if (it == registry().end() || it->second.make != c.make) continue;
        registry().erase(it);
        for (const DeviceView &v : c.views)
            if (v.make != nullptr) SetViewFactories(v.view, nullptr, nullptr);
    }
}

const DeviceClass *FindDeviceClass(uint32_t kind) {
    auto it = registry().find(kind);
    return it != registry().end() ? &it->second : nullptr;
}

std::vector<const DeviceClass *> DeviceClasses() {
    std::vector<const DeviceClass *> all;
    // Map entries don't move, so these pointers hold until their row is erased.
    for (const auto &entry : registry()) all.push_back(&entry.second);
    return all;
}

std::unique_ptr<CDeviceGeneric> CreateDeviceObject(qvxc_device_t *context, CSite *site) {
    const DeviceClass *c = context != nullptr ? FindDeviceClass(context->kind_code) : nullptr;
    if (c != nullptr) return std::unique_ptr<CDeviceGeneric>(c->make(context, site));
    return std::make_unique<CDeviceGeneric>(context, site);
}
