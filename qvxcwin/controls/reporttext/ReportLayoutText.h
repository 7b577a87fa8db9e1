// The saved column layout of a report control, "(n,m)" followed by the n
// widths and the m shown columns: read whole before anything is applied,
// since the profile it comes from is outside input.
#pragma once

#include <string_view>
#include <vector>

struct ReportLayout {
    std::vector<int> widths;  // one per defined column
    std::vector<int> shown;  // column numbers in display order
};

// False unless the text is a layout of exactly `defined` columns with at
// least one shown, widths 0 to 32767 and each shown column once.
bool ParseReportLayout(std::wstring_view text, int defined, ReportLayout& layout);
