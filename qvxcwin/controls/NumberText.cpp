#include "qvxcwin/controls/NumberText.h"

#include <charconv>
#include <cmath>

#include <wx/string.h>

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace

bool ParseWhole(std::string_view text, long &out) {
    std::string_view s = trim(text);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    long value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size()) return false;
    out = value;
    return true;
}

bool ParseWhole(const wxString &text, long &out) { return ParseWhole(std::string_view(text.utf8_string()), out); }

bool ParseDecimal(std::string_view text, double &out) {
    std::string s(trim(text));
    if (!s.empty() && s.front() == '+') s.erase(0, 1);
    if (s.empty()) return false;
    for (char &c : s)
        if (c == ',') c = '.';
    double value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::fixed);
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value)) return false;
    out = value;
    return true;
}

bool ParseDecimal(const wxString &text, double &out) {
    return ParseDecimal(std::string_view(text.utf8_string()), out);
}

std::string FormatFixed(double value, int decimals) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (ec != std::errc()) return std::string();
    return std::string(buffer, end);
}
