// Window tests over the local site with the real server library and a
// simulated TQ-217 on a pseudo-terminal, with the main window and the
// document templates.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "common/time_calendar.h"
#include "qvxcwin/app/CApp.h"
#include "qvxcwin/devices/framework/CDeviceGeneric.h"
#include "qvxcwin/app/CSite.h"
#include "qvxcwin/app/CSiteList.h"
#include "qvxcwin/devices/framework/tests/device_windows_helper.h"
#include "qvxcwin/app/tests/modal_dialog_helper.h"
#include "qvxcwin/testing/TempFolder.h"
#include "qvxcwin/testing/WindowTest.h"
#include "sim/sim_line.h"
#include "sim/sim_tq217.h"

class SimSiteTest : public ::testing::Test, public DeviceWindows {
protected:
    void SetUp() override {
        sim.SetClock(time_make_utc(2026, 4, 1, 9, 30, 20));
        // Named by a link, as udev names an adapter: the port keeps its
        // name when the device is unplugged and plugged in again.
        ASSERT_EQ(0, line.Open((folder.path() + "/port").c_str()));
        ASSERT_EQ(0, line.Start(&sim));
        list.SetFolder(folder.path());
        SetSiteList(&list);
        Open(list);
    }
    void TearDown() override {
        list.Shutdown();
        line.Stop();
        Close();
        SetSiteList(nullptr);
    }
    CDeviceGeneric *Device() {
        CSite *site = list.LocalSite();
        return site != nullptr && !site->GetDevices().empty() ? site->GetDevices()[0]->m_pDevice.get() : nullptr;
    }
    bool WaitCommunicating() {
        return PumpUntil([this] { return Device() != nullptr && Device()->IsCommunicating(); });
    }
    // The simulator as device "TQ217" of the local site, set through the
    // site's configuration.
    bool ConfigureDevice() {
        CSite *site = list.LocalSite();
        cfg_tree_t tree;
        cfg_zero(&tree);
        if (site == nullptr || cfg_init(&tree) != 0) return false;
        bool ok = site->GetConfiguration(&tree);
        cfg_set(&tree, "device/1", "name", "TQ217");
        cfg_set(&tree, "device/1", "type", "TQ217");
        cfg_set(&tree, "device/1", "path", line.ChannelPath().c_str());
        ok = ok && site->ApplyConfiguration(&tree);
        cfg_free(&tree);
        return ok;
    }

    TempFolder folder;
    SimLine line;
    SimTq217 sim;
    CSiteList list;
};
