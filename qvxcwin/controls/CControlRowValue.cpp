/*
 * Holds the texts and state of a value row and draws them at font sizes fitted to the row. Fitting
 * needs a graphics context, so it happens in Draw and the result is kept until Forget discards it.
 * The setters of texts, number, alarm and pie call Forget and then Changed, while the colour
 * setters only repaint. A new window size also discards the fitted sizes.
 */
#include "qvxcwin/controls/CControlRowValue.h"

#include <cmath>

#include <wx/brush.h>

#include "qvxcwin/controls/PanelDraw.h"
#include "qvxcwin/controls/TextFormat.h"

namespace pd = panel_draw;

CControlRowValue::CControlRowValue() { Bind(wxEVT_SIZE, &CControlRowValue::OnSize, this); }

void CControlRowValue::Changed() {
    if (GetHandle() != nullptr) Refresh();
}

void CControlRowValue::SetCaption(const wxString &text, bool show) {
    if (text == m_caption && show == m_show_caption) return;
    m_caption = text;
    m_show_caption = show;
    Forget();
    Changed();
}

void CControlRowValue::SetValue(const wxString &text, double number, bool no_value) {
    bool changed = false;
    if (text != m_value) {
        m_value = text;
        Forget();
        changed = true;
    }
    // Taken from the text, before the repaint is requested, because Draw passes this height to
    // ComputeRowLayout. The base class also hands it out through GetPreferredSize.
    m_preferred_height = RowPreferredHeight(m_value);
    if (no_value != m_no_value) {
        m_no_value = no_value;
        Forget();
        changed = true;
    }
    // While there is no value the stored number stays as it was.
    if (!no_value && number != m_number) {
        m_number = number;
        Forget();
        changed = true;
    }
    if (changed) Changed();
}

void CControlRowValue::SetNumber(double number, bool no_value) {
    SetValue(FormatShortNumber(number), number, no_value);
}

void CControlRowValue::SetAlarm(bool alarm) {
    if (alarm == m_alarm) return;
    m_alarm = alarm;
    Forget();
    Changed();
}

void CControlRowValue::SetShowPie(bool show) {
    if (show == m_show_pie) return;
    m_show_pie = show;
    Forget();
    Changed();
}

void CControlRowValue::SetBkColor(const wxColour &c) {
    m_background = Opaque(c);
    Changed();
}

void CControlRowValue::SetPieColor(const wxColour &c) {
    m_pie = Opaque(c);
    Changed();
}

void CControlRowValue::OnSize(wxSizeEvent &event) {
    Forget();
    // Skipping lets other size handlers and the default processing still see the event.
    event.Skip();
}

void CControlRowValue::Draw(wxGraphicsContext &gc, bool own) {
    const wxRect r = GetDrawRect(own);
    pd::FillRect(gc, wxRect2DDouble(r.x, r.y, r.width, r.height), m_background);
    const RowLayout l = ComputeRowLayout(r, m_preferred_height, m_show_pie);
    const wxColour &ink = m_alarm ? m_alarm_colour : m_text;

    if (m_show_caption && !m_caption.empty()) {
        if (!m_fitted) {
            m_caption_size = RaiseSmallSize(
                FitFontSize(pd::Measurer(gc, m_caption), l.caption.width, l.caption.height,
                            l.caption_start, 0.85, 0.9),
                10);
        }
        // A text whose fitted size is 2 or less is left out.
        if (m_caption_size > 2)
            pd::Text(gc, m_caption, std::floor(m_caption_size), ink,
                     wxRect2DDouble(l.caption.x, l.caption.y, l.caption.width, l.caption.height),
                     pd::Align::Near, pd::Align::Centre);
    }
    if (!m_no_value) {
        if (m_show_pie) {
            gc.SetPen(*wxTRANSPARENT_PEN);
            gc.SetBrush(gc.CreateBrush(wxBrush(m_pie_background)));
            gc.DrawEllipse(l.pie.x, l.pie.y, l.pie.width, l.pie.height);
            // The pie starts at twelve o'clock (-90 degrees) and grows clockwise, so a sweep of 90
            // ends at three o'clock. With no sweep only the background disc shows.
            double sweep = PieSweep(m_number, m_pie_min, m_pie_max);
            if (sweep > 0) {
                wxGraphicsPath path = gc.CreatePath();
                const double cx = l.pie.x + l.pie.width / 2.0, cy = l.pie.y + l.pie.height / 2.0;
                path.MoveToPoint(cx, cy);
                path.AddArc(cx, cy, l.pie.width / 2.0, -M_PI / 2, (-90 + sweep) * M_PI / 180, true);
                path.CloseSubpath();
                gc.SetBrush(gc.CreateBrush(wxBrush(m_pie)));
                gc.FillPath(path);
            }
        }
        // The value is fitted to the full row height, since it may have several lines.
        if (!m_fitted) {
            m_value_size = RaiseSmallSize(FitFontSize(pd::Measurer(gc, m_value), l.value_width, r.height,
                                                      l.value_start, 0.85, 0.9),
                                          10);
        }
        if (m_value_size > 2)
            pd::Text(gc, m_value, m_value_size, ink,
                     wxRect2DDouble(l.value_x, r.y, l.value_width, r.height), pd::Align::Near,
                     pd::Align::Centre);
    }
    // Set even when the caption or value was not drawn and so not measured. This works because the
    // setters that make such a part appear call Forget; a new setter that shows, hides or resizes
    // a text must do the same.
    m_fitted = true;
}
