/*
 * Collects the block check, cipher and password for a new data file in a form model and shows that
 * model in a modal dialog. RunLogDataConfigDialog creates the form before the dialog, which binds
 * its controls to the form's fields and keeps a reference to it. The form's steps test the
 * passwords, and Result then turns the fields into a LogDataFileConfig after the dialog is
 * destroyed. The form wipes its own copies of the passwords in its destructor.
 */
#include "qvxcwin/logview/CDialogLogDataConfig.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "qvxcwin/controls/Secret.h"
#include "qvxcwin/logdata/LogDataFileInfo.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/Translation.h"

namespace {

// Zero-based positions in the choices. Result adds one, so 6 is stored as kind 7 and 1 as kind 2.
constexpr long k_default_check = 6;   // SHA1
constexpr long k_default_cipher = 1;  // BLOWFISH

}  // namespace

LogDataConfigForm::LogDataConfigForm() {
    SetValue(kVerify, 0);
    SetValue(kCheck, k_default_check);
    SetValue(kEncrypt, 0);
    SetValue(kCipher, k_default_cipher);
    // The two texts are compared first, so an empty first one with a
    // second one is a mismatch, not a missing password.
    AddStep(-1, [](const FormModel &m) -> std::optional<FormError> {
        // With encryption off the three steps pass, so text left in the disabled password fields
        // cannot block OK.
        if (m.Value(kEncrypt) == 0 || m.Text(kPassword) == m.Text(kPassword2)) return std::nullopt;
        return FormError{1579, {}, kPassword, wxICON_WARNING};
    });
    AddStep(-1, [](const FormModel &m) -> std::optional<FormError> {
        // The texts are known to be equal by now, so an empty first one means that both are empty.
        if (m.Value(kEncrypt) == 0 || !m.Text(kPassword).empty()) return std::nullopt;
        return FormError{1580, {}, kPassword, wxICON_WARNING};
    });
    // The file keeps its password in CP1250.
    AddStep(-1, [](const FormModel &m) -> std::optional<FormError> {
        // A trial conversion: the bytes are dropped again, and what matters is whether it succeeds
        // and the message it puts into error.text. The wipe needs the global qualifier because the
        // form's own WipeText, which takes a field number, hides it.
        std::string bytes;
        FormError error{0, {}, kPassword, wxICON_WARNING};
        const bool ok = m.Value(kEncrypt) == 0 || ToCp1250(m.Text(kPassword), bytes, &error.text);
        ::WipeText(bytes);
        if (ok) return std::nullopt;
        return error;
    });
}

LogDataConfigForm::~LogDataConfigForm() { Wipe(); }

void LogDataConfigForm::Wipe() {
    WipeText(kPassword);
    WipeText(kPassword2);
}

LogDataFileConfig LogDataConfigForm::Result() const {
    LogDataFileConfig config;
    const long check = Value(kCheck);
    // An index outside the list, such as -1 for no selection, falls back to the default: -1
    // becomes 6 and is stored as 7, while index 0 is stored as 1. With the box clear the config
    // keeps its initial kind.
    if (CheckEnabled()) config.check_kind = static_cast<uint32_t>(check >= 0 && check < kCheckChoices ? check : k_default_check) + 1;
    if (CipherEnabled()) {
        const long cipher = Value(kCipher);
        config.cipher_kind =
            static_cast<uint32_t>(cipher >= 0 && cipher < kCipherChoices ? cipher : k_default_cipher) + 1;
        // The result can be ignored because the third step has already converted the same text.
        ToCp1250(Text(kPassword), config.password, nullptr);
    }
    return config;
}

