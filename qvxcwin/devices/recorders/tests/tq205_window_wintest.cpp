// The TQ-205 device window end to end: the local site with the real server
// library and the recorder simulated behind the libusb simulator. The
// window opens from the device's first command with "Pomiary" before
// "Zaawansowane"; the values page follows the simulated readings, draws
// its gauge, and blanks while the link is lost.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <utility>

#include <wx/app.h>
#include <wx/toolbar.h>

#include "qvxcwin/app/CChildFrame.h"
#include "qvxcwin/devices/recorders/RecorderIds.h"
#include "qvxcwin/devices/recorders/tests/site_device_helper.h"
#include "qvxcwin/graph/CControlGraph.h"
#include "qvxcwin/devices/framework/CDeviceGeneric.h"
#include "qvxcwin/app/CSite.h"
#include "qvxcwin/app/CSiteList.h"
#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/devices/framework/tests/device_windows_helper.h"
#include "qvxcwin/app/tests/modal_dialog_helper.h"
#include "qvxcwin/controls/CControlGaugeValue.h"
#include "qvxcwin/controls/CControlRowValue.h"
#include "qvxcwin/controls/FormatOptions.h"
#include "qvxcwin/controls/PanelGeometry.h"
#include "qvxcwin/controls/XStatusBar.h"
#include "qvxcwin/devices/recorders/CDeviceTQ205.h"
#include "qvxcwin/devices/recorders/CViewTQ205DataPP.h"
#include "qvxcwin/devices/common/CDialogStatusTreePP.h"
#include "qvxcwin/devices/recorders/CDialogTQ205Settings.h"
#include "qvxcwin/res/Translation.h"
#include "qvxcwin/testing/ScriptedPrompt.h"
#include "qvxcwin/testing/PolishTexts.h"
#include "qvxcwin/testing/TempFolder.h"
#include "qvxcwin/testing/WindowTest.h"
#include "sim/sim_line.h"
#include "sim/sim_tq205.h"
#include "sim/tests/usb_port.h"

namespace {

const wxColour k_slate(55, 79, 102);

wxPoint OnArc(const wxRect &arc, double degrees) {
    const double cx = arc.x + arc.width / 2.0, cy = arc.y + arc.height / 2.0, r = arc.width / 2.0;
    const double a = degrees * M_PI / 180;
    return wxPoint(static_cast<int>(std::lround(cx + r * std::cos(a))),
                   static_cast<int>(std::lround(cy + r * std::sin(a))));
}

// A number text with the options' decimal separator in place of ','.
wxString D(const char *text) {
    wxString out = wxString::FromUTF8(text);
    out.Replace(",", wxString(GetFormatOptions().DecimalSeparator()));
    return out;
}

// The selection dialog's stand-in: the channel row of T as well.
bool select_channel_row(CDeviceGeneric *device, cfg_tree_t *config) {
    WriteWindowEnable(config, device->GetName(), 25, 1);
    return true;
}

class Tq205Window : public ::testing::Test, public DeviceWindows {
protected:
    void SetUp() override {
        GetClientConfig().Load(folder.path());
        SimTq205Head head;
        head.type[0] = 1;  // a temperature channel in hundredths
        head.value[0] = 2150;
        head.flags = 0x0002;  // memory empty
        sim.SetHead(head);
        ASSERT_EQ(0, line.Open());
        ASSERT_EQ(0, line.Start(&sim));
        ASSERT_LE(0, usb_plug_recorder(line, "QELTRO", "QELTRO TQ-205"));
        std::ofstream(folder / "qvxs.cfg") << "/device/1\nname TQ205\ntype TQ205\n"
                                              "path usb:libusb/2047/0A46////1/0/1/129/0\n";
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
    CDeviceTQ205 *Device() { return FirstSiteDevice<CDeviceTQ205>(list); }
    // The window as the device menu opens it.
    CViewTQ205DataPP *OpenWindow() {
        return OpenFirstDeviceWindow<CDeviceTQ205, CViewTQ205DataPP>(*this, list);
    }
    void SetValue(int16_t value) {
        std::lock_guard<std::mutex> guard(sim.Lock());
        sim.head[31] = static_cast<uint8_t>(value);
        sim.head[32] = static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8);
    }
    wxString StateText(CViewDeviceData *view) { return view->GetStateBar()->GetStatusText(0); }
    wxColour StateColour(CViewDeviceData *view) { return view->GetStateBar()->GetPane(0).m_enabledText; }
    wxImage Render(CDialogDeviceValuesPP &page) {
        return RenderImage(page.GetClientSize(), [&](wxDC &dc) { page.Paint(dc); }, *wxGREEN);
    }

