#include "qvxcwin/controls/CControlSeparator.h"

#include "qvxcwin/controls/PanelDraw.h"

void CControlSeparator::SetLineColor(const wxColour &c) {
    m_line = Opaque(c);
    if (GetHandle() != nullptr) Refresh();
}

void CControlSeparator::Draw(wxGraphicsContext &gc, bool own) {
    const wxRect r = GetDrawRect(own);
    // Width and height count both edges, as the rectangle's right and
    // bottom do.
    const int x = r.x, w = r.width + 1, h = r.height + 1, d = w / 40 + 5;
    panel_draw::FillRect(gc, wxRect2DDouble(x, r.y, w, h), m_background);
    gc.SetPen(gc.CreatePen(wxGraphicsPenInfo(m_line).Width(1)));
    // The context centres a one-pixel line on the pixel row itself.
    gc.StrokeLine(x + d, r.y, x + w - d, r.y);
}
