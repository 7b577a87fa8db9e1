/*
 * Asks for a password and whether to remember it, with a choice of masked or readable typing. Two
 * edits share one place and OnShowTyped moves the text between them, so only the visible one holds
 * it. On transfer that text goes into the form, whose step tests that it converts to CP1250, and
 * after OK Run takes it out as bytes. The copies in the form and the edits are cleared on the way
 * out.
 */
#include "qvxcwin/devices/framework/CDialogGetPassword.h"

#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "qvxcwin/controls/Secret.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/Translation.h"
#include "qvxcwin/res/ProgramStrings.h"
#include "qvxcwin/res/StringTable.h"


GetPasswordForm::GetPasswordForm() {
    // A character the device cannot hold is refused rather than dropped.
    AddStep(-1, [](const FormModel &m) -> std::optional<FormError> {
        // The bytes serve only to test the conversion and are wiped before either return; the
        // error text comes from the conversion itself.
        std::string bytes;
        FormError error{0, {}, kPassword};
        const bool ok = ToCp1250(m.Text(kPassword), bytes, &error.text);
        ::WipeText(bytes);
        if (ok) return std::nullopt;
        return error;
    });
}

// Covers the cancelled dialog too, where TakePassword is never called.
GetPasswordForm::~GetPasswordForm() { WipeText(kPassword); }

void GetPasswordForm::TakePassword(std::string &password, bool &remember) {
    ::WipeText(password);
    // The result is not looked at because the form's own step has already refused text that does
    // not convert.
    ToCp1250(Text(kPassword), password, nullptr);
    remember = Value(kRemember) != 0;
    WipeText(kPassword);
}

CDialogGetPassword::CDialogGetPassword(wxWindow *parent, GetPasswordForm &form)
    : CFormDialog(parent, LoadString(k_string_enter_password), form), m_form(form) {
    auto *column = new wxBoxSizer(wxVERTICAL);
    auto *row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, LoadString(k_string_password)), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    m_hidden = new wxTextCtrl(this, GetPasswordForm::kPassword, wxString(), wxDefaultPosition, wxSize(180, -1),
                              wxTE_PASSWORD);
    m_plain = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(180, -1));
    row->Add(m_hidden, 1);
    row->Add(m_plain, 1);
    column->Add(row, 0, wxEXPAND | wxALL, 10);
    m_show = new wxCheckBox(this, GetPasswordForm::kShowTyped, LoadString(k_string_show_typed));
    m_show->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent &) { OnShowTyped(); });
    column->Add(m_show, 0, wxLEFT | wxRIGHT, 10);
    auto *remember = new wxCheckBox(this, GetPasswordForm::kRemember, LoadString(k_string_remember_password));
    column->Add(remember, 0, wxALL, 10);
    column->Add(OkCancelButtons(this), 0, wxEXPAND | wxALL, 10);
    SetSizer(column);
    // Only the remember check is bound here. The password may be in either edit, so
    // TransferDataFromWindow fetches it.
    binder().BindCheck(GetPasswordForm::kRemember, remember);
    // Hides one of the two edits before Fit, so the dialog is not sized for both.
    OnShowTyped();
    Fit();
}

// The form is held by reference and used here, so it must outlive the dialog; Run declares it
// first for that reason.
CDialogGetPassword::~CDialogGetPassword() {
    m_hidden->ChangeValue(wxString());
    m_plain->ChangeValue(wxString());
    m_form.WipeText(GetPasswordForm::kPassword);
}

void CDialogGetPassword::OnShowTyped() {
    const bool show = m_show->GetValue();
    wxTextCtrl *from = GetEdit();
    m_shown = show;
    wxTextCtrl *to = GetEdit();
    // When both are the same edit the move is skipped, as clearing the source would lose the text
    // just copied.
    if (from != to) {
        to->ChangeValue(from->GetValue());
        from->ChangeValue(wxString());
    }
    m_hidden->Show(!show);
    m_plain->Show(show);
    Layout();
    to->Refresh();
}

bool CDialogGetPassword::TransferDataFromWindow() {
    // The text is put into the form before the base class does its own transfer, so that works on
    // what is typed now.
    m_form.SetText(GetPasswordForm::kPassword, GetEdit()->GetValue());
    return CFormDialog::TransferDataFromWindow();
}

bool CDialogGetPassword::Run(wxWindow *parent, std::string &password, bool &remember) {
    GetPasswordForm form;
    CDialogGetPassword dialog(parent, form);
    if (dialog.ShowModal() != wxID_OK) return false;
    form.TakePassword(password, remember);
    return true;
}
