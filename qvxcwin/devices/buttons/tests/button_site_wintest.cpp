// The button loggers end to end: the server library loaded in-process,
// the logger simulated on a 1-Wire line (the ZI-211 behind its reader) with
// an ended mission in its memory, or with a mission started from the
// window and time passed on the simulator. Its history is read out into
// the log-data window, saved as a ".qdm" file and opened again; its name,
// clock and memory commands reach the simulator.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <wx/modalhook.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/time_calendar.h"
#include "qvxcwin/devices/buttons/ButtonIds.h"
#include "qvxcwin/devices/framework/CDeviceGeneric.h"
#include "qvxcwin/app/CChildFrame.h"
#include "qvxcwin/devices/framework/CDialogLoggerWriteSetup.h"
#include "qvxcwin/devices/framework/CDocDevice.h"
#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/controls/CStaticTextDisplay.h"
#include "qvxcwin/controls/XStatusBar.h"
#include "qvxcwin/devices/buttons/ButtonView.h"
#include "qvxcwin/app/tests/modal_dialog_helper.h"
#include "qvxcwin/devices/buttons/ButtonMission.h"
#include "qvxcwin/devices/buttons/ButtonNameDialog.h"
#include "qvxcwin/devices/buttons/CDeviceButton.h"
#include "qvxcwin/devices/common/tests/one_device_site.h"
#include "qvxcwin/logview/tests/log_windows_helper.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/testing/ManualClock.h"
#include "qvxcwin/testing/TempFolder.h"
#include "server/tests/test_util.h"
#include "sim/sim_ds1921.h"
#include "sim/sim_ds1922.h"
#include "sim/sim_ds1923.h"
#include "qvxcwin/res/Translation.h"
#include "qvxcwin/testing/PolishTexts.h"
#include "sim/sim_line.h"
#include "sim/sim_onewire.h"
#include "sim/sim_tq211.h"

namespace {

uint8_t bcd(int v) { return static_cast<uint8_t>((v / 10) << 4 | (v % 10)); }

const uint32_t kStart = time_make_utc(2026, 3, 1, 12, 30, 0);

// The register page of an ended mission of three samples every 2 minutes
// from kStart, temperature logged in 8 bits with both alarms enabled: low
// -5.0, high 9.5 degrees (a DS1922L: a byte b is b / 2 - 41 degrees).
std::vector<uint8_t> ended_mission(uint8_t config, uint8_t control) {
    std::vector<uint8_t> r(64, 0);
    r[0x00] = bcd(15);  // the clock: 2026-04-02 14:45:15
    r[0x01] = bcd(45);
    r[0x02] = bcd(14);
    r[0x03] = bcd(2);
    r[0x04] = static_cast<uint8_t>(bcd(4) | 0x80);
    r[0x05] = bcd(26);
    r[0x06] = 2;    // interval in minutes
    r[0x08] = 72;   // low threshold
    r[0x09] = 101;  // high threshold
    r[0x0A] = 48;   // humidity thresholds (DS1923)
    r[0x0B] = 100;
    r[0x0C] = 0x80;
    r[0x0D] = 124;
    r[0x10] = 0x03;  // temperature alarms enabled
    r[0x11] = 0x03;  // humidity alarms enabled
    r[0x12] = 0x01;
    r[0x13] = control;
    r[0x15] = 0x00;  // not running
    r[0x19] = 1;     // the mission's start stamp
    r[0x1A] = bcd(30);
    r[0x1B] = bcd(12);
    r[0x1C] = bcd(1);
    r[0x1D] = static_cast<uint8_t>(bcd(3) | 0x80);
    r[0x1E] = bcd(26);
    r[0x20] = 3;  // mission samples
    r[0x23] = 3;  // samples in the device's life
    r[0x26] = config;
    return r;
}

class ButtonSite : public LogWindows {
protected:
    void Start(SimOneWirePart &part, const char *type, const ButtonModel &model, uint32_t samples = 3) {
        master.SetReader(true, 0x4711);
        master.AddPart(&part);
        Start(&master, type, model, samples);
    }
    void Start(SimDevice *sim, const char *type, const ButtonModel &model, uint32_t samples) {
        ASSERT_EQ(0, line.Open());
        ASSERT_EQ(0, line.Start(sim));
        GetClientConfig().Load(folder.path());
        qvxc_device_t *context = OpenOneDeviceSite(site, folder, "btn", type, line.ChannelPath());
        ASSERT_NE(nullptr, context);
        device = std::make_unique<CDeviceButton>(context, nullptr, model);
        ASSERT_TRUE(eventually([&] {
            const std::optional<ButtonStatus> s = device->CopyStatus();
            return device->IsCommunicating() && s && s->mission_samples == samples;
        }));
    }
    // The model's status window as the device menu opens it, with the
    // logger's values in.
    void OpenStatus(const char *view_name, wxDocument **window, CViewDeviceForm **view) {
        *window = CDocDevice::Open(FindDocTemplate(view_name), device.get());
        PumpEvents();
        ASSERT_NE(nullptr, *window);
        *view = dynamic_cast<CViewDeviceForm *>((*window)->GetFirstView());
        ASSERT_NE(nullptr, *view);
        (*view)->OnUpdate(nullptr, nullptr);
    }
    // "Start misji" with an interval of 5 minutes or, for the loggers that
    // count seconds, one hour in save-battery mode.
    void StartMission(int32_t command, int interval_edit, const char *section, uint32_t rate = 5);
    void TearDown() override {
        device.reset();
        qvxc_site_close(&site);
        line.Stop();
    }

