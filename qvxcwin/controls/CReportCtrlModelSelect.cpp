// Selection list, focus row, page arithmetic and sorting of the report
// control.
#include <algorithm>
#include <string>

#include "common/cstr.h"
#include "qvxcwin/controls/CReportCtrlCharset.h"
#include "qvxcwin/controls/CReportCtrlModel.h"

namespace {

// A stable merge sort: elements that compare equal keep their order, and
// every index stays inside the range whatever the comparison answers (a
// compare function that is no consistent order only gives some order).
// Runs of kRun elements are sorted by insertion first.
template <class T, class Before>
void StableSort(T* data, size_t n, Before before) {
    // Ranges of at most 16 elements are finished by insertion alone; longer ones get their merge
    // input from it.
    constexpr size_t kRun = 16;
    for (size_t start = 0; start < n; start += kRun) {
        const size_t end = std::min(n, start + kRun);
        for (size_t i = start + 1; i < end; ++i) {
            T value = data[i];
            size_t j = i;
            // The start test comes first, so data[j - 1] is never read below the run. The value
            // moves only past elements it is strictly before, which keeps equal ones in order.
            for (; j > start && before(value, data[j - 1]); --j) data[j] = data[j - 1];
            data[j] = value;
        }
    }
    if (n <= kRun) return;
    std::vector<T> buffer(n);
    T* from = data;
    T* to = buffer.data();
    // With n = 40 the runs are 0-15, 16-31 and 32-39. Width 16 merges the first two and carries
    // the third over, width 32 merges the rest, and width 64 ends the loop.
    for (size_t width = kRun; width < n; width *= 2) {
        for (size_t left = 0; left < n; left += 2 * width) {
            // Both bounds are cut to n. A run without a partner gets mid == right and is copied
            // unchanged, which it must be, because the target becomes the source of the next pass.
            const size_t mid = std::min(n, left + width);
            const size_t right = std::min(n, left + 2 * width);
            size_t i = left;
            size_t j = mid;
            // The right element wins only when it is strictly before the left one; on a tie the
            // left one goes first, so the merge stays stable.
            size_t k = left;
            while (i < mid && j < right) to[k++] = before(from[j], from[i]) ? from[j++] : from[i++];
            while (i < mid) to[k++] = from[i++];
            while (j < right) to[k++] = from[j++];
        }
        std::swap(from, to);
    }
    // An odd number of passes leaves the result in the buffer: n = 20 takes one pass and is copied
    // back, n = 40 takes two and already lies in data.
    if (from != data) std::copy(from, from + n, data);
}

// Texts that begin with one of these sort after all others.
const char* const kLastPrefixes[] = {"alarm/", nullptr};

// For whole texts that have no key. Cells go through CompareCellKeys, which settles the prefixes
// itself and passes no list.
int CompareTextBytes(const char* a, const char* b) { return cstr_compare_natural(a, b, kLastPrefixes); }

// What the comparison of two cells looks at: the text in the program's
// 8-bit charset (none when empty: an empty text would otherwise equal two
// cells that differ by their check or image, and the order would not be
// consistent) and whether it sorts last, else the check or the image.
struct CellKey {
    std::string bytes;
    bool text = false;
    bool last = false;
    // A negative check or image counts as none.
    int check = -1;
    int image = -1;
};

// Sets every field, because CompareItems reuses its two keys from call to call and a leftover
// value would leak into the next comparison.
void MakeCellKey(const ReportCell& cell, CellKey& key) {
    key.text = cell.text && !cell.text->empty();
    key.last = false;
    if (key.text) {
        CReportCtrlCharset::ToBytes(*cell.text, key.bytes);
        // The prefix is matched against the converted bytes, and case matters: "alarm/x" sorts
        // last, "Alarm/x" does not.
        for (const char* const* prefix = kLastPrefixes; *prefix != nullptr; ++prefix)
            key.last = key.last || key.bytes.starts_with(*prefix);
    } else {
        // The bytes of a cell without text are still read when the other cell has text, so they
        // have to be empty here.
        key.bytes.clear();
    }
    key.check = cell.check;
    key.image = cell.image;
}

// As CompareTextBytes, with the prefixes looked at once per key instead of
// in every comparison.
int CompareCellKeys(const CellKey& a, const CellKey& b) {
    // One text is enough to make this a text comparison; the cell without text then takes part as
    // an empty string, and its check and image are ignored.
    if (a.text || b.text) {
        // "alarm/a" against "zone" gives 1 without looking at the rest. A descending sort turns
        // the sign round, so these texts then come first.
        if (a.last != b.last) return a.last ? 1 : -1;
        const int r = cstr_compare_natural(a.bytes.c_str(), b.bytes.c_str(), nullptr);
        return (r > 0) - (r < 0);
    }
    // One check is enough to compare checks. A cell with check -1 and image 7 sorts before one
    // with check 0 and image 2, since -1 < 0; images count only when neither cell has a check.
    const bool check = a.check >= 0 || b.check >= 0;
    const int va = check ? a.check : a.image;
    const int vb = check ? b.check : b.image;
    return (va > vb) - (va < vb);
}

// Sorts n elements by their cells' keys, made once per element instead of
// twice per comparison; cellOf gives an element's cell (never null).
template <class T, class CellOf>
void SortByKeys(T* data, size_t n, CellOf cellOf, bool ascending) {
    if (n < 2) return;
    std::vector<CellKey> keys(n);
    for (size_t i = 0; i < n; ++i) MakeCellKey(cellOf(data[i]), keys[i]);
    // Positions are sorted instead of the keys, so a move costs four bytes and no string copy. The
    // positions must fit in 32 bits.
    std::vector<uint32_t> order(n);
    for (size_t i = 0; i < n; ++i) order[i] = static_cast<uint32_t>(i);
    // Descending asks for r > 0 rather than reversing an ascending result, so equal elements keep
    // their earlier order in both directions.
    StableSort(order.data(), n, [&](uint32_t a, uint32_t b) {
        const int r = CompareCellKeys(keys[a], keys[b]);
        return ascending ? r < 0 : r > 0;
    });
    // The positions refer to the old arrangement, so it is copied before data is overwritten: C,
    // A, B with order 1, 2, 0 becomes A, B, C.
    const std::vector<T> before(data, data + n);
    for (size_t i = 0; i < n; ++i) data[i] = before[order[i]];
}

}  // namespace

