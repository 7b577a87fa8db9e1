/*
 * Shows a cell's full text in a popup when the text is too wide for the cell. Show decides whether
 * a tip is needed, wraps and measures the text, and has Place fit the window on the display. Where
 * transparency is supported, one timer drives both the fade-in and the reset that follows Hide,
 * with m_alpha as their shared state. Mouse input that dismisses the tip is passed to the window
 * beneath, so the tip does not swallow clicks meant for the cells.
 */
#include "qvxcwin/controls/CReportTipCtrl.h"

#include <algorithm>

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/settings.h>

#include "qvxcwin/controls/CReportCtrl.h"
#include "qvxcwin/controls/CReportCtrlGeometry.h"
#include "qvxcwin/controls/Clock.h"

wxBEGIN_EVENT_TABLE(CReportTipCtrl, wxPopupWindow)
    EVT_PAINT(CReportTipCtrl::OnPaint)
    EVT_TIMER(wxID_ANY, CReportTipCtrl::OnTimer)
    EVT_MOTION(CReportTipCtrl::OnMotion)
    EVT_LEFT_DOWN(CReportTipCtrl::OnButtonDown)
    EVT_LEFT_DCLICK(CReportTipCtrl::OnButtonDown)
    EVT_RIGHT_DOWN(CReportTipCtrl::OnButtonDown)
    EVT_MIDDLE_DOWN(CReportTipCtrl::OnButtonDown)
wxEND_EVENT_TABLE()

CReportTipCtrl::~CReportTipCtrl() { m_timer.Stop(); }

bool CReportTipCtrl::Create(CReportCtrl* owner) {
    m_owner = owner;
    if (!wxPopupWindow::Create(owner, wxBORDER_SIMPLE)) return false;
    // Required by the auto-buffered DC in OnPaint, which draws the whole background itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_timer.SetOwner(this);
    m_layered = CanSetTransparent();
    const int ms = wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC);
    // The metric is -1 where the platform has none; the default then stays.
    if (ms > 0) m_doubleClickMs = ms;
    return true;
}

wxRect CReportTipCtrl::Place(const wxRect& cell, const wxSize& text, const wxRect& workArea) {
    wxRect tip(cell.x, cell.y, text.x + 4, text.y + 4);
    // Beyond the work area and the cell: it ends where the cell ends.
    if (tip.GetRight() > workArea.GetRight() && tip.GetRight() > cell.GetRight())
        tip.x = cell.GetRight() + 1 - tip.width;
    // In a work area ending at x 1023, a tip 154 wide over a cell spanning 900 to 999 was moved to
    // 846 above. This second shift serves cells that themselves pass the edge.
    if (tip.GetRight() > workArea.GetRight()) tip.x = workArea.GetRight() + 1 - tip.width;
    if (tip.GetBottom() > workArea.GetBottom()) tip.y = workArea.GetBottom() + 1 - tip.height;
    // Applied last, so a tip larger than the work area keeps its left and top edges visible and
    // overflows right and down.
    tip.x = std::max(tip.x, workArea.x);
    tip.y = std::max(tip.y, workArea.y);
    return tip;
}

int CReportTipCtrl::NextAlpha(int alpha, bool& stop) {
    stop = false;
    // 255 is what Hide left: the next tip starts from nothing.
    if (alpha == 255) {
        stop = true;
        return 0;
    }
    alpha += kFadeStep;
    // Capped at 255 so that the value still fits the byte passed to SetTransparent.
    if (alpha >= 255) {
        stop = true;
        return 255;
    }
    return alpha;
}