    TempFolder folder;
    // Parts live as long as the line thread that answers for them.
    SimDs1921 ds1921;
    SimDs1922 ds1922{0x40};
    SimDs1923 ds1923;
    SimTq211 tq211;
    SimOneWireMaster master;
    SimLine line;
    qvxc_site_t site{};
    std::unique_ptr<CDeviceButton> device;
    ScriptedLogDataPromptInForce files;
};

std::vector<int32_t> values_of(CLogData &log, const char *name) {
    std::vector<int32_t> out;
    std::vector<qdm_cell_t> cells;
    if (qdb_entry_t *e = log.FindEntry(QDM_RECORDS, name)) log.ReadRecords(e, &cells);
    for (const qdm_cell_t &c : cells) out.push_back(static_cast<int32_t>(c.value));
    return out;
}

std::vector<std::pair<uint32_t, uint32_t>> periods_of(CLogData &log, const char *name) {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    qdb_entry_t *e = log.FindEntry(QDM_SOFT_ALARMS, name);
    for (uint32_t i = 0; e != nullptr && i < e->count; ++i) {
        qdm_alarm_t a;
        log.ReadElement(e, i, &a);
        out.emplace_back(a.start, a.duration);
    }
    return out;
}

}  // namespace

TEST_F(ButtonSite, Ds1922HistoryReadSavedAndOpenedAgain) {
    SimDs1922 &part = ds1922;
    part.SetMemory(0x200, ended_mission(0x40, 0x01));
    part.SetMemory(0x1000, {100, 101, 102});  // 9.0, 9.5 and 10.0 degrees
    ASSERT_NO_FATAL_FAILURE(Start(part, "KAPSEL_22", k_ds1922_model));

    EXPECT_EQ(k_button_ended, device->GetMissionState());

    // "Status": the model's own window with the logger's values (the
    // program links the family whole; here the form's table brings it).
    ASSERT_NE(nullptr, k_ds1922_form.cells);
    wxDocument *window = nullptr;
    CViewDeviceForm *view = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenStatus("CViewKapselDS1922Data", &window, &view));
    EXPECT_EQ(wxString("btn - status rejestratora"), view->GetChildFrame()->GetTitle());
    EXPECT_EQ(wxString::FromUTF8("rejestracja wyłączona"),
              dynamic_cast<CStaticTextDisplay *>(view->Control(1837))->GetText());
    EXPECT_EQ(wxString("3 "), dynamic_cast<CStaticTextDisplay *>(view->Control(1855))->GetText());
    EXPECT_EQ(wxString("Komunikacja: Ok"), view->GetStateBar()->GetStatusText(0));
    // The mission stands in a column of its own beside the logger's groups.
    view->GetChildFrame()->SetSize(1000, 700);
    view->GetForm()->Layout();
    PumpEvents();
    EXPECT_GT(view->Control(1844)->GetPosition().x, view->Control(1833)->GetPosition().x + 50);
    EXPECT_EQ(view->Control(1844)->GetPosition().y, view->Control(1833)->GetPosition().y);
    // A bold caption is wide enough for its bold text.
    wxWindow *history = view->Control(1858);
    EXPECT_GE(history->GetSize().x, history->GetTextExtent(history->GetLabel()).x);
    ASSERT_TRUE(manager->CloseDocument(window, true));
    PumpEvents();
    for (int32_t command : {99904, 99905, 99906, 99907, 99911, 99912}) EXPECT_TRUE(device->IsCommandEnabled(command));
    for (int32_t command : {99902, 99903, 99910}) EXPECT_FALSE(device->IsCommandEnabled(command));

    // "Historia pomiarów" into the log-data window.
    ASSERT_TRUE(device->ReadPart(ButtonReadout::Part::kHistory, &opener));
    PumpEvents();
    ASSERT_NE(nullptr, Document());
    CLogData *set = Document()->GetLogData();
    ASSERT_NE(nullptr, set);
    EXPECT_EQ((std::vector<int32_t>{90, 95, 100}), values_of(*set, "t"));
    EXPECT_EQ((std::vector<std::pair<uint32_t, uint32_t>>{{kStart + 120, 120}}), periods_of(*set, "T - g\xF3rny"));
    EXPECT_TRUE(prompt.Messages().empty());

    // "Zapis danych do pliku": the header and the history, opened again.
    const std::string path = folder / "saved.qdm";
    prompt.AnswerFile(wxString(path));
    ASSERT_TRUE(device->SaveAs());
    ASSERT_EQ(1u, prompt.shown().size());
    EXPECT_EQ(0u, std::string(prompt.shown()[0].file.name.utf8_str()).rfind("QELTRO_KAPSEL--", 0));
    CLogData file;
    file.Open(path.c_str(), 1, nullptr);
    EXPECT_EQ((std::vector<int32_t>{90, 95, 100}), values_of(file, "t"));
    std::string type, start;
    qdm_text_read(&file, file.FindEntry(QDM_TEXT, "type"), &type);
    qdm_text_read(&file, file.FindEntry(QDM_TEXT, "time_start"), &start);
    EXPECT_EQ("QELTRO KAPSEL", type);
    EXPECT_EQ(std::to_string(kStart), start);
    file.Close();
    ASSERT_NE(nullptr, OpenFile(path));
    // The read-out is in the data set already: the file adds nothing, and
    // the user is told so.
    ASSERT_EQ(1u, prompt.Messages().size());
    EXPECT_NE(wxNOT_FOUND, prompt.Messages()[0].Find(wxString::FromUTF8("Te dane są już w zbiorze danych")));
}

