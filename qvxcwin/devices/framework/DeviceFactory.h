// The site's device factory: one registration row per model, written by its
// family, gives its kind code, its device class and the windows of its
// views; a kind that no family registered gets a plain CDeviceGeneric.
//
// The client's model table (client/qvxc_device.cpp), the document templates
// (app/DocTemplates.cpp) and the site configuration's device types
// (app/SiteConfigForms.cpp) stay tables of their own (the client library
// knows no desktop; the last two keep the order users see); the model
// registration test names any model missing from one of them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "qvxcwin/client/qvxc.h"

class CDeviceGeneric;
class CSite;
class wxView;

using DeviceMaker = CDeviceGeneric *(*)(qvxc_device_t *context, CSite *site);

// A window of a model: the view class its document template is named by,
// and what makes the window (nullptr: the framework's placeholder).
struct DeviceView {
    const char *view;
    wxView *(*make)();
};

struct DeviceClass {
    uint32_t kind;     // a qvxc_kind
    const char *name;  // the class name
    DeviceMaker make;
    std::vector<DeviceView> views;  // the Status window's first
};

template <typename T>
CDeviceGeneric *MakeDevice(qvxc_device_t *context, CSite *site) {
    return new T(context, site);
}

// A static object of each family's registration file: its rows' classes
// go to the factory, their views' makers to the document templates. They
// stay while it lives (a test's model lives as long as its test).
class DeviceClassRegistrar {
public:
    DeviceClassRegistrar(std::initializer_list<DeviceClass> classes);
    ~DeviceClassRegistrar();
    DeviceClassRegistrar(const DeviceClassRegistrar &) = delete;
    DeviceClassRegistrar &operator=(const DeviceClassRegistrar &) = delete;

private:
    std::vector<DeviceClass> m_classes;
};

// The class registered for a kind, or null.
const DeviceClass *FindDeviceClass(uint32_t kind);
// Every registered row, in the order of the kind codes.
std::vector<const DeviceClass *> DeviceClasses();
// The device object of a readout context, by its kind code.
std::unique_ptr<CDeviceGeneric> CreateDeviceObject(qvxc_device_t *context, CSite *site);
