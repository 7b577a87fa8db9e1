// A dial gauge of a value panel: a 240-degree scale, an arc up to the
// value, optional alarm arcs with their limit texts, the value text in the
// middle and an optional caption above.
#pragma once

#include "qvxcwin/controls/CControlStaticBase.h"
#include "qvxcwin/controls/PanelGeometry.h"

class CControlGaugeValue : public CControlStaticBase {
public:
    void SetCaption(const wxString &text, bool show);
    void SetValue(const wxString &text, double number, bool no_value);
    void SetNumber(double number, bool no_value);
    void SetRange(double a, double b);
    void SetAlarmLimits(bool low_enabled, const wxString &low_text, double low_limit,
                        bool high_enabled, const wxString &high_text, double high_limit);
    void SetLowAlarm(bool alarm);
    void SetHighAlarm(bool alarm);
    void SetBkColor(const wxColour &c);
    void SetScaleColor(const wxColour &c);
    void SetValueColor(const wxColour &c);

    void Draw(wxGraphicsContext &gc, bool own) override;
    // Draws into a rectangle given as left, top, right, bottom (exclusive).
    void DrawAt(wxGraphicsContext &gc, int left, int top, int right, int bottom);

    double GetMinimum() const { return m_min; }
    double GetMaximum() const { return m_max; }
    const wxString &GetLowText() const { return m_low_text; }
    const wxString &GetHighText() const { return m_high_text; }
    double GetNumber() const { return m_number; }

    static const wxColour &ScaleColour() { return panel_colour::k_light_grey; }

private:
    void Changed();

    GaugeStyle m_style;
    wxString m_caption;
    wxString m_value = "---";
    wxString m_low_text, m_high_text;
    bool m_low_explicit = false, m_high_explicit = false;
    double m_number = 0;
    double m_min = 0, m_max = 100;
    bool m_no_value = true;
    double m_low = 0, m_high = 100;
    bool m_low_enabled = false, m_high_enabled = false;
    bool m_in_low = false, m_in_high = false;
    int m_sweep = 240, m_start = -210, m_end = 30;
    wxColour m_scale = panel_colour::k_light_grey;
    wxColour m_background = panel_colour::k_white;
    wxColour m_high_colour = panel_colour::k_red;
    wxColour m_low_colour = panel_colour::k_blue;
    wxColour m_value_colour = panel_colour::k_slate;
};
