/*
 * Lists the report control's inactive columns and lets the user drag one into its header.
 * UpdateList fills m_columns, which maps each row to a column index for drawing, captions and
 * dragging. A left press runs BeginDrag and captures the mouse, motion runs Dragging, which keeps
 * the latest header position in m_dropPosition, and release runs Dropped, which activates the
 * column there. Escape, a lost capture or a change of report control goes through CancelDrag
 * instead. Both endings share EndDrag, which removes the drag window and the header's divider
 * mark.
 */
#include "qvxcwin/controls/CReportSubItemListCtrl.h"

#include <wx/control.h>
#include <wx/dc.h>
#include <wx/renderer.h>
#include <wx/settings.h>

#include "qvxcwin/controls/CFHDragWnd.h"
#include "qvxcwin/controls/CReportCtrl.h"
#include "qvxcwin/controls/CReportHeaderCtrl.h"

CReportSubItemListCtrl::~CReportSubItemListCtrl() {
    // Runs while m_report is still set, because it also clears the divider mark in the control's
    // header.
    EndDrag();
    // Unregisters only itself; another list may have been registered with the control since.
    if (m_report != nullptr && m_report->GetSubItemListCtrl() == this) m_report->SetSubItemListCtrl(nullptr);
}

bool CReportSubItemListCtrl::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                    long style) {
    if (!wxVListBox::Create(parent, id, pos, size, style)) return false;
    Bind(wxEVT_LEFT_DOWN, &CReportSubItemListCtrl::OnLeftDown, this);
    Bind(wxEVT_MOTION, &CReportSubItemListCtrl::OnMotion, this);
    Bind(wxEVT_LEFT_UP, &CReportSubItemListCtrl::OnLeftUp, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CReportSubItemListCtrl::OnCaptureLost, this);
    Bind(wxEVT_KEY_DOWN, &CReportSubItemListCtrl::OnKeyDown, this);
    return true;
}

bool CReportSubItemListCtrl::SetReportCtrl(CReportCtrl* report) {
    // Must come before m_report changes, or the divider mark would be cleared in the new control
    // and stay in the old one.
    CancelDrag();
    m_report = report;
    m_columns.clear();
    // The list stays empty until UpdateList is called.
    SetItemCount(0);
    Refresh();
    return report != nullptr;
}

// A derived class can override this to keep an inactive column out of the list; UpdateList asks it
// for each one.
bool CReportSubItemListCtrl::IsColumnListed(int column) const {
    (void)column;
    return true;
}

// Overrides can return true to keep a column in the list but undraggable: BeginDrag refuses it and
// OnDrawItem engraves its caption.
bool CReportSubItemListCtrl::IsColumnLocked(int column) const {
    (void)column;
    return false;
}

void CReportSubItemListCtrl::UpdateList() {
    m_columns.clear();
    if (m_report != nullptr) {
        for (int column = 0; column < m_report->GetDefinedColumnCount(); ++column) {
            // With columns 0 to 3 defined and 1 and 3 active, m_columns becomes {0, 2}, so row 1
            // stands for column 2.
            if (!m_report->IsColumnActive(column) && IsColumnListed(column)) m_columns.push_back(column);
        }
    }
    SetItemCount(m_columns.size());
    Refresh();
}

wxString CReportSubItemListCtrl::GetCaptionAt(size_t index) const {
    // A row beyond the list, or no report control, gives an empty caption.
    return m_report != nullptr && index < m_columns.size() ? m_report->GetColumnText(m_columns[index]) : wxString();
}

bool CReportSubItemListCtrl::Enable(bool enable) {
    // The result tells whether the state changed, but the colour is set again either way.
    const bool changed = wxVListBox::Enable(enable);
    SetBackgroundColour(wxSystemSettings::GetColour(enable ? wxSYS_COLOUR_WINDOW : wxSYS_COLOUR_BTNFACE));
    Refresh();
    return changed;
}

// ---------------------------------------------------------------------------
// Drawing

wxCoord CReportSubItemListCtrl::OnMeasureItem(size_t) const { return GetCharHeight() + 6 + 2; }

