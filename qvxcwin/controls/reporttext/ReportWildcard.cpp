#include "qvxcwin/controls/reporttext/ReportWildcard.h"

bool ReportMatchWildcard(std::wstring_view text, std::wstring_view pattern) {
    // Greedy walk that goes back to the last '*' on a mismatch and lets it
    // take one more character: every split is tried, in time text x pattern
    // at worst, without recursion.
    size_t t = 0;
    size_t p = 0;
    size_t starP = std::wstring_view::npos;
    size_t starT = 0;
    while (t < text.length()) {
        if (p < pattern.length() && pattern[p] == L'*') {
            starP = p++;
            starT = t;
        } else if (p < pattern.length() && (pattern[p] == L'?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (starP != std::wstring_view::npos) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < pattern.length() && pattern[p] == L'*') ++p;
    return p == pattern.length();
}
