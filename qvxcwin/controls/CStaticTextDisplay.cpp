/*
 * Turns values, addresses and plain texts into one string and paints it in colours chosen by the
 * alarm, greyed and disabled states. The typed setters format their input and end in SetText,
 * which drops a text equal to the one shown, so repeated measurements cost no repaint. State
 * setters store their flag and ask for a repaint through Repaint; Render later reads all of this
 * state and changes none of it. The fonts are shared by all displays of the process, while
 * colours, texts and tooltips belong to each display.
 */
#include "qvxcwin/controls/CStaticTextDisplay.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include <wx/dcbuffer.h>
#include <wx/settings.h>

#include "common/cstr.h"
#include "qvxcwin/controls/FormatOptions.h"
#include "qvxcwin/controls/NumberText.h"
#include "qvxcwin/controls/TextFormat.h"
#include "qvxcwin/res/Cp1250.h"

namespace {

// Made by the first display that finds its parent's font; every display of
// the process uses them (held for the program's life).
wxFont *g_normal_font = nullptr;
wxFont *g_bold_font = nullptr;

wxColour system(wxSystemColour c) { return wxSystemSettings::GetColour(c); }

}  // namespace

wxString DisplayUnitSymbol(int code) {
    if (code < 1 || code > 37) return wxString();
    return FromCp1250(units_symbol(static_cast<units_code_t>(code)));
}

wxString FormatUnitValue(int32_t value, int8_t decimals, int unit, bool spacing, bool with_unit) {
    const int digits = decimals > 0 ? decimals : 0;
    // The value is an integer scaled by a power of ten: -1205 with 2 decimals becomes -12.05.
    const double x = value / std::pow(10.0, digits);
    char number[64];
    auto [end, ec] = std::to_chars(number, number + sizeof number, x, std::chars_format::fixed, digits);
    // If the digits do not fit the buffer, as with 70 decimals, to_chars reports an error and the
    // number stays empty instead of showing unwritten bytes.
    std::string text(number, ec == std::errc() ? end : number);
    const char separator = GetFormatOptions().DecimalSeparator();
    // to_chars writes a point whatever the locale, so the chosen separator is put in afterwards.
    for (char &c : text)
        if (c == '.') c = separator;
    wxString out = spacing ? " " + text + " " : text;
    if (with_unit) out << DisplayUnitSymbol(unit);
    return out;
}

wxString FixedPointText(const wxString &prefix, int32_t value, const wxString &unit, bool hundredths,
                        bool two_decimals) {
    // Widened to 64 bits so that neither the rounding nor the negation below can overflow at the
    // ends of the 32-bit range.
    int64_t v = value;
    unsigned scale = 10, width = 1;
    // Without hundredths the value is taken as tenths and two_decimals has no effect.
    if (hundredths && two_decimals) {
        scale = 100;
        width = 2;
    } else if (hundredths) {
        // Division truncates towards zero, so 5 is added away from zero first: 235 becomes 24 and
        // is shown as 2.4, and -235 becomes -24.
        v = v >= 0 ? (v + 5) / 10 : (v - 5) / 10;
    }
    // The sign is written separately because the whole part can be zero: -5 tenths gives 0 and 5,
    // shown as -0.5. The padding width keeps zeros in the fraction, so 1205 hundredths gives 12
    // and 05.
    const uint64_t magnitude = static_cast<uint64_t>(v < 0 ? -v : v);
    return wxString::Format("%s%s%llu%c%0*llu %s", prefix, v < 0 ? "-" : "",
                            static_cast<unsigned long long>(magnitude / scale), GetFormatOptions().DecimalSeparator(),
                            static_cast<int>(width), static_cast<unsigned long long>(magnitude % scale), unit);
}

CStaticTextDisplay::CStaticTextDisplay(wxWindow *parent, wxWindowID id, const wxPoint &pos, const wxSize &size,
                                       long style)
    : wxWindow(parent, id, pos, size, style | wxFULL_REPAINT_ON_RESIZE) {
    Init();
}

CStaticTextDisplay *CStaticTextDisplay::Create(wxWindow *parent, const wxRect &rect, wxWindowID id) {
    return new CStaticTextDisplay(parent, id, rect.GetPosition(), rect.GetSize(), wxBORDER_SUNKEN);
}

