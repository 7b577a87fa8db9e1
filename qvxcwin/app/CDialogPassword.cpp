/*
 * Asks for a new device password, typed twice, or for none at all, and returns it as bytes in code
 * page 1250. PasswordForm holds the input and its checks, while CDialogPassword shows the device's
 * type and serial number and binds the controls to the form. After OK, Run takes the password out
 * of the form. Copies are wiped along the way, so the form's texts can be taken only once.
 */
#include "qvxcwin/app/CDialogPassword.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "qvxcwin/controls/CWndAttr.h"
#include "qvxcwin/controls/Secret.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/Translation.h"
#include "qvxcwin/res/ProgramStrings.h"
#include "qvxcwin/res/StringTable.h"


PasswordForm::PasswordForm() {
    // With the no-password box ticked, this step and the two after it pass whatever the edits
    // contain.
    AddStep(-1, [](const FormModel &m) -> std::optional<FormError> {
        if (m.Value(kNoPassword) != 0 || m.Text(kPassword) == m.Text(kRepeat)) return std::nullopt;
        return FormError{2, {}, kPassword};
    });
    AddStep(-1, [](const FormModel &m) -> std::optional<FormError> {
        // Both limits are allowed: 5 and 10 characters pass, 4 and 11 give error 3. Code page 1250
        // uses one byte per character, so the limit holds for the converted bytes as well.
        const size_t length = m.Text(kPassword).length();
        if (m.Value(kNoPassword) != 0 || (length >= 5 && length <= 10)) return std::nullopt;
        return FormError{3, {}, kPassword};
    });
    AddStep(-1, [](const FormModel &m) -> std::optional<FormError> {
        std::string bytes;
        // This step converts the password only as a trial. If a character has no place in code
        // page 1250, ToCp1250 supplies the message text for the error.
        FormError error{0, {}, kPassword};
        if (m.Value(kNoPassword) != 0 || ToCp1250(m.Text(kPassword), bytes, &error.text)) {
            ::WipeText(bytes);
            return std::nullopt;
        }
        return error;
    });
}

PasswordForm::~PasswordForm() { Wipe(); }

void PasswordForm::Wipe() {
    for (int field : {kPassword, kRepeat}) WipeText(field);
}

// The caller's old password is wiped first, and the string is filled only when the no-password box
// is clear. The form is wiped at the end, so a second call would not find the password.
void PasswordForm::TakePassword(std::string &password) {
    ::WipeText(password);
    if (Value(kNoPassword) == 0) ToCp1250(Text(kPassword), password, nullptr);
    Wipe();
}

CDialogPassword::CDialogPassword(wxWindow *parent, PasswordForm &form, const wxString &type, int serial)
    : CFormDialog(parent, LoadString(k_string_set_password), form), m_form(form) {
    auto *column = new wxBoxSizer(wxVERTICAL);
    auto *grid = new wxFlexGridSizer(2, 5, 10);
    auto label = [&](unsigned text) {
        grid->Add(new wxStaticText(this, wxID_ANY, LoadString(text)), 0, wxALIGN_CENTER_VERTICAL);
    };
    label(k_string_type);
    auto *type_text = new wxStaticText(this, 2291, type);
    grid->Add(type_text, 0, wxALIGN_CENTER_VERTICAL);
    label(k_string_serial_number);
    auto *serial_text = new wxStaticText(this, 2292, wxString::Format("%d", serial));
    grid->Add(serial_text, 0, wxALIGN_CENTER_VERTICAL);
    for (wxWindow *bold : {static_cast<wxWindow *>(type_text), static_cast<wxWindow *>(serial_text)}) {
        CWndAttr attr;
        attr.AttachTo(bold);
        attr.SetBold(true);
    }
    label(k_string_password);
    auto *password = new wxTextCtrl(this, PasswordForm::kPassword, wxString(), wxDefaultPosition, wxSize(160, -1),
                                    wxTE_PASSWORD);
    grid->Add(password);
    label(k_string_repeat_password);
    auto *repeat = new wxTextCtrl(this, PasswordForm::kRepeat, wxString(), wxDefaultPosition, wxSize(160, -1),
                                  wxTE_PASSWORD);
    grid->Add(repeat);
    column->Add(grid, 0, wxALL, 10);
    auto *none = new wxCheckBox(this, PasswordForm::kNoPassword, LoadString(k_string_no_password));
    none->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent &) { UpdateEdits(); });
    column->Add(none, 0, wxLEFT | wxRIGHT, 10);
    auto *note = new wxStaticText(this, wxID_ANY,
                                  LoadString(k_string_password_note));
    column->Add(note, 0, wxALL, 10);
    wxSizer *buttons = OkCancelButtons(this);
    column->Add(buttons, 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(column);
    // UpdateEdits and the destructor look the controls up through these bindings.
    binder().BindText(PasswordForm::kPassword, password);
    binder().BindText(PasswordForm::kRepeat, repeat);
    binder().BindCheck(PasswordForm::kNoPassword, none);
}

// The child controls still exist in this body, as the base class destroys them later. ChangeValue
// clears them without sending a text event.
CDialogPassword::~CDialogPassword() {
    // The edits' own copies go with them; the form's are wiped here.
    for (int field : {PasswordForm::kPassword, PasswordForm::kRepeat})
        if (auto *edit = dynamic_cast<wxTextCtrl *>(binder().ControlOf(field))) edit->ChangeValue(wxString());
    m_form.Wipe();
}

// Disabled edits keep their text, so unticking the box brings the typed password back into use.
void CDialogPassword::UpdateEdits() {
    auto *none = dynamic_cast<wxCheckBox *>(binder().ControlOf(PasswordForm::kNoPassword));
    const bool enable = none == nullptr || !none->GetValue();
    for (int field : {PasswordForm::kPassword, PasswordForm::kRepeat})
        if (wxWindow *edit = binder().ControlOf(field)) edit->Enable(enable);
}

bool CDialogPassword::Run(wxWindow *parent, const wxString &type, int serial, std::string &password) {
    // Declared before the dialog because the dialog's destructor still wipes this form. After a
    // cancel the caller's password is unchanged.
    PasswordForm form;
    CDialogPassword dialog(parent, form, type, serial);
    if (dialog.ShowModal() != wxID_OK) return false;
    form.TakePassword(password);
    return true;
}
