#include "qvxcwin/controls/CReportCtrlCharset.h"

#include <array>
#include <vector>

#include <wx/strconv.h>

namespace {

struct Tables {
    std::array<wxChar, 256> fromByte{};
    std::vector<uint8_t> toByte;  // by character below 0x10000; 0 = none

    Tables() : toByte(0x10000, 0) {
        wxCSConv cp1250("CP1250");
        for (int b = 0; b < 256; ++b) {
            fromByte[b] = static_cast<wxChar>(b);
            if (b < 0x80) {
                toByte[b] = static_cast<uint8_t>(b);
                continue;
            }
            const char in[2] = {static_cast<char>(b), 0};
            wxString s(in, cp1250);
            if (s.length() == 1 && s[0] != 0xFFFD) {
                fromByte[b] = s[0];
                if (static_cast<unsigned>(s[0].GetValue()) < 0x10000) toByte[s[0].GetValue()] = static_cast<uint8_t>(b);
            }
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
    return b ? b : static_cast<uint8_t>('?');
}

wxChar CReportCtrlCharset::FromByte(uint8_t byte) { return GetTables().fromByte[byte]; }

void CReportCtrlCharset::ToBytes(const wxString& text, std::string& out) {
    out.clear();
    out.reserve(text.length());
    for (wxChar c : text) out.push_back(static_cast<char>(ToByte(c)));
}
