// Sizes and places of the value-panel controls, as plain functions so that
// tests can check them without a display.
#pragma once

#include <functional>

#include <wx/gdicmn.h>
#include <wx/string.h>

// Measured width and height (pixels) of a text at a font size in points.
struct TextExtent {
    double width;
    double height;
};
using TextMeasure = std::function<TextExtent(double points)>;

// Lowers the size by 0.2 at least once, until the measured text is below
// both fractions of the rectangle or the size is 2 or less; the last size
// tried.
double FitFontSize(const TextMeasure &measure, double rect_width, double rect_height,
                   double start, double height_fraction, double width_fraction);
// A fitted size below floor is raised by a fifth of its gap to floor.
double RaiseSmallSize(double size, double floor);

// A value row asks for 1.0 of height for one line, lines - 0.5 for more.
double RowPreferredHeight(const wxString &value_text);

// Where a value row draws, for its rectangle (left, top, width, height).
struct RowLayout {
    wxRect caption;       // x + d, y, w / 2 - d, h with d = w / 40 + 5
    double caption_start; // start size of the caption's fit
    wxRect pie;           // disc of the pie indicator (empty without it)
    double value_x, value_width;  // value rectangle: x + b + w / 2, w / 2 - b
    double value_start;   // start size of the value's fit
};
RowLayout ComputeRowLayout(const wxRect &rect, double preferred_height, bool show_pie);
// Degrees of the pie's sector for a number, clamped to the range.
double PieSweep(double number, double minimum, double maximum);

// Where a gauge draws, for its drawing rectangle given as left, top,
// right, bottom (right and bottom exclusive, as a window's rectangle).
struct GaugeLayout {
    int x0, y0, width, height;  // the background
    int square;                 // S
    int scale_pen, alarm_pen;   // ws, wa
    wxRect arc;                 // ax, ay, aw, ah
    double caption_unit;        // u = W / 21
    bool draws_arcs;            // aw and ah at least 5
    bool draws_texts;           // aw above 20
};
struct GaugeStyle {
    int scale_width = 10;  // percent of the gauge size
    int alarm_width = 7;
    bool show_caption = false;
};
GaugeLayout ComputeGaugeLayout(int left, int top, int right, int bottom, const GaugeStyle &style);
// Degrees (clockwise from the x axis) of a value on a gauge's scale.
double GaugeValueToAngle(double value, double minimum, double maximum, int start_angle, int sweep);
// Size (points) of the gauge's value text: aw x 0.125 / f, times 7 / length
// for texts of more than 7 characters.
double GaugeValueFontSize(int arc_width, double screen_factor, size_t text_length);

// An empty value panel shows string 463 only when at least 50 x 50.
bool EmptyPanelShowsText(const wxSize &size);
