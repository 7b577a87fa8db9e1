/*
 * Keeps the state of a dial gauge and paints it into a graphics context that the caller supplies.
 * The setters store their input and end in Changed, which asks for a repaint; all but the colour
 * setters first check whether anything differs. Draw only picks the rectangle, and DrawAt paints
 * it from the geometry that ComputeGaugeLayout returns. The order of painting matters there, since
 * later arcs and texts lie over earlier ones.
 */
#include "qvxcwin/controls/CControlGaugeValue.h"

#include <algorithm>

#include "qvxcwin/controls/PanelDraw.h"
#include "qvxcwin/controls/TextFormat.h"

namespace pd = panel_draw;

// Setters may run before the window is created; the state is then only stored and shows at the
// first draw.
void CControlGaugeValue::Changed() {
    if (GetHandle() != nullptr) Refresh();
}

void CControlGaugeValue::SetCaption(const wxString &text, bool show) {
    if (text == m_caption && show == m_style.show_caption) return;
    m_caption = text;
    m_style.show_caption = show;
    Changed();
}

void CControlGaugeValue::SetValue(const wxString &text, double number, bool no_value) {
    if (text == m_value && number == m_number && no_value == m_no_value) return;
    m_value = text;
    // The arc shows the number whatever the no-value flag says.
    m_number = number;
    m_no_value = no_value;
    Changed();
}

void CControlGaugeValue::SetNumber(double number, bool no_value) {
    SetValue(FormatShortNumber(number), number, no_value);
}

void CControlGaugeValue::SetRange(double a, double b) {
    // The bounds may come in either order, and equal ones are widened by one each way: 5 and 5
    // become 4 to 6.
    double lo = std::min(a, b), hi = std::max(a, b);
    if (lo == hi) {
        lo -= 1;
        hi += 1;
    }
    if (lo == m_min && hi == m_max) return;
    m_min = lo;
    m_max = hi;
    Changed();
}

void CControlGaugeValue::SetAlarmLimits(bool low_enabled, const wxString &low_text, double low_limit,
                                        bool high_enabled, const wxString &high_text,
                                        double high_limit) {
    // The comparison has to come before the assignments below, which overwrite the old state.
    bool changed = low_enabled != m_low_enabled || high_enabled != m_high_enabled ||
                   low_limit != m_low || high_limit != m_high;
    // An empty text stands for the limit itself.
    wxString low = low_text.empty() ? FormatShortNumber(low_limit) : low_text;
    wxString high = high_text.empty() ? FormatShortNumber(high_limit) : high_text;
    if (!low_text.empty() && low != m_low_text) changed = true;
    if (!high_text.empty() && high != m_high_text) changed = true;
    m_low_text = low;
    m_high_text = high;
    m_low_enabled = low_enabled;
    m_high_enabled = high_enabled;
    m_low = low_limit;
    m_high = high_limit;
    if (changed) Changed();
}

// The alarm state is the caller's to set. It is not derived from the number and the limits, and it
// decides only the colour of the value text.
void CControlGaugeValue::SetLowAlarm(bool alarm) {
    if (alarm == m_in_low) return;
    m_in_low = alarm;
    Changed();
}

void CControlGaugeValue::SetHighAlarm(bool alarm) {
    if (alarm == m_in_high) return;
    m_in_high = alarm;
    Changed();
}

void CControlGaugeValue::SetBkColor(const wxColour &c) {
    m_background = Opaque(c);
    Changed();
}

void CControlGaugeValue::SetScaleColor(const wxColour &c) {
    m_scale = Opaque(c);
    Changed();
}

void CControlGaugeValue::SetValueColor(const wxColour &c) {
    m_value_colour = Opaque(c);
    Changed();
}

void CControlGaugeValue::Draw(wxGraphicsContext &gc, bool own) {
    const wxRect r = GetDrawRect(own);
    DrawAt(gc, r.x, r.y, r.x + r.width, r.y + r.height);
}

