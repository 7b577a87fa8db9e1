/*
 * Keeps the columns of a header and turns mouse input into sizing, reordering, clicks and drop
 * results, without a window of its own. Items and their extra records are two lists with the same
 * index, while m_order lists those indexes in display order; a change to one must keep the others
 * in step. A hit test stores the hot item, the press starts tracking or a possible drag from it,
 * moves carry that on, and the release or a cancel ends it. The host does the screen work, and the
 * listener hears of changes and can refuse several of them with a nonzero answer.
 */
#include "qvxcwin/controls/CFlatHeaderCtrlModel.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace {

// Room around the text that a header keeps above and below it.
constexpr int kHeightPadding = 8;

// A maximum of zero or less means no limit; this turns it into a large number that can be compared
// and summed.
int MaxOrNone(int32_t maximum) { return maximum > 0 ? maximum : CFlatHeaderCtrlModel::kNoMaximum; }

}  // namespace

// The built-in host stands in until a window attaches, so m_host can be called without a test. The
// listener may be null and is tested.
CFlatHeaderCtrlModel::CFlatHeaderCtrlModel() : m_host(&m_noHost) {}

// ---------------------------------------------------------------------------
// Items

void CFlatHeaderCtrlModel::CopyFields(const FlatHeaderItem& from, uint32_t mask, FlatHeaderItem& to) {
    // Copies the fields named in the mask and leaves the others alone; a negative width becomes 0.
    // The order is not copied, since it lives in m_order and the callers deal with it.
    if (mask & HDI_WIDTH) to.width = std::max(0, from.width);
    if (mask & HDI_TEXT) to.text = from.text;
    if (mask & HDI_FORMAT) to.format = from.format;
    if (mask & HDI_LPARAM) to.lParam = from.lParam;
    if (mask & HDI_BITMAP) to.bitmap = from.bitmap;
    if (mask & HDI_IMAGE) to.image = from.image;
}

int CFlatHeaderCtrlModel::InsertItem(int index, const FlatHeaderItem& item) {
    if (index < 0) return -1;
    const int count = GetItemCount();
    // An index past the end appends, while a negative one was refused above.
    index = std::min(index, count);
    FlatHeaderItem stored;
    stored.mask = HDI_ALL;
    CopyFields(item, item.mask, stored);
    int order = index;
    // A display position outside 0..count is ignored, and the item takes the place given by its
    // index.
    if ((item.mask & HDI_ORDER) && item.order >= 0 && item.order <= count) order = item.order;
    // A header has few items: a copy is the simplest way back when memory
    // runs out half-way.
    std::vector<FlatHeaderItem> items;
    std::vector<int> orders;
    std::vector<HDITEMEX> ex;
    try {
        items = m_items;
        orders = m_order;
        ex = m_ex;
        m_ex.insert(m_ex.begin() + index, HDITEMEX{});
        m_items.insert(m_items.begin() + index, stored);
        // Later items move up by one, so their indexes do too, before the new index goes in;
        // otherwise it would be raised with them. Inserting index 1 into the order 0, 1, 2 gives
        // 0, 2, 3 and then 0, 1, 2, 3.
        for (int& i : m_order)
            if (i >= index) ++i;
        m_order.insert(m_order.begin() + order, index);
    } catch (const std::bad_alloc&) {
        // Swapping allocates nothing, so going back cannot itself run out of memory.
        m_items.swap(items);
        m_order.swap(orders);
        m_ex.swap(ex);
        return -1;
    }
    m_host->HeaderRefresh(nullptr);
    return index;
}

bool CFlatHeaderCtrlModel::DeleteItem(int index) {
    // Unlike GetItem and SetItem, a bad index throws here.
    if (index < 0 || index >= GetItemCount()) throw std::out_of_range("header item");
    m_ex.erase(m_ex.begin() + index);
    m_items.erase(m_items.begin() + index);
    m_order.erase(std::find(m_order.begin(), m_order.end(), index));
    // Closes the gap in the numbering: deleting item 0 from the order 2, 0, 1 leaves 2, 1, which
    // becomes 1, 0. The hot item is renumbered in the same way below, and cleared if it was the
    // one deleted.
    for (int& i : m_order)
        if (i > index) --i;
    if (m_hotItem == index) m_hotItem = -1;
    else if (m_hotItem > index) --m_hotItem;
    m_host->HeaderRefresh(nullptr);
    return true;
}

bool CFlatHeaderCtrlModel::GetItem(int index, FlatHeaderItem& item) const {
    if (index < 0 || index >= GetItemCount()) return false;
    // The caller's mask picks the fields; the rest of the caller's record keeps what it held.
    CopyFields(m_items[index], item.mask, item);
    if (item.mask & HDI_ORDER) item.order = IndexToOrder(index);
    return true;
}

