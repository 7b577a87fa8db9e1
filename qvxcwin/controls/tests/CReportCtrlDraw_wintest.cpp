// What the report control paints: stripes, grid lines, the selection, tree
// buttons and check boxes, checked at places computed from the layout.
#include <gtest/gtest.h>

#include "qvxcwin/controls/CReportCtrlGeometry.h"
#include "qvxcwin/controls/tests/report_window_fixture.h"

namespace {

// GetBottom and GetRight are the last row and column inside the rectangle, hence the inclusive
// loops.
int CountIf(const wxImage& image, const wxRect& area, const std::function<bool(const wxColour&)>& test) {
    int n = 0;
    for (int y = area.y; y <= area.GetBottom(); ++y)
        for (int x = area.x; x <= area.GetRight(); ++x) n += test(PixelAt(image, x, y)) ? 1 : 0;
    return n;
}

// Compares offset by offset from the two top left corners. Only the size of a is used, so b must
// be at least as large for the answer to cover all of it.
bool SamePixels(const wxImage& image, const wxRect& a, const wxRect& b) {
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (PixelAt(image, a.x + x, a.y + y) != PixelAt(image, b.x + x, b.y + y)) return false;
    return true;
}

// Accepts a range of reds, so the test does not depend on the exact shade of the cross.
bool Reddish(const wxColour& c) { return c.Red() > 180 && c.Green() < 100 && c.Blue() < 100; }

TEST_F(ReportWindow, ListPaintsStripesGridAndTheSelection) {
    // Three columns of 100 in a window 400 wide leave a strip on the right that belongs to no
    // column.
    ReportFrame* f = Make(RCS_STRIPES | RCS_HGRID | RCS_VGRID, wxSize(400, 400));
    f->AddColumns({"A", "B", "C"}, 100);
    CReportCtrl* r = f->report;
    const wxColour stripe(200, 200, 200);
    r->InsertColor(0, stripe);
    for (int i = 0; i < 20; ++i) r->AddItem(wxString::Format("r%d", i));
    const wxColour background = r->GetSysColor(CReportCtrlModel::kColorBackground);
    const wxColour grid = r->GetSysColor(CReportCtrlModel::kColorGrid);
    // If the grid had the stripe or background colour, the line checks below would pass without
    // any line being drawn.
    ASSERT_NE(grid, stripe);
    ASSERT_NE(grid, background);
    const int h = r->GetRowHeight();
    const int top = r->GetRowsArea().y;
    // Only rows in view can be checked. At least 10 are required, which also keeps rows 3 and 4,
    // used after the click, on the image.
    const int rows = std::min(20, r->GetCountPerPage(true));
    ASSERT_GE(rows, 10);

    wxImage image = f->Render();
    for (int row = 0; row < rows; ++row) {
        // The middle of the row keeps clear of the grid line, which takes the row's last pixel
        // line. With a row height of 20, row 1 is probed at top + 30 and its line at top + 39.
        const int middle = top + row * h + h / 2;
        // Counting from 0, odd rows carry the stripe and even rows the background.
        EXPECT_EQ(PixelAt(image, 150, middle), row % 2 ? stripe : background) << "row " << row;
        EXPECT_EQ(PixelAt(image, 150, top + row * h + h - 1), grid) << "line under row " << row;
        // The vertical lines are on the last pixel of each column, with one more at the left edge.
        for (int x : {0, 99, 199, 299}) EXPECT_EQ(PixelAt(image, x, middle), grid) << "column line " << x;
        // This holds for odd rows too: the stripes end with the columns.
        EXPECT_EQ(PixelAt(image, 350, middle), background) << "right of the columns";
    }

    // A click gives the control the focus and selects the row.
    f->Click(3);
    // The earlier image is a snapshot, so the control must be rendered again to show the click.
    image = f->Render();
    // Row 3 is a striped row, so this also shows that the selection colour replaces the stripe.
    EXPECT_EQ(PixelAt(image, 150, top + 3 * h + h / 2), r->GetSysColor(CReportCtrlModel::kColorSelection));
    // The area starts one pixel down and is two lower than the row, which leaves out the grid line
    // under it.
    EXPECT_GT(CountIf(image, wxRect(2, top + 3 * h + 1, 60, h - 2),
                      [&](const wxColour& c) { return c == r->GetSysColor(CReportCtrlModel::kColorSelectedText); }),
              0)
        << "the text of the selected row";
    EXPECT_EQ(PixelAt(image, 150, top + 4 * h + h / 2), background);
}

TEST_F(ReportWindow, EmptyControlPaintsItsBackgroundAndTheNoItemsText) {
    ReportFrame* f = Make(RCS_HGRID);
    f->AddColumns({"A"});
    CReportCtrl* r = f->report;
    const wxColour background = r->GetSysColor(CReportCtrlModel::kColorBackground);
    // The text is emptied first, so that the whole area can be compared. The count must match
    // exactly: with no rows there are no grid lines either, even with RCS_HGRID set.
    r->SetProperty(RCP_NOITEMSTEXT, wxString());
    const wxRect rows = r->GetRowsArea();
    wxImage image = f->Render();
    EXPECT_EQ(CountPixels(image, rows, background), rows.width * rows.height) << "background only";
    r->SetProperty(RCP_NOITEMSTEXT, "Brak danych");
    image = f->Render();
    // The limit of 20 pixels is loose, so the check does not depend on the font.
    EXPECT_GT(rows.width * rows.height - CountPixels(image, rows, background), 20) << "the text is written";
}

TEST_F(ReportWindow, TreePaintsButtonsAndCheckBoxes) {
    ReportFrame* f = Make(RCS_TREEITEMS, wxSize(400, 400));
    f->AddColumns({"A", "B"}, 200);
    CReportCtrl* r = f->report;
    // Expected rows: 0 is "closed", 1 is "open", 2 to 6 are its children with check boxes, and 7
    // is "leaf". The child of "closed" takes no row, since its parent stays collapsed, which makes
    // 8.
    ReportTreeNode* closed = r->InsertTreeItem("closed", -1, -1, -1, -1, RCTI_ROOT, RCTI_LAST);
    r->InsertTreeItem("hidden child", -1, -1, -1, -1, closed, RCTI_LAST);
    ReportTreeNode* open = r->InsertTreeItem("open", -1, -1, -1, -1, RCTI_ROOT, RCTI_LAST);
    // These values are matched to rows by position: value i is on row 2 + i. The 9 stands for a
    // value outside the known states.
    const int checks[] = {0, 1, 2, 3, 9};
    for (int check : checks) r->InsertTreeItem("c", -1, check, -1, -1, open, RCTI_LAST);
    r->InsertTreeItem("leaf", -1, -1, -1, -1, RCTI_ROOT, RCTI_LAST);
    r->Expand(open, 1);
    ASSERT_EQ(r->GetRowCount(), 8);
    const wxColour background = r->GetSysColor(CReportCtrlModel::kColorBackground);
    const int h = r->GetRowHeight();
    const int top = r->GetRowsArea().y;
    const wxImage image = f->Render();

    // Level 1: the button's square is the first row height of the row.
    auto button = [&](int row) {
        return CReportCtrlGeometry::TreeButtonAt(wxRect(0, top + row * h, h, h), false).box;
    };
    // Counts the pixels that differ from the background, so 0 means nothing was drawn there.
    auto marked = [&](const wxRect& area) {
        return CountIf(image, area, [&](const wxColour& c) { return c != background; });
    };
    EXPECT_GT(marked(button(0)), 3) << "collapsed";
    EXPECT_GT(marked(button(1)), 3) << "expanded";
    EXPECT_FALSE(SamePixels(image, button(0), button(1))) << "the two states look different";
    EXPECT_EQ(marked(button(7)), 0) << "an item without children has no button";

    // Level 2 rows with check boxes: the frame after the indent and margin.
    auto frame = [&](int row) {
        // The cell starts after two row heights of indent and one margin, and ends one margin
        // before the column does. With a row height of 20 and a margin of 4 it runs from x 44 for
        // 152 pixels, up to 196 of 200. The frame must be computed from the same cell the control
        // uses, or the counts would look at the wrong pixels.
        const int margin = r->GetCellMargin();
        const wxRect cell(2 * h + margin, top + row * h, 200 - 2 * h - 2 * margin, h);
        return CReportCtrlGeometry::CheckFrame(cell, r->GetCheckSize());
    };
    for (int i = 0; i < 5; ++i) {
        const wxRect box = frame(2 + i);
        // The frame itself must be there for all five values, with or without a cross.
        EXPECT_GT(marked(box), 10) << "check " << checks[i];
        const int red = CountIf(image, box, Reddish);
        if (checks[i] == 2 || checks[i] == 3) EXPECT_GT(red, 8) << "a red cross on check " << checks[i];
        else EXPECT_EQ(red, 0) << "no cross on check " << checks[i];
    }
    // Rows 2 and 3 have the check values 0 and 1.
    EXPECT_FALSE(SamePixels(image, frame(2), frame(3))) << "checked differs from unchecked";
    // Row 6 has the value 9 and must match row 2, which has 0, pixel for pixel.
    EXPECT_TRUE(SamePixels(image, frame(2), frame(6))) << "value 9 is a plain box";
}

}  // namespace
