// The report control's texts as the 8-bit (code page 1250) texts they are
// in files and devices, for sorting in their natural order: a table, fast
// and total ('?' for what the code page lacks), as a sort compares each
// text many times. Texts that leave the program go through Cp1250.h.
#pragma once

#include <cstdint>
#include <string>

#include <wx/string.h>

class CReportCtrlCharset {
public:
    // '?' for a character code page 1250 does not hold.
    static uint8_t ToByte(wxChar c);
    // Replaces out with the 8-bit form of the text.
    static void ToBytes(const wxString& text, std::string& out);
};
