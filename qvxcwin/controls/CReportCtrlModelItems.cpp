// Items and cells, rows, virtual mode with its item cache, finding and the
// rectangles of a cell's parts.
#include <algorithm>
#include <stdexcept>

#include "qvxcwin/controls/CReportCtrlModel.h"

// ---------------------------------------------------------------------------
// Records

CReportCtrlModel::structITEM& CReportCtrlModel::StoredItem(int item) {
    // Number -1 stands for the new-item row throughout, which is kept outside m_items. Other
    // numbers out of range throw, so callers that get numbers from outside check them first.
    if (item == -1) return m_newItem;
    if (item < 0 || item >= static_cast<int>(m_items.size())) throw std::out_of_range("report item");
    return m_items[item];
}

// The cells are sized to the columns here because SetItem skips a column for which the record has
// no cell: without the resize a fresh item would drop its texts.
CReportCtrlModel::structITEM CReportCtrlModel::NewItemRecord() const {
    structITEM record;
    record.cells.resize(m_columns.size());
    return record;
}

int CReportCtrlModel::GetItemCount() const {
    return (GetStyle() & RCS_VIRTUAL) ? m_virtualCount : static_cast<int>(m_items.size());
}

int CReportCtrlModel::GetRowCount() {
    // Rows may be waiting to be rebuilt, so m_rowCount is read after EnsureRows.
    EnsureRows();
    return m_rowCount;
}

// Outside virtual mode this hands out the stored record itself, and column and mask play no part.
// In virtual mode it hands out a cache entry, filled on demand through GetDispInfo. Either pointer
// is short-lived: an insert or delete can move the stored records, and reading another item can
// take over the cache entry.
CReportCtrlModel::structITEM* CReportCtrlModel::GetItemStruct(int item, int column, uint32_t mask) {
    if (!(GetStyle() & RCS_VIRTUAL)) {
        structITEM& record = StoredItem(item);
        // The tree's rows wait to be rebuilt: bring this item's tree state
        // up to date alone, unless it is to get the focus.
        if (m_treeDirty && item >= 0) {
            if (m_focusPending && record.node != nullptr && record.node == m_focusPendingNode) EnsureRows();
            else RefreshTreeItem(item);
        }
        return &record;
    }
    if (item < -1 || item >= m_virtualCount) throw std::out_of_range("report item");
    // With the cache off this counts as a miss, yet the entry below still serves as storage for
    // the answer, so callers get a valid pointer either way.
    structITEM* record = m_cacheOn ? GetCachedItem(item) : nullptr;
    if (record != nullptr) {
        // A negative column asks for the item's own fields, which were filled when the entry was
        // made. A cell that is still empty falls through to GetDispInfo, which fills that one cell
        // and leaves the others cached.
        if (column < 0) return record;
        if (column < static_cast<int>(record->cells.size()) && !record->cells[column].IsEmpty()) return record;
    } else {
        // This must be read before CacheItem writes the new number over the old one. The test for
        // -1 comes first because -1 % kCacheSize would be a negative index.
        const bool reused = item != -1 && m_cacheItem[item % kCacheSize] == item;
        record = CacheItem(item);
        record->cells.assign(m_columns.size(), ReportCell{});
        // Another item's data must not show through a reassigned entry.
        if (!reused) record->data = 0;
    }
    GetDispInfo(*record, item, column, mask);
    return record;
}

void CReportCtrlModel::SetItemStruct(int item, const structITEM& record) {
    if (GetStyle() & RCS_VIRTUAL) return;
    // The whole record is replaced, selection and focus bits included, with no repaint and no
    // scroll bar update. SetItem is the path that does those.
    StoredItem(item) = record;
    if (record.preview != 0) m_storedPreview = true;
}

// The mask works both ways: on entry it says whether text is wanted, on return it lists the fields
// that hold a value. State and data are reported on success whether asked for or not.
bool CReportCtrlModel::GetItem(ReportItemInfo* info) {
    if (info == nullptr || !IsValidItem(info->item)) return false;
    if (info->subItem < -1 || info->subItem >= GetDefinedColumnCount()) return false;
    const structITEM* record = GetItemStruct(info->item, info->subItem, info->mask);
    uint32_t mask = RCIF_STATE | RCIF_PARAM;
    if (record->preview != 0) mask |= RCIF_PREVIEW;
    if (record->indent >= 0) mask |= RCIF_INDENT;
    info->preview = record->preview;
    info->indent = record->indent;
    info->state = record->state;
    info->data = record->data;
    // Column -1 addresses the item as a whole, and the cell fields then come from column 0.
    const size_t column = info->subItem < 0 ? 0 : static_cast<size_t>(info->subItem);
    const ReportCell* cell = column < record->cells.size() ? &record->cells[column] : nullptr;
    const bool wantsText = (info->mask & RCIF_TEXT) && info->textMax > 0;
    if (cell && cell->text && wantsText) {
        // textMax counts a closing zero as a text buffer would, so 10 gives at most 9 characters,
        // and 1 gives an empty text.
        info->text = info->textMax < 2 ? wxString() : cell->text->Left(info->textMax - 1);
        mask |= RCIF_TEXT;
    } else if (wantsText) {
        // A text that was wanted but is not there comes back as no text with its bit clear, which
        // lets callers tell it from a stored empty one.
        info->text.reset();
    }
    // Negative values mean "not set" in a cell: they are reported as -1 and their mask bit stays
    // clear.
    auto field = [&mask](int value, uint32_t bit, int& out) {
        out = value >= 0 ? value : -1;
        if (value >= 0) mask |= bit;
    };
    field(cell ? cell->textColor : -1, RCIF_TEXTCOLOR, info->textColor);
    field(cell ? cell->image : -1, RCIF_IMAGE, info->image);
    field(cell ? cell->check : -1, RCIF_CHECK, info->check);
    field(cell ? cell->bkColor : -1, RCIF_BKCOLOR, info->bkColor);
    field(cell ? cell->overlay : -1, RCIF_OVERLAY, info->overlay);
    info->mask = mask;
    return true;
}

