// The report control's texts as the 8-bit (code page 1250) texts they are
// in files and devices: for the natural order and the separator properties.
#pragma once

#include <cstdint>
#include <string>

#include <wx/string.h>

class CReportCtrlCharset {
public:
    // '?' for a character code page 1250 does not hold.
    static uint8_t ToByte(wxChar c);
    static wxChar FromByte(uint8_t byte);
    // Replaces out with the 8-bit form of the text.
    static void ToBytes(const wxString& text, std::string& out);
};