CDialogLogDataConfig::CDialogLogDataConfig(wxWindow *parent, LogDataConfigForm &form)
    : CFormDialog(parent, Tr("Plik danych - opcje"), form), m_form(form) {
    auto *column = new wxBoxSizer(wxVERTICAL);
    auto *grid = new wxFlexGridSizer(2, 5, 10);
    auto label = [&](const char *text) {
        grid->Add(new wxStaticText(this, wxID_ANY, Tr(text)), 0, wxALIGN_CENTER_VERTICAL);
    };
    auto choice = [&](int id, const char *(*name)(int), int count) {
        auto *c = new wxChoice(this, id);
        for (int i = 0; i < count; i++) c->Append(name(i));
        grid->Add(c, 0, wxEXPAND);
        return c;
    };
    auto password = [&](int id) {
        auto *t = new wxTextCtrl(this, id, wxString(), wxDefaultPosition, wxSize(160, -1), wxTE_PASSWORD);
        grid->Add(t, 0, wxEXPAND);
        return t;
    };
    m_verify = new wxCheckBox(this, LogDataConfigForm::kVerify, Tr("Weryfikacja poprawności"));
    grid->Add(m_verify);
    // Fills the second column, so that the following caption starts a new row under the check box.
    grid->AddSpacer(0);
    label(N_("Algorytm weryfikacji:"));
    m_check = choice(LogDataConfigForm::kCheck, CheckChoiceName, kCheckChoices);
    m_encrypt = new wxCheckBox(this, LogDataConfigForm::kEncrypt, Tr("Szyfrowanie"));
    grid->Add(m_encrypt);
    grid->AddSpacer(0);
    label(N_("Algorytm szyfrowania:"));
    m_cipher = choice(LogDataConfigForm::kCipher, CipherChoiceName, kCipherChoices);
    label(N_("Hasło:"));
    m_password = password(LogDataConfigForm::kPassword);
    label(N_("Hasło ponownie:"));
    m_password2 = password(LogDataConfigForm::kPassword2);
    column->Add(grid, 0, wxALL, 10);
    column->Add(OkCancelButtons(this), 0, wxALL | wxALIGN_RIGHT, 10);
    SetSizerAndFit(column);

    // The controls carry the field numbers as window ids, and RunLogDataConfigDialog finds the
    // password boxes by them.
    FormBinder &b = binder();
    b.BindCheck(LogDataConfigForm::kVerify, m_verify);
    b.BindChoice(LogDataConfigForm::kCheck, m_check);
    b.BindCheck(LogDataConfigForm::kEncrypt, m_encrypt);
    b.BindChoice(LogDataConfigForm::kCipher, m_cipher);
    b.BindText(LogDataConfigForm::kPassword, m_password);
    b.BindText(LogDataConfigForm::kPassword2, m_password2);
    m_verify->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent &) { UpdateControls(); });
    m_encrypt->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent &) { UpdateControls(); });
}

bool CDialogLogDataConfig::TransferDataToWindow() {
    const bool ok = CFormDialog::TransferDataToWindow();
    // Has to follow the base call, which loads the boxes whose state decides what is enabled.
    UpdateControls();
    return ok;
}

void CDialogLogDataConfig::UpdateControls() {
    m_check->Enable(m_verify->GetValue());
    for (wxWindow *w : {static_cast<wxWindow *>(m_cipher), static_cast<wxWindow *>(m_password),
                        static_cast<wxWindow *>(m_password2)})
        w->Enable(m_encrypt->GetValue());
}

bool RunLogDataConfigDialog(wxWindow *parent, LogDataFileConfig *config) {
    LogDataConfigForm form;
    bool ok = false;
    {
        CDialogLogDataConfig dialog(parent, form);
        ok = dialog.ShowModal() == wxID_OK;
        // The typed passwords leave the controls with the dialog.
        for (int id : {LogDataConfigForm::kPassword, LogDataConfigForm::kPassword2})
            if (auto *t = dynamic_cast<wxTextCtrl *>(dialog.FindWindow(id))) t->ChangeValue(wxString());
    }
    // On cancel the caller's config stays untouched. ChangeValue sends no text event, so emptying
    // the controls above does not reach the form as an edit.
    if (ok) *config = form.Result();
    return ok;
}
