// A TQ-205 end to end: the local site with the real server library, the
// recorder simulated behind the libusb simulator (and its USB boot loader
// after a restart). A mission started through the mission dialog reaches
// the simulator's settings; a firmware update completes against the
// simulated loader and leaves no temporary file; "Raport PDF" opens the
// report-sheet dialog.
#include <gtest/gtest.h>


#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/textctrl.h>

#include "qvxcwin/app/CSite.h"
#include "qvxcwin/app/CSiteList.h"
#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/devices/framework/tests/device_windows_helper.h"
#include "qvxcwin/app/tests/modal_dialog_helper.h"
#include "qvxcwin/devices/recorders/CDeviceTQ205.h"
#include "qvxcwin/devices/recorders/CDialogTQ205Settings.h"
#include "qvxcwin/devices/recorders/RecorderFirmware.h"
#include "qvxcwin/devices/recorders/RecorderIds.h"
#include "qvxcwin/devices/recorders/Tq205MissionForm.h"
#include "qvxcwin/devices/recorders/tests/firmware_test_util.h"
#include "qvxcwin/devices/recorders/tests/usb_recorder_site.h"
#include "qvxcwin/report/CDialogSheet.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/testing/ScriptedPrompt.h"
#include "qvxcwin/testing/TempFolder.h"
#include "qvxcwin/testing/WindowTest.h"
#include "server/drivers/bsl/tests/bsl_fixture.h"
#include "sim/sim_line.h"
#include "sim/sim_tq205.h"
#include "sim/tests/usb_port.h"

namespace {

class Tq205Site : public ::testing::Test, public UsbRecorderSite<CDeviceTQ205> {
protected:
    void SetUp() override {
        Prepare();
        SimTq205Head head;
        head.type[0] = 1;  // a temperature channel
        head.value[0] = 2150;
        head.flags = 0x0002;  // memory empty
        sim.SetHead(head);
        // The recorder restarts into its boot loader on the upgrade request.
        sim.on_upgrade = [this] { bsl.Enter(); };
        password = bsl.OldVectors(0xA0);
        Plug(sim, "QELTRO TQ-205", "TQ205", password);
    }
    void TearDown() override { Unplug(); }
    CDeviceTQ205 *Device() { return TheDevice(); }

    SimTq205 sim;
    std::string password;
};

// A TQ-205 behind a link that names its port, as udev names a device.
class Tq205Replug : public ::testing::Test, public UsbRecorderSite<CDeviceTQ205> {
protected:
    void SetUp() override {
        Prepare();
        SimTq205Head head;
        head.type[0] = 1;
        head.value[0] = 2150;
        sim.SetHead(head);
        Plug(sim, "QELTRO TQ-205", "TQ205", "", (tmp / "recorder").c_str());
    }
    void TearDown() override { Unplug(); }

    SimTq205 sim;
};

}  // namespace

// Unplugged, the recorder stops communicating; plugged in again under the
// same name, the program finds it on the bus and communicates by itself.
TEST_F(Tq205Replug, UnpluggedAndPluggedInAgainItCommunicatesByItself) {
    ASSERT_TRUE(list.Start());
    ASSERT_TRUE(WaitReady());
    line.Unplug();
    EXPECT_TRUE(PumpUntil([&] { return TheDevice() != nullptr && !TheDevice()->IsCommunicating(); }));
    ASSERT_EQ(0, line.Replug());
    ASSERT_EQ(0, line.Start(&sim));
    EXPECT_TRUE(WaitReady());
}

TEST_F(Tq205Site, MissionFirmwareAndReport) {
    ASSERT_TRUE(list.Start());
    ASSERT_TRUE(WaitReady()) << "device " << (Device() != nullptr) << ", state "
                             << (Device() != nullptr ? Device()->GetLinkState() : -2);
    CDeviceTQ205 *device = Device();
    ASSERT_NE(nullptr, device);
    EXPECT_EQ(k_tq205_off, device->GetMemoryState());
    EXPECT_TRUE(device->IsCommandEnabled(kTq205CommandBase + CDeviceTQ205::kStartMission));

    // "Start misji": the clock question, then the dialog with interval 7.
    ScriptedPrompt prompt;
    prompt.AnswerMessage(wxID_NO);  // 5294: the simulator's clock is far off
    WhenModal<CDialogTQ205Settings>([](CDialogTQ205Settings *dialog) {
        auto *interval = dynamic_cast<wxTextCtrl *>(dialog->FindWindow(Tq205MissionForm::kInterval));
        ASSERT_NE(nullptr, interval);
        interval->ChangeValue("7");
        dialog->OnOK();
    });
    ASSERT_TRUE(device->OnCommand(kTq205CommandBase + CDeviceTQ205::kStartMission));
    {
        std::lock_guard<std::mutex> guard(sim.Lock());
        EXPECT_EQ(7, sim.settings[4]);  // W4: the logging interval
    }
    // The device counts its settings writes (A58), so the server reads
    // them again; the mission runs.
    EXPECT_TRUE(PumpUntil([device] {
        const auto status = device->CopyStatus();
        return status && status->Setting(23) == 7 && device->IsRecording();
    }));
    // "Stop misji": no firmware update while a mission runs.
    prompt.AnswerMessage(wxID_YES);  // 5293
    ASSERT_TRUE(device->OnCommand(kTq205CommandBase + CDeviceTQ205::kStopMission));
    ASSERT_TRUE(PumpUntil([device] { return !device->IsRecording(); }));

    // "Aktualizacja oprogramowania urządzenia": the build's placeholder is
    // refused, saying where the maker's image goes.
    ASSERT_FALSE(device->IsFirmwareCurrent());
    TempFolder images;
    images.Write("placeholder.txt", PlaceholderFirmwareText());
    images.Write("test.txt", TestFirmwareText());
    wxString refusal;
    {
        FirmwareProfile profile(images / "placeholder.txt", "");
        refusal = wxString::FromUTF8(NoFirmwareText("TQ205"));
        EXPECT_FALSE(device->OnCommand(kTq205CommandBase + CDeviceTQ205::kUpdateFirmware));
        std::lock_guard<std::mutex> guard(sim.Lock());
        EXPECT_EQ(0u, sim.upgrade_requests);
    }
    // A test image installed for the simulated loader is loaded.
    {
        FirmwareProfile profile(images / "test.txt", "");
        prompt.AnswerMessage(wxID_YES);  // 5299
        ASSERT_TRUE(device->OnCommand(kTq205CommandBase + CDeviceTQ205::kUpdateFirmware));
    }
    ExpectTestImageLoaded();

    // "Raport PDF" once the memory holds data.
    {
        std::lock_guard<std::mutex> guard(sim.Lock());
        sim.head[23] = 0;  // A23: the memory is no longer empty
    }
    ASSERT_TRUE(PumpUntil([device] { return device->GetMemoryState() == k_tq205_stopped; }));
    bool opened = false;
    WhenModal<CDialogSheet>([&opened](CDialogSheet *dialog) {
        opened = true;
        dialog->EndModal(wxID_CANCEL);
    });
    EXPECT_TRUE(device->OnCommand(kTq205CommandBase + CDeviceTQ205::kReport));
    EXPECT_TRUE(opened);
    // Only the questions and the refusal: nothing failed on the way.
    const std::vector<wxString> messages = prompt.Messages();
    ASSERT_EQ(4u, messages.size());
    EXPECT_EQ(LoadString(5294), messages[0]);
    EXPECT_EQ(LoadString(5293), messages[1]);
    EXPECT_EQ(refusal, messages[2]);
    EXPECT_EQ(LoadString(5299), messages[3]);
}
