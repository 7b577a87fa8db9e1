/*
 * Checks the tree mode of the report control through a TreeFixture, which adds nodes under a
 * parent and lists the texts of the rows now shown. A node, its item index and its row are
 * separate things: expanding and collapsing changes the rows but not the item indexes, while
 * deleting renumbers both. A typical test builds a small tree, expands it so that the children
 * have rows, performs one operation and compares row texts, focus or selection. Tests that look at
 * notifications clear the recorded notes after the setup, so that only the tested step is counted.
 */
#include <gtest/gtest.h>

#include "qvxcwin/controls/tests/report_fixture.h"

namespace {

TEST(ReportTree, InsertPositionsAndNavigation) {
    TreeFixture t;
    ReportTreeNode* a = t.Add("a");
    ReportTreeNode* c1 = t.Add("c1", a, RCTI_FIRST);
    EXPECT_EQ(a->firstChild, c1) << "the only child, whatever the position";
    ReportTreeNode* c3 = t.Add("c3", a, RCTI_LAST);
    ReportTreeNode* c0 = t.Add("c0", a, RCTI_FIRST);
    // A sibling passed as the position means "right after it". The children were added as c1, c3,
    // c0, c2, but end up linked as c0, c1, c2, c3.
    ReportTreeNode* c2 = t.Add("c2", a, c1);
    ReportTreeNode* b = t.Add("b");
    EXPECT_EQ(t.r.GetNextTreeItem(RCTI_ROOT, RCGN_CHILD), a);
    EXPECT_EQ(t.r.GetNextTreeItem(a, RCGN_PARENT), nullptr) << "the root is no parent";
    EXPECT_EQ(t.r.GetNextTreeItem(c2, RCGN_PARENT), a);
    EXPECT_EQ(t.r.GetNextTreeItem(a, RCGN_NEXT), b);
    EXPECT_EQ(t.r.GetNextTreeItem(b, RCGN_NEXT), nullptr);
    EXPECT_EQ(t.r.GetNextTreeItem(c2, RCGN_PREVIOUS), c1);
    EXPECT_EQ(t.r.GetNextTreeItem(c0, RCGN_PREVIOUS), nullptr);
    EXPECT_EQ(t.r.GetNextTreeItem(c3, RCGN_TOP), a);
    EXPECT_EQ(t.r.GetNextTreeItem(a, RCGN_TOP), a);
    EXPECT_EQ(t.r.GetNextTreeItem(a, 9), nullptr);
    EXPECT_EQ(t.r.GetTreeHandle(t.r.GetTreeNode(0)->parent), RCTI_ROOT);
    // Item indexes follow the order of insertion, not the place in the tree: a 0, c1 1, c3 2, c0
    // 3, c2 4, b 5.
    EXPECT_EQ(t.r.GetTreeItemIndex(c2), 4);
    EXPECT_EQ(t.r.GetTreeNode(4), c2);
    EXPECT_EQ(t.r.GetTreeNode(-1), nullptr);
    EXPECT_EQ(c2->level, 2);
    EXPECT_TRUE(t.r.ItemHasChildren(a));
    EXPECT_FALSE(t.r.ItemHasChildren(b));
    EXPECT_EQ(t.r.GetChildCount(a), 4);
    // With false only direct children count, here a and b. By default the whole branch counts, so
    // the root has 6.
    EXPECT_EQ(t.r.GetChildCount(RCTI_ROOT, false), 2);
    EXPECT_EQ(t.r.GetChildCount(RCTI_ROOT), 6);
    EXPECT_TRUE(t.r.IsTreeAncestor(a, c2));
    EXPECT_TRUE(t.r.IsTreeAncestor(RCTI_ROOT, c2));
    EXPECT_FALSE(t.r.IsTreeAncestor(b, c2));
    // Collapsed: only the top level has rows.
    EXPECT_EQ(t.RowTexts(), (std::vector<wxString>{"a", "b"}));
    EXPECT_EQ(t.r.GetRowState(0), RCIS_COLLAPSED);
    // A node inside a collapsed branch is answered by the ancestor that has a row; once a is
    // expanded below, c2 answers for itself.
    EXPECT_EQ(t.r.GetVisibleNode(c2), a);
    t.r.Expand(a, 1);
    EXPECT_EQ(t.RowTexts(), (std::vector<wxString>{"a", "c0", "c1", "c2", "c3", "b"}));
    EXPECT_EQ(t.r.GetRowState(0), RCIS_EXPANDED);
    ReportItemInfo info;
    info.item = t.r.GetTreeItemIndex(c2);
    ASSERT_TRUE(t.r.GetItem(&info));
    EXPECT_EQ(info.indent, 2) << "indent is the level";
    EXPECT_EQ(t.r.GetVisibleNode(c2), c2);
}

TEST(ReportTree, SortedInsertion) {
    TreeFixture t;
    // Digits compare as numbers, so x9 goes before x10, although a plain character comparison
    // would put x10 first.
    for (const char* s : {"m", "c", "x10", "x9", "a"}) t.Add(s, RCTI_ROOT, RCTI_SORT);
    EXPECT_EQ(t.RowTexts(), (std::vector<wxString>{"a", "c", "m", "x9", "x10"}));
}

TEST(ReportTree, ExpandAllDepths) {
    // Depth counts levels below the start node: 1 from the root opens a and b, 2 also opens a1, 0
    // opens nothing and -1 has no limit.
    struct Case {
        int depth;
        int code;
        std::vector<bool> expanded;  // a, a1, a1x, b
    } cases[] = {
        {-1, 1, {true, true, true, true}},
        {1, 1, {true, false, false, true}},
        {2, 1, {true, true, false, true}},
        {0, 1, {false, false, false, false}},
    };
    for (const Case& c : cases) {
        TreeFixture t;
        ReportTreeNode* a = t.Add("a");
        ReportTreeNode* a1 = t.Add("a1", a);
        ReportTreeNode* a1x = t.Add("a1x", a1);
        // Gives a1x a child, so that all four nodes whose flags are compared are parents.
        t.Add("leaf", a1x);
        ReportTreeNode* b = t.Add("b");
        t.Add("b1", b);
        ASSERT_TRUE(t.r.ExpandAll(RCTI_ROOT, c.code, c.depth));
        EXPECT_EQ((std::vector<bool>{a->expanded, a1->expanded, a1x->expanded, b->expanded}), c.expanded)
            << c.depth;
    }
    TreeFixture t;
    ReportTreeNode* a = t.Add("a");
    ReportTreeNode* a1 = t.Add("a1", a);
    t.Add("a1x", a1);
    // Starting at a node instead of the root, that node is opened in addition to the counted
    // levels: depth 1 opens a and its child a1.
    t.r.ExpandAll(a, 1, 1);
    EXPECT_TRUE(a->expanded) << "the node itself";
    EXPECT_TRUE(a1->expanded);
    // Code 2 collapses, and without a depth it reaches the nested a1 as well as a.
    t.r.ExpandAll(RCTI_ROOT, 2);
    EXPECT_FALSE(a->expanded);
    EXPECT_FALSE(a1->expanded);
    EXPECT_EQ(t.RowTexts(), (std::vector<wxString>{"a"}));
}

TEST(ReportTree, CollapsingMovesTheFocusUpAndDeselectsTheBranch) {
    TreeFixture t;
    ReportTreeNode* a = t.Add("a");
    ReportTreeNode* a1 = t.Add("a1", a);
    t.Add("a2", a);
    t.Add("b");
    t.r.ExpandAll(RCTI_ROOT, 1);
    // Rows are now a 0, a1 1, a2 2, b 3. The fourth argument of SelectItems keeps the earlier
    // selection, and a false third argument moves the focus without touching the selection.
    t.r.SelectItems(1, 2, true, false, false, false);  // a1, a2
    t.r.SelectItems(3, 3, true, true, false, false);  // b too
    t.r.SelectItems(2, 2, false, false, false, false);  // focus on a2
    EXPECT_EQ(t.FocusText(), "a2");
    t.r.Expand(a, 0);
    EXPECT_EQ(t.FocusText(), "a");
    EXPECT_EQ(t.r.GetRowState(0) & RCIS_FOCUSED, RCIS_FOCUSED);
    // Row 1 is b, which moved up from row 3 when the two children lost their rows.
    EXPECT_EQ(t.r.GetSelectedRows(), (std::vector<int>{1})) << "only b keeps its selection";
    EXPECT_FALSE(t.r.GetItemStruct(t.r.GetTreeItemIndex(a1), -1, 0)->state & RCIS_SELECTED);
    EXPECT_EQ(t.RowTexts(), (std::vector<wxString>{"a", "b"}));
}

TEST(ReportTree, DeletingMovesTheFocusToTheNextSiblingOrParent) {
    TreeFixture t;
    ReportTreeNode* a = t.Add("a");
    ReportTreeNode* a1 = t.Add("a1", a);
    t.Add("a1x", a1);
    ReportTreeNode* a2 = t.Add("a2", a);
    ReportTreeNode* a2x = t.Add("a2x", a2);
    t.Add("b");
    // Tags each item with 100 plus its first index (a1 101, a1x 102, a2x 104). The tag travels
    // with the item, so it still identifies it after indexes have shifted.
    for (int i = 0; i < t.r.GetItemCount(); ++i) t.r.SetItemData(i, 100 + i);
    t.r.ExpandAll(RCTI_ROOT, 1);
    t.r.FocusTreeItem(t.r.GetNextTreeItem(a1, RCGN_CHILD));  // a1x
    t.r.notes.clear();
    ASSERT_TRUE(t.r.DeleteTreeItem(a1));
    EXPECT_EQ(t.FocusText(), "a2");
    const auto deleted = t.r.Notes(RCN_ITEMDELETED);
    ASSERT_EQ(deleted.size(), 2u);
    EXPECT_EQ(deleted[0].data, 102u) << "children before their parent";
    EXPECT_EQ(deleted[1].data, 101u);
    EXPECT_EQ(t.RowTexts(), (std::vector<wxString>{"a", "a2", "a2x", "b"}));
    EXPECT_EQ(t.r.GetTreeItemIndex(a2), 1) << "items above renumbered";
    EXPECT_EQ(t.r.GetItemData(t.r.GetTreeItemIndex(a2x)), 104u);

    // With a1 gone, a2 is the only child of a, so there is no next sibling to take the focus.
    t.r.FocusTreeItem(a2x);
    ASSERT_TRUE(t.r.DeleteTreeItem(a2));
    EXPECT_EQ(t.FocusText(), "a") << "the last child gives the focus to its parent";
    t.r.FocusTreeItem(t.r.GetNextTreeItem(RCTI_ROOT, RCGN_CHILD));
    ReportTreeNode* b = t.r.GetNextTreeItem(a, RCGN_NEXT);
    ASSERT_TRUE(t.r.DeleteTreeItem(b));
    EXPECT_EQ(t.FocusText(), "a") << "a focus elsewhere stays";
    ASSERT_TRUE(t.r.DeleteTreeItem(a));
    EXPECT_EQ(t.r.GetFocusedRow(), -1) << "a top-level node without siblings leaves no focus";
    EXPECT_EQ(t.r.GetItemCount(), 0);
    EXPECT_FALSE(t.r.DeleteTreeItem(RCTI_ROOT));
}

TEST(ReportTree, HiddenItemsHaveNoRows) {
    TreeFixture t;
    ReportTreeNode* a = t.Add("a");
    t.Add("a1", a);
    t.Add("b");
    t.r.ExpandAll(RCTI_ROOT, 1);
    t.r.SetItemState(t.r.GetTreeItemIndex(a), RCIS_HIDDEN, RCIS_HIDDEN);
    t.r.RebuildTreeRows();
    EXPECT_EQ(t.RowTexts(), (std::vector<wxString>{"b"}));
    // a1 was not hidden itself, but it has no row under a hidden parent even though that parent is
    // expanded. -2 stands for no row.
    EXPECT_EQ(t.r.GetRowFromItem(1), -2);
}

TEST(ReportTree, SortingKeepsEqualSiblingsInOrder) {
    TreeFixture t;
    ReportTreeNode* x = t.Add("same");
    ReportTreeNode* y = t.Add("same");
    t.Add("b", x);
    t.Add("a", x);
    t.Add("c");
    t.r.ExpandAll(RCTI_ROOT, 1);
    ASSERT_TRUE(t.r.SortItems(0, true));
    // Each level is sorted on its own and children travel with their parent: a and b stay below x,
    // the first "same".
    EXPECT_EQ(t.RowTexts(), (std::vector<wxString>{"c", "same", "a", "b", "same"}));
    EXPECT_EQ(t.r.GetNextTreeItem(RCTI_ROOT, RCGN_CHILD)->nextSibling, x);
    t.r.SortItems(0, true);
    EXPECT_EQ(t.r.GetNextTreeItem(RCTI_ROOT, RCGN_CHILD)->nextSibling, x) << "sorting again changes nothing";
    EXPECT_EQ(x->nextSibling, y);
    t.r.SortItems(0, false);
    // Descending is not the ascending list reversed: x still comes before y, while b and a below x
    // change places.
    EXPECT_EQ(t.RowTexts(), (std::vector<wxString>{"same", "b", "a", "same", "c"})) << "descending keeps them too";
}

TEST(ReportTree, DeleteAllNotifiesChildrenFirst) {
    TreeFixture t;
    ReportTreeNode* a = t.Add("a");
    t.Add("a1", a);
    t.Add("b");
    t.r.notes.clear();
    ASSERT_TRUE(t.r.DeleteAllItems());
    std::vector<int> order;
    for (const ReportNote& n : t.r.Notes(RCN_ITEMDELETED)) order.push_back(n.item);
    // Indexes are a 0, a1 1, b 2, so a1 is reported before its parent a, and b last.
    EXPECT_EQ(order, (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(t.r.GetRowCount(), 0);
    EXPECT_EQ(t.r.GetNextTreeItem(RCTI_ROOT, RCGN_CHILD), nullptr);
    // The emptied tree must still accept nodes, and the new one must get a row.
    EXPECT_NE(t.Add("again"), nullptr);
    EXPECT_EQ(t.RowTexts(), (std::vector<wxString>{"again"}));
}

TEST(ReportTree, NotificationsCarryTheNode) {
    TreeFixture t;
    ReportTreeNode* a = t.Add("a");
    t.r.notes.clear();
    t.r.SelectItems(0, 0, true, false, false, true);
    ASSERT_EQ(t.r.Count(RCN_ITEMCHANGED), 1);
    EXPECT_EQ(t.r.Notes(RCN_ITEMCHANGED)[0].node, a);
}

TEST(ReportTree, ManyInsertsStayCheapUntilRowsAreNeeded) {
    TreeFixture t;
    ReportTreeNode* parent = nullptr;
    for (int i = 0; i < 2000; ++i) {
        // Every hundredth insert starts a new parent: 20 parents with 99 children each make 2000
        // rows once all are expanded, and row 1 is a child of the first parent.
        if (i % 100 == 0) parent = t.Add("p");
        else t.Add("c", parent, RCTI_FIRST);
    }
    t.r.ExpandAll(RCTI_ROOT, 1);
    EXPECT_EQ(t.r.GetRowCount(), 2000);
    EXPECT_EQ(t.r.GetItemText(t.r.GetItemFromRow(1), 0), "c");
}

}  // namespace
