// A USB recorder of the local site, end to end: the real server library,
// the recorder simulated behind the libusb simulator and its USB boot
// loader for a firmware update. The server's settings name the recorder as
// docs/simulators.md adds one.
#pragma once

#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "qvxcwin/app/CSite.h"
#include "qvxcwin/app/CSiteList.h"
#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/app/tests/device_windows_helper.h"
#include "qvxcwin/app/tests/modal_dialog_helper.h"
#include "qvxcwin/devices/recorders/tests/site_device_helper.h"
#include "qvxcwin/testing/TempFolder.h"
#include "server/drivers/bsl/tests/bsl_fixture.h"
#include "sim/sim_line.h"
#include "sim/tests/usb_port.h"

// The names in a folder.
inline std::vector<std::string> FolderNames(const std::string &path) {
    std::vector<std::string> names;
    DIR *dir = opendir(path.c_str());
    if (dir == nullptr) return names;
    while (dirent *e = readdir(dir))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
    closedir(dir);
    return names;
}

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

    UsbBus bus;
    TempFolder folder;
    TempFolder tmp;
    SimLine line;
    BslDevice bsl;
    CSiteList list;
};
