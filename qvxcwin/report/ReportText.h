// Texts of the reports: the string table's texts in CP1250, as sheets,
// logs and the PDF fonts hold them.
#pragma once

#include <string>

class wxString;

// The string-table text of a number in CP1250.
std::string ReportText(unsigned id);
// A program text in CP1250; what CP1250 cannot hold becomes '?'.
std::string ReportCp1250(const wxString &text);
// Upper case of CP1250 text, the same whatever the process locale.
std::string Cp1250Upper(std::string text);