void CStaticTextDisplay::Init() {
    m_grey_text = system(wxSYS_COLOUR_GRAYTEXT);
    m_grey_alarm_text = system(wxSYS_COLOUR_BTNSHADOW);
    // The buffered paint DC in OnPaint needs this style; Render covers the whole area, so no erase
    // is missed.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CStaticTextDisplay::OnPaint, this);
    // Both fonts are made together, so a normal font implies a bold one. Later displays reuse them
    // even if their own parent has another font.
    if (g_normal_font == nullptr) {
        const wxFont parent_font = GetParent() != nullptr ? GetParent()->GetFont() : wxNullFont;
        // Without a font the display keeps its own and the setters still
        // work.
        if (!parent_font.IsOk()) return;
        g_normal_font = new wxFont(parent_font);
        g_normal_font->SetWeight(wxFONTWEIGHT_NORMAL);
        g_bold_font = new wxFont(parent_font);
        g_bold_font->SetWeight(wxFONTWEIGHT_BOLD);
    }
    SetBold(true);
}

// Counts requests, not paints; several requests before the next paint event may be served by one
// paint.
void CStaticTextDisplay::Repaint() {
    m_refreshes++;
    Refresh();
}

void CStaticTextDisplay::SetText(const wxString &text) {
    if (text == m_text) return;
    m_text = text;
    Repaint();
}

void CStaticTextDisplay::SetNumberText(int32_t value, unsigned decimals, const wxString &unit, unsigned flags) {
    std::string unit_bytes;
    // FormatFixedPoint takes the unit as bytes, so it is converted to code page 1250 first.
    ToCp1250(unit, unit_bytes, nullptr);
    SetText(FormatFixedPoint(value, decimals, unit_bytes.c_str(), flags));
}

void CStaticTextDisplay::SetFixedPointText(const wxString &prefix, int32_t value, const wxString &unit,
                                           bool hundredths, bool two_decimals) {
    // Cut before SetText compares, so texts that differ only after 255 characters count as equal
    // and do not repaint.
    SetText(FixedPointText(prefix, value, unit, hundredths, two_decimals).Left(255));
}

void CStaticTextDisplay::SetFloatText(const wxString &prefix, float value, const wxString &unit) {
    std::string number = FormatFixed(value, 1);
    const char separator = GetFormatOptions().DecimalSeparator();
    // Only the number is searched, so a point in the prefix or unit stays as it is.
    for (char &c : number)
        if (c == '.') c = separator;
    SetText((prefix + " " + wxString(number) + " " + unit).Left(255));
}

void CStaticTextDisplay::SetValue(int32_t value, int8_t decimals, int unit, bool with_unit) {
    const char separator = GetFormatOptions().DecimalSeparator();
    // The separator is part of the key, so a changed client option reformats an unchanged value.
    // with_unit is not, because the kept number never includes the symbol.
    if (!m_number_made || value != m_value || decimals != m_decimals || unit != m_unit || separator != m_separator) {
        m_number = FormatUnitValue(value, decimals, unit, true, false);
        m_separator = separator;
        m_value = value;
        m_decimals = decimals;
        m_unit = unit;
        m_number_made = true;
    }
    SetText(with_unit ? m_number + DisplayUnitSymbol(unit) : m_number);
}

void CStaticTextDisplay::SetIPv4Text(const uint8_t (&address)[4]) {
    TextBuf text;
    FormatIPv4Address(text, address, true);
    SetText(FromCp1250(text));
}

void CStaticTextDisplay::SetIPv6Text(const uint8_t (&address)[16], unsigned prefix) {
    TextBuf text;
    FormatIPv6Address(text, address, prefix, true);
    SetText(FromCp1250(text));
}

void CStaticTextDisplay::SetMacText(const uint8_t (&address)[6]) {
    TextBuf text;
    FormatMacAddress(text, address);
    SetText(FromCp1250(text));
}

// Colours, greying and the number kept by SetValue stay; the same value set again reuses that
// number, and SetText still sees a change from the empty text.
void CStaticTextDisplay::ResetValue() {
    SetAlarm(false);
    SetText(wxString());
}

