// A value row of a value panel: a caption on the left half, a value (one
// or more lines, optionally after a pie indicator) on the right half.
#pragma once

#include "qvxcwin/controls/CControlStaticBase.h"

// Font sizes are cached between draws: m_fitted tells whether they still match the texts and the
// window size, and Draw renews them when they don't.
class CControlRowValue : public CControlStaticBase {
public:
    CControlRowValue();

    void SetCaption(const wxString &text, bool show);
    void SetValue(const wxString &text, double number, bool no_value);
    void SetNumber(double number, bool no_value);
    void SetAlarm(bool alarm);
    void SetShowPie(bool show);
    void SetBkColor(const wxColour &c);
    void SetPieColor(const wxColour &c);

    void Draw(wxGraphicsContext &gc, bool own) override;

    const wxString &GetValueText() const { return m_value; }
    // The last number that came with a value; a call with no_value set leaves it alone.
    double GetNumber() const { return m_number; }
    bool IsNoValue() const { return m_no_value; }
    bool AreSizesFitted() const { return m_fitted; }
    // Both sizes are 0 until a draw has measured the text in question, and may be stale while
    // AreSizesFitted is false.
    double GetCaptionSize() const { return m_caption_size; }
    double GetValueSize() const { return m_value_size; }

private:
    // Call this before Changed whenever something that affects the fitted sizes is altered.
    void Forget() { m_fitted = false; }
    void Changed();
    void OnSize(wxSizeEvent &event);

    wxString m_caption;
    bool m_show_caption = false;
    wxString m_value = "---";
    double m_number = 0;
    bool m_no_value = true;
    bool m_alarm = false;
    bool m_show_pie = false;
    // The range the number is measured against for the pie; no setter changes it.
    double m_pie_min = 0, m_pie_max = 100;
    wxColour m_background = panel_colour::k_white;
    wxColour m_pie = panel_colour::k_slate;
    wxColour m_text = panel_colour::k_slate;
    wxColour m_alarm_colour = panel_colour::k_red;
    wxColour m_pie_background = panel_colour::k_pale_grey;
    bool m_fitted = false;
    double m_caption_size = 0, m_value_size = 0;
};