// Stores the fields named in the mask and leaves the rest alone. The text, colours, image, check
// and overlay go to one cell, while preview, indent, state and data belong to the item whatever
// the column.
bool CReportCtrlModel::SetItem(const ReportItemInfo* info) {
    if (info == nullptr || (GetStyle() & RCS_VIRTUAL) || !IsValidItem(info->item)) return false;
    if (info->subItem < -1 || info->subItem >= GetDefinedColumnCount()) return false;
    HideTip();
    structITEM& record = StoredItem(info->item);
    const uint32_t m = info->mask;
    const size_t column = info->subItem < 0 ? 0 : static_cast<size_t>(info->subItem);
    if (column < record.cells.size()) {
        ReportCell& cell = record.cells[column];
        if (m & RCIF_TEXT) {
            // The text bit without a text removes the stored one. AddItem relies on this to clear
            // a cell.
            if (!info->text) cell.text.reset();
            else if (info->text->length() > static_cast<size_t>(kMaxText)) cell.text = info->text->Left(kMaxText);
            else cell.text = *info->text;
        }
        if (m & RCIF_TEXTCOLOR) cell.textColor = info->textColor;
        if (m & RCIF_IMAGE) cell.image = info->image;
        if (m & RCIF_CHECK) cell.check = info->check;
        if (m & RCIF_BKCOLOR) cell.bkColor = info->bkColor;
        if (m & RCIF_OVERLAY) cell.overlay = info->overlay;
    }
    if (m & RCIF_PREVIEW) {
        record.preview = info->preview;
        // The flag is raised here and not lowered when a preview goes back to 0, so it means that
        // a preview may be stored.
        if (info->preview != 0) m_storedPreview = true;
    }
    if (m & RCIF_INDENT) record.indent = info->indent;
    if (m & RCIF_STATE) {
        // Focus, selection and expansion cannot be changed this way: those four bits keep their
        // stored value. An item that is selected stays so when SetItem passes a state of 0.
        // SetStoredState is the way to change them.
        const uint32_t kept = RCIS_FOCUSED | RCIS_SELECTED | RCIS_COLLAPSED | RCIS_EXPANDED;
        record.state = (info->state & ~kept) | (record.state & kept);
    }
    if (m & RCIF_PARAM) record.data = info->data;
    // Preview and state are the two fields treated as able to change the row's height.
    ItemChanged(info->item, (m & (RCIF_PREVIEW | RCIF_STATE)) != 0);
    return true;
}

void CReportCtrlModel::ItemChanged(int item, bool rowHeight) {
    // Only a row's height moves the bars: texts, images and checks do not.
    if (rowHeight) UpdateScrollBars();
    // While the row map or the tree is stale, or the item is too new to be in the map, its row
    // number can't be trusted, so the whole area is repainted in place of one row.
    if (!m_redrawOnChange) return;
    if (item == -1) InvalidateArea(&m_newItemRect);
    else if (m_rowMapDirty || m_treeDirty || item >= static_cast<int>(m_rowOfItem.size())) InvalidateArea(nullptr);
    else RedrawRow(m_rowOfItem[item]);
}

// ---------------------------------------------------------------------------
// Inserting

ReportItemInfo CReportCtrlModel::NewItemInfo(const wxString& text, bool withText, int image, int check,
                                             int textColor, int bkColor) {
    // A negative number leaves its mask bit clear, so SetItem won't touch that field of the new
    // record.
    ReportItemInfo info;
    if (withText) {
        info.mask |= RCIF_TEXT;
        info.text = text;
    }
    if (image >= 0) info.mask |= RCIF_IMAGE;
    if (check >= 0) info.mask |= RCIF_CHECK;
    if (textColor >= 0) info.mask |= RCIF_TEXTCOLOR;
    if (bkColor >= 0) info.mask |= RCIF_BKCOLOR;
    info.image = image;
    info.check = check;
    info.textColor = textColor;
    info.bkColor = bkColor;
    return info;
}

