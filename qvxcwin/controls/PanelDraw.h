// Text helpers of the value-panel controls (Helvetica, sizes in points).
#pragma once

#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/graphics.h>
#include <wx/string.h>

#include "qvxcwin/controls/PanelGeometry.h"

namespace panel_draw {

wxFont Helvetica(double points);
TextExtent Measure(wxGraphicsContext &gc, const wxString &text, double points);
TextMeasure Measurer(wxGraphicsContext &gc, const wxString &text);

enum class Align { Near, Centre, Far };
void Text(wxGraphicsContext &gc, const wxString &text, double points, const wxColour &colour,
          const wxRect2DDouble &rect, Align horizontal, Align vertical);
void FillRect(wxGraphicsContext &gc, const wxRect2DDouble &rect, const wxColour &colour);
// An arc of a circle's rectangle from start (degrees, clockwise from the
// x axis) over sweep degrees (negative: the other way).
void Arc(wxGraphicsContext &gc, const wxRect2DDouble &rect, double start, double sweep,
         const wxColour &colour, double pen_width);

}  // namespace panel_draw
