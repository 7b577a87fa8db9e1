// Hit testing, the mouse and the keyboard, both scroll bars and keeping
// rows and columns in view.
#include <algorithm>
#include <cstdlib>

#include <wx/defs.h>

#include "qvxcwin/controls/CReportCtrlModel.h"

// ---------------------------------------------------------------------------
// Hit testing

int CReportCtrlModel::HitTest(ReportHitTestInfo* info) {
    if (info == nullptr) return -1;
    ReportHitTestInfo& h = *info;
    h.flags = 0;
    h.node = nullptr;
    h.item = -2;
    h.subItem = -1;
    h.row = -2;
    h.headerIndex = -1;
    const wxPoint p = h.point;
    // The band under the new-item row belongs to neither.
    wxRect newRow = m_newItemRect;
    newRow.height = std::max(0, newRow.height - 2 * kDialogFrame);
    if (!newRow.Contains(p) && !m_rowsArea.Contains(p)) {
        // Outside both areas the flags can combine, so a point beyond the top left corner gets
        // RCHT_ABOVE and RCHT_TOLEFT together.
        if (p.y < m_rowsArea.y) h.flags |= RCHT_ABOVE;
        if (p.y > m_rowsArea.GetBottom()) h.flags |= RCHT_BELOW;
        if (p.x < m_rowsArea.x) h.flags |= RCHT_TOLEFT;
        if (p.x > m_rowsArea.GetRight()) h.flags |= RCHT_TORIGHT;
        return -2;
    }
    const int hPos = m_hPos;
    const wxRect spanned(-hPos, newRow.y, m_totalWidth, newRow.height);
    int top = 0;
    if (!newRow.IsEmpty() && spanned.Contains(p)) {
        h.flags = RCHT_ONNEWITEMROW;
        h.item = -1;
        h.row = -1;
        top = newRow.y;
    } else {
        int first = m_vPos;
        int last = first - 1;
        // The count includes rows that are only partly shown, so a row cut off at the bottom edge
        // can still be hit.
        const int count = CountPageRows(false, first, last, false);
        top = m_rowsArea.y;
        for (int row = first; row < first + count; ++row) {
            const int item = GetItemFromRow(row);
            if (!IsValidItem(item)) continue;
            const structITEM* record = GetItemStruct(item, -1, RCIF_STATE | RCIF_PREVIEW);
            if (record->state & RCIS_HIDDEN) continue;
            const int preview = m_previewOn ? record->preview : 0;
            // The rectangle covers the columns' total width shifted by the scroll position, so a
            // point right of the last column hits no row. Height includes the preview: with a row
            // height of 20 and a preview of 30, a row at 100 has its preview from 120 and the next
            // row starts at 150.
            const wxRect rect(m_rowsArea.x - hPos, top, m_totalWidth, m_rowHeight + preview);
            if (rect.Contains(p)) {
                h.item = item;
                h.row = row;
                if (IsTreeStyle()) h.node = GetTreeNode(item);
                // A preview belongs to no column, so this returns with item and row set but
                // subItem and headerIndex still -1.
                if (preview != 0 && p.y >= top + m_rowHeight) {
                    h.flags = RCHT_ONPREVIEW;
                    return item;
                }
                break;
            }
            top += m_rowHeight + preview;
        }
        if (h.item == -2) {
            h.flags = RCHT_NOWHERE;
            return -2;
        }
    }
    // Column: a group row spans every column; else the header item under x.
    int cellLeft = 0;
    int cellRight = 0;
    const int origin = m_rowsArea.x - hPos;
    if (h.node != nullptr && h.node->span >= 0) {
        h.subItem = h.node->span;
        h.headerIndex = 0;
        cellLeft = origin;
        cellRight = origin + m_totalWidth;
    } else {
        for (int i = 0; i < m_header.GetItemCount(); ++i) {
            wxRect r;
            // Header rectangles do not include the scroll offset, so it is added to x first. With
            // m_hPos 40, a point at 70 becomes 110 and falls in an item at x 100 with width 50,
            // which covers 100 to 149.
            if (!m_header.GetItemRect(i, r) || p.x + hPos < r.x || p.x + hPos >= r.GetRight() + 1) continue;
            FlatHeaderItem hi;
            hi.mask = HDI_LPARAM;
            m_header.GetItem(i, hi);
            // The header item carries the column number in lParam. The loop index i is neither
            // that number nor the display position, so headerIndex is looked up from the column;
            // it is the value that later becomes m_focusColumn.
            h.subItem = static_cast<int>(hi.lParam);
            h.headerIndex = GetColumnHeaderIndex(h.subItem);
            cellLeft = origin + r.x;
            cellRight = cellLeft + r.width;
            break;
        }
        // The row was hit but no column was, so the item is still returned while the flags say
        // nowhere. Callers that need a cell must check subItem as well.
        if (h.subItem < 0) {
            h.flags = RCHT_NOWHERE;
            return h.item;
        }
    }
    h.rect = wxRect(cellLeft, top, cellRight - cellLeft, m_rowHeight);
    // Part of the cell.
    ReportItemInfo cell;
    cell.item = h.item;
    cell.subItem = h.subItem;
    cell.mask = RCIF_IMAGE | RCIF_CHECK | RCIF_STATE | RCIF_INDENT;
    GetItem(&cell);
    int start = cellLeft;
    // After GetItem the mask is tested again to see which fields apply. Each indent level is one
    // row height wide and the button fills the last level: with cellLeft 0, indent 2 and row
    // height 20, text starts after 40 and the button covers 20 to 39.
    if (h.headerIndex == 0 && (cell.mask & RCIF_INDENT) && cell.indent >= 0) {
        start += cell.indent * m_rowHeight;
        if ((cell.state & (RCIS_COLLAPSED | RCIS_EXPANDED)) && p.x >= start - m_rowHeight && p.x < start) {
            h.flags |= RCHT_ONTREEBUTTON;
            h.rect.SetLeft(start - m_rowHeight);
            return h.item;
        }
    }
    // The parts are walked from left to right, each ending one margin after its width. With start
    // 0, margin 3, image width 16 and check width 13, x below 22 is the image, x below 38 is the
    // check box and the rest is text, up to one margin before the right edge. The first part found
    // wins, and it also takes the points to its left.
    start += m_cellMargin;
    uint32_t part = 0;
    if (cell.mask & RCIF_IMAGE) {
        if (p.x < start + m_imageWidth + m_cellMargin) part = RCHT_ONIMAGE;
        start += m_imageWidth + m_cellMargin;
    }
    if (part == 0 && (cell.mask & RCIF_CHECK)) {
        if (p.x < start + m_checkWidth + m_cellMargin) part = RCHT_ONCHECK;
        start += m_checkWidth + m_cellMargin;
    }
    if (part == 0 && p.x < cellRight - m_cellMargin) part = RCHT_ONTEXT;
    if (part == 0) h.flags = RCHT_NOWHERE;
    else h.flags |= part;
    return h.item;
}

