// A value display of a device: bold text on its own colours, a tooltip,
// and an alarm mode in which text and background blink.
#pragma once

#include "qvxcwin/controls/CColorStaticST.h"

class CDeviceDisplay : public CColorStaticST {
public:
    CDeviceDisplay(wxWindow *parent, wxWindowID id, const wxString &label = wxString(),
                   const wxPoint &pos = wxDefaultPosition, const wxSize &size = wxDefaultSize,
                   long style = wxALIGN_LEFT);

    void SetColors(const wxColour &text, const wxColour &background, const wxColour &text_blink0,
                   const wxColour &background_blink0, const wxColour &text_blink1, const wxColour &background_blink1);
    // The system's button text and face colours everywhere.
    void ResetColors();
    void ApplyColors();
    void SetAlarm(bool alarm);
    bool IsAlarm() const { return m_alarm; }
    // alarm: the tip during an alarm; null: the normal one.
    void SetToolTips(const wxString &normal, const wxString *alarm = nullptr);
    void UpdateToolTip();
    // No text, no alarm.
    void Clear();
    using CColorStaticST::Enable;
    // recolour: enabling brings the stored colours back; disabling clears
    // the display and shows the system's colours.
    void Enable(bool enable, bool recolour);
    void SetBoldFont(bool bold);

private:
    bool m_alarm = false;
    wxColour m_text{255, 255, 0};
    wxColour m_background{0, 0, 0};
    wxColour m_text_blink[2] = {wxColour(255, 255, 255), wxColour(128, 0, 0)};
    wxColour m_background_blink[2] = {wxColour(255, 0, 0), wxColour(128, 0, 0)};
    wxString m_tip, m_alarm_tip;
};