// ---------------------------------------------------------------------------
// Focus and selection

void CReportCtrlModel::RedrawRow(int row) {
    // Row -1 is the new item row. It has a rectangle of its own and does not scroll with the
    // others.
    if (row == -1) {
        InvalidateArea(&m_newItemRect);
        return;
    }
    // A row is at least one row height high: past this many it is off the
    // page without measuring.
    if (row < m_vPos || row > m_vPos + m_rowsArea.height / std::max(1, m_rowHeight) + 1) return;
    // For example, with a rows area 200 high and rows of 20, anything beyond m_vPos + 11 has
    // already returned.
    wxRect rect;
    const int item = GetItemFromRow(row);
    if (item >= 0 && GetItemRect(item, -1, rect, RCIR_BOUNDS)) {
        // The bounds are stretched to the full width of the rows area, and below by the preview's
        // height, so that the whole row is repainted.
        rect.x = m_rowsArea.x;
        rect.width = m_rowsArea.width;
        if (m_previewOn) rect.height += GetItemStruct(item, -1, RCIF_PREVIEW)->preview;
        InvalidateArea(&rect);
    }
}

// Takes the focus away and returns its node, so that a caller can reorder the rows and hand the
// node to FocusTreeItem afterwards. Row numbers would not survive that. The result is null when no
// row or the new item row had the focus.
ReportTreeNode* CReportCtrlModel::KillFocusRow() {
    if (m_focusPending) {
        // The rows wait to be rebuilt; the node that would get the focus is
        // the focus.
        ReportTreeNode* node = m_focusPendingNode;
        // The pending focus is used up here; otherwise it would still be waiting after the caller
        // has taken the node over.
        m_focusPending = false;
        m_focusPendingNode = nullptr;
        m_focusRow = -2;
        return node;
    }
    ReportTreeNode* node = nullptr;
    if (m_focusRow >= 0) node = GetTreeNode(GetItemFromRow(m_focusRow));
    // The state has to be cleared while m_focusRow still names the row. -2 means no focus, so
    // there is nothing to clear then.
    if (m_focusRow >= -1) {
        SetRowState(m_focusRow, 0, RCIS_FOCUSED);
        RedrawRow(m_focusRow);
    }
    m_focusRow = -2;
    return node;
}