// Left empty to suppress the base class's selection background; OnDrawItem paints the frame, face
// and selection itself.
void CReportSubItemListCtrl::OnDrawBackground(wxDC&, const wxRect&, size_t) const {}

void CReportSubItemListCtrl::OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const {
    // Colours come from the report control when there is one, otherwise from the system.
    auto colour = [this](CReportCtrlModel::ReportColor which, wxSystemColour otherwise) {
        return m_report != nullptr ? m_report->GetSysColor(which) : wxSystemSettings::GetColour(otherwise);
    };
    const int column = GetColumnAt(n);
    const bool locked = IsColumnLocked(column);
    wxRect r = rect;
    if (HasFlag(wxBORDER_STATIC)) {
        // A 3-D frame filled with the face colour.
        dc.SetPen(wxPen(colour(CReportCtrlModel::kColorHighlight, wxSYS_COLOUR_BTNHIGHLIGHT)));
        dc.DrawLine(r.x, r.GetBottom(), r.x, r.y);
        dc.DrawLine(r.x, r.y, r.GetRight(), r.y);
        dc.SetPen(wxPen(colour(CReportCtrlModel::kColorDarkShadow, wxSYS_COLOUR_3DDKSHADOW)));
        dc.DrawLine(r.GetRight(), r.y, r.GetRight(), r.GetBottom());
        // DrawLine leaves out its end point, so the line runs to r.x - 1 to include the corner
        // pixel at r.x.
        dc.DrawLine(r.GetRight(), r.GetBottom(), r.x - 1, r.GetBottom());
        r.Deflate(1);
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(colour(CReportCtrlModel::kColorFace, wxSYS_COLOUR_BTNFACE)));
        dc.DrawRectangle(r);
        // Both branches take 2 pixels off each side in total, so captions line up in either style.
        r.Deflate(1);
    } else {
        wxRendererNative::Get().DrawPushButton(const_cast<CReportSubItemListCtrl*>(this), dc, r, 0);
        r.Deflate(2);
    }
    dc.SetBackgroundMode(wxTRANSPARENT);
    dc.SetFont(GetFont());
    // Measured with the DC's current font, which is why SetFont comes first.
    const wxString caption =
        wxControl::Ellipsize(GetCaptionAt(n), dc, wxELLIPSIZE_END, r.width, wxELLIPSIZE_FLAGS_NONE);
    const int align = wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL;
    if (IsSelected(n)) {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
        dc.DrawRectangle(r);
        dc.SetTextForeground(wxSystemSettings::GetColour(locked ? wxSYS_COLOUR_BTNFACE : wxSYS_COLOUR_BTNHIGHLIGHT));
        dc.DrawLabel(caption, r, align);
    } else if (locked) {
        // Engraved.
        dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT));
        // The light copy, one pixel down and right, goes first so that the dark caption lies over
        // it.
        dc.DrawLabel(caption, wxRect(r.x + 1, r.y + 1, r.width, r.height), align);
        dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW));
        dc.DrawLabel(caption, r, align);
    } else {
        dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
        dc.DrawLabel(caption, r, align);
    }
}

// ---------------------------------------------------------------------------
// Dragging into the header

bool CReportSubItemListCtrl::BeginDrag(const wxPoint& screen) {
    if (m_columns.empty() || m_report == nullptr) return false;
    const wxPoint client = ScreenToClient(screen);
    const int n = VirtualHitTest(client.y);
    m_dragColumn = -1;
    m_dropPosition = -1;
    // A press below the last row returns true with no column, so callers must also check
    // m_dragColumn, as OnLeftDown does.
    if (n == wxNOT_FOUND) return true;
    const int column = GetColumnAt(static_cast<size_t>(n));
    if (IsColumnLocked(column)) return false;
    m_dragColumn = column;
    const wxRect item = GetItemRect(static_cast<size_t>(n));
    m_dragRect = wxRect(ClientToScreen(item.GetTopLeft()), wxSize(GetClientSize().x, item.height));
    m_dragItem = FlatHeaderItem{};
    m_dragItem.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT;
    m_dragItem.width = m_dragRect.width;
    m_dragItem.text = m_report->GetColumnText(column);
    m_dragItem.format = HDF_STRING;
    m_dragWnd = new CFHDragWnd;
    if (!m_dragWnd->Create(m_dragRect, m_report->GetHeaderCtrl(), -2, m_dragItem)) {
        // Without its window the drag still works; Dragging and EndDrag both test the pointer.
        delete m_dragWnd;
        m_dragWnd = nullptr;
    }
    // Both screen rects are taken once here and compared with every later point, so they describe
    // the layout at the start of the drag.
    m_listRect = GetScreenRect();
    m_headerRect = m_report->GetHeaderCtrl()->GetScreenRect();
    return true;
}

