// The report control in use: clicks, keys and the wheel change the
// selection and scroll; editing in place; the tip; the column chooser; the
// clipboard.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/time.h>
#include <wx/utils.h>

#include "qvxcwin/controls/CFHDropWnd.h"
#include "qvxcwin/controls/CReportComboCtrl.h"
#include "qvxcwin/controls/CReportEditCtrl.h"
#include "qvxcwin/controls/CReportHeaderCtrl.h"
#include "qvxcwin/controls/CReportSubItemListCtrl.h"
#include "qvxcwin/controls/CReportTipCtrl.h"
#include "qvxcwin/controls/Clock.h"
#include "qvxcwin/controls/tests/report_window_fixture.h"
#include "qvxcwin/testing/ManualClock.h"

namespace {

// Item numbers are taken to equal i, so the table must be empty when this runs. Row 7, for
// example, gets "row 7" in the first column and "70" in the second.
void Fill(CReportCtrl* r, int n) {
    for (int i = 0; i < n; ++i) {
        r->AddItem(wxString::Format("row %d", i));
        r->SetItemText(i, 1, wxString::Format("%d", i * 10));
    }
}

TEST_F(ReportWindow, ClicksKeysAndTheWheelSelectAndScroll) {
    ReportFrame* f = Make(0);
    f->AddColumns({"A", "B"});
    CReportCtrl* r = f->report;
    Fill(r, 40);
    // The number of rows on a page depends on the row height and window size here, so the
    // positions expected below are worked out from the measured page and not written as fixed
    // numbers.
    const int page = r->GetCountPerPage(true);
    ASSERT_GT(page, 3);
    ASSERT_LT(page, 20);

    f->Click(2);
    EXPECT_EQ(r->GetSelectedRows(), (std::vector<int>{2}));
    EXPECT_TRUE(r->HasFocus());
    // The second argument extends the selection from the row clicked before, 2, up to 5. The
    // third, used next, toggles a single row and leaves the others, so 3 drops out of the range.
    f->Click(5, true);
    EXPECT_EQ(r->GetSelectedRows(), (std::vector<int>{2, 3, 4, 5}));
    f->Click(3, false, true);
    EXPECT_EQ(r->GetSelectedRows(), (std::vector<int>{2, 4, 5}));
    EXPECT_EQ(f->Count(RCN_LBUTTONDOWN), 3);

    // Row 3 was just toggled off but still has the focus, so Down goes from 3 to 4 and replaces
    // the old selection {2, 4, 5}.
    f->Key(WXK_DOWN);
    EXPECT_EQ(r->GetSelectedRows(), (std::vector<int>{4}));
    f->Key(WXK_DOWN, true);
    EXPECT_EQ(r->GetSelectedRows(), (std::vector<int>{4, 5}));
    // The last page starts at 40 - page, so that row 39 is its bottom row. The bar's range stays
    // the row count, 40.
    f->Key(WXK_END);
    EXPECT_EQ(r->GetSelectedRows(), (std::vector<int>{39}));
    EXPECT_EQ(r->GetTopIndex(), 40 - page);
    EXPECT_EQ(r->wxWindow::GetScrollPos(wxVERTICAL), 40 - page) << "the bar follows";
    EXPECT_EQ(r->GetScrollRange(wxVERTICAL), 40);

    f->Wheel(120);
    EXPECT_EQ(r->GetTopIndex(), 40 - page - 3) << "three lines up per notch";
    // Half a notch is 60 x 3 / 120 = 1.5 lines, of which only the whole line is scrolled: the top
    // goes from 40 - page - 3 to 40 - page - 2.
    f->Wheel(-60);
    EXPECT_EQ(r->GetTopIndex(), 40 - page - 2) << "rotation x lines / 120";
    f->Key(WXK_HOME);
    EXPECT_EQ(r->GetTopIndex(), 0);
    EXPECT_EQ(r->GetSelectedRows(), (std::vector<int>{0}));

    // The scroll bar's own events.
    wxScrollWinEvent thumb(wxEVT_SCROLLWIN_THUMBTRACK, 12, wxVERTICAL);
    // ProcessEvent runs the handlers before it returns, so the new top can be read at once. For a
    // thumb event the position it carries becomes the top row.
    r->GetEventHandler()->ProcessEvent(thumb);
    EXPECT_EQ(r->GetTopIndex(), 12);
    // The position 0 in this event plays no part: a page down is counted from the current top, 12.
    wxScrollWinEvent down(wxEVT_SCROLLWIN_PAGEDOWN, 0, wxVERTICAL);
    r->GetEventHandler()->ProcessEvent(down);
    EXPECT_EQ(r->GetTopIndex(), 12 + page);

    // Outside the rows a click clears the selection.
    f->Mouse(wxEVT_LEFT_DOWN, wxPoint(300, r->GetRowsArea().y + 5));
    EXPECT_TRUE(r->GetSelectedRows().empty());
}

// A click repaints the rows it changed, and then the control rests: no
// paint of its own while nothing changes. Other tests' windows on the shared
// display may expose it a few times; a control that keeps repainting itself
// paints far more often.
TEST_F(ReportWindow, AfterAClickTheControlRests) {
    ReportFrame* f = Make(0);
    f->AddColumns({"A", "B"});
    CReportCtrl* r = f->report;
    Fill(r, 40);
    int paints = 0;
    // A handler bound later runs before the control's own. Skip() passes the event on to that one;
    // without it the rows would never be drawn and the count would say nothing about the control.
    r->Bind(wxEVT_PAINT, [&paints](wxPaintEvent& e) {
        paints++;
        e.Skip();
    });
    // Handles events for at least the given time. The short sleep in each round keeps the loop
    // from using a whole processor while it waits.
    auto run_for = [](int ms) {
        const wxLongLong until = wxGetLocalTimeMillis() + ms;
        while (wxGetLocalTimeMillis() < until) {
            wxTheApp->Yield(true);
            PumpEvents();
            wxMilliSleep(10);
        }
    };
    // Shown: its first paints have come and no more follow for a moment,
    // however long a loaded machine takes to deliver them.
    const wxLongLong settle_bound = wxGetLocalTimeMillis() + 60000;
    // Starting from -1, a value the counter never has, forces at least one round of 300 ms. The
    // loop ends after the first round without a paint, and the 60 second bound keeps a window that
    // never rests from hanging the test.
    for (int before = -1; paints != before && wxGetLocalTimeMillis() < settle_bound;) {
        before = paints;
        run_for(300);
    }
    const int shown = paints;
    f->Click(2);
    ASSERT_EQ(r->GetSelectedRows(), (std::vector<int>{2}));
    // The click is painted, however long the machine takes to get to it.
    const wxLongLong bound = wxGetLocalTimeMillis() + 60000;
    while (paints == shown && wxGetLocalTimeMillis() < bound) run_for(10);
    // The wait above stops at the first paint seen after the click. Any later paints the click
    // causes fall into the next second and count towards the limit of 8.
    const int after_click = paints;
    EXPECT_GT(after_click, shown);
    run_for(1000);
    EXPECT_LT(paints - after_click, 8);
}

TEST_F(ReportWindow, TreeButtonsAndDoubleClicksToggle) {
    ReportFrame* f = Make(RCS_TREEITEMS);
    f->AddColumns({"A"});
    CReportCtrl* r = f->report;
    ReportTreeNode* a = r->InsertTreeItem("a", -1, -1, -1, -1, RCTI_ROOT, RCTI_LAST);
    r->InsertTreeItem("a1", -1, -1, -1, -1, a, RCTI_LAST);
    r->InsertTreeItem("b", -1, -1, -1, -1, RCTI_ROOT, RCTI_LAST);
    f->Click(1);
    // While "a" is collapsed the rows are a, b, so the click before selected b in row 1. This
    // press is half a row height from the left, on the button of row 0. Expanding puts a1 in row 1
    // and moves b, still selected, to row 2.
    f->Mouse(wxEVT_LEFT_DOWN, f->RowPoint(0, r->GetRowHeight() / 2));
    EXPECT_EQ(r->GetRowCount(), 3) << "the button expands";
    EXPECT_EQ(r->GetSelectedRows(), (std::vector<int>{2})) << "the selection stays on b";
    // At x 40 the double click is beyond the button but still toggles the row. Collapsing is
    // reported with the same code as expanding, hence two notifications in all.
    f->Mouse(wxEVT_LEFT_DCLICK, f->RowPoint(0, 40));
    EXPECT_EQ(r->GetRowCount(), 2);
    EXPECT_EQ(f->Count(RCN_ITEMEXPANDED), 2);
}

TEST_F(ReportWindow, HeaderRightClickNamesTheColumn) {
    ReportFrame* f = Make(0);
    f->AddColumns({"A", "B"});
    f->answer = [](CReportCtrlEvent& e) {
        if (e.GetCode() == RCN_COLUMNRCLICK) {
            EXPECT_EQ(e.GetColumnRecord()->column, 1);
        }
        return 0L;
    };
    wxMouseEvent e(wxEVT_RIGHT_DOWN);
    e.SetPosition({150, 5});
    f->report->GetHeaderCtrl()->GetEventHandler()->ProcessEvent(e);
    // The column is checked inside the answer function, which would pass unnoticed if it were
    // never called. This count proves that it was.
    EXPECT_EQ(f->Count(RCN_COLUMNRCLICK), 1);
}

TEST_F(ReportWindow, SelectedRowsGoToTheClipboard) {
    ReportFrame* f = Make(0);
    f->AddColumns({"A", "B"});
    CReportCtrl* r = f->report;
    Fill(r, 5);
    r->SetItemText(3, 1, "x\ty");
    // Row 3 is selected before row 1, yet the text below has row 1 first: the copy follows the row
    // order and not the order of selecting. The tab inside the cell comes out as a space, since a
    // tab separates the columns.
    r->SelectItems(3, 3, true, true, false, false);
    r->SelectItems(1, 1, true, true, false, false);
    ASSERT_TRUE(r->CopyToClipboard());
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTextDataObject text;
    // This is not an ASSERT, so a failed read still reaches Close() and does not leave the
    // clipboard open.
    EXPECT_TRUE(wxTheClipboard->GetData(text));
    wxTheClipboard->Close();
    EXPECT_EQ(text.GetText(), "row 1\t10\r\nrow 3\tx y\r\n");
}

TEST_F(ReportWindow, EditsInPlaceAndStoresOnEnterOnly) {
    ReportFrame* f = Make(RCS_CELLFOCUS);
    f->AddColumns({"A", "B"});
    CReportCtrl* r = f->report;
    Fill(r, 3);
    // x 180 lies in the second column, whose cell in row 1 holds "10".
    const wxPoint cell(180, f->RowPoint(1).y);
    f->Mouse(wxEVT_LEFT_DOWN, cell);
    EXPECT_EQ(r->GetEditor(), nullptr);
    f->Mouse(wxEVT_LEFT_DOWN, cell);
    // The cast gives null both when there is no editor and when it is of another class, so the
    // next check covers both.
    auto* edit = dynamic_cast<CReportEditCtrl*>(r->GetEditor());
    ASSERT_NE(edit, nullptr) << "a second click on the focused cell";
    EXPECT_EQ(edit->GetValue(), "10");
    EXPECT_EQ(edit->GetInsertionPoint(), 2) << "the caret at the end";
    // ChangeValue sets the text without sending a text event, unlike SetValue. Only the Enter key
    // below makes the control store it.
    edit->ChangeValue("neu");
    f->Key(edit, WXK_RETURN);
    EXPECT_EQ(r->GetEditor(), nullptr);
    EXPECT_EQ(r->GetItemText(1, 1), "neu");
    EXPECT_EQ(f->Count(RCN_ENDEDIT), 1);

    // Typing on the focused cell replaces its text; Esc keeps the old one.
    f->Key('q');
    // Enter ended the first editor, so the pointer is fetched again and the old one is not used.
    edit = dynamic_cast<CReportEditCtrl*>(r->GetEditor());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->GetValue(), "q");
    f->Key(edit, WXK_ESCAPE);
    EXPECT_EQ(r->GetItemText(1, 1), "neu");
    EXPECT_EQ(r->GetEditor(), nullptr);
}