TEST_F(ButtonSite, Ds1923HumidityAndTheCommandsThatReachTheLogger) {
    SimDs1923 &part = ds1923;
    part.SetMemory(0x200, ended_mission(0x20, 0x03));  // temperature and humidity logged
    part.SetMemory(0x1000, {100, 101, 102});
    part.SetMemory(0x1000 + 4096, {100, 110, 120});
    ASSERT_NO_FATAL_FAILURE(Start(part, "KAPSEL_23", k_ds1923_model));

    ASSERT_TRUE(device->ReadPart(ButtonReadout::Part::kHistory, &opener));
    PumpEvents();
    CLogData *set = Document()->GetLogData();
    ASSERT_NE(nullptr, set);
    EXPECT_EQ(3u, values_of(*set, "t").size());
    EXPECT_EQ(3u, values_of(*set, "rh").size());
    EXPECT_NE(nullptr, set->FindEntry(QDM_RECORDS, "rh_alarm_l"));

    // The name: the dialog counts, asks, and the name reaches the logger.
    WhenModal<CDialogButtonName>([](CDialogButtonName *dialog) {
        auto *name = dynamic_cast<wxTextCtrl *>(dialog->FindWindow(1874));
        ASSERT_NE(nullptr, name);
        name->SetValue(wxString::FromUTF8("Chłodnia"));  // as typed: the counters follow
        EXPECT_EQ("8", dynamic_cast<wxStaticText *>(dialog->FindWindow(1875))->GetLabel());
        EXPECT_EQ("503", dynamic_cast<wxStaticText *>(dialog->FindWindow(1876))->GetLabel());
        wxCommandEvent ok;
        dialog->OnOK(ok);
    });
    prompt.AnswerMessage(wxID_YES);  // 1584
    ASSERT_TRUE(device->OnCommand(kKapselCommandBase + CDeviceButton::kSetName));
    EXPECT_TRUE(eventually([&] {
        const std::optional<ButtonStatus> s = device->CopyStatus();
        return s && s->name == "Ch\xB3odnia";
    }));

    // "Kasowanie nazwy" asks and empties the name.
    prompt.AnswerMessage(wxID_YES);  // 5163
    ASSERT_TRUE(device->OnCommand(kKapselCommandBase + CDeviceButton::kClearName));
    EXPECT_TRUE(eventually([&] {
        const std::optional<ButtonStatus> s = device->CopyStatus();
        return s && s->name.empty();
    }));

    // The clock, then clearing the memory of the ended mission.
    prompt.AnswerMessage(wxID_YES);  // 5135
    ASSERT_TRUE(device->OnCommand(kKapselCommandBase + CDeviceButton::kSetClock));
    prompt.AnswerMessage(wxID_YES);  // 5129: no mission running
    ASSERT_TRUE(device->OnCommand(kKapselCommandBase + CDeviceButton::kClearMemory));
    const std::vector<wxString> messages = prompt.Messages();
    ASSERT_EQ(4u, messages.size());
    EXPECT_EQ(LoadString(5163), messages[1]);
    EXPECT_EQ(LoadString(5135), messages[2]);
    EXPECT_EQ(LoadString(5129), messages[3]);
}

