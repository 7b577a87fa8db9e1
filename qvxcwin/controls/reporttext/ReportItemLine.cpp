/*
 * Builds one line of text per report item. The tree prefix is made separately and handed in, so
 * the separator replacement done on cell texts does not touch it.
 */
#include "qvxcwin/controls/reporttext/ReportItemLine.h"

std::wstring ReportTreeLinePrefix(std::wstring_view indentText, int indent, bool hasChildren) {
    std::wstring prefix;
    // Starts at 1: levels 0 and 1 both get no indent.
    for (int i = 1; i < indent; ++i) prefix += indentText;
    prefix += hasChildren ? L'-' : L' ';
    return prefix;
}

void AppendReportItemLine(std::wstring& out, const std::vector<ReportLineCell>& cells, wchar_t separator,
                          std::wstring_view prefix) {
    for (size_t i = 0; i < cells.size(); ++i) {
        const ReportLineCell& cell = cells[i];
        if (i > 0) out += separator;
        // Without cells the prefix is dropped too and the line is just its end.
        if (i == 0) out += prefix;
        if (!cell.text.empty()) {
            for (wchar_t c : cell.text) out += c == separator ? L' ' : c;
        } else if (cell.image >= 0) {
            out += std::to_wstring(cell.image);
        } else if (cell.check >= 0) {
            out += std::to_wstring(cell.check);
        }
    }
    out += L"\r\n";
}
