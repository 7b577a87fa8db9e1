/*
 * Drives a header model through a fixture built from a list of item widths and checks item order,
 * hit tests, drawing geometry, column fitting and mouse handling. Tests call the model directly or
 * send Press, Move and Release, then compare its state with what h.rec has recorded, such as
 * notes, marker, capture and cursor. h.rec also feeds the model: parent width, drop target
 * rectangle and the answers to notes have to be set before the call that depends on them.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "qvxcwin/controls/tests/header_fixture.h"

namespace {

// An item's number and its display position are separate: inserting and deleting change both, and
// the extra record has to follow the number.
TEST(FlatHeaderItems, OrderRectanglesAndRecordsFollowInsertAndDelete) {
    HeaderFixture h({50, 60, 70});
    EXPECT_EQ(h.model.GetOrderArray(), (std::vector<int>{0, 1, 2}));
    FlatHeaderItem it;
    it.mask = HDI_WIDTH | HDI_ORDER | HDI_LPARAM;
    it.width = 40;
    it.order = 0;
    it.lParam = 9;
    // Past the end: at the end, as its record.
    EXPECT_EQ(h.model.InsertItem(99, it), 3);
    // The new item gets number 3 but asks for order 0, so it is displayed first.
    EXPECT_EQ(h.model.GetOrderArray(), (std::vector<int>{3, 0, 1, 2}));
    h.SetEx(3, FHI_TOOLTIP, 0, 0);
    EXPECT_EQ(h.model.GetItemExStyle(3), FHI_TOOLTIP);
    wxRect r;
    ASSERT_TRUE(h.model.GetItemRect(1, r));
    // Item 1 now starts after item 3 (40 wide) and item 0 (50 wide), at 90.
    EXPECT_EQ(r, wxRect(90, 0, 60, 20));
    EXPECT_EQ(h.model.InsertItem(-1, it), -1);
    EXPECT_EQ(h.model.GetItemCount(), 4);

    EXPECT_TRUE(h.model.DeleteItem(0));
    // Numbers above the deleted one drop by one: {3, 0, 1, 2} loses 0 and becomes {2, 0, 1}.
    EXPECT_EQ(h.model.GetOrderArray(), (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(h.model.GetItemExStyle(2), FHI_TOOLTIP) << "records move with their items";
    EXPECT_THROW(h.model.DeleteItem(3), std::out_of_range);
    // An order that names an item twice is refused; a real permutation is taken.
    EXPECT_FALSE(h.model.SetOrderArray({0, 0, 1}));
    EXPECT_TRUE(h.model.SetOrderArray({1, 2, 0}));
}

TEST(FlatHeaderItems, HitTestFindsItemsDividersAndOutside) {
    // Item 0 covers x 0 to 49, item 1 is empty at 50 and item 2 runs from 50 to 109. A divider is
    // also hit a few pixels beside its edge, so 112 still belongs to item 2. The header is 20
    // high, which puts y 20 below it.
    HeaderFixture h({50, 0, 60});
    struct Case {
        wxPoint p;
        uint32_t flags;
        int item;
    } cases[] = {
        {{10, 5}, HHT_ONHEADER, 0},
        {{47, 5}, HHT_ONDIVIDER, 0},
        {{52, 5}, HHT_ONDIVOPEN, 1},  // right of a divider before an empty item
        {{80, 5}, HHT_ONHEADER, 2},
        {{112, 5}, HHT_ONDIVIDER, 2},
        {{200, 5}, HHT_NOWHERE, -1},
        {{10, -1}, HHT_ABOVE, -1},
        {{10, 20}, HHT_BELOW, -1},
        {{-3, 5}, HHT_TOLEFT, -1},
    };
    for (const Case& c : cases) {
        FlatHeaderHitTest hit;
        hit.pt = c.p;
        // The call answers twice: the item as its result and the kind of hit in the flags of the
        // structure passed in.
        EXPECT_EQ(h.model.HitTest(hit), c.item) << c.p.x << "," << c.p.y;
        EXPECT_EQ(hit.flags, c.flags) << c.p.x << "," << c.p.y;
    }
}

TEST(FlatHeaderRecords, SetItemExAppliesWidthRules) {
    HeaderFixture h({100, 100, 100});
    // Content width: spacing, text (7 px a character here), spacing; with
    // room for the sort mark its width and one more spacing.
    h.SetEx(0, FHI_CONTENT_WIDTH, 0, 0);
    // The text is two characters long, 14 pixels, which gives 26 with the spacing on both sides.
    EXPECT_EQ(h.Width(0), 6 + 14 + 6);
    h.SetEx(0, FHI_CONTENT_WIDTH | FHI_SORT_ROOM, 0, 0);
    // The sort mark adds 8 pixels and one more spacing of 6, giving 40.
    EXPECT_EQ(h.Width(0), 6 + 8 + 6 + 14 + 6);
    // The last two arguments are minimum and maximum, 0 meaning no limit. A minimum of 150 widens
    // the item at once; the next call drops that minimum and its maximum of 80 narrows the item.
    h.SetEx(1, 0, 150, 0);
    EXPECT_EQ(h.Width(1), 150);
    h.SetEx(1, 0, 0, 80);
    EXPECT_EQ(h.Width(1), 80);
    // A fixed-width item keeps its width and reports it as both limits.
    h.SetEx(2, FHI_FIXED_WIDTH, 150, 0);
    EXPECT_EQ(h.Width(2), 100);
    HDITEMEX ex;
    ASSERT_TRUE(h.model.GetItemEx(2, &ex));
    EXPECT_EQ(ex.minWidth, 100);
    EXPECT_EQ(ex.maxWidth, 100);

    // Bad indices are not answered alike. SetItemEx returns false for both; GetItemEx returns
    // false past the end but throws for -1; GetItemExStyle throws past the end, where
    // SetItemExStyle returns false and throws only for -1. Callers may depend on each of these
    // answers.
    EXPECT_FALSE(h.model.SetItemEx(3, &ex));
    EXPECT_FALSE(h.model.SetItemEx(-1, &ex));
    EXPECT_FALSE(h.model.GetItemEx(3, &ex));
    EXPECT_THROW(h.model.GetItemEx(-1, &ex), std::out_of_range);
    EXPECT_THROW(h.model.GetItemExStyle(3), std::out_of_range);
    EXPECT_FALSE(h.model.SetItemExStyle(3, 0));
    EXPECT_THROW(h.model.SetItemExStyle(-1, 0), std::out_of_range);
    EXPECT_TRUE(h.model.SetItemExStyle(2, FHI_NO_DRAG_OUT));
    EXPECT_EQ(h.Width(2), 100) << "a new style alone applies nothing";
}

TEST(FlatHeaderProperties, CodesOneToSevenOnly) {
    HeaderFixture h({100});
    EXPECT_TRUE(h.model.SetProperty(FHP_SPACING, 10));
    EXPECT_EQ(h.model.GetSpacing(), 10);
    // The size is packed into one value, height in the upper 16 bits and width in the lower.
    EXPECT_TRUE(h.model.SetProperty(FHP_SORT_MARK_SIZE, (12u << 16) | 10u));
    EXPECT_EQ(h.model.GetSortMarkSize(), wxSize(10, 12));
    // Only the low 16 bits of the cursor value are kept.
    EXPECT_TRUE(h.model.SetProperty(FHP_DROP_CURSOR, 0x12345));
    EXPECT_EQ(h.model.GetDropCursor(), 0x2345);
    // The codes just outside the range on both sides are refused.
    EXPECT_FALSE(h.model.SetProperty(0, 1));
    EXPECT_FALSE(h.model.SetProperty(8, 1));
}

TEST(FlatHeaderLayout, StaticBorderAndFixedHeight) {
    HeaderFixture h({100});
    wxRect area(0, 0, 300, 200);
    // Layout returns the header's place and cuts the same height off the area passed in: 200
    // becomes 21 and 179.
    wxRect place = h.model.Layout(area);
    EXPECT_EQ(place, wxRect(0, 0, 300, 21));
    EXPECT_EQ(area, wxRect(0, 21, 300, 179));
    h.model.SetProperty(FHP_STATIC_BORDER, 1);
    h.model.SetHeaderHeight(30);
    area = wxRect(0, 0, 300, 200);
    place = h.model.Layout(area);
    // With the static border on, the header is placed 2 pixels wider than the area, and the height
    // set by hand replaces the default.
    EXPECT_EQ(place, wxRect(0, 0, 302, 30));
    EXPECT_EQ(area.y, 30) << "the area starts under the header as it is placed";
    EXPECT_EQ(h.model.GetHeaderHeight(), 30);
}

// The parts of one item in a rectangle already narrowed by the spacing.
TEST(FlatHeaderDrawing, PartsKeepTheirSpacingAndTheSortMark) {
    HeaderFixture h({100});
    FlatHeaderItem item;
    item.mask = HDI_ALL;
    item.text = "Abc";  // 21 px
    // The 100 pixel item less a spacing of 6 at each end.
    const wxRect rect(6, 0, 88, 20);
    struct Case {
        uint32_t format;
        bool sort;
        int spacing;
        wxRect text;
        bool mark;
        wxPoint markAt;
    } cases[] = {
        {HDF_STRING | HDF_LEFT, false, 6, {6, 0, 88, 20}, false, {}},
        {HDF_STRING | HDF_LEFT, true, 6, {6, 0, 74, 20}, true, {33, 5}},
        {HDF_STRING | HDF_RIGHT, true, 6, {6, 0, 68, 20}, true, {86, 5}},
        {HDF_STRING | HDF_CENTER, true, 6, {6, 0, 68, 20}, true, {86, 5}},
        {HDF_STRING | HDF_LEFT, true, 10, {6, 0, 70, 20}, true, {37, 5}},
        {HDF_STRING | HDF_RIGHT, true, 10, {6, 0, 60, 20}, true, {86, 5}},
    };
    // For left-aligned text the mark follows the text: 6 + 21 + 6 = 33, and the text gives up 8 +
    // 6 pixels, 88 to 74. For right-aligned and centred text the mark stands at the right end, 94
    // - 8 = 86, and the text gives up 8 pixels and two spacings, 88 to 68. A spacing of 10 turns
    // these into 37 and 70, and into 86 and 60.
    for (const Case& c : cases) {
        h.model.SetProperty(FHP_SPACING, c.spacing);
        item.format = c.format;
        const auto parts = h.model.LayoutItemParts(rect, item, c.sort);
        EXPECT_TRUE(parts.text);
        EXPECT_EQ(parts.textRect, c.text) << c.format << " " << c.sort << " " << c.spacing;
        EXPECT_EQ(parts.sortMark, c.mark);
        if (c.mark) {
            EXPECT_EQ(parts.sortMarkOrigin, c.markAt) << c.format << " " << c.spacing;
        }
    }
    h.model.SetProperty(FHP_SPACING, 6);
    // The text gives way to the mark; the mark itself needs its 8 pixels.
    item.format = HDF_STRING | HDF_LEFT;
    // 30 pixels less the mark's 8 and a spacing of 6 leave 16 for the text.
    auto parts = h.model.LayoutItemParts(wxRect(6, 0, 30, 20), item, true);
    EXPECT_TRUE(parts.sortMark);
    EXPECT_EQ(parts.textRect.width, 16);
    // One pixel short of the mark: neither mark nor text is shown. The next call checks the exact
    // fit at 8.
    parts = h.model.LayoutItemParts(wxRect(6, 0, 7, 20), item, true);
    EXPECT_FALSE(parts.sortMark);
    EXPECT_FALSE(parts.text);
    parts = h.model.LayoutItemParts(wxRect(6, 0, 8, 20), item, true);
    EXPECT_TRUE(parts.sortMark);
    // Justification 3 draws nothing.
    item.format = HDF_STRING | 3;
    // The sort mark is asked for here too, so the format alone has to suppress it.
    parts = h.model.LayoutItemParts(rect, item, true);
    EXPECT_FALSE(parts.text || parts.sortMark || parts.image);
}

TEST(FlatHeaderDrawing, AnImageIsCutAndTakesTheTextsRoom) {
    HeaderFixture h({100});
    h.model.SetHasImageList(true);
    h.model.SetImageSize(40, 16);
    FlatHeaderItem item;
    item.mask = HDI_ALL;
    item.text = "Abc";
    item.format = HDF_STRING | HDF_IMAGE | HDF_LEFT;
    auto parts = h.model.LayoutItemParts(wxRect(6, 0, 30, 20), item, false);
    ASSERT_TRUE(parts.image);
    // The 40 pixel image is cut to the 30 available, and its 16 rows are centred in 20, hence y 2.
    EXPECT_EQ(parts.imageRect, wxRect(6, 2, 30, 16));
    EXPECT_FALSE(parts.text) << "nothing left for the text";
    // An item whose rectangle is empty after the spacing shows nothing.
    parts = h.model.LayoutItemParts(wxRect(6, 0, 0, 20), item, true);
    EXPECT_FALSE(parts.image || parts.text || parts.sortMark);
}

TEST(FlatHeaderDrawing, SortMarkLines) {
    HeaderFixture h({100});
    // The point is the mark's top left corner; the lines run between y 5 and y 12, seven pixels
    // down.
    const auto up = h.model.SortMarkLines({10, 5}, true);
    ASSERT_EQ(up.size(), 3u);
    EXPECT_EQ(up[0].from, wxPoint(14, 5));
    EXPECT_EQ(up[0].to, wxPoint(17, 12));
    EXPECT_EQ(up[1].to, wxPoint(10, 12));
    // Two of the lines use the highlight colour and the third does not, so the order of the lines
    // matters to whoever draws them.
    EXPECT_TRUE(up[0].highlight && up[1].highlight && !up[2].highlight);
    EXPECT_EQ(up[2].from, wxPoint(13, 5));
    // The downward mark swaps the two heights: a line that started at y 5 now starts at y 12.
    const auto down = h.model.SortMarkLines({10, 5}, false);
    EXPECT_EQ(down[0].from, wxPoint(14, 12));
    EXPECT_EQ(down[0].to, wxPoint(17, 5));
    EXPECT_EQ(down[2].to, wxPoint(18, 5));
    // -1 means no sorted column, yet the direction passed with it is still stored and reported.
    h.model.SetSortColumn(-1, true);
    bool ascending = false;
    EXPECT_EQ(h.model.GetSortColumn(&ascending), -1);
    EXPECT_TRUE(ascending);
}

// A drop position counts the gaps between displayed items: 0 is before the first, 3 after the last
// of three.
TEST(FlatHeaderDropMarker, PositionsUpToOnePastTheEnd) {
    // The right edges lie at 50, 110 and 180. Inner markers stand one pixel before the edge, at 49
    // and 109, while the last gap uses 180 itself.
    HeaderFixture h({50, 60, 70});
    struct Case {
        int position;
        bool shown;
        int x;
    } cases[] = {{0, true, -1}, {1, true, 49}, {2, true, 109}, {3, true, 180}, {4, true, 180},
                 {5, false, 0}, {-1, false, 0}};
    for (const Case& c : cases) {
        // Reset each time, or a marker left by the previous case could pass for one shown by this
        // case.
        h.rec.marker = false;
        // The position comes back unchanged even where no marker is shown, so the return value
        // does not tell whether one is visible.
        EXPECT_EQ(h.model.SetHotDivider(false, {}, c.position), c.position);
        EXPECT_EQ(h.rec.marker, c.shown) << c.position;
        if (c.shown) {
            EXPECT_EQ(h.rec.markerAt, wxPoint(c.x, 10)) << c.position;
        }
    }
    // By a point: the nearer divider of the item under it.
    EXPECT_EQ(h.model.SetHotDivider(true, {20, 5}, 0), 0);
    EXPECT_EQ(h.model.SetHotDivider(true, {30, 5}, 0), 1);
    EXPECT_EQ(h.model.SetHotDivider(true, {500, 5}, 0), -1);
    // An empty header shows the marker at its left edge.
    HeaderFixture empty({});
    EXPECT_EQ(empty.model.SetHotDivider(false, {}, 0), 0);
    EXPECT_TRUE(empty.rec.marker);
    EXPECT_EQ(empty.rec.markerAt.x, 0);
}

// One row of the fit table. In limits, 0 means no limit and a negative minimum marks a fixed-width
// item; an empty list leaves the items unlimited. An item of -1 fits all columns, another number
// is the column just resized.
struct FitCase {
    const char* name;
    std::vector<int> widths;
    std::vector<std::pair<int, int>> limits;  // min, max per item
    int parent;
    int item;
    std::vector<int> expected;
};

TEST(FlatHeaderFit, FitColumnsTables) {
    // 302 over three equal columns gives 100 each and 2 left over, which go to the first two. With
    // 299 it is 99 each and again 2 left. Where one column stays at 100 of 400, the other two
    // share 300. With both minimums at 200 the sum of 400 is kept although the parent has only
    // 300.
    const FitCase cases[] = {
        {"proportional", {100, 100, 100}, {}, 600, -1, {200, 200, 200}},
        {"remainder goes pixel by pixel", {100, 100, 100}, {}, 302, -1, {101, 101, 100}},
        {"shrinking", {200, 200, 200}, {}, 299, -1, {100, 100, 99}},
        // The first column is at its maximum: the others take the rest
        // instead of the fit stopping at it.
        {"a column at its limit does not stop the others", {100, 100, 100}, {{0, 100}, {0, 0}, {0, 0}}, 400, -1,
         {100, 150, 150}},
        {"all at their limits", {100, 100}, {{0, 100}, {0, 100}}, 500, -1, {100, 100}},
        {"minimum wider than the parent", {50, 50}, {{200, 0}, {200, 0}}, 300, -1, {200, 200}},
        {"after resizing an item the ones right of it share the rest", {100, 100, 100}, {}, 400, 0,
         {100, 150, 150}},
        {"the last item fits all", {100, 100, 100}, {}, 600, 2, {200, 200, 200}},
        {"fixed width keeps its width", {100, 100, 100}, {{0, 0}, {-1, -1}, {0, 0}}, 500, -1, {200, 100, 200}},
        {"no parent room: nothing", {100, 100}, {}, 0, -1, {100, 100}},
    };
    for (const FitCase& c : cases) {
        HeaderFixture h(c.widths);
        for (size_t i = 0; i < c.limits.size(); ++i) {
            // Fixed-width rows go through the style flag, not through limits.
            if (c.limits[i].first < 0) h.SetEx(static_cast<int>(i), FHI_FIXED_WIDTH, 0, 0);
            else h.SetEx(static_cast<int>(i), 0, c.limits[i].first, c.limits[i].second);
        }
        // Setting limits may already have changed a width, as a minimum of 200 does to a column of
        // 50, so the table's widths are written once more before the fit.
        for (size_t i = 0; i < c.widths.size(); ++i) {
            FlatHeaderItem w;
            w.mask = HDI_WIDTH;
            w.width = c.widths[i];
            h.model.SetItem(static_cast<int>(i), w);
        }
        h.rec.parentWidth = c.parent;
        // Only the notes of the fit itself may remain, since each one is checked below for the
        // fitting state.
        h.rec.notes.clear();
        h.rec.fittingDuringNote.clear();
        h.model.FitColumns(c.item);
        EXPECT_EQ(h.Widths(), c.expected) << c.name;
        for (size_t i = 0; i < h.rec.notes.size(); ++i)
            EXPECT_TRUE(h.rec.fittingDuringNote[i]) << c.name << ": widths are written while fitting";
        // The fitting state has to end with the call, also where there was nothing to fit.
        EXPECT_FALSE(h.model.IsFittingColumns());
    }
}

TEST(FlatHeaderFit, PropertySevenFitsAtOnceAndOnLayout) {
    HeaderFixture h({100, 100});
    h.rec.parentWidth = 300;
    // Switching the property on fits without waiting for a layout: 300 over two columns.
    EXPECT_TRUE(h.model.SetProperty(FHP_FIT_COLUMNS, 1));
    EXPECT_EQ(h.Widths(), (std::vector<int>{150, 150}));
    h.rec.parentWidth = 400;
    wxRect area(0, 0, 400, 100);
    // The second fit comes from Layout alone, after the parent has grown to 400.
    h.model.Layout(area);
    EXPECT_EQ(h.Widths(), (std::vector<int>{200, 200}));
    h.model.SetProperty(FHP_FIT_COLUMNS, 0);
    h.rec.parentWidth = 100;
    // With the property off, a layout leaves the widths alone even though the parent is now
    // narrower than the columns.
    h.model.Layout(area);
    EXPECT_EQ(h.Widths(), (std::vector<int>{200, 200}));
}

// A click needs the press and the release on the same item; a small move in between does not
// matter.
TEST(FlatHeaderMouse, ClickOnAnItem) {
    HeaderFixture h({50, 60});
    h.Press({20, 5});
    EXPECT_TRUE(h.model.IsItemPressed(0)) << "drawn pressed while held";
    h.Release({22, 6});
    EXPECT_FALSE(h.model.IsItemPressed(0));
    ASSERT_EQ(h.rec.Count(HDN_ITEMCLICK), 1);
    EXPECT_EQ(h.rec.notes.back().item, 0);
    // Released over another item: no click.
    h.Press({20, 5});
    // x 70 lies in item 1. The count is a running total, so it staying at 1 means that no click
    // was added.
    h.Release({70, 5});
    EXPECT_EQ(h.rec.Count(HDN_ITEMCLICK), 1);
}

TEST(FlatHeaderMouse, DraggingAColumnChangesTheOrder) {
    HeaderFixture h({50, 60, 70});
    h.Press({20, 5});
    // Two pixels are not yet a drag; the move to x 30 is.
    h.Move({22, 6});
    EXPECT_FALSE(h.model.IsDragging()) << "inside the drag threshold";
    h.Move({30, 5});
    ASSERT_TRUE(h.model.IsDragging());
    EXPECT_EQ(h.rec.Count(HDN_BEGINDRAG), 1);
    EXPECT_TRUE(h.rec.dragImage);
    EXPECT_TRUE(h.rec.capture);
    // Over its own item: its own dividers show no marker.
    h.Move({40, 5});
    // Dropping an item at its own edges would change nothing, so there is no drop position.
    EXPECT_EQ(h.model.GetDropPosition(), -1);
    EXPECT_FALSE(h.rec.marker);
    h.Move({100, 5});  // right half of item 1
    // Item 1 covers 50 to 109 with its middle at 80, so 100 means the gap after it.
    EXPECT_EQ(h.model.GetDropPosition(), 2);
    EXPECT_TRUE(h.rec.marker);
    EXPECT_EQ(h.rec.dragImageAt, wxPoint(90, 0)) << "centred on the cursor";
    EXPECT_EQ(h.model.GetDropResult(), 0);
    h.Release({100, 5});
    EXPECT_EQ(h.rec.Count(HDN_ENDDRAG), 1);
    // The order changes only on release: item 0 moves into the gap behind item 1. The checks after
    // this make sure that image, capture and marker are all gone.
    EXPECT_EQ(h.model.GetOrderArray(), (std::vector<int>{1, 0, 2}));
    EXPECT_FALSE(h.model.IsDragging());
    EXPECT_FALSE(h.rec.dragImage);
    EXPECT_FALSE(h.rec.capture);
    EXPECT_FALSE(h.rec.marker);
    EXPECT_EQ(h.rec.Count(HDN_ITEMCLICK), 0) << "a drag is not a click";
}

TEST(FlatHeaderMouse, ParentCanKeepTheOrderOrRefuseTheImage) {
    HeaderFixture h({50, 60, 70});
    // A nonzero answer to the end-of-drag note keeps the old order.
    h.rec.answer = [](const FlatHeaderNotify& n) { return n.code == HDN_ENDDRAG ? 1 : 0; };
    h.Press({20, 5});
    h.Move({30, 5});
    // Past the middle of item 2, which is at 145, so the drop position is the gap after the last
    // item.
    h.Move({170, 5});
    EXPECT_EQ(h.model.GetDropPosition(), 3);
    h.Release({170, 5});
    EXPECT_EQ(h.model.GetOrderArray(), (std::vector<int>{0, 1, 2}));

    // A nonzero answer at the start refuses only the image. The drag goes on and holds the mouse
    // capture, so the release must still end it, here without a new order.
    h.rec.answer = [](const FlatHeaderNotify& n) { return n.code == HDN_BEGINDRAG ? 1 : 0; };
    h.Press({20, 5});
    h.Move({30, 5});
    EXPECT_TRUE(h.model.IsDragging());
    EXPECT_FALSE(h.rec.dragImage);
    EXPECT_TRUE(h.rec.capture);
    h.Move({170, 5});
    EXPECT_EQ(h.model.GetDropPosition(), -1) << "without an image the drag shows nothing";
    h.Release({170, 5});
    EXPECT_EQ(h.model.GetOrderArray(), (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(h.rec.capture);
}

TEST(FlatHeaderMouse, DropResultsOutsideTheHeader) {
    HeaderFixture h({50, 60, 70});
    h.model.SetProperty(FHP_DROP_TARGET, 1);
    // The point (50, 150) used below lies inside this rectangle; (500, 500) is outside both it and
    // the header.
    h.rec.dropTargetRect = wxRect(0, 100, 200, 100);
    h.Press({20, 5});
    h.Move({30, 5});
    h.Move({50, 150});
    // The drop result is 1 over the drop target and -1 where nothing takes the item; the cursor
    // changes with it.
    EXPECT_EQ(h.model.GetDropResult(), 1);
    EXPECT_EQ(h.rec.cursor, FlatHeaderCursor::Arrow);
    h.Move({500, 500});
    EXPECT_EQ(h.model.GetDropResult(), -1);
    EXPECT_EQ(h.rec.cursor, FlatHeaderCursor::NoEntry);
    h.model.SetProperty(FHP_DROP_CURSOR, 5);
    // A cursor set through the property takes the place of the no-entry one at the next move,
    // while the drag is still running.
    h.Move({500, 501});
    EXPECT_EQ(h.rec.cursor, FlatHeaderCursor::DropCursor);
    // Cancelling ends the drag without a release and has to give the capture back.
    h.model.OnCancelMode();
    EXPECT_FALSE(h.model.IsDragging());
    EXPECT_FALSE(h.rec.capture);

    // An item that may not leave the header.
    h.SetEx(1, FHI_NO_DRAG_OUT, 0, 0);
    h.Press({70, 5});
    h.Move({80, 5});
    h.Move({50, 150});
    // The same point that gave 1 before now gives 2, because this item must stay in the header;
    // releasing it there keeps the order.
    EXPECT_EQ(h.model.GetDropResult(), 2);
    EXPECT_EQ(h.rec.cursor, FlatHeaderCursor::NoEntry);
    h.Release({50, 150});
    EXPECT_EQ(h.model.GetOrderArray(), (std::vector<int>{0, 1, 2}));
}

TEST(FlatHeaderMouse, DividerTrackingResizesWithinLimits) {
    HeaderFixture h({50, 60, 70});
    h.SetEx(0, 0, 30, 80);
    // Drops the notes caused by setting the limits, so that the counts below come from the mouse
    // alone.
    h.rec.notes.clear();
    // One pixel left of the edge at 50 is still the divider, so the press starts tracking instead
    // of a click or a column drag.
    h.Press({49, 5});
    EXPECT_TRUE(h.model.IsTrackingDivider());
    EXPECT_EQ(h.rec.Count(HDN_BEGINTRACK), 1);
    // The width follows the distance from the press: 50 + 10 = 60. The moves to 200 and 0 would
    // give 201 and 1, which the limits hold at 80 and 30.
    h.Move({59, 5});
    EXPECT_EQ(h.Width(0), 60);
    h.Move({200, 5});
    EXPECT_EQ(h.Width(0), 80) << "held at the maximum";
    h.Move({0, 5});
    EXPECT_EQ(h.Width(0), 30) << "held at the minimum";
    EXPECT_GE(h.rec.Count(HDN_ITEMCHANGED), 3);
    h.Release({0, 5});
    EXPECT_EQ(h.rec.Count(HDN_ENDTRACK), 1);
    EXPECT_FALSE(h.model.IsTrackingDivider());
    EXPECT_EQ(h.rec.Count(HDN_ITEMCLICK), 0);

    // With fit columns on, the columns right of it share what is left.
    h.rec.parentWidth = 300;
    h.model.SetProperty(FHP_FIT_COLUMNS, 2);
    // Counts on item 0 still being 30 wide after the property is set, with its divider at 30. Ten
    // pixels to the right make it 40 and leave 260 of the parent's 300 for the other two.
    h.Press({29, 5});
    h.Move({39, 5});
    h.Release({39, 5});
    EXPECT_EQ(h.Width(0), 40);
    EXPECT_EQ(h.Width(1) + h.Width(2), 260);
}

TEST(FlatHeaderMouse, FixedWidthItemCannotBeResizedButCanBeDragged) {
    HeaderFixture h({50, 60});
    h.SetEx(0, FHI_FIXED_WIDTH, 0, 0);
    // OnHitTest comes first because CursorAtHotItem answers for the item it found.
    h.model.OnHitTest({49, 5});
    EXPECT_EQ(h.model.CursorAtHotItem(), FlatHeaderCursor::Arrow);
    EXPECT_FALSE(h.model.OnLButtonDown(MK_LBUTTON, {49, 5})) << "the press on its divider is dropped";
    EXPECT_FALSE(h.model.OnLButtonDblClk(MK_LBUTTON, {49, 5}));
    EXPECT_EQ(h.rec.Count(HDN_DIVIDERDBLCLICK), 0);
    // Item 1 is not fixed. Its divider at 110 shows that the refusal above belongs to the item and
    // not to dividers as such.
    h.model.OnHitTest({109, 5});
    EXPECT_EQ(h.model.CursorAtHotItem(), FlatHeaderCursor::SizeWE);
    EXPECT_TRUE(h.model.OnLButtonDblClk(MK_LBUTTON, {109, 5}));
    EXPECT_EQ(h.rec.Count(HDN_DIVIDERDBLCLICK), 1);

    h.Press({20, 5});
    h.Move({30, 5});
    // In the right half of item 1, so item 0 is dropped behind it: a fixed width does not fix the
    // position.
    h.Move({100, 5});
    h.Release({100, 5});
    EXPECT_EQ(h.model.GetOrderArray(), (std::vector<int>{1, 0}));
}

TEST(FlatHeaderToolTips, TextOfTheItem) {
    HeaderFixture h({50, 60});
    HDITEMEX ex;
    ex.tooltip = "Sort by: C1";
    h.model.SetItemEx(1, &ex);
    wxString text;
    // An item without a tooltip text and an index past the end both give false, not an exception.
    EXPECT_FALSE(h.model.GetToolTipText(0, text));
    ASSERT_TRUE(h.model.GetToolTipText(1, text));
    EXPECT_EQ(text, "Sort by: C1");
    EXPECT_FALSE(h.model.GetToolTipText(5, text));
}

}  // namespace
