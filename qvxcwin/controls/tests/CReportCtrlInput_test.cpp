// Hit testing, the mouse, the keys, the wheel and both scroll bars of the
// report control, without a window: rows of 10 pixels under a 21-pixel
// header, 27 whole rows to a page.
#include <gtest/gtest.h>

#include <wx/defs.h>

#include "qvxcwin/controls/tests/report_fixture.h"

namespace {

// The middle of a row on the page, 50 pixels into the column shown at the
// position.
wxPoint At(RecordingReport& r, int row, int position = 0) {
    // The row counts from the top row, so after a scroll the point moves with the rows: row 4 with
    // top row 3 is 15 pixels below the top. All rows are taken to have the plain height, which a
    // preview strip would upset. A row past the end gives a point below the rows.
    const int y = r.GetRowsArea().y + (row - r.GetTopIndex()) * r.GetRowHeight() + r.GetRowHeight() / 2;
    // The column is found by its shown position, and the horizontal scroll is taken off to get
    // from column to window coordinates.
    return {position * 100 + 50 - r.GetHScrollPos(), y};
}

std::vector<int> Selected(RecordingReport& r) { return r.GetSelectedRows(); }

TEST(ReportHitTest, FindsRowCellAndPart) {
    ReportFixture f(RCS_TREEITEMS, 3);
    // Width and height share one number, 16 bits each. A box of 8 pixels fits into the rows of 10.
    f.r.SetProperty(RCP_CHECKSIZE, 8 | (8 << 16));
    ReportTreeNode* a = f.r.InsertTreeItem("a", -1, -1, -1, -1, RCTI_ROOT, RCTI_LAST);
    f.r.InsertTreeItem("a1", -1, 1, -1, -1, a, RCTI_LAST);
    f.r.InsertTreeItem("group", -1, -1, -1, -1, RCTI_ROOT, RCTI_LAST, 2);
    f.r.SetItemText(0, 1, "one");
    // Expanding makes "a1" a row of its own, so the rows are "a", "a1" and the group, in that
    // order.
    f.r.ExpandAll(RCTI_ROOT, 1);
    const int top = f.r.GetRowsArea().y;
    struct Case {
        wxPoint point;
        uint32_t flags;
        int item, subItem, row, header;
    } cases[] = {
        // Row 0 "a" at level 1: its button is the first 10 pixels.
        {{5, top + 5}, RCHT_ONTREEBUTTON, 0, 0, 0, 0},
        {{15, top + 5}, RCHT_ONTEXT, 0, 0, 0, 0},
        {{97, top + 5}, RCHT_NOWHERE, 0, 0, 0, 0},  // right margin
        {{150, top + 5}, RCHT_ONTEXT, 0, 1, 0, 1},
        // Row 1 "a1" at level 2 with a check box: no button, then the box.
        {{24, top + 15}, RCHT_ONCHECK, 1, 0, 1, 0},
        {{40, top + 15}, RCHT_ONTEXT, 1, 0, 1, 0},
        // The group row spans every column.
        {{250, top + 25}, RCHT_ONTEXT, 2, 2, 2, 0},
        // Below the rows, right of the columns, outside the control.
        {{50, top + 100}, RCHT_NOWHERE, -2, -1, -2, -1},
        {{350, top + 5}, RCHT_NOWHERE, -2, -1, -2, -1},
        {{50, 5}, RCHT_ABOVE, -2, -1, -2, -1},
        {{-3, 400}, RCHT_BELOW | RCHT_TOLEFT, -2, -1, -2, -1},
        {{420, top + 5}, RCHT_TORIGHT, -2, -1, -2, -1},
    };
    // The expected values tell several kinds of miss apart. With no row hit, item and row are -2
    // and the column values -1. Outside the control the flags name the side, and they combine:
    // (-3, 400) is both below and to the left. For the group row the header index is 0 although x
    // 250 lies in the third column.
    for (const Case& c : cases) {
        ReportHitTestInfo hit;
        hit.point = c.point;
        EXPECT_EQ(f.r.HitTest(&hit), c.item) << c.point.x << "," << c.point.y;
        EXPECT_EQ(hit.flags, c.flags) << c.point.x << "," << c.point.y;
        EXPECT_EQ(hit.subItem, c.subItem) << c.point.x << "," << c.point.y;
        EXPECT_EQ(hit.row, c.row) << c.point.x << "," << c.point.y;
        EXPECT_EQ(hit.headerIndex, c.header) << c.point.x << "," << c.point.y;
    }
    // With no structure to fill the answer is -1, not the -2 of a miss. The new-item row also has
    // the number -1, so a caller cannot tell them apart by the result.
    EXPECT_EQ(f.r.HitTest(nullptr), -1);
    // Scrolled 30 pixels right, the same cell is 30 pixels further left.
    f.r.ApplyColumnWidth(2, 400);
    f.r.UpdateScrollBar(0, 30);
    ReportHitTestInfo hit;
    // Window x 125 is 155 in the columns, which falls in column 1 (100 to 199). The rectangle
    // comes back in window coordinates, so its left edge is 100 - 30 = 70.
    hit.point = {125, top + 5};
    f.r.HitTest(&hit);
    EXPECT_EQ(hit.subItem, 1);
    EXPECT_EQ(hit.rect, wxRect(70, top, 100, 10));
}

TEST(ReportHitTest, PreviewStripAndNewItemRow) {
    ReportFixture f(RCS_NEWITEMROW);
    f.Fill(3);
    ReportItemInfo w;
    w.item = 0;
    w.mask = RCIF_PREVIEW;
    // Row 0 now takes 10 + 12 = 22 pixels. An offset of 15 is in the strip and still belongs to
    // item 0, while 25 is past it in row 1.
    w.preview = 12;
    f.r.SetItem(&w);
    const wxRect rows = f.r.GetRowsArea();
    ReportHitTestInfo hit;
    hit.point = {20, rows.y + 15};
    EXPECT_EQ(f.r.HitTest(&hit), 0);
    EXPECT_EQ(hit.flags, RCHT_ONPREVIEW);
    hit.point = {20, rows.y + 25};
    EXPECT_EQ(f.r.HitTest(&hit), 1) << "row 1 starts below the strip";
    hit.point = {20, f.r.GetNewItemRowRect().y + 2};
    EXPECT_EQ(f.r.HitTest(&hit), -1);
    EXPECT_EQ(hit.flags, RCHT_ONNEWITEMROW | RCHT_ONTEXT);
    EXPECT_EQ(hit.row, -1);
    // GetBottom of a wxRect is the last line inside it, so this point is still within the new-item
    // row's rectangle and yet hits no row.
    hit.point = {20, f.r.GetNewItemRowRect().GetBottom() - 1};
    EXPECT_EQ(f.r.HitTest(&hit), -2) << "the band under the new-item row";
}

TEST(ReportMouse, ClicksWithShiftAndControl) {
    struct Case {
        const char* name;
        uint32_t style;
        std::vector<std::pair<int, uint32_t>> clicks;  // row, keys
        std::vector<int> selected;
        // The anchor is the fixed end of a Shift range. It is not always a selected row: toggling
        // row 1 off with Control leaves the anchor on it, and a click below the rows clears the
        // selection but keeps the anchor.
        int anchor;
    } cases[] = {
        {"plain", 0, {{2, 0}, {4, 0}}, {4}, 4},
        {"shift without anchor starts at row 0", 0, {{3, MK_SHIFT}}, {0, 1, 2, 3}, 0},
        {"shift from the last plain click", 0, {{5, 0}, {2, MK_SHIFT}}, {2, 3, 4, 5}, 5},
        {"control toggles", 0, {{1, 0}, {3, MK_CONTROL}, {1, MK_CONTROL}}, {3}, 1},
        {"shift and control extend", 0, {{1, 0}, {3, MK_CONTROL}, {6, MK_SHIFT | MK_CONTROL}}, {1, 3, 4, 5, 6}, 6},
        {"single: shift selects the row", RCS_SINGLESELECT, {{1, 0}, {4, MK_SHIFT}}, {4}, 1},
        {"single: control clears the others", RCS_SINGLESELECT, {{1, 0}, {4, MK_CONTROL}}, {4}, 4},
        {"below the rows clears", 0, {{1, 0}, {50, 0}}, {}, 1},
    };
    for (const Case& c : cases) {
        ReportFixture f(c.style);
        f.Fill(10);
        // The clicks build on each other. With Shift and Control: row 1 is selected, Control adds
        // row 3 and moves the anchor there, and the last click adds 3 to 6 without clearing row 1.
        // The anchor then moves on to 6, whereas Shift alone leaves it where it was.
        for (auto [row, keys] : c.clicks) f.r.OnLButtonDown(keys, At(f.r, row));
        EXPECT_EQ(Selected(f.r), c.selected) << c.name;
        EXPECT_EQ(f.r.GetAnchorRow(), c.anchor) << c.name;
        // The click gives the control the focus whatever it selects, even when it lands below the
        // rows.
        EXPECT_TRUE(f.r.HasFocus()) << c.name;
    }
}

TEST(ReportMouse, ParentRefusalsAndTreeButtons) {
    ReportFixture f;
    f.Fill(5);
    f.r.answer = [](ReportNMHDR& r) { return r.code == RCN_LBUTTONDOWN || r.code == RCN_RBUTTONDOWN ? 1 : 0; };
    // True means the control did nothing itself and leaves the message to default processing;
    // false means it handled the click.
    EXPECT_TRUE(f.r.OnLButtonDown(0, At(f.r, 2))) << "refused: default processing";
    EXPECT_TRUE(f.r.OnRButtonDown(0, At(f.r, 2)));
    EXPECT_TRUE(Selected(f.r).empty());
    f.r.answer = nullptr;
    EXPECT_FALSE(f.r.OnRButtonDown(0, At(f.r, 2)));
    EXPECT_EQ(Selected(f.r), std::vector<int>{2});
    f.r.OnRButtonDown(MK_CONTROL, At(f.r, 3));
    EXPECT_EQ(Selected(f.r), std::vector<int>{2}) << "a right click with Control changes nothing";
    // The parent is told of the right click and its row even though the selection did not change.
    auto notes = f.r.Notes(RCN_RBUTTONDOWN);
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.back().item, 3);