long CReportCtrlModel::NotifyHitTest(int code, uint32_t keys, const ReportHitTestInfo& info) {
    ReportNotifyRecord record;
    record.code = code;
    record.keys = keys;
    record.point = info.point;
    record.flags = info.flags;
    record.item = info.item;
    record.subItem = info.subItem;
    // Node and data are looked up for real items only, which leaves out the new-item row (-1) and
    // a miss (-2). A virtual list has its data left out too.
    if (IsTreeStyle() && info.item >= 0) record.node = GetTreeNode(info.item);
    if (info.item >= 0 && !(GetStyle() & RCS_VIRTUAL)) record.data = GetItemData(info.item);
    return Notify(record);
}

// ---------------------------------------------------------------------------
// Mouse

bool CReportCtrlModel::OnLButtonDown(uint32_t keys, const wxPoint& point) {
    TakeFocus();
    ReportHitTestInfo hit;
    hit.point = point;
    HitTest(&hit);
    if (IsTreeStyle() && (hit.flags & RCHT_ONTREEBUTTON) && hit.node != nullptr) {
        // A nonzero answer vetoes the expansion, and the press then goes on as an ordinary click
        // on the row.
        if (NotifyItem(RCN_ITEMEXPANDING, hit.item, hit.subItem, 0, 0) == 0) {
            Expand(hit.node, 2);
            NotifyItem(RCN_ITEMEXPANDED, hit.item, hit.subItem, 0, 0);
            return false;
        }
    }
    if (NotifyHitTest(RCN_LBUTTONDOWN, keys, hit) != 0) return true;
    // Taken before the selection calls, which can move the focus; the old values later tell a
    // second click on the same cell from a first one.
    const int oldRow = m_focusRow;
    const int oldColumn = m_focusColumn;
    const structSUBITEM* column = GetColumn(hit.subItem);
    // m_focusColumn holds a display position, not a column number, and -1 means that no single
    // cell has the focus. Columns marked RCF_NOFOCUS give -1 as well.
    if ((GetStyle() & RCS_CELLFOCUS) && column != nullptr && !(column->format & RCF_NOFOCUS))
        m_focusColumn = hit.headerIndex;
    else
        m_focusColumn = -1;
    if (hit.item == -2) {
        ClearSelection();
        return false;
    }
    const bool shift = (keys & MK_SHIFT) != 0;
    const bool control = (keys & MK_CONTROL) != 0;
    const int row = hit.row;
    if (shift && !control) {
        // Shift selects from the anchor and leaves the anchor in place: with anchor 3, a click on
        // row 7 selects 3 to 7, and a Shift click on row 5 after that selects 3 to 5. The branches
        // below move the anchor to the clicked row.
        SelectItems(row, m_anchorRow, true, false, false, true);
    } else if (control && !shift) {
        SelectItems(row, row, true, true, true, true);
        m_anchorRow = row;
    } else if (shift && control) {
        SelectItems(row, m_anchorRow, true, true, false, true);
        m_anchorRow = row;
    } else {
        SelectItems(row, row, true, false, false, true);
        m_anchorRow = row;
        // A second click on the focused cell edits it.
        if (m_focusRow == oldRow && m_focusColumn == oldColumn &&
            (m_focusRow == -1 || (GetStyle() & RCS_CELLFOCUS)))
            BeginEdit(m_focusRow, m_focusColumn, kReportStartMouse);
    }
    if (m_focusColumn != oldColumn) RedrawRow(m_focusRow);
    return false;
}