bool CFlatHeaderCtrlModel::SetItem(int index, const FlatHeaderItem& item) {
    if (index < 0 || index >= GetItemCount()) return false;
    FlatHeaderItem change = item;
    // A nonzero answer refuses the change before anything is stored. The listener gets a copy, and
    // the fields stored below come from the caller's item.
    if (Notify(HDN_ITEMCHANGING, index, 0, &change) != 0) return false;
    FlatHeaderItem& s = m_items[index];
    CopyFields(item, item.mask, s);
    // The position must be below the count, because the index is taken out first and put back into
    // a list one shorter.
    if ((item.mask & HDI_ORDER) && item.order >= 0 && item.order < GetItemCount()) {
        m_order.erase(std::find(m_order.begin(), m_order.end(), index));
        m_order.insert(m_order.begin() + item.order, index);
    }
    // The listener is told the width as stored, which differs from the one asked for when that was
    // negative.
    change.width = s.width;
    Notify(HDN_ITEMCHANGED, index, 0, &change);
    m_host->HeaderRefresh(nullptr);
    return true;
}

bool CFlatHeaderCtrlModel::GetItemRect(int index, wxRect& rect) const {
    if (index < 0 || index >= GetItemCount()) return false;
    int left = 0;
    // The left edge is the sum of the widths shown before the item. With widths 50, 30, 40 and the
    // order 2, 0, 1, item 0 starts at 40.
    for (int i : m_order) {
        if (i == index) break;
        left += m_items[i].width;
    }
    rect = wxRect(left, 0, m_items[index].width, m_clientSize.y);
    return true;
}

int CFlatHeaderCtrlModel::ItemRight(int index) const {
    wxRect r;
    // wxRect's own GetRight is the last pixel inside; this is the first one past the item. An
    // unknown index gives 0.
    return GetItemRect(index, r) ? r.GetLeft() + r.GetWidth() : 0;
}

int CFlatHeaderCtrlModel::OrderToIndex(int order) const {
    // A position out of range comes back unchanged, so callers check the range themselves.
    if (order < 0 || order >= static_cast<int>(m_order.size())) return order;
    return m_order[order];
}

int CFlatHeaderCtrlModel::IndexToOrder(int index) const {
    auto it = std::find(m_order.begin(), m_order.end(), index);
    return it == m_order.end() ? -1 : static_cast<int>(it - m_order.begin());
}

bool CFlatHeaderCtrlModel::SetOrderArray(const std::vector<int>& order) {
    if (order.size() != m_order.size()) return false;
    std::vector<bool> seen(order.size());
    for (int i : order) {
        // The new order must name each item exactly once. The range is tested before seen is read,
        // and a repeat is refused, so a bad list leaves the old order in place.
        if (i < 0 || i >= GetItemCount() || seen[i]) return false;
        seen[i] = true;
    }
    m_order = order;
    m_host->HeaderRefresh(nullptr);
    return true;
}

int CFlatHeaderCtrlModel::GetTotalWidth() const {
    int total = 0;
    for (const FlatHeaderItem& item : m_items) total += item.width;
    return total;
}

int CFlatHeaderCtrlModel::HitTest(FlatHeaderHitTest& info) const {
    info.flags = 0;
    info.item = -1;
    const wxPoint p = info.pt;
    if (p.y < 0) info.flags |= HHT_ABOVE;
    if (p.y >= m_clientSize.y) info.flags |= HHT_BELOW;
    if (p.x < 0) info.flags |= HHT_TOLEFT;
    if (p.x >= m_clientSize.x) info.flags |= HHT_TORIGHT;
    // A point outside the client area hits no item; the flags can combine, such as above and to
    // the left.
    if (info.flags != 0) return -1;
    // Dividers first: the grip reaches a few pixels into both neighbours.
    int left = 0;
    const int n = GetItemCount();
    for (int pos = 0; pos < n; ++pos) {
        const int index = m_order[pos];
        const int right = left + m_items[index].width;
        // The first divider from the left that is within reach wins, so on narrow columns the
        // grips can cover an item's whole face.
        if (p.x >= right - kDividerGrip && p.x < right + kDividerGrip) {
            // Past the divider of a run of empty items: the last of them
            // opens.
            int open = -1;
            // With widths 50, 0, 30 a press at x 49 takes the divider of the first item, and one
            // at x 50 takes the empty second item, which can so be pulled open again.
            for (int next = pos + 1; next < n && m_items[m_order[next]].width == 0; ++next) open = m_order[next];
            if (open >= 0 && p.x >= right) {
                info.flags = HHT_ONDIVOPEN;
                info.item = open;
            } else {
                info.flags = HHT_ONDIVIDER;
                info.item = index;
            }
            return info.item;
        }
        left = right;
    }
    left = 0;
    for (int pos = 0; pos < n; ++pos) {
        const int index = m_order[pos];
        const int right = left + m_items[index].width;
        if (p.x >= left && p.x < right) {
            info.flags = HHT_ONHEADER;
            info.item = index;
            return index;
        }
        left = right;
    }
    // Inside the header but right of the last item.
    info.flags = HHT_NOWHERE;
    return -1;
}

int CFlatHeaderCtrlModel::NaturalHeight() const { return m_textHeight + kHeightPadding; }

