// The report control's readers of text from outside: the saved column
// layout of the profile and the text form of an item's cells. Whatever the
// input, a refused layout changes nothing and an accepted one shows only
// defined columns; decoded cells encode back to a text that decodes alike.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "qvxcwin/controls/CReportCtrlCellCodec.h"
#include "qvxcwin/controls/CReportCtrlModel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const wxString text = wxString::FromUTF8(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 1) {
        CReportCtrlModel report;
        report.LayoutControl(400, 300);
        report.Initialize();
        for (int i = 0; i < 3; ++i) {
            ReportColumnInfo c;
            c.caption = "C";
            c.width = 50 + i;
            report.DefineColumn(i, &c);
        }
        if (!report.ApplyLayout(text)) {
            for (int i = 0; i < 3; ++i)
                if (report.GetColumnWidth(i) != 50 + i) abort();
            if (report.GetActiveColumnCount() != 0) abort();
        } else {
            if (report.GetActiveColumnCount() < 1 || report.GetActiveColumnCount() > 3) abort();
            for (int p = 0; p < report.GetActiveColumnCount(); ++p) {
                const int c = report.GetHeaderItemColumn(p);
                if (c < 0 || c > 2) abort();
            }
        }
        return 0;
    }
    const wxChar separator = (data[0] >> 1) % 2 ? wxChar(';') : wxChar('|');
    std::vector<ReportCell> cells;
    if (CReportCtrlCellCodec::DecodeCells(text, separator, cells)) {
        std::vector<ReportCell> again;
        if (!CReportCtrlCellCodec::DecodeCells(CReportCtrlCellCodec::EncodeCells(cells, separator), separator, again))
            abort();
        if (again != cells) abort();
    }
    ReportCell one;
    CReportCtrlCellCodec::DecodeCell(text, data[0] >> 2, separator, one, data[0]);
    return 0;
}
