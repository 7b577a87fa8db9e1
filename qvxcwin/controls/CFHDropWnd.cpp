/*
 * Makes a small popup cut to the shape of two arrows and moves it about the screen. Create fixes
 * the height and shape once; SetPosition then centres the window on a point.
 */
#include "qvxcwin/controls/CFHDropWnd.h"

#include <wx/dcclient.h>

wxBEGIN_EVENT_TABLE(CFHDropWnd, wxPopupWindow)
    EVT_PAINT(CFHDropWnd::OnPaint)
wxEND_EVENT_TABLE()

CFHDropWnd::CFHDropWnd(const wxColour& colour) : m_brush(colour) {}

wxRegion CFHDropWnd::MarkerRegion(int h) {
    const wxPoint down[] = {{8, 0}, {8, 4}, {11, 4}, {6, 9}, {1, 4}, {4, 4}, {4, 0}};
    // For a header 20 high h is 40: the upper arrow's tip is at y 9 and this one's at 30, just
    // clear of the header between them.
    const wxPoint up[] = {{4, h}, {4, h - 4}, {0, h - 4}, {6, h - 10}, {12, h - 4}, {8, h - 4}, {8, h}};
    wxRegion region(7, down, wxODDEVEN_RULE);
    region.Union(wxRegion(7, up, wxODDEVEN_RULE));
    return region;
}

bool CFHDropWnd::Create(wxWindow* header, int headerHeight) {
    m_height = headerHeight + 20;
    if (!wxPopupWindow::Create(header, wxBORDER_NONE | wxFRAME_SHAPED)) return false;
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetSize(0, 0, kWidth, m_height);
    m_region = MarkerRegion(m_height);
    SetShape(m_region);
    return true;
}

void CFHDropWnd::SetPosition(int x, int y) {
    Move(x - kWidth / 2, y - m_height / 2);
    if (!IsShown()) Show();
    Raise();
}

void CFHDropWnd::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(m_brush);
    // The shape set in Create cuts this rectangle down to the arrows.
    dc.DrawRectangle(0, 0, kWidth, m_height);
}
