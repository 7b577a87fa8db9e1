// The local site's first device as its own class, and the window its
// "Status" command opens from the device menu.
#pragma once

#include "qvxcwin/app/CSite.h"
#include "qvxcwin/app/CSiteList.h"
#include "qvxcwin/app/tests/modal_dialog_helper.h"
#include "qvxcwin/devices/framework/tests/device_windows_helper.h"

template <typename Device>
Device *FirstSiteDevice(CSiteList &list) {
    CSite *site = list.LocalSite();
    if (site == nullptr || site->GetDevices().empty()) return nullptr;
    return dynamic_cast<Device *>(site->GetDevices()[0]->m_pDevice.get());
}

// Nothing when the site does not start, its device is not a Device or no
// window opens.
template <typename Device, typename View>
View *OpenFirstDeviceWindow(const DeviceWindows &windows, CSiteList &list) {
    if (!list.Start() || FirstSiteDevice<Device>(list) == nullptr) return nullptr;
    CSite *site = list.LocalSite();
    site->GetSiteList().OnDeviceCommand(static_cast<int>(site->GetDevices()[0]->m_ids[0]));
    if (!PumpUntil([&] { return !windows.Documents().empty(); })) return nullptr;
    return dynamic_cast<View *>(windows.Documents()[0]->GetFirstView());
}
