// The TQ-212 end to end against its simulator on a pseudo-terminal and the
// real server library: the device window from the device's menu with live
// values on "Pomiary" and the rows of "Zaawansowane"; the read-out into
// the log-data window, saved as ".qdm" and opened again.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "common/tests/test_wait.h"
#include "qvxcwin/app/CSite.h"
#include "qvxcwin/app/CSiteList.h"
#include "qvxcwin/app/CViewDeviceDataPP.h"
#include "qvxcwin/app/CChildFrame.h"
#include "qvxcwin/app/CViewDeviceForm.h"
#include "qvxcwin/controls/CStaticTextDisplay.h"
#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/app/CApp.h"
#include "qvxcwin/app/CDialogDeviceValuesPP.h"
#include "qvxcwin/app/tests/device_windows_helper.h"
#include "qvxcwin/app/tests/modal_dialog_helper.h"
#include "qvxcwin/controls/CControlGaugeValue.h"
#include "qvxcwin/controls/CControlRowValue.h"
#include "qvxcwin/controls/XStatusBar.h"
#include "qvxcwin/devices/common/CDialogStatusTreePP.h"
#include "qvxcwin/devices/recorders/CDeviceTQ212.h"
#include "qvxcwin/devices/recorders/tests/readout_test_helper.h"
#include "qvxcwin/logview/tests/log_windows_helper.h"
#include "qvxcwin/logview/tests/logview_test_util.h"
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
    CDeviceTQ212 *Device() {
        CSite *site = list.LocalSite();
        if (site == nullptr || site->GetDevices().empty()) return nullptr;
        return dynamic_cast<CDeviceTQ212 *>(site->GetDevices()[0]->m_pDevice.get());
    }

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
    EXPECT_TRUE(Device()->IsCommandEnabled(21216));
    EXPECT_TRUE(Device()->IsCommandEnabled(21211));  // "Kasowanie pamięci"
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
    ASSERT_TRUE(PumpUntil([&] { return Device()->IsCommandEnabled(21204); }));
    for (int32_t id : {21209, 21204, 21217, 21205, 21211, 21207, 21202, 21212, 21215, 21208, 21203, 21206, 21214,
                       21213})
        EXPECT_TRUE(Device()->IsCommandEnabled(id)) << id;
    EXPECT_FALSE(Device()->IsCommandEnabled(21210));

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

    // Closed with "Tak": saved as ".qdm" first, then opened from the file.
    ScriptedDialogs dialogs;
    dialogs.range = [](RangeDialogValues &v) {
        v.preset = 0;
        return true;
    };
    ScriptedLogDataPromptInForce protection;
    const std::string saved = client.folder / "tq212.qdm";
    prompt.AnswerMessage(wxID_YES);
    prompt.AnswerFile(wxString(saved));
    EXPECT_TRUE(manager->CloseDocuments(false));
    PumpEvents();
    EXPECT_EQ(nullptr, Document());
    ASSERT_NE(nullptr, OpenFile(saved));
    set = Document()->GetLogData();
    ASSERT_NE(nullptr, set);
    EXPECT_EQ((std::vector<uint32_t>{200, 195, 202, 203, 204}), LogValues(*set, "T"));
    EXPECT_EQ((std::vector<LogEpisode>{{k_first, 60, "< 20.1"}}), LogEpisodes(*set, "T - dolny"));
}

}  // namespace