    TreeFixture t;
    ReportTreeNode* a = t.Add("a");
    t.Add("a1", a);
    t.Add("b");
    // "a" is still collapsed, so row 1 is "b". Expanding "a" moves "b" to row 2, and the focus and
    // selection have to follow the item, not the row number.
    t.r.SelectItems(1, 1, true, false, false, false);  // "b"
    const wxPoint button(5, t.r.GetRowsArea().y + 5);
    t.r.OnLButtonDown(0, button);
    EXPECT_EQ(t.RowTexts(), (std::vector<wxString>{"a", "a1", "b"})) << "expanded";
    EXPECT_EQ(t.FocusText(), "b") << "the selection stays";
    EXPECT_EQ(t.r.Count(RCN_ITEMEXPANDED), 1);
    // The same notification asks before a collapse as well as before an expansion, so refusing it
    // here keeps the expanded item open.
    t.r.answer = [](ReportNMHDR& r) { return r.code == RCN_ITEMEXPANDING ? 1 : 0; };
    t.r.OnLButtonDown(0, button);
    EXPECT_EQ(t.r.GetRowCount(), 3) << "refused: not collapsed";
    EXPECT_EQ(t.FocusText(), "a") << "but clicked as a row";
    t.r.answer = nullptr;
    // This point is 50 pixels into the row, past the button, so the double click on the text
    // itself collapses the item.
    t.r.OnLButtonDblClk(0, At(t.r, 0));
    EXPECT_EQ(t.r.GetRowCount(), 2) << "a double click toggles";
}