    UsbBus bus;
    TempFolder folder;
    SimTq205 sim;
    SimLine line;
    CSiteList list;
};

}  // namespace

TEST_F(Tq205Window, PagesLiveValuesAndTheLink) {
    CViewTQ205DataPP *view = OpenWindow();
    ASSERT_NE(nullptr, view);
    CPropertySheet2 *sheet = view->GetSheet();
    ASSERT_NE(nullptr, sheet);
    ASSERT_EQ(2u, sheet->GetPageCount());
    EXPECT_EQ(wxString("Pomiary"), sheet->GetPageText(0));
    EXPECT_EQ(wxString("Zaawansowane"), sheet->GetPageText(1));
    EXPECT_EQ(0, sheet->GetSelection());
    auto *page = dynamic_cast<CDialogTQ205ValuesPP *>(view->GetValuesPage());
    ASSERT_NE(nullptr, page);
    EXPECT_EQ(654u, page->GetDialogId());
    CControlLayout &panel = page->GetPanel();

    // The gauge of T with the reading and the state rows.
    ASSERT_TRUE(PumpUntil([&] {
        const CControlGaugeValue *gauge = panel.GetGauge(1);
        return StateText(view) == "Komunikacja: Ok" && gauge != nullptr && gauge->GetNumber() == 21.5;
    })) << StateText(view);
    EXPECT_EQ(*wxBLACK, StateColour(view));
    CControlGaugeValue *gauge = panel.GetGauge(1);
    EXPECT_DOUBLE_EQ(-10, gauge->GetMinimum());
    EXPECT_DOUBLE_EQ(50, gauge->GetMaximum());
    EXPECT_EQ(nullptr, panel.GetGauge(2));  // no second channel
    EXPECT_EQ(nullptr, panel.GetRow(25));   // channel rows are off by default
    ASSERT_NE(nullptr, panel.GetRow(54));
    const auto status = Device()->CopyStatus();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->GetMemoryStateText(), panel.GetRow(54)->GetValueText());
    EXPECT_EQ(wxString(), panel.GetRow(56)->GetValueText());  // memory empty, no mission

    // 21.5 on -10..50: the value arc reaches -84 degrees; beyond it the
    // bare scale.
    PumpEvents();
    wxImage image = Render(*page);
    const wxRect r = gauge->GetRect();
    GaugeStyle captioned;
    captioned.show_caption = true;
    const GaugeLayout g = ComputeGaugeLayout(r.x, r.y, r.x + r.width, r.y + r.height, captioned);
    const wxPoint value = OnArc(g.arc, -150), scale = OnArc(g.arc, -20);
    EXPECT_EQ(k_slate, PixelAt(image, value.x, value.y)) << PixelText(image, value.x, value.y);
    EXPECT_EQ(CControlGaugeValue::ScaleColour(), PixelAt(image, scale.x, scale.y));

    // The user adds the channel's row: the page is rebuilt with it.
    Device()->SetWindowSelection(select_channel_row);
    ASSERT_TRUE(Device()->ConfigureWindows());
    ASSERT_TRUE(PumpUntil([&] { return panel.GetRow(25) != nullptr; }));
    ASSERT_TRUE(PumpUntil([&] { return panel.GetRow(25)->GetValueText() == D("21,50°C"); }))
        << panel.GetRow(25)->GetValueText();

    // The reading changes in the recorder: row and gauge follow.
    SetValue(-275);
    ASSERT_TRUE(PumpUntil([&] { return panel.GetRow(25)->GetValueText() == D("-2,75°C"); }))
        << panel.GetRow(25)->GetValueText();
    gauge = panel.GetGauge(1);
    ASSERT_NE(nullptr, gauge);
    EXPECT_DOUBLE_EQ(-2.75, gauge->GetNumber());
    PumpEvents();
    image = Render(*page);
    // -2.75 on -10..50 reaches -181 degrees: -150 is bare scale now.
    EXPECT_EQ(k_slate, PixelAt(image, OnArc(g.arc, -200).x, OnArc(g.arc, -200).y));
    EXPECT_EQ(CControlGaugeValue::ScaleColour(), PixelAt(image, value.x, value.y));

    // The recorder falls silent: the link-lost text in red, no values.
    SimFaults silent;
    silent.silent = true;
    line.SetFaults(silent);
    ASSERT_TRUE(PumpUntil([&] {
        return !Device()->IsCommunicating() &&
               StateText(view) == CViewDeviceData::StateText(false, Device()->GetLinkState(), wxString(), wxString()).text;
    })) << StateText(view);
    EXPECT_EQ(*wxRED, StateColour(view));
    ASSERT_TRUE(PumpUntil([&] { return panel.GetRow(25) != nullptr && panel.GetRow(25)->IsNoValue(); }));
    ASSERT_NE(nullptr, panel.GetGauge(1));  // the controls stay

    // It answers again: "Ok" and the reading.
    line.SetFaults(SimFaults{});
    ASSERT_TRUE(PumpUntil([&] {
        return StateText(view) == "Komunikacja: Ok" && panel.GetRow(25) != nullptr &&
               panel.GetRow(25)->GetValueText() == D("-2,75°C");
    })) << StateText(view);
    EXPECT_EQ(*wxBLACK, StateColour(view));
}

