// The text line of a report item, as the clipboard gets it: the cells in
// display order, each a text (the separator inside it made a blank), else
// the image index, else the check value, else nothing; cells separated by
// the separator; "\r\n" at the end. A tree item's first cell starts with
// its indent and a "-" (with children) or a blank.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct ReportLineCell {
    std::wstring_view text;  // empty: the cell has no text
    int image = -1;
    int check = -1;
};

// indentText once per level below the first, then '-' or ' '.
std::wstring ReportTreeLinePrefix(std::wstring_view indentText, int indent, bool hasChildren);
// Appends the line of the cells, the prefix before the first.
void AppendReportItemLine(std::wstring& out, const std::vector<ReportLineCell>& cells, wchar_t separator,
                          std::wstring_view prefix);
