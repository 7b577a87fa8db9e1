// The item tree: nodes, linking, navigation, expanding and the rows built
// from it.
#include <algorithm>

#include "qvxcwin/controls/CReportCtrlModel.h"

namespace {

// A node with a span shows that column across its row, so it is sorted by that column, other nodes
// by column 0.
int SortColumnOf(const ReportTreeNode* node) { return node->span >= 0 ? node->span : 0; }

}  // namespace

// ---------------------------------------------------------------------------
// Rows of the tree

void CReportCtrlModel::MarkTreeDirty() {
    // Only flags are set here; the next EnsureRows does the work, so a run of inserts costs one
    // rebuild.
    m_treeDirty = true;
    m_rowMapDirty = true;
}

// Lists the items of the open, unhidden branches in m_rowOrder, parents before children, and
// refreshes the indent and expand state of each listed record. An explicit stack replaces
// recursion, so deep trees cannot exhaust the call stack.
void CReportCtrlModel::EnsureRows() {
    PlacePendingInserts();
    if (!m_treeDirty) return;
    // Cleared before the work, so a nested call made by the steps below does not start a second
    // rebuild.
    m_treeDirty = false;
    m_rowOrder.clear();
    std::vector<ReportTreeNode*> stack;
    ReportTreeNode* node = m_root.firstChild;
    while (node != nullptr || !stack.empty()) {
        if (node == nullptr) {
            node = stack.back();
            stack.pop_back();
            continue;
        }
        structITEM& record = m_items[node->item];
        // Skipping to the sibling leaves out the whole branch, which is why the filter must unhide
        // the ancestors of a match.
        if (record.state & RCIS_HIDDEN) {
            node = node->nextSibling;
            continue;
        }
        m_rowOrder.push_back(node->item);
        // Both bits are derived from the node each time; an item without children ends up with
        // neither.
        record.state &= ~(RCIS_COLLAPSED | RCIS_EXPANDED);
        record.indent = node->level;
        if (node->firstChild != nullptr) {
            record.state |= node->expanded ? RCIS_EXPANDED : RCIS_COLLAPSED;
            if (node->expanded) {
                // The place to resume after the children. It may be null, in which case the loop
                // pops once more. For an open A with A1 and A2, followed by B, B is pushed and the
                // rows become A, A1, A2, B.
                stack.push_back(node->nextSibling);
                node = node->firstChild;
                continue;
            }
        }
        node = node->nextSibling;
    }
    m_rowCount = static_cast<int>(m_rowOrder.size());
    m_rowMapDirty = true;
    // The inner max keeps the upper bound at 0 when there are no rows, since clamp needs a range
    // that is not reversed.
    m_vPos = std::clamp(m_vPos, 0, std::max(0, m_rowCount - 1));
    // The request is copied and cleared before it is carried out, because FocusNode answers with
    // the pending node as long as the flag is set.
    if (m_focusPending) {
        m_focusPending = false;
        ReportTreeNode* focus = m_focusPendingNode;
        m_focusPendingNode = nullptr;
        FocusTreeItem(focus);
    }
    UpdateScrollBars();
    InvalidateArea(nullptr);
}

void CReportCtrlModel::RebuildTreeRows() {
    if (!IsTreeStyle()) return;
    // The flag is forced, since EnsureRows returns early on a tree that is not dirty.
    m_treeDirty = true;
    EnsureRows();
}

// Brings the state bits and indent of one record up to date without a rebuild; the row order is
// not touched. A record below a collapsed or hidden ancestor is left alone, as the walk in
// EnsureRows would not get to it either.
void CReportCtrlModel::RefreshTreeItem(int item) {
    structITEM& record = m_items[item];
    const ReportTreeNode* n = record.node;
    // What the rebuild would set, where the rebuild would reach.
    if (n == nullptr || (record.state & RCIS_HIDDEN)) return;
    for (const ReportTreeNode* p = n->parent; p && p != &m_root; p = p->parent)
        if (!p->expanded || (m_items[p->item].state & RCIS_HIDDEN)) return;
    record.state &= ~(RCIS_COLLAPSED | RCIS_EXPANDED);
    record.indent = n->level;
    if (n->firstChild) record.state |= n->expanded ? RCIS_EXPANDED : RCIS_COLLAPSED;
}

