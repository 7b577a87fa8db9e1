/*
 * Asks for a password and hands it over in CP1250. OnOK tries the conversion while the dialog is
 * still open, so a bad character can be corrected, and TakePassword later converts the text for
 * the caller. Both wipe their working copies.
 */
#include "qvxcwin/logview/CDialogLogDataPassword.h"

#include <wx/button.h>

#include "qvxcwin/controls/Prompt.h"
#include "qvxcwin/controls/Secret.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/Translation.h"

CDialogLogDataPassword::CDialogLogDataPassword(wxWindow *parent)
    : wxPasswordEntryDialog(parent,
                            Tr("Zadany plik jest zabezpieczony hasłem.\n\nPodaj hasło:"),
                            Tr("Podaj hasło")) {
    if (auto *cancel = dynamic_cast<wxButton *>(FindWindow(wxID_CANCEL))) cancel->SetLabel(Tr("Anuluj"));
    if (auto *ok = dynamic_cast<wxButton *>(FindWindow(wxID_OK))) ok->SetLabel("OK");
    Bind(wxEVT_BUTTON, &CDialogLogDataPassword::OnOK, this, wxID_OK);
}

CDialogLogDataPassword::~CDialogLogDataPassword() {
    if (m_textctrl != nullptr) m_textctrl->ChangeValue(wxString());
    WipeText(m_value);
}

void CDialogLogDataPassword::OnOK(wxCommandEvent &event) {
    std::string bytes;
    wxString error;
    wxString text = m_textctrl->GetValue();
    const bool ok = ToCp1250(text, bytes, &error);
    WipeText(text);
    WipeText(bytes);
    if (ok) {
        // Passes the click on to the base dialog, which closes it. Without this the dialog stays
        // open, as it does after a failed conversion.
        event.Skip();
        return;
    }
    MessageBox(error, wxOK | wxICON_WARNING, this);
    m_textctrl->SetFocus();
}

bool CDialogLogDataPassword::TakePassword(std::string *password) {
    wxString text = m_textctrl->GetValue();
    // Emptied before the conversion, so a second call finds no text.
    m_textctrl->ChangeValue(wxString());
    WipeText(m_value);
    const bool ok = ToCp1250(text, *password, nullptr);
    WipeText(text);
    return ok;
}
