// A colour swatch: a click opens the colour dialog (through the prompt)
// and a chosen colour replaces the swatch's; Cancel changes nothing.
#pragma once

#include <cstdint>

#include <wx/window.h>

class CColorSelectButton : public wxWindow {
public:
    CColorSelectButton(wxWindow *parent, wxWindowID id, const wxPoint &pos = wxDefaultPosition,
                       const wxSize &size = wxSize(40, 20));

    // COLORREF (0x00BBGGRR).
    uint32_t GetColor() const { return m_colour; }
    void SetColor(uint32_t colour);
    // What a click does: the colour dialog, then SetColor on OK.
    void Choose();

private:
    void OnPaint(wxPaintEvent &event);
    void OnClick(wxMouseEvent &event);
    void OnKey(wxKeyEvent &event);

    uint32_t m_colour = 0;
};