// "Start misji" of the two loggers whose missions count minutes: the
// clock question, the dialog, then the name and the settings reach the
// logger, which runs its mission.
void ButtonSite::StartMission(int32_t command, int interval_edit, const char *section, uint32_t rate) {
    ASSERT_EQ(k_button_idle, device->GetMissionState());
    ASSERT_TRUE(device->IsCommandEnabled(command));
    // The simulated clock differs from the computer's: not set.
    if (CDeviceModel::ClockDiffers(device->CopyStatus()->clock, 59)) prompt.AnswerMessage(wxID_NO);
    bool shown = false;
    WhenModal<CDialogButtonMission>([&shown, interval_edit](CDialogButtonMission *dialog) {
        shown = true;
        auto *interval = dynamic_cast<wxTextCtrl *>(dialog->FindWindow(interval_edit));
        ASSERT_NE(nullptr, interval);
        interval->ChangeValue(interval_edit == 1898 ? "1" : "5");
        wxCommandEvent ok;
        dialog->OnOK(ok);
    });
    ASSERT_TRUE(device->OnCommand(command));
    EXPECT_TRUE(shown);
    const ButtonKind kind = device->Button().kind;
    EXPECT_TRUE(eventually([&] {
        const std::optional<ButtonStatus> s = device->CopyStatus();
        return s && s->sample_rate == rate && ButtonMissionActive(kind, *s);
    }));
    EXPECT_EQ(static_cast<int32_t>(rate), cfg_get_int(GetClientConfig().tree(), section, "sample_rate", 0));
    EXPECT_FALSE(device->IsCommandEnabled(command));
    EXPECT_TRUE(device->IsCommandEnabled(command + 1));  // "Stop misji"
}