CReportSubItemListCtrl::DragCursor CReportSubItemListCtrl::Dragging(const wxPoint& screen) {
    if (m_dragWnd != nullptr) {
        const wxSize size = m_dragWnd->GetSize();
        // Centred on the pointer: a 120 by 20 window at point (300, 200) moves to (240, 190). It
        // first appears on this move, so a plain click shows nothing.
        m_dragWnd->Move(screen.x - size.x / 2, screen.y - size.y / 2);
        if (!m_dragWnd->IsShown()) m_dragWnd->Show();
    }
    if (m_listRect.Contains(screen) || m_report == nullptr) return DragCursor::Move;
    // Marks the divider nearest the drop in the header and yields the position Dropped will use; a
    // negative one means no place to drop.
    m_dropPosition = m_report->GetHeaderModel().SetHotDivider(true, screen, 0);
    return m_headerRect.Contains(screen) ? DragCursor::Move : DragCursor::Stop;
}

// Leaves m_dragColumn alone because Dropped reads it afterwards; CancelDrag is the variant that
// clears it. Repeated calls do no harm, as each part checks its own state.
void CReportSubItemListCtrl::EndDrag() {
    if (m_report != nullptr) m_report->GetHeaderModel().SetHotDivider(false, wxPoint(), -1);
    if (m_dragWnd != nullptr) {
        m_dragWnd->Destroy();
        m_dragWnd = nullptr;
    }
    if (m_dragging) {
        m_dragging = false;
        if (HasCapture()) ReleaseMouse();
    }
}

void CReportSubItemListCtrl::CancelDrag() {
    EndDrag();
    m_dragColumn = -1;
}

void CReportSubItemListCtrl::Dropped(const wxPoint& screen) {
    (void)screen;
    EndDrag();
    const int column = m_dragColumn;
    // Cleared before the activation, which calls back into this list.
    m_dragColumn = -1;
    if (column < 0 || m_report == nullptr) return;
    // ActivateColumn refreshes this list in turn.
    if (m_report->GetActiveColumnCount() == 0) m_report->ActivateColumn(column, 0);
    else if (m_dropPosition >= 0) m_report->ActivateColumn(column, m_dropPosition);
    m_report->Refresh();
}

void CReportSubItemListCtrl::OnLeftDown(wxMouseEvent& event) {
    // Skipped first so that the list box still selects the row under the press.
    event.Skip();
    const wxPoint screen = ClientToScreen(event.GetPosition());
    if (BeginDrag(screen) && m_dragColumn >= 0) {
        m_dragging = true;
        CaptureMouse();
    }
}

void CReportSubItemListCtrl::OnMotion(wxMouseEvent& event) {
    if (!m_dragging) {
        event.Skip();
        return;
    }
    const DragCursor cursor = Dragging(ClientToScreen(event.GetPosition()));
    SetCursor(wxCursor(cursor == DragCursor::Stop ? wxCURSOR_NO_ENTRY : wxCURSOR_ARROW));
}

void CReportSubItemListCtrl::OnLeftUp(wxMouseEvent& event) {
    event.Skip();
    if (!m_dragging) return;
    SetCursor(wxNullCursor);
    Dropped(ClientToScreen(event.GetPosition()));
}

void CReportSubItemListCtrl::OnCaptureLost(wxMouseCaptureLostEvent&) {
    // The capture is already gone; clearing the flag keeps EndDrag from trying to release it.
    m_dragging = false;
    CancelDrag();
}

void CReportSubItemListCtrl::OnKeyDown(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE && m_dragging) {
        // Escape is consumed only during a drag; at other times it passes on like other keys.
        CancelDrag();
        return;
    }
    event.Skip();
}
