// The TQ-224 as a user meets it: the server library loaded in-process as
// the program loads it, the logger simulated on a pseudo-terminal. Its
// status and information windows show the live device; a mission is
// written through its dialog and read back; its log is read out into the
// log-data window and saved as a ".qdm" file that reads back the same; a
// mission started from the window logs once the simulator's time passes.
#include <gtest/gtest.h>

#include <wx/textctrl.h>

#include <atomic>
#include <ctime>
#include <memory>
#include <optional>

#include "common/time_calendar.h"
#include "qvxcwin/app/CChildFrame.h"
#include "qvxcwin/devices/framework/CDocDevice.h"
#include "qvxcwin/devices/framework/CViewDeviceForm.h"
#include "qvxcwin/app/tests/modal_dialog_helper.h"
#include "qvxcwin/controls/CStaticTextDisplay.h"
#include "qvxcwin/controls/XStatusBar.h"
#include "qvxcwin/devices/loggers/CDeviceTQ224.h"
#include "qvxcwin/devices/loggers/Tq224MissionForm.h"
#include "qvxcwin/devices/loggers/Tq224Readout.h"
#include "qvxcwin/devices/loggers/tests/logger_site_fixture.h"
#include "qvxcwin/devices/recorders/tests/readout_test_helper.h"
#include "qvxcwin/logview/LogDataHost.h"
#include "qvxcwin/logview/tests/log_windows_helper.h"
#include "qvxcwin/testing/ManualClock.h"
#include "qvxcwin/testing/TempFolder.h"
#include "server/tests/test_util.h"
#include "sim/sim_line.h"
#include "sim/sim_tq224.h"

namespace {

// A log block of the device's memory begun at a local time: samples of
// temperatures 1-2 (raw a, raw b) and input 1.
std::vector<uint8_t> block(const struct tm &at, bool new_mission, const std::vector<std::array<int, 3>> &samples) {
    std::vector<uint8_t> b(128, 0);
    b[0] = static_cast<uint8_t>(0x80 | (at.tm_year - 100));
    b[1] = static_cast<uint8_t>((at.tm_mon + 1) | (new_mission ? 0x80 : 0));
    b[2] = static_cast<uint8_t>(at.tm_mday);
    b[3] = static_cast<uint8_t>(at.tm_hour);
    b[4] = static_cast<uint8_t>(at.tm_min);
    for (size_t s = 0; s < samples.size(); ++s) {
        uint8_t *p = b.data() + 5 + 4 * s;
        const int a = samples[s][0], c = samples[s][1];
        p[0] = static_cast<uint8_t>(a & 0xFF);
        p[1] = static_cast<uint8_t>((a >> 8) | (c >> 8) << 4);
        p[2] = static_cast<uint8_t>(c & 0xFF);
        p[3] = static_cast<uint8_t>(samples[s][2]);
    }
    b[125] = b[126] = b[127] = static_cast<uint8_t>(samples.size());
    return b;
}

class Tq224Site : public LoggerSite<CDeviceTQ224> {
protected:
    void SetUp() override {
        ASSERT_EQ(0, line.Open());
        sim.SetSerial(224);
        // Temperatures 1-2 and input 1 every minute, T1's lower threshold
        // 5.0 °C; a main voltage of 23.0 V; the clock now.
        std::vector<uint8_t> config(26, 0);
        config[0] = 1;
        config[3] = 0x13;
        config[5] = 0x01;
        config[10] = 50;
        config[12] = 0xE8;  // upper 100.0 °C
        config[13] = 0x03;
        sim.SetNv(0, config);
        sim.SetRam(1152, config);  // the logger's copy of it
        sim.SetRam(912, {230, 0});
        sim.SetLocalClock(time(nullptr));
        OpenSite(sim, "TQ224", k_tq224_device, [](CDeviceTQ224 &d) {
            const std::optional<Tq224Status> s = d.CopyStatus();
            return s && s->Serial() == 224;
        });
    }
    void TearDown() override { CloseSite(); }

