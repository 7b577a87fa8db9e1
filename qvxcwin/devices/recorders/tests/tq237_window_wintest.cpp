// The TQ-237 and TQ-423 end to end: the local site with the real server
// library, the recorder simulated behind the libusb simulator with
// readings and a log. The device window opens from the device's first
// command with "Pomiary" and "Zaawansowane" and live values; the commands
// are enabled once the embedded log came; the read-out opens as a
// document and is saved as a ".qdm" file that reads back the same; the
// clock is set in the recorder after its memory was erased. Logging
// switched on in its settings logs, and its log is read out and saved.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <mutex>

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include "common/records/tq423_records.h"
#include "qvxcwin/devices/framework/CDialogDeviceValuesPP.h"
#include "qvxcwin/app/CSite.h"
#include "qvxcwin/devices/framework/CViewDeviceDataPP.h"
#include "qvxcwin/app/CSiteList.h"
#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/app/LogDataOpener.h"
#include "qvxcwin/devices/framework/tests/device_windows_helper.h"
#include "qvxcwin/app/tests/modal_dialog_helper.h"
#include "qvxcwin/controls/CControlGaugeValue.h"
#include "qvxcwin/controls/CControlRowValue.h"
#include "qvxcwin/controls/XStatusBar.h"
#include "qvxcwin/controls/tests/format_options_helper.h"
#include "qvxcwin/devices/common/CDialogStatusTreePP.h"
#include "qvxcwin/devices/recorders/CDeviceTQ237.h"
#include "qvxcwin/devices/recorders/CDialogTQ237Alarms.h"
#include "qvxcwin/devices/recorders/CDialogTQ237Settings.h"
#include "qvxcwin/controls/CDurationCtrl.h"
#include "qvxcwin/devices/recorders/RecorderIds.h"
#include "qvxcwin/devices/recorders/tests/readout_test_helper.h"
#include "qvxcwin/devices/recorders/tests/site_device_helper.h"
#include "qvxcwin/logview/CDocLogData.h"
#include "qvxcwin/logview/LogDataHost.h"
#include "qvxcwin/logview/LogDataWindows.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/testing/ScriptedPrompt.h"
#include "qvxcwin/testing/TempFolder.h"
#include "qvxcwin/testing/WindowTest.h"
#include "sim/sim_line.h"
#include "sim/sim_tq423.h"
#include "sim/tests/usb_port.h"

