// The TQ-217 as a user meets it: the server library loaded in-process as
// the program loads it, the logger simulated on a pseudo-terminal. Its
// device window shows the live device, a mission started through its
// dialog, a logger gone silent and one of a firmware it does not know; its
// log is read out into the log-data window and saved as a ".qdm" file that
// reads back the same; a mission it logged on the simulator's time is read
// out by the emergency read-out, and its measuring period is written.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>

#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/timectrl.h>

#include "common/time_calendar.h"
#include "qvxcwin/app/CChildFrame.h"
#include "qvxcwin/devices/framework/CDocDevice.h"
#include "qvxcwin/devices/framework/CViewDeviceForm.h"
#include "qvxcwin/app/tests/modal_dialog_helper.h"
#include "qvxcwin/controls/CDatePicker.h"
#include "qvxcwin/controls/CStaticTextDisplay.h"
#include "qvxcwin/controls/XStatusBar.h"
#include "qvxcwin/devices/common/tests/dialog_test_util.h"
#include "qvxcwin/devices/loggers/CDeviceTQ217.h"
#include "qvxcwin/devices/loggers/Tq217LogRestore.h"
#include "qvxcwin/devices/loggers/Tq217MeasureRate.h"
#include "qvxcwin/devices/loggers/Tq217MissionForm.h"
#include "qvxcwin/devices/loggers/Tq217Readout.h"
#include "qvxcwin/devices/loggers/Tq217Window.h"
#include "qvxcwin/devices/loggers/tests/logger_site_fixture.h"
#include "qvxcwin/devices/recorders/tests/readout_test_helper.h"
#include "qvxcwin/logview/LogDataHost.h"
#include "qvxcwin/logview/tests/log_windows_helper.h"
#include "qvxcwin/res/Translation.h"
#include "qvxcwin/testing/PolishTexts.h"
#include "qvxcwin/testing/TempFolder.h"
#include "server/tests/test_util.h"
#include "sim/sim_line.h"
#include "sim/sim_tq217.h"

namespace {

// Log records of the device: a temperature of tenths t is the raw word
// t + 2010 in two seven-bit bytes.
std::vector<uint8_t> record(int32_t tenths) {
    const int32_t raw = tenths + 2010;
    return {static_cast<uint8_t>(((raw >> 8) & 0x3F) | ((raw & 0x80) ? 0x40 : 0)), static_cast<uint8_t>(raw & 0x7F)};
}

constexpr uint32_t k_log_first = 992;

class Tq217Site : public LoggerSite<CDeviceTQ217> {
protected:
    void SetUp() override {
        ASSERT_EQ(0, line.Open());
        // Variant 4: firmware 3.1; serial 777, 23.4 °C.
        sim.SetEcho(true);
        sim.SetFirmware(3, 1, 0);
        sim.SetClock(static_cast<uint32_t>(time(nullptr)));
        sim.FollowClock([] { return static_cast<int64_t>(time(nullptr)); });
        sim.SetMeasurement(2010 + 234, 0);
        sim.SetSerial(777);
        sim.SetConfigByte(12, 12);
        const char names[] = "Piwnica\0Sciana";
        sim.SetUserMemory(reinterpret_cast<const uint8_t *>(names), sizeof names);
        OpenSite(sim, "TQ217", k_tq217_device, [](CDeviceTQ217 &d) {
            const std::optional<Tq217Status> s = d.CopyStatus();
            return s && s->Serial() == 777;
        });
    }
    void TearDown() override { CloseSite(); }
    CViewDeviceForm *OpenWindow() { return LoggerSite::OpenWindow("CViewTQ217Data"); }

    SimTq217 sim;
};

}  // namespace