wxRect CFlatHeaderCtrlModel::Layout(wxRect& area) {
    wxRect place(area.x, area.y, area.width, NaturalHeight());
    // The static border makes the header two pixels wider than the area.
    if (m_staticBorder) place.width += 2;
    // A fixed height is the header's height for the area below it too, so
    // the rows start right under the header.
    if (m_fixedHeight > 0) place.height = m_fixedHeight;
    // Takes the header off the top of the caller's area: a text height of 16 gives a header of 24,
    // and an area 200 high keeps 176. The stored size also serves hit tests and item rectangles.
    area.y += place.height;
    area.height = std::max(0, area.height - place.height);
    m_clientSize = wxSize(place.width, place.height);
    // While a divider is being dragged the columns are left alone; the release fits them.
    if (m_fitColumns && !m_tracking) FitColumns(-1);
    return place;
}

void CFlatHeaderCtrlModel::SetImageSize(int width, int height) {
    m_imageWidth = width;
    m_imageHeight = height;
}

// ---------------------------------------------------------------------------
// Flat header operations

bool CFlatHeaderCtrlModel::SetProperty(unsigned code, uintptr_t value) {
    switch (code) {
    case FHP_SPACING: m_spacing = static_cast<int>(value); break;
    case FHP_SORT_MARK_SIZE:
        // The width is in the low 16 bits and the height in the high 16, so 0x00080006 means 6
        // wide and 8 high.
        m_sortWidth = static_cast<int>(value & 0xFFFF);
        m_sortHeight = static_cast<int>((value >> 16) & 0xFFFF);
        break;
    case FHP_STATIC_BORDER: m_staticBorder = value != 0; break;
    case FHP_DROP_CURSOR: m_dropCursor = static_cast<int>(value & 0xFFFF); break;
    case FHP_DROP_TARGET: m_dropTarget = value; break;
    case FHP_TOOLTIPS:
        m_toolTips = value != 0;
        m_host->HeaderEnableToolTips(m_toolTips);
        break;
    case FHP_FIT_COLUMNS:
        m_fitColumns = value != 0;
        // The value 1 fits the columns at once; another nonzero value just turns fitting on for
        // the next Layout or the end of a tracking.
        if (value == 1) FitColumns(-1);
        break;
    default: return false;
    }
    m_host->HeaderRefresh(nullptr);
    return true;
}

bool CFlatHeaderCtrlModel::SetItemEx(int item, const HDITEMEX* record) {
    if (record == nullptr || item < 0 || item >= static_cast<int>(m_ex.size())) return false;
    int width = m_items[item].width;
    bool changed = false;
    // The content width replaces the current one first, so the limits below apply to it as well.
    if (record->style & FHI_CONTENT_WIDTH) {
        width = GetItemContentWidth(item, (record->style & FHI_SORT_ROOM) != 0);
        changed = true;
    }
    bool set = changed;
    // A fixed-width item is not pulled into its limits. For others a width of 40 with a minimum of
    // 60 becomes 60; the maximum is applied last and counts when it is above zero.
    if (!(record->style & FHI_FIXED_WIDTH)) {
        if (width < record->minWidth) {
            width = record->minWidth;
            set = true;
        }
        if (record->maxWidth > 0 && width > record->maxWidth) {
            width = record->maxWidth;
            set = true;
        }
    }
    if (set) {
        FlatHeaderItem w;
        w.mask = HDI_WIDTH;
        w.width = width;
        SetItem(item, w);
    }
    // The record is stored even when the listener refused the new width.
    m_ex[item] = *record;
    return true;
}

bool CFlatHeaderCtrlModel::GetItemEx(int item, HDITEMEX* record) const {
    if (item < 0) throw std::out_of_range("header record");
    if (record == nullptr || item >= static_cast<int>(m_ex.size())) return false;
    *record = m_ex[item];
    // The copy handed out gives the current width as both limits, so FitColumns cannot move a
    // fixed column. The stored limits are untouched.
    if (record->style & FHI_FIXED_WIDTH) record->minWidth = record->maxWidth = m_items[item].width;
    return true;
}

uint32_t CFlatHeaderCtrlModel::GetItemExStyle(int item) const {
    if (item < 0 || item >= static_cast<int>(m_ex.size())) throw std::out_of_range("header record");
    return m_ex[item].style;
}

bool CFlatHeaderCtrlModel::SetItemExStyle(int item, uint32_t style) {
    if (item < 0) throw std::out_of_range("header record");
    if (item >= static_cast<int>(m_ex.size())) return false;
    m_ex[item].style = style;
    return true;
}

void CFlatHeaderCtrlModel::SetItemExLimits(int item, int32_t minWidth, int32_t maxWidth) {
    if (item < 0 || item >= static_cast<int>(m_ex.size())) return;
    // Sets the limits without touching the current width; a later fit or tracking applies them.
    m_ex[item].minWidth = minWidth;
    m_ex[item].maxWidth = maxWidth;
}

int CFlatHeaderCtrlModel::GetSortColumn(bool* ascending) const {
    if (ascending) *ascending = m_sortAscending;
    return m_sortColumn;
}

void CFlatHeaderCtrlModel::SetSortColumn(int column, bool ascending) {
    m_sortColumn = column;
    m_sortAscending = ascending;
    m_host->HeaderRefresh(nullptr);
}

// A fixed height is answered even before any layout has run.
int CFlatHeaderCtrlModel::GetHeaderHeight() const { return m_fixedHeight > 0 ? m_fixedHeight : m_clientSize.y; }