TEST_F(ReportWindow, ParentMayEditWithACombo) {
    ReportFrame* f = Make(RCS_CELLFOCUS);
    f->AddColumns({"A", "B"});
    CReportCtrl* r = f->report;
    Fill(r, 3);
    CReportComboCtrl* combo = nullptr;
    // The answer 1 tells the control that the parent made the editor and put it in record->editor;
    // 0 leaves the choice to the control. The combo is captured by reference so that the test can
    // compare and drive it afterwards.
    f->answer = [&](CReportCtrlEvent& e) {
        if (e.GetCode() != RCN_BEGINEDIT) return 0L;
        ReportEditRecord* record = e.GetEditRecord();
        combo = new CReportComboCtrl(record->item, record->subItem);
        wxArrayString choices;
        choices.Add("jeden");
        choices.Add("dwa");
        combo->Create(r, record->cell, choices, wxCB_READONLY);
        record->editor = combo;
        return 1L;
    };
    ASSERT_TRUE(r->BeginEdit(2, 1, kReportStartMouse));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(r->GetEditor(), combo);
    // SetSelection sends no event of its own, so it is the Tab key that ends the editing and
    // writes choice 1, "dwa", into the cell.
    combo->SetSelection(1);
    f->Key(combo, WXK_TAB);
    EXPECT_EQ(r->GetItemText(2, 1), "dwa");
    EXPECT_EQ(r->GetEditor(), nullptr);
}