TEST_F(ButtonSite, Ds1921MissionStart) {
    ASSERT_NO_FATAL_FAILURE(Start(ds1921, "KAPSEL_21", k_ds1921_model, 0));
    StartMission(99909, 1889, "KAPSEL_21");
}

TEST_F(ButtonSite, Tq211MissionStart) {
    ASSERT_NO_FATAL_FAILURE(Start(&tq211, "TQ211", k_tq211_model, 0));
    StartMission(21109, 1606, "ZI-211");
}

TEST_F(ButtonSite, Ds1922MissionStart) {
    std::vector<uint8_t> registers(64, 0);
    registers[0x26] = 0x40;  // a DS1922L that never ran a mission
    ds1922.SetMemory(0x200, registers);
    ASSERT_NO_FATAL_FAILURE(Start(ds1922, "KAPSEL_22", k_ds1922_model, 0));
    StartMission(99909, 1898, "KAPSEL_22", 3600);
    // The note on the start of a new mission came with the dialog.
    PumpEvents();
    const std::vector<wxString> messages = prompt.Messages();
    EXPECT_NE(messages.end(), std::find(messages.begin(), messages.end(), LoadString(1784)));
}

namespace {

// A mission started from the window on each model: what the simulator
// reads at each conversion, and what the read-out makes of it (tenths of a
// degree and of a percent, by the models' conversions).
struct LiveMission {
    const char *name;
    ButtonKind kind;
    const char *type;
    const ButtonModel *model;
    int32_t start_command;
    int interval_edit;  // the minutes edit, or the hours edit of the loggers that count seconds
    int64_t interval_s;
    int waiting;  // the state of a mission that logged nothing yet
    std::vector<int32_t> t, rh;
};

void PrintTo(const LiveMission &m, std::ostream *os) { *os << m.name; }

const LiveMission kLiveMissions[] = {
    {"Tq211", ButtonKind::kTq211, "TQ211", &k_tq211_model, 21109, 1606, 300, k_button_waiting2, {200, 205, 210, 215}, {}},
    {"Ds1921", ButtonKind::kDs1921, "KAPSEL_21", &k_ds1921_model, 99909, 1889, 300, k_button_waiting, {200, 205, 210, 215}, {}},
    {"Ds1922", ButtonKind::kDs1922, "KAPSEL_22", &k_ds1922_model, 99909, 1898, 3600, k_button_waiting, {90, 95, 100, 105}, {}},
    {"Ds1923", ButtonKind::kDs1923, "KAPSEL_23", &k_ds1923_model, 99909, 1898, 3600, k_button_waiting, {90, 95, 100, 105},
     {326, 499, 326, 499}},
};

class ButtonLiveMission : public ButtonSite, public ::testing::WithParamInterface<LiveMission> {
protected:
    // The logger's clock an hour behind the computer's, and its readings.
    void Prepare(int64_t now) {
        const std::vector<uint8_t> chip = {120, 121, 122, 123};  // 20.0 .. 21.5 degrees
        const std::vector<SimDs1922::Reading> kapsel = {
            {100 << 8, 100 << 8}, {101 << 8, 127 << 8}, {102 << 8, 100 << 8}, {103 << 8, 127 << 8}};
        switch (GetParam().kind) {
        case ButtonKind::kTq211:
            tq211.SetTime(now - 3600);
            tq211.SetReadings(chip);
            break;
        case ButtonKind::kDs1921:
            ds1921.SetTime(now - 3600);
            ds1921.SetReadings(chip);
            break;
        case ButtonKind::kDs1922:
            ds1922.SetTime(now - 3600);
            ds1922.SetReadings(kapsel);
            break;
        case ButtonKind::kDs1923:
            ds1923.SetTime(now - 3600);
            ds1923.SetReadings(kapsel);
            break;
        }
    }
    void Connect() {
        const LiveMission &m = GetParam();
        switch (m.kind) {
        case ButtonKind::kTq211: Start(&tq211, m.type, *m.model, 0); break;
        case ButtonKind::kDs1921: Start(ds1921, m.type, *m.model, 0); break;
        case ButtonKind::kDs1922: Start(ds1922, m.type, *m.model, 0); break;
        case ButtonKind::kDs1923: Start(ds1923, m.type, *m.model, 0); break;
        }
    }
    void Advance(int64_t seconds) {
        switch (GetParam().kind) {
        case ButtonKind::kTq211: tq211.Advance(seconds); break;
        case ButtonKind::kDs1921: ds1921.Advance(seconds); break;
        case ButtonKind::kDs1922: ds1922.Advance(seconds); break;
        case ButtonKind::kDs1923: ds1923.Advance(seconds); break;
        }
    }
};

std::vector<uint32_t> times_of(CLogData &log, const char *name) {
    std::vector<uint32_t> out;
    std::vector<qdm_cell_t> cells;
    if (qdb_entry_t *e = log.FindEntry(QDM_RECORDS, name)) log.ReadRecords(e, &cells);
    for (const qdm_cell_t &c : cells) out.push_back(c.time);
    return out;
}

}  // namespace