int CFlatHeaderCtrlModel::GetItemContentWidth(int item, bool sortRoom) const {
    if (item < 0 || item >= GetItemCount()) return 0;
    const FlatHeaderItem& it = m_items[item];
    // One spacing before the first part and one after each part. With a spacing of 6, text 40 wide
    // and room for a sort mark 8 wide: 6 + 14 + 46 = 66.
    int width = m_spacing;
    if (it.format & HDF_IMAGE) width += m_imageWidth + m_spacing;
    if (it.format & HDF_BITMAP) width += (it.bitmap.IsOk() ? it.bitmap.GetWidth() : 0) + m_spacing;
    if (sortRoom) width += m_sortWidth + m_spacing;
    if ((it.format & HDF_STRING) && !it.text.empty()) width += m_host->HeaderTextWidth(it.text) + m_spacing;
    return width;
}

// Shares the width given by the listener among the columns in proportion to their present widths.
// With an item given, it and the columns before it keep their widths and those after it take the
// rest. When nothing comes after it, or with -1, all columns take part.
void CFlatHeaderCtrlModel::FitColumns(int item) {
    const int n = GetItemCount();
    if (n == 0) return;
    int fixed = -1;
    if (item >= 0) {
        fixed = IndexToOrder(item);
        if (fixed < 0) return;
        if (fixed == n - 1) item = fixed = -1;
    }
    std::vector<structFHAutoSize> recs;
    int64_t total = 0;
    int64_t minimum = 0;
    for (int k = fixed + 1; k < n; ++k) {
        structFHAutoSize r;
        r.item = OrderToIndex(k);
        r.width = m_items[r.item].width;
        HDITEMEX ex;
        GetItemEx(r.item, &ex);
        r.minWidth = ex.minWidth;
        r.maxWidth = MaxOrNone(ex.maxWidth);
        total += r.width;
        minimum += r.minWidth;
        recs.push_back(r);
    }
    const int available = m_listener ? m_listener->HeaderParentWidth() : 0;
    // Without a listener or a width to fill, nothing changes.
    if (available <= 0) return;
    // The minimum widths win over the room there is, in which case the header grows wider than its
    // parent.
    int64_t target = std::max<int64_t>(available, minimum);
    if (item >= 0) target -= ItemRight(item);
    // Keeps the division below valid when each column has width 0; the passes after it then hand
    // out the room pixel by pixel.
    total = std::max<int64_t>(total, 1);
    int64_t sum = 0;
    for (structFHAutoSize& r : recs) {
        // Widths 100, 50, 50 in a room of 300 become 150, 75, 75. The 64-bit product cannot
        // overflow, and the pixels lost to rounding down are made up by the passes below.
        int64_t w = static_cast<int64_t>(r.width) * target / total;
        w = std::max<int64_t>(w, r.minWidth);
        w = std::min<int64_t>(w, r.maxWidth);
        r.width = static_cast<int32_t>(w);
        sum += r.width;
    }
    // Whole passes, one pixel per column and pass, until the sum meets the
    // target or no column can move any more: a column stuck at its limit
    // must not stop the others from taking up the rest.
    while (sum != target) {
        bool moved = false;
        for (structFHAutoSize& r : recs) {
            if (sum < target && r.width < r.maxWidth) {
                ++r.width;
                ++sum;
                moved = true;
            } else if (sum > target && r.width > r.minWidth) {
                --r.width;
                --sum;
                moved = true;
            }
            if (sum == target) break;
        }
        if (!moved) break;
    }
    // Stays set while SetItem notifies the listener about each column in turn.
    m_fitting = true;
    for (const structFHAutoSize& r : recs) {
        FlatHeaderItem w;
        w.mask = HDI_WIDTH;
        w.width = r.width;
        SetItem(r.item, w);
    }
    m_fitting = false;
}

int CFlatHeaderCtrlModel::DropPositionAt(const wxPoint& client) const {
    FlatHeaderHitTest hit;
    hit.pt = client;
    if (HitTest(hit) < 0) return -1;
    wxRect r;
    GetItemRect(hit.item, r);
    // A point right of the item's middle means the place after it. For an item from 100 to 149 the
    // middle is 125, so x 125 drops before it and x 126 after it.
    return IndexToOrder(hit.item) + ((r.GetLeft() + r.GetRight() + 1) / 2 < client.x ? 1 : 0);
}

int CFlatHeaderCtrlModel::SetHotDivider(bool byPoint, const wxPoint& screenPoint, int position) {
    if (byPoint) position = DropPositionAt(m_host->HeaderScreenToClient(screenPoint));
    const int n = GetItemCount();
    // Kept even when the marker is hidden: OnLButtonUp moves the column to this position, and -1
    // means no move.
    m_dropPosition = position;
    if (position < 0 || position > n + 1) {
        m_host->HeaderHideDropMarker();
        return position;
    }
    int x = 0;
    wxRect r;
    // The marker points at the divider's shadow line, one pixel left of the item that would
    // follow; past the last item it stands at the right end.
    if (position < n && GetItemRect(OrderToIndex(position), r)) x = r.GetLeft() - 1;
    else if (n > 0 && GetItemRect(OrderToIndex(n - 1), r)) x = r.GetLeft() + r.GetWidth();
    const int h = m_clientSize.y;
    m_host->HeaderShowDropMarker(m_host->HeaderClientToScreen(wxPoint(x, h / 2)), h);
    return position;
}

