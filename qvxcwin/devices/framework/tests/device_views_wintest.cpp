// Device windows as a user sees them, with the real server library and a
// simulated TQ-217 on a pseudo-terminal: the state line follows the link,
// a tree page lists and filters its rows; the table view, the display
// view and the small device dialogs.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/docmdi.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include "common/time_calendar.h"
#include "qvxcwin/app/CChildFrame.h"
#include "qvxcwin/app/CDataReportCtrl.h"
#include "qvxcwin/devices/framework/CDeviceGeneric.h"
#include "qvxcwin/devices/framework/CDialogDeviceName.h"
#include "qvxcwin/devices/framework/CDialogGetPassword.h"
#include "qvxcwin/devices/framework/CDialogTreePP.h"
#include "qvxcwin/devices/framework/CDocDevice.h"
#include "qvxcwin/app/CSite.h"
#include "qvxcwin/app/CSiteList.h"
#include "qvxcwin/devices/framework/CViewDeviceData.h"
#include "qvxcwin/devices/framework/CViewDeviceDataPP.h"
#include "qvxcwin/devices/framework/CViewDeviceDataReport.h"
#include "qvxcwin/devices/framework/CDialogDeviceValuesPP.h"
#include "qvxcwin/controls/CPropertySheet2.h"
#include "qvxcwin/devices/framework/CViewDevicePlaceholder.h"
#include "qvxcwin/app/DocTemplates.h"
#include "qvxcwin/devices/framework/tests/device_windows_helper.h"
#include "qvxcwin/app/tests/modal_dialog_helper.h"
#include "qvxcwin/app/tests/sim_site_fixture.h"
#include "qvxcwin/controls/XStatusBar.h"
#include "qvxcwin/testing/ScriptedPrompt.h"
#include "qvxcwin/testing/TempFolder.h"
#include "qvxcwin/testing/WindowTest.h"
#include "sim/sim_line.h"
#include "sim/sim_tq217.h"