TEST_F(ReportWindow, TipShowsTheWholeTextOfACutCell) {
    ReportFrame* f = Make(RCS_TIPS);
    f->AddColumns({"A"}, 100);
    CReportCtrl* r = f->report;
    r->AddItem("a text much too long for its column of a hundred pixels");
    r->AddItem("short");
    r->SetTipsWithoutFocus(true);
    r->SetFocus();
    PumpEvents();
    // Which window gets the focus is up to the display, so without any focus the test is skipped
    // rather than failed.
    if (wxWindow::FindFocus() == nullptr) GTEST_SKIP() << "no window of this display has the keyboard focus";
    CReportTipCtrl* tip = r->GetTipCtrl();
    f->Mouse(wxEVT_MOTION, f->RowPoint(0));
    ASSERT_TRUE(tip->IsShown());
    EXPECT_EQ(tip->GetText(), r->GetItemText(0, 0));
    EXPECT_GE(tip->GetSize().x, 204) << "at least 200 wide and the border";
    f->Mouse(wxEVT_MOTION, f->RowPoint(1));
    EXPECT_FALSE(tip->IsShown()) << "a text that fits has no tip";
    f->Mouse(wxEVT_MOTION, f->RowPoint(0));
    EXPECT_TRUE(tip->IsShown()) << "another cell was visited";
    f->Mouse(wxEVT_MOTION, f->RowPoint(0, 30));
    EXPECT_FALSE(tip->IsShown()) << "the same cell again";

    // Two clicks on the tip reach the cell below as a double click.
    ManualClock clock;
    // From here the time comes from a clock moved by hand, so the gap between the two presses is
    // exactly 100 on a slow machine too.
    SetClock(&clock);
    // The pointer was last over row 0, and moving within the same cell hides the tip. A visit to
    // row 1 makes row 0 a new cell again.
    f->Mouse(wxEVT_MOTION, f->RowPoint(1));
    f->Mouse(wxEVT_MOTION, f->RowPoint(0));
    ASSERT_TRUE(tip->IsShown());
    f->events.clear();
    wxMouseEvent press(wxEVT_LEFT_DOWN);
    // The tip is a window of its own, so the point over row 0 goes from the report's coordinates
    // to the screen's and then to the tip's.
    press.SetPosition(tip->ScreenToClient(r->ClientToScreen(f->RowPoint(0))));
    tip->GetEventHandler()->ProcessEvent(press);
    PumpEvents();
    EXPECT_FALSE(tip->IsShown());
    EXPECT_EQ(f->Count(RCN_LBUTTONDOWN), 1);
    clock.Advance(100);
    // The first press hid the tip, so the second is handed straight to its handler. Coming only
    // 100 later, it counts as a double click on the cell.
    tip->GetEventHandler()->ProcessEvent(press);
    PumpEvents();
    EXPECT_EQ(f->Count(RCN_LBUTTONDBLCLK), 1);
    SetClock(nullptr);
}

