// The report control as a window: creation, its header, fonts and the
// notifications its parent receives.
#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/imaglist.h>
#include <wx/panel.h>

#include "qvxcwin/controls/CReportCtrl.h"
#include "qvxcwin/controls/CReportCtrlEvent.h"
#include "qvxcwin/controls/CReportHeaderCtrl.h"
#include "qvxcwin/controls/tests/report_window_fixture.h"
#include "qvxcwin/testing/WindowTest.h"

namespace {

TEST_F(ReportWindow, CreatesItsHeaderAndTakesRowHeightFromTheFont) {
    // The styles go in at creation, and GetStyle must hand back the same bits further down.
    ReportFrame* f = Make(RCS_SINGLESELECT | RCS_TIPS);
    ASSERT_TRUE(f->created);
    CReportCtrl* r = f->report;
    EXPECT_TRUE(r->IsCreatedByCreate());
    auto* header = dynamic_cast<CReportHeaderCtrl*>(r->FindWindow(kReportHeaderId));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header, r->GetHeaderCtrl());
    EXPECT_TRUE(header->IsShown());
    EXPECT_EQ(r->GetStyle(), RCS_SINGLESELECT | RCS_TIPS);
    int w = 0;
    int h = 0;
    int descent = 0;
    int leading = 0;
    r->GetTextExtent("Ag", &w, &h, &descent, &leading);
    // Measured from the live font, since its size differs between systems: text height, external
    // leading and 2 pixels. With no check list set, the check box is a square 2 pixels smaller
    // than the row.
    EXPECT_EQ(r->GetRowHeight(), h + leading + 2);
    EXPECT_EQ(r->GetCheckSize(), wxSize(r->GetRowHeight() - 2, r->GetRowHeight() - 2));
    EXPECT_GT(r->GetHeaderRect().height, 0);
    EXPECT_EQ(r->GetRowsArea().y, r->GetHeaderRect().height);
    // GetBottom is inclusive, so rows that reach the lower edge of a 200 pixel client area end at
    // 199.
    EXPECT_EQ(r->GetRowsArea().GetBottom(), r->GetClientSize().y - 1);
    EXPECT_EQ(header->GetSize(), wxSize(r->GetClientSize().x, r->GetHeaderRect().height));
    EXPECT_TRUE(r->GetBoldFont().IsOk());
    EXPECT_EQ(r->GetBoldFont().GetWeight(), wxFONTWEIGHT_BOLD);

    // Bigger font, taller rows.
    wxFont big = r->GetFont();
    big.SetPointSize(big.GetPointSize() * 2);
    const int before = r->GetRowHeight();
    r->SetFont(big);
    EXPECT_GT(r->GetRowHeight(), before);
}

TEST_F(ReportWindow, GridLinesFromCreationTakeTheirPixel) {
    ReportFrame* f = Make(RCS_HGRID);
    int w = 0;
    int h = 0;
    int descent = 0;
    int leading = 0;
    f->report->GetTextExtent("Ag", &w, &h, &descent, &leading);
    // The horizontal grid line adds one pixel, 3 instead of 2. Removing the style must recompute
    // the height at once, because nothing is repainted or laid out before the next check.
    EXPECT_EQ(f->report->GetRowHeight(), h + leading + 3);
    f->report->ModifyStyle(RCS_HGRID, 0);
    EXPECT_EQ(f->report->GetRowHeight(), h + leading + 2);
}

TEST_F(ReportWindow, ImageListsRaiseTheRowsAndReachTheHeader) {
    ReportFrame* f = Make(0);
    CReportCtrl* r = f->report;
    wxImageList empty(16, 16);
    EXPECT_FALSE(r->SetImageLists(&empty, nullptr, nullptr)) << "a list needs an image 0";
    wxImageList images(24, 30);
    images.Add(wxBitmap(24, 30));
    wxImageList checks(12, 12);
    checks.Add(wxBitmap(12, 12));
    ASSERT_TRUE(r->SetImageLists(&images, &checks, nullptr));
    EXPECT_EQ(r->GetImageList(), &images);
    EXPECT_EQ(r->GetImageSize(), wxSize(24, 30));
    EXPECT_EQ(r->GetCheckSize(), wxSize(12, 12));
    // The 30 pixel image needs at least 31. It is a lower bound because a tall font may already
    // ask for more.
    EXPECT_GE(r->GetRowHeight(), 31);
    EXPECT_EQ(r->GetHeaderCtrl()->GetImageList(), &images);
    EXPECT_EQ(r->GetHeaderCtrl()->GetModel().GetImageSize(), wxSize(24, 30));
    // The control keeps pointers to these local lists, so they are taken away before the lists go
    // out of scope.
    r->SetImageLists(nullptr, nullptr, nullptr);
}