// Counterpart of KillFocusRow. The rows must be up to date first, because the node's row number is
// looked up in them. A node that resolves to null or to the root puts the focus on row -1.
void CReportCtrlModel::FocusTreeItem(ReportTreeNode* node) {
    EnsureRows();
    ReportTreeNode* n = Resolve(node);
    const int row = (n != nullptr && n != &m_root) ? GetRowFromItem(n->item) : -1;
    m_focusRow = row;
    // The node's item is in no row: the focus stays at -2, which is none, and the page goes back
    // to the top.
    if (row == -2) {
        m_vPos = 0;
        UpdateScrollBars();
        return;
    }
    SetRowState(row, RCIS_FOCUSED, RCIS_FOCUSED);
    int top = m_vPos;
    int last = top - 1;
    CountPageRows(true, top, last, false);
    if (row <= last + 1) {
        int pageTop = last;
        int pageLast = last;
        CountPageRows(true, pageTop, pageLast, true);
        top = pageTop;
    }
    m_vPos = top <= -2 ? 0 : std::max(0, top);
    UpdateScrollBars();
}

// The rows are brought up to date first, so the number returned fits the current order. The column
// pointer may be null.
int CReportCtrlModel::GetFocusedRow(int* column) {
    EnsureRows();
    if (column != nullptr) *column = m_focusColumn;
    return m_focusRow;
}

// Downward, top is given and last is worked out; upward, last is given and top is worked out. With
// an area of 100 and rows of 30, wholeOnly counts 3 rows, otherwise the cut-off fourth counts too.
// From top 5 that makes last 7 or 8.
int CReportCtrlModel::CountPageRows(bool wholeOnly, int& top, int& last, bool upward) {
    const int rows = GetRowCount();
    int budget = m_rowsArea.height;
    int count = 0;
    // Stored rows without a preview are all one height: none is read.
    const bool previews = m_previewOn && (m_storedPreview || (GetStyle() & RCS_VIRTUAL));
    auto cost = [this, previews](int row) {
        int h = m_rowHeight;
        if (previews) {
            const int item = GetItemFromRow(row);
            if (IsValidItem(item)) h += GetItemStruct(item, -1, RCIF_PREVIEW)->preview;
        }
        return h;
    };
    if (!upward) {
        // A negative top stands for the current scroll position.
        if (top < 0) top = m_vPos;
        for (int row = top; row < rows && budget > 0; ++row) {
            budget -= cost(row);
            if (wholeOnly && budget < 0) break;
            ++count;
        }
        // When nothing is counted, last becomes top - 1, an empty range.
        last = top + count - 1;
        return count;
    }
    if (last >= rows) last = rows - 1;
    int row = last;
    for (; row >= 0 && budget > 0; --row) {
        budget -= cost(row);
        if (wholeOnly && budget < 0) break;
        ++count;
    }
    top = last - count + 1;
    // If not even one whole row fits, the formula above would give last + 1, a row past the one
    // asked for; top stays on last instead, or on 0 when there are no rows.
    if (count == 0) top = std::max(0, last);
    return count;
}

