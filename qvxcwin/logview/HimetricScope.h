// Drawing in 0.01 mm with y growing upwards on any DC (window, bitmap or
// printer), as the log-data windows lay out their pictures. The DC keeps
// its own logical units (y down): the scope maps every place and size
// itself, so that texts are measured and drawn in the units the DC draws
// them in, on a window, in the preview and on a printer alike. A printout
// maps its DC to screen-sized units first (wxPrintout::MapScreenSizeToPage).
#pragma once

#include <wx/dc.h>
#include <wx/string.h>

class HimetricScope {
public:
    // area: in the DC's logical units; ppi: those units per inch.
    HimetricScope(wxDC &dc, const wxRect &area, const wxSize &ppi);
    HimetricScope(const HimetricScope &) = delete;
    HimetricScope &operator=(const HimetricScope &) = delete;

    wxDC &dc() { return m_dc; }
    // The area's size in 0.01 mm.
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // One logical unit of the DC (a pixel on screen) in 0.01 mm (at least 1).
    int PixelX() const { return m_pixel_x; }
    int PixelY() const { return m_pixel_y; }
    // A font of so many points.
    static wxFont Font(double points);

    // A place in 0.01 mm (y up from the area's bottom) on the DC.
    wxPoint At(int x, int y) const;
    // Size of a text in the current font, in 0.01 mm; tabs expand to stops
    // every eight average characters, line breaks start lines.
    wxSize TextSize(const wxString &text) const;
    // The height of a line of text, in 0.01 mm.
    int LineHeight() const;
    // A line of text with its top at y; tabs expanded.
    void DrawLine(const wxString &text, int x, int top);
    // Text turned to read downwards, its characters' tops to the right: its
    // line centred on x, its first character at y.
    void DrawDownwards(const wxString &text, int x, int y);
    // Lines and filled rectangles in the DC's pen and brush.
    void Line(int x1, int y1, int x2, int y2);
    void Rectangle(int left, int top, int right, int bottom);

private:
    int TabWidth() const;
    int Units(int logical_x) const;

    wxDC &m_dc;
    wxRect m_area;
    double m_k_x, m_k_y;  // logical units per 0.01 mm
    int m_width = 0, m_height = 0;
    int m_pixel_x = 1, m_pixel_y = 1;
};
