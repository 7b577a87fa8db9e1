/*
 * Shows one header item in a borderless popup. Create keeps its own copy of the item and a pointer
 * to the header, and each paint goes back to that header for colours, font, sort state and item
 * drawing, so the header must outlive the popup.
 */
#include "qvxcwin/controls/CFHDragWnd.h"

#include <wx/dcbuffer.h>

#include "qvxcwin/controls/CFlatHeaderCtrl.h"

wxBEGIN_EVENT_TABLE(CFHDragWnd, wxPopupWindow)
    EVT_PAINT(CFHDragWnd::OnPaint)
wxEND_EVENT_TABLE()

bool CFHDragWnd::Create(const wxRect& screenRect, CFlatHeaderCtrl* header, int item, const FlatHeaderItem& hdItem) {
    m_header = header;
    m_item = item;
    m_hdItem = hdItem;
    if (!wxPopupWindow::Create(header, wxBORDER_NONE)) return false;
    // wxAutoBufferedPaintDC in OnPaint needs this background style.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetFont(header->GetFont());
    SetSize(screenRect);
    return true;
}

void CFHDragWnd::Draw(wxDC& dc) {
    const wxRect client(wxPoint(0, 0), GetClientSize());
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(m_header->GetFaceColour()));
    dc.DrawRectangle(client);
    const int r = client.width - 1;
    const int b = client.height - 1;
    dc.SetPen(wxPen(m_header->GetHighlightColour()));
    dc.DrawLine(0, b, 0, 0);
    dc.DrawLine(0, 0, r, 0);
    dc.SetPen(wxPen(m_header->GetShadowColour()));
    dc.DrawLine(r, 0, r, b);
    dc.DrawLine(r, b, 0, b);
    // The font must be in the DC before DrawHeaderItem, which shortens the text by measuring it
    // there.
    dc.SetFont(m_header->GetFont());
    dc.SetTextBackground(m_header->GetFaceColour());
    dc.SetTextForeground(m_header->GetTextColour());
    const int spacing = m_header->GetModel().GetSpacing();
    wxRect rect = client;
    // The same narrowing as in the header's own painting, so the parts land at the same offsets.
    rect.x += spacing;
    rect.width -= 2 * spacing;
    bool ascending = false;
    const bool sorted = m_header->GetSortColumn(&ascending) == m_item;
    m_header->DrawHeaderItem(dc, rect, m_hdItem, sorted, ascending);
}

void CFHDragWnd::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    Draw(dc);
}