void CReportCtrlModel::SetScrollBarPos(int bar, int position, bool redraw) {
    // Negative positions are raised to 0. No upper limit is applied here, so the caller has to
    // keep to the range.
    if (bar == 0) m_hPos = std::max(0, position);
    else m_vPos = std::max(0, position);
    if (redraw) InvalidateArea(nullptr);
}

// Moves the focus to first and, with select, changes the rows between first and last, given in
// either order. Toggle flips them instead of selecting them, extend keeps what is selected outside
// the range, and notify lets the parent refuse each change. Without select only the focus moves.
bool CReportCtrlModel::SelectItems(int first, int last, bool select, bool extend, bool toggle, bool notify) {
    EnsureRows();
    // Single selection shrinks the range to one row and gives up extend, so that the previous
    // selection is cleared below.
    if (GetStyle() & RCS_SINGLESELECT) {
        last = first;
        extend = false;
    }
    if (m_focusRow >= -1 && m_focusRow != first) {
        SetRowState(m_focusRow, 0, RCIS_FOCUSED);
        RedrawRow(m_focusRow);
    }
    m_focusRow = first;
    if (first >= -1) SetRowState(first, RCIS_FOCUSED, RCIS_FOCUSED);
    const int low = std::min(first, last);
    const int high = std::max(first, last);
    if (select) {
        const int count = GetItemCount();
        m_selection.Reserve(count, static_cast<size_t>(high - low + 1));
        const bool stored = !(GetStyle() & RCS_VIRTUAL);
        const int rows = static_cast<int>(m_rowOrder.size());
        // The shortcut needs every item to have a row, and no notifications, since those must ask
        // the parent item by item in row order.
        const bool every_row = stored && !notify && low == 0 && high == rows - 1 && rows == count && count > 0;
        if (every_row) SelectEveryRow(toggle);
        // After the shortcut the loop starts past its end and does nothing.
        for (int row = every_row ? high + 1 : low; row <= high; ++row) {
            int item = row;
            // Row -1 keeps its number as the new item, and in virtual style row and item are the
            // same. A row past the end becomes -2 and is skipped.
            if (stored && row >= 0) item = row < rows ? m_rowOrder[row] : -2;
            if (item < -1 || item >= count) continue;
            // Stored items are read and written in place; virtual ones go
            // through their cache.
            structITEM* record = stored ? (item < 0 ? &m_newItem : &m_items[item]) : nullptr;
            const uint32_t old = record ? record->state : GetRowState(row);
            const uint32_t state = toggle ? old ^ RCIS_SELECTED : old | RCIS_SELECTED;
            // An unchanged row causes no notification and no change to the list.
            if (state == old) continue;
            // A non-zero answer refuses the change: the state and the list both stay as they were
            // for this item.
            if (notify && NotifyItem(RCN_ITEMCHANGING, item, -1, state, 0) != 0) continue;
            if (state & RCIS_SELECTED) m_selection.Add(item);
            else m_selection.Remove(item);
            if (record) {
                // Only the selected bit is taken over; all other bits keep the value they have in
                // the record now.
                record->state = (record->state & ~RCIS_SELECTED) | (state & RCIS_SELECTED);
                FlushCachedItem(item);
            } else {
                SetRowState(row, state, RCIS_SELECTED);
            }
            if (notify) NotifyItem(RCN_ITEMCHANGED, item, -1, state, 0);
        }
        ++m_stateGeneration;
        InvalidateArea(nullptr);
    } else {
        RedrawRow(low);
    }
    if (select && !extend) {
        // Items outside the range leave the list; those the parent keeps
        // selected, and those whose state is not selected, stay in it.
        for (int item : m_selection.Items()) {
            // Row -2 means the item is in no row; it is taken off the list without asking the
            // parent.
            const int row = GetRowFromItem(item);
            if (row == -2) {
                m_selection.Remove(item);
                continue;
            }
            const uint32_t state = GetRowState(row);
            // Selecting rows 2 to 4 while 3 and 8 were selected keeps 3 and clears 8.
            if ((row >= low && row <= high) || !(state & RCIS_SELECTED)) continue;
            const uint32_t cleared = state & ~RCIS_SELECTED;
            if (notify && NotifyItem(RCN_ITEMCHANGING, item, -1, cleared, 0) != 0) continue;
            m_selection.Remove(item);
            SetRowState(row, cleared, RCIS_SELECTED);
            if (notify) NotifyItem(RCN_ITEMCHANGED, item, -1, cleared, 0);
            RedrawRow(row);
        }
    }
    UpdateNow();
    return true;
}