TEST_F(Tq217Site, TheDeviceWindowShowsTheLiveDevice) {
    ASSERT_TRUE(device->IsCommandEnabled(21701));
    CViewDeviceForm *status = OpenWindow();
    ASSERT_NE(nullptr, status);
    EXPECT_EQ(wxString("TQ217 - status rejestratora"), status->GetChildFrame()->GetTitle());
    EXPECT_EQ(wxString("Komunikacja: Ok"), status->GetStateBar()->GetStatusText(0));
    EXPECT_EQ(wxString("777"), Text(status, kTq217Serial));
    EXPECT_EQ(wxString("TQ217T H3S1"), Text(status, kTq217Version));
    EXPECT_EQ(wxString("Piwnica"), Text(status, kTq217Name));
    EXPECT_EQ(wxString::FromUTF8("23,4 °C"), Text(status, kTq217Temperature));
    EXPECT_EQ(wxString::FromUTF8("rejestracja wyłączona"), Text(status, kTq217State));
    // A temperature-only logger with a measuring period.
    EXPECT_FALSE(status->Control(kTq217Humidity)->IsShown());
    EXPECT_TRUE(status->Control(kTq217Period)->IsShown());
}

TEST_F(Tq217Site, TheLogIsReadIntoTheLogDataWindowAndSavedAsAFile) {
    const uint32_t start = static_cast<uint32_t>(time(nullptr)) / 3600 * 3600 - 7200;
    // -1.0, 2.0, 3.5 °C every minute.
    sim.SetMission(start, 3, k_log_first, 2, {record(-10), record(20), record(35)});
    sim.SetConfigByte(13, 0x18);
    sim.SetConfigByte(14, 1);
    ASSERT_TRUE(PumpUntil([&] {
        const std::optional<Tq217Status> s = device->CopyStatus();
        return s && s->r.block.record_count == 3 && s->MemoryState() == 3;
    }));
    ASSERT_TRUE(device->IsCommandEnabled(21704));
    ASSERT_TRUE(ReadLogToDocument(*device, [&]() -> std::unique_ptr<LogReadout> {
        return std::make_unique<Tq217Readout>(*device->CopyStatus(), "lab", "TQ217");
    }, false, &opener));
    PumpEvents();
    ASSERT_NE(nullptr, DataView());
    CLogData *set = Document()->GetLogData();
    ASSERT_NE(nullptr, set);
    EXPECT_EQ((std::vector<uint32_t>{0xFFF6, 20, 35}), LogValues(*set, "T"));
    auto texts = LogTexts(*set);
    EXPECT_EQ("QELTRO TQ217T", texts["type"]);
    EXPECT_EQ("777", texts["sn"]);
    EXPECT_EQ("lab - TQ217", texts["domain"]);
    EXPECT_EQ(std::to_string(start), texts["time_start"]);

    // Saved through the command, then reopened.
    const std::string path = folder / "saved.qdm";
    prompt.AnswerFile(wxString(path));
    ASSERT_TRUE(device->OnCommand(21705));
    ASSERT_FALSE(prompt.shown().empty());
    const std::string offered(prompt.shown().back().file.name.mb_str());
    EXPECT_EQ(0u, offered.rfind("QELTRO_TQ217_777_", 0)) << offered;
    CLogData file;
    file.Open(path.c_str(), 1, nullptr);
    EXPECT_EQ((std::vector<uint32_t>{0xFFF6, 20, 35}), LogValues(file, "T"));
    EXPECT_EQ("777", LogTexts(file)["sn"]);
    file.Close();
}