void CControlGaugeValue::DrawAt(wxGraphicsContext &gc, int left, int top, int right, int bottom) {
    const GaugeLayout g = ComputeGaugeLayout(left, top, right, bottom, m_style);
    pd::FillRect(gc, wxRect2DDouble(g.x0, g.y0, g.width, g.height), m_background);
    // Without a usable range or room for arcs the gauge stays plain background, with neither texts
    // nor caption.
    if (m_min >= m_max || !g.draws_arcs) return;

    auto angle = [this](double v) { return GaugeValueToAngle(v, m_min, m_max, m_start, m_sweep); };
    const wxRect2DDouble arc(g.arc.x, g.arc.y, g.arc.width, g.arc.height);
    if (!m_no_value) {
        const double wa = g.alarm_pen;
        // The alarm arcs lie one pen width inside the scale. With a pen of 4 and an arc box 100
        // wide, the inner box starts 4 further in and is 100 - 7 = 93 wide.
        const wxRect2DDouble inner(arc.m_x + wa, arc.m_y + wa, arc.m_width - (2 * wa - 1),
                                   arc.m_height - (2 * wa - 1));
        if (m_high_enabled) pd::Arc(gc, inner, angle(m_high), m_end - angle(m_high), m_high_colour, wa);
        // The negative sweep runs from the limit back to the start of the scale: a limit at angle
        // -150 gives -210 + 150 = -60.
        if (m_low_enabled) pd::Arc(gc, inner, angle(m_low), m_start - angle(m_low), m_low_colour, wa);
    }
    pd::Arc(gc, arc, angle(m_max), m_start - angle(m_max), m_scale, g.scale_pen);
    // Uses the same box and pen as the scale arc, so it must come second to cover the scale up to
    // the value.
    pd::Arc(gc, arc, angle(m_number), m_start - angle(m_number), m_value_colour, g.scale_pen);

    double dpi = 0, dpi_y = 0;
    gc.GetDPI(&dpi, &dpi_y);
    // Resolution relative to 96 dpi, for example 1.5 at 144; a context that reports 0 counts as
    // 96.
    const double f = dpi > 0 ? dpi / 96.0 : 1.0;
    const int aw = g.arc.width, ah = g.arc.height, ax = g.arc.x, ay = g.arc.y;
    if (g.draws_texts) {
        const wxString text = m_no_value ? wxString("?") : m_value;
        const double fv = GaugeValueFontSize(aw, f, text.length());
        // The high alarm wins when both are set.
        const wxColour &ink = m_in_high ? m_high_colour : m_in_low ? m_low_colour : m_value_colour;
        const bool limits = m_low_enabled || m_high_enabled;
        // With a limit enabled the value moves up into the second quarter of the arc box, which
        // frees the lower half for the limit texts.
        wxRect2DDouble value_rect(ax, limits ? ay + ah * 0.25 : ay, aw, limits ? ah * 0.25 : ah);
        pd::Text(gc, text, fv, ink, value_rect, pd::Align::Centre, pd::Align::Centre);

        // The integer division makes an arc 200 wide give 16 before f is divided out. Beyond 11
        // characters the size shrinks in proportion, so 22 characters halve it, and both texts
        // share the size that the longer one needs.
        double fl = (aw / 12) / f;
        size_t longest = std::max(m_low_text.length(), m_high_text.length());
        if (longest > 11) fl *= 11.0 / static_cast<double>(longest);
        const double line = 1.5 * fl * f;
        if (m_high_enabled && !m_no_value) {
            // With both limits enabled the high text takes the line just below the middle and the
            // low text the line under it. A single limit is shifted by half a line and lands in
            // the same place whichever it is: with a line of 24, its top is 12 below the middle.
            double y = ay + ah * 0.5 + (m_low_enabled ? 0 : 0.75 * fl * f);
            pd::Text(gc, m_high_text, fl, m_high_colour, wxRect2DDouble(ax, y, aw, line),
                     pd::Align::Centre, pd::Align::Centre);
        }
        if (m_low_enabled && !m_no_value) {
            double y = ay + ah * 0.5 + line - (m_high_enabled ? 0 : 0.75 * fl * f);
            pd::Text(gc, m_low_text, fl, m_low_colour, wxRect2DDouble(ax, y, aw, line),
                     pd::Align::Centre, pd::Align::Centre);
        }
    }
    if (m_style.show_caption) {
        const double u = g.caption_unit;
        wxRect2DDouble rect(g.x0, g.y0 + 0.5 * u, g.width, 1.5 * u * f);
        double size = RaiseSmallSize(
            FitFontSize(pd::Measurer(gc, m_caption), rect.m_width, rect.m_height, u / f, 0.95, 0.95), 3);
        pd::Text(gc, m_caption, size, m_value_colour, rect, pd::Align::Centre, pd::Align::Far);
    }
}
