/*
 * Turns report cells into text and back. Encode closes each cell with the separator, so EncodeAll
 * only joins the pieces and a reader finds the cell borders by looking for a separator that is not
 * escaped. Decode first walks over k cells and DecodeAll takes them in turn; both leave the
 * parsing to DecodeAt, which moves the position it is given past one cell. The caller's result is
 * replaced only after a successful parse.
 */
#include "qvxcwin/controls/reporttext/ReportCellText.h"

#include <cstdlib>

namespace {

constexpr wchar_t kEscape = L'\\';
// A run may have 31 characters; one more refuses the number and with it the cell.
constexpr size_t kMaxNumber = 31;

// A run of digits and '-' ended by the expected character.
bool ReadNumber(std::wstring_view s, size_t& pos, wchar_t end, int& value) {
    std::string run;
    while (pos < s.length() && ((s[pos] >= L'0' && s[pos] <= L'9') || s[pos] == L'-')) {
        if (run.length() == kMaxNumber) return false;
        run += static_cast<char>(s[pos]);
        ++pos;
    }
    if (pos >= s.length() || s[pos] != end) return false;
    ++pos;
    // strtol uses the part it can read: an empty run or a lone '-' gives 0, "1-2" gives 1.
    value = static_cast<int>(std::strtol(run.c_str(), nullptr, 10));
    return true;
}

}  // namespace

std::wstring ReportCellText::Encode(const ReportCellFields& cell, wchar_t separator) {
    // -1 stands for no text and 0 for an empty one, so the two stay different after decoding.
    const int length = cell.text ? static_cast<int>(cell.text->length()) : -1;
    std::wstring out = L"(";
    for (int v : {cell.image, cell.overlay, cell.check, cell.textColor, cell.bkColor}) {
        out += std::to_wstring(v);
        out += L',';
    }
    out += std::to_wstring(length);
    out += L')';
    if (cell.text) {
        for (wchar_t c : *cell.text) {
            // Escapes are not counted in the length: "a|b" is written with length 3 although four
            // characters follow.
            if (c == separator || c == kEscape) out += kEscape;
            out += c;
        }
    }
    out += separator;
    return out;
}

std::wstring ReportCellText::EncodeAll(const std::vector<ReportCellFields>& cells, wchar_t separator) {
    std::wstring out;
    for (const ReportCellFields& cell : cells) out += Encode(cell, separator);
    return out;
}

bool ReportCellText::DecodeAt(std::wstring_view s, size_t& pos, wchar_t separator, ReportCellFields& cell,
                              int textMax) {
    if (pos >= s.length() || s[pos] != L'(') return false;
    ++pos;
    int v[6];
    for (int i = 0; i < 6; ++i) {
        if (!ReadNumber(s, pos, i < 5 ? L',' : L')', v[i])) return false;
    }
    ReportCellFields c;
    c.image = v[0];
    c.overlay = v[1];
    c.check = v[2];
    c.textColor = v[3];
    c.bkColor = v[4];
    std::wstring text;
    while (pos < s.length() && s[pos] != separator) {
        // The character after an escape is taken as it is, even a separator. A '\' that ends the
        // input stands for itself.
        if (s[pos] == kEscape && pos + 1 < s.length()) ++pos;
        text += s[pos];
        ++pos;
    }
    if (pos < s.length()) ++pos;  // the separator
    // Only the sign of the length counts: a wrong length still gives the
    // text up to the separator.
    if (v[5] >= 0) {
        // A textMax of 10 keeps 9 characters; below 2 the text becomes empty, but it is still a
        // text.
        const size_t room = textMax < 2 ? 0 : static_cast<size_t>(textMax - 1);
        if (text.length() > room) text.resize(room);
        c.text = std::move(text);
    }
    // Assigned last, so a refused cell leaves the caller's untouched, though pos may have moved.
    cell = std::move(c);
    return true;
}

bool ReportCellText::Decode(std::wstring_view s, size_t k, wchar_t separator, ReportCellFields& cell,
                            int textMax) {
    size_t pos = 0;
    for (size_t skipped = 0; skipped < k; ++pos) {
        if (pos >= s.length()) return false;
        // Together with the loop's own step this passes the escaped character too, so an escaped
        // separator does not count as a cell's end.
        if (s[pos] == kEscape) ++pos;
        else if (s[pos] == separator) ++skipped;
    }
    return DecodeAt(s, pos, separator, cell, textMax);
}

bool ReportCellText::DecodeAll(std::wstring_view s, wchar_t separator, std::vector<ReportCellFields>& out) {
    std::vector<ReportCellFields> cells;
    size_t pos = 0;
    while (pos < s.length()) {
        ReportCellFields cell;
        if (!DecodeAt(s, pos, separator, cell, INT_MAX)) return false;
        cells.push_back(std::move(cell));
    }
    out = std::move(cells);
    return true;
}