bool CReportTipCtrl::Show(const wxRect& cell, const wxString& text, const wxFont* font) {
    // No focused window means the application is not in use, so no tip appears.
    if (cell.IsEmpty() || wxWindow::FindFocus() == nullptr) {
        Hide();
        return false;
    }
    // Asking twice in a row for one cell hides the tip, so a dismissed tip does not return while
    // the pointer rests there.
    if (cell == m_lastCell) {
        Hide();
        return false;
    }
    // Recorded before the fit test, so cells whose text fits also count as the last cell.
    m_lastCell = cell;
    m_font = font != nullptr && font->IsOk() ? *font : m_owner->GetFont();
    const wxRect screen(m_owner->ClientToScreen(cell.GetTopLeft()), cell.GetSize());
    wxClientDC dc(this);
    dc.SetFont(m_font);
    // In a cell 100 wide, a text of 100 fits and needs no tip; 101 does not.
    if (screen.x + dc.GetTextExtent(text).x <= screen.GetRight() + 1) {
        Hide();
        return false;
    }
    const int width = std::max(cell.width, kMinWidth);
    m_lines = CReportCtrlGeometry::WrapText(text, width, [&dc](const wxString& s) { return dc.GetTextExtent(s).x; });
    int widest = width;
    // A wrapped line may still measure wider than the limit, and the tip grows to hold it.
    for (const wxString& line : m_lines) widest = std::max(widest, dc.GetTextExtent(line).x);
    m_lineHeight = dc.GetCharHeight();
    const wxSize textSize(widest, m_lineHeight * static_cast<int>(m_lines.size()));
    int display = wxDisplay::GetFromPoint(screen.GetTopLeft());
    // A cell corner off every display falls back to the owner's display, then to the first.
    if (display == wxNOT_FOUND) display = wxDisplay::GetFromWindow(m_owner);
    const wxRect work = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
    m_text = text;
    m_inside = wxRect(wxPoint(0, 0), textSize);
    SetSize(Place(screen, textSize, work));
    if (m_layered) {
        // Set before the window is shown, so it does not flash at a previous opacity.
        SetTransparent(static_cast<wxByte>(m_alpha));
        if (m_alpha < 255) m_timer.Start(kFadeMs);
    }
    wxPopupWindow::Show(true);
    Raise();
    Refresh();
    return true;
}

void CReportTipCtrl::Hide() {
    if (m_layered) {
        m_alpha = 255;
        // Restarting the timer as a one-shot also ends any fade in progress; its single tick takes
        // m_alpha from 255 to 0.
        m_timer.Start(kResetMs, wxTIMER_ONE_SHOT);
    }
    if (IsShown()) wxPopupWindow::Show(false);
}

void CReportTipCtrl::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOBK)));
    dc.Clear();
    dc.SetFont(m_font);
    dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOTEXT));
    int y = 0;
    for (const wxString& line : m_lines) {
        dc.DrawText(line, 0, y);
        y += m_lineHeight;
    }
}

void CReportTipCtrl::OnTimer(wxTimerEvent&) {
    bool stop = false;
    m_alpha = NextAlpha(m_alpha, stop);
    if (stop) m_timer.Stop();
    if (m_layered && IsShown()) SetTransparent(static_cast<wxByte>(m_alpha));
}

wxWindow* CReportTipCtrl::TargetAt(const wxPoint& screen) const {
    wxWindow* target = wxFindWindowAtPoint(screen);
    // The tip can be found at its own point, and forwarding to itself would loop, so the owner
    // stands in.
    if (target == nullptr || target == this) return m_owner;
    return target;
}

void CReportTipCtrl::Forward(wxWindow* target, wxEventType type, const wxMouseEvent& event, const wxPoint& screen) {
    if (target == nullptr) return;
    wxMouseEvent forwarded(event);
    forwarded.SetEventType(type);
    forwarded.SetEventObject(target);
    forwarded.SetId(target->GetId());
    forwarded.SetPosition(target->ScreenToClient(screen));
    // Queued rather than processed here, so the target reacts after this handler returns; the
    // queue owns the clone.
    target->GetEventHandler()->QueueEvent(forwarded.Clone());
}

void CReportTipCtrl::OnMotion(wxMouseEvent& event) {
    // Movement over the text keeps the tip; only the margin beyond it, or outside, dismisses it.
    if (m_inside.Contains(event.GetPosition())) return;
    Hide();
    const wxPoint screen = ClientToScreen(event.GetPosition());
    Forward(TargetAt(screen), wxEVT_MOTION, event, screen);
}

void CReportTipCtrl::OnButtonDown(wxMouseEvent& event) {
    wxEventType type = event.GetEventType();
    if (type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_DCLICK) {
        // The tip goes away with the first click: a second one within the
        // double-click time is the double click the cell below gets.
        const int64_t now = GetClock().MonotonicMs();
        // With a limit of 500 ms, clicks at 1000 and 1400 make a double click. A negative
        // m_lastClick means no earlier click.
        const bool twice = m_lastClick >= 0 && now - m_lastClick <= m_doubleClickMs;
        m_lastClick = now;
        type = twice ? wxEVT_LEFT_DCLICK : wxEVT_LEFT_DOWN;
    }
    const wxPoint screen = ClientToScreen(event.GetPosition());
    // Looked up while the tip is still shown; TargetAt then answers with the owner if it finds the
    // tip itself.
    wxWindow* target = TargetAt(screen);
    Hide();
    Forward(target, type, event, screen);
}