bool CFlatHeaderCtrlModel::GetToolTipText(int item, wxString& text) const {
    if (item < 0 || item >= static_cast<int>(m_ex.size()) || m_ex[item].tooltip.empty()) return false;
    text = m_ex[item].tooltip;
    return true;
}

// ---------------------------------------------------------------------------
// Geometry of an item

CFlatHeaderCtrlModel::ItemParts CFlatHeaderCtrlModel::LayoutItemParts(const wxRect& rect, const FlatHeaderItem& item,
                                                                    bool sortColumn) const {
    // Hands out the room between L and R from the outside in, each part narrowing what the next
    // may use. R is one past the last pixel.
    ItemParts parts;
    const int S = m_spacing;
    const int W = m_sortWidth;
    int L = rect.GetLeft();
    int R = rect.GetLeft() + rect.GetWidth();
    const int T = rect.GetTop();
    const int B = rect.GetTop() + rect.GetHeight();

    // Each part is placed only when it fits and answers the width it took.
    auto image = [&](int l, int r, bool atRight) {
        // Needs the mask, the format, an image list and at least one pixel. A tight image gets a
        // narrower rectangle but still reports its full width, so nothing is placed over it.
        if (!(item.mask & HDI_IMAGE) || !(item.format & HDF_IMAGE) || !m_hasImageList || r - l < 1) return 0;
        const int x = atRight ? r - m_imageWidth : l;
        const int y = ((T + B) >> 1) - (m_imageHeight >> 1);
        parts.image = true;
        parts.imageRect = wxRect(x, y, std::min(m_imageWidth, r - l), m_imageHeight);
        return m_imageWidth;
    };
    auto bitmap = [&](int l, int r, bool atRight) {
        if (!(item.format & HDF_BITMAP) || !item.bitmap.IsOk()) return 0;
        const int bw = item.bitmap.GetWidth();
        const int bh = item.bitmap.GetHeight();
        // A bitmap is shown whole or left out.
        if (r - l <= 0 || bw > r - l) return 0;
        parts.bitmap = true;
        parts.bitmapRect = wxRect(atRight ? r - bw : l, (T + B) / 2 - bh / 2, bw, bh);
        return bw;
    };
    auto text = [&](int l, int r, uint32_t align) {
        if (r - l <= 0 || !(item.mask & HDI_TEXT) || !(item.format & HDF_STRING)) return 0;
        parts.text = true;
        // The text gets all the room so that it can be aligned in it; the width returned is just
        // what the text covers.
        parts.textRect = wxRect(l, T, r - l, B - T);
        parts.textAlign = align;
        return std::max(0, std::min(m_host->HeaderTextWidth(item.text), r - l));
    };
    auto mark = [&](int l, int r, bool atRight) {
        if (r - l < W) return 0;
        parts.sortMark = true;
        // Centred in the height: 7 high in a row from 0 to 24 starts at 16 / 2 = 8.
        parts.sortMarkOrigin = wxPoint(atRight ? r - W : l, T + ((B - m_sortHeight - T - 1) >> 1));
        return W;
    };

    switch (item.format & HDF_JUSTIFYMASK) {
    case HDF_LEFT: {
        const int drawn = image(L, R, false);
        const int I = drawn ? drawn + S : 0;
        // An image that is asked for but cannot be placed hides the text, sort mark and bitmap
        // too.
        if ((item.format & HDF_IMAGE) && !drawn) break;
        // Room for the sort mark is kept back. In a width of 100 with spacing 6 and mark 8 the
        // text may use 86; if it is 40 wide, the mark starts at 46 and the bitmap may use 60 to
        // 100.
        const int tw = text(L + I, R - (sortColumn ? W + S : 0), HDF_LEFT);
        int X = L + I + (tw ? tw + S : 0);
        if (sortColumn) X += mark(X, R, false) + S;
        bitmap(X, R, true);
        break;
    }
    case HDF_RIGHT: {
        // Here the bitmap comes before the image unless it is set to the right, so it still shows
        // when the image finds no room.
        if (!(item.format & HDF_BITMAP_ON_RIGHT)) {
            const int bw = bitmap(L, R, false);
            if (bw) L += bw + S;
        }
        const int drawn = image(L, R, false);
        if ((item.format & HDF_IMAGE) && !drawn) break;
        L += drawn ? drawn + S : 0;
        if (item.format & HDF_BITMAP_ON_RIGHT) {
            // The start is moved in so that a wide bitmap cannot take the room the mark needs.
            const int bw = bitmap(L + (sortColumn ? W + S : 0), R, true);
            if (bw) R -= bw + S;
        }
        // Two spacings part the mark from the text: with R at 100, mark 8 and spacing 6, the mark
        // covers 92 to 99 and the text ends at 80.
        if (sortColumn) R -= mark(L, R, true) + 2 * S;
        text(L, R, HDF_RIGHT);
        break;
    }
    case HDF_CENTER: {
        const int drawn = image(L, R, false);
        if ((item.format & HDF_IMAGE) && !drawn) break;
        L += drawn ? drawn + S : 0;
        const int bw = bitmap(L + (sortColumn ? W + S : 0), R, true);
        if (bw) R -= bw + S;
        if (sortColumn) R -= mark(L, R, true) + 2 * S;
        text(L, R, HDF_CENTER);
        break;
    }
    default: break;
    }
    return parts;
}

