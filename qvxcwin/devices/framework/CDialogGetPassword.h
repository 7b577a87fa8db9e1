// The entry of a device's access password ("Podaj hasło"): hidden while
// typed unless "Pokaż wpisywany tekst" is ticked, and whether to remember
// it. The password goes to the caller in the device's code page; the
// dialog keeps no copy.
#pragma once

#include <string>

#include "qvxcwin/controls/FormBinder.h"

class wxCheckBox;
class wxTextCtrl;

class GetPasswordForm : public FormModel {
public:
    enum Field { kPassword = 1780, kShowTyped = 2384, kRemember = 2385 };
    GetPasswordForm();
    ~GetPasswordForm() override;
    // The password in CP1250 (the form's copy is wiped) and the remember
    // choice.
    void TakePassword(std::string &password, bool &remember);
};

class CDialogGetPassword : public CFormDialog {
public:
    CDialogGetPassword(wxWindow *parent, GetPasswordForm &form);
    ~CDialogGetPassword() override;
    // True on OK, with the password and the remember choice.
    static bool Run(wxWindow *parent, std::string &password, bool &remember);

    // The typed text hidden or shown as the check box says; the text stays.
    void OnShowTyped();
    // The edit in use.
    wxTextCtrl *GetEdit() const { return m_shown ? m_plain : m_hidden; }
    bool TransferDataFromWindow() override;

private:
    GetPasswordForm &m_form;
    // GTK cannot change how an entry shows its text once it is made: the
    // hidden and the plain edit take turns.
    wxTextCtrl *m_hidden = nullptr;
    wxTextCtrl *m_plain = nullptr;
    wxCheckBox *m_show = nullptr;
    bool m_shown = false;
};
