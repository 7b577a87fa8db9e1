/*
 * A two-column tree table of names and values. CreateTable must come first, because it fills the
 * colour table and defines the columns that rows refer to by index. Rows are then added as groups
 * or parameters, and their values are set through the returned nodes. Filtering and column fitting
 * walk the finished tree recursively from the root.
 */
#include "qvxcwin/app/CDataReportCtrl.h"

#include <algorithm>
#include <new>

#include <wx/settings.h>

#include "qvxcwin/controls/CFlatHeaderCtrlTypes.h"
#include "qvxcwin/res/StringTable.h"

// A width or height of 0 selects the default. The list look drops the header, aligns values to the
// right in yellow on black, and makes rows 2 pixels taller. Failure to create the window throws,
// so no caller goes on with a table that has none.
void CDataReportCtrl::CreateTable(bool listLook, bool white, int nameWidth, int valueWidth, int height,
                                  wxWindow *parent, wxWindowID id) {
    m_listLook = listLook;
    m_white = white;
    if (nameWidth == 0) nameWidth = k_default_name_width;
    if (valueWidth == 0) valueWidth = k_default_value_width;
    if (height == 0) height = k_default_height;
    m_valueWidth = valueWidth;
    uint32_t style = RCS_WS_CHILD | RCS_WS_VISIBLE | RCS_WS_BORDER | RCS_WS_TABSTOP | RCS_TREEITEMS | RCS_TIPS |
                     RCS_NOHIGHLIGHT | RCS_NOSORT;
    if (listLook) style |= RCS_NOHEADER;
    if (!Create(parent, id, style, wxPoint(0, 0), wxSize(2 * nameWidth, height))) throw std::bad_alloc();
    if (listLook) SetRowHeight(GetRowHeight() + 2);
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    const wxColour back = white && !listLook ? *wxWHITE : face;
    // The order must match the colour index constants, since rows store the index and not the
    // colour.
    const wxColour colours[kColourCount] = {
        back, *wxBLACK, listLook ? *wxBLACK : back, listLook ? *wxYELLOW : *wxBLACK, *wxWHITE, *wxRED,
    };
    DeleteAllColors();
    for (int i = 0; i < kColourCount; i++) InsertColor(i, colours[i]);
    // AddColor appends from this count, so added colours never displace the fixed ones.
    m_colourCount = kColourCount;
    ReportColumnInfo name;
    name.format = HDF_LEFT | HDF_STRING;
    name.width = nameWidth;
    name.caption = LoadString(77);
    ReportColumnInfo value;
    value.format = (listLook ? HDF_RIGHT : HDF_LEFT) | HDF_STRING;
    value.width = valueWidth;
    value.caption = LoadString(78);
    DefineColumn(0, &name);
    DefineColumn(1, &value);
    ActivateColumn(0, 0);
    ActivateColumn(1, 1);
    UpdateSysColors();
}

