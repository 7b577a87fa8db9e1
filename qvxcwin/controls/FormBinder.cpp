/*
 * Copies form data between a model and the controls bound to its fields, and runs the OK and
 * Cancel paths of dialogs built on that. The Bind calls file controls under a field number;
 * ToWindow and FromWindow then copy everything one way or the other. OK reads the controls into
 * the model, validates, commits, shows the model again and closes only without an error. The
 * binder holds plain pointers, so bound controls must outlive its use of them.
 */
#include "qvxcwin/controls/FormBinder.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "qvxcwin/controls/CColorSelectButton.h"
#include "qvxcwin/controls/Prompt.h"
#include "qvxcwin/res/Translation.h"

void FormBinder::BindText(int field, wxTextCtrl *control) { m_texts[field] = control; }

void FormBinder::BindCheck(int field, wxCheckBox *control) { m_checks[field] = control; }

// A button's place in the vector is the field's value, so the order matters. The optional none
// button stands for any value outside the vector.
void FormBinder::BindRadios(int field, std::vector<wxRadioButton *> radios, wxRadioButton *none) {
    m_radios[field] = std::move(radios);
    if (none != nullptr) m_none[field] = none;
}

void FormBinder::BindColour(int field, CColorSelectButton *control) { m_colours[field] = control; }

void FormBinder::BindChoice(int field, wxChoice *control) { m_choices[field] = control; }

void FormBinder::ToWindow() {
    // ChangeValue sends no text event, so filling the form does not look like typing.
    for (auto &[field, c] : m_texts) c->ChangeValue(m_model.Text(field));
    for (auto &[field, c] : m_checks) c->SetValue(m_model.Value(field) != 0);
    for (auto &[field, radios] : m_radios) {
        long index = m_model.Value(field);
        // With three buttons, 2 selects the last, while -1 or 3 selects the none button; without
        // one, the group stays as it was.
        if (index >= 0 && index < static_cast<long>(radios.size()))
            radios[static_cast<size_t>(index)]->SetValue(true);
        else if (auto none = m_none.find(field); none != m_none.end())
            none->second->SetValue(true);
    }
    for (auto &[field, c] : m_colours) c->SetColor(static_cast<uint32_t>(m_model.Value(field)));
    for (auto &[field, c] : m_choices) {
        long index = m_model.Value(field);
        c->SetSelection(index >= 0 && index < static_cast<long>(c->GetCount()) ? static_cast<int>(index) : wxNOT_FOUND);
    }
}

void FormBinder::FromWindow() {
    for (auto &[field, c] : m_texts) m_model.SetText(field, c->GetValue());
    for (auto &[field, c] : m_checks) m_model.SetValue(field, c->GetValue() ? 1 : 0);
    for (auto &[field, radios] : m_radios) {
        // Stays -1 when no listed button is on, the none button included, and ToWindow turns -1
        // back into that button.
        long index = -1;
        for (size_t i = 0; i < radios.size(); i++)
            if (radios[i]->GetValue()) index = static_cast<long>(i);
        m_model.SetValue(field, index);
    }
    for (auto &[field, c] : m_colours) m_model.SetValue(field, static_cast<long>(c->GetColor()));
    // No selection is stored as wxNOT_FOUND, which is -1 and clears the choice again in ToWindow.
    for (auto &[field, c] : m_choices) m_model.SetValue(field, c->GetSelection());
}

wxWindow *FormBinder::ControlOf(int field) const {
    if (auto it = m_texts.find(field); it != m_texts.end()) return it->second;
    if (auto it = m_checks.find(field); it != m_checks.end()) return it->second;
    // A radio group is represented by its first button; an empty group counts as not found here,
    // as front() needs an element.
    if (auto it = m_radios.find(field); it != m_radios.end() && !it->second.empty())
        return it->second.front();
    if (auto it = m_colours.find(field); it != m_colours.end()) return it->second;
    if (auto it = m_choices.find(field); it != m_choices.end()) return it->second;
    return nullptr;
}

