// A meter simulated on a pseudo-terminal and the server library loaded
// in-process on a site of that one device, as the program runs it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/modalhook.h>

#include "qvxcwin/client/qvxc.h"
#include "qvxcwin/devices/meters/CDeviceMeter.h"
#include "qvxcwin/testing/TempFolder.h"
#include "sim/sim_line.h"

// A TQ-251 log memory of one block of two pressure samples, 1013.2 and
// 1013.3 hPa.
std::vector<uint8_t> Tq251PressureImage();

class MeterSimSite {
public:
    // The simulator as device "miernik" of kind type on site "lab", until
    // the meter communicates with data in its memory. Fatal failures
    // through gtest.
    void Start(SimDevice &sim, const char *type, const MeterModel &model);
    void Stop();

    SimLine line;
    TempFolder folder;
    qvxc_site_t site{};
    std::unique_ptr<CDeviceMeter> device;
};

// Acts on a dialog of type T once it is shown: no polling that would hold
// back the progress dialogs of the requests before it.
template <typename T>
class WhenShown : public wxModalDialogHook {
public:
    explicit WhenShown(std::function<void(T *)> act) : m_act(std::move(act)) { Register(); }
    ~WhenShown() override { Unregister(); }
    int Enter(wxDialog *dialog) override {
        if (auto *d = dynamic_cast<T *>(dialog)) wxTheApp->CallAfter([this, d] { m_act(d); });
        return wxID_NONE;
    }
    void Exit(wxDialog *) override {}

private:
    std::function<void(T *)> m_act;
};
