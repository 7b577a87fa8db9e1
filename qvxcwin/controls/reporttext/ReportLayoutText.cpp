/*
 * Parses a saved column layout with one pointer moving over a null-terminated copy, which wcstol
 * needs. Numbers collect in a local layout that replaces the caller's only at the end.
 */
#include "qvxcwin/controls/reporttext/ReportLayoutText.h"

#include <cwchar>
#include <string>

bool ParseReportLayout(std::wstring_view text, int defined, ReportLayout& layout) {
    const std::wstring s(text);
    const wchar_t* p = s.c_str();
    auto number = [&p](long& value) {
        wchar_t* end = nullptr;
        value = std::wcstol(p, &end, 10);
        if (end == p) return false;
        p = end;
        return true;
    };
    // One character of any kind stands between the numbers.
    auto skip = [&p]() {
        if (*p == L'\0') return false;
        ++p;
        return true;
    };
    long n = 0;
    long m = 0;
    if (*p != L'(' || !skip() || !number(n) || !skip() || !number(m)) return false;
    // Checked before the loops, so the text cannot ask for more entries than there are defined
    // columns.
    if (n != defined || m <= 0 || m > n) return false;
    ReportLayout out;
    for (long i = 0; i < n; ++i) {
        long w = 0;
        // For the first width the skip takes the ')' and wcstol passes over the blank.
        if (!skip() || !number(w) || w < 0 || w > 0x7FFF) return false;
        out.widths.push_back(static_cast<int>(w));
    }
    std::vector<bool> seen(n);
    for (long i = 0; i < m; ++i) {
        long c = 0;
        // The range test must come before seen[c] is read.
        if (!skip() || !number(c) || c < 0 || c >= n || seen[c]) return false;
        seen[c] = true;
        out.shown.push_back(static_cast<int>(c));
    }
    layout = std::move(out);
    return true;
}
