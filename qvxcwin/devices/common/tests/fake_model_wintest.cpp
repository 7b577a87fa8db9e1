// The windows of a second model made only of tables, as a user sees them:
// its status form (group boxes, displays with their alarms, the alert on
// the state line, greyed without a link) and its property-sheet window
// (a live values page and a tree page), all the layer's own windows.
#include <gtest/gtest.h>

#include <wx/statbox.h>

#include "qvxcwin/app/CChildFrame.h"
#include "qvxcwin/devices/framework/CDocDevice.h"
#include "qvxcwin/app/CSiteList.h"
#include "qvxcwin/devices/framework/tests/device_windows_helper.h"
#include "qvxcwin/controls/CControlGaugeValue.h"
#include "qvxcwin/controls/CControlRowValue.h"
#include "qvxcwin/controls/CStaticTextDisplay.h"
#include "qvxcwin/controls/FormatOptions.h"
#include "qvxcwin/controls/XStatusBar.h"
#include "qvxcwin/devices/common/tests/fake_model_helper.h"
#include "qvxcwin/devices/common/tests/fake_site_windows.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/testing/ScriptedPrompt.h"
#include "qvxcwin/testing/WindowTest.h"

namespace {

class FakeWindows : public ::testing::Test, public FakeSiteWindows, public FormatOptions {
protected:
    char DecimalSeparator() const override { return ','; }
    int DateFormat() const override { return 2; }
    void SetUp() override {
        SetFormatOptions(this);
        SetViewFactories("CViewTQ224Data", nullptr, MakeFormView<k_fake_form>);
        SetViewFactories("CViewTQ212DataPP", nullptr, MakeSheetView<k_fake_sheet>);
        OpenSite();
    }
    void TearDown() override {
        CloseSite({"CViewTQ224Data", "CViewTQ212DataPP"});
        SetFormatOptions(nullptr);
    }
    template <typename View>
    View *OpenView(const char *name) {
        wxDocument *doc = CDocDevice::Open(FindDocTemplate(name), &device);
        PumpEvents();
        return doc != nullptr ? dynamic_cast<View *>(doc->GetFirstView()) : nullptr;
    }
    CStaticTextDisplay *Display(CViewDeviceForm *view, int id) {
        return dynamic_cast<CStaticTextDisplay *>(view->Control(id));
    }
    wxString StateText(CViewDeviceData *view) { return view->GetStateBar()->GetStatusText(0); }
};

}  // namespace

TEST_F(FakeWindows, TheStatusFormShowsTheCellsOfTheRecord) {
    auto *view = OpenView<CViewDeviceForm>("CViewTQ224Data");
    ASSERT_NE(nullptr, view);
    EXPECT_EQ(wxString::FromUTF8("fake - dane urządzenia"), view->GetChildFrame()->GetTitle());
    EXPECT_EQ(LoadString(401), Display(view, kFakeT2)->GetToolTipText());
    ASSERT_NE(nullptr, Display(view, kFakeSerial));
    EXPECT_EQ(wxString("4711"), Display(view, kFakeSerial)->GetText());
    EXPECT_EQ(wxString::FromUTF8("-5,2°C"), Display(view, kFakeT2)->GetText());
    EXPECT_TRUE(Display(view, kFakeT2)->IsAlarm());
    EXPECT_FALSE(Display(view, kFakeT1)->IsAlarm());
    auto *group = dynamic_cast<wxStaticBox *>(view->Control(kFakeGroupState));
    ASSERT_NE(nullptr, group);
    EXPECT_EQ(wxString("Ostatnia rejestracja"), group->GetLabel());
    EXPECT_TRUE(group->GetFont().GetWeight() == wxFONTWEIGHT_BOLD);
    // The model's alert on the state line, in red.
    EXPECT_EQ(wxString("Alarm T2"), StateText(view));
    EXPECT_EQ(*wxRED, view->GetStateBar()->GetPane(0).m_enabledText);

    // The record changes: the cells follow at the next refresh.
    fake_status_t s = FakeRecord();
    s.state = 3;
    s.value[1] = 12;
    s.low_now[1] = 0;
    fake.Set(s);
    view->OnUpdate(nullptr, nullptr);
    EXPECT_EQ(wxString("Aktualna rejestracja"), group->GetLabel());
    EXPECT_FALSE(Display(view, kFakeT2)->IsAlarm());
    EXPECT_EQ(wxString("Komunikacja: Ok"), StateText(view));
    // Without the link: greyed displays and the link's state.
    fake.Link(3);
    view->OnUpdate(nullptr, nullptr);
    EXPECT_TRUE(Display(view, kFakeT1)->IsGreyed());
    EXPECT_EQ(LoadString(1950), StateText(view));
}

TEST_F(FakeWindows, TheSheetWindowHasALiveValuesPageAndATreePage) {
    auto *view = OpenView<CViewDeviceDataPP>("CViewTQ212DataPP");
    ASSERT_NE(nullptr, view);
    ASSERT_NE(nullptr, view->GetSheet());
    EXPECT_EQ(2u, view->GetSheet()->GetPageCount());
    CControlLayout &panel = view->GetValuesPage()->GetPanel();
    ASSERT_NE(nullptr, panel.GetGauge(2));
    EXPECT_DOUBLE_EQ(-5.2, panel.GetGauge(2)->GetNumber());
    // The enabled low threshold as the gauge's limit.
    EXPECT_EQ(wxString::FromUTF8("0,0°C"), panel.GetGauge(2)->GetLowText());
    ASSERT_NE(nullptr, panel.GetRow(49));
    EXPECT_EQ(wxString("nr 4711"), panel.GetRow(49)->GetValueText());
    auto *tree = dynamic_cast<CDialogStatusTreePP *>(view->GetTreePage());
    ASSERT_NE(nullptr, tree);
    ASSERT_EQ(5u, tree->GetRows().size());
    EXPECT_EQ(wxString("temperatura 2 - ") + LoadString(41), tree->GetRows()[4].row.name);

    // A new reading reaches gauge and tree at the next refresh.
    fake_status_t s = FakeRecord();
    s.value[0] = 230;
    fake.Set(s);
    view->OnUpdate(nullptr, nullptr);
    EXPECT_DOUBLE_EQ(23.0, panel.GetGauge(1)->GetNumber());
    CDataReportCtrl *table = tree->GetTable();
    EXPECT_EQ(wxString::FromUTF8("23,0°C"), table->GetItemText(table->GetItemFromRow(1), 1));
    // The second channel gone: the tree has one channel row less.
    s.kind[1] = 0;
    s.low_on[1] = 0;
    fake.Set(s);
    view->OnUpdate(nullptr, nullptr);
    EXPECT_EQ(2u, tree->GetRows().size() - 1);
}

