// The value-panel controls: child windows only so that they have a place
// and a size. They never paint themselves; their owner draws every one of
// them into its own buffered context through Draw.
#pragma once

#include <wx/colour.h>
#include <wx/window.h>

class wxGraphicsContext;
class wxDC;

class CControlStaticBase : public wxWindow {
public:
    CControlStaticBase();
    ~CControlStaticBase() override;

    // The window, with the parent's own id as its id.
    bool Create(wxWindow *parent, const wxRect &rect);
    // own: in the control's client rectangle; else at its place in the
    // parent.
    virtual void Draw(wxGraphicsContext &gc, bool own);
    wxRect GetDrawRect(bool own) const;
    double GetPreferredSize(bool width) const { return width ? m_preferred_width : m_preferred_height; }

    // A COLORREF-like colour as the panels' opaque colour.
    static wxColour Opaque(const wxColour &c) { return wxColour(c.Red(), c.Green(), c.Blue(), 255); }

protected:
    double m_preferred_width = 1.0;
    double m_preferred_height = 1.0;

private:
    void OnPaint(wxPaintEvent &event);
};

// Colours of the panels.
namespace panel_colour {
extern const wxColour k_slate;       // 55, 79, 102
extern const wxColour k_light_grey;  // 196, 196, 196
extern const wxColour k_pale_grey;   // 232, 232, 232
extern const wxColour k_red;         // 255, 0, 0
extern const wxColour k_blue;        // 0, 128, 255
extern const wxColour k_white;
}  // namespace panel_colour

// An empty panel: white, with string 463 centred in grey Helvetica 15 pt
// when at least 50 x 50.
void DrawEmptyPanel(wxDC &dc, const wxRect &rect);