void FormBinder::Report(const FormError &error, wxWindow *parent) {
    GetPrompt().Message(error.Text(), wxOK | error.icon, parent);
    // Focus moves after the message, and the text is selected so that typing replaces the refused
    // entry.
    if (wxWindow *control = ControlOf(error.field)) {
        control->SetFocus();
        if (auto *text = dynamic_cast<wxTextCtrl *>(control)) text->SelectAll();
    }
}

bool FormBinder::Exchange(int page, wxWindow *parent) {
    // The model is filled before it is validated, so after a failure it holds the refused input
    // and not the earlier values.
    FromWindow();
    if (std::optional<FormError> error = m_model.Validate(page)) {
        Report(*error, parent);
        return false;
    }
    return true;
}

wxSizer *OkCancelButtons(wxWindow *dialog) {
    auto *buttons = new wxStdDialogButtonSizer;
    auto *ok = new wxButton(dialog, wxID_OK, "OK");
    ok->SetDefault();
    buttons->AddButton(ok);
    buttons->AddButton(new wxButton(dialog, wxID_CANCEL, Tr("Anuluj")));
    // Realize puts the buttons into the platform's order, so it has to follow both AddButton
    // calls.
    buttons->Realize();
    if (auto *d = dynamic_cast<wxDialog *>(dialog)) {
        d->SetAffirmativeId(wxID_OK);
        // Makes Escape act as the Cancel button.
        d->SetEscapeId(wxID_CANCEL);
    }
    return buttons;
}

CFormDialog::CFormDialog(wxWindow *parent, const wxString &caption, FormModel &model)
    : wxDialog(parent, wxID_ANY, caption), m_binder(model) {
    // These handlers do not skip the event, so wxDialog's own OK and Cancel handling does not run
    // and closing goes through Finish.
    Bind(wxEVT_BUTTON, &CFormDialog::OnOK, this, wxID_OK);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { Finish(wxID_CANCEL); }, wxID_CANCEL);
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent &event) {
        // Lets wxDialog's default handler run, which calls TransferDataToWindow and so fills the
        // controls.
        event.Skip();
        if (m_initialField == 0) return;
        // After the toolkit has put its own first focus.
        CallAfter([this] {
            if (wxWindow *control = m_binder.ControlOf(m_initialField)) control->SetFocus();
        });
    });
}

wxString CFormDialog::DeviceCaption(const wxString &device, const wxString &caption) {
    return wxString::Format("%s - %s", device, caption);
}

bool CFormDialog::TransferDataToWindow() {
    m_binder.ToWindow();
    return wxDialog::TransferDataToWindow();
}

bool CFormDialog::TransferDataFromWindow() {
    return wxDialog::TransferDataFromWindow() && m_binder.Exchange(-1, this);
}

std::optional<FormError> CFormDialog::Commit() { return m_binder.model().Commit(); }

void CFormDialog::ReportError(const FormError &error) {
    // An error with neither a message number nor a text only moves the focus to its field.
    if (error.message_id != 0 || !error.text.empty()) {
        m_binder.Report(error, this);
    } else if (wxWindow *control = m_binder.ControlOf(error.field)) {
        control->SetFocus();
    }
}

void CFormDialog::OnOK(wxCommandEvent &) {
    // Each step runs only if the one before succeeded; a refusal has already been reported by
    // Exchange and leaves the dialog open.
    if (!Validate() || !TransferDataFromWindow()) return;
    const std::optional<FormError> error = Commit();
    // What the commit worked out (a delay from a moment) is shown.
    m_binder.ToWindow();
    if (error) {
        ReportError(*error);
        return;
    }
    Finish(wxID_OK);
}

void CFormDialog::Finish(int code) { FinishDialog(*this, code); }

void FinishDialog(wxDialog &dialog, int code) {
    // EndModal is valid only while a modal loop runs. A modeless dialog is hidden with its return
    // code set but not destroyed, so whoever created it can still read the code and must dispose
    // of it.
    if (dialog.IsModal()) {
        dialog.EndModal(code);
    } else {
        dialog.SetReturnCode(code);
        dialog.Hide();
    }
}
