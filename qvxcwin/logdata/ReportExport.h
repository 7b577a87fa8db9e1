// A report table as a CSV or text file and as clipboard text. Texts are
// CP1250 bytes; every line ends with CR LF.
//
// A line is the first cell bare and every further cell after the separator
// between double quotes; in CSV every comma of a cell becomes the decimal
// character. A cell that holds the separator, a double quote or a line
// break is quoted with its quotes doubled (RFC 4180), the first cell and
// the headings too, so that every reader splits the line where it was
// meant; other cells are written as they always were. In CSV a text that
// a spreadsheet would take for a formula (it starts with "=", "+", "-" or
// "@" and is no number) gets a leading apostrophe, inside its quotes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "qvxcwin/logdata/ReportTable.h"

enum class ReportFileFormat { kCsv, kText };

// CSV when the path has at least 5 characters and ends with ".csv" as
// written (".CSV" gives text); otherwise text.
ReportFileFormat ReportFormatOfPath(std::string_view path);

struct ReportFileSeparators {
    char list;
    char decimal;
};

// Text: ';' and '.'. CSV: the list separator of the client options (1 ';',
// 2 tab, 0 ';' when the decimal separator is ',' and ',' otherwise) and
// the decimal separator in force.
ReportFileSeparators ReportSeparatorsFor(ReportFileFormat format, char decimal, int list_option);

// The whole file text, for a table small enough to hold (tests, clipboard).
std::string ReportFileText(ReportRows &rows, ReportFileSeparators separators, ReportFileFormat format);

// The outcome of a save: 0, or the message to show (1585 "Błąd otwarcia
// pliku do zapisu" when the file cannot be made, 1149 "Błąd zapisu pliku"
// with the code's text when writing, closing or renaming fails).
struct ReportSaveResult {
    unsigned message = 0;
    int32_t code = 0;
    bool ok() const { return message == 0; }
};

// Writes the file beside path under a temporary name and renames it over
// path when it is complete, so a failure leaves an existing file as it
// was. A file that exists and may not be written is refused as the open.
ReportSaveResult SaveReportFile(const std::string &path, ReportRows &rows, ReportFileFormat format,
                                ReportFileSeparators separators);

// The clipboard text: headings and cells joined by ';', each line ended by
// CR LF, nothing quoted or replaced.
std::string ReportClipboardText(ReportRows &rows);
