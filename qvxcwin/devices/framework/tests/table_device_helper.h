// A device with a window table whose windows ("Okno N") the test lists,
// shows or takes away.
#pragma once

#include <map>
#include <set>
#include <vector>

#include "qvxcwin/devices/framework/CDeviceGeneric.h"

class TableDevice : public CDeviceGeneric {
public:
    explicit TableDevice(std::vector<DeviceWindowRow> rows, qvxc_device_t *context = nullptr, CSite *site = nullptr)
        : CDeviceGeneric(context, site), m_rows(std::move(rows)) {
        m_rows.push_back({0, 0, 0});
    }
    const char *GetName() override { return GetContext() != nullptr ? CDeviceGeneric::GetName() : "rejestrator"; }
    const DeviceWindowRow *GetWindowTable() override { return m_rows.data(); }
    wxString GetWindowText(uint32_t window) override { return wxString::Format("Okno %u", window); }
    bool IsWindowPresent(uint32_t window, int mode) override {
        return mode == 1 ? !unlisted.count(window) : !absent.count(window) && !unlisted.count(window);
    }
    // Without a site every window is selected unless the test says.
    int GetWindowEnable(uint32_t window) const override {
        if (GetSite() != nullptr) return CDeviceGeneric::GetWindowEnable(window);
        auto it = enable.find(window);
        return it != enable.end() ? it->second : 1;
    }

    std::set<uint32_t> unlisted;  // not even offered
    std::set<uint32_t> absent;    // offered, not there now
    std::map<uint32_t, int> enable;

private:
    std::vector<DeviceWindowRow> m_rows;
};