TEST_F(ReportWindow, HeaderShowsTheColumnsAndFollowsScrollingAndStyle) {
    ReportFrame* f = Make(0);
    f->AddColumns({"Czas", "Wartość", "Opis"});
    CReportCtrl* r = f->report;
    auto& model = r->GetHeaderCtrl()->GetModel();
    ASSERT_EQ(model.GetItemCount(), 3);
    FlatHeaderItem it;
    // The mask selects which fields GetItem fills in; text and width are the ones compared below.
    it.mask = HDI_TEXT | HDI_WIDTH;
    model.GetItem(1, it);
    EXPECT_EQ(it.text, "Wartość");
    EXPECT_EQ(it.width, 120);
    // Three columns of 120 make 360, less than the 400 of the rows, so the header is stretched to
    // 400.
    EXPECT_EQ(r->GetHeaderCtrl()->GetSize().x, 400) << "at least the rows' width";
    r->ApplyColumnWidth(2, 300);
    r->SetScrollBarPos(0, 30);
    // The layout is run after the width and the scroll position have changed, and it is what the
    // next two checks read. The columns are now 120 + 120 + 300 = 540, and the scroll of 30 moves
    // the header to -30.
    r->LayoutControl(400, 200);
    EXPECT_EQ(r->GetHeaderCtrl()->GetPosition().x, -30);
    EXPECT_EQ(r->GetHeaderCtrl()->GetSize().x, 540) << "as wide as the columns";
    r->ModifyStyle(0, RCS_NOHEADER);
    EXPECT_FALSE(r->GetHeaderCtrl()->IsShown());
    EXPECT_EQ(r->GetRowsArea().y, 0);
    // ModifyStyle takes the bits to remove first and the bits to add second, so the header returns
    // and the border arrives in one call. The border must also show up in the window's own style
    // flags.
    r->ModifyStyle(RCS_NOHEADER, RCS_WS_BORDER);
    EXPECT_TRUE(r->GetHeaderCtrl()->IsShown());
    EXPECT_EQ(r->GetWindowStyleFlag() & wxBORDER_MASK, wxBORDER_SUNKEN);
}

TEST_F(ReportWindow, ParentAnswersNotifications) {
    ReportFrame* f = Make(0);
    f->AddColumns({"A"});
    CReportCtrl* r = f->report;
    for (int i = 0; i < 3; ++i) r->AddItem(wxString::Format("%d", i));
    f->veto = RCN_ITEMCHANGING;
    r->SelectItems(1, 1, true, false, false, true);
    // An empty selection is reported as -2. The refused change must leave the selection as it was,
    // with the parent asked once.
    EXPECT_EQ(r->GetFirstSelectedItem(), -2) << "refused by the parent";
    EXPECT_EQ(f->Count(RCN_ITEMCHANGING), 1);
    EXPECT_EQ(f->items.back(), 1);
    f->veto = 0;
    r->SelectItems(1, 1, true, false, false, true);
    EXPECT_EQ(r->GetFirstSelectedItem(), 1);
    // The count covers both attempts, so the refused one sent no RCN_ITEMCHANGED.
    EXPECT_EQ(f->Count(RCN_ITEMCHANGED), 1);

    // A header click reaches the parent, then sorts.
    f->events.clear();
    auto* header = r->GetHeaderCtrl();
    // A click is played as move, press and release at one point inside the first column. The left
    // button counts as down for the press alone, as it is already up when a real release arrives.
    for (wxEventType type : {wxEVT_MOTION, wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
        wxMouseEvent e(type);
        e.SetPosition({20, 5});
        e.m_leftDown = type == wxEVT_LEFT_DOWN;
        header->GetEventHandler()->ProcessEvent(e);
    }
    EXPECT_EQ(f->Count(RCN_COLUMNCLICK), 1);
    int column = -1;
    bool ascending = false;
    EXPECT_TRUE(r->GetSortColumn(column, ascending));
    EXPECT_EQ(column, 0);
}

TEST_F(ReportWindow, DestroyDeletesItemsFirst) {
    ReportFrame* f = Make(0);
    f->AddColumns({"A"});
    for (int i = 0; i < 3; ++i) {
        f->report->AddItem("x");
        f->report->SetItemData(i, 10 + i);
    }
    f->report->Destroy();
    // No events are pumped after Destroy, so the notifications have to be sent during the call.
    // The data values show that items go in index order with their data still readable.
    EXPECT_EQ(f->Count(RCN_ITEMDELETED), 3);
    EXPECT_EQ(f->data, (std::vector<uintptr_t>{10, 11, 12}));
}

TEST_F(ReportWindow, VirtualItemsComeFromTheParent) {
    ReportFrame* f = Make(RCS_VIRTUAL);
    f->AddColumns({"A"});
    f->report->SetItemCount(50);
    EXPECT_EQ(f->report->GetItemText(42, 0), "row 42");
    // Text of a virtual row is asked for when it is needed: setting the count to 50 sends no
    // request, and reading one cell sends exactly one.
    EXPECT_EQ(f->Count(RCN_GETDISPINFO), 1);
}

TEST_F(ReportWindow, DividerDoubleClickFitsTheWidestCell) {
    ReportFrame* f = Make(0);
    f->AddColumns({"A", "B"});
    CReportCtrl* r = f->report;
    r->AddItem("short");
    r->AddItem("a much longer text");
    r->SetItemState(1, RCIS_BOLD, RCIS_BOLD);
    auto* header = r->GetHeaderCtrl();
    wxMouseEvent e(wxEVT_LEFT_DCLICK);
    // Column A covers x 0 to 119, so 119 is its last pixel and lies on the divider to B.
    e.SetPosition({119, 5});
    header->GetEventHandler()->ProcessEvent(e);
    EXPECT_EQ(f->Count(RCN_DIVIDERDBLCLK), 1);
    int w = 0;
    int h = 0;
    // The long row is bold, and bold text is usually wider, so the expected width is measured with
    // the bold font. Measuring with the normal font would cut the text off.
    r->GetTextExtent("a much longer text", &w, &h, nullptr, nullptr, &r->GetBoldFont());
    EXPECT_EQ(r->GetColumnWidth(0), 3 + 3 + w) << "margin, margin and the text in bold";
}

}  // namespace
