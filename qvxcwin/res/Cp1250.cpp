/*
 * Converts between wxString and CP1250 bytes through one shared converter. Reading tries the whole
 * text at once and goes byte by byte only when that yields nothing, while writing is all or
 * nothing and searches for the offending character only after a failure. The overloads without a
 * length end in the one that takes it.
 */
#include "qvxcwin/res/Cp1250.h"

#include "qvxcwin/res/Translation.h"

#include <wx/strconv.h>
#include <wx/string.h>

namespace {

wxCSConv &conv() {
    // Built on first use, so a conversion made during static initialisation elsewhere finds it
    // ready.
    static wxCSConv c(wxT("CP1250"));
    return c;
}

// One byte at a time, for a text that holds an undefined byte.
wxString decode_bytewise(const char *bytes, size_t length) {
    wxString out;
    for (size_t i = 0; i < length; i++) {
        wchar_t wc[2] = {0, 0};
        // A NUL byte also becomes U+FFFD on this path.
        if (conv().ToWChar(wc, 2, bytes + i, 1) == wxCONV_FAILED || wc[0] == 0)
            out += wxUniChar(0xFFFD);
        else
            out += wxUniChar(wc[0]);
    }
    return out;
}

}  // namespace

wxString FromCp1250(const char *bytes, size_t length) {
    if (bytes == nullptr || length == 0) return wxString();
    wxString out(bytes, conv(), length);
    // A failed conversion gives an empty text; the bytes are not all lost.
    if (out.empty()) return decode_bytewise(bytes, length);
    return out;
}

wxString FromCp1250(const std::string &bytes) { return FromCp1250(bytes.data(), bytes.size()); }

wxString FromCp1250(const char *text) {
    if (text == nullptr) return wxString();
    return FromCp1250(text, strlen(text));
}

bool ToCp1250(const wxString &text, std::string &out, wxString *error) {
    out.clear();
    if (text.empty()) return true;
    wxCharBuffer buffer = text.mb_str(conv());
    // The text is not empty here, so an empty buffer can only mean a failed conversion.
    if (buffer.length() > 0 || text.empty()) {
        out.assign(buffer.data(), buffer.length());
        return true;
    }
    // Find the first character without a CP1250 form for the message.
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
        wxString one(*it);
        if (one.mb_str(conv()).length() == 0) {
            if (error != nullptr) {
                *error = wxString::Format(
                    Tr("Znak „%s” (U+%04X) nie może być zapisany w kodowaniu "
                                       "Windows-1250. Zmień tekst."),
                    one, static_cast<unsigned>((*it).GetValue()));
            }
            return false;
        }
    }
    if (error != nullptr) *error = Tr("Tekstu nie można zapisać w kodowaniu Windows-1250.");
    return false;
}

std::string Cp1250Bytes(const wxString &text) {
    std::string bytes;
    // The result can be ignored because the output is cleared first and stays empty on failure.
    ToCp1250(text, bytes, nullptr);
    return bytes;
}
