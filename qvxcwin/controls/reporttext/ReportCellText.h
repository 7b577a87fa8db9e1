// The text form of a report item's cells without any GUI library:
// "(image,overlay,check,text colour,background colour,length)text" and the
// separator, once per cell. A separator inside a text is escaped ('\'
// before it, "\\" for '\'), so a text can never break the cells apart.
#pragma once

#include <climits>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ReportCellFields {
    int image = -1;
    int overlay = -1;
    int check = -1;
    int textColor = -1;
    int bkColor = -1;
    std::optional<std::wstring> text;  // none: a cell without text

    bool operator==(const ReportCellFields&) const = default;
};

class ReportCellText {
public:
    static std::wstring Encode(const ReportCellFields& cell, wchar_t separator);
    static std::wstring EncodeAll(const std::vector<ReportCellFields>& cells, wchar_t separator);
    // Cell k of the text. False when the text ends before it or the cell is
    // not well formed. The text comes back cut to textMax - 1 characters, as
    // into a buffer of that size.
    static bool Decode(std::wstring_view cells, size_t k, wchar_t separator, ReportCellFields& cell,
                       int textMax = INT_MAX);
    // Every cell; false (and out untouched) at the first bad one.
    static bool DecodeAll(std::wstring_view cells, wchar_t separator, std::vector<ReportCellFields>& out);

private:
    static bool DecodeAt(std::wstring_view cells, size_t& pos, wchar_t separator, ReportCellFields& cell,
                         int textMax);
};
