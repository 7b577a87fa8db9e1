#include "qvxcwin/controls/CReportCtrlCellCodec.h"

#include <cstdlib>
#include <string>

namespace {

constexpr wxChar kEscape = '\\';
constexpr size_t kMaxNumber = 31;

// A run of digits and '-' ended by the expected character.
bool ReadNumber(const wxString& s, size_t& pos, wxChar end, int& value) {
    std::string run;
    while (pos < s.length() && ((s[pos] >= '0' && s[pos] <= '9') || s[pos] == '-')) {
        if (run.length() == kMaxNumber) return false;
        run += static_cast<char>(s[pos].GetValue());
        ++pos;
    }
    if (pos >= s.length() || s[pos] != end) return false;
    ++pos;
    value = static_cast<int>(std::strtol(run.c_str(), nullptr, 10));
    return true;
}

}  // namespace

wxString CReportCtrlCellCodec::EncodeCell(const ReportCell& cell, wxChar separator) {
    wxString out;
    const int length = cell.text ? static_cast<int>(cell.text->length()) : -1;
    out.Printf("(%d,%d,%d,%d,%d,%d)", cell.image, cell.overlay, cell.check, cell.textColor, cell.bkColor, length);
    if (cell.text) {
        for (wxChar c : *cell.text) {
            if (c == separator || c == kEscape) out += kEscape;
            out += c;
        }
    }
    out += separator;
    return out;
}

wxString CReportCtrlCellCodec::EncodeCells(const std::vector<ReportCell>& cells, wxChar separator) {
    wxString out;
    for (const ReportCell& cell : cells) out += EncodeCell(cell, separator);
    return out;
}

wxString CReportCtrlCellCodec::EmptyCell(wxChar separator) { return EncodeCell(ReportCell{}, separator); }

bool CReportCtrlCellCodec::DecodeAt(const wxString& s, size_t& pos, wxChar separator, ReportCell& cell, int textMax) {
    if (pos >= s.length() || s[pos] != '(') return false;
    ++pos;
    int v[6];
    for (int i = 0; i < 6; ++i) {
        if (!ReadNumber(s, pos, i < 5 ? wxChar(',') : wxChar(')'), v[i])) return false;
    }
    ReportCell c;
    c.image = v[0];
    c.overlay = v[1];
    c.check = v[2];
    c.textColor = v[3];
    c.bkColor = v[4];
    wxString text;
    while (pos < s.length() && s[pos] != separator) {
        if (s[pos] == kEscape && pos + 1 < s.length()) ++pos;
        text += s[pos];
        ++pos;
    }
    if (pos < s.length()) ++pos;  // the separator
    // Only the sign of the length counts: a wrong length still gives the
    // text up to the separator.
    if (v[5] >= 0) {
        const size_t room = textMax < 2 ? 0 : static_cast<size_t>(textMax - 1);
        if (text.length() > room) text.Truncate(room);
        c.text = text;
    }
    cell = c;
    return true;
}

bool CReportCtrlCellCodec::DecodeCell(const wxString& s, size_t k, wxChar separator, ReportCell& cell, int textMax) {
    size_t pos = 0;
    for (size_t skipped = 0; skipped < k; ++pos) {
        if (pos >= s.length()) return false;
        if (s[pos] == kEscape) ++pos;
        else if (s[pos] == separator) ++skipped;
    }
    return DecodeAt(s, pos, separator, cell, textMax);
}

bool CReportCtrlCellCodec::DecodeCells(const wxString& s, wxChar separator, std::vector<ReportCell>& out) {
    std::vector<ReportCell> cells;
    size_t pos = 0;
    while (pos < s.length()) {
        ReportCell cell;
        if (!DecodeAt(s, pos, separator, cell, INT_MAX)) return false;
        cells.push_back(std::move(cell));
    }
    out = std::move(cells);
    return true;
}
