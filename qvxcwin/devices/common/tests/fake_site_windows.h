// Window tests of the second model made of tables: the main window over a
// site list, and the fake device with its record, whose windows open from
// the view factories a test registers.
#pragma once

#include <initializer_list>

#include "qvxcwin/app/CSiteList.h"
#include "qvxcwin/app/DocTemplates.h"
#include "qvxcwin/devices/common/tests/fake_model_helper.h"
#include "qvxcwin/devices/framework/tests/device_windows_helper.h"

class FakeSiteWindows : public DeviceWindows {
protected:
    void OpenSite() {
        SetSiteList(&list);
        Open(list);
        fake.Set(FakeRecord());
    }
    // views: the windows whose factories the test registered.
    void CloseSite(std::initializer_list<const char *> views) {
        Close();
        SetSiteList(nullptr);
        for (const char *view : views) SetViewFactories(view, nullptr, nullptr);
    }

    CSiteList list;
    FakeContext fake;
    FakeDevice device{&fake.context};
};
