/*
 * Converts between text and numbers with from_chars and to_chars, which ignore the locale. The
 * strict readers trim both ends and fail unless the whole rest is consumed; the lenient ones trim
 * the front and stop at the first character that does not fit. The wxString overloads convert to
 * UTF-8 and call the string_view ones.
 */
#include "qvxcwin/controls/NumberText.h"

#include <charconv>
#include <cmath>

#include <wx/string.h>

namespace {

// Returns a view into the caller's characters. Only spaces and tabs go, so a line break still
// makes a strict reader fail.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::string_view trim_front(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return s;
}

// Seventeen digits stay below 10^17, so neither the multiplications nor the rounding step in
// ParseScaled can overflow 64 bits.
constexpr int k_max_digits = 17;

}  // namespace

bool ParseWhole(std::string_view text, long &out) {
    std::string_view s = trim(text);
    // from_chars takes a minus sign but no plus, so the plus is removed first.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    long value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size()) return false;
    // Written only on success; after a failure the caller's value is unchanged.
    out = value;
    return true;
}

// The temporary UTF-8 string lives until the call returns, which keeps the view valid.
bool ParseWhole(const wxString &text, long &out) { return ParseWhole(std::string_view(text.utf8_string()), out); }

bool ParseDecimal(std::string_view text, double &out) {
    std::string s(trim(text));
    if (!s.empty() && s.front() == '+') s.erase(0, 1);
    if (s.empty()) return false;
    for (char &c : s)
        if (c == ',') c = '.';
    double value = 0;
    // The fixed form takes no exponent, so "1e5" stops at the "e" and is refused. "1,234.5"
    // becomes "1.234.5" and fails at the second point. The isfinite test refuses "inf" and "nan",
    // which from_chars accepts.
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::fixed);
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value)) return false;
    out = value;
    return true;
}

bool ParseDecimal(const wxString &text, double &out) {
    return ParseDecimal(std::string_view(text.utf8_string()), out);
}

// Builds the scaled integer digit by digit, without floating point. With 2 decimals and kRound,
// "12,345" collects 1234, the dropped 5 sets round_up, and the result is 1235.
std::optional<int64_t> ParseScaled(std::string_view text, const ScaledFormat &format) {
    const int decimals = format.decimals < 0 ? 0 : format.decimals > 9 ? 9 : format.decimals;
    std::string_view s = trim(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || (format.plus && s.front() == '+'))) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    int64_t value = 0;
    int digits = 0, fraction_digits = 0;
    bool mark = false, round_up = false;
    for (const char c : s) {
        if (c == '.' || c == ',') {
            if (mark) return std::nullopt;
            mark = true;
            continue;
        }
        if (c < '0' || c > '9') return std::nullopt;
        if (!mark || fraction_digits < decimals) {
            // Leading zeros count for nothing.
            if (value != 0 || c != '0') digits++;
            if (digits > k_max_digits) return std::nullopt;
            value = value * 10 + (c - '0');
            if (mark) fraction_digits++;
        } else {
            // Even a zero too many is refused here: "1,50" with 1 decimal gives nothing.
            if (format.extra == ExtraDecimals::kRefuse) return std::nullopt;
            // Only the first dropped digit decides: half away from zero.
            if (fraction_digits == decimals) round_up = format.extra == ExtraDecimals::kRound && c >= '5';
            // Going one past decimals marks the first dropped digit as seen, so later ones cannot
            // change round_up.
            fraction_digits = decimals + 1;
        }
    }
    // At least one digit, wherever it stood.
    if (s.find_first_of("0123456789") == std::string_view::npos) return std::nullopt;
    // Pads missing decimals with zeros: "12" with 2 decimals becomes 1200. These zeros count
    // towards the digit limit too.
    for (int i = std::min(fraction_digits, decimals); i < decimals; i++) {
        if (++digits > k_max_digits) return std::nullopt;
        value *= 10;
    }
    if (round_up) value++;
    // The sign comes last, so rounding raises the magnitude: "-0,05" with 1 decimal gives -1.
    return negative ? -value : value;
}

std::optional<int64_t> ParseScaled(const wxString &text, const ScaledFormat &format) {
    return ParseScaled(std::string_view(text.utf8_string()), format);
}

int64_t LeadingWhole(std::string_view text) {
    std::string_view s = trim_front(text);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return 0;
    int64_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec == std::errc::result_out_of_range) return s.front() == '-' ? INT64_MIN : INT64_MAX;
    return end == s.data() ? 0 : v;
}

int64_t LeadingWhole(const wxString &text) { return LeadingWhole(std::string_view(text.utf8_string())); }

double LeadingDecimal(std::string_view text) {
    std::string s(trim_front(text));
    for (char &c : s)
        if (c == ',') c = '.';
    size_t i = 0;
    if (!s.empty() && s.front() == '+') i++;
    if (i >= s.size()) return 0;
    double v = 0;
    // The general form also takes an exponent, so "1,5e3" gives 1500.
    auto [end, ec] = std::from_chars(s.data() + i, s.data() + s.size(), v, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) return s[i] == '-' ? -HUGE_VAL : HUGE_VAL;
    return end == s.data() + i ? 0 : v;
}

double LeadingDecimal(const wxString &text) { return LeadingDecimal(std::string_view(text.utf8_string())); }

std::string FormatFixed(double value, int decimals) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    // A number too long for the buffer gives an empty string: 1e60 with 3 decimals needs 65
    // characters.
    if (ec != std::errc()) return std::string();
    return std::string(buffer, end);
}
