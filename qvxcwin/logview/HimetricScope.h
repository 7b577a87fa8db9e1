// Drawing in 0.01 mm with y growing upwards on any DC (window, bitmap or
// printer), as the log-data windows lay out their pictures: a user scale
// from the resolution of the DC's logical units, added to the scale it
// has, the origin at the bottom-left of an area. A printout maps its DC to
// screen-sized units first (wxPrintout::MapScreenSizeToPage), so that the
// preview and the paper scale alike. The DC's scale, axes and origin come
// back when the scope ends.
#pragma once

#include <wx/dc.h>
#include <wx/string.h>

class HimetricScope {
public:
    // area: in the DC's current logical units; ppi: those units per inch.
    HimetricScope(wxDC &dc, const wxRect &area, const wxSize &ppi);
    ~HimetricScope();
    HimetricScope(const HimetricScope &) = delete;
    HimetricScope &operator=(const HimetricScope &) = delete;

    wxDC &dc() { return m_dc; }
    // The area's size in 0.01 mm.
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // One device pixel in 0.01 mm (at least 1).
    int PixelX() const { return m_pixel_x; }
    int PixelY() const { return m_pixel_y; }
    // A font of so many points as the device shows it.
    wxFont Font(double points) const;

    // Size of a text in the current font; tabs expand to stops every eight
    // average characters, line breaks start lines.
    wxSize TextSize(const wxString &text) const;
    // A line of text with its top at y; tabs expanded.
    void DrawLine(const wxString &text, int x, int top);
    // Text turned to read downwards: its first character at (x, y), its
    // characters' tops to the right.
    void DrawDownwards(const wxString &text, int x, int y);

private:
    int TabWidth() const;

    wxDC &m_dc;
    double m_factor_x, m_factor_y;
    double m_old_scale_x = 1, m_old_scale_y = 1;
    wxPoint m_old_origin;
    int m_width = 0, m_height = 0;
    int m_pixel_x = 1, m_pixel_y = 1;
};
