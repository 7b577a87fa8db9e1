/*
 * Draws a colour swatch and lets the user replace its colour by mouse or keyboard. A left click,
 * Space or Return leads to Choose, which asks the prompt and passes an accepted colour to
 * SetColor. SetColor stores it and requests a repaint, and OnPaint fills the whole window with it.
 */
#include "qvxcwin/controls/CColorSelectButton.h"

#include <wx/dcbuffer.h>

#include "qvxcwin/controls/ColorRef.h"
#include "qvxcwin/controls/Prompt.h"

CColorSelectButton::CColorSelectButton(wxWindow *parent, wxWindowID id, const wxPoint &pos,
                                       const wxSize &size)
    : wxWindow(parent, id, pos, size, wxBORDER_SIMPLE | wxWANTS_CHARS) {
    // wxAutoBufferedPaintDC needs this style, set before the first paint.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetMinSize(size);
    Bind(wxEVT_PAINT, &CColorSelectButton::OnPaint, this);
    Bind(wxEVT_LEFT_UP, &CColorSelectButton::OnClick, this);
    Bind(wxEVT_KEY_DOWN, &CColorSelectButton::OnKey, this);
}

void CColorSelectButton::SetColor(uint32_t colour) {
    // Drops the top byte, so only the three colour bytes are kept.
    m_colour = colour & 0xFFFFFF;
    Refresh();
}

void CColorSelectButton::Choose() {
    if (!IsEnabled()) return;
    // The prompt works on a copy, so Cancel leaves m_colour alone.
    uint32_t colour = m_colour;
    if (GetPrompt().ChooseColour(this, colour)) SetColor(colour);
}

void CColorSelectButton::OnPaint(wxPaintEvent &) {
    wxAutoBufferedPaintDC dc(this);
    // A disabled swatch is drawn greyed, as the dialog shows it unusable.
    wxColour c = ColourFromRef(m_colour);
    if (!IsEnabled()) c = c.ChangeLightness(160);
    dc.SetBackground(wxBrush(c));
    dc.Clear();
}

void CColorSelectButton::OnClick(wxMouseEvent &) { Choose(); }

void CColorSelectButton::OnKey(wxKeyEvent &event) {
    if (event.GetKeyCode() == WXK_SPACE || event.GetKeyCode() == WXK_RETURN)
        Choose();
    else
        event.Skip();
}