void CReportCtrlModel::SelectEveryRow(bool toggle) {
    // Every stored item is in a row: the states change in memory order and
    // only the list follows the rows' order, so a large table costs no
    // cache miss per row.
    const int count = GetItemCount();
    // 0 is unchanged, 1 newly selected, 2 newly deselected. The second loop needs this, because by
    // then the old states are overwritten.
    std::vector<uint8_t> changed(static_cast<size_t>(count), 0);
    for (int item = 0; item < count; ++item) {
        structITEM &record = m_items[item];
        const uint32_t old = record.state;
        const uint32_t state = toggle ? old ^ RCIS_SELECTED : old | RCIS_SELECTED;
        if (state == old) continue;
        changed[static_cast<size_t>(item)] = (state & RCIS_SELECTED) ? 1 : 2;
        record.state = (record.state & ~RCIS_SELECTED) | (state & RCIS_SELECTED);
        FlushCachedItem(item);
    }
    // With the row order 2, 0, 1 and nothing selected before, the items are added as 2, 0, 1, just
    // as the row loop of SelectItems would do it.
    for (int item : m_rowOrder) {
        if (item < 0 || item >= count) continue;
        if (changed[static_cast<size_t>(item)] == 1) m_selection.Add(item);
        else if (changed[static_cast<size_t>(item)] == 2) m_selection.Remove(item);
    }
}

// Deselects everything without notifying the parent. The list says which items to touch, so it is
// emptied only after their states are cleared.
void CReportCtrlModel::ClearSelection() {
    const bool stored = !(GetStyle() & RCS_VIRTUAL);
    const int count = GetItemCount();
    // With 800 items, more than 100 selected take this path; fewer are visited one by one below.
    if (stored && count > 0 && m_selection.Size() > static_cast<size_t>(count) / 8) {
        // Many selected: the states are cleared in memory order.
        std::vector<uint8_t> listed(static_cast<size_t>(count), 0);
        m_selection.ForEach([&](int item) {
            // The new item lies outside m_items and has no slot in listed, so its state is cleared
            // at once.
            if (item == -1) m_newItem.state &= ~RCIS_SELECTED;
            else if (item >= 0 && item < count) listed[static_cast<size_t>(item)] = 1;
        });
        for (int item = 0; item < count; ++item) {
            if (!listed[static_cast<size_t>(item)]) continue;
            m_items[item].state &= ~RCIS_SELECTED;
            FlushCachedItem(item);
        }
        m_selection.Clear();
        ++m_stateGeneration;
        InvalidateArea(nullptr);
        return;
    }
    m_selection.ForEach([&](int item) {
        if (item == -1) {
            m_newItem.state &= ~RCIS_SELECTED;
        } else if (item >= 0 && item < count) {
            // A virtual item has no stored record to change; only its cache entry is flushed.
            if (stored) m_items[item].state &= ~RCIS_SELECTED;
            FlushCachedItem(item);
        }
    });
    m_selection.Clear();
    ++m_stateGeneration;
    InvalidateArea(nullptr);
}

void CReportCtrlModel::InvertSelection() {
    // Remembered because SelectItems moves the focus to row 0. The call also brings the rows up to
    // date before they are counted.
    const int focus = GetFocusedRow();
    const int rows = GetRowCount();
    if (rows > 0) SelectItems(0, rows - 1, true, true, true, false);
    // The focus goes back without changing the selection.
    if (m_focusRow != focus) {
        if (m_focusRow >= -1) SetRowState(m_focusRow, 0, RCIS_FOCUSED);
        m_focusRow = focus;
        if (focus >= -1) SetRowState(focus, RCIS_FOCUSED, RCIS_FOCUSED);
    }
}

