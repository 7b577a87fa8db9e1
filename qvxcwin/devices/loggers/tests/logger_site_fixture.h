// A logger as a user meets it: the server library loaded in-process as the
// program loads it, the logger simulated on a pseudo-terminal, its device
// windows opened through their templates and new files written without
// protection.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "qvxcwin/devices/framework/CDocDevice.h"
#include "qvxcwin/devices/framework/CViewDeviceForm.h"
#include "qvxcwin/app/tests/modal_dialog_helper.h"
#include "qvxcwin/controls/CStaticTextDisplay.h"
#include "qvxcwin/devices/common/tests/one_device_site.h"
#include "qvxcwin/logview/LogDataHost.h"
#include "qvxcwin/logview/tests/log_windows_helper.h"
#include "qvxcwin/testing/TempFolder.h"
#include "server/tests/test_util.h"
#include "sim/sim_line.h"

// A new file's protection: none.
class PlainFiles : public LogDataPrompt {
public:
    bool AskPassword(const std::string &, std::string *) override { return false; }
    bool AskFileConfig(const std::string &, LogDataFileConfig *) override { return true; }
};

template <typename Device>
class LoggerSite : public LogWindows {
protected:
    // The simulator on the line (set up by the test first), the site with
    // it as device 1 of the type, and the device object over it once
    // ready says the simulated logger is seen.
    template <typename Info, typename Ready>
    void OpenSite(SimDevice &sim, const char *type, const Info &info, Ready ready) {
        ASSERT_EQ(0, line.Start(&sim));
        qvxc_device_t *context = OpenOneDeviceSite(site, folder, type, type, line.ChannelPath());
        ASSERT_NE(nullptr, context);
        device = std::make_unique<Device>(context, nullptr, info);
        ASSERT_TRUE(eventually([&] { return device->IsCommunicating() && ready(*device); }));
        SetLogDataPrompt(&files);
    }
    void CloseSite() {
        SetLogDataPrompt(nullptr);
        CloseDeviceWindows();
        device.reset();
        qvxc_site_close(&site);
        line.Stop();
    }
    CViewDeviceForm *OpenWindow(const char *view) {
        wxDocument *doc = CDocDevice::Open(FindDocTemplate(view), device.get());
        PumpEvents();
        auto *form = doc != nullptr ? dynamic_cast<CViewDeviceForm *>(doc->GetFirstView()) : nullptr;
        if (form != nullptr) docs.push_back(doc);
        return form;
    }
    void CloseDeviceWindows() {
        for (wxDocument *doc : docs) doc->DeleteAllViews();
        docs.clear();
        PumpEvents();
    }
    // The GUI loop until the device's copy of its status satisfies done.
    template <typename Done>
    bool WaitFor(const Done &done) {
        return PumpUntil([&] {
            const auto s = device->CopyStatus();
            return s && done(*s);
        });
    }
    wxString Text(CViewDeviceForm *view, int id) {
        auto *display = dynamic_cast<CStaticTextDisplay *>(view->Control(id));
        return display != nullptr ? display->GetText() : wxString("<none>");
    }

    SimLine line;
    TempFolder folder;
    qvxc_site_t site{};
    std::unique_ptr<Device> device;
    std::vector<wxDocument *> docs;
    PlainFiles files;
};
