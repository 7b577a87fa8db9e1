#include "qvxcwin/logview/HimetricScope.h"

#include <wx/tokenzr.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kUnitsPerInch = 2540.0;

}  // namespace

HimetricScope::HimetricScope(wxDC &dc, const wxRect &area, const wxSize &ppi)
    : m_dc(dc),
      m_factor_x(std::max(1, ppi.x) / kUnitsPerInch),
      m_factor_y(std::max(1, ppi.y) / kUnitsPerInch) {
    dc.GetUserScale(&m_old_scale_x, &m_old_scale_y);
    m_old_origin = dc.GetDeviceOrigin();
    const wxPoint corner(dc.LogicalToDeviceX(area.x), dc.LogicalToDeviceY(area.y + area.height));
    dc.SetUserScale(m_old_scale_x * m_factor_x, m_old_scale_y * m_factor_y);
    dc.SetAxisOrientation(true, true);
    dc.SetDeviceOrigin(corner.x, corner.y);
    m_width = static_cast<int>(area.width / m_factor_x);
    m_height = static_cast<int>(area.height / m_factor_y);
    m_pixel_x = std::max(1, static_cast<int>(std::lround(1 / (m_old_scale_x * m_factor_x))));
    m_pixel_y = std::max(1, static_cast<int>(std::lround(1 / (m_old_scale_y * m_factor_y))));
}

HimetricScope::~HimetricScope() {
    m_dc.SetAxisOrientation(true, false);
    m_dc.SetUserScale(m_old_scale_x, m_old_scale_y);
    m_dc.SetDeviceOrigin(m_old_origin.x, m_old_origin.y);
}

wxFont HimetricScope::Font(double points) const {
    // The user scale shrinks fonts as it shrinks everything else.
    wxFont font(wxFontInfo(10).Family(wxFONTFAMILY_SWISS));
    font.SetFractionalPointSize(points / m_factor_y);
    return font;
}

int HimetricScope::TabWidth() const { return std::max(1, 8 * m_dc.GetCharWidth()); }

wxSize HimetricScope::TextSize(const wxString &text) const {
    wxSize size(0, 0);
    const wxArrayString lines = wxStringTokenize(text, "\n", wxTOKEN_RET_EMPTY_ALL);
    const int line_height = m_dc.GetCharHeight();
    for (const wxString &line : lines) {
        int x = 0;
        const wxArrayString parts = wxStringTokenize(line, "\t", wxTOKEN_RET_EMPTY_ALL);
        for (size_t i = 0; i < parts.size(); i++) {
            if (i > 0) x = (x / TabWidth() + 1) * TabWidth();
            x += m_dc.GetTextExtent(parts[i]).x;
        }
        size.x = std::max(size.x, x);
        size.y += line_height;
    }
    return size;
}

void HimetricScope::DrawLine(const wxString &text, int x, int top) {
    // On an upward y axis a text's box runs up from the point given.
    const int h = m_dc.GetCharHeight();
    int at = 0;
    const wxArrayString parts = wxStringTokenize(text, "\t", wxTOKEN_RET_EMPTY_ALL);
    for (size_t i = 0; i < parts.size(); i++) {
        if (i > 0) at = (at / TabWidth() + 1) * TabWidth();
        m_dc.DrawText(parts[i], x + at, top - h);
        at += m_dc.GetTextExtent(parts[i]).x;
    }
}

void HimetricScope::DrawDownwards(const wxString &text, int x, int y) {
    // With the y axis turned up, 90 degrees reads downwards.
    m_dc.DrawRotatedText(text, x, y, 90);
}