TEST_F(Tq217Site, AMissionIsStartedThroughItsDialogAndReadBack) {
    CViewDeviceForm *status = OpenWindow();
    ASSERT_NE(nullptr, status);
    ASSERT_TRUE(device->IsCommandEnabled(21709));
    ASSERT_FALSE(device->IsCommandEnabled(21710));
    WhenModal<CDialogTQ217Settings>([](CDialogTQ217Settings *dialog) {
        EXPECT_EQ(wxString("TQ217 nr 777 - start rejestracji"), dialog->GetTitle());
        // A temperature-only logger: no humidity thresholds.
        EXPECT_FALSE(dialog->FindWindow(Tq217MissionForm::kHumLow)->IsShown());
        auto edit = [dialog](int id, const char *text) {
            auto *e = dynamic_cast<wxTextCtrl *>(dialog->FindWindow(id));
            ASSERT_NE(nullptr, e);
            e->ChangeValue(wxString::FromUTF8(text));
        };
        auto choose = [dialog](int id) {
            auto *r = dynamic_cast<wxRadioButton *>(dialog->FindWindow(id));
            ASSERT_NE(nullptr, r);
            r->SetValue(true);
            wxCommandEvent click(wxEVT_RADIOBUTTON, id);
            click.SetEventObject(r);
            r->GetEventHandler()->ProcessEvent(click);
        };
        edit(Tq217MissionForm::kDescription, "Chłodnia");
        edit(Tq217MissionForm::kInterval, "2");
        choose(1493);  // after a delay
        edit(Tq217MissionForm::kStartDelay, "5");
        choose(1507);  // after a duration
        edit(Tq217MissionForm::kDuration, "20");
        choose(1496);  // stop when full
        edit(Tq217MissionForm::kTempLow, "-5");
        edit(Tq217MissionForm::kTempHigh, "30,5");
        Click(dialog, wxID_OK);
    });
    ASSERT_TRUE(device->OnCommand(21709));
    EXPECT_TRUE(prompt.Messages().empty());
    ASSERT_TRUE(WaitFor([](const Tq217Status &s) { return s.r.block.logging != 0 && s.r.block.rate_min == 2; }));
    const Tq217Status s = *device->CopyStatus();
    EXPECT_EQ(5, s.r.block.start_delay);
    EXPECT_EQ(10, s.r.block.stop_delay);
    EXPECT_EQ(0, s.r.block.rollover);
    EXPECT_EQ(-50, s.r.block.t_low);
    EXPECT_EQ(305, s.r.block.t_high);
    EXPECT_EQ("Piwnica", s.Name());
    EXPECT_EQ("Ch\xB3odnia", s.Description());

    status->OnUpdate(nullptr, nullptr);
    EXPECT_EQ(wxString("Aktualna rejestracja"),
              dynamic_cast<wxWindow *>(status->Control(kTq217MissionGroup))->GetLabel());
    EXPECT_TRUE(Text(status, kTq217State).StartsWith("start za ")) << Text(status, kTq217State);
    EXPECT_EQ(wxString::FromUTF8("Chłodnia"), Text(status, kTq217Description));
    EXPECT_EQ(wxString("2 min "), Text(status, kTq217Interval));
    EXPECT_EQ(wxString("ZATRZYMANIE"), Text(status, kTq217FullMode));
    EXPECT_EQ(wxString::FromUTF8("-5,0 °C"), Text(status, kTq217TLow));
    EXPECT_EQ(wxString::FromUTF8("30,5 °C"), Text(status, kTq217THigh));
    EXPECT_TRUE(device->IsCommandEnabled(21710));
    EXPECT_FALSE(device->IsCommandEnabled(21709));
}

TEST_F(Tq217Site, ASilentLoggerLeavesTheWindowDisabled) {
    CViewDeviceForm *status = OpenWindow();
    ASSERT_NE(nullptr, status);
    ASSERT_TRUE(status->Control(kTq217Serial)->IsEnabled());
    SimFaults silent;
    silent.silent = true;
    line.SetFaults(silent);
    ASSERT_TRUE(PumpUntil([&] { return !device->IsCommunicating(); }));
    status->OnUpdate(nullptr, nullptr);
    EXPECT_NE(wxString("Komunikacja: Ok"), status->GetStateBar()->GetStatusText(0));
    for (int id : {kTq217Serial, kTq217Version, kTq217State, kTq217Clock, kTq217Temperature, kTq217Interval})
        EXPECT_FALSE(status->Control(id)->IsEnabled()) << id;
    // No version message for a logger that is only gone; the period goes,
    // the humidity rows come greyed.
    EXPECT_TRUE(prompt.Messages().empty());
    EXPECT_FALSE(status->Control(kTq217Period)->IsShown());
    EXPECT_TRUE(status->Control(kTq217Humidity)->IsShown());
    EXPECT_FALSE(status->Control(kTq217Humidity)->IsEnabled());
    EXPECT_FALSE(device->IsCommandEnabled(21709));
    EXPECT_TRUE(device->IsCommandEnabled(21701));

    line.SetFaults(SimFaults{});
    ASSERT_TRUE(PumpUntil([&] { return device->IsCommunicating(); }));
    status->OnUpdate(nullptr, nullptr);
    EXPECT_TRUE(status->Control(kTq217Serial)->IsEnabled());
    EXPECT_EQ(wxString("777"), Text(status, kTq217Serial));
    EXPECT_TRUE(status->Control(kTq217Period)->IsShown());
    EXPECT_FALSE(status->Control(kTq217Humidity)->IsShown());
}