TEST_F(ReportWindow, ChooserColumnsAreDraggedIntoTheHeader) {
    ReportFrame* f = Make(0);
    CReportCtrl* r = f->report;
    for (int i = 0; i < 3; ++i) {
        ReportColumnInfo c;
        c.format = HDF_STRING;
        c.width = 100;
        c.caption = wxString::Format("C%d", i);
        r->DefineColumn(i, &c);
    }
    // Columns 0 and 1 are put in the header and column 2 is only defined. The chooser lists the
    // defined columns that are not shown, so it starts with C2 alone.
    r->ActivateColumn(0, 0);
    r->ActivateColumn(1, 1);
    auto* chooser = new CReportSubItemListCtrl;
    ASSERT_TRUE(chooser->Create(f->panel, wxID_ANY, wxPoint(405, 0), wxSize(90, 100)));
    r->SetSubItemListCtrl(chooser);
    ASSERT_EQ(chooser->GetItemCount(), 1u);
    EXPECT_EQ(chooser->GetCaptionAt(0), "C2");

    // The drag methods take screen coordinates, as one drag passes over both the chooser and the
    // header.
    const wxPoint item = chooser->ClientToScreen(wxPoint(10, chooser->GetItemRect(0).y + 2));
    ASSERT_TRUE(chooser->BeginDrag(item));
    EXPECT_EQ(chooser->GetDragColumn(), 2);
    EXPECT_EQ(chooser->Dragging(item), CReportSubItemListCtrl::DragCursor::Move) << "still over the list";
    // Over the left half of the second column: it lands at position 1.
    const wxPoint header = r->GetHeaderCtrl()->ClientToScreen(wxPoint(120, 5));
    EXPECT_EQ(chooser->Dragging(header), CReportSubItemListCtrl::DragCursor::Move);
    // The second column spans x 100 to 199 and its middle is 150, so 120 means in front of it.
    EXPECT_EQ(chooser->GetDropPosition(), 1);
    EXPECT_TRUE(r->GetHeaderCtrl()->GetDropWindow() != nullptr && r->GetHeaderCtrl()->GetDropWindow()->IsShown());
    chooser->Dropped(header);
    EXPECT_EQ(r->GetHeaderItemColumn(1), 2);
    EXPECT_EQ(chooser->GetItemCount(), 0u);
    EXPECT_EQ(chooser->GetDragWindow(), nullptr);

    // Onto an empty header: position 0.
    r->DeactivateAllColumns();
    ASSERT_EQ(chooser->GetItemCount(), 3u);
    // With all three columns listed, the entry at index 1 is C1. That is why column 1 is expected
    // at position 0 after the drop.
    ASSERT_TRUE(chooser->BeginDrag(chooser->ClientToScreen(wxPoint(10, chooser->GetItemRect(1).y + 2))));
    chooser->Dragging(r->GetHeaderCtrl()->ClientToScreen(wxPoint(50, 5)));
    chooser->Dropped(r->GetHeaderCtrl()->ClientToScreen(wxPoint(50, 5)));
    EXPECT_EQ(r->GetActiveColumnCount(), 1);
    EXPECT_EQ(r->GetHeaderItemColumn(0), 1);
    r->SetSubItemListCtrl(nullptr);
}

}  // namespace
