// In-place editing and the offer of a cell tip.
#include "qvxcwin/controls/CReportCtrlModel.h"

bool CReportCtrlModel::BeginEdit(int row, int position, unsigned key) {
    // One editor at a time: a running edit ends first, keeping its text.
    EndRunningEdit();
    // Row -2 means no row, and row -1 is the new-item row, which counts only when its style is
    // set. Header position 0 is refused along with -1, so editing starts at position 1.
    if (row == -2 || position < 1 || (row == -1 && !(GetStyle() & RCS_NEWITEMROW))) return false;
    const int item = GetItemFromRow(row);
    const int column = GetHeaderItemColumn(position);
    if (!IsValidItem(item) || column < 0) return false;
    // OnEndItemEdit and EndEdit take their target cell from these two members, so they are set
    // before the parent is asked.
    m_editItem = item;
    m_editColumn = column;
    ReportItemInfo cell;
    cell.item = item;
    cell.subItem = column;
    cell.mask = RCIF_TEXT | RCIF_STATE | RCIF_PARAM;
    cell.textMax = kTextBuffer;
    if (!GetItem(&cell) || (cell.state & RCIS_READONLY)) return false;
    ReportEditRecord record;
    record.code = RCN_BEGINEDIT;
    record.item = item;
    record.subItem = column;
    record.key = key;
    record.data = cell.data;
    if ((cell.mask & RCIF_TEXT) && cell.text) record.text = cell.text;
    if (!GetItemRect(item, column, record.cell, RCIR_BOUNDS)) return false;
    wxWindow* editor = nullptr;
    // A nonzero answer means the parent has put its own window in record.editor. A zero answer
    // leaves the work to CreateEditor, which needs a cell that has text.
    if (Notify(record) != 0) {
        // The parent brings its own editor.
        editor = record.editor;
        if (editor == nullptr) return false;
    } else {
        if (!record.text) return false;
        wxRect rect;
        if (!GetItemRect(item, column, rect, RCIR_TEXT)) return false;
        // Moving the top down by 2 and cutting the height by 2 keeps the bottom edge: y 20 and
        // height 18 become 22 and 16, still ending at 38.
        rect.y += 2;
        rect.height -= 2;
        editor = CreateEditor(record, rect, (cell.state & RCIS_BOLD) != 0);
        if (editor == nullptr) return false;
    }
    HideTip();
    m_editor = editor;
    ActivateEditor(editor);
    return true;
}

void CReportCtrlModel::EndEdit(bool store, const ReportEditRecord* record) {
    wxWindow* editor = m_editor;
    // A virtual list stores nothing here. Otherwise a given record wins, and one without text
    // empties the cell; with no record the text is read from the editor, which must therefore
    // still be open.
    if (!(GetStyle() & RCS_VIRTUAL) && store && IsValidItem(m_editItem)) {
        if (record != nullptr) {
            SetItemText(m_editItem, m_editColumn, record->text ? *record->text : wxString());
        } else {
            wxString text;
            if (editor != nullptr && ReadEditorText(editor, text)) SetItemText(m_editItem, m_editColumn, text);
        }
    }
    // Cleared before CloseEditor, so code that runs during the close already sees no running edit.
    m_editor = nullptr;
    if (editor != nullptr) CloseEditor(editor);
    if (!FocusIsOnControl()) SetHasFocus(false);
    RedrawRow(m_focusRow);
}

void CReportCtrlModel::OnEndItemEdit(const ReportEditRecord& incoming) {
    ReportEditRecord record;
    record.code = RCN_ENDEDIT;
    record.item = m_editItem;
    record.subItem = m_editColumn;
    record.editor = incoming.editor;
    record.key = incoming.key;
    record.text = incoming.text;
    record.data = incoming.data;
    // A nonzero answer ends the edit without storing. Otherwise the same record goes on to
    // EndEdit, and Escape as the ending key drops the text.
    if (Notify(record) != 0) {
        EndEdit(false, nullptr);
        return;
    }
    EndEdit(record.key != kReportKeyEscape, &record);
}

bool CReportCtrlModel::OnMouseMove(uint32_t keys, const wxPoint& point) {
    bool shown = false;
    if ((m_hasFocus || m_tipsWithoutFocus) && keys == 0 && (GetStyle() & RCS_TIPS) && m_editor == nullptr) {
        ReportHitTestInfo hit;
        hit.point = point;
        HitTest(&hit);
        if (hit.item != -2 && (hit.flags & RCHT_ONTEXT)) {
            ReportItemInfo cell;
            cell.item = hit.item;
            cell.subItem = hit.subItem;
            cell.mask = RCIF_TEXT | RCIF_STATE;
            cell.textMax = kTextBuffer;
            GetItem(&cell);
            wxRect rect;
            const bool span = hit.node != nullptr && hit.node->span >= 0;
            if (cell.text && !cell.text->empty() &&
                GetItemRect(hit.item, hit.subItem, rect, span ? RCIR_SPANTEXT : RCIR_TEXT)) {
                OnReserved(cell);
                shown = ShowTip(rect, *cell.text, (cell.state & RCIS_BOLD) != 0);
            }
        }
    }
    // A tip lasts only while a move lands on text that can show one; any other move takes it down.
    if (!shown && IsTipVisible()) HideTip();
    return true;
}
