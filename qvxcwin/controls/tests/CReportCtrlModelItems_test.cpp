/*
 * Checks the report control's data model through a fixture that records notifications in notes,
 * lets a test reply through answer and exposes the scroll bar values in bars. Tests typically fill
 * a table, change it and read back items, rows, selection and focus. Items and rows are numbered
 * apart: the row order maps each row to an item, and sorting or moving rows changes that map and
 * not the items. In both numberings -1 stands for the new-item row and -2 for none. Inserts may
 * wait before they reach the row order, so several tests compare the result with a simple model
 * worked out one insert at a time.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "qvxcwin/controls/tests/report_fixture.h"

namespace {

TEST(ReportItems, InsertingRenumbersItemsRowsAndSelection) {
    ReportFixture f;
    EXPECT_EQ(f.r.InsertItem(0, "abc"), 0);
    EXPECT_EQ(f.r.GetItemCount(), 1);
    EXPECT_EQ(f.r.GetRowCount(), 1);
    EXPECT_EQ(f.r.GetItemFromRow(0), 0);
    f.r.SelectItems(0, 0, true, false, false, false);
    // The new item takes number 0 and pushes "abc" to 1. Selection and focus belong to the item,
    // so both move with it from row 0 to row 1.
    EXPECT_EQ(f.r.InsertItem(0, "new"), 0);
    EXPECT_EQ(f.r.GetItemText(1, 0), "abc");
    EXPECT_EQ(f.r.GetRowFromItem(1), 1);
    EXPECT_EQ(f.r.GetFirstSelectedItem(), 1);
    EXPECT_EQ(f.r.GetSelectedRows(), (std::vector<int>{1}));
    EXPECT_EQ(f.r.GetFocusedRow(), 1) << "the focus stays on its item";
    // The table has two items here, so 2 would be the highest number allowed. Anything outside 0
    // to 2 inserts nothing and returns -2.
    EXPECT_EQ(f.r.InsertItem(5, "x"), -2) << "past the end";
    EXPECT_EQ(f.r.InsertItem(-1, "x"), -2);
}

TEST(ReportItems, InsertingIntoASortedRowOrder) {
    ReportFixture f;
    f.Fill(3);
    ASSERT_TRUE(f.r.SetRowOrder({2, 0, 1}));
    // Items from 1 on move up first, turning {2, 0, 1} into {3, 0, 2}. Then the new item 1 goes
    // into row 1, which gives {3, 1, 0, 2}.
    ASSERT_EQ(f.r.InsertItem(1, "x"), 1);
    EXPECT_EQ(f.Rows(), (std::vector<int>{3, 1, 0, 2}));
    // The two lookups must be inverses of each other for every row, also after an insert has
    // renumbered both sides.
    for (int row = 0; row < 4; ++row) EXPECT_EQ(f.r.GetRowFromItem(f.r.GetItemFromRow(row)), row);
    // An order is accepted only if it names each of the four items exactly once. The three calls
    // break this by length, by a repeated item and by an item that does not exist.
    EXPECT_FALSE(f.r.SetRowOrder({0, 1, 2})) << "wrong size";
    EXPECT_FALSE(f.r.SetRowOrder({0, 1, 1, 2})) << "an item twice";
    EXPECT_FALSE(f.r.SetRowOrder({0, 1, 2, 9}));
}

// The rows after inserts at the given numbers into a table of `before`
// items whose rows were `rows`, made one insert at a time: the items from
// the number on move up by one, the new item's row goes to its number.
std::vector<int> RowsAfterInserts(std::vector<int> rows, const std::vector<int>& inserts) {
    for (int index : inserts) {
        // The renumbering has to come before the insert, or the new entry, being equal to index,
        // would be raised as well.
        for (int& item : rows)
            if (item >= index) ++item;
        // A number beyond the last row is cut to the row count, so that item goes to the end.
        rows.insert(rows.begin() + std::min<size_t>(index, rows.size()), index);
    }
    return rows;
}

TEST(ReportItems, InsertsBeforeOthersReachTheRowsAsOneAtATime) {
    const struct {
        const char* name;
        std::vector<int> inserts;
    } cases[] = {
        {"at the top", {0, 0, 0, 0}},
        {"in the middle", {3, 1, 5, 2}},
        {"at the end between others", {0, 7, 0, 9, 3}},
        {"past the last row each time", {6, 7, 8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReportFixture f;
        f.Fill(6);
        // A row order that is not the item order.
        const std::vector<int> sorted = {4, 1, 5, 0, 3, 2};
        ASSERT_TRUE(f.r.SetRowOrder(sorted));
        // This list models the item order, while RowsAfterInserts models the row order. Both are
        // compared with the control only after the last insert, so that no read comes between the
        // inserts.
        std::vector<wxString> texts;
        for (int i = 0; i < 6; ++i) texts.push_back(wxString::Format("%d", i));
        // Each number must be valid for the count at that moment. In the third case 7 comes when
        // there are 7 items and 9 when there are 9, so both append at the end while the zeros
        // around them shift everything.
        for (size_t k = 0; k < c.inserts.size(); ++k) {
            const wxString text = wxString::Format("new%zu", k);
            ASSERT_EQ(f.r.InsertItem(c.inserts[k], text), c.inserts[k]);
            texts.insert(texts.begin() + c.inserts[k], text);
        }
        EXPECT_EQ(f.r.GetRowCount(), static_cast<int>(texts.size()));
        EXPECT_EQ(f.Rows(), RowsAfterInserts(sorted, c.inserts));
        for (int item = 0; item < static_cast<int>(texts.size()); ++item) {
            EXPECT_EQ(f.r.GetItemText(item, 0), texts[item]);
            // With an unsorted row order this round trip fails if either direction of the map was
            // not renumbered.
            EXPECT_EQ(f.r.GetItemFromRow(f.r.GetRowFromItem(item)), item);
        }
    }
}

TEST(ReportItems, EveryReadBetweenInsertsSeesTheRowsSoFar) {
    ReportFixture f;
    f.Fill(3);
    std::vector<int> rows = f.Rows();
    // The table grows from 3 to 8 items. Each number lies within the count at its turn; 5, for
    // example, comes when there are 6.
    for (int index : {0, 2, 0, 5, 1}) {
        ASSERT_EQ(f.r.InsertItem(index, "x"), index);
        rows = RowsAfterInserts(rows, {index});
        // Reading a row right after the insert leaves no chance to gather several inserts first,
        // so each one must show at once.
        EXPECT_EQ(f.r.GetItemFromRow(0), rows[0]);
        EXPECT_EQ(f.r.GetRowFromItem(index), std::find(rows.begin(), rows.end(), index) - rows.begin());
    }
    EXPECT_EQ(f.Rows(), rows);
    // An append after inserts not yet placed goes behind them.
    ASSERT_EQ(f.r.InsertItem(0, "top"), 0);
    // Eight items and "top" make nine, so the appended item gets number 9.
    ASSERT_EQ(f.r.AddItem("end"), 9);
    EXPECT_EQ(f.Rows(), RowsAfterInserts(rows, {0, 9}));
    // Deleting places them first.
    ASSERT_EQ(f.r.InsertItem(0, "gone"), 0);
    // The items now begin "gone", "top", so number 1 is "top". If the pending insert were not
    // counted first, another item would be deleted.
    ASSERT_EQ(f.r.DeleteItem(1), 1);
    EXPECT_EQ(f.r.GetItemText(0, 0), "gone");
    EXPECT_EQ(f.r.GetItemText(1, 0), "x");
    // After the loop the items read x, x, x, 0, x, 1, x, 2. With "gone" in front of them the
    // original "0" is item 4.
    EXPECT_EQ(f.r.GetItemText(4, 0), "0");
    EXPECT_EQ(f.r.GetRowCount(), 10);
    EXPECT_EQ(f.r.GetItemFromRow(0), 0);
}

TEST(ReportItems, InsertsAtTheTopSelectAndScrollAsTheirRows) {
    ReportFixture f;
    f.Fill(5);
    // Each insert goes above the one before, so the last, t99, ends as item 0 and the original "4"
    // moves from number 4 to 104.
    for (int i = 0; i < 100; ++i) f.r.InsertItem(0, wxString::Format("t%d", i));
    // Nothing was selected while they came: selecting the top rows now
    // selects those items.
    f.r.SelectItems(0, 1, true, false, false, false);
    EXPECT_EQ(f.r.GetSelectedRows(), (std::vector<int>{0, 1}));
    EXPECT_EQ(f.r.GetFirstSelectedItem(), 0);
    EXPECT_EQ(f.r.GetNextSelectedItem(0), 1);
    EXPECT_EQ(f.r.GetNextSelectedItem(1), -2);
    EXPECT_EQ(f.r.GetItemText(0, 0), "t99");
    EXPECT_EQ(f.r.GetItemText(104, 0), "4");
    // The bar counts every row once they are placed.
    EXPECT_EQ(f.r.bars[1].maximum, 104);
}

TEST(ReportItems, APreviewGivenLaterShrinksThePage) {
    ReportFixture f;
    f.Fill(100);
    const int page = f.r.GetCountPerPage(true);
    ASSERT_GT(page, 3);
    EXPECT_EQ(f.r.bars[1].page, page);
    ReportItemInfo w;
    w.item = 1;
    w.mask = RCIF_PREVIEW;
    // A band half as high as the rows area takes the room of rows on the page whatever the row
    // height, so the page must shrink without the test knowing the exact count.
    w.preview = f.r.GetRowsArea().height / 2;
    ASSERT_TRUE(f.r.SetItem(&w));
    EXPECT_LT(f.r.GetCountPerPage(true), page);
    // The bar's page has to be updated by SetItem itself, since nothing else here would refresh
    // it.
    EXPECT_EQ(f.r.bars[1].page, f.r.GetCountPerPage(true));
    // Without previews shown every row is one high again.
    f.r.SetProperty(RCP_PREVIEW, 0u);
    EXPECT_EQ(f.r.GetCountPerPage(true), page);
}

TEST(ReportItems, GetAndSetItemFields) {
    ReportFixture f(0, 2);
    f.Fill(1);
    f.r.SetItemText(0, 0, "zero");
    ReportItemInfo r;
    r.item = 0;
    r.subItem = -1;
    r.mask = RCIF_TEXT;
    r.textMax = 512;
    ASSERT_TRUE(f.r.GetItem(&r));
    EXPECT_EQ(r.text, wxString("zero")) << "column -1 reads cell 0";
    r.subItem = 2;
    EXPECT_FALSE(f.r.GetItem(&r));
    r.subItem = 0;
    r.item = 1;
    EXPECT_FALSE(f.r.GetItem(&r));

    ReportItemInfo w;
    w.item = 0;
    w.mask = RCIF_STATE;
    w.state = RCIS_SELECTED | RCIS_BOLD | RCIS_EXPANDED;
    ASSERT_TRUE(f.r.SetItem(&w));
    // Of the three bits written only bold is taken over. Selection and expansion are changed by
    // their own calls, so a plain state write can't put them out of step with the selection list
    // or the tree.
    EXPECT_EQ(f.r.GetRowState(0), RCIS_BOLD) << "selection and tree bits keep their stored values";

    const wxString long600(600, 'x');
    EXPECT_TRUE(f.r.SetItemText(0, 1, long600));
    // A text that is too long is cut to 511 characters and the call still succeeds, so the return
    // value does not tell the caller about the cut.
    EXPECT_EQ(f.r.GetItemText(0, 1).length(), 511u);
    w.mask = RCIF_TEXT;
    w.subItem = 1;
    // The text is optional. An empty optional together with RCIF_TEXT in the mask means remove,
    // which differs from writing an empty string.
    w.text.reset();
    ASSERT_TRUE(f.r.SetItem(&w));
    r.subItem = 1;
    r.item = 0;
    r.mask = RCIF_TEXT;
    ASSERT_TRUE(f.r.GetItem(&r));
    // GetItem succeeds although the cell has no text and reports that by clearing the bit. Callers
    // must look at the mask again after the call, and set it anew before the next one.
    EXPECT_FALSE(r.mask & RCIF_TEXT) << "a null text removes it";

    EXPECT_TRUE(f.r.SetItemImage(0, 1, 4));
    EXPECT_EQ(f.r.GetItemImage(0, 1), 4);
    EXPECT_EQ(f.r.GetItemImage(0, 0), -1);
    EXPECT_TRUE(f.r.SetItemCheck(0, 1, 3));
    EXPECT_EQ(f.r.GetItemCheck(0, 1), 3);
    EXPECT_TRUE(f.r.SetItemColors(0, 1, 2, 5));
    int tc = 0;
    int bc = 0;
    ASSERT_TRUE(f.r.GetItemColors(0, 1, tc, bc));
    EXPECT_EQ(tc, 2);
    EXPECT_EQ(bc, 5);
    EXPECT_FALSE(f.r.GetItemColors(4, 1, tc, bc));
    EXPECT_TRUE(f.r.SetItemData(0, 0xDEAD));
    EXPECT_EQ(f.r.GetItemData(0), 0xDEADu);
    // A number out of range reads as 0, which can't be told from an item whose data is 0.
    EXPECT_EQ(f.r.GetItemData(7), 0u);
    EXPECT_EQ(f.r.GetItemText(9, 0), "");
}

TEST(ReportItems, AddItemCopiesTheNewItemRow) {
    ReportFixture f(RCS_NEWITEMROW, 2);
    ReportItemInfo n;
    // Item -1 is the new-item row. Its cells are filled like those of any item and serve as the
    // template for the next AddItem.
    n.item = -1;
    n.subItem = 0;
    n.mask = RCIF_TEXT | RCIF_IMAGE | RCIF_PARAM;
    n.text = "first";
    n.image = 1;
    n.data = 42;
    ASSERT_TRUE(f.r.SetItem(&n));
    f.r.SetItemText(-1, 1, "second");
    // A null text means that everything comes from the new-item row: the texts of both cells, the
    // image and the data.
    ASSERT_EQ(f.r.AddItem(nullptr), 0);
    EXPECT_EQ(f.r.GetItemText(0, 0), "first");
    EXPECT_EQ(f.r.GetItemText(0, 1), "second");
    EXPECT_EQ(f.r.GetItemImage(0, 0), 1);
    EXPECT_EQ(f.r.GetItemData(0), 42u);
}

TEST(ReportItems, NewItemRowInTheSelection) {
    ReportFixture f(RCS_NEWITEMROW);
    f.Fill(2);
    // -2 means that nothing is selected. It must not be confused with -1, which below is a real
    // answer: the new-item row is selected.
    EXPECT_EQ(f.r.GetFirstSelectedItem(), -2);
    f.r.SetRowState(-1, RCIS_SELECTED, RCIS_SELECTED);
    EXPECT_EQ(f.r.GetFirstSelectedItem(), -1);
    f.r.SetItemState(1, RCIS_SELECTED, RCIS_SELECTED);
    int items[4] = {};
    // The result is the full number selected, 2, even though there is room for one. Only as many
    // entries as fit are written, with the new-item row first.
    EXPECT_EQ(f.r.GetSelectedItems(items, 1), 2);
    EXPECT_EQ(items[0], -1);
    EXPECT_EQ(f.r.GetNextSelectedItem(-1), 1);
}

TEST(ReportItems, DeletingMovesFocusAndSelection) {
    ReportFixture f;
    f.Fill(5);
    f.r.SelectItems(3, 3, true, false, false, false);
    f.r.SelectItems(4, 4, true, true, false, false);
    // Item 1 lies before both selected items, so {3, 4} becomes {2, 3} and the focus goes from 4
    // to 3.
    EXPECT_EQ(f.r.DeleteItem(1), 1);
    ASSERT_EQ(f.r.Count(RCN_ITEMDELETED), 1);
    // The selecting above was done with notifications off, so the deletion is the first note
    // recorded.
    EXPECT_EQ(f.r.notes[0].item, 1);
    EXPECT_EQ(f.r.notes[0].subItem, 0);
    EXPECT_EQ(f.r.GetItemCount(), 4);
    EXPECT_EQ(f.r.GetItemText(1, 0), "2");
    EXPECT_EQ(f.r.GetFocusedRow(), 3);
    EXPECT_EQ(f.r.GetSelectedRows(), (std::vector<int>{2, 3}));
    EXPECT_EQ(f.Rows(), (std::vector<int>{0, 1, 2, 3}));
    // Now the focused item is also the last one. The focus falls back to row 2, the new last row,
    // and the deleted item leaves the selection.
    EXPECT_EQ(f.r.DeleteItem(3), 1);
    EXPECT_EQ(f.r.GetSelectedRows(), (std::vector<int>{2}));
    EXPECT_EQ(f.r.GetFocusedRow(), 2);
    // 0 means that there is no such item to delete. A control whose mode forbids deleting returns
    // -2 instead.
    EXPECT_EQ(f.r.DeleteItem(-1), 0);
    EXPECT_EQ(f.r.DeleteItem(9), 0);

    f.r.notes.clear();
    // The data values mark the items, so the notes can show which item each one is about even
    // though the items are gone by the time they are read.
    for (int i = 0; i < 3; ++i) f.r.SetItemData(i, 100 + i);
    EXPECT_TRUE(f.r.DeleteAllItems());
    const auto deleted = f.r.Notes(RCN_ITEMDELETED);
    ASSERT_EQ(deleted.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // All items are reported in ascending order under the numbers they had before the call.
        // They are not renumbered in between as with single deletions.
        EXPECT_EQ(deleted[i].item, i);
        EXPECT_EQ(deleted[i].data, 100u + i);
    }
    EXPECT_EQ(f.r.GetItemCount(), 0);
    EXPECT_EQ(f.r.GetRowCount(), 0);
    EXPECT_EQ(f.r.GetFocusedRow(), -2);
    EXPECT_EQ(f.r.GetFirstSelectedItem(), -2);
}

TEST(ReportItems, ModeRefusals) {
    ReportFixture virt(RCS_VIRTUAL);
    EXPECT_EQ(virt.r.InsertItem(0, "x"), -2);
    EXPECT_EQ(virt.r.DeleteItem(0), -2);
    EXPECT_FALSE(virt.r.DeleteAllItems());
    // The empty order would fit a table without items, so it is the virtual mode that refuses it.
    EXPECT_FALSE(virt.r.SetRowOrder({}));
    ReportItemInfo w;
    w.item = 0;
    EXPECT_FALSE(virt.r.SetItem(&w));
    ReportFindInfo find;
    EXPECT_EQ(virt.r.FindItem(&find, 0, -1), 0);
    ReportFixture tree(RCS_TREEITEMS);
    EXPECT_EQ(tree.r.InsertItem(0, "x"), -2);
    // With this node there is something to delete, so the -2 below comes from the tree mode and
    // not from a missing item.
    tree.r.InsertTreeItem("a", -1, -1, -1, -1, RCTI_ROOT, RCTI_LAST);
    EXPECT_EQ(tree.r.DeleteItem(0), -2);
    ReportFixture list;
    // In the other direction a plain list refuses the tree calls, with null or false as their
    // return types allow.
    EXPECT_EQ(list.r.InsertTreeItem("a", -1, -1, -1, -1, RCTI_ROOT, RCTI_LAST), nullptr);
    EXPECT_FALSE(list.r.DeleteTreeItem(RCTI_ROOT));
    EXPECT_FALSE(list.r.Expand(RCTI_ROOT, 1));
    EXPECT_FALSE(list.r.ExpandAll(RCTI_ROOT, 1));
}

TEST(ReportRows, MovingRowsKeepsTheFocusOnItsItem) {
    ReportFixture f;
    f.Fill(3);
    // With the third argument false the call selects nothing and only moves the focus to row 0.
    f.r.SelectItems(0, 0, false, false, false, false);
    EXPECT_TRUE(f.r.MoveRowDown(0));
    EXPECT_EQ(f.Rows(), (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(f.r.GetFocusedRow(), 1);
    EXPECT_EQ(f.r.GetRowFromItem(0), 1);
    // Row 2 is the last and row 0 the first, so neither has a neighbour to change places with.
    EXPECT_FALSE(f.r.MoveRowDown(2));
    EXPECT_FALSE(f.r.MoveRowUp(0));
    EXPECT_TRUE(f.r.MoveRowUp(1));
    EXPECT_EQ(f.Rows(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(f.r.GetFocusedRow(), 0);
    // -1 and -2 map to themselves in the row lookup, so a result of one lookup can be handed to
    // the other without a check. Numbers past the end give -2.
    EXPECT_EQ(f.r.GetItemFromRow(-1), -1);
    EXPECT_EQ(f.r.GetItemFromRow(-2), -2);
    EXPECT_EQ(f.r.GetItemFromRow(9), -2);
    EXPECT_EQ(f.r.GetRowFromItem(-1), -1);
    EXPECT_EQ(f.r.GetRowFromItem(9), -2);
}

// A parent that supplies virtual items: text "item N" in column 0.
struct VirtualParent {
    ReportFixture f{RCS_VIRTUAL, 2};
    // Takes down the item number of each request in order. Tests use it to tell a read served by
    // the cache from one that reached the parent.
    std::vector<int> asked;
    bool supplyText = true;
    VirtualParent() {
        // The function keeps a pointer to this object, so the object must stay where it is while
        // its control is in use.
        f.r.answer = [this](ReportNMHDR& r) {
            // The check must come before the cast, because only a RCN_GETDISPINFO record has the
            // info part.
            if (r.code != RCN_GETDISPINFO) return 0;
            ReportItemInfo& info = static_cast<ReportDispInfoRecord&>(r).info;
            asked.push_back(info.item);
            if (info.subItem == 0 && supplyText) info.text = wxString::Format("item %d", info.item);
            if (info.subItem == 1) {
                // Column 1 has an image and no text. The image is the item number modulo 7, so
                // that a test can predict it: item 5 gives 5.
                info.text.reset();
                info.mask |= RCIF_IMAGE;
                info.image = info.item % 7;
            }
            info.mask |= RCIF_STATE;
            info.state = RCIS_BOLD;
            return 0;
        };
        // The answer function is in place before the count is set, so any question the control
        // asks from then on gets a reply.
        f.r.SetItemCount(1000);
    }
};

TEST(ReportVirtual, ParentSuppliesItemsThroughACacheOf128) {
    VirtualParent p;
    EXPECT_EQ(p.f.r.GetItemCount(), 1000);
    EXPECT_EQ(p.f.r.GetRowCount(), 1000);
    EXPECT_EQ(p.f.r.GetItemText(5, 0), "item 5");
    EXPECT_EQ(p.f.r.GetItemText(5, 0), "item 5");
    EXPECT_EQ(p.asked.size(), 1u) << "the second read comes from the cache";
    ASSERT_EQ(p.f.r.Count(RCN_GETDISPINFO), 1);
    EXPECT_EQ(p.f.r.notes[0].item, 5);
    EXPECT_EQ(p.f.r.notes[0].subItem, 0);
    EXPECT_TRUE(p.f.r.notes[0].state & RCIF_TEXT) << "a cell read always asks for the text";
    // Items 5 and 133 share entry 5.
    EXPECT_EQ(p.f.r.GetItemText(133, 0), "item 133");
    EXPECT_EQ(p.f.r.GetItemText(5, 0), "item 5");
    EXPECT_EQ(p.asked, (std::vector<int>{5, 133, 5}));
    // Another cell of a cached item is asked for separately.
    EXPECT_EQ(p.f.r.GetItemImage(5, 1), 5);
    // Item 5 is in the cache, but only its column 0 was supplied. The image of column 1 costs a
    // fourth request.
    EXPECT_EQ(p.asked.size(), 4u);
    EXPECT_EQ(p.f.r.GetRowState(5), RCIS_BOLD);
    // With the cache off every read asks.
    p.f.r.SetProperty(RCP_ITEMCACHE, 0);
    const size_t before = p.asked.size();
    p.f.r.GetItemText(5, 0);
    p.f.r.GetItemText(5, 0);
    // Both reads reach the parent, which shows that neither looks at the entry left from before.
    EXPECT_EQ(p.asked.size(), before + 2);
}

TEST(ReportVirtual, ACellWithoutTextReadsAsEmptyText) {
    VirtualParent p;
    p.supplyText = false;
    ReportItemInfo r;
    r.item = 3;
    r.subItem = 1;
    r.mask = RCIF_TEXT;
    r.textMax = 512;
    ASSERT_TRUE(p.f.r.GetItem(&r));
    // A virtual cell keeps the text bit and gives an empty string. An ordinary list clears the bit
    // for a cell without text.
    EXPECT_TRUE(r.mask & RCIF_TEXT);
    EXPECT_EQ(r.text, wxString(""));
}

TEST(ReportVirtual, NoParentLeavesTheRecordAndCountTrimsTheRest) {
    VirtualParent p;
    // Without a parent there is nobody to ask: the read gives an empty text and the answer
    // function is not called.
    p.f.r.hasParent = false;
    EXPECT_EQ(p.f.r.GetItemText(7, 0), "");
    EXPECT_TRUE(p.asked.empty());
    p.f.r.hasParent = true;
    EXPECT_EQ(p.f.r.GetItemText(7, 0), "item 7") << "an empty cell is asked for again";
    p.f.r.SelectItems(900, 900, true, false, false, false);
    p.f.r.SelectItems(10, 10, true, true, false, false);
    EXPECT_EQ(p.f.r.GetSelectedRows(), (std::vector<int>{10, 900}));
    // This puts item 900 into the cache at entry 900 modulo 128 = 4, away from item 7 in entry 7.
    // Both can therefore be checked after the count shrinks.
    p.f.r.GetItemText(900, 0);
    EXPECT_NE(p.f.r.GetCachedItem(900), nullptr);
    // Lowering the count to 100 drops what lies beyond it: row 900 leaves the selection and its
    // cache entry goes. Row 10 keeps both selection and focus, and item 7 stays cached.
    p.f.r.SetItemCount(100);
    EXPECT_EQ(p.f.r.GetSelectedRows(), (std::vector<int>{10}));
    EXPECT_EQ(p.f.r.GetFocusedRow(), 10);
    EXPECT_EQ(p.f.r.GetCachedItem(900), nullptr) << "entries past the count are freed";
    EXPECT_NE(p.f.r.GetCachedItem(7), nullptr);
    p.f.r.FlushCache(7);
    // Looking an entry up does not load it, otherwise this could not be null after the flush.
    EXPECT_EQ(p.f.r.GetCachedItem(7), nullptr);
    p.f.r.CacheItem(-1);
    // The new-item row can be cached and flushed like an item, although its number is negative.
    EXPECT_NE(p.f.r.GetCachedItem(-1), nullptr);
    p.f.r.FlushCache(-1);
    EXPECT_EQ(p.f.r.GetCachedItem(-1), nullptr);
}

TEST(ReportFind, WrapsAndMatchesParts) {
    ReportFixture f(RCS_NEWITEMROW);
    for (const char* t : {"alpha", "beta", "alphabet", "gamma"}) f.r.AddItem(t);
    f.r.SetItemText(-1, 0, "alpine");
    f.r.SetItemData(1, 77);
    ReportFindInfo find;
    find.flags = RCFI_TEXT;
    find.text = "alpha";
    // The search begins after the start number, so -2 puts the new-item row first in line.
    // "alpine" is not an exact match, and item 0 is the result.
    EXPECT_EQ(f.r.FindItem(&find, 0, -2), 0);
    EXPECT_EQ(f.r.FindItem(&find, 0, 0), -2) << "exact only";
    find.flags = RCFI_TEXT | RCFI_PARTIAL;
    EXPECT_EQ(f.r.FindItem(&find, 0, 0), 2);
    EXPECT_EQ(f.r.FindItem(&find, 0, 2), -2) << "no wrap: ends at the last item";
    find.text = "al";
    find.flags = RCFI_TEXT | RCFI_PARTIAL | RCFI_WRAP;
    // Item 3 is the last, so the search goes on at -1, where "alpine" contains "al". Starting from
    // -1 in the next call passes over that row and finds item 0.
    EXPECT_EQ(f.r.FindItem(&find, 0, 3), -1) << "wraps to the new-item row first";
    EXPECT_EQ(f.r.FindItem(&find, 0, -1), 0);
    find.flags |= RCFI_BACKWARD;
    // Backward from 2 comes "beta", which does not match, and then "alpha" at 0.
    EXPECT_EQ(f.r.FindItem(&find, 0, 2), 0);
    EXPECT_EQ(f.r.FindItem(&find, 0, -1), 2) << "backward past -1 wraps to the last item";
    find.flags = RCFI_PARAM | RCFI_WRAP;
    find.data = 77;
    // Only item 1 holds 77, and it is the start. Even with wrapping the search ends before it
    // would come back there.
    EXPECT_EQ(f.r.FindItem(&find, 0, 1), -2) << "the start itself is not a candidate";
    EXPECT_EQ(f.r.FindItem(&find, 0, 2), 1);
    find.flags = RCFI_TEXT | RCFI_WRAP;
    find.text = "none";
    // With wrapping on and no match the search still ends, after one round.
    EXPECT_EQ(f.r.FindItem(&find, 0, 0), -2);
    ReportFixture empty;
    EXPECT_EQ(empty.r.FindItem(&find, 0, -2), -2) << "an empty list ends the search";
}

TEST(ReportRects, CellPartRectangles) {
    ReportFixture f(0, 2);
    f.Fill(3);
    // The row height is fixed before anything is measured, as all the rectangles below are worked
    // out from 20.
    f.r.SetRowHeight(20);
    // The rows begin below the header, so every expected y is given relative to this.
    const int top = f.r.GetRowsArea().y;
    wxRect r;
    ASSERT_TRUE(f.r.GetItemRect(1, 1, r, RCIR_BOUNDS));
    EXPECT_EQ(r, wxRect(100, top + 20, 100, 20));
    ASSERT_TRUE(f.r.GetItemRect(1, 0, r, RCIR_TEXT));
    EXPECT_EQ(r, wxRect(3, top + 20, 94, 20)) << "margin 3 at both sides";
    EXPECT_FALSE(f.r.GetItemRect(1, 0, r, RCIR_IMAGE)) << "no image";
    EXPECT_FALSE(f.r.GetItemRect(1, 0, r, RCIR_CHECK)) << "no check box";
    EXPECT_FALSE(f.r.GetItemRect(1, 0, r, 5));
    ASSERT_TRUE(f.r.GetItemRect(1, 1, r, RCIR_SPANTEXT));
    // The spanning text starts at the left edge of the row even though column 1 was asked for:
    // from 3 to 197 over two columns of 100.
    EXPECT_EQ(r, wxRect(3, top + 20, 194, 20)) << "to the end of all columns";
    f.r.SetItemCheck(1, 1, 1);
    ASSERT_TRUE(f.r.GetItemRect(1, 1, r, RCIR_CHECK));
    EXPECT_EQ(r, wxRect(103, top + 20, 8, 20));
    ASSERT_TRUE(f.r.GetItemRect(1, 1, r, RCIR_TEXT));
    // The check box takes 8 pixels with a margin of 3 on either side, so the text starts at 100 +
    // 14 = 114. The right margin leaves it 100 - 14 - 3 = 83 pixels.
    EXPECT_EQ(r, wxRect(100 + 8 + 6, top + 20, 100 - 14 - 3, 20));
    // A cell 10 pixels wide, no image or check: left + 3 .. right - 3.
    f.r.ApplyColumnWidth(0, 10);
    ASSERT_TRUE(f.r.GetItemRect(0, 0, r, RCIR_TEXT));
    EXPECT_EQ(r, wxRect(3, top, 4, 20));
    f.r.ApplyColumnWidth(0, 5);
    // Two margins of 3 need 6 pixels and the column has 5. The call returns false instead of
    // giving a rectangle with a negative width.
    EXPECT_FALSE(f.r.GetItemRect(0, 0, r, RCIR_TEXT)) << "no room left";
    // A column not shown answers only the whole row.
    f.r.DeactivateColumn(1);
    EXPECT_FALSE(f.r.GetItemRect(0, 1, r, RCIR_TEXT));
    ASSERT_TRUE(f.r.GetItemRect(0, 1, r, RCIR_BOUNDS));
    EXPECT_EQ(r.x, 0);
    // Scrolled: rows above the page have no rectangle; shifted by the
    // horizontal position.
    f.r.SetScrollBarPos(1, 1);
    f.r.SetScrollBarPos(0, 2);
    EXPECT_FALSE(f.r.GetItemRect(0, 0, r, RCIR_BOUNDS));
    ASSERT_TRUE(f.r.GetItemRect(2, 0, r, RCIR_BOUNDS));
    // With the top at row 1, row 2 is the second on the page, hence top + 20. The horizontal
    // position 2 gives x -2, and the width is 5 because only the narrowed column 0 is still shown.
    EXPECT_EQ(r, wxRect(-2, top + 20, 5, 20));
    EXPECT_FALSE(f.r.GetItemRect(9, 0, r, RCIR_BOUNDS));
}

TEST(ReportRects, OnlyRowsOnThePage) {
    ReportFixture f;
    f.Fill(100);
    f.r.SetRowHeight(20);
    // Adding 19 rounds the division up, so a row that is only partly visible counts too. An area
    // 110 high, for example, gives 129 / 20 = 6 rows: five whole ones and one cut off.
    const int pageRows = (f.r.GetRowsArea().height + 19) / 20;  // the last one partly
    wxRect r;
    EXPECT_TRUE(f.r.GetItemRect(pageRows - 1, 0, r, RCIR_BOUNDS));
    EXPECT_FALSE(f.r.GetItemRect(pageRows, 0, r, RCIR_BOUNDS));
    // Preview bands take room while preview is on.
    ReportItemInfo w;
    w.item = 0;
    w.mask = RCIF_PREVIEW;
    w.preview = 15;
    f.r.SetItem(&w);
    ASSERT_TRUE(f.r.GetItemRect(1, 0, r, RCIR_BOUNDS));
    // Row 1 starts after row 0 and its band: 20 + 15 = 35. With previews off the item keeps its
    // value, but it takes no room.
    EXPECT_EQ(r.y, f.r.GetRowsArea().y + 35);
    f.r.SetProperty(RCP_PREVIEW, 0u);
    ASSERT_TRUE(f.r.GetItemRect(1, 0, r, RCIR_BOUNDS));
    EXPECT_EQ(r.y, f.r.GetRowsArea().y + 20);
}

TEST(ReportSort, NaturalOrderAndFocus) {
    ReportFixture f;
    for (const char* t : {"x10", "alarm/a", "x9", "Z", "b"}) f.r.AddItem(t);
    f.r.SelectItems(4, 4, true, false, false, false);  // "b"
    ASSERT_TRUE(f.r.SortItems(0, true));
    std::vector<wxString> texts;
    for (int row = 0; row < 5; ++row) texts.push_back(f.r.GetItemText(f.r.GetItemFromRow(row), 0));
    // The numbers inside the texts compare by value, so x9 comes before x10, and Z follows the
    // small x because case is ignored. "alarm/a" stands last although it begins with a.
    EXPECT_EQ(texts, (std::vector<wxString>{"b", "x9", "x10", "Z", "alarm/a"}));
    EXPECT_EQ(f.r.GetFocusedRow(), 0) << "the focus follows its item";
    ASSERT_TRUE(f.r.SortItems(0, false));
    EXPECT_EQ(f.r.GetItemText(f.r.GetItemFromRow(0), 0), "alarm/a");
    // Turning the order round takes "b" from the first row to the last, and the focus goes with
    // it.
    EXPECT_EQ(f.r.GetFocusedRow(), 4);
    EXPECT_FALSE(f.r.SortItems(1, true)) << "not shown";
    // Cells without text: check values, else image indices.
    ReportFixture g;
    for (int image : {3, -1, 1}) {
        ReportItemInfo w;
        // The current count as item number appends, so the images 3, -1 and 1 belong to items 0, 1
        // and 2.
        w.item = g.r.GetItemCount();
        w.mask = RCIF_IMAGE;
        w.image = image;
        g.r.InsertItem(&w);
    }
    g.r.SortItems(0, true);
    // Ordered by image the values are -1, 1, 3, which are items 1, 2 and 0. An item without an
    // image comes first.
    EXPECT_EQ(g.Rows(), (std::vector<int>{1, 2, 0}));
    // A compare function decides alone.
    g.r.SetCompareFunction([](int a, int, int b, int, uintptr_t) { return b - a; }, 0);
    g.r.SortItems(0, true);
    // b - a puts the higher item number first, so the images no longer matter.
    EXPECT_EQ(g.Rows(), (std::vector<int>{2, 1, 0}));
}

TEST(ReportSelection, SelectItemsNotifiesAndHonoursRefusals) {
    ReportFixture f;
    f.Fill(5);
    // The arguments after the row range are select, keep the others, toggle and notify. The range
    // selects rows 1 to 3 and gives the focus to its first row.
    f.r.SelectItems(1, 3, true, false, false, true);
    EXPECT_EQ(f.r.GetSelectedRows(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(f.r.Count(RCN_ITEMCHANGING), 3);
    EXPECT_EQ(f.r.Count(RCN_ITEMCHANGED), 3);
    EXPECT_EQ(f.r.GetFocusedRow(), 1);
    EXPECT_EQ(f.r.GetRowState(1), RCIS_SELECTED | RCIS_FOCUSED);
    // Item 2 refuses to be deselected.
    f.r.answer = [](ReportNMHDR& r) {
        // The state in a changing note is the one about to be set, so a missing selected bit means
        // a deselection. The answer 1 refuses the change and 0 allows it.
        auto& n = static_cast<ReportNotifyRecord&>(r);
        return r.code == RCN_ITEMCHANGING && n.item == 2 && !(n.state & RCIS_SELECTED) ? 1 : 0;
    };
    // Without keep the old rows 1 to 3 should all go, but row 2 refuses and stays beside the new
    // row 4.
    f.r.SelectItems(4, 4, true, false, false, true);
    EXPECT_EQ(f.r.GetSelectedRows(), (std::vector<int>{2, 4}));
    f.r.answer = nullptr;
    // Toggling finds row 4 selected and deselects it, while keep leaves row 2 alone. The focus is
    // still set to row 4.
    f.r.SelectItems(4, 4, true, true, true, true);
    EXPECT_EQ(f.r.GetSelectedRows(), (std::vector<int>{2}));
    f.r.SelectAll();
    EXPECT_EQ(f.r.GetSelectedRows(), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(f.r.GetFocusedRow(), 4) << "select all leaves the focus";
    f.r.ClearSelection();
    EXPECT_EQ(f.r.GetFirstSelectedItem(), -2);
    ReportFixture single(RCS_SINGLESELECT);
    single.Fill(3);
    single.r.SelectItems(0, 2, true, true, false, false);
    // In single selection the range shrinks to its first row, even though keep was asked for.
    EXPECT_EQ(single.r.GetSelectedRows(), (std::vector<int>{0}));
}

// Selecting every row of a sorted table at once (states in memory order)
// leaves what selecting its rows one by one leaves: the states, the list
// in row order, a toggle that deselects, and clearing a large selection.
TEST(ReportSelection, SelectingEveryRowAtOnceEqualsRowByRow) {
    ReportFixture all, one_by_one;
    for (ReportFixture *f : {&all, &one_by_one}) {
        // 37 and 50 have no common factor, so the products modulo 50 give each number from 0 to 49
        // once, in mixed order. After sorting, the row order and the item order therefore differ.
        for (int i = 0; i < 50; ++i) f->r.AddItem(wxString::Format("%d", (i * 37) % 50));
        f->r.SortItems(0, true);
        // Three rows are selected beforehand so that the toggle has something to deselect as well
        // as something to select.
        f->r.SelectItems(7, 9, true, false, false, false);
    }
    auto items = [](ReportFixture &f) {
        // -9 is no item number, so an entry left unwritten would show up. The room for 64 is more
        // than the 50 items, so the returned count never exceeds the buffer.
        std::vector<int> out(64, -9);
        out.resize(static_cast<size_t>(f.r.GetSelectedItems(out.data(), 64)));
        return out;
    };
    all.r.SelectItems(0, 49, true, true, true, false);
    for (int row = 0; row < 50; ++row) one_by_one.r.SelectItems(row, row, true, true, true, false);
    // This compares the item lists in the order they are returned, so it also fails if the call
    // for all rows leaves the right items in another order.
    EXPECT_EQ(items(one_by_one), items(all));
    EXPECT_EQ(one_by_one.r.GetSelectedRows(), all.r.GetSelectedRows());
    // The toggle deselects rows 7 to 9 and selects the rest: 50 - 3 = 47.
    EXPECT_EQ(47u, all.r.GetSelectedRows().size());
    for (int row = 0; row < 50; ++row)
        EXPECT_EQ(one_by_one.r.GetRowState(row) & RCIS_SELECTED, all.r.GetRowState(row) & RCIS_SELECTED) << row;
    all.r.SelectAll();
    // SelectAll selects and does not toggle: the three missing rows are added and the other 47
    // stay.
    EXPECT_EQ(50u, all.r.GetSelectedRows().size());
    for (int row = 0; row < 50; ++row) EXPECT_TRUE(all.r.GetRowState(row) & RCIS_SELECTED) << row;
    all.r.ClearSelection();
    EXPECT_TRUE(all.r.GetSelectedRows().empty());
    for (int row = 0; row < 50; ++row) EXPECT_FALSE(all.r.GetRowState(row) & RCIS_SELECTED) << row;
}

}  // namespace