bool CReportCtrlModel::OnLButtonDblClk(uint32_t keys, const wxPoint& point) {
    ReportHitTestInfo hit;
    hit.point = point;
    HitTest(&hit);
    if (NotifyHitTest(RCN_LBUTTONDBLCLK, keys, hit) != 0) return true;
    // Only a node with children reacts. Mode 2 is used here and for the tree button, where the
    // node may be open or closed; the arrow keys pass 0 to collapse and 1 to expand.
    if (IsTreeStyle() && hit.item >= 0 && hit.node != nullptr && hit.node->firstChild != nullptr) {
        Expand(hit.node, 2);
        NotifyItem(RCN_ITEMEXPANDED, hit.item, hit.subItem, 0, 0);
    }
    return false;
}

bool CReportCtrlModel::OnRButtonDown(uint32_t keys, const wxPoint& point) {
    TakeFocus();
    ReportHitTestInfo hit;
    hit.point = point;
    HitTest(&hit);
    if (NotifyHitTest(RCN_RBUTTONDOWN, keys, hit) != 0) return true;
    // With Shift or Ctrl held the selection stays as it is. A plain right click selects just the
    // row under the mouse, even if that row was part of a larger selection.
    if (hit.item != -2 && !(keys & (MK_SHIFT | MK_CONTROL))) {
        SelectItems(hit.row, hit.row, true, false, false, true);
        m_anchorRow = hit.row;
    }
    return false;
}

void CReportCtrlModel::OnMouseWheel(int rotation) {
    // The cast keeps the low 16 bits as a signed number, so a rotation passed as 65416 becomes
    // -120.
    const int d = static_cast<int16_t>(rotation);
    if (m_wheelLines == -1) {
        const int n = d / 120;
        for (int i = 0; i < std::abs(n); ++i) PostScroll(1, n > 0 ? SB_PAGEUP : SB_PAGEDOWN);
        return;
    }
    // One notch is 120. With 3 lines per notch, a turn of 120 gives three steps up, and a turn of
    // -60 gives -180 / 120, cut to -1, so one step down.
    const int n = d * m_wheelLines / 120;
    for (int i = 0; i < std::abs(n); ++i) PostScroll(1, n > 0 ? SB_LINEUP : SB_LINEDOWN);
}

