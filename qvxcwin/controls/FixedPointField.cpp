/*
 * Converts between a scaled integer and its decimal text. FormatLimit writes the value, the limits
 * and the range message alike; ParseText reads typed text back, and Store adds the range check.
 * The no-value marker is an ordinary int inside and becomes "----" only in text. SetFormat resets
 * the marker settings, so SetNoValue has to be called after it.
 */
#include "qvxcwin/controls/FixedPointField.h"

#include <algorithm>
#include <cstdint>

#include "qvxcwin/controls/FormatOptions.h"
#include "qvxcwin/controls/NumberText.h"
#include "qvxcwin/res/StringTable.h"

namespace {

int64_t power_of_ten(int n) {
    int64_t p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

}  // namespace

void FixedPointField::SetFormat(int value, int minimum, int maximum, int decimals) {
    m_value = value;
    m_minimum = minimum;
    m_maximum = maximum;
    m_decimals = std::clamp(decimals, 0, k_max_decimals);
    m_noValue = 0;
    m_noValueDisplay = false;
}

void FixedPointField::SetNoValue(int marker, bool display) {
    m_noValue = marker;
    m_noValueDisplay = display;
}

void FixedPointField::SetRawValue(int raw) {
    const int low = raw & 0xFFFF;
    // Bits above the low 16 are dropped: 0xFFFF becomes -1 and 0x7FFF stays 32767.
    m_value = low == 0x8000 ? m_noValue : static_cast<int16_t>(low);
}

wxString FixedPointField::FormatLimit(int number) const {
    if (m_noValueDisplay && number == m_noValue) return "----";
    // In 64 bits, so that the most negative number has its absolute value.
    const int64_t a = number < 0 ? -static_cast<int64_t>(number) : number;
    const char *sign = number < 0 ? "-" : "";
    if (m_decimals == 0) return wxString::Format("%s%lld", sign, static_cast<long long>(a));
    const int64_t p = power_of_ten(m_decimals);
    // The fraction is padded with zeros to the full number of decimals. -5 with 2 decimals has
    // whole part 0 and remainder 5, giving "-0.05"; the sign is written separately because a whole
    // part of 0 would lose it.
    return wxString::Format("%s%lld%c%0*lld", sign, static_cast<long long>(a / p),
                            GetFormatOptions().DecimalSeparator(), m_decimals, static_cast<long long>(a % p));
}

int FixedPointField::GetTextLimit() const {
    // The minimum can be the longer one, because of its sign: -100 to 50 without decimals needs 4
    // characters.
    return static_cast<int>(std::max(FormatLimit(m_minimum).length(), FormatLimit(m_maximum).length()));
}

std::optional<int> FixedPointField::ParseText(const wxString &text) const {
    wxString t = text;
    t.Trim(true).Trim(false);
    if (m_noValueDisplay && t == "----") return m_noValue;
    const std::optional<int64_t> scaled = ParseScaled(t, {.decimals = m_decimals});
    // Checked in 64 bits, before the cast could change the number.
    if (!scaled || *scaled < INT_MIN || *scaled > INT_MAX) return std::nullopt;
    return static_cast<int>(*scaled);
}

bool FixedPointField::Store(const wxString &text) {
    const std::optional<int> value = ParseText(text);
    if (!value) return false;
    // Text that does not read leaves the old value; one out of range has replaced it by the time
    // false is returned.
    m_value = *value;
    return m_value >= m_minimum && m_value <= m_maximum;
}

wxString FixedPointField::RangeMessage() const {
    return wxString::Format(LoadString(5134), FormatLimit(m_minimum), FormatLimit(m_maximum));
}

bool IsNumberFieldChar(int character) {
    if (character < 0x20 || character > 0x7E) return true;
    if (character >= '0' && character <= '9') return true;
    return character == '-' || character == ',' || character == '.' || character == ' ';
}