void CStaticTextDisplay::SetAlarm(bool alarm) {
    if (alarm == m_alarm) return;
    m_alarm = alarm;
    // Has to follow the new m_alarm, which decides between the two tooltip texts.
    UpdateToolTip();
    Repaint();
}

void CStaticTextDisplay::SetEnabled(bool enable, bool greyed) {
    if (m_disabled == !enable && m_greyed == greyed) return;
    Enable(enable);
    m_disabled = !enable;
    m_greyed = greyed;
    Repaint();
}

void CStaticTextDisplay::SetTextAlign(int alignment) {
    if (alignment == m_alignment) return;
    m_alignment = alignment;
    Repaint();
}

void CStaticTextDisplay::SetBold(bool bold) {
    wxFont *font = bold ? g_bold_font : g_normal_font;
    // With no shared fonts made yet the display keeps its current font and does not repaint.
    if (font == nullptr) return;
    SetFont(*font);
    Repaint();
}

void CStaticTextDisplay::SetColors(const wxColour &text, const wxColour &background) {
    if (text == m_foreground && background == m_background) return;
    m_foreground = text;
    m_background = background;
    Repaint();
}

void CStaticTextDisplay::SetDefaultColors() {
    SetColors(system(wxSYS_COLOUR_BTNTEXT), system(wxSYS_COLOUR_BTNFACE));
}

void CStaticTextDisplay::SetTextColor(const wxColour &text) {
    if (text == m_foreground) return;
    m_foreground = text;
    Repaint();
}

void CStaticTextDisplay::SetAlarmColors(const wxColour &text, const wxColour &background) {
    if (text == m_alarm_text && background == m_alarm_background) return;
    m_alarm_text = text;
    m_alarm_background = background;
    Repaint();
}

void CStaticTextDisplay::SetToolTip(const wxString &text) {
    if (text == m_tooltip) return;
    m_tooltip = text;
    UpdateToolTip();
}

void CStaticTextDisplay::SetAlarmToolTip(const wxString &text) {
    if (text == m_alarm_tooltip) return;
    m_alarm_tooltip = text;
    UpdateToolTip();
}

void CStaticTextDisplay::UpdateToolTip() {
    const wxString &text = m_alarm ? m_alarm_tooltip : m_tooltip;
    if (text.empty())
        UnsetToolTip();
    else
        wxWindow::SetToolTip(text);
}

void CStaticTextDisplay::Render(wxDC &dc, const wxSize &size) const {
    const wxRect all(size);
    dc.SetPen(*wxTRANSPARENT_PEN);
    // Disabled wins over alarm and greyed: a plain face-coloured area without text, though m_text
    // is kept for when the display is enabled again.
    if (m_disabled) {
        dc.SetBrush(wxBrush(system(wxSYS_COLOUR_BTNFACE)));
        dc.DrawRectangle(all);
        return;
    }
    // Alarm decides the background before greyed does, so a greyed display in alarm keeps the
    // alarm background and only its text is dimmed.
    const wxColour background = m_alarm ? m_alarm_background : m_greyed ? system(wxSYS_COLOUR_BTNFACE) : m_background;
    const wxColour text = m_greyed ? (m_alarm ? m_grey_alarm_text : m_grey_text) : m_alarm ? m_alarm_text : m_foreground;
    dc.SetBrush(wxBrush(background));
    dc.DrawRectangle(all);
    int align = wxALIGN_LEFT;
    // -1 reads the window style, where centre wins over right; a value other than 1 or 2 ends up
    // left-aligned.
    const int alignment = m_alignment == -1 ? (HasFlag(wxALIGN_CENTRE_HORIZONTAL) ? 1 : HasFlag(wxALIGN_RIGHT) ? 2 : 0)
                                            : m_alignment;
    if (alignment == 1) align = wxALIGN_CENTRE_HORIZONTAL;
    if (alignment == 2) align = wxALIGN_RIGHT;
    dc.SetFont(GetFont());
    dc.SetTextForeground(text);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.DrawLabel(m_text, all, align | wxALIGN_TOP);
}

void CStaticTextDisplay::OnPaint(wxPaintEvent &) {
    wxAutoBufferedPaintDC dc(this);
    Render(dc, GetClientSize());
}