TEST(ReportWheel, NotchesBecomeLinesOrPages) {
    struct Case {
        int lines;
        int rotation;
        std::vector<int> posted;
    } cases[] = {
        {1, 60, {}},
        {3, 40, {SB_LINEUP}},  // rotation x lines / 120
        {3, 120, {SB_LINEUP, SB_LINEUP, SB_LINEUP}},
        {3, -240, std::vector<int>(6, SB_LINEDOWN)},
        {1, -120, {SB_LINEDOWN}},
        {-1, -120, {SB_PAGEDOWN}},
        {-1, 360, {SB_PAGEUP, SB_PAGEUP, SB_PAGEUP}},
        {-1, 100, {}},
    };
    // A full notch is 120, and fractions are dropped: 60 x 1 / 120 gives no line, 40 x 3 / 120
    // gives one. Lines of -1 stand for a page per notch, so 360 makes three pages and 100 none. A
    // positive rotation goes up.
    for (const Case& c : cases) {
        struct Lines : RecordingReport {
            int lines = 3;
            // The override replaces the system's wheel setting, so the expected numbers hold on
            // every machine.
            int GetWheelScrollLines() const override { return lines; }
        };
        Lines r;
        r.lines = c.lines;
        r.LayoutControl(400, 300);
        r.Initialize();
        r.OnMouseWheel(c.rotation);
        EXPECT_EQ(r.postedScrolls, c.posted) << c.lines << " " << c.rotation;
    }
    ReportFixture f;
    f.Fill(100);
    // The requests posted for one notch are carried out here: three lines down, and the opposite
    // notch takes them back.
    f.r.OnMouseWheel(-120);
    EXPECT_EQ(f.r.GetTopIndex(), 3);
    f.r.OnMouseWheel(120);
    EXPECT_EQ(f.r.GetTopIndex(), 0);
}

