// The firmware update of the TQ-237 and the TQ-423 end to end: the local
// site with the real server library, the recorder simulated behind the
// libusb simulator and its USB boot loader after the restart. The build's
// placeholder is refused; a test image installed for the simulated loader
// reaches its flash and leaves no temporary file; the clock is set again;
// the hub's alarm rows are cleared afterwards while the TQ-237 keeps its
// own and warns to switch the panel off.
#include <gtest/gtest.h>


#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "qvxcwin/app/CSite.h"
#include "qvxcwin/app/CSiteList.h"
#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/devices/framework/tests/device_windows_helper.h"
#include "qvxcwin/app/tests/modal_dialog_helper.h"
#include "qvxcwin/devices/recorders/CDeviceTQ237.h"
#include "qvxcwin/devices/recorders/RecorderFirmware.h"
#include "qvxcwin/devices/recorders/RecorderIds.h"
#include "qvxcwin/devices/recorders/tests/firmware_test_util.h"
#include "qvxcwin/devices/recorders/tests/usb_recorder_site.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/testing/ScriptedPrompt.h"
#include "qvxcwin/testing/TempFolder.h"
#include "qvxcwin/testing/WindowTest.h"
#include "server/drivers/bsl/tests/bsl_fixture.h"
#include "sim/sim_line.h"
#include "sim/sim_tq423.h"
#include "sim/tests/usb_port.h"

namespace {

constexpr uint32_t k_since_2000 = 946684800;

class Tq237FirmwareSite : public ::testing::TestWithParam<int>, public UsbRecorderSite<CDeviceTQ237> {
protected:
    Tq237FirmwareSite() : sim(static_cast<uint16_t>(GetParam())) {}
    bool Hub() const { return GetParam() == 423; }
    const char *Kind() const { return Hub() ? "TQ423" : "TQ237"; }
    void SetUp() override {
        Prepare();
        sim.clock = static_cast<uint32_t>(time(nullptr) - k_since_2000);
        sim.version = Hub() ? 2009 : 199;  // old firmware, the hub's with alarms
        // Alarm row 0 on, upper: channel 0 of the panel, kind 0 on the
        // hub's first input.
        sim.cf[128] = 1;
        sim.cf[129] = Hub() ? 0x80 : 0x91;
        if (Hub()) sim.cf[130] = 0x11;
        sim.cf[131] = 100;
        // The recorder restarts into its boot loader on "UP".
        sim.on_upgrade = [this] { bsl.Enter(); };
        Plug(sim, Hub() ? "QELTRO TQ-423" : "QELTRO TQ-237", Kind(), bsl.OldVectors(0xB0));
    }
    void TearDown() override { Unplug(); }
    CDeviceTQ237 *Device() { return TheDevice(); }
    bool WaitReady() {
        return UsbRecorderSite::WaitReady([](CDeviceTQ237 &device) { return device.CopyStatus()->AlarmsOn(); });
    }

    SimTq423 sim;
    ScriptedPrompt prompt;
};

TEST_P(Tq237FirmwareSite, PlaceholderRefusedThenTestImageLoaded) {
    ASSERT_TRUE(list.Start());
    ASSERT_TRUE(WaitReady());
    CDeviceTQ237 *device = Device();
    ASSERT_NE(nullptr, device);
    const int32_t update = kTq237CommandBase + CDeviceTQ237::kUpdateFirmware;
    EXPECT_TRUE(device->IsCommandEnabled(update));
    ASSERT_TRUE(device->CopyStatus()->AlarmEnabled(0));

    TempFolder images;
    images.Write("placeholder.txt", PlaceholderFirmwareText());
    images.Write("test.txt", TestFirmwareText());
    FirmwareProfile profile("", "");
    // "Aktualizacja oprogramowania urządzenia": the placeholder is refused.
    profile.With(Kind(), images / "placeholder.txt");
    EXPECT_FALSE(device->OnCommand(update));
    {
        std::lock_guard<std::mutex> guard(sim.Lock());
        EXPECT_EQ(0u, sim.up_requests);
    }
    ASSERT_EQ(1u, prompt.Messages().size());
    EXPECT_EQ(wxString::FromUTF8(NoFirmwareText(Kind())), prompt.Messages()[0]);

    // The test image is loaded through the simulated loader.
    profile.With(Kind(), images / "test.txt");
    prompt.Clear();
    prompt.AnswerMessage(wxID_YES);  // the warning
    prompt.AnswerMessage(wxID_YES);  // 5194: the clock
    if (!Hub()) prompt.AnswerMessage(wxID_OK);  // 684
    {
        std::lock_guard<std::mutex> guard(sim.Lock());
        sim.clock = 1000;
    }
    ASSERT_TRUE(device->OnCommand(update));
    ExpectTestImageLoaded();
    {
        std::lock_guard<std::mutex> guard(sim.Lock());
        EXPECT_EQ(1u, sim.up_requests);
        EXPECT_NEAR(static_cast<double>(time(nullptr) - k_since_2000), sim.clock, 10);
        // The hub's alarm rows are gone from the device; the panel's stay.
        EXPECT_EQ(Hub() ? 0 : 1, sim.cf[128]);
        EXPECT_EQ(Hub() ? 0 : 0x80, sim.cf[129] & 0x80);
    }
    const std::vector<wxString> messages = prompt.Messages();
    ASSERT_EQ(Hub() ? 2u : 3u, messages.size());
    EXPECT_EQ(LoadString(Hub() ? 5305 : 5299), messages[0]);
    EXPECT_EQ(LoadString(5194), messages[1]);
    if (!Hub()) {
        EXPECT_EQ(LoadString(684), messages[2]);
    } else {
        // And from the rows the program shows.
        EXPECT_TRUE(PumpUntil([device] {
            const auto status = device->CopyStatus();
            if (!status || status->AlarmsOn()) return false;
            for (int row = 0; row < 18; row++)
                if (status->AlarmEnabled(row)) return false;
            return true;
        }));
    }
}

INSTANTIATE_TEST_SUITE_P(Twins, Tq237FirmwareSite, ::testing::Values(237, 423));

}  // namespace
