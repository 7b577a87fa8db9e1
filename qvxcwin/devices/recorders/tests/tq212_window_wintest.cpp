// The TQ-212 end to end against its simulator on a pseudo-terminal and the
// real server library: the device window from the device's menu with live
// values on "Pomiary" and the rows of "Zaawansowane"; the read-out into
// the log-data window, saved as ".qdm" and opened again; a mission started
// from its dialog, logged on the simulator's time, read out and saved; the
// configuration, calibration and password through their dialogs.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <optional>

#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "common/tests/test_wait.h"
#include "qvxcwin/app/CSite.h"
#include "qvxcwin/app/CSiteList.h"
#include "qvxcwin/devices/framework/CViewDeviceDataPP.h"
#include "qvxcwin/app/CChildFrame.h"
#include "qvxcwin/devices/framework/CViewDeviceForm.h"
#include "qvxcwin/controls/CStaticTextDisplay.h"
#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/devices/framework/CDialogDeviceValuesPP.h"
#include "qvxcwin/devices/framework/CDialogGetPassword.h"
#include "qvxcwin/app/CDialogPassword.h"
#include "qvxcwin/devices/framework/tests/device_windows_helper.h"
#include "qvxcwin/app/tests/modal_dialog_helper.h"
#include "qvxcwin/controls/CControlGaugeValue.h"
#include "qvxcwin/controls/CControlRowValue.h"
#include "qvxcwin/controls/XStatusBar.h"
#include "qvxcwin/devices/common/CDialogStatusTreePP.h"
#include "qvxcwin/devices/common/tests/dialog_test_util.h"
#include "qvxcwin/devices/recorders/CDeviceTQ212.h"
#include "qvxcwin/devices/recorders/CDialogTQ212Service.h"
#include "qvxcwin/devices/recorders/CDialogTQ212Settings.h"
#include "qvxcwin/devices/recorders/RecorderIds.h"
#include "qvxcwin/devices/recorders/tests/readout_test_helper.h"
#include "qvxcwin/devices/recorders/tests/site_device_helper.h"
#include "qvxcwin/logview/tests/log_windows_helper.h"
#include "qvxcwin/logview/tests/logview_test_util.h"
#include "qvxcwin/testing/ManualClock.h"
#include "qvxcwin/testing/TempFolder.h"
#include "qvxcwin/testing/WindowTest.h"
#include "sim/sim_line.h"
#include "sim/sim_tq212.h"