TEST_F(Tq217Site, AFirmwareItDoesNotKnowIsToldOnce) {
    CViewDeviceForm *status = OpenWindow();
    ASSERT_NE(nullptr, status);
    // Another firmware once the line comes back: the logger is asked again.
    sim.SetFirmware(9, 9, 0);
    SimFaults silent;
    silent.silent = true;
    line.SetFaults(silent);
    ASSERT_TRUE(PumpUntil([&] { return !device->IsCommunicating(); }));
    line.SetFaults(SimFaults{});
    ASSERT_TRUE(PumpUntil([&] { return device->IsVersionIncompatible(); })) << device->GetLinkState();
    for (int i = 0; i < 3; i++) {
        status->OnUpdate(nullptr, nullptr);
        PumpEvents();
    }
    ASSERT_EQ(1u, prompt.Messages().size());
    EXPECT_EQ(LoadString(1424), prompt.Messages()[0]);
    for (int id : {kTq217Serial, kTq217State, kTq217Temperature, kTq217Description})
        EXPECT_FALSE(status->Control(id)->IsEnabled()) << id;
    EXPECT_FALSE(device->IsCommandEnabled(21709));
}

// In English the device window and "Start misji" show no Polish text of the
// program's own; in Polish (the tests run in a C locale) the dialog shows
// none of the toolkit's English buttons.
TEST_F(Tq217Site, TheWindowAndItsMissionDialogInEitherLanguage) {
    ASSERT_TRUE(InstallShippedEnglish());
    CViewDeviceForm *status = OpenWindow();
    ASSERT_NE(nullptr, status);
    std::vector<std::string> found = FoundIn(status->GetChildFrame(), "window", PolishOrCutTexts);
    int dialogs = 0;
    for (std::string &line : FoundInDialogs([&] { device->OnCommand(21709); }, PolishOrCutTexts, &dialogs))
        found.push_back(std::move(line));
    CloseDeviceWindows();
    RemoveLanguage();
    EXPECT_EQ(1, dialogs);
    EXPECT_EQ(std::vector<std::string>{}, found);

    EXPECT_EQ(std::vector<std::string>{}, FoundInDialogs([&] { device->OnCommand(21709); }, EnglishButtons, &dialogs));
    EXPECT_EQ(1, dialogs);
}

// "Ustawienie okresu pomiaru": the period the logger holds is offered, the
// one typed is written and the window shows it.
TEST_F(Tq217Site, TheMeasuringPeriodIsWrittenThroughItsDialog) {
    CViewDeviceForm *status = OpenWindow();
    ASSERT_NE(nullptr, status);
    EXPECT_EQ(wxString("120 sec "), Text(status, kTq217Period));
    // The dialog comes after the period is read: acted on as it is shown.
    WhenShown<CDialogTQ217MeasureRate> dialog([](CDialogTQ217MeasureRate *dialog) {
        auto *period = dynamic_cast<wxTextCtrl *>(dialog->FindWindow(Tq217MeasureRateForm::kPeriod));
        ASSERT_NE(nullptr, period);
        EXPECT_EQ(wxString("120"), period->GetValue());
        period->ChangeValue("600");
        Click(dialog, wxID_OK);
    });
    ASSERT_TRUE(device->OnCommand(21700 + CDeviceTQ217::kMeasureRate));
    EXPECT_EQ(1, dialog.shown);
    ASSERT_TRUE(WaitFor([](const Tq217Status &s) { return s.r.block.interval_s == 600; }));
    EXPECT_EQ(60, sim.ConfigByte(12));
    status->OnUpdate(nullptr, nullptr);
    EXPECT_EQ(wxString("600 sec "), Text(status, kTq217Period));
}