TEST_F(FakeWindows, ARecordsNoteTakesTheStateLine) {
    auto *sheet = OpenView<CViewDeviceDataPP>("CViewTQ212DataPP");
    auto *form = OpenView<CViewDeviceForm>("CViewTQ224Data");
    ASSERT_NE(nullptr, sheet);
    ASSERT_NE(nullptr, form);
    fake_status_t s = FakeRecord();
    s.low_now[1] = 0;
    s.state = 4;
    fake.Set(s);
    for (CViewDeviceData *view : {static_cast<CViewDeviceData *>(sheet), static_cast<CViewDeviceData *>(form)}) {
        view->OnUpdate(nullptr, nullptr);
        EXPECT_EQ(wxString("Odczyt 12.5 %"), StateText(view));
        EXPECT_EQ(*wxBLACK, view->GetStateBar()->GetPane(0).m_enabledText);
    }
    // Gone with the state, and never shown without the link.
    s.state = 2;
    fake.Set(s);
    for (CViewDeviceData *view : {static_cast<CViewDeviceData *>(sheet), static_cast<CViewDeviceData *>(form)}) {
        view->OnUpdate(nullptr, nullptr);
        EXPECT_EQ(wxString("Komunikacja: Ok"), StateText(view));
    }
    s.state = 4;
    fake.Set(s);
    fake.Link(3);
    sheet->OnUpdate(nullptr, nullptr);
    EXPECT_EQ(LoadString(1950), StateText(sheet));
}

namespace {

// A form with two groups side by side, a caption the cells change and a
// button: what the cells of the last refresh were and which button the
// device was asked about.
constexpr int kLeft = 20, kRight = 21, kCaption = 22, kButton = 23;
std::vector<FormCell> g_cells;
int g_clicked = 0;
constexpr FormItem k_own_form[] = {
    {.kind = FormItem::kGroup, .id = kLeft, .text = "Lewa"},
    {.kind = FormItem::kLabel, .id = kCaption, .text = "Tryb"},
    {.kind = FormItem::kGroup, .id = kRight, .text = "Prawa", .beside = true},
    {.kind = FormItem::kButton, .id = kButton, .text = "Zmień"},
};
const FormWindow k_own_window{
    .layout = k_own_form,
    .cells = [](CDeviceGeneric &, bool) { return g_cells; },
    .click = [](CDeviceGeneric &, int id) {
        g_clicked = id;
        return false;
    },
};

}  // namespace

TEST_F(FakeWindows, FormButtonsCaptionsBandsAndAMessageShownOnce) {
    ScriptedPrompt prompt;
    g_cells = {{.id = kCaption, .text = "Tryb: ladowanie", .bold = 1}, {.id = kButton, .enabled = true}};
    SetViewFactories("CViewTQ224Data", nullptr, MakeFormView<k_own_window>);
    auto *view = OpenView<CViewDeviceForm>("CViewTQ224Data");
    ASSERT_NE(nullptr, view);
    // The second group stands to the right of the first.
    EXPECT_GT(view->Control(kRight)->GetPosition().x, view->Control(kLeft)->GetPosition().x);
    EXPECT_EQ(view->Control(kRight)->GetPosition().y, view->Control(kLeft)->GetPosition().y);
    auto *caption = view->Control(kCaption);
    EXPECT_EQ(wxString("Tryb: ladowanie"), caption->GetLabel());
    EXPECT_EQ(wxFONTWEIGHT_BOLD, caption->GetFont().GetWeight());
    EXPECT_GE(caption->GetSize().x, caption->GetBestSize().x);

    // The button: its handler, then greyed until a refresh frees it.
    auto *button = view->Control(kButton);
    ASSERT_TRUE(button->IsEnabled());
    wxCommandEvent click(wxEVT_BUTTON, kButton);
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
    EXPECT_EQ(kButton, g_clicked);
    EXPECT_FALSE(button->IsEnabled());

    // A cell that keeps its text changes only the weight and state; the
    // message cell shows once, after the refresh.
    g_cells = {{.id = kCaption, .enabled = false, .bold = 0, .keep_text = true},
               {.id = k_form_message, .text = "Uwaga"}};
    view->OnUpdate(nullptr, nullptr);
    EXPECT_TRUE(prompt.Messages().empty());
    PumpEvents();
    view->OnUpdate(nullptr, nullptr);
    PumpEvents();
    EXPECT_EQ(std::vector<wxString>{"Uwaga"}, prompt.Messages());
    EXPECT_EQ(wxString("Tryb: ladowanie"), caption->GetLabel());
    EXPECT_NE(wxFONTWEIGHT_BOLD, caption->GetFont().GetWeight());
    EXPECT_FALSE(caption->IsEnabled());
}
