// "Plik danych - opcje": the block check, cipher and password of a new
// data file.
#pragma once

#include "qvxcwin/controls/FormBinder.h"
#include "qvxcwin/logdata/LogDataOptions.h"

class wxCheckBox;
class wxChoice;
class wxTextCtrl;

// The dialog's fields: the two boxes, the two choices (their index) and
// the password typed twice.
class LogDataConfigForm : public FormModel {
public:
    enum Field {
        kPassword = 1780,
        kPassword2 = 1781,
        kVerify = 1789,
        kCheck = 1790,
        kEncrypt = 1791,
        kCipher = 1792,
    };

    // No check, no cipher; SHA1 and BLOWFISH chosen for when they are.
    LogDataConfigForm();
    ~LogDataConfigForm() override;

    bool CheckEnabled() const { return Value(kVerify) != 0; }
    bool CipherEnabled() const { return Value(kEncrypt) != 0; }
    // The protection chosen (after the steps passed): kinds and the
    // password in CP1250.
    LogDataFileConfig Result() const;
    // Overwrites and empties the typed passwords.
    void Wipe();
};

class CDialogLogDataConfig : public CFormDialog {
public:
    CDialogLogDataConfig(wxWindow *parent, LogDataConfigForm &form);

    bool TransferDataToWindow() override;
    // Enables the check's choice with its box, the cipher's choice and the
    // passwords with theirs.
    void UpdateControls();

private:
    LogDataConfigForm &m_form;
    wxCheckBox *m_verify = nullptr;
    wxChoice *m_check = nullptr;
    wxCheckBox *m_encrypt = nullptr;
    wxChoice *m_cipher = nullptr;
    wxTextCtrl *m_password = nullptr;
    wxTextCtrl *m_password2 = nullptr;
};

// Runs the dialog; on OK the protection of the new file.
bool RunLogDataConfigDialog(wxWindow *parent, LogDataFileConfig *config);