// A mission started from its dialog logs on the simulator's time; the
// emergency read-out, given the end of logging, the interval and the
// records, reads them into the log-data window at the times they were
// logged.
TEST_F(Tq217Site, TheEmergencyReadOutReadsAStartedMissionsRecords) {
    const int64_t t0 = time(nullptr);
    auto now = std::make_shared<std::atomic<int64_t>>(t0);
    sim.SetClock(static_cast<uint32_t>(t0));
    sim.FollowClock([now] { return now->load(); });
    WhenModal<CDialogTQ217Settings>([this](CDialogTQ217Settings *dialog) {
        for (auto [id, text] : {std::pair{Tq217MissionForm::kInterval, "1"}, std::pair{Tq217MissionForm::kTempLow, "-5"},
                                std::pair{Tq217MissionForm::kTempHigh, "30"}}) {
            auto *edit = dynamic_cast<wxTextCtrl *>(dialog->FindWindow(id));
            ASSERT_NE(nullptr, edit);
            edit->ChangeValue(text);
        }
        // At once and until stopped, whatever an earlier mission left in the
        // options.
        for (int id : {1492, 1506}) {
            Control<wxRadioButton>(dialog, id)->SetValue(true);
            SendControlEvent(Control<wxRadioButton>(dialog, id), wxEVT_RADIOBUTTON);
        }
        Click(dialog, wxID_OK);
        if (dialog->IsModal()) {
            ADD_FAILURE() << (prompt.Messages().empty() ? wxString("-") : prompt.Messages().back());
            Click(dialog, wxID_CANCEL);
        }
    });
    ASSERT_TRUE(device->OnCommand(21700 + CDeviceTQ217::kStartMission));
    ASSERT_TRUE(WaitFor([](const Tq217Status &s) { return s.r.block.logging != 0 && s.r.block.rate_min == 1; }));
    // The first record at the next whole minute of the logger's clock, then
    // one a minute (the status is read every 10 s: each record waits for one).
    const int64_t first = device->CopyStatus()->r.block.mission_start;
    EXPECT_EQ(0, first % 60);
    EXPECT_LE(first - 60, static_cast<int64_t>(device->CopyStatus()->r.device_time));
    const std::vector<uint32_t> values = {234, 0xFFF6, 305};
    std::vector<uint32_t> times;
    for (uint32_t k = 0; k < values.size(); ++k) {
        sim.SetMeasurement(static_cast<uint16_t>(2010 + static_cast<int16_t>(values[k])), 0);
        times.push_back(static_cast<uint32_t>(first + 60 * k));
        *now = times.back();
        ASSERT_TRUE(WaitFor([k](const Tq217Status &s) { return s.r.block.record_count == k + 1; }))
            << k << " " << prompt.Messages().size();
    }

    // "Awaryjny odczyt historii pomiarów": records 1 to 3 ending at the
    // local minute of the last.
    const wxDateTime end(static_cast<time_t>(times.back()));
    WhenModal<CDialogTQ217LogRestore>([&end](CDialogTQ217LogRestore *dialog) {
        auto *date = dynamic_cast<CDatePicker *>(dialog->FindWindow(Tq217RestoreForm::kEndDate));
        auto *time = dynamic_cast<wxTimePickerCtrl *>(dialog->FindWindow(Tq217RestoreForm::kEndTime));
        ASSERT_NE(nullptr, date);
        ASSERT_NE(nullptr, time);
        date->SetValue(end);
        time->SetValue(end);
        for (auto [id, text] : {std::pair{Tq217RestoreForm::kInterval, "1"}, std::pair{Tq217RestoreForm::kFirst, "1"},
                                std::pair{Tq217RestoreForm::kLast, "3"}})
            dynamic_cast<wxTextCtrl *>(dialog->FindWindow(id))->ChangeValue(text);
        Click(dialog, wxID_OK);
    });
    // As the command reads it, with the test's opening of the read-out.
    Tq217RestoreValues restore;
    ASSERT_TRUE(Tq217RunLogRestoreDialog("TQ217", restore));
    ASSERT_TRUE(ReadLogToDocument(*device, [&]() -> std::unique_ptr<LogReadout> {
        auto readout = std::make_unique<Tq217Readout>(*device->CopyStatus(), "lab", "TQ217");
        readout->SetRestore(restore);
        return readout;
    }, true, &opener));
    PumpEvents();
    ASSERT_NE(nullptr, Document());
    CLogData *set = Document()->GetLogData();
    ASSERT_NE(nullptr, set);
    EXPECT_EQ(values, LogValues(*set, "T"));
    EXPECT_EQ(times, LogTimes(*set, "T"));
}
