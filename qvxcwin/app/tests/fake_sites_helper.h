// A site list for window tests: devices, the connection text and what it
// was told, under the test's control.
#pragma once

#include <vector>

#include <wx/menu.h>

#include "qvxcwin/app/CommandIds.h"
#include "qvxcwin/app/CSiteList.h"

class FakeSites : public CSiteList {
public:
    bool Start() override { return true; }
    void Shutdown() override {}
    bool NeedsNoDeviceConfiguration() const override { return true; }
    void RunDeviceConfiguration() override {}
    bool AppendDeviceMenus(wxMenu *popup) override {
        if (!devices) return false;
        popup->Append(MenuId(40001), "TQ-212 nr 1001");
        return true;
    }
    bool OnDeviceCommand(int command) override {
        commands.push_back(command);
        return true;
    }
    void OnDeviceDocumentClosed(wxDocument *document) override { closed.push_back(document); }
    wxString ConnectionText() const override { return connection; }

    bool devices = false;
    std::vector<int> commands;
    std::vector<wxDocument *> closed;
    wxString connection;
};