namespace {

wxString U(const char *text) { return wxString::FromUTF8(text); }

// A tick of the timer, as the event loop would deliver it.
void Tick(wxEvtHandler *owner, wxTimer &timer) {
    wxTimerEvent tick(timer);
    owner->ProcessEvent(tick);
}

// The smallest model page: the device's name and link state under one
// group, built while the device communicates and cleared when it stops.
class LinkTreePage : public CDialogTreePP {
public:
    void BuildTree(const void *) override {
        ReportTreeNode *group = m_table->AddGroup("Komunikacja", RCTI_ROOT, true);
        m_name = m_table->AddParam("Nazwa", group, false);
        m_state = m_table->AddParam(U("Stan łącza"), group, false);
        m_period = m_table->AddParam("Okres odczytu", group, false);
        builds++;
    }
    void UpdatePage(bool communicating) override {
        if (communicating) {
            FillTree(nullptr);
            m_table->SetValueText(m_name, U(m_pDevice->GetName()));
            SetValueInt(m_state, m_pDevice->GetLinkState(), nullptr);
            SetValueInt(m_period, 1, "s");
        } else if (m_lastCommunicating) {
            ClearTree();
        }
        m_lastCommunicating = communicating;
    }
    int builds = 0;

private:
    ReportTreeNode *m_name = nullptr, *m_state = nullptr, *m_period = nullptr;
};

// The smallest model view: the property sheet with the base values page
// and the tree page.
class LinkSheetView : public CViewDeviceDataPP {
public:
    LinkSheetView() {
        m_pValuesPage = new CDialogDeviceValuesPP;
        m_pTreePage = new LinkTreePage;
    }
    LinkTreePage *Page() const { return static_cast<LinkTreePage *>(m_pTreePage); }
};

class DeviceViewsTest : public SimSiteTest {
protected:
    void TearDown() override {
        SimSiteTest::TearDown();
        SetViewFactories("CViewTQ217Data", nullptr, nullptr);
    }
    // The TQ-217 on the pseudo-terminal in the local site; its window opens.
    template <typename View>
    View *AddDevice() {
        if (!list.Start() || !ConfigureDevice() || Device() == nullptr) return nullptr;
        CSite *site = list.LocalSite();
        if (Documents().empty()) site->GetSiteList().OnDeviceCommand(static_cast<int>(site->GetDevices()[0]->m_ids[0]));
        if (!PumpUntil([this] { return !Documents().empty(); })) return nullptr;
        return dynamic_cast<View *>(Documents()[0]->GetFirstView());
    }
    wxString StateText(CViewDeviceData *view) { return view->GetStateBar()->GetStatusText(0); }
    wxColour StateColour(CViewDeviceData *view) { return view->GetStateBar()->GetPane(0).m_enabledText; }
};

TEST_F(DeviceViewsTest, TheStateLineFollowsTheLinkAndTheTreePageFilters) {
    SetViewFactories("CViewTQ217Data", nullptr, [] { return static_cast<wxView *>(new LinkSheetView); });
    LinkSheetView *view = AddDevice<LinkSheetView>();
    ASSERT_NE(nullptr, view);
    ASSERT_NE(nullptr, view->GetStateBar());
    EXPECT_EQ(U("TQ217 - dane urządzenia"), view->GetChildFrame()->GetTitle());
    // The values page first and shown, then the advanced page.
    CPropertySheet2 *sheet = view->GetSheet();
    ASSERT_NE(nullptr, sheet);
    ASSERT_EQ(2u, sheet->GetPageCount());
    EXPECT_EQ(wxString("Pomiary"), sheet->GetPageText(0));
    EXPECT_EQ(wxString("Zaawansowane"), sheet->GetPageText(1));
    EXPECT_EQ(0, sheet->GetSelection());
    EXPECT_EQ(view->GetForm()->GetClientSize(), sheet->GetSize());

    // Communicating: "Komunikacja: Ok" in black, and the rows.
    ASSERT_TRUE(PumpUntil([&] { return StateText(view) == "Komunikacja: Ok"; })) << StateText(view);
    EXPECT_EQ(*wxBLACK, StateColour(view));
    LinkTreePage *page = view->Page();
    CDataReportCtrl *table = page->GetTable();
    EXPECT_EQ(wxString("Parametr"), table->GetColumnText(0));
    EXPECT_EQ(U("Wartość"), table->GetColumnText(1));
    ASSERT_EQ(4, table->GetRowCount());
    EXPECT_EQ(wxString("Nazwa:"), table->GetItemText(table->GetItemFromRow(1), 0));
    EXPECT_EQ(wxString("TQ217"), table->GetItemText(table->GetItemFromRow(1), 1));
    EXPECT_EQ(wxString("0"), table->GetItemText(table->GetItemFromRow(2), 1));
    EXPECT_EQ(wxString("1 s"), table->GetItemText(table->GetItemFromRow(3), 1));
    EXPECT_EQ(1, page->builds);

    // The filter: blanks around and the case do not matter; the group of a
    // matching row stays.
    page->GetFilterEdit()->SetValue(" okres ");
    EXPECT_TRUE(page->ApplyFilter(false));
    EXPECT_EQ(wxString("OKRES"), page->GetLastFilter());
    ASSERT_EQ(2, table->GetRowCount());
    EXPECT_EQ(wxString("Okres odczytu:"), table->GetItemText(table->GetItemFromRow(1), 0));
    page->GetFilterEdit()->SetValue("Okres");
    EXPECT_FALSE(page->ApplyFilter(false));
    // The page reads the field by itself once a second.
    EXPECT_TRUE(page->GetFilterTimer().IsRunning());
    EXPECT_EQ(1000, page->GetFilterTimer().GetInterval());
    page->GetFilterEdit()->SetValue("nazwa");
    Tick(page, page->GetFilterTimer());
    EXPECT_EQ(wxString("NAZWA"), page->GetLastFilter());
    EXPECT_EQ(2, table->GetRowCount());

    // The simulator falls silent: the link-lost text in red; the rows go.
    SimFaults silent;
    silent.silent = true;
    line.SetFaults(silent);
    ASSERT_TRUE(PumpUntil([&] { return StateText(view) != "Komunikacja: Ok"; }));
    ASSERT_TRUE(PumpUntil([&] { return !Device()->IsCommunicating() &&
                                       StateText(view) == CViewDeviceData::StateText(false, Device()->GetLinkState(),
                                                                                     wxString(), wxString()).text; }));
    EXPECT_EQ(*wxRED, StateColour(view));
    EXPECT_EQ(0, table->GetRowCount());

    // It answers again: "Ok", and the rows are built anew under the filter
    // that was left.
    line.SetFaults(SimFaults{});
    ASSERT_TRUE(PumpUntil([&] { return StateText(view) == "Komunikacja: Ok"; }));
    EXPECT_EQ(*wxBLACK, StateColour(view));
    EXPECT_EQ(2, page->builds);
    EXPECT_EQ(2, table->GetRowCount());
}

TEST_F(DeviceViewsTest, AModelWithoutItsViewGetsTheFrameworkWindow) {
    // The TQ-217 stands for a model without a window of its own.
    SetViewFactories("CViewTQ217Data", nullptr, nullptr);
    CViewDevicePlaceholder *view = AddDevice<CViewDevicePlaceholder>();
    ASSERT_NE(nullptr, view);
    ASSERT_TRUE(PumpUntil([&] { return StateText(view) == "Komunikacja: Ok"; }));
    // The model's alert text replaces the state line while it communicates.
    view->SetAlertText("Alarm T1");
    view->OnUpdate(nullptr, nullptr);
    EXPECT_EQ(wxString("Alarm T1"), StateText(view));
    EXPECT_EQ(*wxRED, StateColour(view));
    view->SetAlertText(wxString());
    view->SetNoteText("Pomiar");
    view->OnUpdate(nullptr, nullptr);
    EXPECT_EQ(wxString("Pomiar"), StateText(view));
    EXPECT_EQ(*wxBLACK, StateColour(view));
}

// A model view that writes its own state line keeps it.
class OwnStateView : public CViewDeviceData {
public:
    bool ShowDeviceData(bool) override {
        m_pFrame->SetStateText("own", false);
        return true;
    }
};

TEST_F(DeviceViewsTest, AViewThatShowsItsOwnStateKeepsIt) {
    SetViewFactories("CViewTQ217Data", nullptr, [] { return static_cast<wxView *>(new OwnStateView); });
    OwnStateView *view = AddDevice<OwnStateView>();
    ASSERT_NE(nullptr, view);
    ASSERT_TRUE(PumpUntil([this] { return Device()->IsCommunicating(); }));
    view->OnUpdate(nullptr, nullptr);
    EXPECT_EQ(wxString("own"), StateText(view));
}

// The table view: its filter sits in the frame's toolbar.
class ReportView : public CViewDeviceDataReport {
public:
    bool ShowDeviceData(bool) override {
        if (m_table->GetItemCount() == 0) {
            ReportTreeNode *group = m_table->AddGroup(U("Kanał 1"), RCTI_ROOT, true);
            m_table->SetValueText(m_table->AddParam("Temperatura", group, false), "21,5");
            m_table->SetValueText(m_table->AddParam(U("Wilgotność"), group, false), "40");
        }
        return false;
    }
};

TEST_F(DeviceViewsTest, TheTableViewFiltersFromItsToolbar) {
    SetViewFactories("CViewTQ217Data", nullptr, [] { return static_cast<wxView *>(new ReportView); });
    ReportView *view = AddDevice<ReportView>();
    ASSERT_NE(nullptr, view);
    ASSERT_NE(nullptr, view->GetFilterEdit());
    wxToolBar *toolbar = view->GetChildFrame()->GetFrameToolBar();
    ASSERT_NE(nullptr, toolbar);
    EXPECT_EQ(toolbar, view->GetFilterEdit()->GetParent());
    CDataReportCtrl *table = view->GetTable();
    ASSERT_EQ(3, table->GetRowCount());
    // Values in the tree look: black on the page colour.
    int text = -1, back = -1;
    ASSERT_TRUE(table->GetItemColors(table->GetItemFromRow(1), 1, text, back));
    EXPECT_EQ(CDataReportCtrl::kValueText, text);
    EXPECT_EQ(CDataReportCtrl::kValueBack, back);
    EXPECT_EQ(*wxBLACK, table->GetColor(text));
    EXPECT_EQ(*wxWHITE, table->GetColor(back));
    EXPECT_TRUE(view->GetFilterTimer().IsRunning());
    view->GetFilterEdit()->SetValue(U("wilg"));
    Tick(view, view->GetFilterTimer());
    ASSERT_EQ(2, table->GetRowCount());
    EXPECT_EQ(U("Wilgotność:"), table->GetItemText(table->GetItemFromRow(1), 0));
    // The table fills the form; the value column takes the free width.
    PumpEvents();
    EXPECT_EQ(view->GetForm()->GetClientSize(), table->GetSize());
    EXPECT_GE(table->GetColumnWidth(1), CDataReportCtrl::k_default_value_width);
}

}  // namespace