// ---------------------------------------------------------------------------
// Nodes

ReportTreeNode* CReportCtrlModel::AllocNode() {
    // Nodes are handed out from chunks that stay in place, so pointers to them remain valid while
    // more are allocated. A null return means that no memory was left for a new chunk.
    if (m_freeNodes.empty()) {
        try {
            m_nodeChunks.push_back(std::make_unique<ReportTreeNode[]>(kNodeChunk));
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        ReportTreeNode* chunk = m_nodeChunks.back().get();
        // Pushed from the back, so that pop_back hands out chunk[0] first and nodes made in
        // sequence lie side by side.
        for (size_t i = kNodeChunk; i-- > 0;) m_freeNodes.push_back(&chunk[i]);
    }
    ReportTreeNode* node = m_freeNodes.back();
    m_freeNodes.pop_back();
    *node = ReportTreeNode{};
    return node;
}

// The node only returns to the free list; its memory is released by FreeAllNodes. It must no
// longer be linked into the tree.
void CReportCtrlModel::FreeNode(ReportTreeNode* node) {
    if (node != nullptr) m_freeNodes.push_back(node);
}

void CReportCtrlModel::FreeAllNodes() {
    // The free list points into the chunks, so it has to go with them. Every node pointer held
    // elsewhere is invalid afterwards, and the links of m_root, which is not in a chunk, are not
    // reset here.
    m_freeNodes.clear();
    m_nodeChunks.clear();
}

ReportTreeNode* CReportCtrlModel::GetTreeNode(int item) const {
    if (item < 0 || item >= static_cast<int>(m_items.size())) return nullptr;
    return m_items[item].node;
}

int CReportCtrlModel::GetTreeItemIndex(ReportTreeNode* node) const {
    const ReportTreeNode* n = Resolve(node);
    return n ? n->item : -2;
}

bool CReportCtrlModel::ItemHasChildren(ReportTreeNode* node) const {
    const ReportTreeNode* n = Resolve(node);
    return n && n->firstChild != nullptr;
}

// The node itself is not counted. For A with children B and C, where B has a child D, the result
// is 2, or 3 when recursive.
int CReportCtrlModel::GetChildCount(ReportTreeNode* node, bool recursive) const {
    const ReportTreeNode* n = Resolve(node);
    if (n == nullptr) return 0;
    int count = 0;
    std::vector<const ReportTreeNode*> stack{n};
    while (!stack.empty()) {
        const ReportTreeNode* parent = stack.back();
        stack.pop_back();
        for (const ReportTreeNode* c = parent->firstChild; c; c = c->nextSibling) {
            ++count;
            if (recursive) stack.push_back(c);
        }
    }
    return count;
}

// The search starts at the parent, so a node is not its own ancestor; DeleteTreeItem tests that
// case separately.
bool CReportCtrlModel::IsTreeAncestor(ReportTreeNode* candidate, ReportTreeNode* node) const {
    const ReportTreeNode* c = Resolve(candidate);
    const ReportTreeNode* n = Resolve(node);
    if (c == nullptr || n == nullptr) return false;
    for (const ReportTreeNode* p = n->parent; p; p = p->parent)
        if (p == c) return true;
    return false;
}

ReportTreeNode* CReportCtrlModel::GetVisibleNode(ReportTreeNode* node) const {
    ReportTreeNode* n = Resolve(node);
    if (n == nullptr) return nullptr;
    ReportTreeNode* visible = n;
    // The walk goes on after a hit so that the outermost collapsed ancestor wins. With C in a
    // collapsed B in a collapsed A, visible becomes B and then A. Hidden states are not looked at.
    for (ReportTreeNode* p = n->parent; p && p != &m_root; p = p->parent)
        if (!p->expanded) visible = p;
    return visible;
}

ReportTreeNode* CReportCtrlModel::GetNextTreeItem(ReportTreeNode* node, int code) {
    ReportTreeNode* n = Resolve(node);
    if (n == nullptr) return nullptr;
    switch (code) {
    case RCGN_TOP:
        if (n == &m_root) return nullptr;
        while (n->parent && n->parent != &m_root) n = n->parent;
        return n;
    case RCGN_NEXT: return n->nextSibling;
    case RCGN_PREVIOUS: {
        if (n->parent == nullptr) return nullptr;
        ReportTreeNode* prev = nullptr;
        // Siblings are linked forwards only, so the previous one is found by walking from the
        // first child; the cost grows with the position.
        for (ReportTreeNode* c = n->parent->firstChild; c && c != n; c = c->nextSibling) prev = c;
        return prev;
    }
    // The root is not handed out: a top-level node reports no parent.
    case RCGN_PARENT: return (n->parent == nullptr || n->parent == &m_root) ? nullptr : n->parent;
    case RCGN_CHILD: return n->firstChild;
    case RCGN_FOCUS: return FocusNode();
    default: return nullptr;
    }
}

// Puts the node among the children of parent and keeps firstChild and lastChild right. The level
// is left to the caller, and for RCTI_SORT node->item must already be set, because the comparison
// reads the item.
void CReportCtrlModel::LinkTreeNode(ReportTreeNode* node, ReportTreeNode* parent, ReportTreeNode* after) {
    node->parent = parent;
    node->nextSibling = nullptr;
    ReportTreeNode* first = parent->firstChild;
    auto insertAfter = [&](ReportTreeNode* sibling) {
        node->nextSibling = sibling->nextSibling;
        sibling->nextSibling = node;
        if (parent->lastChild == sibling) parent->lastChild = node;
    };
    if (first == nullptr) {
        parent->firstChild = parent->lastChild = node;
    } else if (after == RCTI_FIRST) {
        node->nextSibling = first;
        parent->firstChild = node;
    } else if (after == RCTI_SORT) {
        // Sorting relies on the siblings being in order already. The node goes before the first
        // sibling that does not compare less, so it lands ahead of equal ones: c inserted into b,
        // d stops after b.
        const int col = SortColumnOf(node);
        if (CompareItems(node->item, col, first->item, SortColumnOf(first)) > 0) {
            ReportTreeNode* s = first;
            while (s->nextSibling &&
                   CompareItems(s->nextSibling->item, SortColumnOf(s->nextSibling), node->item, col) < 0)
                s = s->nextSibling;
            insertAfter(s);
        } else {
            node->nextSibling = first;
            parent->firstChild = node;
        }
    } else if (after != RCTI_LAST && after != RCTI_ROOT && after != nullptr && after->parent == parent) {
        // The special handles were ruled out before after->parent was read, because they are not
        // addresses of real nodes.
        insertAfter(after);
    } else {
        // RCTI_LAST, or a node that is not a child of this parent.
        insertAfter(parent->lastChild);
    }
}

// Takes the node out of its parent's child list. Its own parent and child links stay, so the
// branch below it remains whole.
void CReportCtrlModel::UnlinkTreeNode(ReportTreeNode* node) {
    ReportTreeNode* parent = node->parent;
    if (parent == nullptr) return;
    ReportTreeNode* prev = nullptr;
    if (parent->firstChild == node) {
        parent->firstChild = node->nextSibling;
    } else {
        for (prev = parent->firstChild; prev && prev->nextSibling != node; prev = prev->nextSibling) {
        }
        if (prev) prev->nextSibling = node->nextSibling;
    }
    // For a first child prev is still null, so removing the sole child leaves the parent with
    // neither a first nor a last child.
    if (parent->lastChild == node) parent->lastChild = prev;
    node->nextSibling = nullptr;
}

// ---------------------------------------------------------------------------
// Inserting and deleting

ReportTreeNode* CReportCtrlModel::InsertTreeItem(ReportItemInfo* info, ReportTreeNode* parent,
                                                 ReportTreeNode* after, int span) {
    if (!(GetStyle() & RCS_TREEITEMS) || (GetStyle() & RCS_VIRTUAL) || info == nullptr) return nullptr;
    ReportTreeNode* p = Resolve(parent);
    if (p == nullptr) return nullptr;
    // The focus is taken as a node, since row numbers change with the insert while nodes stay put.
    ReportTreeNode* focus = KillFocusRow();
    ReportTreeNode* node = AllocNode();
    ReportTreeNode* result = nullptr;
    if (node != nullptr) {
        // The record goes to the end of the item numbers; the place in the tree comes from the
        // links alone.
        info->item = GetItemCount();
        info->subItem = 0;
        const int item = InsertItemRecord(*info);
        if (item < 0) {
            FreeNode(node);
        } else {
            m_items[item].node = node;
            node->item = item;
            node->span = span;
            // Linked only after the item number is set, which sorting needs.
            LinkTreeNode(node, p, after);
            node->level = p == &m_root ? 1 : p->level + 1;
            result = node;
        }
    }
    // The rows follow when next needed; the focus goes back to its node.
    MarkTreeDirty();
    // Also done when the insert failed, because the focus row was given up before the attempt.
    m_focusPending = true;
    m_focusPendingNode = focus;
    return result;
}

ReportTreeNode* CReportCtrlModel::InsertTreeItem(const wxString& text, int image, int check, int textColor,
                                                 int bkColor, ReportTreeNode* parent, ReportTreeNode* after,
                                                 int span) {
    ReportItemInfo info = NewItemInfo(text, true, image, check, textColor, bkColor);
    return InsertTreeItem(&info, parent, after, span);
}

void CReportCtrlModel::CollectBranch(ReportTreeNode* top, std::vector<int>& items) const {
    VisitBranch(top, [&items](int item) { items.push_back(item); });
}

bool CReportCtrlModel::DeleteTreeItem(ReportTreeNode* node) {
    if (!(GetStyle() & RCS_TREEITEMS)) return false;
    ReportTreeNode* n = Resolve(node);
    if (n == nullptr || n == &m_root) return false;
    ReportTreeNode* focus = KillFocusRow();
    // A focus inside the branch moves to the next sibling, else to the parent, else to nothing.
    // This must come before UnlinkTreeNode, which clears nextSibling.
    if (focus == n || IsTreeAncestor(n, focus)) {
        if (n->nextSibling) focus = n->nextSibling;
        else focus = n->parent != &m_root ? n->parent : nullptr;
    }
    std::vector<int> items;
    CollectBranch(n, items);
    UnlinkTreeNode(n);
    RemoveItems(items);
    MarkTreeDirty();
    m_focusPending = true;
    m_focusPendingNode = focus;
    return true;
}

// ---------------------------------------------------------------------------
// Expanding

ReportTreeNode* CReportCtrlModel::FocusNode() {
    // A pending node takes precedence, because m_focusRow may not yet reflect the changed tree.
    if (m_focusPending) return m_focusPendingNode;
    if (m_focusRow < 0) return nullptr;
    return GetTreeNode(GetItemFromRow(m_focusRow));
}

// Deselects everything below the node, at any depth, but not the node itself.
void CReportCtrlModel::DeselectBranch(ReportTreeNode* node) {
    // Nothing to do again while neither the selection nor the tree changed.
    if (node == m_lastDeselectedBranch && SelectionGeneration() == m_lastDeselectedGeneration) return;
    std::vector<ReportTreeNode*> stack;
    for (ReportTreeNode* c = node->firstChild; c; c = c->nextSibling) stack.push_back(c);
    while (!stack.empty()) {
        ReportTreeNode* n = stack.back();
        stack.pop_back();
        structITEM& record = m_items[n->item];
        if ((record.state & RCIS_SELECTED) || m_selection.Has(n->item)) {
            record.state &= ~RCIS_SELECTED;
            m_selection.Remove(n->item);
            ++m_stateGeneration;
        }
        for (ReportTreeNode* c = n->firstChild; c; c = c->nextSibling) stack.push_back(c);
    }
    m_lastDeselectedBranch = node;
    // Read after the loop, so that the removals made here do not count as a later change.
    m_lastDeselectedGeneration = SelectionGeneration();
}

bool CReportCtrlModel::Expand(ReportTreeNode* node, int code) {
    if (!IsTreeStyle() || code < 0 || code > 2) return false;
    ReportTreeNode* n = Resolve(node);
    if (n == nullptr) return false;
    if (n == &m_root) return true;
    // Code 0 collapses, 1 expands and 2 toggles.
    n->expanded = code == 2 ? !n->expanded : code == 1;
    ReportTreeNode* focus = FocusNode();
    if (!m_focusPending && m_focusRow >= -1) SetRowState(m_focusRow, 0, RCIS_FOCUSED);
    MarkTreeDirty();
    if (focus != nullptr) {
        // If the collapse covers the focused node, the focus moves up to the outermost collapsed
        // ancestor. The items below the node that gets the focus lose their selection.
        ReportTreeNode* visible = GetVisibleNode(focus);
        DeselectBranch(visible);
        m_focusPending = true;
        m_focusPendingNode = visible;
    }
    return true;
}

bool CReportCtrlModel::ExpandAll(ReportTreeNode* node, int code, int depth) {
    if (!IsTreeStyle()) return false;
    ReportTreeNode* n = Resolve(node);
    if (n == nullptr) return false;
    // The starting node is switched as well, but does not count towards depth.
    if (n != &m_root) Expand(n, code);
    return ExpandChildren(n, code, depth, 0);
}

// Applies the code to the nodes below node, parents first. A negative depth means no limit; with
// level 0 and depth 1, the direct children are switched and their children are visited but left as
// they are.
bool CReportCtrlModel::ExpandChildren(ReportTreeNode* node, int code, int depth, int level) {
    ReportTreeNode* top = Resolve(node);
    if (top == nullptr) return false;
    if (top == &m_root && depth < 0 && FocusNode() == nullptr && code >= 0 && code <= 2) {
        // Every node, and no focus to follow: the order does not matter, so
        // the nodes are taken as they lie in memory.
        for (structITEM& item : m_items) {
            if (item.node) item.node->expanded = code == 2 ? !item.node->expanded : code == 1;
        }
        // Expand would take the focus mark off the new-item row through SetRowState, so this
        // shortcut has to do it too.
        if (!m_focusPending && m_focusRow == -1) m_newItem.state &= ~RCIS_FOCUSED;
        MarkTreeDirty();
        return true;
    }
    bool ok = true;
    ReportTreeNode* n = top->firstChild;
    int lvl = level;  // the level of n below the start, less one
    while (n != nullptr) {
        if (depth < 0 || lvl + 1 <= depth) {
            if (!Expand(n, code)) ok = false;
            if (n->firstChild) {
                n = n->firstChild;
                ++lvl;
                continue;
            }
        }
        // Climbs until a sibling is left to visit; lvl falls by one per step to match the descent
        // above. Reaching top ends the walk, so the siblings of top are not touched.
        while (n != top && n->nextSibling == nullptr) {
            n = n->parent;
            --lvl;
        }
        if (n == top) break;
        n = n->nextSibling;
    }
    return ok;
}