// ---------------------------------------------------------------------------
// Keyboard

bool CReportCtrlModel::IsFocusableRow(int row) {
    if (row == -1) return (GetStyle() & RCS_NEWITEMROW) != 0;
    return row >= 0 && row < GetRowCount();
}

void CReportCtrlModel::PageStep(int target, bool shift, bool control) {
    // No row to go to (an empty list): the keys do nothing rather than
    // select the hidden new-item record.
    if (!IsFocusableRow(target)) return;
    MoveFocus(target, shift, control);
}

void CReportCtrlModel::MoveFocus(int target, bool shift, bool control) {
    // Ctrl moves the focus alone, Shift selects from the anchor, a plain
    // key selects the one row and makes it the anchor.
    if (control) {
        SelectItems(target, target, false, false, false, true);
        // The anchor follows a Ctrl move, so a later Shift move selects from the row where the
        // focus was left.
        m_anchorRow = m_focusRow;
    } else if (shift) {
        SelectItems(target, m_anchorRow, true, false, false, true);
    } else {
        SelectItems(target, target, true, false, false, true);
        m_anchorRow = m_focusRow;
    }
}

void CReportCtrlModel::ArrowStep(int target, bool shift, bool control) {
    MoveFocus(target, shift, control);
    // The row is read from m_focusRow after the move, so scrolling follows where the focus really
    // is.
    EnsureVisible(GetItemFromRow(m_focusRow), true);
}

bool CReportCtrlModel::MovesFocusColumn(int& column, int step) const {
    const int positions = GetActiveColumnCount();
    // Columns that refuse the focus are skipped: from position 1 with step 1, a barred position 2
    // leads to 3. Starting from -1 with step 1 tries position 0 first. If nothing fits, column
    // keeps its value and the result is false.
    for (int p = column + step; p >= 0 && p < positions; p += step) {
        const structSUBITEM* c = GetColumn(GetHeaderItemColumn(p));
        if (c != nullptr && !(c->format & RCF_NOFOCUS)) {
            column = p;
            return true;
        }
    }
    return false;
}