namespace {

constexpr uint32_t k_since_2000 = 946684800;

std::string cp1250(const char *utf8) {
    std::string out;
    ToCp1250(wxString::FromUTF8(utf8), out, nullptr);
    return out;
}

class PlainFiles : public LogDataPrompt {
public:
    bool AskPassword(const std::string &, std::string *) override { return false; }
    bool AskFileConfig(const std::string &, LogDataFileConfig *) override { return true; }
};

// Keeps what a read-out hands over as the program's opener would.
class KeptOpener : public LogDataOpener {
public:
    wxDocument *Open(const LogDataSource &source) override {
        if (source.memory != nullptr) {
            name = source.memory->m_name;
            series = LogDirectory(*source.memory);
            texts = LogTexts(*source.memory);
            source.memory->Close();
        }
        return nullptr;
    }
    bool CloseDocuments() override { return true; }
    std::string name;
    std::vector<std::string> series;
    std::map<std::string, std::string> texts;
};

struct ModelCase {
    uint16_t model;
    const char *product;
    const char *type;
    unsigned dialog;
    double gauge;          // gauge 1's reading
    uint32_t row;          // a row the page shows by default, and its text
    const char *row_text;
    const char *series;    // an entry of the read-out
};

const ModelCase k_tq237 = {237, "QELTRO TQ-237", "TQ237", 658, 21.5, 54, "rejestracja wyłączona", "T1"};
const ModelCase k_tq423 = {423, "QELTRO TQ-423", "TQ423", 648, 45.5, 108, "RH: 45,5%, T: 21,5°C",
                           "Wejście 1 (TQ-403 nr 0) Wilgotność"};

// The case of a model number.
const ModelCase &case_of(int model) { return model == 237 ? k_tq237 : k_tq423; }

class Tq237Window : public ::testing::TestWithParam<int>, public DeviceWindows {
protected:
    Tq237Window() : sim(static_cast<uint16_t>(GetParam())) {}
    const ModelCase &Case() const { return case_of(GetParam()); }
    void SetUp() override {
        GetClientConfig().Load(folder.path());
        SetLogDataPrompt(&files);
        const uint32_t now = static_cast<uint32_t>(time(nullptr) - k_since_2000);
        sim.clock = now;
        sim.version = 2010;  // current firmware with alarms
        SimTq423LogFormat format;
        if (Case().model == 237) {
            sim.channel_flags[3] = 0x0F;
            sim.group[2][0] = 2150;
            sim.group[2][1] = 2250;
            sim.group[2][2] = 455;
            sim.group[2][3] = 10132;
            format.mask = 0x0F;
            sim.StartLog(format, now - 600);
            for (int32_t k = 0; k < 5; ++k) sim.LogSample({215 + k, 225, 450, 10130});
        } else {
            sim.input_type[0] = 10;  // a TQ-403: RH and T in tenths
            sim.value[0][0] = 455;
            sim.value[0][1] = 215;
            format.types[0] = 10;
            sim.StartLog(format, now - 600);
            for (int32_t k = 0; k < 5; ++k) sim.LogSample({450 + k, 215});
        }
        ASSERT_EQ(0, line.Open());
        ASSERT_EQ(0, line.Start(&sim));
        ASSERT_LE(0, usb_plug_recorder(line, "QELTRO", Case().product));
        std::ofstream(folder / "qvxs.cfg") << "/device/1\nname rec\ntype " << Case().type
                                           << "\npath usb:libusb/2047/0A46////1/0/1/129/0\n";
        list.SetFolder(folder.path());
        SetSiteList(&list);
        Open(list);
    }
    void TearDown() override {
        list.Shutdown();
        line.Stop();
        Close();
        SetSiteList(nullptr);
        SetLogDataPrompt(nullptr);
    }
    CDeviceTQ237 *Device() { return FirstSiteDevice<CDeviceTQ237>(list); }
    CViewDeviceDataPP *OpenWindow() {
        return OpenFirstDeviceWindow<CDeviceTQ237, CViewDeviceDataPP>(*this, list);
    }
    wxString StateText(CViewDeviceData *view) { return view->GetStateBar()->GetStatusText(0); }