// The list look: no header, values yellow on black, bold names; the
// colours a page adds come after the six of the table.
TEST(DataReportCtrl, ListLookAndAddedColours) {
    wxFrame frame(nullptr, wxID_ANY, "table");
    auto *table = new CDataReportCtrl;
    table->CreateTable(true, false, 100, 0, 0, &frame, 1700);
    EXPECT_TRUE(table->GetStyle() & RCS_NOHEADER);
    EXPECT_EQ(wxSize(200, 300), table->GetSize());
    EXPECT_EQ(CDataReportCtrl::k_default_value_width, table->GetColumnWidth(1));
    EXPECT_EQ(6, table->AddColor(*wxBLUE));
    EXPECT_EQ(7, table->AddColor(*wxGREEN));
    ReportTreeNode *group = table->AddGroup("G", RCTI_ROOT, true);
    ReportTreeNode *row = table->AddParam("P", group, false);
    ReportTreeNode *empty = table->AddParam("", group, false);
    table->SetValueText(row, "1");
    table->SetValueText(group, "g");
    table->SetValueText(nullptr, "nothing");
    int text = -1, back = -1;
    ASSERT_TRUE(table->GetItemColors(row->item, 1, text, back));
    EXPECT_EQ(*wxYELLOW, table->GetColor(text));
    EXPECT_EQ(*wxBLACK, table->GetColor(back));
    ASSERT_TRUE(table->GetItemColors(group->item, 1, text, back));
    EXPECT_EQ(CDataReportCtrl::kText, text);
    EXPECT_EQ(CDataReportCtrl::kBack, back);
    EXPECT_EQ(wxString("P:"), table->GetItemText(row->item, 0));
    EXPECT_EQ(wxString(), table->GetItemText(empty->item, 0));
    table->SetValueColors(row, 5, -1);
    ASSERT_TRUE(table->GetItemColors(row->item, 1, text, back));
    EXPECT_EQ(5, text);
    EXPECT_EQ(CDataReportCtrl::kValueBack, back);
    ReportItemInfo info;
    info.mask = RCIF_STATE;
    info.item = row->item;
    ASSERT_TRUE(table->GetItem(&info));
    EXPECT_TRUE(info.state & RCIS_BOLD);
}