void CDataReportCtrl::UpdateSysColors() {
    CReportCtrl::UpdateSysColors();
    // Set after the base class has updated its colours, so that this background is the one that
    // stays.
    SetBackgroundColour(m_white ? *wxWHITE : wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
}

int CDataReportCtrl::AddColor(const wxColour &colour) {
    const int index = InsertColor(m_colourCount, colour);
    if (index >= 0) m_colourCount = index + 1;
    return index;
}

// Returns nullptr when the insert fails; the name and value setters ignore a null row.
ReportTreeNode *CDataReportCtrl::AddRow(const wxString &text, ReportTreeNode *parent, bool bold, bool expand) {
    ReportItemInfo info;
    info.mask = RCIF_TEXT | RCIF_TEXTCOLOR | RCIF_BKCOLOR | RCIF_STATE;
    info.text = text;
    info.textColor = kText;
    info.bkColor = kBack;
    info.state = bold ? RCIS_BOLD : 0;
    ReportTreeNode *row = InsertTreeItem(&info, parent, RCTI_LAST);
    if (row != nullptr && expand) ExpandAll(row, 1);
    return row;
}

ReportTreeNode *CDataReportCtrl::AddGroupById(unsigned textId, ReportTreeNode *parent, bool expand) {
    return AddGroup(LoadString(textId), parent, expand);
}

ReportTreeNode *CDataReportCtrl::AddGroup(const wxString &text, ReportTreeNode *parent, bool expand) {
    return AddRow(text, parent, true, expand);
}

ReportTreeNode *CDataReportCtrl::AddParamById(unsigned textId, ReportTreeNode *parent, bool expand) {
    return AddParam(LoadString(textId), parent, expand);
}

ReportTreeNode *CDataReportCtrl::AddParam(const wxString &text, ReportTreeNode *parent, bool expand) {
    // An empty text stays empty instead of becoming a lone colon. The limit of 255 characters
    // includes the colon.
    return AddRow(text.empty() ? wxString() : (text + ":").Left(255), parent, m_listLook, expand);
}

void CDataReportCtrl::SetNameText(ReportTreeNode *row, const wxString &text) {
    if (row != nullptr) SetItemText(row->item, 0, text);
}

void CDataReportCtrl::SetValueText(ReportTreeNode *row, const wxString &text) {
    if (row == nullptr) return;
    SetItemText(row->item, 1, text);
    // New text puts the default colours back, so special colours must be set after the text.
    SetValueColors(row, -1, -1);
}

void CDataReportCtrl::SetValueColors(ReportTreeNode *row, int textColour, int backColour) {
    if (row == nullptr) return;
    // Whether the row is a group is decided at the time of the call: a row that gains children
    // later keeps its value colours until this runs again.
    const bool group = ItemHasChildren(row);
    if (textColour == -1) textColour = group ? kText : kValueText;
    if (backColour == -1) backColour = group ? kBack : kValueBack;
    SetItemColors(row->item, 1, textColour, backColour);
}

wxString CDataReportCtrl::FilterKey(const wxString &text) {
    wxString key = text.Upper();
    key.Trim(true).Trim(false);
    return key;
}

// Use force after rows have changed under the same filter. Since keys are compared trimmed and in
// upper case, going from "temp" to " Temp " counts as unchanged.
bool CDataReportCtrl::ApplyFilter(const wxString &text, bool force) {
    const wxString key = FilterKey(text);
    // An unchanged filter does not rebuild the shown rows.
    if (key == m_lastFilter && !force) return false;
    m_lastFilter = key;
    // Branches are opened before the filter is applied, so that matches deep in closed groups can
    // be shown.
    if (!key.empty()) OpenToMatches(RCTI_ROOT, key);
    FilterTreeItems(key, RCTI_ROOT, false);
    return true;
}

bool CDataReportCtrl::OpenToMatches(ReportTreeNode *node, const wxString &key) {
    bool found = false;
    for (ReportTreeNode *child = GetNextTreeItem(node, RCGN_CHILD); child != nullptr; child = child->nextSibling) {
        // The recursion runs before the result is combined; testing found first would skip later
        // siblings and leave their matches closed. For key "TEMP", a row "Oil temperature" inside
        // Oil inside Engine opens Oil, then Engine, but not itself.
        const bool below = OpenToMatches(child, key);
        if (below && !child->expanded) Expand(child, 1);
        found = found || below || GetItemText(child->item, 0).Upper().Contains(key);
    }
    return found;
}

// Collapsed rows are measured too, so expanding them later does not cut off names. A cell 90 wide
// at level 2 with rows 20 high needs 130.
int CDataReportCtrl::WidestName(ReportTreeNode *node) {
    int widest = 0;
    for (ReportTreeNode *child = GetNextTreeItem(node, RCGN_CHILD); child != nullptr; child = child->nextSibling) {
        wxRect cell;
        MeasureCell(child->item, 0, cell, false);
        // The tree's indent (a row height a level, the expander in the
        // first) comes before the cell's own width.
        widest = std::max({widest, cell.width + child->level * GetRowHeight(), WidestName(child)});
    }
    return widest;
}

void CDataReportCtrl::FitNameColumn() {
    const int widest = WidestName(RCTI_ROOT);
    // The column only grows, so a width that is already larger is kept.
    if (widest > GetColumnWidth(0)) SetColumnWidth(0, widest);
}

void CDataReportCtrl::FitValueColumn(int width) {
    const int name_width = GetColumnWidth(0);
    if (name_width <= 0) return;
    // For width 600, a name column of 200 and a scroll bar of 17, 373 remains. It is used only
    // when it exceeds the value width given at creation; otherwise the column stays as it is.
    const int free = width - name_width - wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this) - 10;
    if (free > m_valueWidth) SetColumnWidth(1, free);
}