    TestFormatOptions options{','};
    UsbBus bus;
    TempFolder folder;
    SimTq423 sim;
    SimLine line;
    CSiteList list;
    ScriptedPrompt prompt;
    PlainFiles files;
};

TEST_P(Tq237Window, WindowReadOutAndClock) {
    const ModelCase &c = Case();
    CViewDeviceDataPP *view = OpenWindow();
    ASSERT_NE(nullptr, view);
    CPropertySheet2 *sheet = view->GetSheet();
    ASSERT_NE(nullptr, sheet);
    ASSERT_EQ(2u, sheet->GetPageCount());
    EXPECT_EQ(wxString("Pomiary"), sheet->GetPageText(0));
    EXPECT_EQ(wxString("Zaawansowane"), sheet->GetPageText(1));
    CDialogDeviceValuesPP *page = view->GetValuesPage();
    ASSERT_NE(nullptr, page);
    EXPECT_EQ(c.dialog, page->GetDialogId());
    CControlLayout &panel = page->GetPanel();

    // Live values with the state "Komunikacja: Ok".
    ASSERT_TRUE(PumpUntil([&] {
        const CControlGaugeValue *gauge = panel.GetGauge(1);
        const CControlRowValue *row = panel.GetRow(static_cast<int>(c.row));
        return StateText(view) == "Komunikacja: Ok" && gauge != nullptr && gauge->GetNumber() == c.gauge &&
               row != nullptr && row->GetValueText() == wxString::FromUTF8(c.row_text);
    })) << StateText(view);
    EXPECT_NE(nullptr, panel.GetGraph(59));
    EXPECT_EQ(nullptr, panel.GetRow(25));  // channel rows are off by default
    auto *tree = dynamic_cast<CDialogStatusTreePP *>(view->GetTreePage());
    ASSERT_NE(nullptr, tree);
    ASSERT_TRUE(PumpUntil([&] { return !tree->GetRows().empty(); }));
    EXPECT_EQ(wxString("nazwa misji:"), tree->GetRows()[0].row.Shown());

    // The embedded log came: the read-out commands are there.
    CDeviceTQ237 *device = Device();
    ASSERT_TRUE(PumpUntil([&] { return device->HasLogData(); }));
    for (int32_t id : {42101, 42103, 42104, 42105, 42106, 42107, 42111, 42113}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(device->IsCommandEnabled(id));
    }

    // "Historia pomiarów": the read-out as a document.
    KeptOpener opener;
    ASSERT_TRUE(device->ReadLog(&opener));
    EXPECT_EQ(cp1250(c.model == 237 ? "Bezpośredni odczyt z pamięci TQ-237 nr 4660"
                                    : "Bezpośredni odczyt z pamięci TQ-423 nr 4660"),
              opener.name);
    EXPECT_EQ(c.model == 237 ? "QELTRO TQ237" : "QELTRO TQ423", opener.texts.at("type"));

    // "Zapis danych do pliku": saved and read back.
    const std::string path = folder / "saved.qdm";
    prompt.AnswerFile(wxString(path));
    ASSERT_TRUE(device->SaveLog());
    {
        CLogData file;
        file.Open(path.c_str(), 1, nullptr);
        const std::vector<uint32_t> values = LogValues(file, cp1250(c.series));
        EXPECT_EQ(5u, values.size());
        EXPECT_EQ(c.model == 237 ? 215u : 450u, values.empty() ? 0 : values[0]);
        EXPECT_EQ(5u, LogValues(file, cp1250("Grupa pomiaru")).size());
        EXPECT_EQ(opener.texts, LogTexts(file));
        file.Close();
    }

    // "Ustawienia alarmów": an upper threshold in record 1 with alarming
    // on, written and read back from the recorder.
    const int32_t threshold = c.model == 237 ? 3000 : 600;  // 30,00 °C; 60,0 %
    WhenModal<CDialogTQ237Alarms>([&](CDialogTQ237Alarms *dialog) {
        // Alarming off: the list and its buttons wait for the switch.
        auto *alarming = static_cast<wxCheckBox *>(dialog->FindWindow(CDialogTQ237Alarms::kAlarming));
        EXPECT_FALSE(alarming->GetValue());
        EXPECT_FALSE(dialog->List().IsEnabled());
        alarming->SetValue(true);
        wxCommandEvent toggled(wxEVT_CHECKBOX, CDialogTQ237Alarms::kAlarming);
        toggled.SetEventObject(alarming);
        alarming->GetEventHandler()->ProcessEvent(toggled);
        EXPECT_TRUE(dialog->List().IsEnabled());
        EXPECT_FALSE(dialog->FindWindow(CDialogTQ237Alarms::kEdit)->IsEnabled());
        dialog->List().SelectItem(0, false);
        EXPECT_EQ(0, dialog->SelectedRow());
        WhenModal<CDialogTQ237AlarmSingle>([&](CDialogTQ237AlarmSingle *single) {
            static_cast<wxCheckBox *>(single->FindWindow(CDialogTQ237AlarmSingle::kEnabled))->SetValue(true);
            const int kind_id = c.model == 237 ? CDialogTQ237AlarmSingle::kKind : CDialogTQ237AlarmSingle::kKindHub;
            static_cast<wxChoice *>(single->FindWindow(kind_id))->SetSelection(0);
            if (c.model == 423) static_cast<wxChoice *>(single->FindWindow(CDialogTQ237AlarmSingle::kInput))->SetSelection(0);
            static_cast<wxRadioButton *>(single->FindWindow(CDialogTQ237AlarmSingle::kUpper))->SetValue(true);
            static_cast<wxTextCtrl *>(single->FindWindow(CDialogTQ237AlarmSingle::kThreshold))
                ->ChangeValue(c.model == 237 ? "30,00" : "60,0");
            Click(single, wxID_OK);
        });
        dialog->EditSelected();
        EXPECT_EQ(wxString::FromUTF8("włączony"), dialog->List().GetItemText(0, 1));
        Click(dialog, wxID_OK);
    });
    ASSERT_TRUE(device->OnCommand(kTq237CommandBase + CDeviceTQ237::kEditAlarms));
    ASSERT_TRUE(PumpUntil([&] {
        const auto status = device->CopyStatus();
        return status && status->AlarmsOn() && status->AlarmEnabled(0) && status->AlarmKind(0) == 0 &&
               !status->AlarmLower(0) && status->AlarmThreshold(0) == threshold;
    }));

    // "Pamięć alarmów": one lower humidity event, erased and read again.
    {
        std::lock_guard<std::mutex> guard(sim.Lock());
        sim.am[0] = 1;
        const size_t at = c.model == 237 ? 2 : 3;  // the threshold's place
        if (c.model == 237) sim.am[1] = 0x04;       // channel 2, lower
        else sim.am[2] = 1;                         // kind 0 on input 1, lower
        sim.am[at] = 200;
        sim.am[136] = 125;
    }
    // "Ustawienia": the interval in the duration field, a new session name.
    WhenModal<CDialogTQ237Settings>([&](CDialogTQ237Settings *dialog) {
        CDurationCtrl *interval = dialog->Interval();
        EXPECT_EQ(device->CopyStatus()->Interval(), interval->GetSeconds());
        interval->SetSeconds(3725);
        EXPECT_EQ(1, interval->Hours()->GetValue());
        EXPECT_EQ(2, interval->Minutes()->GetValue());
        EXPECT_EQ(5, interval->Seconds()->GetValue());
        static_cast<wxTextCtrl *>(dialog->FindWindow(CDialogTQ237Settings::kSession))->ChangeValue("Nowa sesja");
        Click(dialog, wxID_OK);
    });
    ASSERT_TRUE(device->OnCommand(kTq237CommandBase + CDeviceTQ237::kEditSettings));
    ASSERT_TRUE(PumpUntil([&] {
        const auto status = device->CopyStatus();
        return status && status->Session() == "Nowa sesja" && status->Interval() == 3725;
    }));

    // The history as the command reads it (request 11) into its dialog.
    EXPECT_TRUE(device->IsCommandEnabled(kTq237CommandBase + CDeviceTQ237::kAlarmMemory));
    std::vector<uint8_t> memory(sizeof(tq423_alarm_memory_t));
    ASSERT_TRUE(device->Send({.code = 11, .caption = 1124, .answer = memory.data(),
                              .answer_size = device->Recorder().alarm_memory_size,
                              .unmarshal = device->Recorder().marshal_alarm_memory}));
    {
        CDialogTQ237AlarmsMemory dialog(nullptr, *device, device->Recorder(), 0x1234, memory.data());
        EXPECT_EQ(1, dialog.List().GetItemCount());
        EXPECT_EQ(wxString::FromUTF8("Wilgotność"), dialog.List().GetItemText(0, c.model == 237 ? 1 : 2));
        prompt.AnswerMessage(wxID_YES);
        dialog.Erase();
        EXPECT_EQ(0, dialog.List().GetItemCount());
    }
    {
        std::lock_guard<std::mutex> guard(sim.Lock());
        EXPECT_EQ(0, sim.am[0]);
    }

    // The clock waits for an empty memory; after the erase it is set.
    prompt.Clear();
    EXPECT_FALSE(device->SetDeviceClock());
    ASSERT_EQ(1u, prompt.Messages().size());
    EXPECT_EQ(wxString::FromUTF8("Zmiana czasu jest możliwa tylko przy skasowanej pamięci rejestracji."),
              prompt.Messages()[0]);
    {
        std::lock_guard<std::mutex> guard(sim.Lock());
        sim.clock = 1000;
    }
    prompt.AnswerMessage(wxID_YES);
    ASSERT_TRUE(device->EraseMemory());
    ASSERT_TRUE(PumpUntil([&] { return device->GetMemoryState() == k_tq237_empty; }));
    prompt.AnswerMessage(wxID_YES);
    ASSERT_TRUE(device->SetDeviceClock());
    std::lock_guard<std::mutex> guard(sim.Lock());
    EXPECT_NEAR(static_cast<double>(time(nullptr) - k_since_2000), sim.clock, 5);
}

// Logging switched on in "Ustawienia" from the device window: the recorder
// logs from the next whole minute at the interval chosen; once its first
// samples are due its log is read into the log-data window, saved as a
// ".qdm" file and opened again, with the values and times it logged.
TEST_P(Tq237Window, LoggingSwitchedOnLoggedReadAndSaved) {
    const ModelCase &c = Case();
    InstallLogDataWindows();
    ASSERT_NE(nullptr, OpenWindow());
    CDeviceTQ237 *device = Device();
    ASSERT_TRUE(PumpUntil([&] { return device->HasLogData(); }));
    prompt.AnswerMessage(wxID_YES);
    ASSERT_TRUE(device->EraseMemory());
    ASSERT_TRUE(PumpUntil([&] { return device->GetMemoryState() == k_tq237_empty; }));
    uint32_t clock;
    {
        std::lock_guard<std::mutex> guard(sim.Lock());
        clock = sim.clock;  // it stands until the test moves it
    }
    const uint32_t first = (clock + 60) / 60 * 60;

    WhenModal<CDialogTQ237Settings>([&](CDialogTQ237Settings *dialog) {
        auto *logging = dynamic_cast<wxCheckBox *>(dialog->FindWindow(CDialogTQ237Settings::kLogging));
        ASSERT_NE(nullptr, logging);
        EXPECT_FALSE(logging->GetValue());
        logging->SetValue(true);
        wxCommandEvent toggled(wxEVT_CHECKBOX, CDialogTQ237Settings::kLogging);
        toggled.SetEventObject(logging);
        logging->GetEventHandler()->ProcessEvent(toggled);
        dialog->Interval()->SetSeconds(120);
        Click(dialog, wxID_OK);
    });
    ASSERT_TRUE(device->OnCommand(kTq237CommandBase + CDeviceTQ237::kEditSettings));
    ASSERT_TRUE(PumpUntil([&] {
        const auto status = device->CopyStatus();
        return status && status->GetMemoryState() == k_tq237_logging && status->Interval() == 120;
    }));

    // Three samples due: the server's read-out brings them.
    sim.AdvanceClock(first - clock + 2 * 120);
    ASSERT_TRUE(PumpUntil([&] {
        const auto status = device->CopyStatus();
        return status && status->CacheValid() && status->CacheCount() == 3 && device->HasLogData();
    }));
    const uint32_t value = c.model == 237 ? 215 : 455;  // T1 in tenths; RH
    const auto expect_log = [&](CLogData &log) {
        const std::vector<qdm_cell_t> cells = LogRecords(log, cp1250(c.series));
        ASSERT_EQ(3u, cells.size());
        for (uint32_t i = 0; i < 3; ++i) {
            EXPECT_EQ(k_since_2000 + first + 120 * i, cells[i].time) << i;
            EXPECT_EQ(value, cells[i].value) << i;
        }
    };

    // "Historia pomiarów" into the log-data window.
    CLogDataOpener windows;
    ASSERT_TRUE(device->ReadLog(&windows));
    PumpEvents();
    CDocLogData *doc = FindLogDataDocument(manager);
    ASSERT_NE(nullptr, doc);
    ASSERT_NE(nullptr, doc->GetLogData());
    ASSERT_NO_FATAL_FAILURE(expect_log(*doc->GetLogData()));

    // "Zapis danych do pliku", then the file opened again.
    const std::string path = folder / "mission.qdm";
    prompt.AnswerFile(wxString(path));
    ASSERT_TRUE(device->SaveLog());
    {
        CLogData file;
        file.Open(path.c_str(), 1, nullptr);
        ASSERT_NO_FATAL_FAILURE(expect_log(file));
        file.Close();
    }
    doc->Modify(false);
    windows.CloseDocuments();
}

INSTANTIATE_TEST_SUITE_P(Twins, Tq237Window, ::testing::Values(237, 423));

}  // namespace
