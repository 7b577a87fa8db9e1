// The program's error box (ShowErrorMessage) and the message for the client
// library's last error (ShowClientError). Both show through the prompt.
#pragma once

#include <cstdint>

#include <wx/string.h>

#include "qvxcwin/res/StringTable.h"

// The error description of a code: the program's own text for a few codes,
// else the system's text, else "<brak>"; at most 79 characters.
wxString ErrorDescription(uint32_t code);
// The box's text: the message (when there is one), an empty line, then
// "Kod błędu: %u\nOpis błędu: %s" (the description only for a code other
// than 0).
wxString ErrorMessageText(uint32_t code, const wxString *message);
// Shows ErrorMessageText with the error icon. Code 0x20000000 shows the
// client library's last error of the calling thread instead; code 0
// without a message shows nothing.
void ShowErrorText(uint32_t code, const wxString *message);

// The client library's error as a message; empty when code and cause are
// both 0. prefix (when given) comes first, then an empty line.
wxString ClientErrorText(int code, int cause, const wxString &text, const wxString *prefix);
// The calling thread's client-library error, shown with the error icon.
void ShowClientError(const wxString *prefix = nullptr);
// "Serwer wewnętrzny", "%s (TCP/IP)", or the path of a "serial:" or
// "device:" address.
wxString FormatSiteAddress(const wxString &address);

// ShowErrorMessage(code, format id, arguments...): the format (a string
// number, 0 for none) is filled printf-style with the arguments.
template <typename... Args>
void ShowErrorMessage(uint32_t code, unsigned format_id, Args... args) {
    if (format_id == 0) {
        ShowErrorText(code, nullptr);
        return;
    }
    wxString message = wxString::Format(LoadString(format_id), args...);
    ShowErrorText(code, &message);
}