// The page's filter line sits under the table; the value column widens
// with the page but never narrows below its width.
TEST(TreePage, LayoutAndValueTexts) {
    wxFrame frame(nullptr, wxID_ANY, "page", wxDefaultPosition, wxSize(900, 600));
    auto *page = new CDialogTreePP;
    ASSERT_TRUE(page->CreatePage(&frame));
    frame.Show();
    page->SetSize(800, 500);
    page->LayoutControls();
    CDataReportCtrl *table = page->GetTable();
    const wxRect edit = page->GetFilterEdit()->GetRect();
    EXPECT_EQ(500 - edit.height - 10, table->GetSize().y);
    EXPECT_EQ(table->GetSize().y + 5, edit.y);
    const int wide = table->GetColumnWidth(1);
    EXPECT_GT(wide, CDataReportCtrl::k_default_value_width);
    page->SetSize(300, 500);
    page->LayoutControls();
    EXPECT_EQ(wide, table->GetColumnWidth(1));
    // The on/off texts and the red colour after the table's six.
    EXPECT_EQ(6, page->GetRedColour());
    ReportTreeNode *row = table->AddParam("Czas", RCTI_ROOT, false);
    page->SetValueInt(row, 12, "");
    EXPECT_EQ(wxString("12"), table->GetItemText(row->item, 1));
    page->SetValueInt(row, 12, "s");
    EXPECT_EQ(wxString("12 s"), table->GetItemText(row->item, 1));
    page->SetValueF(row, "%s-%d", "a", 5);
    EXPECT_EQ(wxString("a-5"), table->GetItemText(row->item, 1));
    EXPECT_TRUE(page->SetRowImage(row, 2));
    EXPECT_EQ(2, table->GetItemImage(row->item, 0));
    EXPECT_FALSE(page->SetRowImage(nullptr, 1));
    // ClearTree and FillTree apply the unchanged filter afresh.
    page->GetFilterEdit()->SetValue("x");
    EXPECT_TRUE(page->ApplyFilter(false));
    EXPECT_EQ(0, table->GetRowCount());
    page->ClearTree();
    EXPECT_FALSE(page->IsBuilt());
    table->AddParam("x1", RCTI_ROOT, false);
    table->AddParam("y1", RCTI_ROOT, false);
    EXPECT_EQ(2, table->GetRowCount());
    page->FillTree(nullptr);
    EXPECT_TRUE(page->IsBuilt());
    EXPECT_EQ(1, table->GetRowCount());
}