TEST(ReportKeys, ArrowsSpaceAndModifiers) {
    struct Key {
        int key;
        bool shift = false;
        bool control = false;
    };
    struct Case {
        const char* name;
        uint32_t style;
        int focusBefore;  // -3: as constructed
        std::vector<Key> keys;
        int focus;
        std::vector<int> selected;
    } cases[] = {
        {"down without focus row", 0, -2, {{WXK_DOWN}}, 0, {0}},
        {"down to the new-item row", RCS_NEWITEMROW, -2, {{WXK_DOWN}}, -1, {-1}},
        {"down from construction", 0, -3, {{WXK_DOWN}, {WXK_DOWN}}, 1, {1}},
        {"up on row 0", 0, 0, {{WXK_UP}}, 0, {0}},
        {"up on row 0 to the new-item row", RCS_NEWITEMROW, 0, {{WXK_UP}}, -1, {-1}},
        {"down at the end", 0, 9, {{WXK_DOWN}}, 9, {9}},
        {"shift extends from the anchor", 0, 2, {{WXK_DOWN, true}, {WXK_DOWN, true}}, 4, {2, 3, 4}},
        {"control moves the focus only", 0, 2, {{WXK_DOWN, false, true}, {WXK_DOWN, false, true}}, 4, {2}},
        {"space toggles with control", 0, 2,
         {{WXK_DOWN, false, true}, {WXK_SPACE, false, true}, {WXK_DOWN, false, true}, {WXK_SPACE, false, true}},
         4, {2, 3, 4}},
        {"space without a focus row", 0, -2, {{WXK_SPACE}}, -2, {}},
        {"end selects the last", 0, 2, {{WXK_END}}, 9, {9}},
        {"shift home from the anchor", 0, 5, {{WXK_HOME, true}}, 0, {0, 1, 2, 3, 4, 5}},
        {"page down to the last whole row", 0, 0, {{WXK_PAGEDOWN}}, 9, {9}},
    };
    for (const Case& c : cases) {
        ReportFixture f(c.style);
        f.Fill(10);
        // The two ways in differ in what they leave behind: the click sets focus, selection and
        // anchor on one row, while -2 leaves no focus row. Anything else keeps the state of a new
        // control.
        if (c.focusBefore >= 0) {
            f.r.SelectItems(c.focusBefore, c.focusBefore, true, false, false, false);
            f.r.OnLButtonDown(0, At(f.r, c.focusBefore));
        } else if (c.focusBefore == -2) {
            f.r.SetFocusedCell(-2, -1);
        }
        // The keys run in sequence on one control. In the Control and Space case the focus goes
        // from 2 to 3, Space adds 3, the focus goes on to 4 and Space adds 4. Row 2 stays selected
        // because Control with an arrow does not touch the selection.
        for (const Key& k : c.keys) f.r.OnKeyDown(k.key, 0, k.shift, k.control);
        EXPECT_EQ(f.r.GetFocusedRow(), c.focus) << c.name;
        EXPECT_EQ(Selected(f.r), c.selected) << c.name;
    }
}