// A triangle of three lines, tip up when ascending. For 8 by 7 at the origin the tip is two pixels
// wide, at x 3 and 4 in row 0, and the base lies in row 6. The highlight and shadow colours give
// it the etched look.
std::vector<CFlatHeaderCtrlModel::SortMarkLine> CFlatHeaderCtrlModel::SortMarkLines(const wxPoint& origin,
                                                                                    bool ascending) const {
    const int x0 = origin.x;
    const int y0 = origin.y;
    const int W = m_sortWidth;
    const int H = m_sortHeight;
    const int m = (W - 1) >> 1;
    if (ascending) {
        return {{{x0 + 1 + m, y0}, {x0 + W - 1, y0 + H - 1}, true},
                {{x0 + W - 1, y0 + H - 1}, {x0, y0 + H - 1}, true},
                {{x0 + m, y0}, {x0, y0 + H - 1}, false}};
    }
    return {{{x0 + 1 + m, y0 + H - 1}, {x0 + W - 1, y0}, true},
            {{x0 + m, y0 + H - 1}, {x0, y0}, false},
            {{x0, y0}, {x0 + W, y0}, false}};
}

// ---------------------------------------------------------------------------
// Mouse

long CFlatHeaderCtrlModel::Notify(int code, int item, int button, const FlatHeaderItem* pitem) {
    // No listener counts as consent, since 0 lets an action go on.
    if (m_listener == nullptr) return 0;
    FlatHeaderNotify n;
    n.code = code;
    n.item = item;
    n.button = button;
    n.pitem = pitem;
    return m_listener->OnHeaderNotify(n);
}

// Needs a valid hot item. The copies are taken at the press, and the drag notifications report
// that state, with the text cut to 79 characters.
void CFlatHeaderCtrlModel::RefreshHotCopy() {
    m_hotCopy = FlatHeaderItem{};
    m_hotCopy.mask = HDI_ALL;
    GetItem(m_hotItem, m_hotCopy);
    if (m_hotCopy.text.length() > 79) m_hotCopy.text.Truncate(79);
    m_hotExCopy = m_ex[m_hotItem];
}

bool CFlatHeaderCtrlModel::IsItemPressed(int item) const {
    // Just the face of an item can be pressed; holding its divider does not invert it.
    return item >= 0 && item == m_hotItem && (m_mouseFlags & MK_LBUTTON) && m_hit.flags == HHT_ONHEADER;
}

void CFlatHeaderCtrlModel::OnHitTest(const wxPoint& client) {
    // A captured mouse gets no hit tests: the pressed item stays hot.
    if (m_buttonDown) return;
    m_hit.pt = client;
    m_hotItem = HitTest(m_hit);
    // Without a hit the order and the resizable flag keep their old values, so m_hotItem must be
    // tested before they are used.
    if (m_hotItem >= 0) {
        m_hotOrder = IndexToOrder(m_hotItem);
        m_hotResizable = !(m_ex[m_hotItem].style & FHI_FIXED_WIDTH);
    }
}

FlatHeaderCursor CFlatHeaderCtrlModel::CursorAtHotItem() const {
    if (m_hotItem < 0 || !(m_hit.flags & (HHT_ONDIVIDER | HHT_ONDIVOPEN))) return FlatHeaderCursor::Arrow;
    return m_hotResizable ? FlatHeaderCursor::SizeWE : FlatHeaderCursor::Arrow;
}

