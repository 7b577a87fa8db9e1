/*
 * Turns report cells into their exchange text and back by way of ReportCellFields, the form
 * ReportCellText works on. Fields and Cell convert between the two, so ReportCellText gets no
 * wxString. Decoding needs the same separator that encoding used.
 */
#include "qvxcwin/controls/CReportCtrlCellCodec.h"

#include "qvxcwin/controls/reporttext/ReportCellText.h"

namespace {

ReportCellFields Fields(const ReportCell& cell) {
    ReportCellFields f;
    f.image = cell.image;
    f.overlay = cell.overlay;
    f.check = cell.check;
    f.textColor = cell.textColor;
    f.bkColor = cell.bkColor;
    // An absent text stays absent instead of becoming an empty string.
    if (cell.text) f.text = cell.text->ToStdWstring();
    return f;
}

ReportCell Cell(const ReportCellFields& f) {
    ReportCell cell;
    cell.image = f.image;
    cell.overlay = f.overlay;
    cell.check = f.check;
    cell.textColor = f.textColor;
    cell.bkColor = f.bkColor;
    if (f.text) cell.text = wxString(*f.text);
    return cell;
}

// The view owns nothing: the string must outlive it and stay unchanged while it is in use.
std::wstring_view View(const wxString& s) { return std::wstring_view(s.wc_str(), s.length()); }

}  // namespace

wxString CReportCtrlCellCodec::EncodeCell(const ReportCell& cell, wxChar separator) {
    return wxString(ReportCellText::Encode(Fields(cell), separator));
}

wxString CReportCtrlCellCodec::EncodeCells(const std::vector<ReportCell>& cells, wxChar separator) {
    wxString out;
    for (const ReportCell& cell : cells) out += EncodeCell(cell, separator);
    return out;
}

wxString CReportCtrlCellCodec::EmptyCell(wxChar separator) { return EncodeCell(ReportCell{}, separator); }

bool CReportCtrlCellCodec::DecodeCell(const wxString& s, size_t k, wxChar separator, ReportCell& cell, int textMax) {
    ReportCellFields f;
    if (!ReportCellText::Decode(View(s), k, separator, f, textMax)) return false;
    // Reached only after a successful decode, so a failed call leaves cell as it was.
    cell = Cell(f);
    return true;
}

bool CReportCtrlCellCodec::DecodeCells(const wxString& s, wxChar separator, std::vector<ReportCell>& out) {
    std::vector<ReportCellFields> fields;
    if (!ReportCellText::DecodeAll(View(s), separator, fields)) return false;
    out.clear();
    for (const ReportCellFields& f : fields) out.push_back(Cell(f));
    return true;
}