    SimTq224 sim;
};

}  // namespace

TEST_F(Tq224Site, StatusAndInformationWindowsShowTheLiveDevice) {
    CViewDeviceForm *status = OpenWindow("CViewTQ224Data");
    ASSERT_NE(nullptr, status);
    EXPECT_EQ(wxString("TQ224 - status rejestratora"), status->GetChildFrame()->GetTitle());
    EXPECT_EQ(wxString("Komunikacja: Ok"), status->GetStateBar()->GetStatusText(0));
    EXPECT_EQ(wxString("224"), Text(status, kTq224Serial));
    EXPECT_EQ(wxString("1.0.7"), Text(status, kTq224Version));
    EXPECT_EQ(wxString("Temperatura 1"), dynamic_cast<wxWindow *>(status->Control(kTq224T1Caption))->GetLabel());
    EXPECT_EQ(wxString::FromUTF8("5,0 °C"), Text(status, kTq224T1Value + 1));
    // T3 is not measured: greyed.
    EXPECT_FALSE(status->Control(kTq224T1Value + 6)->IsEnabled() &&
                 !dynamic_cast<CStaticTextDisplay *>(status->Control(kTq224T1Value + 6))->IsGreyed());

    ASSERT_TRUE(device->IsCommandEnabled(22402));
    CViewDeviceForm *info = OpenWindow("CViewTQ224Service");
    ASSERT_NE(nullptr, info);
    EXPECT_EQ(wxString("TQ224 - informacje dodatkowe"), info->GetChildFrame()->GetTitle());
    EXPECT_EQ(wxString("23,0 "), Text(info, 2095));
    EXPECT_EQ(wxString("Komunikacja: Ok"), info->GetStateBar()->GetStatusText(0));
}

TEST_F(Tq224Site, AMissionIsWrittenThroughItsDialogAndReadBack) {
    sim.SetRam(948, {0x01});  // an empty memory
    ASSERT_TRUE(WaitFor([](const Tq224Status &s) { return s.MemoryState() == 1; }));
    CViewDeviceForm *status = OpenWindow("CViewTQ224Data");
    ASSERT_NE(nullptr, status);
    ASSERT_TRUE(device->IsCommandEnabled(22409));
    WhenModal<CDialogTQ224MissionStart>([](CDialogTQ224MissionStart *dialog) {
        EXPECT_EQ(wxString("TQ224 - start rejestracji"), dialog->GetTitle());
        auto *interval = dynamic_cast<wxTextCtrl *>(dialog->FindWindow(Tq224MissionForm::kInterval));
        ASSERT_NE(nullptr, interval);
        interval->ChangeValue("15");
        Click(dialog, wxID_OK);
    });
    ASSERT_TRUE(device->OnCommand(22409));
    ASSERT_TRUE(WaitFor([](const Tq224Status &s) { return s.Recording() && s.Config().interval == 15; }));
    // The defaults went with it: overwrite, buzzer and synchronisation on.
    EXPECT_EQ(0x07, sim.Ram(1158, 1)[0] & 0x07);
    status->OnUpdate(nullptr, nullptr);
    EXPECT_EQ(wxString("trwa rejestracja"), Text(status, kTq224State));
    EXPECT_EQ(wxString("15"), Text(status, kTq224Interval));
    EXPECT_TRUE(device->IsCommandEnabled(22410));
    EXPECT_FALSE(device->IsCommandEnabled(22409));
}

