/*
 * Keeps the colours, the two tooltip texts and the alarm flag of a display, and pushes them to the
 * blinking base control. Setters store first and then call ApplyColors or UpdateToolTip, so the
 * stored values stay the reference while a disabled display shows the system's colours.
 */
#include "qvxcwin/devices/framework/CDeviceDisplay.h"

#include <wx/settings.h>

CDeviceDisplay::CDeviceDisplay(wxWindow *parent, wxWindowID id, const wxString &label, const wxPoint &pos,
                               const wxSize &size, long style)
    : CColorStaticST(parent, id, label, pos, size, style) {
    ApplyColors();
    SetBoldFont(true);
    UpdateToolTip();
}

void CDeviceDisplay::SetColors(const wxColour &text, const wxColour &background, const wxColour &text_blink0,
                               const wxColour &background_blink0, const wxColour &text_blink1,
                               const wxColour &background_blink1) {
    m_text = text;
    m_background = background;
    m_text_blink[0] = text_blink0;
    m_background_blink[0] = background_blink0;
    m_text_blink[1] = text_blink1;
    m_background_blink[1] = background_blink1;
    ApplyColors();
}

void CDeviceDisplay::ResetColors() {
    const wxColour text = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT);
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    m_text = m_text_blink[0] = m_text_blink[1] = text;
    m_background = m_background_blink[0] = m_background_blink[1] = face;
    ApplyColors();
}

void CDeviceDisplay::ApplyColors() {
    SetTextColor(m_text);
    SetBkColor(m_background);
    SetTextBlinkColors(m_text_blink[0], m_text_blink[1]);
    SetBkBlinkColors(m_background_blink[0], m_background_blink[1]);
}

void CDeviceDisplay::SetAlarm(bool alarm) {
    // An unchanged state ends here, so a caller may report the alarm repeatedly without setting
    // the blink again or repainting.
    if (alarm == m_alarm) return;
    m_alarm = alarm;
    SetTextBlink(alarm, 2);
    SetBkBlink(alarm, 2);
    UpdateToolTip();
    Refresh();
}

void CDeviceDisplay::SetToolTips(const wxString &normal, const wxString *alarm) {
    m_tip = normal;
    // With a null alarm tip the normal text stays up during an alarm; a pointer to an empty string
    // removes the tooltip for that time.
    m_alarm_tip = alarm != nullptr ? *alarm : normal;
    UpdateToolTip();
}

void CDeviceDisplay::UpdateToolTip() {
    const wxString &tip = m_alarm ? m_alarm_tip : m_tip;
    if (tip.empty())
        UnsetToolTip();
    else
        SetToolTip(tip);
}

void CDeviceDisplay::Clear() {
    SetLabel(wxString());
    SetAlarm(false);
}

void CDeviceDisplay::Enable(bool enable, bool recolour) {
    if (IsEnabled() == enable) return;
    if (recolour) {
        if (enable) {
            ApplyColors();
        } else {
            // Ends the alarm, and with it the blinking, before the plain colours go on. The label
            // is lost: enabling restores colours only, so the owner must set the text again.
            Clear();
            // Set on the control only; the members keep the display's own colours for ApplyColors
            // at the next enabling.
            SetTextColor(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
            SetBkColor(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
        }
    }
    CColorStaticST::Enable(enable);
}

void CDeviceDisplay::SetBoldFont(bool bold) {
    wxFont font = GetFont();
    if (!font.IsOk()) return;
    font.SetWeight(bold ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL);
    SetFont(font);
    Refresh();
}
