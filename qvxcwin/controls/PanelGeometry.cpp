/*
 * Computes font sizes, row layouts, and gauge positions and angles without drawing anything. Text
 * sizes come in through a TextMeasure function, so the fitting needs no graphics context. The
 * results depend only on the arguments, apart from what that function returns.
 */
#include "qvxcwin/controls/PanelGeometry.h"

#include <algorithm>

#include <wx/tokenzr.h>

// Steps down by 0.2 until the text is strictly smaller than both limits. The start size itself is
// never tried: from 12 the first attempt is 11.8. When nothing fits, the loop ends at about 2, and
// that size is returned although the text is too large.
double FitFontSize(const TextMeasure &measure, double rect_width, double rect_height,
                   double start, double height_fraction, double width_fraction) {
    double size = start;
    do {
        size -= 0.2;
        TextExtent e = measure(size);
        if (e.height < height_fraction * rect_height && e.width < width_fraction * rect_width) break;
    } while (size > 2);
    return size;
}

double RaiseSmallSize(double size, double floor) {
    // Closes a fifth of the gap: size 5 with floor 10 becomes 6.
    return size < floor ? size + (floor - size) / 5 : size;
}

double RowPreferredHeight(const wxString &value_text) {
    size_t lines = 1 + static_cast<size_t>(value_text.Freq('\n'));
    return lines <= 1 ? 1.0 : static_cast<double>(lines) - 0.5;
}

RowLayout ComputeRowLayout(const wxRect &r, double preferred_height, bool show_pie) {
    RowLayout l{};
    const int x = r.x, y = r.y, w = r.width, h = r.height;
    const int d = w / 40 + 5;
    l.caption = wxRect(x + d, y, w / 2 - d, h);
    double q = h / (preferred_height > 0 ? preferred_height : 1.0);
    l.caption_start = q * 0.5;
    if (h > 25) l.caption_start -= (q - 25) / 3;
    double b = 0;
    if (show_pie) {
        // For a row 200 wide and 20 high the pie is 16 across and starts 102 from the left. The
        // value then starts at 123.8 and is 76.2 wide, ending at the row's right edge.
        const int p = h - (2 * h) / 10;
        l.pie = wxRect(x + w / 2 + h / 10, y + h / 10, p, p);
        b = p * 1.3 + 3;
    }
    l.value_x = x + b + w * 0.5;
    l.value_width = w * 0.5 - b;
    l.value_start = h * 0.5 + 1;
    return l;
}

double PieSweep(double number, double minimum, double maximum) {
    // An empty range would divide by zero, and clamp needs its limits in order. Otherwise 30 in 0
    // to 120 gives 90 degrees.
    if (maximum <= minimum) return 0;
    double v = std::clamp(number, minimum, maximum);
    return (v - minimum) / (maximum - minimum) * 360.0;
}

GaugeLayout ComputeGaugeLayout(int left, int top, int right, int bottom, const GaugeStyle &style) {
    GaugeLayout g{};
    g.x0 = left - 1;
    g.y0 = top - 1;
    g.width = right - left + 1;
    g.height = bottom - top + 1;
    const int W = g.width, H = g.height;
    const int S = std::min(W, H);
    int sx = g.x0, sy = g.y0;
    // The square is centred along the longer side: 200 by 100 puts it 50 from the left.
    if (W > H) sx = g.x0 + W / 2 - H / 2;
    if (H > W) sy = g.y0 + H / 2 - W / 2;
    g.square = S;
    g.scale_pen = std::max(1, style.scale_width * S / 100);
    g.alarm_pen = std::max(1, style.alarm_width * S / 100);
    int ax = sx + 1 + g.scale_pen / 2, ay = sy + 1 + g.scale_pen / 2;
    int aw = S - g.scale_pen - 2, ah = aw;
    const int m = aw / 30 + g.scale_pen / 2;
    // Keeps a margin for the pen. A 100 by 100 gauge with a scale pen of 10 has ax 6 from the
    // left, aw 88 and m 7, so the arc moves in by 1 and shrinks to 86.
    if (ax < g.x0 + m) {
        int d = g.x0 + m - ax;
        ax += d;
        ay += d;
        aw -= 2 * d;
        ah -= 2 * d;
    }
    g.caption_unit = W / 21.0;
    // The caption takes 3.5 units, a sixth of the width; the arc moves down below it but keeps its
    // size.
    if (style.show_caption && g.y0 + 3.5 * g.caption_unit > ay)
        ay = static_cast<int>(g.y0 + 3.5 * g.caption_unit);
    g.arc = wxRect(ax, ay, aw, ah);
    g.draws_arcs = aw >= 5 && ah >= 5;
    g.draws_texts = g.draws_arcs && aw > 20;
    return g;
}

double GaugeValueToAngle(double value, double minimum, double maximum, int start_angle, int sweep) {
    if (maximum <= minimum) return start_angle;
    // Values outside the range stop at the ends. With start 135 and sweep 270, 50 in 0 to 100
    // gives 270.
    return start_angle + sweep * (std::clamp(value, minimum, maximum) - minimum) / (maximum - minimum);
}

double GaugeValueFontSize(int arc_width, double screen_factor, size_t text_length) {
    double f = screen_factor > 0 ? screen_factor : 1.0;
    double size = arc_width * 0.125 / f;
    // Longer texts shrink in proportion: an arc 160 wide with factor 1 gives 20, and 14 characters
    // halve it to 10.
    if (text_length > 7) size *= 7.0 / static_cast<double>(text_length);
    return size;
}

bool EmptyPanelShowsText(const wxSize &size) { return size.x >= 50 && size.y >= 50; }