TEST(ReportKeys, PagesScrollAtTheEdgeOfThePage) {
    ReportFixture f;
    f.Fill(100);
    f.r.OnKeyDown(WXK_DOWN, 0, false, false);
    // The focus is not yet on the last whole row, so the key moves it there, row 0 + 27 - 1 = 26,
    // without scrolling.
    f.r.OnKeyDown(WXK_PAGEDOWN, 0, false, false);
    EXPECT_EQ(f.r.GetFocusedRow(), 26) << "the last whole row of the page";
    EXPECT_EQ(f.r.GetTopIndex(), 0);
    // Now the focus is at the edge, so the page turns: the top goes to 27 and the focus to 27 + 26
    // = 53.
    f.r.OnKeyDown(WXK_PAGEDOWN, 0, false, false);
    EXPECT_EQ(f.r.GetTopIndex(), 27);
    EXPECT_EQ(f.r.GetFocusedRow(), 53);
    f.r.OnKeyDown(WXK_PAGEUP, 0, false, false);
    EXPECT_EQ(f.r.GetFocusedRow(), 27) << "first the top of the page";
    // The plain PageUp before it set the anchor to 27. With Shift the page scrolls up to row 0 and
    // the range 0 to 27 has 28 rows.
    f.r.OnKeyDown(WXK_PAGEUP, 0, true, false);
    EXPECT_EQ(f.r.GetTopIndex(), 0);
    EXPECT_EQ(f.r.GetFocusedRow(), 0);
    EXPECT_EQ(Selected(f.r).size(), 28u) << "shift: from the anchor at row 27";
    f.r.OnKeyDown(WXK_END, 0, false, false);
    EXPECT_EQ(f.r.GetFocusedRow(), 99);
    // The last page starts at 100 - 27 = 73.
    EXPECT_EQ(f.r.GetTopIndex(), 73);
    f.r.OnKeyDown(WXK_UP, 0, false, false);
    EXPECT_EQ(f.r.GetTopIndex(), 73);
    // The focus is on 98 after the single step up, so 26 more steps end on 72, one above the top
    // row, and the page scrolls by that one row.
    for (int i = 0; i < 26; ++i) f.r.OnKeyDown(WXK_UP, 0, false, false);
    EXPECT_EQ(f.r.GetFocusedRow(), 72);
    EXPECT_EQ(f.r.GetTopIndex(), 72) << "the focus row is kept in view";
    // An empty list: the page keys find no row to select.
    ReportFixture e;
    e.r.OnKeyDown(WXK_PAGEDOWN, 0, false, false);
    e.r.OnKeyDown(WXK_END, 0, false, false);
    EXPECT_EQ(e.r.GetFirstSelectedItem(), -2);
}

TEST(ReportKeys, ParentSeesEveryKeyAndMayTakeIt) {
    ReportFixture f;
    f.Fill(3);
    // The data goes along with the notification, so the parent can tell the item without asking
    // for it.
    f.r.SetItemData(1, 77);
    f.r.OnLButtonDown(0, At(f.r, 1));
    f.r.answer = [](ReportNMHDR& r) { return r.code == RCN_KEYDOWN ? 1 : 0; };
    // The note is sent before the control acts on the key. The parent's nonzero answer stops the
    // move, and the focus stays on row 1.
    EXPECT_TRUE(f.r.OnKeyDown(WXK_DOWN, 0, false, false));
    EXPECT_EQ(f.r.GetFocusedRow(), 1);
    const ReportNote note = f.r.Notes(RCN_KEYDOWN).back();
    EXPECT_EQ(note.item, 1);
    EXPECT_EQ(note.data, 77u);
    f.r.answer = nullptr;
    EXPECT_TRUE(f.r.OnKeyDown(WXK_ESCAPE, 0, false, false)) << "Esc: default processing";
    EXPECT_TRUE(f.r.OnKeyDown('A', 0, false, false)) << "other keys: default processing";
    EXPECT_FALSE(f.r.OnKeyDown(WXK_UP, 0, false, false));
}

