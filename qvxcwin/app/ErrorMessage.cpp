/*
 * Builds error texts from string-table entries and shows them in a message box. One path,
 * ErrorMessageText, describes a single code; the other, ClientErrorText, describes the code, cause
 * and text that qvxc_get_error returns. ShowErrorText joins the two by passing ERR_CLOSED on to
 * ShowClientError. The lookup functions in the unnamed namespace return string numbers, where 0
 * stands for "no text".
 */
#include "qvxcwin/app/ErrorMessage.h"

#include <wx/defs.h>

#include "common/err.h"
#include "qvxcwin/client/qvxc.h"
#include "qvxcwin/controls/Prompt.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/Translation.h"
#include "qvxcwin/res/ProgramStrings.h"
#include "qvxcwin/res/StringTable.h"

namespace {

// A result of 0 is not an error here: it sends ErrorDescription on to the system's text.
unsigned own_description(uint32_t code) {
    switch (code) {
    case 8: return 5138;
    case 1460: return 5068;
    case 0x20000001: return 1011;
    case 0x20000003: return 1013;
    case 0x20000004: return 1014;
    case 86: return 1317;
    default: return 0;
    }
}

wxString system_text(uint32_t code) {
    char text[256];
    err_text(nullptr, static_cast<int>(code), text, sizeof text);
    return FromCp1250(text);
}

// Descriptions of the client library's codes.
unsigned client_description(int code) {
    switch (static_cast<uint32_t>(code)) {
    case 0x30000002:
    case 0x30000003: return 1340;
    case 0x30000004: return 5138;
    case 0x30000005: return 1013;
    case 0x30000006: return 1342;
    case 0x30000007: return 1343;
    case 0x30000008: return 1344;
    case 0x30000009: return 1345;
    case 0x3000000a: return 1346;
    // ClientErrorText gives these two codes formats of their own before it looks for a
    // description.
    case 0x30000001:
    case 0x3000000b: return 0;
    default: return 1014;
    }
}

// Descriptions of the server library's codes (the cause of 0x30000001).
unsigned server_description(int cause) {
    // The same number can mean something else here than in client_description: 0x30000003 gives
    // string 1013 here and 1340 there, so the two tables must not be merged.
    switch (static_cast<uint32_t>(cause)) {
    case 0: return 0;
    case 0x30000002: return 1012;
    case 0x30000003: return 1013;
    case 0x30000004: return 5138;
    case 0x30000005: return 1333;
    case 0x30000006: return 1334;
    case 0x30000007: return 1335;
    case 0x30000008: return 1336;
    case 0x30000009: return 1337;
    case 0x3000000a: return 1338;
    case 0x3000000b: return 1339;
    default: return 1014;
    }
}

// Number 0 becomes an empty text, which the message formats insert as nothing.
wxString text_of(unsigned id) { return id != 0 ? LoadString(id) : wxString(); }

}  // namespace

wxString ErrorDescription(uint32_t code) {
    // Code 1460 stops here with string 5068; a code without a row of its own moves on to the
    // system's text, and string 1316 is the last resort.
    wxString text = text_of(own_description(code));
    if (text.empty()) text = system_text(code);
    if (text.empty()) text = LoadString(1316);
    if (text.length() > 79) text.Truncate(79);
    return text;
}

wxString ErrorMessageText(uint32_t code, const wxString *message) {
    wxString out;
    if (message != nullptr) out << *message << "\r\n\r\n";
    out << wxString::Format(LoadString(1015), code, code != 0 ? ErrorDescription(code) : wxString());
    return out;
}

void ShowErrorText(uint32_t code, const wxString *message) {
    if (code == static_cast<uint32_t>(ERR_CLOSED)) {
        ShowClientError();
        return;
    }
    if (code == 0 && message == nullptr) return;
    MessageBox(ErrorMessageText(code, message), wxOK | wxICON_ERROR);
}

wxString FormatSiteAddress(const wxString &address) {
    if (address.empty() || address.StartsWith("local:")) return LoadString(k_string_internal_server);
    if (address.StartsWith("tcp:")) return wxString::Format("%s (TCP/IP)", address.Mid(4));
    // Both prefixes are seven characters long, so one Mid serves both: "serial:/dev/ttyS0" gives
    // "/dev/ttyS0".
    if (address.StartsWith("serial:") || address.StartsWith("device:")) return address.Mid(7);
    return address;
}

wxString ClientErrorText(int code, int cause, const wxString &text, const wxString *prefix) {
    // The empty result tells ShowClientError to show no box.
    if (code == 0 && cause == 0) return wxString();
    wxString message;
    const uint32_t ucode = static_cast<uint32_t>(code);
    // Only for this code is the cause looked up as a server library code; the later branch with a
    // cause treats it as a system code.
    if (ucode == 0x30000001) {
        message = wxString::Format(LoadString(1347), text_of(server_description(cause)), text);
    } else if (ucode == 0x3000000b) {
        if (text.empty()) {
            message = LoadString(1375);
        } else {
            // The text is split at its first '@': "user1@tcp:host" gives the user "user1" and the
            // address "host (TCP/IP)". Without an '@' the whole text serves as both.
            int at = text.Find('@');
            wxString user = at == wxNOT_FOUND ? text : text.Left(at);
            wxString address = at == wxNOT_FOUND ? text : text.Mid(at + 1);
            message = wxString::Format(LoadString(1397), FormatSiteAddress(address), user);
        }
    } else if (cause != 0) {
        message = wxString::Format(LoadString(1348), text_of(client_description(code)), text,
                                   static_cast<unsigned>(cause), system_text(static_cast<uint32_t>(cause)));
    } else {
        message = wxString::Format(LoadString(1349), text_of(client_description(code)), text);
    }
    if (prefix != nullptr) message = *prefix + "\r\n\r\n" + message;
    return message;
}

void ShowClientError(const wxString *prefix) {
    int code = 0, cause = 0;
    const char *text = nullptr;
    qvxc_get_error(&code, &cause, &text);
    wxString message = ClientErrorText(code, cause, FromCp1250(text), prefix);
    if (!message.empty()) MessageBox(message, wxOK | wxICON_ERROR);
}
