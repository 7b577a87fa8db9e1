// The text form of an item's cells (reporttext/ReportCellText.h) for the
// control's cells. The control holds cells as fields; this form is for
// exchange.
#pragma once

#include <climits>
#include <vector>

#include "qvxcwin/controls/CReportCtrlTypes.h"

class CReportCtrlCellCodec {
public:
    static wxString EncodeCell(const ReportCell& cell, wxChar separator);
    static wxString EncodeCells(const std::vector<ReportCell>& cells, wxChar separator);
    // "(-1,-1,-1,-1,-1,-1)" and the separator.
    static wxString EmptyCell(wxChar separator);
    // Cell k of the text. False when the text ends before it or the cell is
    // not well formed. The text comes back cut to textMax - 1 characters, as
    // into a buffer of that size.
    static bool DecodeCell(const wxString& cells, size_t k, wxChar separator, ReportCell& cell,
                           int textMax = INT_MAX);
    // Every cell; false (and cells untouched) at the first bad one.
    static bool DecodeCells(const wxString& cells, wxChar separator, std::vector<ReportCell>& out);
};
