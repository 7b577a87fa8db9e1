/*
 * Maps characters to code page 1250 bytes through a reverse table filled from FromCp1250, which is
 * built once, when the first character of 0x80 or above is asked for. ToBytes puts each character
 * through ToByte, so the result has one byte per character.
 */
#include "qvxcwin/controls/CReportCtrlCharset.h"

#include <vector>

#include "qvxcwin/res/Cp1250.h"

namespace {

struct Tables {
    std::vector<uint8_t> toByte;  // by character below 0x10000; 0 = none

    Tables() : toByte(0x10000, 0) {
        for (int b = 0; b < 0x80; ++b) toByte[b] = static_cast<uint8_t>(b);
        for (int b = 0x80; b < 0x100; ++b) {
            const char in = static_cast<char>(b);
            const wxString s = FromCp1250(&in, 1);
            if (s.length() == 1 && s[0] != 0xFFFD && static_cast<unsigned>(s[0].GetValue()) < 0x10000)
                toByte[s[0].GetValue()] = static_cast<uint8_t>(b);
        }
    }
};

const Tables& GetTables() {
    static const Tables tables;
    return tables;
}

}  // namespace

uint8_t CReportCtrlCharset::ToByte(wxChar c) {
    const unsigned v = static_cast<unsigned>(c);
    if (v < 0x80) return static_cast<uint8_t>(v);
    const Tables& t = GetTables();
    const uint8_t b = v < 0x10000 ? t.toByte[v] : 0;
    // Zero can mean none because character 0 has already returned above; the euro sign U+20AC
    // finds 0x80.
    return b ? b : static_cast<uint8_t>('?');
}

void CReportCtrlCharset::ToBytes(const wxString& text, std::string& out) {
    out.clear();
    out.reserve(text.length());
    for (wxChar c : text) out.push_back(static_cast<char>(ToByte(c)));
}