TEST_F(Tq224Site, SettingsThresholdsAndTheNameAreWrittenAndReadBack) {
    sim.SetRam(948, {0x01});  // an empty memory: nothing to erase
    ASSERT_TRUE(WaitFor([](const Tq224Status &s) { return s.MemoryState() == 1; }));
    Tq224Dialogs dialogs;
    dialogs.settings = [](const wxString &, tq224_settings_t &s) {
        s.measure_period = 30;
        s.channels.temp_measured[2] = 1;
        return true;
    };
    dialogs.alarms = [](unsigned, tq224_alarms_t &a) {
        a.temp_alarm[1] = 1;
        a.lower[1] = -125;
        return true;
    };
    dialogs.name = [](unsigned, std::string &name) {
        name = "Hala \xB3\xF3" "d\x9F";
        return true;
    };
    device->Dialogs() = dialogs;
    const bool settings = device->OnCommand(22408);
    const bool alarms = device->OnCommand(22403);
    const bool name = device->OnCommand(22406);
    ASSERT_TRUE(settings);
    ASSERT_TRUE(alarms);
    ASSERT_TRUE(name);
    EXPECT_TRUE(prompt.Messages().empty());
    ASSERT_TRUE(WaitFor([](const Tq224Status &s) {
        const tq224_config_t &c = s.Config();
        return c.measure_period == 30 && c.channels.temp_measured[2] == 1 && c.alarms.temp_alarm[1] == 1 &&
               c.alarms.lower[1] == -125 && s.Name() == "Hala \xB3\xF3" "d\x9F";
    }));
    // What was there stays.
    const std::optional<Tq224Status> s = device->CopyStatus();
    EXPECT_EQ(50, s->Config().alarms.lower[0]);
    EXPECT_EQ(1, s->Config().channels.input_measured[0]);
}

TEST_F(Tq224Site, TheLogIsReadIntoTheLogDataWindowAndSavedAsAFile) {
    const time_t t0 = time(nullptr) / 3600 * 3600 - 7200;
    struct tm at{};
    localtime_r(&t0, &at);
    // T1 1.0, 6.0, 7.0 °C (raw less 2010) with T2 and input 1 beside.
    sim.SetNv(512, block(at, true, {{2020, 2210, 1}, {2070, 2210, 0}, {2080, 2210, 0}}));
    ASSERT_TRUE(device->IsCommandEnabled(22404));
    ASSERT_TRUE(ReadLogToDocument(*device, [&]() -> std::unique_ptr<LogReadout> {
        return std::make_unique<Tq224Readout>(*device->CopyStatus(), "lab", "TQ224", time(nullptr));
    }, false, &opener));
    PumpEvents();
    ASSERT_NE(nullptr, DataView());
    CLogData *set = Document()->GetLogData();
    ASSERT_NE(nullptr, set);
    EXPECT_EQ((std::vector<uint32_t>{10, 60, 70}), LogValues(*set, "TQ-224 T1"));
    EXPECT_EQ((std::vector<uint32_t>{1, 0, 0}), LogValues(*set, "TQ-224 IN1"));
    const auto t = static_cast<uint32_t>(t0);
    EXPECT_EQ((std::vector<LogEpisode>{{t, 60, "< 5.0"}}), LogEpisodes(*set, "TQ-224 T1 Alarm dolny"));
    auto texts = LogTexts(*set);
    EXPECT_EQ("1", texts["log_alarm"]);
    EXPECT_EQ("QELTRO TQ224", texts["type"]);
    EXPECT_EQ("224", texts["sn"]);
    EXPECT_EQ("1 min", texts["sample_rate"]);

    // Saved through the command, then reopened.
    const std::string path = folder / "saved.qdm";
    prompt.AnswerFile(wxString(path));
    ASSERT_TRUE(device->OnCommand(22405));
    ASSERT_FALSE(prompt.shown().empty());
    const std::string offered(prompt.shown().back().file.name.mb_str());
    EXPECT_EQ(0u, offered.rfind("QELTRO_TQ224_224_", 0)) << offered;
    CLogData file;
    file.Open(path.c_str(), 1, nullptr);
    EXPECT_EQ((std::vector<uint32_t>{10, 60, 70}), LogValues(file, "TQ-224 T1"));
    EXPECT_EQ((std::vector<LogEpisode>{{t, 60, "< 5.0"}}), LogEpisodes(file, "TQ-224 T1 Alarm dolny"));
    EXPECT_EQ("lab - TQ224", LogTexts(file)["domain"]);
    file.Close();
}