bool CReportCtrlModel::OnKeyDown(int key, uint32_t flags, bool shift, bool control) {
    EnsureRows();
    int top = m_vPos;
    int last = top - 1;
    // Whole rows only, so the paging keys do not pick a row that is cut off at the bottom edge.
    CountPageRows(true, top, last, false);
    const int focusItem = GetItemFromRow(m_focusRow);
    ReportNotifyRecord record;
    record.code = RCN_KEYDOWN;
    record.keys = static_cast<uint32_t>(key);
    record.flags = flags;
    record.item = focusItem;
    record.subItem = GetHeaderItemColumn(m_focusColumn);
    if (IsTreeStyle() && focusItem >= 0) record.node = GetTreeNode(focusItem);
    if (focusItem != -2 && IsValidItem(focusItem) && !(GetStyle() & RCS_VIRTUAL)) record.data = GetItemData(focusItem);
    // Cleared before the parent is asked. If the parent takes the key, the character that follows
    // it cannot open an editor in OnChar.
    m_typeToEdit = false;
    if (Notify(record) != 0) return true;
    const int rows = GetRowCount();
    const bool tree = IsTreeStyle();
    const int oldColumn = m_focusColumn;
    switch (key) {
    case WXK_ESCAPE: return true;
    case WXK_SPACE:
        // Space adds the focused row to the selection and keeps the others; with Ctrl it toggles
        // the row. The new-item row is left alone.
        if (m_focusRow >= 0) SelectItems(m_focusRow, m_focusRow, true, true, control, true);
        return false;
    case WXK_PAGEUP: {
        int target = top;
        // The first press goes to the top row of the page. If the focus is already there, the list
        // scrolls and the new top row becomes the target.
        if (m_focusRow == top) {
            OnVScroll(SB_PAGEUP);
            target = m_vPos;
        }
        PageStep(std::min(target, last), shift, control);
        return false;
    }
    case WXK_PAGEDOWN: {
        int target = last;
        if (m_focusRow == last) {
            OnVScroll(SB_PAGEDOWN);
            // OnVScroll has changed m_vPos, so the page is counted again to find its new last
            // whole row.
            top = m_vPos;
            last = top - 1;
            CountPageRows(true, top, last, false);
            target = last;
        }
        PageStep(target, shift, control);
        return false;
    }
    case WXK_END:
        if (m_focusRow < rows && rows > 0) {
            OnVScroll(SB_BOTTOM);
            // The anchor moves before the selection is made, so with 50 rows a plain End selects
            // 49 to 49, while Shift with anchor 10 selects 10 to 49. Ctrl moves the focus without
            // changing the selection. Home works the same way with row 0.
            if (!shift) m_anchorRow = rows - 1;
            SelectItems(rows - 1, m_anchorRow, !control, false, false, true);
        }
        return true;
    case WXK_HOME:
        if (m_focusRow > 0) {
            OnVScroll(SB_TOP);
            if (!shift) m_anchorRow = 0;
            SelectItems(0, m_anchorRow, !control, false, false, true);
        }
        return true;
    case WXK_UP:
        // From row 0 the step up leads to -1, the new-item row, and is allowed only when that row
        // is shown.
        if (m_focusRow > 0 || (m_focusRow > -1 && (GetStyle() & RCS_NEWITEMROW)))
            ArrowStep(m_focusRow - 1, shift, control);
        return false;
    case WXK_DOWN:
        if (m_focusRow < rows - 1) {
            // With no focus yet (-2), one step down would reach -1. Without a new-item row the
            // start is raised to -1 so that the step lands on row 0.
            if (m_focusRow == -2 && !(GetStyle() & RCS_NEWITEMROW) && rows > 0) m_focusRow = -1;
            ArrowStep(m_focusRow + 1, shift, control);
        }
        return false;
    case WXK_LEFT:
        // The tree keys work only while the whole row has the focus. Left closes an open node,
        // then goes to the parent, and from the top level goes to the new-item row if there is
        // one.
        if (tree && m_focusColumn == -1 && focusItem >= 0) {
            ReportTreeNode* node = GetTreeNode(focusItem);
            if (node != nullptr) {
                if (node->firstChild != nullptr && node->expanded) {
                    Expand(node, 0);
                } else if (node->parent != nullptr && node->parent != &m_root) {
                    const int row = GetRowFromItem(node->parent->item);
                    SelectItems(row, row, true, false, false, true);
                    EnsureVisible(node->parent->item, true);
                } else if (GetStyle() & RCS_NEWITEMROW) {
                    SelectItems(-1, -1, true, false, false, true);
                }
                return true;
            }
        }
        if (GetStyle() & RCS_CELLFOCUS) {
            // Moving left past the first column that accepts the focus gives it back to the whole
            // row (-1), after which the tree keys apply again.
            if (m_focusColumn <= 0 || !MovesFocusColumn(m_focusColumn, -1)) m_focusColumn = -1;
        } else {
            // One step is an eighth of the visible width, cut to what remains: with width 400 it
            // is 50, but from position 30 it is 30 and ends at 0.
            UpdateScrollBar(0, m_hPos - std::min(m_hPos, m_rowsArea.width >> 3));
        }
        break;
    case WXK_RIGHT:
        if (tree && m_focusColumn == -1 && focusItem >= 0) {
            ReportTreeNode* node = GetTreeNode(focusItem);
            if (node != nullptr && node->firstChild != nullptr) {
                // Right opens a closed node, and on an open one goes to its first child. A node
                // without children falls through to the column move or the sideways scroll.
                if (node->expanded) {
                    const int row = GetRowFromItem(node->firstChild->item);
                    SelectItems(row, row, true, false, false, true);
                    EnsureVisible(node->firstChild->item, true);
                } else {
                    Expand(node, 1);
                }
                return true;
            }
        }
        if (GetStyle() & RCS_CELLFOCUS) {
            MovesFocusColumn(m_focusColumn, 1);
        } else {
            // If the columns are narrower than the view the remainder is negative, for example 300
            // - 400 - 0 = -100, and the clamp in UpdateScrollBar brings the position back to 0.
            UpdateScrollBar(0, m_hPos + std::min(m_totalWidth - m_rowsArea.width - m_hPos, m_rowsArea.width >> 3));
        }
        break;
    // Only keys not handled above, pressed without Ctrl, let OnChar start an edit with the typed
    // character.
    default: m_typeToEdit = !control; return true;
    }
    if (m_focusColumn != oldColumn) {
        EnsureColumnVisible(m_focusColumn);
        RedrawRow(m_focusRow);
    }
    return false;
}