TEST_F(Tq205Window, ClosingDestroysTheTreePageFirst) {
    CViewTQ205DataPP *view = OpenWindow();
    ASSERT_NE(nullptr, view);
    ASSERT_NE(nullptr, view->GetSheet());
    ASSERT_TRUE(PumpUntil([&] { return view->GetValuesPage()->GetPanel().GetGauge(1) != nullptr; }));
    std::vector<std::string> order;
    // The pages' own destruction, not that of their controls, whose
    // events come up to them.
    for (auto [page, name] : {std::pair<wxWindow *, const char *>{view->GetTreePage(), "tree"},
                              std::pair<wxWindow *, const char *>{view->GetValuesPage(), "values"}})
        page->Bind(wxEVT_DESTROY, [&order, page = page, name = name](wxWindowDestroyEvent &event) {
            if (event.GetEventObject() == page) order.push_back(name);
            event.Skip();
        });
    ASSERT_TRUE(Documents()[0]->Close());
    Documents()[0]->DeleteAllViews();
    PumpEvents();
    EXPECT_EQ((std::vector<std::string>{"tree", "values"}), order);
}

TEST(Tq226WindowPages, ValuesPageFirstThenTreePage) {
    auto view = std::make_unique<CViewTQ226DataPP>();
    auto *values = dynamic_cast<CDialogTQ226ValuesPP *>(view->GetValuesPage());
    ASSERT_NE(nullptr, values);
    EXPECT_EQ(640u, values->GetDialogId());
    EXPECT_EQ(wxString("Pomiary"), values->GetCaption());
    EXPECT_FALSE(values->Rules().acc_range_from_high);
    ASSERT_NE(nullptr, dynamic_cast<CDialogTQ226TreePP *>(view->GetTreePage()));
    EXPECT_EQ(wxString("Zaawansowane"), view->GetTreePage()->GetCaption());
}

// At the size a page has in the program's default window the graph's plot
// keeps most of the panel's height: no title block above it.
TEST_F(Tq205Window, TheValuesGraphGivesItsHeightToThePlot) {
    CViewTQ205DataPP *view = OpenWindow();
    ASSERT_NE(nullptr, view);
    CDialogDeviceValuesPP *page = view->GetValuesPage();
    CControlLayout &panel = page->GetPanel();
    ASSERT_TRUE(PumpUntil([&] { return panel.GetGauge(1) != nullptr && panel.GetGraph(59) != nullptr; }));
    page->SetSize(780, 460);
    page->LayoutControls();
    PumpEvents();
    CControlGraph *graph = panel.GetGraph(59);
    const wxRect r = graph->GetRect();
    ASSERT_GT(r.height, 100);
    graph->Graph().Picture(r.GetSize());
    const GraphModel &model = graph->Graph().model();
    EXPECT_FALSE(model.m_showInfo);
    const GraphLayout &l = model.m_layout;
    EXPECT_GT(l.plot_bottom - l.plot_top, r.height / 2) << l.plot_top << ".." << l.plot_bottom << " of " << r.height;
}