// A long name widens its column instead of being cut; a filter that
// matches a row inside closed groups opens them so the row is seen.
TEST(TreePage, LongNamesFitAndTheFilterOpensGroupsToItsMatches) {
    wxFrame frame(nullptr, wxID_ANY, "page", wxDefaultPosition, wxSize(900, 600));
    auto *page = new CDialogTreePP;
    ASSERT_TRUE(page->CreatePage(&frame));
    frame.Show();
    page->SetSize(800, 500);
    CDataReportCtrl *table = page->GetTable();
    ReportTreeNode *outer = table->AddGroup("Ustawienia", RCTI_ROOT, false);
    ReportTreeNode *inner = table->AddGroup("Kanały", outer, false);
    const wxString name = U("temperatura 2 - opóźnienie zadziałania alarmu progu górnego");
    ReportTreeNode *deep = table->AddParam(name, inner, false);
    ReportTreeNode *other = table->AddGroup("Informacje", RCTI_ROOT, false);
    table->AddParam("typ", other, false);
    page->FillTree(nullptr);
    wxRect cell;
    ASSERT_TRUE(table->MeasureCell(deep->item, 0, cell, false));
    EXPECT_GE(table->GetColumnWidth(0), cell.width + deep->level * table->GetRowHeight());
    EXPECT_GT(table->GetColumnWidth(0), CDataReportCtrl::k_default_name_width);
    // The value column still takes what the page leaves.
    EXPECT_GE(table->GetColumnWidth(1), CDataReportCtrl::k_default_value_width);
    // Both closed groups show only themselves until a filter finds the row.
    EXPECT_EQ(2, table->GetRowCount());
    page->GetFilterEdit()->SetValue(U("opóźnienie"));
    EXPECT_TRUE(page->ApplyFilter(false));
    EXPECT_EQ(3, table->GetRowCount());
    EXPECT_EQ(name + ":", table->GetItemText(table->GetItemFromRow(2), 0));
    EXPECT_LT(table->GetItemRow(other->item), 0);
    // Cleared, every group shows again; the opened ones stay open.
    page->GetFilterEdit()->SetValue("");
    EXPECT_TRUE(page->ApplyFilter(false));
    EXPECT_EQ(4, table->GetRowCount());
}

TEST(DeviceNameDialog, RefusesATooLongNameAndStaysOpen) {
    ScriptedPrompt prompt;
    DeviceNameForm form(false, 4);
    form.SetText(DeviceNameForm::kName, "abcde");
    CDialogDeviceName dialog(nullptr, form);
    EXPECT_EQ(U("Podaj nazwę: (dopuszczalna liczba znaków: 4)"),
              dynamic_cast<wxStaticText *>(dialog.FindWindow(DeviceNameForm::kPrompt))->GetLabel());
    dialog.Show();
    dialog.TransferDataToWindow();
    Click(&dialog, wxID_OK);
    ASSERT_EQ(1u, prompt.Messages().size());
    EXPECT_EQ(U("Podana została zbyt długa nazwa (liczba znaków: 5)\n\nSkróć nazwę, dopuszczalna liczba znaków to 4."),
              prompt.Messages()[0]);
    EXPECT_TRUE(prompt.shown()[0].style & wxICON_ERROR);
    EXPECT_TRUE(dialog.IsShown());
    dynamic_cast<wxTextCtrl *>(dialog.FindWindow(DeviceNameForm::kName))->SetValue("abcd");
    Click(&dialog, wxID_OK);
    EXPECT_EQ(1u, prompt.Messages().size());
    EXPECT_FALSE(dialog.IsShown());
    EXPECT_EQ(wxString("abcd"), form.Text(DeviceNameForm::kName));
}

TEST(GetPasswordDialog, HiddenUntilShownAndTheTextStays) {
    GetPasswordForm form;
    CDialogGetPassword dialog(nullptr, form);
    EXPECT_EQ(U("Podaj hasło"), dialog.GetTitle());
    dialog.Show();
    wxTextCtrl *hidden = dialog.GetEdit();
    EXPECT_TRUE(hidden->HasFlag(wxTE_PASSWORD));
    hidden->SetValue("tajne");
    auto *show = dynamic_cast<wxCheckBox *>(dialog.FindWindow(GetPasswordForm::kShowTyped));
    show->SetValue(true);
    dialog.OnShowTyped();
    wxTextCtrl *plain = dialog.GetEdit();
    EXPECT_NE(hidden, plain);
    EXPECT_FALSE(plain->HasFlag(wxTE_PASSWORD));
    EXPECT_TRUE(plain->IsShown());
    EXPECT_FALSE(hidden->IsShown());
    EXPECT_EQ(wxString("tajne"), plain->GetValue());
    EXPECT_TRUE(hidden->GetValue().empty());
    dynamic_cast<wxCheckBox *>(dialog.FindWindow(GetPasswordForm::kRemember))->SetValue(true);
    Click(&dialog, wxID_OK);
    std::string password;
    bool remember = false;
    form.TakePassword(password, remember);
    EXPECT_EQ("tajne", password);
    EXPECT_TRUE(remember);
}