TEST(ReportKeys, TreeLeftAndRight) {
    TreeFixture t;
    ReportTreeNode* a = t.Add("a");
    t.Add("a1", a);
    t.Add("b");
    t.r.OnKeyDown(WXK_DOWN, 0, false, false);
    EXPECT_EQ(t.FocusText(), "a");
    // Right has two meanings: on a collapsed item it expands, on an expanded one it goes to the
    // first child. Left mirrors this: from a child without children it goes to the parent, and on
    // an expanded item it collapses.
    t.r.OnKeyDown(WXK_RIGHT, 0, false, false);
    EXPECT_EQ(t.RowTexts(), (std::vector<wxString>{"a", "a1", "b"})) << "expanded";
    t.r.OnKeyDown(WXK_RIGHT, 0, false, false);
    EXPECT_EQ(t.FocusText(), "a1") << "into the first child";
    t.r.OnKeyDown(WXK_LEFT, 0, false, false);
    EXPECT_EQ(t.FocusText(), "a") << "back to the parent";
    EXPECT_EQ(Selected(t.r), std::vector<int>{0});
    t.r.OnKeyDown(WXK_LEFT, 0, false, false);
    EXPECT_EQ(t.RowTexts(), (std::vector<wxString>{"a", "b"})) << "collapsed";
}

TEST(ReportKeys, CellFocusSkipsColumnsThatTakeNoFocus) {
    ReportFixture f(RCS_CELLFOCUS, 4);
    ReportColumnInfo c;
    c.caption = "C2";
    c.width = 100;
    c.format = RCF_NOFOCUS;
    f.r.RedefineColumn(2, &c);
    f.Fill(3);
    f.r.OnLButtonDown(0, At(f.r, 1, 1));
    int column = -1;
    EXPECT_EQ(f.r.GetFocusedRow(&column), 1);
    EXPECT_EQ(column, 1);
    f.r.OnKeyDown(WXK_RIGHT, 0, false, false);
    f.r.GetFocusedRow(&column);
    EXPECT_EQ(column, 3) << "column 2 is skipped";
    f.r.OnKeyDown(WXK_RIGHT, 0, false, false);
    f.r.GetFocusedRow(&column);
    EXPECT_EQ(column, 3) << "stays at the last";
    f.r.OnKeyDown(WXK_LEFT, 0, false, false);
    f.r.GetFocusedRow(&column);
    EXPECT_EQ(column, 1);
    f.r.OnKeyDown(WXK_LEFT, 0, false, false);
    f.r.OnKeyDown(WXK_LEFT, 0, false, false);
    f.r.GetFocusedRow(&column);
    // Moving left past the first column leaves the focus on the row with no column, shown as -1.
    EXPECT_EQ(column, -1);
    EXPECT_FALSE(f.r.SetFocusedCell(0, 2)) << "refused for a no-focus column";
    // Row 5 does not exist among three rows, so this is refused for the row and not for the
    // column.
    EXPECT_FALSE(f.r.SetFocusedCell(5, 1));
    EXPECT_TRUE(f.r.SetFocusedCell(2, 3));
    EXPECT_EQ(f.r.GetRowState(2) & RCIS_FOCUSED, RCIS_FOCUSED);
}

TEST(ReportScroll, VerticalRequests) {
    struct Case {
        int from;
        int code;
        int track;
        int top;
    } cases[] = {
        {0, SB_LINEUP, 0, 0},      {5, SB_LINEUP, 0, 4},        {0, SB_LINEDOWN, 0, 1},
        {73, SB_LINEDOWN, 0, 73},  {0, SB_PAGEDOWN, 0, 27},     {60, SB_PAGEDOWN, 0, 73},
        {60, SB_PAGEUP, 0, 33},    {10, SB_PAGEUP, 0, 0},       {0, SB_BOTTOM, 0, 73},
        {50, SB_TOP, 0, 0},        {0, SB_THUMBTRACK, 40, 40},  {0, SB_THUMBPOSITION, 90, 73},
        {20, SB_ENDSCROLL, 0, 20},
    };
    // The highest top row is 100 - 27 = 73, and requests past either end stop there or at 0: 60 +
    // 27 becomes 73, 10 - 27 becomes 0, and a thumb at 90 is brought back to 73. The end of a
    // scroll changes nothing.
    for (const Case& c : cases) {
        ReportFixture f;
        f.Fill(100);
        f.r.UpdateScrollBar(1, c.from);
        f.r.OnVScroll(c.code, c.track);
        EXPECT_EQ(f.r.GetTopIndex(), c.top) << c.from << " " << c.code;
        EXPECT_EQ(f.r.bars[1].position, c.top);
        // The range runs to the last row, not to the last top row. With a page of 27 the bar
        // itself stops at 99 - 27 + 1 = 73.
        EXPECT_EQ(f.r.bars[1].maximum, 99);
    }
    ReportFixture few;
    few.Fill(5);
    few.r.OnVScroll(SB_BOTTOM);
    EXPECT_EQ(few.r.GetTopIndex(), 0);
    EXPECT_EQ(few.r.bars[1].maximum, 0) << "everything fits: no range";
}

