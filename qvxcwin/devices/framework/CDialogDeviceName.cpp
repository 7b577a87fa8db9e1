/*
 * Asks for a device's name in a modal dialog and gives it back only after the form's two checks.
 * Run builds the form with the caller's rules, loads the current name, shows the dialog over that
 * form and writes the caller's string only when the dialog ends with OK.
 */
#include "qvxcwin/devices/framework/CDialogDeviceName.h"

#include "qvxcwin/devices/framework/FieldDialog.h"
#include "qvxcwin/res/StringTable.h"

DeviceNameForm::DeviceNameForm(bool emptyAllowed, int maximum) : m_emptyAllowed(emptyAllowed), m_maximum(maximum) {
    AddStep(-1, [this](const FormModel &m) -> std::optional<FormError> {
        if (m_emptyAllowed || !m.Text(kName).empty()) return std::nullopt;
        return FormError{kDeviceNameEmpty, {}, kName, wxICON_ERROR};
    });
    AddStep(-1, [this](const FormModel &m) -> std::optional<FormError> {
        const int length = static_cast<int>(m.Text(kName).length());
        // The negative test comes first because the default maximum of -1 would otherwise refuse
        // every name. With a maximum of 10, a name of 10 characters passes and one of 11 is
        // refused with both numbers in the text.
        if (m_maximum < 0 || length <= m_maximum) return std::nullopt;
        FormError error{0, {}, kName, wxICON_ERROR};
        error.text = wxString::Format(LoadString(kDeviceNameTooLong), length, m_maximum);
        return error;
    });
}

wxString DeviceNameForm::Prompt() const {
    return m_maximum == -1 ? LoadString(kDeviceNamePrompt) : wxString::Format(LoadString(kDeviceNamePromptLimited), m_maximum);
}

namespace {

constexpr FieldItem k_layout[] = {
    {.kind = FieldItem::kLabel, .id = DeviceNameForm::kPrompt, .sides = wxLEFT | wxRIGHT | wxTOP},
    {.kind = FieldItem::kText, .id = DeviceNameForm::kName, .width = 280, .sides = wxALL},
};

}  // namespace

// The title is the prompt cut at its last colon; a prompt without one would give an empty title.
CDialogDeviceName::CDialogDeviceName(wxWindow *parent, DeviceNameForm &form)
    : CFormDialog(parent, LoadString(kDeviceNamePrompt).BeforeLast(':'), form) {
    // The prompt says the form's limit.
    BuildFieldDialog(*this, {.items = k_layout}, {.texts = {{DeviceNameForm::kPrompt, form.Prompt()}}});
}

bool CDialogDeviceName::Run(wxWindow *parent, wxString &name, bool emptyAllowed, int maximum) {
    DeviceNameForm form(emptyAllowed, maximum);
    form.SetText(DeviceNameForm::kName, name);
    CDialogDeviceName dialog(parent, form);
    if (dialog.ShowModal() != wxID_OK) return false;
    name = form.Text(DeviceNameForm::kName);
    return true;
}
