// "Podaj hasło": the password of an enciphered data file, asked once when
// opening without one failed. Any text is accepted, the empty one too.
#pragma once

#include <string>

#include <wx/textdlg.h>

class CDialogLogDataPassword : public wxPasswordEntryDialog {
public:
    explicit CDialogLogDataPassword(wxWindow *parent);
    ~CDialogLogDataPassword() override;

    // The typed password in CP1250; the field is emptied. False when the
    // text holds a character CP1250 cannot (its message is shown then).
    bool TakePassword(std::string *password);
    wxTextCtrl *Field() const { return m_textctrl; }

private:
    void OnOK(wxCommandEvent &event);
};
