// The read-only value field of the device windows: one text (a measured
// value with its unit, a state text, an address) in a bold or normal copy
// of the first display's parent font, with a normal, an alarm, a greyed and
// a disabled look and a tooltip that follows the alarm.
#pragma once

#include <cstdint>

#include <wx/colour.h>
#include <wx/font.h>
#include <wx/window.h>

#include "common/units.h"
#include "qvxcwin/res/StringTable.h"

// The display's symbol of a unit code: units 1 to 37 of the common list;
// any other code (0, 38, negative) has none.
wxString DisplayUnitSymbol(int code);
// A scaled measurement as text: value / 10^decimals with that many digits
// (none for 0 or fewer), the client options' decimal separator, a blank
// before and after the number with spacing, and the unit symbol after it
// with with_unit. 235, 1, °C gives "23,5°C".
wxString FormatUnitValue(int32_t value, int8_t decimals, int unit, bool spacing, bool with_unit);
// prefix, sign and the value in tenths ("%s%s%u%c%u %s"), or in hundredths
// with two decimals; hundredths shown with one decimal are rounded half
// away from zero.
wxString FixedPointText(const wxString &prefix, int32_t value, const wxString &unit, bool hundredths,
                        bool two_decimals);

class CStaticTextDisplay : public wxWindow {
public:
    // In place of a static control of a form: no border; the alignment
    // comes from the style (wxALIGN_CENTRE_HORIZONTAL, wxALIGN_RIGHT).
    CStaticTextDisplay(wxWindow *parent, wxWindowID id, const wxPoint &pos = wxDefaultPosition,
                       const wxSize &size = wxDefaultSize, long style = 0);
    // A display of its own, with a sunken edge.
    static CStaticTextDisplay *Create(wxWindow *parent, const wxRect &rect, wxWindowID id);

    // Each setter repaints only when something changed.
    void SetText(const wxString &text);
    void ClearText() { SetText(wxString()); }
    template <typename... Args>
    void SetTextFormat(const wxString &format, Args... args) {
        SetText(wxString::Format(format, args...).Left(255));
    }
    template <typename... Args>
    void SetTextFormatRes(unsigned id, Args... args) {
        SetTextFormat(LoadString(id), args...);
    }
    // cstr_format_fixed, with the options' decimal separator.
    void SetNumberText(int32_t value, unsigned decimals, const wxString &unit, unsigned flags);
    void SetFixedPointText(const wxString &prefix, int32_t value, const wxString &unit, bool hundredths,
                           bool two_decimals);
    // "%s %.1f %s", with the options' decimal separator.
    void SetFloatText(const wxString &prefix, float value, const wxString &unit);
    // FormatUnitValue with spacing; the number is formatted again only when
    // value, decimals, unit or the options' separator changed.
    void SetValue(int32_t value, int8_t decimals, int unit, bool with_unit);
    void SetIPv4Text(const uint8_t (&address)[4]);
    void SetIPv6Text(const uint8_t (&address)[16], unsigned prefix);
    void SetMacText(const uint8_t (&address)[6]);
    // Out of alarm, empty text.
    void ResetValue();
    void SetAlarm(bool alarm);
    void SetEnabled(bool enable, bool greyed);
    // -1 from the style, 0 left, 1 centre, 2 right.
    void SetTextAlign(int alignment);
    void SetBold(bool bold);
    void SetColors(const wxColour &text, const wxColour &background);
    void SetDefaultColors();
    void SetTextColor(const wxColour &text);
    void SetAlarmColors(const wxColour &text, const wxColour &background);
    void SetToolTip(const wxString &text);
    void SetAlarmToolTip(const wxString &text);
    void SetToolTipRes(unsigned id) { SetToolTip(LoadString(id)); }
    void SetAlarmToolTipRes(unsigned id) { SetAlarmToolTip(LoadString(id)); }
    // The alarm tooltip while in alarm, else the normal one.
    void UpdateToolTip();

    const wxString &GetText() const { return m_text; }
    bool IsAlarm() const { return m_alarm; }
    bool IsGreyed() const { return m_greyed; }
    // Repaints asked for so far.
    unsigned RefreshCount() const { return m_refreshes; }

    // Paints the display as the window shows it, into any context.
    void Render(wxDC &dc, const wxSize &size) const;

private:
    void Init();
    void Repaint();
    void OnPaint(wxPaintEvent &event);

    wxString m_number;
    int32_t m_value = 0;
    int8_t m_decimals = 0;
    char m_separator = 0;
    int m_unit = 0;
    bool m_number_made = false;
    wxColour m_background{0, 0, 0};
    wxColour m_foreground{255, 255, 0};
    wxColour m_grey_text;
    wxColour m_grey_alarm_text;
    wxColour m_alarm_background{255, 0, 0};
    wxColour m_alarm_text{255, 255, 255};
    bool m_alarm = false;
    bool m_disabled = false;
    bool m_greyed = false;
    wxString m_text;
    wxString m_tooltip;
    wxString m_alarm_tooltip;
    int m_alignment = -1;
    unsigned m_refreshes = 0;
};
