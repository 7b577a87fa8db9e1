/*
 * Converts between 0.01 mm with y upwards and a DC's logical units with y downwards, and draws
 * text, lines and rectangles through that conversion. The constructor derives one scale per axis
 * from the resolution; At uses them for places, while the measuring methods divide by them to get
 * back to 0.01 mm. Text is measured in whatever font the DC holds, so the caller sets the font
 * before measuring or drawing.
 */
#include "qvxcwin/logview/HimetricScope.h"

#include <wx/tokenzr.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kUnitsPerInch = 2540.0;

}  // namespace

HimetricScope::HimetricScope(wxDC &dc, const wxRect &area, const wxSize &ppi)
    : m_dc(dc),
      m_area(area),
      m_k_x(std::max(1, ppi.x) / kUnitsPerInch),
      m_k_y(std::max(1, ppi.y) / kUnitsPerInch) {
    m_width = static_cast<int>(area.width / m_k_x);
    m_height = static_cast<int>(area.height / m_k_y);
    m_pixel_x = std::max(1, static_cast<int>(std::lround(1 / m_k_x)));
    m_pixel_y = std::max(1, static_cast<int>(std::lround(1 / m_k_y)));
}

wxFont HimetricScope::Font(double points) {
    wxFont font(wxFontInfo(10).Family(wxFONTFAMILY_SWISS));
    font.SetFractionalPointSize(points);
    return font;
}

wxPoint HimetricScope::At(int x, int y) const {
    return wxPoint(m_area.x + static_cast<int>(std::lround(x * m_k_x)),
                   m_area.GetBottom() + 1 - static_cast<int>(std::lround(y * m_k_y)));
}

int HimetricScope::Units(int logical_x) const { return static_cast<int>(std::lround(logical_x / m_k_x)); }

int HimetricScope::TabWidth() const { return std::max(1, 8 * m_dc.GetCharWidth()); }

int HimetricScope::LineHeight() const { return static_cast<int>(std::lround(m_dc.GetCharHeight() / m_k_y)); }

wxSize HimetricScope::TextSize(const wxString &text) const {
    int width = 0, lines = 0;
    for (const wxString &line : wxStringTokenize(text, "\n", wxTOKEN_RET_EMPTY_ALL)) {
        int x = 0;
        const wxArrayString parts = wxStringTokenize(line, "\t", wxTOKEN_RET_EMPTY_ALL);
        for (size_t i = 0; i < parts.size(); i++) {
            // A tab moves to the next stop even from a stop: with stops every 56 units, both 56
            // and 60 go to 112.
            if (i > 0) x = (x / TabWidth() + 1) * TabWidth();
            x += m_dc.GetTextExtent(parts[i]).x;
        }
        width = std::max(width, x);
        lines++;
    }
    // An empty text is a line high, as the platform measures it (an
    // empty display mask still spaces the axis values by a line).
    lines = std::max(lines, 1);
    return wxSize(Units(width), static_cast<int>(std::lround(lines * m_dc.GetCharHeight() / m_k_y)));
}

void HimetricScope::DrawLine(const wxString &text, int x, int top) {
    const wxPoint at = At(x, top);
    int dx = 0;
    const wxArrayString parts = wxStringTokenize(text, "\t", wxTOKEN_RET_EMPTY_ALL);
    for (size_t i = 0; i < parts.size(); i++) {
        // These are the same stops as in TextSize, so the drawn text is as wide as the measured
        // one.
        if (i > 0) dx = (dx / TabWidth() + 1) * TabWidth();
        m_dc.DrawText(parts[i], at.x + dx, at.y);
        dx += m_dc.GetTextExtent(parts[i]).x;
    }
}

void HimetricScope::DrawDownwards(const wxString &text, int x, int y) {
    // Turned a quarter clockwise about its top-left corner, a line's box
    // lies left of that corner: the corner goes half a line right of x.
    const wxPoint at = At(x, y);
    m_dc.DrawRotatedText(text, at.x + m_dc.GetCharHeight() / 2, at.y, 270);
}

void HimetricScope::Line(int x1, int y1, int x2, int y2) { m_dc.DrawLine(At(x1, y1), At(x2, y2)); }

void HimetricScope::Rectangle(int left, int top, int right, int bottom) {
    const wxPoint a = At(left, top), b = At(right, bottom);
    // Since y is flipped, min and max sort the corners. This wxRect constructor includes both
    // corners, hence the - 1: edges at 10 and 30 give a width of 20.
    m_dc.DrawRectangle(wxRect(wxPoint(std::min(a.x, b.x), std::min(a.y, b.y)),
                              wxPoint(std::max(a.x, b.x) - 1, std::max(a.y, b.y) - 1)));
}
