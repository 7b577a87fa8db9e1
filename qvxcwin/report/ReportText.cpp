#include "qvxcwin/report/ReportText.h"

#include <wx/string.h>

#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/StringTable.h"

std::string ReportText(unsigned id) { return ReportCp1250(LoadString(id)); }

std::string ReportCp1250(const wxString &text) {
    std::string out;
    if (ToCp1250(text, out, nullptr)) return out;
    // Only texts of the program come here (string table, dates, durations):
    // a character outside the code page is shown as a mark, not dropped.
    out.clear();
    for (wxUniChar c : text) {
        std::string one;
        out += ToCp1250(wxString(c), one, nullptr) ? one : std::string("?");
    }
    return out;
}

std::string Cp1250Upper(std::string text) {
    for (char &ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        unsigned char u = c;
        if (c >= 'a' && c <= 'z') u = static_cast<unsigned char>(c - 0x20);
        else if (c >= 0xE0 && c <= 0xFE && c != 0xF7) u = static_cast<unsigned char>(c - 0x20);
        else if (c == 0x9A || c == 0x9C || c == 0x9D || c == 0x9E || c == 0x9F) u = static_cast<unsigned char>(c - 0x10);
        else if (c == 0xB3) u = 0xA3;
        else if (c == 0xB9) u = 0xA5;
        else if (c == 0xBE) u = 0xBC;
        else if (c == 0xBF) u = 0xAF;
        ch = static_cast<char>(u);
    }
    return text;
}
