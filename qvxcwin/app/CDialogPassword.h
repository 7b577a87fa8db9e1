// The device password editor ("Ustawianie hasła"): the password typed
// twice, 5 to 10 characters, or no password at all. The password given
// back is the dialog's caller's; the dialog leaves no copy of it behind.
#pragma once

#include <string>

#include "qvxcwin/controls/FormBinder.h"

// The rules of OK: "Brak hasła" passes at once; otherwise the two texts
// must be equal (message 2), then 5 to 10 characters long (message 3), and
// hold only characters the device's code page has.
class PasswordForm : public FormModel {
public:
    enum Field { kPassword = 2382, kRepeat = 1781, kNoPassword = 2384 };
    PasswordForm();
    ~PasswordForm() override;
    // After the steps passed: the password in CP1250 (empty for "Brak
    // hasła"); the form's copies are wiped.
    void TakePassword(std::string &password);
    // Overwrites the texts of both fields and empties them.
    void Wipe();
};

class CDialogPassword : public CFormDialog {
public:
    CDialogPassword(wxWindow *parent, PasswordForm &form, const wxString &type, int serial);
    ~CDialogPassword() override;
    // Runs the dialog for a device (type text and serial number); on OK the
    // password goes to password. True on OK.
    static bool Run(wxWindow *parent, const wxString &type, int serial, std::string &password);

    // The edits are usable while "Brak hasła" is not ticked.
    void UpdateEdits();

private:
    PasswordForm &m_form;
};
