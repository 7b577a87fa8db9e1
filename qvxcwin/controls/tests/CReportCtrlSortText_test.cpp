// Sorting, the tree filter, wildcard selection and the text lines of the
// report control.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "qvxcwin/controls/tests/report_fixture.h"

namespace {

// Answers the data of the items in row order. Since the data moves with its item, it shows which
// item is in which row even when texts are equal.
std::vector<uintptr_t> RowData(RecordingReport& r) {
    std::vector<uintptr_t> out;
    for (int row = 0; row < r.GetRowCount(); ++row) out.push_back(r.GetItemData(r.GetItemFromRow(row)));
    return out;
}

TEST(ReportSort, EqualRowsKeepTheirOrder) {
    ReportFixture f;
    // Ascending this gives a, a, B, b, b, item 9, item 10. Letter case only decides between texts
    // that are otherwise equal: in plain byte order B would come before a.
    const char* texts[] = {"b", "a", "B", "a", "b", "item 10", "item 9"};
    for (int i = 0; i < 7; ++i) {
        f.r.AddItem(texts[i]);
        f.r.SetItemData(i, static_cast<uintptr_t>(i));
    }
    ASSERT_TRUE(f.r.SortItems(0, true));
    EXPECT_EQ(RowData(f.r), (std::vector<uintptr_t>{1, 3, 2, 0, 4, 6, 5})) << "B sorts before b by bytes";
    ASSERT_TRUE(f.r.SortItems(0, true));
    EXPECT_EQ(RowData(f.r), (std::vector<uintptr_t>{1, 3, 2, 0, 4, 6, 5})) << "again: nothing moves";
    ASSERT_TRUE(f.r.SortItems(0, false));
    // Not the reverse of the ascending order: the equal pairs 0, 4 and 1, 3 keep their item order.
    EXPECT_EQ(RowData(f.r), (std::vector<uintptr_t>{5, 6, 0, 4, 2, 1, 3}));

    // Enough rows for the merge passes: equal keys stay in item order.
    ReportFixture big;
    for (int i = 0; i < 1000; ++i) {
        // The last digit of i * 7919 runs 0, 9, 8 and so on, so there are ten keys with 100 rows
        // each, well mixed. The data holds i, from which the loop below works out the key again.
        big.r.AddItem(wxString::Format("k%d", (i * 7919) % 10));
        big.r.SetItemData(i, static_cast<uintptr_t>(i));
    }
    ASSERT_TRUE(big.r.SortItems(0, true));
    const std::vector<uintptr_t> data = RowData(big.r);
    for (size_t row = 1; row < data.size(); ++row) {
        const int a = static_cast<int>(data[row - 1]);
        const int b = static_cast<int>(data[row]);
        const int ka = (a * 7919) % 10;
        const int kb = (b * 7919) % 10;
        ASSERT_TRUE(ka < kb || (ka == kb && a < b)) << row;
    }
}

TEST(ReportSort, CellsWithoutTextOrderConsistently) {
    // An empty text, a cell with image 1 and one with image 2: the empty
    // text must not equal both while they differ.
    ReportFixture f;
    // The fields are text, image and check. A null text leaves RCIF_TEXT out of the mask, so the
    // cell has no text instead of an empty one.
    struct Cell {
        const char* text;
        int image;
        int check;
    } cells[] = {{"", -1, -1}, {nullptr, 2, -1}, {nullptr, 1, -1}, {"x", -1, -1}, {nullptr, -1, 0},
                 {"", 5, -1},  {nullptr, -1, 3}, {nullptr, -1, -1}};
    for (const Cell& c : cells) {
        ReportItemInfo w;
        w.item = f.r.GetItemCount();
        w.mask = (c.text ? RCIF_TEXT : 0) | RCIF_IMAGE | RCIF_CHECK;
        if (c.text) w.text = wxString(c.text);
        w.image = c.image;
        w.check = c.check;
        f.r.InsertItem(&w);
    }
    ASSERT_TRUE(f.r.SortItems(0, true));
    const std::vector<int> rows = f.Rows();
    // Compares every pair and not just neighbours: a comparison that is not transitive can look
    // right between adjacent rows and still contradict itself further apart.
    for (size_t i = 0; i < rows.size(); ++i)
        for (size_t j = i + 1; j < rows.size(); ++j)
            EXPECT_LE(f.r.CompareItems(rows[i], 0, rows[j], 0), 0) << rows[i] << " before " << rows[j];
    EXPECT_EQ(rows.front(), 0) << "empty text and no image: first";
    EXPECT_EQ(rows.back(), 3) << "a text after every cell without one";
}

TEST(ReportSort, InconsistentCompareFunctionStillGivesEveryRowOnce) {
    ReportFixture f;
    f.Fill(300);
    // A fixed seed keeps the answers the same on each run. The generator is static so that the
    // lambda can use it without a capture and still convert to a plain function pointer.
    static std::mt19937 random(5);
    f.r.SetCompareFunction([](int, int, int, int, uintptr_t) { return static_cast<int>(random() % 3) - 1; }, 0);
    ASSERT_TRUE(f.r.SortItems(0, true));
    // Sorted by number, the rows must be exactly 0 to 299, so no item was lost or doubled,
    // whatever their order was.
    std::vector<int> rows = f.Rows();
    std::sort(rows.begin(), rows.end());
    for (int i = 0; i < 300; ++i) ASSERT_EQ(rows[i], i);
}

TEST(ReportSort, FocusedItemMovedOffThePageIsScrolledTo) {
    ReportFixture f;
    // Items 5 and 40 have swapped texts: item 5 reads "40". Sorting therefore moves the focused
    // item from row 5 to row 40, outside the page that was shown.
    for (int i = 0; i < 100; ++i) f.r.AddItem(wxString::Format("%d", i == 5 ? 40 : i == 40 ? 5 : i));
    // A click 55 pixels below the top of the rows area lands in row 5, which puts the focus there.
    f.r.OnLButtonDown(0, {20, f.r.GetRowsArea().y + 55});
    ASSERT_EQ(f.r.GetFocusedRow(), 5);
    ASSERT_TRUE(f.r.SortItems(0, true));
    EXPECT_EQ(f.r.GetFocusedRow(), 40);
    EXPECT_EQ(f.r.GetTopIndex(), 40);
    EXPECT_EQ(f.r.GetItemText(f.r.GetItemFromRow(40), 0), "40");

    ReportFixture v(RCS_VIRTUAL);
    v.r.SetItemCount(10);
    EXPECT_FALSE(v.r.SortItems(0, true)) << "nothing in virtual mode";
    ReportFixture empty;
    EXPECT_FALSE(empty.r.SortItems(0, true)) << "nor without rows";
}

TEST(ReportFilter, KeepsAncestorsAndDescendantsOfMatches) {
    TreeFixture t;
    ReportTreeNode* a = t.Add("Alpha");
    ReportTreeNode* a1 = t.Add("Beta", a);
    ReportTreeNode* key = t.Add(wxString::FromUTF8("Kanał 1"), a1);
    t.Add("x", key);
    t.Add("y", key);
    t.Add("Gamma", a);
    t.Add("Delta");
    t.r.ExpandAll(RCTI_ROOT, 1);
    t.r.SelectItems(6, 6, true, false, false, false);  // "Delta"
    ASSERT_EQ(t.r.GetRowCount(), 7);
    // Upper-cased as the settings pages do, in the current locale.
    EXPECT_TRUE(t.r.FilterTreeItems(wxString::FromUTF8("Kanał").Upper(), RCTI_ROOT, false));
    // Alpha and Beta stay as ancestors of the match, x and y as its descendants. Gamma is only a
    // sibling of Beta and goes.
    EXPECT_EQ(t.RowTexts(), (std::vector<wxString>{"Alpha", "Beta", wxString::FromUTF8("Kanał 1"), "x", "y"}));
    EXPECT_EQ(t.r.GetFocusedRow(), 0);
    // The selection belongs to the item, so Delta, item 6, is still reported although it has no
    // row.
    EXPECT_EQ(t.r.GetFirstSelectedItem(), 6) << "the selection is not changed";
    EXPECT_TRUE(t.r.FilterTreeItems("", RCTI_ROOT, false));
    EXPECT_EQ(t.r.GetRowCount(), 7) << "an empty filter shows every item";
    // Item texts are compared in upper case but the filter is not converted, so a lower-case
    // filter finds nothing. The result is false when no row is left.
    EXPECT_FALSE(t.r.FilterTreeItems(wxString::FromUTF8("kanał"), RCTI_ROOT, false)) << "the filter is used as given";
    EXPECT_EQ(t.r.GetRowCount(), 0);
    EXPECT_EQ(t.r.GetFocusedRow(), -2);
}

TEST(ReportSelectMatching, WildcardsAndData) {
    ReportFixture f;
    const char* texts[] = {"abx", "xab", "AB", "b", "a?b"};
    for (int i = 0; i < 5; ++i) {
        f.r.AddItem(texts[i]);
        f.r.SetItemData(i, static_cast<uintptr_t>(i + 1));
    }
    // Case does not matter, and the text has to end where the pattern ends: "xab" and "AB" fit,
    // "abx" does not.
    f.r.SelectMatchingItems(0, "*Ab", false);
    EXPECT_EQ(f.r.GetSelectedRows(), (std::vector<int>{1, 2})) << "\"*ab\" must not match \"abx\"";
    EXPECT_EQ(f.r.Count(RCN_ITEMCHANGED), 0);
    f.r.SelectMatchingItems(0, "?", true);
    EXPECT_EQ(f.r.GetSelectedRows(), (std::vector<int>{1, 2, 3})) << "kept";
    // The question mark stands for exactly one character, so "a?b" needs three and only the last
    // text has them.
    f.r.SelectMatchingItems(0, "a?b", false);
    EXPECT_EQ(f.r.GetSelectedRows(), (std::vector<int>{4}));
    // The data runs from 1 to 5 here; the rows with 1 and 2 are selected.
    f.r.SelectItemsByData(0, 2, false);
    EXPECT_EQ(f.r.GetSelectedRows(), (std::vector<int>{0, 1}));
}

TEST(ReportItemLine, TreeLinesAndClipboardText) {
    TreeFixture t(0, 3);
    ReportTreeNode* a = t.Add("a");
    ReportTreeNode* b = t.Add("b", a);
    ReportTreeNode* c = t.Add("c", b);
    t.Add("d", c);
    t.r.ExpandAll(RCTI_ROOT, 1);
    const int item = t.r.GetTreeItemIndex(c);
    t.r.SetItemText(item, 1, "x\ty");
    t.r.SetItemImage(item, 2, 4);
    // Each level below the first indents by two spaces, so level 3 gives four, and the minus marks
    // an expanded node. The tab inside the text becomes a space, as it would otherwise look like a
    // new column. A cell without text gives its image number.
    EXPECT_EQ(t.r.GetItemLine(item, '\t'), "    -c\tx y\t4\r\n");
    EXPECT_EQ(t.r.GetItemLine(t.r.GetTreeItemIndex(a), ';'), "-a;;\r\n");
    // Six spaces for level 4 and one more in place of the mark, so that texts of one level line
    // up.
    EXPECT_EQ(t.r.GetItemLine(3, '\t'), "       d\t\t\r\n") << "level 4, no children";

    ReportFixture f(0, 2);
    f.Fill(4);
    f.r.SetItemCheck(2, 1, 1);
    f.r.SelectItems(3, 3, true, true, false, false);
    // The rows are selected as 3, 0, 2 on purpose, to show that the copied text follows the row
    // order and not the order of selection.
    f.r.SelectItems(0, 0, true, true, false, false);
    f.r.SelectItems(2, 2, true, true, false, false);
    // The second cell of row 2 has no text, so its check value 1 is written.
    EXPECT_EQ(f.r.GetSelectionText(), "0\t\r\n2\t1\r\n3\t\r\n") << "rows in order";
    f.r.SetProperty(RCP_COPYSEPARATOR, ';');
    EXPECT_EQ(f.r.GetSelectionText(), "0;\r\n2;1\r\n3;\r\n");
    f.r.ClearSelection();
    EXPECT_EQ(f.r.GetSelectionText(), "");
}

}  // namespace