bool CReportCtrlModel::OnChar(int character) {
    // Position -1 has no cell to edit. An ordinary row also needs cell focus, while the new-item
    // row does not. False is returned once an editor has opened, so the character counts as used.
    if (m_typeToEdit && m_focusColumn != -1 && (m_focusRow == -1 || (GetStyle() & RCS_CELLFOCUS))) {
        if (BeginEdit(m_focusRow, m_focusColumn, static_cast<unsigned>(character))) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Scrolling

int CReportCtrlModel::PageTopEndingAt(int last) {
    int top = 0;
    // Here last is the input and top the result: the count runs upwards from last. If ten rows of
    // equal height fit, last 49 gives top 40.
    CountPageRows(true, top, last, true);
    return top;
}

void CReportCtrlModel::OnVScroll(int code, int track) {
    EnsureRows();
    int t = m_vPos;
    int last = t - 1;
    const int w = CountPageRows(true, t, last, false);
    // Scrolling would move the cell away from under its editor, so a running edit is ended before
    // the position changes.
    EndRunningEdit();
    const int rows = GetRowCount();
    int position = t;
    // Counts a page down from the wanted top, then takes the top that fills a page ending at its
    // last row. With 50 rows and ten to a page, a thumb at 45 reaches row 49 and gives 40, so the
    // last page stays full.
    auto pageFrom = [this](int top) {
        int last = top - 1;
        CountPageRows(true, top, last, false);
        return PageTopEndingAt(last);
    };
    switch (code) {
    case SB_LINEUP: position = t > 0 ? t - 1 : t; break;
    // Stops once the last row is fully in view: with 50 rows and w 10, t 39 moves to 40, and t 40
    // stays.
    case SB_LINEDOWN: position = t + w < rows ? t + 1 : t; break;
    // The page ending at the current top is found, then moved one row further up. With ten rows to
    // a page, t 20 gives 11 and then 10, so rows 10 to 19 are shown.
    case SB_PAGEUP: position = std::max(0, PageTopEndingAt(t) - 1); break;
    case SB_PAGEDOWN: position = pageFrom(t + w); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: position = pageFrom(std::max(0, track)); break;
    case SB_TOP: position = 0; break;
    case SB_BOTTOM: position = PageTopEndingAt(rows - 1); break;
    default: return;
    }
    UpdateScrollBar(1, position);
}

void CReportCtrlModel::OnHScroll(int code, int track) {
    const int total = m_totalWidth;
    const int p = std::min(m_hPos, total);
    const int a = m_rowsArea.width;
    EndRunningEdit();
    int position = p;
    switch (code) {
    case SB_LINELEFT: position = p - std::min(p, a >> 3); break;
    case SB_LINERIGHT: position = p + std::min(total - a - p, a >> 3); break;
    case SB_PAGELEFT: position = std::max(0, p - a); break;
    // This and SB_RIGHT may go past the end, since UpdateScrollBar clamps the result: with total
    // 1000 and width 400, position 1000 becomes 999 - 399 = 600.
    case SB_PAGERIGHT: position = std::min(total, p + a); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: position = track; break;
    case SB_LEFT: position = 0; break;
    case SB_RIGHT: position = total; break;
    default: return;
    }
    UpdateScrollBar(0, position);
}

void CReportCtrlModel::UpdateScrollBar(int bar, int position) {
    // While redrawing is off or the area is empty, the stored positions stay unchanged too, so a
    // scroll request made then has no effect.
    if (!m_redrawOnChange || m_rowsArea.width <= 0 || m_rowsArea.height <= 0) return;
    HideTip();
    // A bar keeps its position within minimum 0 and maximum - page + 1.
    auto clamp = [](int value, int maximum, int page) {
        return std::clamp(value, 0, std::max(0, maximum - std::max(page - 1, 0)));
    };
    if (bar == 0) {
        const int a = m_rowsArea.width;
        const int total = m_totalWidth;
        // When the columns fit, the maximum is 0 and the clamp forces the position to 0. The row
        // bar below does the same with n and rows.
        const int maximum = a < total ? total - 1 : 0;
        m_hPos = clamp(position, maximum, a);
        SetScrollBarInfo(0, maximum, a, m_hPos);
        // The header moves with the cells: its left edge goes to -m_hPos, and it is at least as
        // wide as the view, so no gap is left on the right.
        PlaceHeader(wxRect(-m_hPos, m_headerRect.y, std::max(a, total), m_headerRect.height),
                    !(GetStyle() & RCS_NOHEADER));
    } else {
        EnsureRows();
        const int rows = m_rowCount;
        int top = std::max(0, position);
        int last = top - 1;
        // Previews make row heights differ, so the page size is counted from the requested row. It
        // serves both the clamp and the bar: 50 rows with n 10 allow tops from 0 to 40.
        const int n = CountPageRows(true, top, last, false);
        const int maximum = n < rows ? rows - 1 : 0;
        m_vPos = clamp(position, maximum, n);
        SetScrollBarInfo(1, maximum, n, m_vPos);
    }
    if (!m_newItemRect.IsEmpty()) InvalidateArea(&m_newItemRect);
    InvalidateArea(&m_rowsArea);
}

void CReportCtrlModel::UpdateScrollBars() {
    UpdateScrollBar(0, m_hPos);
    // Rows that wait to be rebuilt or to take inserted items get their bar
    // when they do (EnsureRows): making them on every change of a filling
    // table would cost the whole table each time.
    if (!m_treeDirty && m_pendingInserts.empty()) UpdateScrollBar(1, m_vPos);
}

int CReportCtrlModel::GetScrollPos(int bar, bool track) const {
    (void)track;
    return bar == 0 ? std::min(m_hPos, m_totalWidth) : std::min(m_vPos, m_rowCount);
}

int CReportCtrlModel::GetCountPerPage(bool wholeOnly) {
    int top = m_vPos;
    int last = top - 1;
    return CountPageRows(wholeOnly, top, last, false);
}

bool CReportCtrlModel::IsItemVisible(int item, bool wholeOnly) {
    const int row = GetRowFromItem(item);
    int top = m_vPos;
    int last = top - 1;
    CountPageRows(wholeOnly, top, last, false);
    // An item without a row gives -2, which lies above any top, so the answer is false.
    return row >= top && row <= last;
}

bool CReportCtrlModel::EnsureVisible(int item, bool wholeOnly) {
    const int row = GetRowFromItem(item);
    if (row == -2) return false;
    // The new-item row lies outside the scrolled rows, so there is nothing to scroll and it counts
    // as visible.
    if (row < 0) return true;
    int top = m_vPos;
    int last = top - 1;
    CountPageRows(wholeOnly, top, last, false);
    // A row above the page becomes its top, while one below becomes its last row, so the list
    // moves no further than needed. A row already on the page causes no scrolling.
    if (row < top) UpdateScrollBar(1, row);
    else if (row > last) UpdateScrollBar(1, PageTopEndingAt(row));
    return true;
}

bool CReportCtrlModel::EnsureTreeItemVisible(ReportTreeNode* node, bool wholeOnly) {
    ReportTreeNode* n = Resolve(node);
    if (n == nullptr || n == &m_root) return false;
    // A node inside a closed branch has no row, so its ancestors are opened before EnsureVisible
    // looks the row up.
    for (ReportTreeNode* p = n->parent; p != nullptr && p != &m_root; p = p->parent)
        if (!p->expanded) Expand(p, 1);
    return EnsureVisible(n->item, wholeOnly);
}

void CReportCtrlModel::EnsureColumnVisible(int position) {
    if (position < 0 || position >= GetActiveColumnCount()) return;
    int x = 0;
    FlatHeaderItem hi;
    hi.mask = HDI_WIDTH;
    // Widths are added in display order, which may differ from header index order. Widths of 100
    // and 80 before position 2 give x 180.
    for (int p = 0; p < position; ++p) {
        m_header.GetItem(m_header.OrderToIndex(p), hi);
        x += hi.width;
    }
    m_header.GetItem(m_header.OrderToIndex(position), hi);
    // A column cut off on either side is scrolled so that its left edge meets the left of the
    // view, as far as the clamp allows.
    if (x + hi.width > m_hPos + m_rowsArea.width || x < m_hPos) UpdateScrollBar(0, x);
}

// Scrolls by the number of whole rows now shown and leaves focus and selection alone, unlike the
// Page Down key. UpdateScrollBar limits the result at the end of the list.
void CReportCtrlModel::PageDown() { UpdateScrollBar(1, m_vPos + GetCountPerPage(true)); }

void CReportCtrlModel::PageUp() { UpdateScrollBar(1, std::max(0, m_vPos - GetCountPerPage(true))); }

// ---------------------------------------------------------------------------
// Focus and selection by item

bool CReportCtrlModel::SetFocusedCell(int row, int position) {
    const int rows = GetRowCount();
    if (row < -2 || row >= rows || position < -1 || position >= GetActiveColumnCount()) return false;
    if (position >= 0) {
        const structSUBITEM* c = GetColumn(GetHeaderItemColumn(position));
        if (c != nullptr && (c->format & RCF_NOFOCUS)) return false;
    }
    // The focus mark is taken from the old row while m_focusRow still names it. Passing row -2
    // ends here with no focused row at all.
    if (m_focusRow >= -1) {
        SetRowState(m_focusRow, 0, RCIS_FOCUSED);
        RedrawRow(m_focusRow);
    }
    m_focusColumn = position;
    m_focusRow = row;
    if (row >= -1) {
        SetRowState(row, RCIS_FOCUSED, RCIS_FOCUSED);
        RedrawRow(row);
    }
    return true;
}

void CReportCtrlModel::SelectItem(int item, bool extend) {
    const int row = GetRowFromItem(item);
    if (row == -2) return;
    SelectItems(row, row, true, extend, false, false);
}

void CReportCtrlModel::SelectItemList(const int* items, int count, bool extend) {
    // Without extend, the first item is selected on its own and the later ones are added to it, so
    // they do not replace one another.
    for (int i = 0; i < count; ++i) SelectItem(items[i], extend || i > 0);
}

void CReportCtrlModel::SelectTreeItem(ReportTreeNode* node, bool extend) {
    ReportTreeNode* n = Resolve(node);
    if (n != nullptr && n != &m_root) SelectItem(n->item, extend);
}

void CReportCtrlModel::SelectTreeItemList(ReportTreeNode* const* nodes, int count, bool extend) {
    for (int i = 0; i < count; ++i) SelectTreeItem(nodes[i], extend || i > 0);
}

void CReportCtrlModel::AddRowToSelection(int row) {
    const int item = GetItemFromRow(row);
    if (!IsValidItem(item)) return;
    const uint32_t state = GetRowState(row);
    // The selected flag and m_selection must change together. Leaving early for a selected row
    // keeps its item from being added twice. Nothing is redrawn here; the callers repaint once
    // after their loop.
    if (state & RCIS_SELECTED) return;
    m_selection.Add(item);
    SetRowState(row, state | RCIS_SELECTED, RCIS_SELECTED);
    ++m_stateGeneration;
}

void CReportCtrlModel::SelectMatchingItems(int column, const wxString& pattern, bool keep) {
    if (!keep) ClearSelection();
    const int rows = GetRowCount();
    const wxString lower = pattern.Lower();
    // The loop runs over rows, not items, so items inside closed branches are not tested.
    for (int row = 0; row < rows; ++row) {
        if (MatchWildcard(GetItemText(GetItemFromRow(row), column), lower)) AddRowToSelection(row);
    }
    InvalidateArea(nullptr);
}

void CReportCtrlModel::SelectItemsByData(int column, uintptr_t limit, bool keep) {
    (void)column;
    if (!keep) ClearSelection();
    const int rows = GetRowCount();
    for (int row = 0; row < rows; ++row) {
        // The limit itself is included: with limit 5, items whose data is 5 are selected and those
        // with 6 are not.
        if (GetItemData(GetItemFromRow(row)) <= limit) AddRowToSelection(row);
    }
    InvalidateArea(nullptr);
}

int CReportCtrlModel::GetRowItemStruct(int row, structITEM& out) {
    const int item = GetItemFromRow(row);
    // On failure out is left untouched. Otherwise it receives a copy of the record, and the item
    // number is returned.
    if (!IsValidItem(item)) return -2;
    out = *GetItemStruct(item, -1, 0xFFFFFFFFu);
    return item;
}