void CReportCtrlModel::SelectAll() {
    if (GetRowCount() == 0) return;
    // Once nothing is selected, inverting selects every row. Without this step, rows already
    // selected would end up deselected.
    ClearSelection();
    InvertSelection();
}

std::vector<int> CReportCtrlModel::GetSelectedRows() {
    std::vector<int> rows;
    for (int item : m_selection.Items()) rows.push_back(GetRowFromItem(item));
    // The list is in the order of selection, so the row numbers have to be sorted.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// ---------------------------------------------------------------------------
// Sorting

const ReportCell* CReportCtrlModel::StoredCell(int item, int column) const {
    // The caller must pass -1 or a valid index, and a column that is not negative. An item may
    // hold fewer cells than there are columns, which gives null.
    const structITEM& record = item == -1 ? m_newItem : m_items[item];
    return column < static_cast<int>(record.cells.size()) ? &record.cells[column] : nullptr;
}

const ReportCell& CReportCtrlModel::StoredCellOrEmpty(int item, int column) const {
    // Static, so the reference returned stays valid after the call.
    static const ReportCell kEmpty;
    if (!IsValidItem(item) || column < 0 || column >= GetDefinedColumnCount()) return kEmpty;
    const ReportCell* cell = StoredCell(item, column);
    return cell != nullptr ? *cell : kEmpty;
}

int CReportCtrlModel::CompareTexts(const wxString& a, const wxString& b) {
    // The buffers keep their memory between calls, and each thread has its own pair.
    thread_local std::string first;
    thread_local std::string second;
    CReportCtrlCharset::ToBytes(a, first);
    CReportCtrlCharset::ToBytes(b, second);
    return CompareTextBytes(first.c_str(), second.c_str());
}

// Unlike CompareItems this compares the strings directly, without conversion or prefixes: "item10"
// comes before "item2". A check in either mask decides over the images, and only when neither side
// has text.
int CReportCtrlModel::CompareSubItemValues(const ReportItemInfo& a, const ReportItemInfo& b) {
    const bool textA = (a.mask & RCIF_TEXT) && a.text && !a.text->empty();
    const bool textB = (b.mask & RCIF_TEXT) && b.text && !b.text->empty();
    if (textA || textB) {
        const int r = (a.text ? *a.text : wxString()).compare(b.text ? *b.text : wxString());
        return (r > 0) - (r < 0);
    }
    const bool check = ((a.mask | b.mask) & RCIF_CHECK) != 0;
    const int va = check ? a.check : a.image;
    const int vb = check ? b.check : b.image;
    return (va > vb) - (va < vb);
}

int CReportCtrlModel::CompareItems(int item1, int column1, int item2, int column2) {
    // A compare function replaces the built-in order entirely, for stored and virtual items alike.
    if (m_compare != nullptr) return m_compare(item1, column1, item2, column2, m_compareData);
    thread_local CellKey first;
    thread_local CellKey second;
    if (!(GetStyle() & RCS_VIRTUAL)) {
        MakeCellKey(StoredCellOrEmpty(item1, column1), first);
        MakeCellKey(StoredCellOrEmpty(item2, column2), second);
        return CompareCellKeys(first, second);
    }
    auto cellOf = [this](int item, int column) -> const ReportCell* {
        if (!IsValidItem(item) || column < 0 || column >= GetDefinedColumnCount()) return nullptr;
        const structITEM* record = GetItemStruct(item, column, RCIF_TEXT);
        return column < static_cast<int>(record->cells.size()) ? &record->cells[column] : nullptr;
    };
    // Two items may share one cache entry: the first key is made before
    // the second item is read.
    static const ReportCell kEmpty;
    const ReportCell* a = cellOf(item1, column1);
    MakeCellKey(a != nullptr ? *a : kEmpty, first);
    const ReportCell* b = cellOf(item2, column2);
    MakeCellKey(b != nullptr ? *b : kEmpty, second);
    return CompareCellKeys(first, second);
}

// A null function brings back the built-in order. Rows already sorted stay as they are until the
// next sort.
void CReportCtrlModel::SetCompareFunction(ReportCompareFunction function, uintptr_t data) {
    m_compare = function;
    m_compareData = data;
}

ReportCompareFunction CReportCtrlModel::GetCompareFunction(uintptr_t* data) const {
    if (data != nullptr) *data = m_compareData;
    return m_compare;
}

bool CReportCtrlModel::GetSortColumn(int& column, bool& ascending) const {
    const int item = m_header.GetSortColumn(&ascending);
    // Set before the checks, so a caller sees -1 on failure. The header item's position is not the
    // column number; that is read from the item's lParam.
    column = -1;
    FlatHeaderItem hi;
    hi.mask = HDI_LPARAM;
    if (item < 0 || !m_header.GetItem(item, hi)) return false;
    column = static_cast<int>(hi.lParam);
    return true;
}

bool CReportCtrlModel::ReSort() {
    int column = -1;
    bool ascending = true;
    if (!GetSortColumn(column, ascending)) return false;
    return SortItems(column, ascending);
}

bool CReportCtrlModel::SortItems(int column, bool ascending) {
    // Virtual rows are numbered like their items, so there is no row order to rearrange.
    if (GetStyle() & RCS_VIRTUAL) return false;
    const int item = HeaderItemOfColumn(column);
    if (item < 0) return false;
    m_header.SetSortColumn(item, ascending);
    if (IsTreeStyle()) {
        // The order matters: the focus is saved as a node, the links are sorted, the rows are
        // rebuilt from them, and only then can the node's new row be found.
        ReportTreeNode* focus = KillFocusRow();
        SortTreeLevel(column, &m_root, ascending, true);
        RebuildTreeRows();
        FocusTreeItem(focus);
    } else {
        EnsureRows();
        if (m_rowCount == 0) return false;
        // Remembered by item, since the row number will name another item after the sort.
        const int focusItem = m_focusRow >= 0 ? GetItemFromRow(m_focusRow) : -2;
        SortRange(column, 0, m_rowCount - 1, ascending);
        // Must be set before GetRowFromItem, which would otherwise answer from the order before
        // the sort.
        m_rowMapDirty = true;
        if (focusItem >= 0) {
            m_focusRow = GetRowFromItem(focusItem);
            if (m_focusRow < m_vPos || m_focusRow > PageLastRow(true)) {
                // Counts a page down from the focus, then back up from its end, so the page is
                // full even near the bottom. With 100 rows and 10 per page, focus 50 gives last 59
                // and top 50; focus 97 gives last 99 and top 90.
                int top = m_focusRow;
                int last = top - 1;
                CountPageRows(true, top, last, false);
                int pageTop = last;
                CountPageRows(true, pageTop, last, true);
                m_vPos = std::max(0, pageTop);
                UpdateScrollBars();
            }
        }
    }
    InvalidateArea(nullptr);
    return true;
}

void CReportCtrlModel::SortRange(int column, int low, int high, bool ascending) {
    // The range is cut to the existing rows, and a range of fewer than two rows needs no work.
    low = std::max(low, 0);
    high = std::min(high, static_cast<int>(m_rowOrder.size()) - 1);
    if (low >= high) return;
    int* rows = m_rowOrder.data() + low;
    const size_t n = static_cast<size_t>(high - low + 1);
    if (SortsByStoredKeys()) {
        SortByKeys(rows, n, [&](int item) -> const ReportCell& { return StoredCellOrEmpty(item, column); }, ascending);
        return;
    }
    // Without stored keys each comparison goes through CompareItems, which also calls the compare
    // function if one is set.
    StableSort(rows, n, [&](int a, int b) {
        const int r = CompareItems(a, column, b, column);
        return ascending ? r < 0 : r > 0;
    });
}

// Relinks the children of the node, and with recursive those of all levels below it, then returns
// its new first child. The rows are not touched; SortItems rebuilds them afterwards.
ReportTreeNode* CReportCtrlModel::SortTreeLevel(int column, ReportTreeNode* node, bool ascending, bool recursive) {
    ReportTreeNode* top = Resolve(node);
    if (top == nullptr) return nullptr;
    // Levels below first (post-order), so a parent's children are in order
    // before it is itself placed.
    std::vector<ReportTreeNode*> levels;
    // An explicit stack, so deep trees do not use up the call stack. A root with children A and B,
    // where A has the child A1, is listed as root, B, A, A1 and worked through backwards.
    std::vector<ReportTreeNode*> stack{top};
    while (!stack.empty()) {
        ReportTreeNode* n = stack.back();
        stack.pop_back();
        levels.push_back(n);
        if (recursive)
            for (ReportTreeNode* c = n->firstChild; c; c = c->nextSibling) stack.push_back(c);
    }
    std::vector<ReportTreeNode*> children;
    for (auto it = levels.rbegin(); it != levels.rend(); ++it) {
        ReportTreeNode* parent = *it;
        // A node without children has nothing to sort, and front() and back() below need at least
        // one element.
        if (parent->firstChild == nullptr) continue;
        children.clear();
        for (ReportTreeNode* c = parent->firstChild; c; c = c->nextSibling) children.push_back(c);
        // Stable: equal siblings keep their order, so sorting again changes
        // nothing.
        if (SortsByStoredKeys()) {
            SortByKeys(
                children.data(), children.size(),
                [&](ReportTreeNode* c) -> const ReportCell& {
                    // A node with a span is sorted by the cell of its span column instead of the
                    // sort column.
                    return StoredCellOrEmpty(c->item, c->span >= 0 ? c->span : column);
                },
                ascending);
        } else {
            StableSort(children.data(), children.size(), [&](ReportTreeNode* a, ReportTreeNode* b) {
                const int r = CompareItems(a->item, a->span >= 0 ? a->span : column, b->item,
                                           b->span >= 0 ? b->span : column);
                return ascending ? r < 0 : r > 0;
            });
        }
        parent->firstChild = children.front();
        for (size_t i = 0; i + 1 < children.size(); ++i) children[i]->nextSibling = children[i + 1];
        // The new last child may still point to a sibling that now stands before it; left in
        // place, that link would close the chain into a loop.
        children.back()->nextSibling = nullptr;
        parent->lastChild = children.back();
    }
    return top->firstChild;
}

// Gives the width a cell's content needs, at the normal row height. Column -1, or an item that
// cannot be read, gets the default width, and the result is true in these cases too.
bool CReportCtrlModel::MeasureCell(int item, int column, wxRect& rect, bool textOnly) {
    rect = wxRect(0, 0, kDefaultColumnWidth, m_rowHeight);
    if (column == -1) return true;
    ReportItemInfo cell;
    cell.item = item;
    cell.subItem = column;
    cell.mask = RCIF_TEXT | RCIF_IMAGE | RCIF_CHECK | RCIF_STATE;
    cell.textMax = kTextBuffer;
    if (!GetItem(&cell)) return true;
    // With margin 3, image 16, check 13 and text 40 the width is 3 + 19 + 16 + 43 = 81, and with
    // textOnly 3 + 43 = 46.
    int width = m_cellMargin;
    if (!textOnly && (cell.mask & RCIF_IMAGE)) width += m_imageWidth + m_cellMargin;
    if (!textOnly && (cell.mask & RCIF_CHECK)) width += m_checkWidth + m_cellMargin;
    if (cell.text) width += m_cellMargin + TextWidth(*cell.text, (cell.state & RCIS_BOLD) != 0);
    rect.width = width;
    return true;
}
