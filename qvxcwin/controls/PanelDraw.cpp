/*
 * Measures and draws text, filled rectangles and arcs on a wxGraphicsContext. Text calls Measure
 * for the height of the whole block, then places each line by itself. These helpers change the
 * context's font, pen or brush and do not restore them, so a caller must set its own before
 * drawing further.
 */
#include "qvxcwin/controls/PanelDraw.h"

#include <cmath>

#include <wx/brush.h>
#include <wx/pen.h>

#include <wx/tokenzr.h>

namespace panel_draw {

wxFont Helvetica(double points) {
    // The lower limit keeps the font size positive whatever size is asked for.
    return wxFont(wxFontInfo(points > 0.1 ? points : 0.1).FaceName("Helvetica"));
}

TextExtent Measure(wxGraphicsContext &gc, const wxString &text, double points) {
    gc.SetFont(gc.CreateFont(Helvetica(points), *wxBLACK));
    double width = 0, height = 0;
    wxArrayString lines = wxStringTokenize(text, "\n", wxTOKEN_RET_EMPTY_ALL);
    if (lines.empty()) lines.push_back(wxString());
    for (const wxString &line : lines) {
        double w = 0, h = 0;
        // An empty line is measured as a space, so it takes up height but adds no width.
        gc.GetTextExtent(line.empty() ? wxString(" ") : line, &w, &h);
        width = std::max(width, line.empty() ? 0.0 : w);
        height += h;
    }
    return {width, height};
}

TextMeasure Measurer(wxGraphicsContext &gc, const wxString &text) {
    // The text is copied but the context is held by reference, so the returned function must not
    // outlive the context.
    return [&gc, text](double points) { return Measure(gc, text, points); };
}

void Text(wxGraphicsContext &gc, const wxString &text, double points, const wxColour &colour,
          const wxRect2DDouble &rect, Align horizontal, Align vertical) {
    TextExtent total = Measure(gc, text, points);
    // Measure has left a black font in the context, so the coloured one must be set after it.
    gc.SetFont(gc.CreateFont(Helvetica(points), colour));
    double y = rect.m_y;
    // A block 20 high in a rectangle 50 high starts 15 below its top. A block taller than the
    // rectangle starts above it, as nothing is clipped here.
    if (vertical == Align::Centre) y += (rect.m_height - total.height) / 2;
    if (vertical == Align::Far) y += rect.m_height - total.height;
    wxArrayString lines = wxStringTokenize(text, "\n", wxTOKEN_RET_EMPTY_ALL);
    for (const wxString &line : lines) {
        double w = 0, h = 0;
        gc.GetTextExtent(line.empty() ? wxString(" ") : line, &w, &h);
        double x = rect.m_x;
        if (horizontal == Align::Centre) x += (rect.m_width - w) / 2;
        if (horizontal == Align::Far) x += rect.m_width - w;
        if (!line.empty()) gc.DrawText(line, x, y);
        y += h;
    }
}

void FillRect(wxGraphicsContext &gc, const wxRect2DDouble &rect, const wxColour &colour) {
    gc.SetPen(*wxTRANSPARENT_PEN);
    gc.SetBrush(gc.CreateBrush(wxBrush(colour)));
    gc.DrawRectangle(rect.m_x, rect.m_y, rect.m_width, rect.m_height);
}

void Arc(wxGraphicsContext &gc, const wxRect2DDouble &rect, double start, double sweep,
         const wxColour &colour, double pen_width) {
    if (sweep == 0) return;
    wxGraphicsPath path = gc.CreatePath();
    const double cx = rect.m_x + rect.m_width / 2, cy = rect.m_y + rect.m_height / 2;
    // The smaller side sets the radius, so the arc stays circular in an oblong rectangle.
    const double r = std::min(rect.m_width, rect.m_height) / 2;
    const double a0 = start * M_PI / 180, a1 = (start + sweep) * M_PI / 180;
    path.AddArc(cx, cy, r, a0, a1, sweep > 0);
    gc.SetBrush(*wxTRANSPARENT_BRUSH);
    // Butt caps end the stroke at its angles; other caps would lengthen the arc by part of the pen
    // width.
    gc.SetPen(gc.CreatePen(wxGraphicsPenInfo(colour).Width(pen_width).Cap(wxCAP_BUTT)));
    gc.StrokePath(path);
}

}  // namespace panel_draw
