// The tree filter, the wildcard match and the text lines of items.
#include "qvxcwin/controls/CReportCtrlModel.h"
#include "qvxcwin/controls/reporttext/ReportItemLine.h"
#include "qvxcwin/controls/reporttext/ReportWildcard.h"

namespace {

// The view borrows the buffer of s, so the string must outlive it and stay unchanged.
std::wstring_view View(const wxString& s) { return std::wstring_view(s.wc_str(), s.length()); }

}  // namespace

// Hides each item below node whose column 0 text lacks the filter, unless a parent matched, and
// tells whether any item below stays visible. The text is upper-cased but the filter is not, so
// the caller has to pass it in upper case. With the filter APP, a parent Fruit is hidden first and
// shown again once its child Apple matches.
bool CReportCtrlModel::FilterTreeItems(const wxString& filter, ReportTreeNode* node, bool parentMatched) {
    ReportTreeNode* top = Resolve(node);
    if (top == nullptr || (GetStyle() & RCS_VIRTUAL)) return false;
    bool any = false;
    for (ReportTreeNode* child = top->firstChild; child != nullptr; child = child->nextSibling) {
        bool matched = true;
        if (!parentMatched) {
            const wxString text = GetItemText(child->item, 0).Upper();
            matched = filter.empty() || text.Contains(filter);
        }
        SetStoredState(child->item, matched ? 0 : RCIS_HIDDEN, RCIS_HIDDEN);
        // An ancestor of a match stays visible.
        const bool below = FilterTreeItems(filter, child, matched);
        if (below && !matched) SetStoredState(child->item, 0, RCIS_HIDDEN);
        any = any || matched || below;
    }
    // The recursion passes real children, so this part runs only in the outermost call, made for
    // RCTI_ROOT.
    if (node == RCTI_ROOT) {
        // The mark is taken off before the rebuild, while the row number still refers to the old
        // rows.
        if (m_focusRow >= 0) SetRowState(m_focusRow, 0, RCIS_FOCUSED);
        // A focus still pending would be applied by EnsureRows, perhaps to an item that was just
        // hidden.
        m_focusPending = false;
        m_focusPendingNode = nullptr;
        RebuildTreeRows();
        // The first row has the focus; none when every item is filtered out.
        m_focusRow = m_rowCount > 0 ? 0 : -2;
        if (m_focusRow == 0) SetRowState(0, RCIS_FOCUSED, RCIS_FOCUSED);
        m_rowMapDirty = true;
        InvalidateArea(nullptr);
        UpdateNow();
    }
    return any;
}

bool CReportCtrlModel::MatchWildcard(const wxString& text, const wxString& pattern) {
    const wxString t = text.Lower();
    const wxString p = pattern.Lower();
    return ReportMatchWildcard(View(t), View(p));
}

wxString CReportCtrlModel::GetItemLine(int item, wxChar separator) {
    const int positions = GetActiveColumnCount();
    std::vector<wxString> texts(positions);
    // The cells hold views into texts, so texts gets its full size up front and never reallocates.
    std::vector<ReportLineCell> cells(positions);
    std::wstring prefix;
    for (int position = 0; position < positions; ++position) {
        ReportItemInfo cell;
        cell.item = item;
        cell.subItem = GetHeaderItemColumn(position);
        cell.mask = RCIF_TEXT | RCIF_IMAGE | RCIF_CHECK | RCIF_INDENT;
        cell.textMax = kTextBuffer;
        if (!GetItem(&cell)) continue;
        if (cell.text) texts[position] = *cell.text;
        cells[position].text = View(texts[position]);
        // Image and check count only while their mask bits are set after GetItem; otherwise -1 is
        // passed on.
        cells[position].image = (cell.mask & RCIF_IMAGE) ? cell.image : -1;
        cells[position].check = (cell.mask & RCIF_CHECK) ? cell.check : -1;
        if (position == 0 && IsTreeStyle() && (cell.mask & RCIF_INDENT) && cell.indent >= 0) {
            const ReportTreeNode* node = GetTreeNode(item);
            prefix = ReportTreeLinePrefix(View(m_treeIndentText), cell.indent,
                                          node != nullptr && node->firstChild != nullptr);
        }
    }
    std::wstring line;
    AppendReportItemLine(line, cells, separator, prefix);
    return wxString(line);
}

wxString CReportCtrlModel::GetSelectionText() {
    wxString text;
    for (int row : GetSelectedRows()) {
        if (row == -2) continue;
        text += GetItemLine(GetItemFromRow(row), m_copySeparator);
    }
    return text;
}