namespace {

wxString U(const char *utf8) { return wxString::FromUTF8(utf8); }

constexpr uint32_t k_clock = 1776000000;  // 2026-04-12 13:20:00 UTC
// Five records a minute apart, the last ten minutes before the clock.
constexpr uint32_t k_first = k_clock - 600;

// A recorder with humidity, stopped with its log: T 20.0 .. 20.4, the
// first two records below the lower threshold 20.1.
void set_up_recorder(SimTq212 &sim) {
    sim.SetClock(k_clock);
    sim.SetInput(4, 0x0001);
    sim.SetInput(10, 300);
    sim.SetFloat(12, 45.5f);
    sim.SetFloat(14, 21.5f);
    sim.SetHolding(0, 1);
    sim.SetHolding(5, 201);  // T low
    sim.SetHolding(6, 300);  // T high
    sim.SetHolding(7, 100);  // RH low
    sim.SetHolding(8, 900);  // RH high
    // Three records in the first file, two in the one being written.
    for (int f = 0; f < 2; ++f) {
        SimTq212::File file;
        file.flag_b = true;
        file.start_minutes = (k_first - SimTq212::kEpoch2000) / 60 + 3u * static_cast<uint32_t>(f);
        for (uint16_t k = f == 0 ? 0 : 3; k < (f == 0 ? 3 : 5); ++k) {
            file.values.push_back(static_cast<uint16_t>(k == 1 ? 195 : 200 + k));
            file.values.push_back(static_cast<uint16_t>(450 + k));
        }
        sim.SetFile(f + 1, file);
    }
    sim.SetCurrentFile(2);
}

// The log's last record is known to the device object.
bool log_synchronised(CDeviceTQ212 &device) {
    const std::optional<Tq212Status> s = device.CopyStatus();
    return device.IsCommunicating() && s && s->LogWord() == 5 && s->LastRecordTime() == int32_t(k_first + 240);
}

class Tq212Window : public ::testing::Test, public DeviceWindows {
protected:
    void SetUp() override {
        GetClientConfig().Load(folder.path());
        set_up_recorder(sim);
        ASSERT_EQ(0, line.Open());
        ASSERT_EQ(0, line.Start(&sim));
        std::ofstream(folder / "qvxs.cfg") << "/device/1\nname TQ212\ntype TQ212\npath " << line.ChannelPath() << "\n";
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
    CDeviceTQ212 *Device() { return FirstSiteDevice<CDeviceTQ212>(list); }

    TempFolder folder;
    SimTq212 sim;
    SimLine line;
    CSiteList list;
};

TEST_F(Tq212Window, TheDeviceWindowWithLiveValues) {
    ASSERT_TRUE(list.Start());
    ASSERT_NE(nullptr, Device());
    CSite *site = list.LocalSite();
    // The first command of the menu is "Status", enabled.
    const int32_t status = static_cast<int32_t>(site->GetDevices()[0]->m_ids[0]);
    ASSERT_TRUE(PumpUntil([&] { return Device()->IsCommunicating(); }));
    EXPECT_TRUE(Device()->IsCommandEnabled(kTq212CommandBase + CDeviceTQ212::kStatus));
    EXPECT_TRUE(Device()->IsCommandEnabled(kTq212CommandBase + CDeviceTQ212::kEraseMemory));  // "Kasowanie pamięci"
    site->GetSiteList().OnDeviceCommand(status);
    ASSERT_TRUE(PumpUntil([this] { return !Documents().empty(); }));
    auto *view = dynamic_cast<CViewDeviceDataPP *>(Documents()[0]->GetFirstView());
    ASSERT_NE(nullptr, view);
    CPropertySheet2 *sheet = view->GetSheet();
    ASSERT_EQ(2u, sheet->GetPageCount());
    EXPECT_EQ(wxString("Pomiary"), sheet->GetPageText(0));
    EXPECT_EQ(wxString("Zaawansowane"), sheet->GetPageText(1));
    CControlLayout &panel = view->GetValuesPage()->GetPanel();

    ASSERT_TRUE(PumpUntil([&] {
        const CControlGaugeValue *t = panel.GetGauge(1), *rh = panel.GetGauge(2);
        return view->GetStateBar()->GetStatusText(0) == "Komunikacja: Ok" && t != nullptr && rh != nullptr &&
               t->GetNumber() == 21.5 && rh->GetNumber() == 45.5;
    })) << view->GetStateBar()->GetStatusText(0);
    // Thresholds 20.1 and 30.0: half their span beyond each.
    EXPECT_NEAR(15.15, panel.GetGauge(1)->GetMinimum(), 1e-9);
    EXPECT_NEAR(34.95, panel.GetGauge(1)->GetMaximum(), 1e-9);
    ASSERT_NE(nullptr, panel.GetGraph(59));
    for (uint32_t id : {49u, 52u, 50u, 56u, 54u, 58u, 51u}) EXPECT_NE(nullptr, panel.GetRow(id)) << id;
    EXPECT_EQ(nullptr, panel.GetRow(25));  // off by default
    ASSERT_TRUE(PumpUntil([&] { return panel.GetRow(54)->GetValueText() == U("rejestracja wyłączona"); }))
        << panel.GetRow(54)->GetValueText();

    // Once the embedded log holds the recorder's records, the commands of a
    // stopped recorder with data are enabled in the menu; "Stop misji" not.
    ASSERT_TRUE(PumpUntil([&] { return Device()->IsCommandEnabled(kTq212CommandBase + CDeviceTQ212::kReadLog); }));
    for (int32_t id : {21209, 21204, 21217, 21205, 21211, 21207, 21202, 21212, 21215, 21208, 21203, 21206, 21214,
                       21213})
        EXPECT_TRUE(Device()->IsCommandEnabled(id)) << id;
    EXPECT_FALSE(Device()->IsCommandEnabled(kTq212CommandBase + CDeviceTQ212::kStopMission));

    // The recorder measures anew: the gauge follows.
    sim.SetFloat(14, -3.5f);
    ASSERT_TRUE(PumpUntil([&] { return panel.GetGauge(1) != nullptr && panel.GetGauge(1)->GetNumber() == -3.5; }));

    // "Zaawansowane" shows the recorder's rows.
    auto *tree = dynamic_cast<CDialogStatusTreePP *>(view->GetTreePage());
    ASSERT_NE(nullptr, tree);
    ASSERT_TRUE(PumpUntil([&] { return !tree->GetRows().empty(); }));
    EXPECT_EQ(U("nazwa urządzenia:"), tree->GetRows()[0].row.Shown());
    EXPECT_EQ(U("temperatura:"), tree->GetRows()[3].row.Shown());
    EXPECT_EQ(U("wilgotność:"), tree->GetRows()[4].row.Shown());

    // The status form beside it (command 21201 has no menu row: the
    // window is opened from its template).
    wxDocument *form_doc = CDocDevice::Open(FindDocTemplate("CViewTQ212Data"), Device());
    ASSERT_NE(nullptr, form_doc);
    auto *form = dynamic_cast<CViewDeviceForm *>(form_doc->GetFirstView());
    ASSERT_NE(nullptr, form);
    ASSERT_TRUE(PumpUntil([&] {
        auto *serial = dynamic_cast<CStaticTextDisplay *>(form->Control(1815));
        return serial != nullptr && serial->GetText() == "1 ";
    }));
    auto *t = dynamic_cast<CStaticTextDisplay *>(form->Control(2418));
    ASSERT_NE(nullptr, t);
    EXPECT_TRUE(t->GetText() == "-3,5 " || t->GetText() == "-3.5 ") << t->GetText();
    EXPECT_EQ(U("rejestracja wyłączona"), dynamic_cast<CStaticTextDisplay *>(form->Control(1365))->GetText());
    EXPECT_EQ(U("TQ212 - status rejestratora"), form->GetChildFrame()->GetTitle());
    manager->CloseDocument(form_doc, true);
    PumpEvents();
}

// The read-out through the server library loaded in-process.
class Tq212ReadoutWindow : public LogWindows {
protected:
    void SetUp() override {
        set_up_recorder(sim);
        ASSERT_EQ(0, line.Open());
        ASSERT_EQ(0, line.Start(&sim));
        site_folder.Write("qvxs.cfg", "/site\nname lab\n/device/1\nname TQ212\ntype TQ212\npath " + line.ChannelPath() +
                                           "\n");
        qvxc_site_reset(&site);
        ASSERT_EQ(0, qvxc_site_open_dll(&site, [](void *) { return 0; }, nullptr, site_folder.path().c_str(),
                                        site_folder.path().c_str(), site_folder.path().c_str()));
        list_node_t *cursor = nullptr;
        qvxc_device_t *context = qvxc_site_device_first(&site, &cursor);
        ASSERT_NE(nullptr, context);
        device = std::make_unique<CDeviceTQ212>(context, nullptr);
        ASSERT_TRUE(eventually([&] { return log_synchronised(*device); }, 20)) << [&] {
            const std::optional<Tq212Status> s = device->CopyStatus();
            return s ? testing::Message() << device->GetLinkState() << " " << s->LogWord() << " " << s->FirstRecordTime()
                                         << " " << s->LastRecordTime() << " " << k_first
                     : testing::Message() << "no status";
        }();
    }
    void TearDown() override {
        device.reset();
        qvxc_site_close(&site);
        line.Stop();
    }
    // The GUI loop until the device's status satisfies done.
    bool WaitFor(const std::function<bool(const Tq212Status &)> &done) {
        return PumpUntil([&] {
            const std::optional<Tq212Status> s = device->CopyStatus();
            return s && done(*s);
        });
    }
    // The read-out closed with "Tak": saved as ".qdm" first, then opened
    // from the file.
    CLogData *SaveByClosingAndOpen(const std::string &name) {
        ScriptedDialogs dialogs;
        dialogs.range = [](RangeDialogValues &v) {
            v.preset = 0;
            return true;
        };
        ScriptedLogDataPromptInForce protection;
        const std::string saved = client.folder / name;
        prompt.AnswerMessage(wxID_YES);
        prompt.AnswerFile(wxString(saved));
        EXPECT_TRUE(manager->CloseDocuments(false));
        PumpEvents();
        EXPECT_EQ(nullptr, Document());
        if (OpenFile(saved) == nullptr) return nullptr;
        return Document() != nullptr ? Document()->GetLogData() : nullptr;
    }