// "Start misji" from the status window on a logger with an empty memory
// and its clock on the computer's time: the mission written through its
// dialog (two minutes, the defaults: synchronised start); time passed on
// the logger, its log is read into the log-data window, saved as a ".qdm"
// file and opened again, with the values and times it logged.
TEST_F(Tq224Site, StartedMissionLoggedReadAndSaved) {
    const uint32_t start = time_make_utc(2026, 3, 1, 12, 30, 20);
    ManualClock clock(int64_t{start} * 1000);
    auto passed = std::make_shared<std::atomic<int64_t>>(0);
    sim.SetLocalClock(start);
    sim.FollowClock([passed] { return passed->load(); });
    sim.SetRam(904, {215, 0, 218, 0});  // T1 21.5, T2 21.8 °C
    sim.SetRam(930, {0x10});            // input 1 on
    sim.SetRam(948, {0x01});            // an empty memory
    ASSERT_TRUE(WaitFor([&](const Tq224Status &s) { return s.MemoryState() == 1 && s.Config().clock == start; }));
    CViewDeviceForm *status = OpenWindow("CViewTQ224Data");
    ASSERT_NE(nullptr, status);

    WhenModal<CDialogTQ224MissionStart>([](CDialogTQ224MissionStart *dialog) {
        auto *interval = dynamic_cast<wxTextCtrl *>(dialog->FindWindow(Tq224MissionForm::kInterval));
        ASSERT_NE(nullptr, interval);
        interval->ChangeValue("2");
        Click(dialog, wxID_OK);
    });
    ASSERT_TRUE(device->OnCommand(22409));
    EXPECT_TRUE(prompt.Messages().empty());
    ASSERT_TRUE(WaitFor([](const Tq224Status &s) {
        return s.Recording() && s.MemoryEmpty() && s.Config().interval == 2;
    }));

    // The synchronised start is the next whole two minutes: 12:32, then
    // 12:34 and 12:36 by 12:36:20.
    *passed += 360;
    ASSERT_TRUE(WaitFor([](const Tq224Status &s) { return !s.MemoryEmpty() && s.Config().block_samples == 3; }));
    EXPECT_TRUE(device->IsCommandEnabled(22404));
    const uint32_t first = time_make_utc(2026, 3, 1, 12, 32, 0);
    const std::vector<uint32_t> times = {first, first + 120, first + 240};
    const auto expect_log = [&](CLogData &log) {
        std::vector<uint32_t> logged;
        for (const qdm_cell_t &cell : LogRecords(log, "TQ-224 T1")) logged.push_back(cell.time);
        EXPECT_EQ(times, logged);
        EXPECT_EQ((std::vector<uint32_t>{215, 215, 215}), LogValues(log, "TQ-224 T1"));
        EXPECT_EQ((std::vector<uint32_t>{218, 218, 218}), LogValues(log, "TQ-224 T2"));
        EXPECT_EQ((std::vector<uint32_t>{1, 1, 1}), LogValues(log, "TQ-224 IN1"));
    };

    ASSERT_TRUE(ReadLogToDocument(*device, [&]() -> std::unique_ptr<LogReadout> {
        return std::make_unique<Tq224Readout>(*device->CopyStatus(), "lab", "TQ224", first + 300);
    }, false, &opener));
    PumpEvents();
    ASSERT_NE(nullptr, DataView());
    CLogData *set = Document()->GetLogData();
    ASSERT_NE(nullptr, set);
    expect_log(*set);
    EXPECT_EQ("2 min", LogTexts(*set)["sample_rate"]);

    // Saved through the command, then reopened.
    const std::string path = folder / "mission.qdm";
    prompt.AnswerFile(wxString(path));
    ASSERT_TRUE(device->OnCommand(22405));
    CLogData file;
    file.Open(path.c_str(), 1, nullptr);
    expect_log(file);
    file.Close();
}