TEST(ReportScroll, HorizontalRequestsAndTheHeader) {
    struct Case {
        int from;
        int code;
        int track;
        int position;
    } cases[] = {
        {0, SB_LINERIGHT, 0, 50}, {100, SB_LINELEFT, 0, 50}, {20, SB_LINELEFT, 0, 0},
        {0, SB_PAGERIGHT, 0, 200}, {300, SB_PAGELEFT, 0, 0}, {0, SB_RIGHT, 0, 200},
        {100, SB_LEFT, 0, 0},     {0, SB_THUMBTRACK, 120, 120},
    };
    // The furthest position is 600 - 400 = 200. A line is 50 pixels and a page the full 400, so
    // one page reaches either end. The start at 300 is already brought down to 200 before the page
    // goes left.
    for (const Case& c : cases) {
        ReportFixture f(0, 6);  // 600 pixels of columns in 400
        f.r.UpdateScrollBar(0, c.from);
        f.r.OnHScroll(c.code, c.track);
        EXPECT_EQ(f.r.GetHScrollPos(), c.position) << c.from << " " << c.code;
        EXPECT_EQ(f.r.bars[0].maximum, 599);
        EXPECT_EQ(f.r.bars[0].page, 400);
        // The header is as wide as all the columns and is shifted left by the scroll position,
        // which keeps its captions above their cells.
        EXPECT_EQ(f.r.headerPlace, wxRect(-c.position, 0, 600, f.r.GetHeaderRect().height));
    }
    ReportFixture f(RCS_NOHEADER, 2);
    f.r.UpdateScrollBar(0, 50);
    EXPECT_EQ(f.r.GetHScrollPos(), 0) << "the columns fit";
    EXPECT_FALSE(f.r.headerShown);
}

TEST(ReportScroll, KeepingRowsAndColumnsInView) {
    ReportFixture f(0, 6);
    f.Fill(100);
    EXPECT_TRUE(f.r.EnsureVisible(50, true));
    // The row below the page is brought in with the least scrolling: 50 - 27 + 1 = 24. A row above
    // the page, such as 3 further down, becomes the top row instead.
    EXPECT_EQ(f.r.GetTopIndex(), 24) << "row 50 ends the page";
    EXPECT_TRUE(f.r.EnsureVisible(30, true));
    EXPECT_EQ(f.r.GetTopIndex(), 24) << "already on the page";
    EXPECT_TRUE(f.r.EnsureVisible(3, true));
    EXPECT_EQ(f.r.GetTopIndex(), 3);
    EXPECT_TRUE(f.r.IsItemVisible(29, true));
    // Rows 3 to 29 are the 27 whole ones. Row 30 shows just its upper part, which counts when the
    // second argument is false.
    EXPECT_FALSE(f.r.IsItemVisible(30, true));
    EXPECT_TRUE(f.r.IsItemVisible(30, false)) << "partly shown";
    // The next page starts with the row that was cut off, 3 + 27 = 30, so no row is skipped.
    f.r.PageDown();
    EXPECT_EQ(f.r.GetTopIndex(), 30);
    f.r.PageUp();
    EXPECT_EQ(f.r.GetTopIndex(), 3);
    f.r.EnsureColumnVisible(5);
    // Column 5 ends at 600, so the view moves until that is the right edge: 600 - 400 = 200.
    // Column 1 then lies to the left of the view and is brought to its left edge, 100.
    EXPECT_EQ(f.r.GetHScrollPos(), 200);
    f.r.EnsureColumnVisible(1);
    EXPECT_EQ(f.r.GetHScrollPos(), 100);
    // No column has the number -1, so the position must not change.
    f.r.EnsureColumnVisible(-1);
    EXPECT_EQ(f.r.GetHScrollPos(), 100);
}

}  // namespace