    SimTq212 sim;
    SimLine line;
    TempFolder site_folder;
    qvxc_site_t site{};
    std::unique_ptr<CDeviceTQ212> device;
};

TEST_F(Tq212ReadoutWindow, ReadOutSavedAndOpenedAgain) {
    ASSERT_TRUE(device->ReadLogTo(&opener, false));
    PumpEvents();
    ASSERT_NE(nullptr, DataView());
    CLogData *set = Document()->GetLogData();
    ASSERT_NE(nullptr, set);
    EXPECT_EQ((std::vector<uint32_t>{200, 195, 202, 203, 204}), LogValues(*set, "T"));
    EXPECT_EQ(k_first, LogRecords(*set, "T")[0].time);
    EXPECT_EQ((std::vector<uint32_t>{450, 451, 452, 453, 454}), LogValues(*set, "RH"));
    EXPECT_EQ(5u, LogRecords(*set, "DP").size());
    EXPECT_EQ(std::vector<uint32_t>(5, 201), LogValues(*set, "T - alarm dolny"));
    EXPECT_EQ((std::vector<LogEpisode>{{k_first, 60, "< 20.1"}}), LogEpisodes(*set, "T - dolny"));
    EXPECT_TRUE(prompt.Messages().empty());

    set = SaveByClosingAndOpen("tq212.qdm");
    ASSERT_NE(nullptr, set);
    EXPECT_EQ((std::vector<uint32_t>{200, 195, 202, 203, 204}), LogValues(*set, "T"));
    EXPECT_EQ((std::vector<LogEpisode>{{k_first, 60, "< 20.1"}}), LogEpisodes(*set, "T - dolny"));
}

// "Start misji" from its dialog on a recorder holding a log: the log is
// erased, the mission logs the recorder's readings a minute apart on the
// simulator's time, and is read out, saved and opened again.
TEST_F(Tq212ReadoutWindow, StartedMissionLoggedReadAndSaved) {
    // The computer's time and the recorder's the same: no question about
    // the clock.
    ManualClock clock(int64_t{k_clock} * 1000);
    auto now = std::make_shared<std::atomic<int64_t>>(k_clock);
    sim.FollowClock([now] { return now->load(); });
    const std::vector<float> t = {21.5f, 19.5f, 22.0f}, rh = {45.0f, 46.0f, 47.0f};
    sim.SetFloat(14, t[0]);
    sim.SetFloat(12, rh[0]);
    WhenShown<CDialogTQ212Settings> dialog([](CDialogTQ212Settings *d) {
        for (auto [id, text] : {std::pair{Tq212MissionForm::kInterval, "1"}, std::pair{Tq212MissionForm::kTempMin, "20"},
                                std::pair{Tq212MissionForm::kTempMax, "30"}, std::pair{Tq212MissionForm::kHumMin, "10"},
                                std::pair{Tq212MissionForm::kHumMax, "90"}})
            Control<wxTextCtrl>(d, id)->ChangeValue(text);
        for (int radio : {2552, 2555}) {  // at once, stopped by hand
            Control<wxRadioButton>(d, radio)->SetValue(true);
            SendControlEvent(Control<wxRadioButton>(d, radio), wxEVT_RADIOBUTTON);
        }
        Click(d, wxID_OK);
    });
    ASSERT_TRUE(device->StartMission());
    EXPECT_EQ(1, dialog.shown);
    EXPECT_TRUE(prompt.Messages().empty());
    ASSERT_TRUE(WaitFor([](const Tq212Status &s) { return s.IsMissionActive(); }));

    // The first record at the whole minute of the start (the clock is on
    // one), then one a minute, each of what the recorder measures then. The
    // driver reads the file being written again when the clock's seconds
    // wrap: the clock stops 10 s before each record, then goes 5 s past it.
    std::vector<uint32_t> times;
    for (uint32_t k = 0; k < t.size(); ++k) {
        times.push_back(k_clock + 60 * k);
        if (k > 0) {
            sim.SetFloat(14, t[k]);
            sim.SetFloat(12, rh[k]);
            *now = times.back() - 10;
            ASSERT_TRUE(WaitFor([&](const Tq212Status &s) { return s.DeviceClock() == times.back() - 10; })) << k;
            *now = times.back() + 5;
        }
        ASSERT_TRUE(WaitFor([&](const Tq212Status &s) {
            return s.LogWord() == int16_t(k + 1) && s.LastRecordTime() == int32_t(times.back());
        })) << k;
    }

    ASSERT_TRUE(device->ReadLogTo(&opener, false));
    PumpEvents();
    CLogData *set = Document() != nullptr ? Document()->GetLogData() : nullptr;
    ASSERT_NE(nullptr, set);
    auto check = [&](CLogData &log) {
        EXPECT_EQ((std::vector<uint32_t>{215, 195, 220}), LogValues(log, "T"));
        EXPECT_EQ((std::vector<uint32_t>{450, 460, 470}), LogValues(log, "RH"));
        EXPECT_EQ(times, LogTimes(log, "T"));
        EXPECT_EQ(times, LogTimes(log, "RH"));
        // One record below: an episode of that record alone.
        EXPECT_EQ((std::vector<LogEpisode>{{times[1], 0, "< 20.0"}}), LogEpisodes(log, "T - dolny"));
    };
    check(*set);
    set = SaveByClosingAndOpen("mission.qdm");
    ASSERT_NE(nullptr, set);
    check(*set);
}

// "Serwis - Dane konfiguracyjne" and "Serwis - Dane kalibracyjne" show what
// the recorder holds and write what is typed; a password set through its
// dialog is asked for by the next command, a wrong one refused.
TEST_F(Tq212ReadoutWindow, ConfigurationCalibrationAndPasswordReachTheRecorder) {
    // The service dialogs want the memory erased.
    prompt.AnswerMessage(wxID_YES);
    ASSERT_TRUE(device->AskAndEraseMemory());
    ASSERT_TRUE(WaitFor([](const Tq212Status &s) { return s.IsMemoryErased(); }));

    auto edit = [](wxWindow *dialog, int id, const char *from, const char *to) {
        auto *e = Control<wxTextCtrl>(dialog, id);
        EXPECT_EQ(wxString(from), e->GetValue()) << id;
        e->ChangeValue(to);
    };
    {
        WhenShown<CDialogTQ212Config> config([&](CDialogTQ212Config *d) {
            edit(d, Tq212ConfigForm::kBatteryMin, "0", "280");
            edit(d, Tq212ConfigForm::kClockCorrection, "0", "100");
            Click(d, wxID_OK);
        });
        ASSERT_TRUE(device->Config());
        EXPECT_EQ(1, config.shown);
    }
    const std::vector<uint8_t> block = sim.Block(0x8001);
    EXPECT_EQ(100, block[2] | block[3] << 8);
    EXPECT_EQ(280, block[6] | block[7] << 8);
    {
        WhenShown<CDialogTQ212Service> service([&](CDialogTQ212Service *d) {
            edit(d, 2303, "0", "1234");  // "Numer seryjny"
            Click(d, wxID_OK);
        });
        ASSERT_TRUE(device->Service());
    }
    // Read back from the recorder by the next opening; left with Cancel.
    {
        WhenShown<CDialogTQ212Service> service([&](CDialogTQ212Service *d) {
            edit(d, 2303, "1234", "1234");
            Click(d, wxID_CANCEL);
        });
        EXPECT_FALSE(device->Service());
        EXPECT_EQ(1, service.shown);
    }

    {
        WhenShown<CDialogPassword> password([](CDialogPassword *d) {
            Control<wxTextCtrl>(d, PasswordForm::kPassword)->ChangeValue("tajne");
            Control<wxTextCtrl>(d, PasswordForm::kRepeat)->ChangeValue("tajne");
            Click(d, wxID_OK);
        });
        ASSERT_TRUE(device->SetPassword());
        EXPECT_EQ(1, password.shown);
    }
    ASSERT_TRUE(WaitFor([](const Tq212Status &s) { return s.PasswordBytes() == "tajne"; }));
    // A wrong password refuses the command before its dialog; the right
    // one lets it on.
    for (const char *typed : {"zle", "tajne"}) {
        SCOPED_TRACE(typed);
        WhenShown<CDialogGetPassword> ask([typed](CDialogGetPassword *d) {
            Control<wxTextCtrl>(d, GetPasswordForm::kPassword)->ChangeValue(typed);
            Click(d, wxID_OK);
        });
        WhenShown<CDialogTQ212Config> config([](CDialogTQ212Config *d) { Click(d, wxID_CANCEL); });
        const bool right = std::string(typed) == "tajne";
        const size_t told = prompt.Messages().size();
        EXPECT_FALSE(device->Config());
        EXPECT_EQ(1, ask.shown);
        EXPECT_EQ(right ? 1 : 0, config.shown);
        EXPECT_EQ(told + (right ? 0 : 1), prompt.Messages().size());
    }
}

}  // namespace