bool CFlatHeaderCtrlModel::OnLButtonDown(uint32_t flags, const wxPoint& client) {
    m_mouseFlags = flags;
    m_mousePoint = client;
    if (m_hotItem >= 0) {
        RefreshHotCopy();
        if (m_hit.flags & HHT_ONHEADER) {
            wxRect r;
            GetItemRect(m_hotItem, r);
            m_host->HeaderRefresh(&r);
            m_buttonDown = true;
        } else if (m_hit.flags & (HHT_ONDIVIDER | HHT_ONDIVOPEN)) {
            // False tells the window not to capture the mouse, as a fixed-width item has nothing
            // to track.
            if (!m_hotResizable) return false;
            m_buttonDown = true;
            int lo = m_hotExCopy.minWidth;
            int hi = m_hotExCopy.maxWidth;
            wxRect r;
            GetItemRect(m_hotItem, r);
            if (m_fitColumns && m_hotOrder != GetItemCount() - 1) {
                // Summed in 64 bits, because several columns without a maximum would overflow an
                // int.
                int64_t mins = 0;
                int64_t maxs = 0;
                for (int k = m_hotOrder + 1; k < GetItemCount(); ++k) {
                    HDITEMEX ex;
                    GetItemEx(OrderToIndex(k), &ex);
                    mins += ex.minWidth;
                    maxs += MaxOrNone(ex.maxWidth);
                }
                const int right = m_clientSize.x;
                // The columns after this one must still fit at their minimum widths. In a client
                // width of 300, with the item at 100 and 80 needed after it, it may grow to 300 -
                // 80 + 1 - 100 = 121.
                hi = std::min<int64_t>(MaxOrNone(hi), right - mins + 1 - r.GetLeft());
                if (hi <= 0) hi = kNoMaximum;
                // The other way round, the columns after it can fill just so much: if they take at
                // most 150, the item may not go below 300 - 150 + 1 - 100 = 51.
                lo = std::max<int64_t>(lo, right - maxs + 1 - r.GetLeft());
            }
            // The pointer cannot be confined here; the tracked width is kept
            // within the same bounds instead.
            m_trackLo = (lo > 0 || hi > 0) ? std::max(0, lo) : 0;
            m_trackHi = (lo > 0 || hi > 0) ? MaxOrNone(hi) : kNoMaximum;
            m_tracking = true;
        }
    }
    // What the native header does with the press.
    if (m_hotItem >= 0 && (m_hit.flags & HHT_ONHEADER)) {
        m_pressedItem = m_hotItem;
        m_dragged = false;
    } else if (m_hotItem >= 0 && (m_hit.flags & (HHT_ONDIVIDER | HHT_ONDIVOPEN))) {
        FlatHeaderItem copy = m_items[m_hotItem];
        // If the listener refuses, m_tracking stays set until the release, but moves no longer
        // change the width.
        if (Notify(HDN_BEGINTRACK, m_hotItem, 0, &copy) == 0) {
            m_nativeTracking = true;
            m_trackItem = m_hotItem;
            m_trackStartX = client.x;
            m_trackStartWidth = m_items[m_hotItem].width;
        }
    }
    return true;
}

void CFlatHeaderCtrlModel::TrackTo(int x) {
    // Measured from the press and not from the last move, so the edge meets the pointer again
    // after it has been past a limit. Pressed at x 200 with width 100, a move to 230 asks for 130.
    int width = m_trackStartWidth + (x - m_trackStartX);
    // std::clamp needs its upper bound not below the lower one; when the bounds cross, the lower
    // one holds.
    width = std::clamp(width, m_trackLo, std::max(m_trackLo, m_trackHi));
    FlatHeaderItem w;
    w.mask = HDI_WIDTH;
    w.width = width;
    if (Notify(HDN_TRACK, m_trackItem, 0, &w) != 0) return;
    // With full dragging each step is stored at once through SetItem, where the listener can
    // refuse it again.
    if (m_style & HDS_FULLDRAG) SetItem(m_trackItem, w);
}

void CFlatHeaderCtrlModel::OnMouseMove(uint32_t flags, const wxPoint& client) {
    (void)flags;
    if (!m_buttonDown || !(m_mouseFlags & MK_LBUTTON) || m_hotItem < 0) return;
    if (m_tracking) {
        if (m_nativeTracking) TrackTo(client.x);
        return;
    }
    if (!(m_hit.flags & HHT_ONHEADER)) return;
    if (!m_dragging) {
        if (!(m_style & HDS_DRAGDROP)) return;
        const wxSize t = m_host->HeaderDragThreshold();
        // A press at x 50 with a threshold of 4 leaves 46 to 53 as the still zone; the move to 54
        // starts the drag.
        const wxRect still(m_mousePoint.x - t.x, m_mousePoint.y - t.y, 2 * t.x, 2 * t.y);
        if (still.Contains(client)) return;
        m_dragImage = false;
        // A refused drag goes on without an image: moves then do nothing, but the release still
        // ends it and is not taken for a click.
        if (Notify(HDN_BEGINDRAG, m_hotItem, 1, &m_hotCopy) == 0) {
            wxRect r;
            GetItemRect(m_hotItem, r);
            r.SetPosition(m_host->HeaderClientToScreen(r.GetPosition()));
            m_dragImage = m_host->HeaderCreateDragImage(m_hotItem, r);
            // The target's place is read once, at the start of the drag. An empty rectangle
            // contains no point, so a target that is hidden or gone takes nothing.
            m_dropTargetRect = wxRect();
            if (m_dropTarget != 0) m_host->HeaderDropTargetRect(m_dropTarget, m_dropTargetRect);
        }
        m_host->HeaderCaptureMouse(true);
        m_dragging = true;
        // EndDrag clears m_dragging before the click is considered, so this second flag is what
        // tells the release that a drag took place.
        m_dragged = true;
        return;
    }
    if (!m_dragImage) return;
    const wxPoint screen = m_host->HeaderClientToScreen(client);
    const wxSize size = m_host->HeaderDragImageSize();
    m_host->HeaderMoveDragImage(wxPoint(screen.x - size.x / 2, screen.y - size.y / 2));
    FlatHeaderHitTest hit;
    hit.pt = client;
    int position;
    // Off the items the drop result is 2 when the item may not leave, 1 over the drop target and
    // -1 elsewhere; over an item it is 0.
    if (HitTest(hit) < 0) {
        if (m_hotExCopy.style & FHI_NO_DRAG_OUT) {
            m_host->HeaderSetCursor(FlatHeaderCursor::NoEntry);
            m_dropResult = 2;
        } else if (m_dropTarget != 0 && m_dropTargetRect.Contains(screen)) {
            m_host->HeaderSetCursor(FlatHeaderCursor::Arrow);
            m_dropResult = 1;
        } else {
            m_host->HeaderSetCursor(m_dropCursor ? FlatHeaderCursor::DropCursor : FlatHeaderCursor::NoEntry);
            m_dropResult = -1;
        }
        position = -1;
    } else {
        position = DropPositionAt(client);
        m_host->HeaderSetCursor(FlatHeaderCursor::Arrow);
        m_dropResult = 0;
    }
    // Dropping a column just before or just after itself changes nothing, so no marker shows: the
    // one at position 2 ignores 2 and 3.
    if (position == m_hotOrder || position == m_hotOrder + 1) position = -1;
    if (position != m_dropPosition) SetHotDivider(false, wxPoint(), position);
}