// "Start misji" with the clock set first, time passed on the logger, the
// history read out and saved: the file holds what the logger logged.
TEST_P(ButtonLiveMission, StartedLoggedReadAndSaved) {
    const LiveMission &m = GetParam();
    ManualClock clock(int64_t{kStart} * 1000);
    std::vector<uint8_t> registers(64, 0);
    if (m.kind == ButtonKind::kDs1922) registers[0x26] = 0x40;  // a DS1922L that never ran a mission
    if (m.kind == ButtonKind::kDs1922) ds1922.SetMemory(0x200, registers);
    Prepare(kStart);
    ASSERT_NO_FATAL_FAILURE(Connect());
    ASSERT_EQ(k_button_idle, device->GetMissionState());

    // The clocks differ by an hour: set, and the poll waited for.
    prompt.AnswerMessage(wxID_YES);  // the clock difference
    {
        WhenShown<CDialogButtonMission> dialog([&m](CDialogButtonMission *d) {
            auto *interval = dynamic_cast<wxTextCtrl *>(d->FindWindow(m.interval_edit));
            ASSERT_NE(nullptr, interval);
            interval->ChangeValue(m.interval_s == 3600 ? "1" : "5");
            wxCommandEvent ok;
            d->OnOK(ok);
        });
        ASSERT_TRUE(device->OnCommand(m.start_command));
        EXPECT_EQ(1, dialog.shown);
    }
    EXPECT_EQ(2000, clock.Waited());
    ASSERT_TRUE(eventually([&] {
        const std::optional<ButtonStatus> s = device->CopyStatus();
        return s && ButtonMissionActive(m.kind, *s) && std::llabs(static_cast<long long>(s->clock) - kStart) < 60;
    }));
    // Running, nothing logged yet: no read-out.
    const int32_t base = m.start_command - 9;
    EXPECT_EQ(m.waiting, device->GetMissionState());
    EXPECT_FALSE(device->IsCommandEnabled(base + 4));

    // Three intervals later the logger holds four samples, the first at
    // the start (a whole minute).
    Advance(3 * m.interval_s);
    ASSERT_TRUE(eventually([&] {
        const std::optional<ButtonStatus> s = device->CopyStatus();
        return s && s->mission_samples == 4;
    }));
    EXPECT_EQ(k_button_logging, device->GetMissionState());
    EXPECT_TRUE(device->IsCommandEnabled(base + 4));
    std::vector<uint32_t> times;
    for (int64_t k = 0; k < 4; ++k) times.push_back(static_cast<uint32_t>(kStart + k * m.interval_s));

    ASSERT_TRUE(device->ReadPart(ButtonReadout::Part::kHistory, &opener));
    PumpEvents();
    ASSERT_NE(nullptr, Document());
    CLogData *set = Document()->GetLogData();
    ASSERT_NE(nullptr, set);
    EXPECT_EQ(m.t, values_of(*set, "t"));
    EXPECT_EQ(times, times_of(*set, "t"));
    EXPECT_EQ(m.rh, values_of(*set, "rh"));

    // "Alarmy": what the logger's alarm lists add to the data set; asked
    // again, nothing more is added, and the user is told where the alarms
    // are rather than only that nothing was added.
    if (m.model->device_alarms) {
        ASSERT_TRUE(device->ReadPart(ButtonReadout::Part::kAlarms, &opener));
        PumpEvents();
        const size_t before = prompt.Messages().size();
        ASSERT_TRUE(device->ReadPart(ButtonReadout::Part::kAlarms, &opener));
        PumpEvents();
        ASSERT_EQ(before + 1, prompt.Messages().size());
        const std::optional<ButtonStatus> s = device->CopyStatus();
        ASSERT_TRUE(s.has_value());
        EXPECT_EQ(wxString::FromUTF8("Alarmy z pamięci rejestratora są już w zbiorze danych: nic nie dodano.\n\n"
                                     "Znajdziesz je w oknie \"Zbiór danych\", na zakładce \"Alarmy\"."),
                  prompt.Messages().back());
    }

    // "Zapis danych do pliku" (the models with device alarms ask for the
    // parts first), then the file opened again.
    const std::string path = folder / "mission.qdm";
    prompt.AnswerFile(wxString(path));
    WhenShown<CDialogLoggerWriteSetup> parts([](CDialogLoggerWriteSetup *d) { Click(d, wxID_OK); });
    ASSERT_TRUE(device->SaveAs());
    EXPECT_EQ(m.model->device_alarms ? 1 : 0, parts.shown);
    CLogData file;
    file.Open(path.c_str(), 1, nullptr);
    EXPECT_EQ(m.t, values_of(file, "t"));
    EXPECT_EQ(times, times_of(file, "t"));
    EXPECT_EQ(m.rh, values_of(file, "rh"));
    std::string start;
    qdm_text_read(&file, file.FindEntry(QDM_TEXT, "time_start"), &start);
    EXPECT_EQ(std::to_string(kStart), start);
    file.Close();
}

