// Construction, layout, columns, the saved layout, colours, properties,
// style and notifications of the report control.
#include "qvxcwin/controls/CReportCtrlModel.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include <wx/config.h>
#include <wx/imaglist.h>

#include "qvxcwin/controls/CReportCtrlCellCodec.h"
#include "qvxcwin/controls/reporttext/ReportLayoutText.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/StringTable.h"

namespace {

// String-table texts: the default no-items text and header tooltip format.
constexpr unsigned kNoItemsTextId = 239;
constexpr unsigned kTooltipFormatId = 240;

// A separator property: a character of code page 1250 in the low byte.
wxChar SeparatorOf(uint32_t value) {
    // Bits above the low byte are dropped: 0x17C gives 0x7C, which is '|'.
    const char byte = static_cast<char>(value & 0xFF);
    const wxString text = FromCp1250(&byte, 1);
    // A byte the conversion gives no text for is used as the character itself, so text[0] is not
    // read from an empty string.
    return text.empty() ? wxChar(byte) : wxChar(text[0]);
}

// The tooltip format with the caption for its "%s"; "%%" is a percent sign.
// Anything else is copied as it stands, so a format can never read past its
// one argument.
wxString FormatTooltip(const wxString& format, const wxString& caption) {
    // With the caption "Price", "%s: 100%%" becomes "Price: 100%". The caption is appended whole
    // and not scanned again, so a percent sign inside it stays as it is.
    wxString out;
    bool used = false;
    for (size_t i = 0; i < format.length(); ++i) {
        // A '%' at the very end has no character after it and falls through to the plain copy, as
        // does a second "%s".
        if (format[i] == '%' && i + 1 < format.length()) {
            if (format[i + 1] == 's' && !used) {
                out += caption;
                used = true;
                ++i;
                continue;
            }
            if (format[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

}  // namespace

// Sets up what must hold before Initialize: a root node that stands for no item, an empty cache
// and the header's link back to this object. Sizes and styles passed in before Initialize are just
// remembered.
CReportCtrlModel::CReportCtrlModel() {
    m_root.item = -2;
    m_root.expanded = true;
    m_noItemsText = LoadString(kNoItemsTextId);
    m_tooltipFormat = LoadString(kTooltipFormatId);
    // Derived from m_separator, so it has to be rebuilt whenever the separator changes, as
    // SetProperty does.
    m_emptyCell = CReportCtrlCellCodec::EmptyCell(m_separator);
    // The array has no initial values of its own. -2 marks a free entry because -1 counts as a
    // valid item number (see IsValidItem), and 0 would claim to hold item 0.
    m_cacheItem.fill(-2);
    m_header.SetListener(this);
    m_header.SetStyle(HDS_BUTTONS | HDS_DRAGDROP | HDS_FULLDRAG | HDS_TOP);
    // A virtual call from a constructor does not reach a subclass. Initialize calls
    // UpdateSysColors again, and that call does.
    CReportCtrlModel::UpdateSysColors();
}

CReportCtrlModel::~CReportCtrlModel() = default;

// ---------------------------------------------------------------------------
// Creation and layout

bool CReportCtrlModel::Initialize() {
    // A style word that is already set, for instance by an earlier ModifyStyle, is merged into the
    // window style. Otherwise the style word starts as a copy of the window style.
    if (m_styleWord != 0) m_windowStyle |= m_styleWord;
    else m_styleWord = m_windowStyle;
    m_selection.SetDense(!(m_styleWord & RCS_VIRTUAL));
    m_wheelLines = GetWheelScrollLines();
    // Has to be set before LayoutControl, which does no more than store the size while the flag is
    // false.
    m_initialized = true;
    LayoutControl(m_clientSize.x, m_clientSize.y);
    UpdateSysColors();
    return true;
}

// Splits the client area from top to bottom into header, optional new-item row and rows, then
// brings the scroll bars up to date. Whatever changes a height or a style bit that matters here
// calls it again with the stored client size.
void CReportCtrlModel::LayoutControl(int width, int height) {
    m_clientSize = wxSize(width, height);
    m_rowsArea = wxRect(0, 0, width, height);
    if (!m_initialized) return;
    HideTip();
    wxRect area = m_rowsArea;
    const wxRect place = m_header.Layout(area);
    m_headerRect = place;
    m_rowsArea = area;
    // A hidden header keeps its x and width but has no height, and the rows take the whole client
    // area back.
    if (GetStyle() & RCS_NOHEADER) {
        m_headerRect = wxRect(place.x, 0, place.width, 0);
        m_rowsArea = wxRect(0, 0, width, height);
    }
    m_headerArea = m_headerRect;
    if (GetStyle() & RCS_NEWITEMROW) {
        // With the initial row height of 10 this is 10 + 2 * 3 = 16. If the rows had y 20 and
        // height 180, they end up with y 36 and height 164.
        const int h = m_rowHeight + 2 * kDialogFrame;
        m_newItemRect = wxRect(0, m_headerArea.y + m_headerArea.height, width, h);
        // The header area covers the header and the new-item row together, while m_headerRect
        // stays the header alone.
        m_headerArea.height += h;
        m_rowsArea.y += h;
        // A window lower than the header and the new-item row would otherwise give the rows a
        // negative height.
        m_rowsArea.height = std::max(0, m_rowsArea.height - h);
    } else {
        m_newItemRect = wxRect();
    }
    UpdateScrollBars();
}

// ---------------------------------------------------------------------------
// Columns

const CReportCtrlModel::structSUBITEM* CReportCtrlModel::GetColumn(int column) const {
    // The result points into m_columns, so it must not be kept across DefineColumn or
    // UndefineColumn, which move the elements.
    if (column < 0 || column >= GetDefinedColumnCount()) return nullptr;
    return &m_columns[column];
}

// Each header item carries its column number in lParam, and this scan is the way back from column
// to item. The result is the header's item index, not the place on screen, and is -1 for a column
// that is defined but not shown.
int CReportCtrlModel::HeaderItemOfColumn(int column) const {
    if (column < 0) return -1;
    FlatHeaderItem hi;
    hi.mask = HDI_LPARAM;
    for (int i = 0; i < m_header.GetItemCount(); ++i) {
        if (m_header.GetItem(i, hi) && hi.lParam == column) return i;
    }
    return -1;
}

// Adds a column to the definitions and a matching cell to the new-item record and every stored
// item. The column stays hidden until ActivateColumn. An index past the end appends: with three
// columns, 9 becomes 3. Null info, a missing caption, a negative index or lack of memory gives -1.
int CReportCtrlModel::DefineColumn(int index, const ReportColumnInfo* info, bool refreshChooser) {
    if (info == nullptr || !info->caption || index < 0) return -1;
    index = std::min(index, GetDefinedColumnCount());
    structSUBITEM column;
    column.format = info->format;
    column.width = info->width < 0 ? kDefaultColumnWidth : info->width;
    column.minWidth = info->minWidth;
    column.maxWidth = info->maxWidth;
    column.image = (info->format & HDF_IMAGE) ? info->image : 0;
    column.caption = *info->caption;
    // stage and done count the finished inserts, so that the catch block can tell which containers
    // already have the extra entry.
    size_t done = 0;
    int stage = 0;
    try {
        m_columns.insert(m_columns.begin() + index, column);
        stage = 1;
        m_newItem.cells.insert(m_newItem.cells.begin() + std::min<size_t>(index, m_newItem.cells.size()), ReportCell{});
        stage = 2;
        // In virtual mode the cells are not kept in m_items, so there is nothing to widen.
        if (!(GetStyle() & RCS_VIRTUAL)) {
            for (; done < m_items.size(); ++done) {
                auto& cells = m_items[done].cells;
                cells.insert(cells.begin() + std::min<size_t>(index, cells.size()), ReportCell{});
            }
        }
    } catch (const std::bad_alloc&) {
        // Out of memory: the columns and cells stay as they were.
        for (size_t i = 0; i < done; ++i) m_items[i].cells.erase(m_items[i].cells.begin() + index);
        if (stage >= 2) m_newItem.cells.erase(m_newItem.cells.begin() + index);
        if (stage >= 1) m_columns.erase(m_columns.begin() + index);
        return -1;
    }
    // Shown columns above the new one move up a number.
    FlatHeaderItem hi;
    hi.mask = HDI_LPARAM;
    for (int i = 0; i < m_header.GetItemCount(); ++i) {
        m_header.GetItem(i, hi);
        if (hi.lParam >= index) {
            ++hi.lParam;
            m_header.SetItem(i, hi);
        }
    }
    // Cached records still have their cells under the old column numbers.
    FlushCache(-2);
    if (refreshChooser) RefreshColumnChooser();
    return index;
}

bool CReportCtrlModel::RedefineColumn(int column, const ReportColumnInfo* info, bool refreshChooser) {
    if (info == nullptr || !info->caption || column < 0 || column >= GetDefinedColumnCount()) return false;
    structSUBITEM& c = m_columns[column];
    try {
        // The caption is the one assignment here that can run out of memory. Doing it first means
        // a failure leaves the other fields as they were.
        c.caption = *info->caption;
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The width is set through SetColumnWidth, which needs the old one.
    c.format = info->format;
    c.minWidth = info->minWidth;
    c.maxWidth = info->maxWidth;
    c.image = (info->format & HDF_IMAGE) ? info->image : 0;
    if (refreshChooser) RefreshColumnChooser();
    return SetColumnWidth(column, info->width);
}

bool CReportCtrlModel::UndefineColumn(int column) {
    if (column < 0 || column >= GetDefinedColumnCount()) return false;
    // Must come before the erase and the renumbering. The header item is found by its column
    // number, which would afterwards belong to the next column.
    if (IsColumnActive(column)) DeactivateColumn(column);
    m_columns.erase(m_columns.begin() + column);
    FlatHeaderItem hi;
    hi.mask = HDI_LPARAM;
    for (int i = 0; i < m_header.GetItemCount(); ++i) {
        m_header.GetItem(i, hi);
        // Removing column 1 turns the header items for columns 2 and 3 into 1 and 2, matching the
        // shifted m_columns.
        if (hi.lParam > column) {
            --hi.lParam;
            m_header.SetItem(i, hi);
        }
    }
    if (column < static_cast<int>(m_newItem.cells.size())) m_newItem.cells.erase(m_newItem.cells.begin() + column);
    if (!(GetStyle() & RCS_VIRTUAL)) {
        for (structITEM& item : m_items) {
            if (column < static_cast<int>(item.cells.size())) item.cells.erase(item.cells.begin() + column);
        }
    }
    FlushCache(-2);
    RefreshColumnChooser();
    return true;
}

void CReportCtrlModel::UndefineAllColumns() {
    while (GetDefinedColumnCount() > 0) UndefineColumn(0);
}

// Shows a defined column at the given place in the display order and returns its header item
// index. A column already shown gives -1 and is not moved; a column number out of range throws.
int CReportCtrlModel::ActivateColumn(int column, int position) {
    if (column < 0 || column >= GetDefinedColumnCount()) throw std::out_of_range("report column");
    if (IsColumnActive(column)) return -1;
    // The extra width belongs to whichever column is displayed first, and the insert may change
    // which one that is. It therefore comes off before the insert and goes back on at the end.
    TakeOffFirstColumnOffset();
    const structSUBITEM& c = m_columns[column];
    FlatHeaderItem hi;
    hi.mask = HDI_WIDTH | HDI_FORMAT | HDI_LPARAM | HDI_ORDER;
    hi.width = c.width;
    // The format word holds two sets of flags: the low 16 bits go to the header item, and bits 16
    // to 23 are the extended FHI_ style used below.
    hi.format = c.format & 0xFFFF;
    hi.lParam = column;
    hi.order = position;
    if (c.format & HDF_IMAGE) {
        hi.mask |= HDI_IMAGE;
        hi.image = c.image;
    }
    if (c.format & HDF_STRING) {
        hi.mask |= HDI_TEXT;
        hi.text = c.caption;
    }
    // The item goes in at the end of the index range, which leaves the indices of the existing
    // items alone. Its place on screen comes from hi.order.
    const int index = m_header.InsertItem(m_header.GetItemCount(), hi);
    if (index >= 0) {
        try {
            m_totalWidth += c.width;
            HDITEMEX ex;
            ex.style = (c.format >> 16) & 0xFF;
            ex.minWidth = c.minWidth;
            ex.maxWidth = c.maxWidth;
            if (ex.style & FHI_TOOLTIP) ex.tooltip = FormatTooltip(m_tooltipFormat, c.caption);
            m_header.SetItemEx(index, &ex);
            FlatHeaderItem w;
            w.mask = HDI_WIDTH;
            m_header.GetItem(index, w);
            // The width is read back from the header, so the column records what the header really
            // holds after its limits were set.
            m_columns[column].width = w.width;
            ReadHeaderOrder();
            UpdateScrollBars();
        } catch (const std::bad_alloc&) {
            FlatHeaderItem w;
            w.mask = HDI_WIDTH;
            m_header.GetItem(index, w);
            m_totalWidth = std::max(0, m_totalWidth - w.width);
            m_header.DeleteItem(index);
            ReadHeaderOrder();
            ApplyFirstColumnOffset();
            return -1;
        }
    }
    ApplyFirstColumnOffset();
    return index;
}

bool CReportCtrlModel::DeactivateColumn(int column) {
    const int item = HeaderItemOfColumn(column);
    if (item < 0) return false;
    // As in ActivateColumn, removing a column can make another one the first, so the offset is
    // lifted for the whole change.
    TakeOffFirstColumnOffset();
    const int position = m_header.IndexToOrder(item);
    bool ascending = false;
    const int sorted = m_header.GetSortColumn(&ascending);
    if (sorted == position) m_header.SetSortColumn(-1, true);
    else if (sorted > position) m_header.SetSortColumn(m_header.OrderToIndex(sorted - 1), ascending);
    FlatHeaderItem w;
    w.mask = HDI_WIDTH;
    // The width has to be read while the item still exists; m_totalWidth needs it after the
    // delete.
    m_header.GetItem(item, w);
    const bool deleted = m_header.DeleteItem(item);
    m_totalWidth = std::max(0, m_totalWidth - w.width);
    ReadHeaderOrder();
    UpdateScrollBars();
    ApplyFirstColumnOffset();
    return deleted;
}

bool CReportCtrlModel::DeactivateAllColumns() {
    while (m_header.GetItemCount() > 0) {
        FlatHeaderItem hi;
        hi.mask = HDI_LPARAM;
        m_header.GetItem(m_header.GetItemCount() - 1, hi);
        // The loop runs until the header is empty, so a column that cannot be removed must end it,
        // or it would run forever.
        if (!DeactivateColumn(static_cast<int>(hi.lParam))) return false;
    }
    return true;
}

bool CReportCtrlModel::IsColumnActive(int column) const { return HeaderItemOfColumn(column) >= 0; }

// Gives the place on screen, not the header item index. If the header shows its items in the order
// 2, 0, 1, the column of item 0 gets 1. GetHeaderItemColumn goes the other way, so position 0
// leads to item 2 and its column.
int CReportCtrlModel::GetColumnHeaderIndex(int column) const {
    const int item = HeaderItemOfColumn(column);
    return item < 0 ? -1 : m_header.IndexToOrder(item);
}

int CReportCtrlModel::GetHeaderItemColumn(int position) const {
    if (position < 0 || position >= m_header.GetItemCount()) return -1;
    FlatHeaderItem hi;
    hi.mask = HDI_LPARAM;
    m_header.GetItem(m_header.OrderToIndex(position), hi);
    return static_cast<int>(hi.lParam);
}

wxString CReportCtrlModel::GetColumnText(int column) const {
    const structSUBITEM* c = GetColumn(column);
    return c ? c->caption : wxString();
}

int CReportCtrlModel::GetColumnWidth(int column) const {
    if (column < 0 || column >= GetDefinedColumnCount()) throw std::out_of_range("report column");
    int width = m_columns[column].width;
    // Callers see the column's own width, without the extra pixels that the first column carries
    // while the offset is applied.
    if (m_offsetApplied && HeaderItemOfColumn(column) == m_offsetHeaderItem) width -= m_firstColumnOffset;
    return width;
}

// Clamps and stores a width and passes it to the header item if the column is shown. It takes the
// width as it is, offset included; SetColumnWidth is the variant that handles the offset.
bool CReportCtrlModel::ApplyColumnWidth(int column, int width) {
    if (column < 0 || column >= GetDefinedColumnCount()) throw std::out_of_range("report column");
    structSUBITEM& c = m_columns[column];
    // A negative width asks for the default. With a maximum of 150, -1 becomes 200 and then 150. A
    // maximum of 0 means no limit, and where the two limits conflict the maximum wins because it
    // is applied last.
    if (width < 0) width = kDefaultColumnWidth;
    width = std::max(width, c.minWidth);
    if (c.maxWidth > 0) width = std::min(width, c.maxWidth);
    const int old = c.width;
    c.width = width;
    const int item = HeaderItemOfColumn(column);
    if (item >= 0) {
        FlatHeaderItem w;
        w.mask = HDI_WIDTH;
        if (!m_header.GetItem(item, w)) return false;
        w.width = width;
        m_header.SetItem(item, w);
        // m_totalWidth sums the shown columns, so a hidden column's width does not count until it
        // is activated.
        m_totalWidth += width - old;
    }
    return true;
}

bool CReportCtrlModel::SetColumnWidth(int column, int width) {
    // With the offset still on, the new width would be clamped against limits that include it.
    TakeOffFirstColumnOffset();
    const bool ok = ApplyColumnWidth(column, width);
    ApplyFirstColumnOffset();
    return ok;
}

void CReportCtrlModel::SetFirstColumnOffset(int pixels) {
    // The old value must come off before the new one is stored, since the removal subtracts
    // m_firstColumnOffset.
    TakeOffFirstColumnOffset();
    m_firstColumnOffset = pixels;
    ApplyFirstColumnOffset();
}

// Widens the first displayed column by the offset and raises its limits by the same amount. Every
// call is paired with TakeOffFirstColumnOffset, and m_offsetApplied keeps the pixels from being
// added twice.
void CReportCtrlModel::ApplyFirstColumnOffset() {
    if (m_offsetApplied || m_header.GetItemCount() == 0 || m_firstColumnOffset <= 0) return;
    const int item = m_header.OrderToIndex(0);
    FlatHeaderItem hi;
    hi.mask = HDI_LPARAM;
    m_header.GetItem(item, hi);
    const int column = static_cast<int>(hi.lParam);
    if (column < 0 || column >= GetDefinedColumnCount()) return;
    structSUBITEM& c = m_columns[column];
    // The limits go up before the width. With width 100, limits 50 to 120 and an offset of 30, the
    // limits become 80 to 150 and the width 130; against the old maximum it would stop at 120.
    c.minWidth += m_firstColumnOffset;
    if (c.maxWidth > 0) c.maxWidth += m_firstColumnOffset;
    ApplyColumnWidth(column, c.width + m_firstColumnOffset);
    m_header.SetItemExLimits(item, c.minWidth, c.maxWidth);
    m_offsetApplied = true;
    m_offsetHeaderItem = item;
}

// Undoes ApplyFirstColumnOffset on the header item remembered there. Without an applied offset it
// does nothing, so callers need not check first.
void CReportCtrlModel::TakeOffFirstColumnOffset() {
    if (!m_offsetApplied) return;
    m_offsetApplied = false;
    const int item = m_offsetHeaderItem;
    FlatHeaderItem hi;
    hi.mask = HDI_LPARAM;
    if (!m_header.GetItem(item, hi)) return;
    const int column = static_cast<int>(hi.lParam);
    if (column < 0 || column >= GetDefinedColumnCount()) return;
    structSUBITEM& c = m_columns[column];
    if (c.maxWidth > 0) c.maxWidth -= m_firstColumnOffset;
    c.minWidth -= m_firstColumnOffset;
    int width = c.width - m_firstColumnOffset;
    // A column narrowed while the offset was on could end up with next to no width. With an offset
    // of 30 and no minimum, a width of 40 would leave 10 and is raised to 20.
    if (c.minWidth <= 0 && width < 20) width = 20;
    ApplyColumnWidth(column, width);
    m_header.SetItemExLimits(item, c.minWidth, c.maxWidth);
}

void CReportCtrlModel::ReadHeaderOrder() {
    m_headerOrder = m_header.GetOrderArray();
    m_headerOrderChanged = false;
    // The focus column is a display position, so it must stay inside the shorter order. With no
    // columns shown the size less one is -1, which means no focus column; the cast comes first
    // because the size is unsigned.
    m_focusColumn = std::min(m_focusColumn, static_cast<int>(m_headerOrder.size()) - 1);
    RefreshColumnChooser();
}

void CReportCtrlModel::SyncHeaderOrder() {
    if (!m_headerOrderChanged) return;
    TakeOffFirstColumnOffset();
    ReadHeaderOrder();
    ApplyFirstColumnOffset();
}

// Writes the widths of all defined columns, then the shown columns in display order. Three columns
// of widths 100, 80 and 60, with column 2 shown before column 0, give "(3,2) 100 80 60 2 0".
wxString CReportCtrlModel::FormatLayout() {
    // Otherwise the first column would be saved with the offset in its width, and the offset would
    // be added again on loading.
    TakeOffFirstColumnOffset();
    if (m_headerOrderChanged) ReadHeaderOrder();
    const int shown = GetActiveColumnCount();
    wxString out = wxString::Format("(%d,%d)", GetDefinedColumnCount(), shown);
    for (const structSUBITEM& c : m_columns) out += wxString::Format(" %d", c.width);
    for (int position = 0; position < shown; ++position)
        out += wxString::Format(" %d", GetHeaderItemColumn(position));
    ApplyFirstColumnOffset();
    return out;
}

bool CReportCtrlModel::ApplyLayout(const wxString& text) {
    ReportLayout layout;
    // The text is checked against the current number of defined columns before anything is
    // changed, so the columns must be defined before a layout is applied.
    if (!ParseReportLayout(std::wstring_view(text.wc_str(), text.length()), GetDefinedColumnCount(), layout))
        return false;
    const std::vector<int>& widths = layout.widths;
    const std::vector<int>& shown = layout.shown;
    const int n = GetDefinedColumnCount();
    TakeOffFirstColumnOffset();
    for (int c = 0; c < n; ++c) {
        // Without clamping, as saved; a shown column's header item follows.
        const int old = m_columns[c].width;
        // The column takes its width before the header item does. If the header reports the
        // change, OnHeaderItemChanged then finds no difference and does not count it in
        // m_totalWidth a second time.
        m_columns[c].width = widths[c];
        const int item = HeaderItemOfColumn(c);
        if (item >= 0) {
            FlatHeaderItem w;
            w.mask = HDI_WIDTH;
            w.width = widths[c];
            m_header.SetItem(item, w);
            m_totalWidth += widths[c] - old;
        }
    }
    // The widths must be in place by now, because ActivateColumn hands the column's stored width
    // to the new header item.
    for (size_t i = 0; i < shown.size(); ++i) ActivateColumn(shown[i], static_cast<int>(i));
    ApplyFirstColumnOffset();
    ReadHeaderOrder();
    return true;
}

bool CReportCtrlModel::ReadProfile(wxConfigBase& profile, const wxString& section, const wxString& entry) {
    wxString layout;
    // A missing entry and an empty one are treated alike: the current columns stay.
    if (!profile.Read("/" + section + "/" + entry, &layout) || layout.empty()) return false;
    return ApplyLayout(layout);
}

bool CReportCtrlModel::WriteProfile(wxConfigBase& profile, const wxString& section, const wxString& entry) {
    const wxString layout = FormatLayout();
    return profile.Write("/" + section + "/" + entry, layout) && profile.Flush();
}

// ---------------------------------------------------------------------------
// Colours, properties, style, metrics

void CReportCtrlModel::UpdateSysColors() {
    // Without a window: the classic system colours.
    m_colors[kColorBackground] = wxColour(255, 255, 255);
    m_colors[kColorSelection] = wxColour(0, 120, 215);
    m_colors[kColorInactiveSelection] = wxColour(240, 240, 240);
    m_colors[kColorText] = wxColour(0, 0, 0);
    m_colors[kColorSelectedText] = wxColour(255, 255, 255);
    m_colors[kColorInactiveSelectedText] = wxColour(0, 0, 0);
    m_colors[kColorGrid] = wxColour(240, 240, 240);
    m_colors[kColorFace] = wxColour(240, 240, 240);
    m_colors[kColor3DLight] = wxColour(227, 227, 227);
    m_colors[kColorShadow] = wxColour(160, 160, 160);
    m_colors[kColorHighlight] = wxColour(255, 255, 255);
    m_colors[kColorDarkShadow] = wxColour(105, 105, 105);
}

// The next UpdateSysColors, which Initialize also runs, puts the inactive colours back, so this
// has to be called after it.
void CReportCtrlModel::UseFocusColorsWhenInactive() {
    m_colors[kColorInactiveSelectedText] = m_colors[kColorSelectedText];
    m_colors[kColorInactiveSelection] = m_colors[kColorSelection];
}

int CReportCtrlModel::InsertColor(int index, const wxColour& colour) {
    // The count itself is allowed and appends. Entries from index on move up by one.
    index = std::clamp(index, 0, GetColorCount());
    try {
        m_colorTable.insert(m_colorTable.begin() + index, colour);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return index;
}

bool CReportCtrlModel::SetColor(int index, const wxColour& colour) {
    if (index < 0 || index >= GetColorCount()) return false;
    m_colorTable[index] = colour;
    InvalidateArea(nullptr);
    return true;
}

wxColour CReportCtrlModel::GetColor(int index) const {
    if (index < 0 || index >= GetColorCount()) throw std::out_of_range("report colour");
    return m_colorTable[index];
}

bool CReportCtrlModel::DeleteColor(int index) {
    if (index < 0 || index >= GetColorCount()) return false;
    m_colorTable.erase(m_colorTable.begin() + index);
    return true;
}

void CReportCtrlModel::DeleteAllColors() { m_colorTable.clear(); }

// Sets one numeric property and lays the control out again, since several of them affect sizes or
// scrolling. An unknown code or a style value out of range gives false and changes nothing.
bool CReportCtrlModel::SetProperty(int code, uint32_t value) {
    switch (code) {
    case RCP_CELLMARGIN: m_cellMargin = static_cast<int>(value); break;
    case RCP_CHECKSIZE:
        // Width and height are packed into one value: 0x000D0010 is 16 wide and 13 high.
        m_checkWidth = static_cast<int>(value & 0xFFFF);
        m_checkHeight = static_cast<int>(value >> 16);
        break;
    case RCP_GRIDSTYLE:
        // Checked before the cast, so that m_gridStyle cannot hold a value outside 0 to 2.
        if (value > 2) return false;
        m_gridStyle = static_cast<ReportGridStyle>(value);
        break;
    case RCP_NOTIFYMASK: m_notifyMask = value; break;
    case RCP_ITEMCACHE: m_cacheOn = value != 0; break;
    case RCP_SEPARATOR:
        m_separator = SeparatorOf(value);
        m_emptyCell = CReportCtrlCellCodec::EmptyCell(m_separator);
        break;
    case RCP_PREVIEW: m_previewOn = value != 0; break;
    case RCP_HSCROLL: m_hScrollAllowed = value != 0; break;
    case RCP_CHECKSTYLE:
        if (value > 2) return false;
        m_checkStyle = static_cast<ReportCheckStyle>(value);
        break;
    case RCP_IMAGESTYLE: m_imageStyle = static_cast<int>(value); break;
    // Red is in the lowest byte: 0x000000FF is pure red.
    case RCP_BLENDCOLOR: m_blendColor = wxColour(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF); break;
    case RCP_COPYSEPARATOR: m_copySeparator = SeparatorOf(value); break;
    default: return false;
    }
    LayoutControl(m_clientSize.x, m_clientSize.y);
    return true;
}

bool CReportCtrlModel::SetProperty(int code, const wxString& text) {
    switch (code) {
    case RCP_NOITEMSTEXT: m_noItemsText = text; break;
    case RCP_TOOLTIPFORMAT: m_tooltipFormat = text; break;
    case RCP_TREEINDENTTEXT: m_treeIndentText = text; break;
    default: return false;
    }
    LayoutControl(m_clientSize.x, m_clientSize.y);
    return true;
}

// Changes style bits and what depends on them: row height, focus column, selection mode and
// layout. A running edit is ended first, even if the window then refuses the new style.
bool CReportCtrlModel::ModifyStyle(uint32_t remove, uint32_t add, int flags) {
    EndRunningEdit();
    const uint32_t old = m_windowStyle;
    const uint32_t style = (old & ~remove) | add;
    if (!ApplyWindowStyle(old, style, flags)) return false;
    m_windowStyle = style;
    const uint32_t word = m_styleWord;
    // The grid line takes one pixel of the row, so a row height of 10 becomes 11 and goes back to
    // 10 when the style is removed. Comparing with the previous style word keeps a repeated call
    // from adding another pixel.
    if (!(word & RCS_HGRID) && (style & RCS_HGRID)) ++m_rowHeight;
    if ((word & RCS_HGRID) && !(style & RCS_HGRID)) --m_rowHeight;
    if (remove & RCS_CELLFOCUS) m_focusColumn = -1;
    m_styleWord = style;
    // The selection has to follow RCS_VIRTUAL in the same way as in Initialize.
    m_selection.SetDense(!(style & RCS_VIRTUAL));
    LayoutControl(m_clientSize.x, m_clientSize.y);
    return true;
}

void CReportCtrlModel::SetRowHeight(int pixels) {
    m_rowHeight = pixels;
    LayoutControl(m_clientSize.x, m_clientSize.y);
}

bool CReportCtrlModel::SetImageLists(wxImageList* items, wxImageList* checks, wxImageList* selected) {
    // All three lists are checked before any is stored, so a refused call leaves the old lists in
    // use. The class keeps plain pointers and does not delete the lists, so they must outlive
    // their use here.
    for (wxImageList* list : {items, checks, selected}) {
        if (list != nullptr && list->GetImageCount() < 1) return false;
    }
    m_imageList = items;
    m_checkList = checks;
    m_selectedList = selected;
    SetHeaderImageList(items);
    int w = 0;
    int h = 0;
    if (items && items->GetSize(0, w, h)) {
        m_imageWidth = w;
        m_imageHeight = h;
        m_header.SetImageSize(w, h);
        // Rows grow to fit the images but do not shrink: 16-pixel images raise a height of 10 to
        // 17, while a height of 30 stays.
        m_rowHeight = std::max(m_rowHeight, h + 1);
    }
    m_header.SetHasImageList(items != nullptr);
    if (checks && checks->GetSize(0, w, h)) {
        m_checkWidth = w;
        m_checkHeight = h;
        m_rowHeight = std::max(m_rowHeight, h + 1);
    }
    if (selected && selected->GetSize(0, w, h)) {
        m_selectedWidth = w;
        m_selectedHeight = h;
        m_rowHeight = std::max(m_rowHeight, h + 1);
    }
    InvalidateArea(nullptr);
    return true;
}

// ---------------------------------------------------------------------------
// Notifications

long CReportCtrlModel::Notify(ReportNMHDR& record) {
    // A notification that is masked out answers 0, which the callers take as permission to go on
    // with their default action.
    if (!(m_notifyMask & ReportNotifyBit(record.code))) return 0;
    return SendNotify(record);
}

long CReportCtrlModel::NotifyItem(int code, int item, int subItem, uint32_t state, uintptr_t extra) {
    ReportNotifyRecord record;
    record.code = code;
    record.item = item;
    record.subItem = subItem;
    record.state = state;
    record.data = extra;
    // Negative item numbers, such as the -2 used for column changes, have no tree node to look up.
    if (IsTreeStyle() && item >= 0) record.node = GetTreeNode(item);
    return Notify(record);
}

long CReportCtrlModel::NotifyColumn(ReportColumnNotifyRecord& record, int code, int headerItem) {
    record.code = code;
    record.column = -1;
    FlatHeaderItem hi;
    hi.mask = HDI_LPARAM;
    // The column is filled in before Notify looks at the mask, so the header handlers can use
    // record.column even when the notification is not sent.
    if (m_header.GetItem(headerItem, hi)) record.column = static_cast<int>(hi.lParam);
    return Notify(record);
}

// ---------------------------------------------------------------------------
// Header notifications

long CReportCtrlModel::OnHeaderNotify(FlatHeaderNotify& notify) {
    switch (notify.code) {
    case HDN_BEGINDRAG: return OnHeaderBeginDrag(notify);
    case HDN_ENDDRAG: return OnHeaderEndDrag(notify);
    case HDN_ITEMCHANGED: return OnHeaderItemChanged(notify);
    case HDN_ITEMCLICK: return OnHeaderItemClick(notify);
    case HDN_DIVIDERDBLCLICK: return OnHeaderDividerDblClick(notify);
    default: return 0;
    }
}

long CReportCtrlModel::OnHeaderBeginDrag(FlatHeaderNotify& notify) {
    (void)notify;
    EndRunningEdit();
    return 0;
}

long CReportCtrlModel::OnHeaderEndDrag(FlatHeaderNotify& notify) {
    (void)notify;
    const int result = m_header.GetDropResult();
    if (result == -1 || result == 1) return 1;
    // The stored order is just marked as out of date here; SyncHeaderOrder or FormatLayout reads
    // it again later.
    m_headerOrderChanged = true;
    if (m_offsetApplied) m_offsetHeaderItem = m_header.OrderToIndex(0);
    InvalidateArea(nullptr);
    return 0;
}

long CReportCtrlModel::OnHeaderItemChanged(FlatHeaderNotify& notify) {
    EndRunningEdit();
    FlatHeaderItem hi;
    hi.mask = HDI_WIDTH | HDI_LPARAM | HDI_ORDER;
    if (!m_header.GetItem(notify.item, hi)) return 0;
    const int column = static_cast<int>(hi.lParam);
    if (column < 0 || column >= GetDefinedColumnCount()) return 0;
    structSUBITEM& c = m_columns[column];
    // Of a changed format the column takes the two lowest bits, the text alignment. Its other
    // flags, including the FHI_ style in the upper half, stay.
    if (notify.pitem && (notify.pitem->mask & HDI_FORMAT)) c.format = (c.format & ~3u) | (notify.pitem->format & 3u);
    if (notify.pitem && (notify.pitem->mask & HDI_WIDTH)) {
        // The total moves by the difference: a column going from 100 to 130 turns 300 into 330. If
        // ApplyColumnWidth already stored the new width, the difference is 0.
        m_totalWidth += hi.width - c.width;
        c.width = hi.width;
    }
    if (!m_header.IsFittingColumns()) UpdateScrollBars();
    NotifyItem(RCN_COLUMNCHANGED, -2, column, 0, 0);
    return 0;
}

long CReportCtrlModel::OnHeaderItemClick(FlatHeaderNotify& notify) {
    EndRunningEdit();
    ReportColumnNotifyRecord record;
    // A nonzero answer means the parent has dealt with the click, and the control does not sort.
    if (NotifyColumn(record, RCN_COLUMNCLICK, notify.item) != 0) return 0;
    if (GetStyle() & (RCS_VIRTUAL | RCS_NOSORT)) return 0;
    bool ascending = false;
    // The first click on a column sorts it ascending, the next descending, then ascending again.
    // Clicking another column starts with ascending.
    const bool wasAscending = m_header.GetSortColumn(&ascending) == notify.item && ascending;
    SortItems(record.column, !wasAscending);
    return 0;
}

long CReportCtrlModel::OnHeaderDividerDblClick(FlatHeaderNotify& notify) {
    EndRunningEdit();
    ReportColumnNotifyRecord record;
    if (NotifyColumn(record, RCN_DIVIDERDBLCLK, notify.item) != 0) return 0;
    const structSUBITEM* c = GetColumn(record.column);
    if (c == nullptr || (GetStyle() & RCS_VIRTUAL) || (c->format & (FHI_FIXED_WIDTH << 16))) return 0;
    const int count = GetItemCount();
    // Without items the widest cell would be 0 and the column would collapse.
    if (count == 0) return 0;
    int widest = 0;
    for (int item = 0; item < count; ++item) {
        wxRect r;
        // Every stored item is measured, not just the visible ones, so the cost grows with the
        // number of items.
        MeasureCell(item, record.column, r, false);
        widest = std::max(widest, r.width);
    }
    FlatHeaderItem w;
    w.mask = HDI_WIDTH;
    w.width = widest;
    // Just the header item is set here. The column record and m_totalWidth take a new width over
    // in OnHeaderItemChanged.
    m_header.SetItem(notify.item, w);
    return 0;
}