// Shared by a drop and a cancel. It sets the drop position back to -1, so a release has to use
// that position before calling this.
void CFlatHeaderCtrlModel::EndDrag() {
    if (m_dragImage) m_host->HeaderDestroyDragImage();
    m_dragImage = false;
    m_host->HeaderCaptureMouse(false);
    m_dragging = false;
    SetHotDivider(false, wxPoint(), -1);
    m_host->HeaderRefresh(nullptr);
}

void CFlatHeaderCtrlModel::OnLButtonUp(uint32_t flags, const wxPoint& client) {
    m_mouseFlags = flags;
    m_mousePoint = client;
    m_buttonDown = false;
    if (m_listener == nullptr) return;
    const bool wasTracking = m_tracking;
    if (m_hotItem >= 0 && (m_hit.flags & HHT_ONHEADER)) {
        if (!m_dragging) {
            wxRect r;
            GetItemRect(m_hotItem, r);
            m_host->HeaderRefresh(&r);
        } else {
            // A nonzero answer, or no drop position, leaves the order as it is; the drag is
            // cleaned up either way.
            if (Notify(HDN_ENDDRAG, m_hotItem, 0, &m_hotCopy) == 0 && m_dropPosition >= 0) {
                std::vector<int> order = m_order;
                const int from = IndexToOrder(m_hotItem);
                if (from >= 0) {
                    order.erase(order.begin() + from);
                    // The position was counted with the column still in place. Moving the first of
                    // 0, 1, 2 to position 2 leaves 1, 2 after the removal, so it goes in at 1,
                    // giving 1, 0, 2.
                    const int to = m_dropPosition > from ? m_dropPosition - 1 : m_dropPosition;
                    order.insert(order.begin() + std::min<int>(to, order.size()), m_hotItem);
                    SetOrderArray(order);
                }
            }
            EndDrag();
        }
    }
    // The native header: end of tracking, or a click on the pressed item.
    if (m_nativeTracking) {
        m_nativeTracking = false;
        // Read after the tracking, so the listener gets the final width.
        FlatHeaderItem copy = m_items[m_trackItem];
        Notify(HDN_ENDTRACK, m_trackItem, 0, &copy);
    } else if (m_pressedItem >= 0 && !m_dragged && (m_style & HDS_BUTTONS)) {
        FlatHeaderHitTest hit;
        hit.pt = client;
        // A click counts when the button comes up on the face of the same item it went down on.
        if (HitTest(hit) == m_pressedItem && (hit.flags & HHT_ONHEADER)) {
            Notify(HDN_ITEMCLICK, m_pressedItem, 0, nullptr);
        }
    }
    m_pressedItem = -1;
    // The column just sized keeps its width and those after it fill the rest; if it is the last
    // one, all are fitted again.
    if (wasTracking && m_fitColumns) FitColumns(m_hotItem);
    m_tracking = false;
}

bool CFlatHeaderCtrlModel::OnLButtonDblClk(uint32_t flags, const wxPoint& client) {
    (void)flags;
    // wxWidgets sends the second press of a double click as this event and not as another press,
    // so the hit is worked out anew.
    OnHitTest(client);
    if (m_hotItem < 0) return true;
    if (m_hit.flags & (HHT_ONDIVIDER | HHT_ONDIVOPEN)) {
        if (!m_hotResizable) return false;
        Notify(HDN_DIVIDERDBLCLICK, m_hotItem, 0, nullptr);
    } else if (m_hit.flags & HHT_ONHEADER) {
        Notify(HDN_ITEMDBLCLICK, m_hotItem, 0, nullptr);
    }
    return true;
}

void CFlatHeaderCtrlModel::OnCancelMode() {
    // Stops without an end notification and without changing the order; widths already stored
    // while tracking remain.
    m_nativeTracking = false;
    m_tracking = false;
    m_buttonDown = false;
    m_pressedItem = -1;
    if (m_dragging) {
        // Cleared before EndDrag repaints, so that the item is no longer drawn pressed.
        m_mouseFlags = 0;
        EndDrag();
    }
}
