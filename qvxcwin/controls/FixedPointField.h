// One fixed-point number with a range, as a threshold field holds it: the
// value scaled by 10^decimals (123 with 1 decimal is 12.3), its text in the
// client's decimal separator, and a strict reading of what a user typed.
#pragma once

#include <climits>
#include <optional>

#include <wx/string.h>

class FixedPointField {
public:
    // The most decimals a field can hold (10^9 still fits 32 bits).
    static constexpr int k_max_decimals = 9;

    // The range becomes minimum..maximum; the no-value marker 0, shown as
    // a number.
    void SetFormat(int value, int minimum, int maximum, int decimals);
    // With display on, the marker value is shown as "----" and "----" reads
    // back as the marker.
    void SetNoValue(int marker, bool display);
    void SetValue(int value) { m_value = value; }
    // The low 16 bits as a signed 16-bit number; 0x8000 is the no-value
    // marker.
    void SetRawValue(int raw);
    int GetValue() const { return m_value; }
    int GetMinimum() const { return m_minimum; }
    int GetMaximum() const { return m_maximum; }
    int GetDecimals() const { return m_decimals; }
    bool IsNoValue() const { return m_noValueDisplay && m_value == m_noValue; }

    wxString FormatValue() const { return FormatLimit(m_value); }
    // Any scaled number written the same way (the marker as "----").
    wxString FormatLimit(int number) const;
    // The longer of the texts of the minimum and of the maximum.
    int GetTextLimit() const;
    // A number with an optional leading '-', either '.' or ',' as the
    // separator and no more decimals than the field holds ("12," is 12.0);
    // blanks around it are ignored. Nothing else reads, nor a number beyond
    // 32 bits.
    std::optional<int> ParseText(const wxString &text) const;
    // Reads the text into the value: true when it reads and lies in the
    // range. A number out of the range is kept as the value all the same.
    bool Store(const wxString &text);
    // The message refusing a text: the range in the client's separator.
    wxString RangeMessage() const;

private:
    int m_value = 0;
    int m_minimum = INT_MIN;
    int m_maximum = INT_MAX;
    int m_noValue = 0;
    int m_decimals = 0;
    bool m_noValueDisplay = false;
};

// Whether a typed character reaches a number field: digits, '-', ',', '.',
// the blank, control keys and non-ASCII pass; other printable ASCII does
// not.
bool IsNumberFieldChar(int character);
