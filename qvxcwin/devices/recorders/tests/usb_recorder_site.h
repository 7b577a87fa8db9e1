// A USB recorder of the local site, end to end: the real server library,
// the recorder simulated behind the libusb simulator and its USB boot
// loader for a firmware update. The server's settings name the recorder as
// docs/simulators.md adds one.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "qvxcwin/app/CSite.h"
#include "qvxcwin/app/CSiteList.h"
#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/devices/framework/tests/device_windows_helper.h"
#include "qvxcwin/app/tests/modal_dialog_helper.h"
#include "qvxcwin/devices/recorders/tests/firmware_test_util.h"
#include "qvxcwin/devices/recorders/tests/site_device_helper.h"
#include "qvxcwin/testing/TempFolder.h"
#include "server/drivers/bsl/tests/bsl_fixture.h"
#include "sim/sim_line.h"
#include "sim/tests/usb_port.h"

template <typename Device>
class UsbRecorderSite : public DeviceWindows {
protected:
    // Temporary files go to a folder of the test's own; the client options
    // are the test's.
    void Prepare() {
        setenv("TMPDIR", tmp.path().c_str(), 1);
        GetClientConfig().Load(folder.path());
    }
    // Plugs the simulated recorder in as product (behind the link, when
    // given), names it in the server's settings with the boot loader's
    // password, and opens the main window over the site.
    void Plug(SimDevice &sim, const char *product, const char *type, const std::string &password,
              const char *link = nullptr) {
        ASSERT_EQ(0, line.Open(link));
        ASSERT_EQ(0, line.Start(&sim));
        ASSERT_LE(0, usb_plug_recorder(line, "QELTRO", product));
        std::ofstream(folder / "qvxs.cfg") << "/device/1\nname " << type << "\ntype " << type
                                           << "\npath usb:libusb/2047/0A46////1/0/1/129/0\nbsl_password "
                                           << password << "\n";
        list.SetFolder(folder.path());
        SetSiteList(&list);
        Open(list);
    }
    void Unplug() {
        list.Shutdown();
        line.Stop();
        bsl.Stop();
        Close();
        SetSiteList(nullptr);
        unsetenv("TMPDIR");
    }
    Device *TheDevice() { return FirstSiteDevice<Device>(list); }
    // Until the device communicates with a valid status that also passes
    // the test's own check.
    bool WaitReady(const std::function<bool(Device &)> &also = nullptr) {
        return PumpUntil([&] {
            Device *device = TheDevice();
            if (device == nullptr || !device->IsCommunicating()) return false;
            const auto status = device->CopyStatus();
            return status && status->IsValid() && (!also || also(*device));
        });
    }

    // The boot loader holds the test image ("test.txt"): its code at
    // 0x4400 and the reset vector pointing there; no temporary image file
    // is left behind.
    void ExpectTestImageLoaded() {
        {
            std::lock_guard<std::mutex> guard(bsl.sim.Lock());
            const std::vector<uint8_t> code = {0x3F, 0x40, 0x00, 0x44, 0x30, 0x40, 0x00, 0x44};
            EXPECT_TRUE(std::equal(code.begin(), code.end(), bsl.sim.memory.begin() + 0x4400));
            EXPECT_EQ(0x00, bsl.sim.memory[0xFFFE]);
            EXPECT_EQ(0x44, bsl.sim.memory[0xFFFF]);
        }
        // (The libraries keep a "qvx-" folder of the process's own there.)
        for (const std::string &name : FolderNames(tmp.path()))
            EXPECT_NE(0, name.rfind("qvx-firmware-", 0)) << "left behind: " << name;
    }

    UsbBus bus;
    TempFolder folder;
    TempFolder tmp;
    SimLine line;
    BslDevice bsl;
    CSiteList list;
};