// Either the record is in m_items with its fields set, or m_items is as it was and -2 comes back.
// Rows, nodes and selection are left to the caller.
int CReportCtrlModel::InsertItemRecord(const ReportItemInfo& info) {
    const int index = info.item;
    try {
        // The empty record has to go in first, since SetItem finds its target by number. If
        // SetItem then refuses the column or memory runs out, the record is taken out again.
        m_items.insert(m_items.begin() + index, NewItemRecord());
    } catch (const std::bad_alloc&) {
        return -2;
    }
    bool ok = false;
    try {
        ok = SetItem(&info);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (!ok) {
        m_items.erase(m_items.begin() + index);
        return -2;
    }
    return index;
}

// Puts the item at its number, from 0 up to and including the count, and returns that number or
// -2. Items and the row count are up to date on return, but the row order may lag behind until
// PlacePendingInserts runs.
int CReportCtrlModel::InsertItem(const ReportItemInfo* info) {
    if (info == nullptr || (GetStyle() & (RCS_VIRTUAL | RCS_TREEITEMS))) return -2;
    const int count = GetItemCount();
    const int index = info->item;
    if (index < 0 || index > count) return -2;
    const bool listMode = !IsTreeStyle();
    if (!listMode) EnsureRows();
    // An append behind rows that are all placed goes straight to the end
    // of the rows; any other insert waits in m_pendingInserts.
    const bool direct = listMode && index == count && m_pendingInserts.empty();
    // An append in a list makes item and row number the same, so a clean map just grows by one
    // entry. Any other insert shifts numbers and leaves the map to be rebuilt.
    const bool mapClean = !m_rowMapDirty && direct;
    if (InsertItemRecord(*info) < 0) return -2;
    if (listMode) {
        try {
            if (direct) m_rowOrder.push_back(index);
            else m_pendingInserts.push_back(index);
            if (mapClean) m_rowOfItem.push_back(index);
        } catch (const std::bad_alloc&) {
            // The failure may have come from either vector. A row order longer than the old count
            // shows that its push had succeeded, so it is undone before the item is removed.
            if (direct && m_rowOrder.size() > static_cast<size_t>(count)) m_rowOrder.pop_back();
            m_items.erase(m_items.begin() + index);
            m_rowMapDirty = true;
            return -2;
        }
        // Counted at once even if the row is still pending, so m_rowCount agrees with the items
        // before the rows are placed.
        ++m_rowCount;
    } else if (index != count) {
        // Tree nodes refer to their items by number, and the items behind the new one have all
        // moved up by one.
        for (size_t i = index + 1; i < m_items.size(); ++i)
            if (m_items[i].node) m_items[i].node->item = static_cast<int>(i);
    }
    m_selection.Inserted(index, count);
    if (!mapClean) m_rowMapDirty = true;
    // The new item takes the row of its own number and pushes later rows down. With the focus on
    // row 5, an insert at 3 moves it to 6, while an insert at 8 leaves it.
    if (listMode && m_focusRow >= index) ++m_focusRow;
    UpdateScrollBars();
    return index;
}

namespace {

// Free places of a sequence, counted with a Fenwick tree: the n-th free
// one found and taken in logarithmic time.
class FreePlaces {
public:
    explicit FreePlaces(size_t size) : m_tree(size + 1) {
        // Tree entry i counts the free places in the block ending at i, whose length is the lowest
        // set bit of i. With all places free the count equals that length: for size 4 the entries
        // are 1, 2, 1, 4.
        for (size_t i = 1; i <= size; ++i) m_tree[i] = static_cast<int>(i & (~i + 1));
        m_top = 1;
        while (m_top * 2 <= size) m_top *= 2;
    }
    // Takes the free place with n free places before it.
    size_t Take(size_t n) {
        // The walk skips blocks that hold no more free places than are left to pass. With size 4,
        // Take(2) skips the block of two and returns 2. A second Take(2) skips it again, then the
        // used place 2 as well, and returns 3. n must be below the number of free places.
        size_t at = 0;
        int left = static_cast<int>(n);
        for (size_t step = m_top; step > 0; step /= 2) {
            if (at + step < m_tree.size() && m_tree[at + step] <= left) {
                at += step;
                left -= m_tree[at];
            }
        }
        // The tree counts from 1, so the place taken is entry at + 1. Each block that contains it
        // loses one, while the returned place counts from 0.
        for (size_t i = at + 1; i < m_tree.size(); i += i & (~i + 1)) --m_tree[i];
        return at;
    }

private:
    std::vector<int> m_tree;
    size_t m_top = 1;
};

}  // namespace

// The rows take the items inserted since they were last complete. Every
// such insert put its item at its number in the rows as well (a list has
// a row per item), so an item ends where the later inserts left it in
// both: the last one at its number, each earlier one at the place its
// number counts among those the later ones left free. The rows there
// before keep their order in the places left and have their items
// renumbered likewise.
void CReportCtrlModel::PlacePendingInserts() {
    if (m_pendingInserts.empty()) return;
    std::vector<int> inserts;
    // Emptied before the work starts, so that the calls at the end, or anything they lead to, find
    // no insert pending and don't place the same ones twice.
    inserts.swap(m_pendingInserts);
    m_rowMapDirty = true;
    const size_t total = m_items.size();
    if (m_rowOrder.size() + inserts.size() != total) {
        // Rows and items out of step: each insert replayed.
        for (int index : inserts) {
            for (int& item : m_rowOrder)
                if (item >= index) ++item;
            // The place is capped at the end of the rows, since here a number may lie beyond them.
            // This path costs a pass over the rows per insert.
            m_rowOrder.insert(m_rowOrder.begin() + std::min<size_t>(index, m_rowOrder.size()), index);
        }
    } else {
        std::vector<char> inserted(total, 0);
        FreePlaces places(total);
        // Backwards, because the last insert was moved by none after it. With two old items and
        // inserts at 1, then at 0, the last one takes place 0. The earlier one takes the free
        // place with one free before it, which is 2.
        for (size_t k = inserts.size(); k-- > 0;) inserted[places.Take(static_cast<size_t>(inserts[k]))] = 1;
        // Old items keep their order among themselves, so they get the free numbers in ascending
        // order. In the case above old item 0 becomes 1 and old item 1 becomes 3; rows that were
        // 1, 0 end up as 0, 3, 2, 1.
        std::vector<int> newIndex(total - inserts.size());
        for (size_t place = 0, old = 0; place < total; ++place)
            if (!inserted[place]) newIndex[old++] = static_cast<int>(place);
        std::vector<int> rows(total);
        for (size_t place = 0, old = 0; place < total; ++place)
            rows[place] = inserted[place] ? static_cast<int>(place) : newIndex[m_rowOrder[old++]];
        m_rowOrder.swap(rows);
    }
    // The bar waited for the rows (UpdateScrollBars).
    UpdateScrollBars();
    InvalidateArea(nullptr);
}

int CReportCtrlModel::InsertItem(int index, const wxString& text, int image, int check, int textColor,
                                 int bkColor) {
    // An empty text is stored as a text unless an image is given; a cell with an image and no
    // words is left without one.
    ReportItemInfo info = NewItemInfo(text, !text.empty() || image < 0, image, check, textColor, bkColor);
    info.item = index;
    info.subItem = 0;
    return InsertItem(&info);
}

int CReportCtrlModel::AddItem(const ReportItemInfo* info) {
    if (info != nullptr) return InsertItem(info);
    // A copy of the new-item row: all its cells and item fields.
    ReportItemInfo cell;
    cell.item = -1;
    cell.subItem = 0;
    // Asks for everything; GetItem then cuts the mask down to what the new-item row really has,
    // and that mask drives the insert.
    cell.mask = 0xFFFFFFFFu;
    cell.textMax = kTextBuffer;
    if (!GetItem(&cell)) return -2;
    cell.item = GetItemCount();
    const int item = InsertItem(&cell);
    if (item < 0) return item;
    for (int column = 1; column < GetDefinedColumnCount(); ++column) {
        ReportItemInfo more;
        more.item = -1;
        more.subItem = column;
        more.mask = 0xFFFFFFFFu;
        more.textMax = kTextBuffer;
        if (!GetItem(&more)) continue;
        more.item = item;
        // The item's own fields were copied with column 0. They are masked out here so that this
        // loop touches cells alone.
        more.mask &= ~(RCIF_STATE | RCIF_PARAM | RCIF_PREVIEW | RCIF_INDENT);
        if (!(more.mask & RCIF_TEXT)) {
            more.mask |= RCIF_TEXT;
            more.text.reset();
        }
        SetItem(&more);
    }
    return item;
}

int CReportCtrlModel::AddItem(const wxString& text, int image, int check, int textColor, int bkColor) {
    return InsertItem(GetItemCount(), text, image, check, textColor, bkColor);
}

// ---------------------------------------------------------------------------
// Deleting

void CReportCtrlModel::RemoveItems(std::vector<int> items) {
    // The rows must list the same items as m_items before anything is renumbered. The numbers
    // passed in must be valid and listed once: they index the vectors unchecked, and a repeated
    // one would be announced twice.
    PlacePendingInserts();
    // Every deletion is announced with the numbers the items have now, then
    // they all leave at once: removing one item renumbers all after it, so
    // one at a time would be quadratic.
    for (int item : items) NotifyItem(RCN_ITEMDELETED, item, 0, 0, m_items[item].data);
    const int count = static_cast<int>(m_items.size());
    std::vector<int> newIndex(count);
    std::vector<char> removed(count, 0);
    for (int item : items) removed[item] = 1;
    int next = 0;
    // Removing 1 and 3 of five items gives 0, -1, 1, -1, 2. The rows and the selection are both
    // translated with this table.
    for (int i = 0; i < count; ++i) newIndex[i] = removed[i] ? -1 : next++;
    int out = 0;
    for (int i = 0; i < count; ++i) {
        if (removed[i]) {
            // The node goes while its record is still in place, because a later survivor is about
            // to be moved over it.
            FreeNode(m_items[i].node);
            continue;
        }
        if (out != i) m_items[out] = std::move(m_items[i]);
        if (m_items[out].node) m_items[out].node->item = out;
        ++out;
    }
    m_items.resize(out);
    if (!IsTreeStyle()) {
        size_t w = 0;
        // Surviving rows are closed up in place, keeping their order: with items 1 and 3 gone,
        // rows 4, 3, 2, 1, 0 become 2, 1, 0.
        for (int item : m_rowOrder)
            if (!removed[item]) m_rowOrder[w++] = newIndex[item];
        m_rowOrder.resize(w);
    }
    m_selection.Removed(newIndex);
    ++m_stateGeneration;
    m_rowMapDirty = true;
}

// Returns 1 when the item is gone, 0 when there is no such item, and -2 when the mode doesn't
// allow deleting this way.
int CReportCtrlModel::DeleteItem(int item) {
    if (item < 0) return 0;
    if (GetStyle() & (RCS_VIRTUAL | RCS_TREEITEMS)) return -2;
    if (item >= GetItemCount()) return 0;
    EnsureRows();
    // The row has to be looked up now, as the number means another item or none once RemoveItems
    // has run.
    const int row = GetRowFromItem(item);
    RemoveItems({item});
    if (!IsTreeStyle()) m_rowCount = static_cast<int>(m_rowOrder.size());
    if (row >= 0 && m_focusRow >= row) --m_focusRow;
    m_focusRow = std::min(m_focusRow, m_rowCount - 1);
    // The inner max keeps the upper bound at 0 for an empty list, since clamp needs bounds in
    // order.
    m_vPos = std::clamp(m_vPos, 0, std::max(0, m_rowCount - 1));
    UpdateScrollBars();
    InvalidateArea(nullptr);
    return 1;
}

bool CReportCtrlModel::DeleteAllItems() {
    if (GetStyle() & RCS_VIRTUAL) return false;
    // Every notification goes out before anything is cleared, because it reads the item's data
    // from m_items.
    auto deleted = [this](int item) { NotifyItem(RCN_ITEMDELETED, item, 0, 0, m_items[item].data); };
    if (IsTreeStyle()) {
        // Branches depth first, children before their parent; then any
        // item without a node.
        VisitBranch(&m_root, deleted);
        for (int i = 0; i < static_cast<int>(m_items.size()); ++i)
            if (m_items[i].node == nullptr) deleted(i);
    } else {
        for (int i = 0; i < static_cast<int>(m_items.size()); ++i) deleted(i);
    }
    m_items.clear();
    FreeAllNodes();
    // The root is a member and outlives the other nodes, so its links are cut here lest they point
    // to freed ones.
    m_root.firstChild = m_root.lastChild = nullptr;
    m_rowOrder.clear();
    m_rowOfItem.clear();
    m_pendingInserts.clear();
    m_selection.Clear();
    ++m_stateGeneration;
    m_rowCount = 0;
    // -2 means no focus at all; -1 would be the new-item row.
    m_focusRow = -2;
    m_rowMapDirty = true;
    m_treeDirty = false;
    m_focusPending = false;
    m_vPos = 0;
    UpdateScrollBars();
    InvalidateArea(nullptr);
    return true;
}

// ---------------------------------------------------------------------------
// Reading and changing

ReportItemInfo CReportCtrlModel::CellInfo(int item, int column, uint32_t mask) {
    ReportItemInfo info;
    info.item = item;
    info.subItem = column;
    info.mask = mask;
    // Without a buffer size GetItem returns no text, even with the text bit set.
    if (mask & RCIF_TEXT) info.textMax = kTextBuffer;
    return info;
}

wxString CReportCtrlModel::GetItemText(int item, int column) {
    ReportItemInfo info = CellInfo(item, column, RCIF_TEXT);
    if (!GetItem(&info) || !info.text) return wxString();
    return *info.text;
}

bool CReportCtrlModel::SetItemText(int item, int column, const wxString& text) {
    if ((GetStyle() & RCS_VIRTUAL) || !IsValidItem(item) || column < -1 || column >= GetDefinedColumnCount()) {
        // Virtual mode and bad numbers come this way. SetItem refuses them, so the result is true
        // just when the text read back already equals the new one.
        if (GetItemText(item, column) == text.Left(kMaxText)) return true;
        ReportItemInfo info = CellInfo(item, column, RCIF_TEXT);
        info.text = text;
        return SetItem(&info);
    }
    return StoreCellText(item, column, text);
}

// SetItem of a text alone, compared and stored in place: a table filled
// cell by cell makes no copies on the way.
bool CReportCtrlModel::StoreCellText(int item, int column, const wxString& text) {
    // Texts are stored up to kMaxText characters, so the comparison uses the clipped length too.
    // Otherwise an overlong text would look changed on each call.
    const size_t length = std::min<size_t>(text.length(), kMaxText);
    structITEM& record = StoredItem(item);
    const size_t c = column < 0 ? 0 : static_cast<size_t>(column);
    // A column without a cell counts as success with nothing stored, as in SetItem.
    if (c >= record.cells.size()) return true;
    ReportCell& cell = record.cells[c];
    const wxString empty;
    // A missing text compares as an empty one, so storing "" in a cell without text changes
    // nothing and causes no repaint.
    const wxString& stored = cell.text ? *cell.text : empty;
    if (stored.length() == length && stored.compare(0, length, text, 0, length) == 0) return true;
    HideTip();
    if (length < text.length()) cell.text = text.Left(length);
    else cell.text = text;
    ItemChanged(item, false);
    return true;
}

int CReportCtrlModel::GetItemImage(int item, int column) {
    ReportItemInfo info = CellInfo(item, column, RCIF_IMAGE);
    return GetItem(&info) && (info.mask & RCIF_IMAGE) ? info.image : -1;
}

bool CReportCtrlModel::SetItemImage(int item, int column, int image) {
    // An unchanged image saves the repaint. As -1 also means "no image", storing -1 removes it.
    if (GetItemImage(item, column) == image) return true;
    ReportItemInfo info = CellInfo(item, column, RCIF_IMAGE);
    info.image = image;
    return SetItem(&info);
}

int CReportCtrlModel::GetItemCheck(int item, int column) {
    ReportItemInfo info = CellInfo(item, column, RCIF_CHECK);
    return GetItem(&info) && (info.mask & RCIF_CHECK) ? info.check : -1;
}

bool CReportCtrlModel::SetItemCheck(int item, int column, int check) {
    ReportItemInfo info = CellInfo(item, column, RCIF_CHECK);
    // Stored without comparing first, so setting the same check again still repaints.
    info.check = check;
    return SetItem(&info);
}

bool CReportCtrlModel::GetItemColors(int item, int column, int& textColor, int& bkColor) {
    ReportItemInfo info = CellInfo(item, column, RCIF_TEXTCOLOR | RCIF_BKCOLOR);
    if (!GetItem(&info)) return false;
    // A colour that isn't set comes back as -1, which is also the value that clears it in
    // SetItemColors.
    textColor = info.textColor;
    bkColor = info.bkColor;
    return true;
}

bool CReportCtrlModel::SetItemColors(int item, int column, int textColor, int bkColor) {
    int tc = -1;
    int bc = -1;
    // Both colours are written together, so the call is skipped when neither differs.
    if (GetItemColors(item, column, tc, bc) && tc == textColor && bc == bkColor) return true;
    ReportItemInfo info = CellInfo(item, column, RCIF_TEXTCOLOR | RCIF_BKCOLOR);
    info.textColor = textColor;
    info.bkColor = bkColor;
    return SetItem(&info);
}

uintptr_t CReportCtrlModel::GetItemData(int item) {
    ReportItemInfo info = CellInfo(item, -1, RCIF_PARAM);
    // 0 stands for a failed read as well as for data that is 0.
    return GetItem(&info) ? info.data : 0;
}

bool CReportCtrlModel::SetItemData(int item, uintptr_t data) {
    ReportItemInfo info = CellInfo(item, -1, RCIF_PARAM);
    info.data = data;
    return SetItem(&info);
}

void CReportCtrlModel::SetStoredState(int item, uint32_t state, uint32_t mask) {
    structITEM& record = StoredItem(item);
    // Bits outside the mask survive: state 0110 with new bits 0001 under mask 0011 becomes 0101.
    // The generation below moves on whenever the mask covers selection, even if the bit keeps its
    // value.
    record.state = (record.state & ~mask) | (state & mask);
    if (mask & RCIS_SELECTED) ++m_stateGeneration;
}

void CReportCtrlModel::SetItemState(int item, uint32_t state, uint32_t mask) {
    if (item < 0 || item >= GetItemCount()) return;
    // Virtual mode stores no state of its own; the owner supplies it again when the item is next
    // asked for.
    if (!(GetStyle() & RCS_VIRTUAL)) SetStoredState(item, state, mask);
    FlushCachedItem(item);
}

void CReportCtrlModel::SetRowState(int row, uint32_t state, uint32_t mask) {
    if (row == -1) {
        m_newItem.state = (m_newItem.state & ~mask) | (state & mask);
        return;
    }
    if (GetStyle() & RCS_VIRTUAL) {
        // Rows and items have the same numbers in virtual mode, so the row serves as the item
        // here.
        if (row >= 0) FlushCache(row);
        return;
    }
    // A row that doesn't exist gives item -2, which SetItemState ignores.
    SetItemState(GetItemFromRow(row), state, mask);
}

uint32_t CReportCtrlModel::GetRowState(int row) {
    const int item = GetItemFromRow(row);
    if (!IsValidItem(item)) return 0;
    return GetItemStruct(item, -1, RCIF_STATE)->state;
}

// ---------------------------------------------------------------------------
// Rows

void CReportCtrlModel::RebuildRowMap() {
    // This comes before the dirty test because placing inserts makes the map dirty.
    PlacePendingInserts();
    if (!m_rowMapDirty) return;
    // Items that no row shows keep -2, which is what GetRowFromItem returns for them.
    m_rowOfItem.assign(m_items.size(), -2);
    for (size_t row = 0; row < m_rowOrder.size(); ++row) {
        const int item = m_rowOrder[row];
        if (item >= 0 && item < static_cast<int>(m_rowOfItem.size())) m_rowOfItem[item] = static_cast<int>(row);
    }
    m_rowMapDirty = false;
}

int CReportCtrlModel::GetItemFromRow(int row) {
    // -1 and -2 mean the same as row and as item, and virtual mode has no row order to look in.
    if (row == -1 || row == -2 || (GetStyle() & RCS_VIRTUAL)) return row;
    EnsureRows();
    if (row < 0 || row >= static_cast<int>(m_rowOrder.size())) return -2;
    return m_rowOrder[row];
}

int CReportCtrlModel::GetRowFromItem(int item) {
    if (item == -1 || (GetStyle() & RCS_VIRTUAL)) return item;
    if (item < 0 || item >= GetItemCount()) return -2;
    EnsureRows();
    // The map is derived from m_rowOrder, so the rows have to be complete before it is rebuilt.
    RebuildRowMap();
    return m_rowOfItem[item];
}

const std::vector<int>& CReportCtrlModel::GetRowOrder() {
    EnsureRows();
    return m_rowOrder;
}

bool CReportCtrlModel::SetRowOrder(const std::vector<int>& order) {
    if (GetStyle() & RCS_VIRTUAL) return false;
    EnsureRows();
    // The order must name as many items as there are rows, each valid and none twice. A refused
    // order leaves the rows untouched.
    if (static_cast<int>(order.size()) != m_rowCount) return false;
    std::vector<char> seen(m_items.size(), 0);
    for (int item : order) {
        if (item < 0 || item >= static_cast<int>(m_items.size()) || seen[item]) return false;
        seen[item] = 1;
    }
    // The focus follows its item, not its row: with rows 0, 1, 2 and the focus on row 0, the order
    // 2, 1, 0 takes it to row 2. The item is read before the order changes, and the new row after
    // the map is marked dirty.
    const int focusItem = m_focusRow >= 0 ? GetItemFromRow(m_focusRow) : -2;
    m_rowOrder = order;
    m_rowMapDirty = true;
    if (focusItem >= 0) m_focusRow = GetRowFromItem(focusItem);
    InvalidateArea(nullptr);
    return true;
}

bool CReportCtrlModel::MoveRowDown(int row) {
    if (GetStyle() & RCS_VIRTUAL) return false;
    EnsureRows();
    // The last row has nothing below to swap with. This test also refuses an empty list.
    if (row < 0 || row >= m_rowCount - 1) return false;
    std::swap(m_rowOrder[row], m_rowOrder[row + 1]);
    if (m_focusRow == row) m_focusRow = row + 1;
    m_rowMapDirty = true;
    InvalidateArea(nullptr);
    return true;
}

bool CReportCtrlModel::MoveRowUp(int row) {
    if (GetStyle() & RCS_VIRTUAL) return false;
    EnsureRows();
    if (row <= 0 || row >= m_rowCount) return false;
    std::swap(m_rowOrder[row], m_rowOrder[row - 1]);
    if (m_focusRow == row) m_focusRow = row - 1;
    m_rowMapDirty = true;
    InvalidateArea(nullptr);
    return true;
}

// ---------------------------------------------------------------------------
// Virtual mode and cache

CReportCtrlModel::structITEM* CReportCtrlModel::GetCachedItem(int item) {
    // The new-item record has no numbered entry, so a flag of its own tells whether it was filled.
    if (item == -1) return m_newItemValid ? &m_newItem : nullptr;
    if (item < 0) return nullptr;
    // Each item has one possible entry: item 3 and item 3 + kCacheSize share theirs, and the
    // stored number tells whose data is in it.
    const int entry = item % kCacheSize;
    return m_cacheItem[entry] == item ? &m_cache[entry] : nullptr;
}

CReportCtrlModel::structITEM* CReportCtrlModel::CacheItem(int item) {
    if (item == -1) {
        m_newItemValid = true;
        return &m_newItem;
    }
    const int entry = item % kCacheSize;
    // Claims the entry but leaves the old contents; GetItemStruct clears them.
    m_cacheItem[entry] = item;
    return &m_cache[entry];
}

void CReportCtrlModel::FlushCache(int item) {
    if (item == -2) {
        // -2 empties the numbered entries. For a single item the number is compared first, since
        // the entry may by now belong to another one.
        m_cacheItem.fill(-2);
    } else if (item == -1) {
        m_newItemValid = false;
    } else if (item >= 0 && m_cacheItem[item % kCacheSize] == item) {
        m_cacheItem[item % kCacheSize] = -2;
    }
}

bool CReportCtrlModel::GetDispInfo(structITEM& record, int item, int column, uint32_t mask) {
    // With nobody to ask, the record stays as the caller prepared it.
    if (!HasNotifyTarget()) return false;
    ReportDispInfoRecord request;
    request.code = RCN_GETDISPINFO;
    request.info.item = item;
    request.info.subItem = column;
    request.info.mask = mask;
    if (column >= 0) {
        // The text is requested along with whatever the caller wanted, because the cell is cached
        // as a whole and later reads for other fields won't ask again.
        request.info.mask |= RCIF_TEXT;
        request.info.text = wxString();
        request.info.textMax = kTextBuffer;
    }
    Notify(request);
    // The mask as it stands after the notification decides which answers count; fields whose bit
    // is clear fall back to "not set".
    const ReportItemInfo& a = request.info;
    if (column >= 0 && column < static_cast<int>(record.cells.size())) {
        ReportCell& cell = record.cells[column];
        cell.image = (a.mask & RCIF_IMAGE) ? a.image : -1;
        cell.overlay = (a.mask & RCIF_OVERLAY) ? a.overlay : -1;
        cell.check = (a.mask & RCIF_CHECK) ? a.check : -1;
        cell.textColor = (a.mask & RCIF_TEXTCOLOR) ? a.textColor : -1;
        cell.bkColor = (a.mask & RCIF_BKCOLOR) ? a.bkColor : -1;
        // A cell of virtual mode always has a text, maybe an empty one.
        cell.text = a.text ? a.text->Left(kMaxText) : wxString();
    }
    // These belong to the item, yet are replaced on a request for a cell too, so the latest answer
    // wins.
    record.preview = (a.mask & RCIF_PREVIEW) ? a.preview : 0;
    record.state = (a.mask & RCIF_STATE) ? a.state : 0;
    record.indent = (a.mask & RCIF_INDENT) ? a.indent : -1;
    return true;
}

void CReportCtrlModel::SetItemCount(int count) {
    count = std::max(0, count);
    m_virtualCount = count;
    m_rowCount = count;
    m_focusRow = std::min(m_focusRow, count - 1);
    m_selection.Truncate(count);
    for (int entry = 0; entry < kCacheSize; ++entry) {
        // Entries below the new count stay cached. If the data of the remaining items changed as
        // well, they need a FlushCache.
        if (m_cacheItem[entry] >= count) m_cacheItem[entry] = -2;
    }
    m_vPos = std::min(count, m_vPos);
    InvalidateArea(nullptr);
}

// ---------------------------------------------------------------------------
// Queries

int CReportCtrlModel::GetNextSelectedItem(int item) {
    const int count = GetItemCount();
    // Starting from -2 examines the new-item row first, and starting from -1 begins with item 0.
    // In virtual mode each step may ask the owner for the item.
    for (int i = std::max(item + 1, -1); i < count; ++i) {
        if (GetItemStruct(i, -1, RCIF_STATE)->state & RCIS_SELECTED) return i;
    }
    return -2;
}

int CReportCtrlModel::GetSelectedItems(int* items, int capacity) {
    int n = 0;
    for (int item = GetFirstSelectedItem(); item != -2; item = GetNextSelectedItem(item)) {
        if (items != nullptr && n < capacity) items[n] = item;
        // Counting goes on past the capacity, so a call with a null array gives the size needed.
        ++n;
    }
    return n;
}

// Starts with the neighbour of start, which is itself not examined. The given conditions must all
// hold, and -2 means nothing was found. The new-item row, -1, takes part in the search.
int CReportCtrlModel::FindItem(const ReportFindInfo* find, int column, int start) {
    if (GetStyle() & RCS_VIRTUAL) return 0;
    if (find == nullptr) return -2;
    const int count = GetItemCount();
    const bool backward = (find->flags & RCFI_BACKWARD) != 0;
    const bool wrap = (find->flags & RCFI_WRAP) != 0;
    int i = start;
    // Each candidate once at most, whatever the start.
    for (int tries = 0; tries <= count + 1; ++tries) {
        i += backward ? -1 : 1;
        // With three items, wrapping forward from 1, the order is 2, -1, 0, and reaching 1 again
        // ends the search. A start outside that range is not met again, which is why the tries are
        // limited too.
        if (i >= count) {
            if (!wrap) return -2;
            i = -1;
        } else if (i < -1) {
            if (!wrap) return -2;
            i = count - 1;
        }
        if (i == start) return -2;
        ReportItemInfo cell;
        cell.item = i;
        cell.subItem = column;
        cell.mask = RCIF_TEXT | RCIF_IMAGE | RCIF_CHECK | RCIF_PARAM;
        cell.textMax = kTextBuffer;
        if (!GetItem(&cell)) continue;
        if (find->flags & RCFI_TEXT) {
            if (!cell.text) continue;
            if (find->flags & RCFI_PARTIAL) {
                // A partial match is a match of the beginning, not of a piece within the text.
                if (!cell.text->StartsWith(find->text)) continue;
            } else if (*cell.text != find->text) {
                continue;
            }
        }
        if ((find->flags & RCFI_IMAGE) && cell.image != find->image) continue;
        if ((find->flags & RCFI_CHECK) && cell.check != find->check) continue;
        if ((find->flags & RCFI_PARAM) && cell.data != find->data) continue;
        return i;
    }
    return -2;
}

int CReportCtrlModel::PageLastRow(bool partial) {
    int top = m_vPos;
    int last = top - 1;
    // Works on copies, so asking for the page's end doesn't scroll. The flag is passed inverted.
    CountPageRows(!partial, top, last, false);
    return last;
}

// Fills rect in the coordinates of the rows area and returns false, leaving rect alone, if the row
// is off the page or the part is absent or doesn't fit its cell.
bool CReportCtrlModel::GetItemRect(int item, int column, wxRect& rect, int code) {
    if (code < RCIR_BOUNDS || code > RCIR_SPANTEXT) return false;
    const int row = GetRowFromItem(item);
    if (row == -2) return false;
    const int position = code == RCIR_SPANTEXT ? 0 : GetColumnHeaderIndex(column);
    // An unknown column is accepted for the bounds alone and then means the whole row.
    if (position < 0 && code != RCIR_BOUNDS) return false;
    int top;
    int height = m_rowHeight;
    if (row == -1) {
        top = m_newItemRect.y;
        height = m_newItemRect.height > 0 ? m_newItemRect.height - 2 * kDialogFrame : m_rowHeight;
    } else {
        if (row < m_vPos || row > PageLastRow(true)) return false;
        top = m_rowsArea.y;
        // Previews make rows differ in height, so the rows above are summed one by one. At a row
        // height of 20, two rows above with previews of 0 and 30 put the top 70 below the area's.
        for (int r = m_vPos; r < row; ++r) {
            top += m_rowHeight;
            if (m_previewOn) top += GetItemStruct(GetItemFromRow(r), -1, RCIF_PREVIEW)->preview;
        }
    }
    // Columns start left of the area by the amount scrolled sideways.
    const int origin = m_rowsArea.x - m_hPos;
    if (position < 0) {
        rect = wxRect(origin, top, m_totalWidth, height);
        return true;
    }
    int left = origin;
    // Widths are added in the order shown, which may differ from the order of the column numbers.
    for (int p = 0; p < position; ++p) {
        FlatHeaderItem hi;
        hi.mask = HDI_WIDTH;
        m_header.GetItem(m_header.OrderToIndex(p), hi);
        left += hi.width;
    }
    int right;
    if (code == RCIR_SPANTEXT) {
        right = origin + m_totalWidth;
    } else {
        FlatHeaderItem hi;
        hi.mask = HDI_WIDTH;
        m_header.GetItem(m_header.OrderToIndex(position), hi);
        right = left + hi.width;
    }
    if (code == RCIR_BOUNDS) {
        rect = wxRect(left, top, right - left, height);
        return true;
    }
    ReportItemInfo cell;
    cell.item = item;
    cell.subItem = column;
    cell.mask = RCIF_IMAGE | RCIF_CHECK;
    if (!GetItem(&cell)) return false;
    // The indent shifts the column shown first, whichever that is, one row height per level. A
    // cell with its whole width used up has no parts to report.
    if (position == 0 && cell.indent >= 0) {
        left += cell.indent * m_rowHeight;
        if (left > right) return false;
    }
    const int margin = m_cellMargin;
    const bool image = (cell.mask & RCIF_IMAGE) != 0;
    const bool check = (cell.mask & RCIF_CHECK) != 0;
    const int cellRight = right;
    switch (code) {
    case RCIR_IMAGE:
        if (!image) return false;
        left += margin;
        right = left + m_imageWidth;
        // An image or check that would reach into the right margin is reported as absent, not cut
        // short.
        if (right > cellRight - margin) return false;
        break;
    case RCIR_CHECK:
        if (!check) return false;
        // Parts stand side by side with a margin between them. With margin 3, image 16 and check
        // 13, the image starts at 3, the check at 22 and the text at 38. Without an image the
        // check starts at 3 and the text at 19.
        left += image ? m_imageWidth + 2 * margin : margin;
        right = left + m_checkWidth;
        if (right > cellRight - margin) return false;
        break;
    default:
        left += (image ? margin + m_imageWidth : 0) + (check ? m_checkWidth + 2 * margin : margin);
        right -= margin;
        // Text, unlike the image and check, may shrink to whatever width remains, down to 0.
        if (left > cellRight - margin) return false;
        break;
    }
    rect = wxRect(left, top, right - left, height);
    return true;
}