INSTANTIATE_TEST_SUITE_P(Models, ButtonLiveMission, ::testing::ValuesIn(kLiveMissions),
                         [](const ::testing::TestParamInfo<LiveMission> &info) { return std::string(info.param.name); });

// In English the DS1922's window and "Start misji" show no Polish text of
// the program's own; in Polish (the tests run in a C locale) the dialog
// shows none of the toolkit's English buttons.
TEST_F(ButtonSite, TheWindowAndItsMissionDialogInEitherLanguage) {
    std::vector<uint8_t> registers(64, 0);
    registers[0x26] = 0x40;  // a DS1922L that never ran a mission
    ds1922.SetMemory(0x200, registers);
    ASSERT_NO_FATAL_FAILURE(Start(ds1922, "KAPSEL_22", k_ds1922_model, 0));
    ASSERT_TRUE(InstallShippedEnglish());
    wxDocument *window = nullptr;
    CViewDeviceForm *view = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenStatus("CViewKapselDS1922Data", &window, &view));
    std::vector<std::string> found = FoundIn(view->GetChildFrame(), "window", PolishOrCutTexts);
    const auto mission = [this] {
        if (CDeviceModel::ClockDiffers(device->CopyStatus()->clock, 59)) prompt.AnswerMessage(wxID_NO);
        device->OnCommand(kKapselCommandBase + CDeviceButton::kStartMission);
    };
    const auto dialog = [](wxDialog *d) { return dynamic_cast<CDialogButtonMission *>(d) != nullptr; };
    int dialogs = 0;
    for (std::string &line : FoundInDialogs(mission, PolishOrCutTexts, &dialogs, dialog)) found.push_back(std::move(line));
    window->DeleteAllViews();
    PumpEvents();
    RemoveLanguage();
    EXPECT_EQ(1, dialogs);
    EXPECT_EQ(std::vector<std::string>{}, found);

    EXPECT_EQ(std::vector<std::string>{}, FoundInDialogs(mission, EnglishButtons, &dialogs, dialog));
    EXPECT_EQ(1, dialogs);
}