// The device toolbar: each button named by its command's caption (what a
// screen reader says), images only; a disabled command's image is faded.
TEST_F(Tq205Window, ToolbarButtonsAreNamedAndDisabledOnesFaded) {
    CViewTQ205DataPP *view = OpenWindow();
    ASSERT_NE(nullptr, view);
    wxToolBar *toolbar = view->GetChildFrame()->GetFrameToolBar();
    ASSERT_NE(nullptr, toolbar);
    EXPECT_FALSE(toolbar->HasFlag(wxTB_TEXT));
    int buttons = 0;
    for (size_t i = 0; i < toolbar->GetToolsCount(); i++) {
        const wxToolBarToolBase *tool = toolbar->GetToolByPos(static_cast<int>(i));
        if (tool->IsSeparator()) continue;
        buttons++;
        EXPECT_FALSE(tool->GetLabel().empty()) << i;
        EXPECT_EQ(tool->GetLabel(), tool->GetShortHelp()) << i;
        const wxImage normal = tool->GetNormalBitmap().ConvertToImage();
        const wxImage faded = tool->GetDisabledBitmap().ConvertToImage();
        ASSERT_TRUE(faded.IsOk()) << i;
        ASSERT_EQ(normal.GetSize(), faded.GetSize());
        bool differs = false;
        for (int y = 0; y < normal.GetHeight() && !differs; y++)
            for (int x = 0; x < normal.GetWidth() && !differs; x++)
                differs = normal.GetRed(x, y) != faded.GetRed(x, y) || normal.GetBlue(x, y) != faded.GetBlue(x, y);
        EXPECT_TRUE(differs) << tool->GetLabel();
    }
    EXPECT_GT(buttons, 2);
}

// In English the device window (its pages, the tree's rows) and "Start
// misji" show no Polish text of the program's own; in Polish (the tests run
// in a C locale) the dialog shows none of the toolkit's English buttons.
TEST_F(Tq205Window, TheWindowAndItsMissionDialogInEitherLanguage) {
    ASSERT_TRUE(InstallShippedEnglish());
    CViewTQ205DataPP *view = OpenWindow();
    ASSERT_NE(nullptr, view);
    auto *tree = dynamic_cast<CDialogStatusTreePP *>(view->GetTreePage());
    ASSERT_NE(nullptr, tree);
    ASSERT_TRUE(PumpUntil([&] { return !tree->GetRows().empty(); }));
    std::vector<std::string> found = FoundIn(view->GetChildFrame(), "window", PolishOrCutTexts);
    for (const CDialogStatusTreePP::BuiltRow &row : tree->GetRows())
        if (IsPolishText(row.row.Shown())) found.push_back(("tree: " + row.row.Shown()).utf8_string());
    ScriptedPrompt prompt;
    prompt.AnswerMessage(wxID_NO);  // the simulator's clock is far off
    const auto mission = [this] { Device()->OnCommand(kTq205CommandBase + CDeviceTQ205::kStartMission); };
    const auto settings = [](wxDialog *d) { return dynamic_cast<CDialogTQ205Settings *>(d) != nullptr; };
    int dialogs = 0;
    for (std::string &line : FoundInDialogs(mission, PolishOrCutTexts, &dialogs, settings)) found.push_back(std::move(line));
    RemoveLanguage();
    EXPECT_EQ(1, dialogs);
    EXPECT_EQ(std::vector<std::string>{}, found);

    prompt.AnswerMessage(wxID_NO);
    EXPECT_EQ(std::vector<std::string>{}, FoundInDialogs(mission, EnglishButtons, &dialogs, settings));
    EXPECT_EQ(1, dialogs);
}
