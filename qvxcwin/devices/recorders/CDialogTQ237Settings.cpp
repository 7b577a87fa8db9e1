/*
 * Builds the settings window in code and ties its controls to the fields of a Tq237SettingsForm.
 * The constructor makes the rows from top to bottom, leaving out those the model has no use for,
 * and hands the controls to the binder under the form's field numbers. The interval alone bypasses
 * the binder: the two Transfer overrides carry it between the form and the duration field, each
 * before the base class does the rest. The form is held by reference, so it must outlive the
 * dialog.
 */
#include "qvxcwin/devices/recorders/CDialogTQ237Settings.h"

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "qvxcwin/controls/CDurationCtrl.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"

namespace {

// No bottom border: each row brings its own gap above, so the gaps between rows do not add up. The
// button row closes the column with a border on all sides.
wxSizerFlags row_flags() { return wxSizerFlags().Border(wxLEFT | wxRIGHT | wxTOP, 8).Expand(); }

// "Czas wyłączenia:" [minutes] "minut" beside its check box.
wxTextCtrl *minutes_row(wxWindow *parent, wxSizer *column, int check_id, const wxString &check_text, int text_id,
                        wxCheckBox **check) {
    *check = new wxCheckBox(parent, check_id, check_text);
    column->Add(*check, row_flags());
    auto *row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(parent, wxID_ANY, Tr("Czas wyłączenia:")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    auto *text = new wxTextCtrl(parent, text_id, wxString(), wxDefaultPosition, wxSize(60, -1));
    row->Add(text, 0, wxRIGHT, 6);
    row->Add(new wxStaticText(parent, wxID_ANY, Tr("minut")), 0, wxALIGN_CENTER_VERTICAL);
    column->Add(row, wxSizerFlags().Border(wxLEFT, 28).Border(wxTOP, 4));
    // The caller binds both controls, so it gets the text box as the result and the check box
    // through the pointer. Both windows belong to the parent, so nobody deletes them here.
    return text;
}

}  // namespace

// The same form goes to the base class, which works through the binder, and into m_form, which the
// interval needs. Controls are created in the order they are seen, because wxWidgets takes the tab
// order from the creation order.
CDialogTQ237Settings::CDialogTQ237Settings(wxWindow *parent, const wxString &device, Tq237SettingsForm &form)
    : CFormDialog(parent,
                  DeviceCaption(device, LoadString(form.Status().Model().settings_texts.caption)), form),
      m_form(form) {
    using F = Tq237SettingsForm;
    auto *column = new wxBoxSizer(wxVERTICAL);
    // A model without inputs gets neither the lists nor their bindings.
    if (form.HasInputs()) {
        auto *grid = new wxFlexGridSizer(2, 6, 8);
        wxArrayString modes;
        for (const wxString &item : form.ModeItems()) modes.Add(item);
        for (int in = 0; in < 3; in++) {
            grid->Add(new wxStaticText(this, wxID_ANY,
                                       wxString::Format(Tr("Typ urządzenia dołączonego do wejścia %d:"), in + 1)),
                      0, wxALIGN_CENTER_VERTICAL);
            // Window ids and form fields both count up from their first input: in = 2 gives window
            // id 2920 and the label "3". The three fields must therefore stay consecutive in the
            // form's enum as well.
            auto *list = new wxChoice(this, kInput1 + in, wxDefaultPosition, wxDefaultSize, modes);
            grid->Add(list, 1, wxEXPAND);
            binder().BindChoice(F::kInput1 + in, list);
        }
        column->Add(grid, row_flags());
    }
    wxCheckBox *auto_off = nullptr, *backlight = nullptr;
    wxTextCtrl *off_minutes =
        minutes_row(this, column, kAutoOff, Tr("Automatyczne wyłączanie aktywne"), kAutoOffMinutes, &auto_off);
    wxTextCtrl *backlight_minutes = minutes_row(this, column, kBacklight,
                                                Tr("Automatyczne wyłączanie podświetlania LCD"), kBacklightMinutes,
                                                &backlight);
    binder().BindCheck(F::kAutoOff, auto_off);
    binder().BindText(F::kAutoOffMinutes, off_minutes);
    binder().BindCheck(F::kBacklight, backlight);
    binder().BindText(F::kBacklightMinutes, backlight_minutes);
    // A negative high_resolution in the model's tree means there is no resolution to choose, so
    // the radio buttons are neither made nor bound.
    if (form.Status().Model().tree.high_resolution >= 0) {
        auto *row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(new wxStaticText(this, wxID_ANY, Tr("Rozdzielczość temperatury")), 0,
                 wxALIGN_CENTER_VERTICAL | wxRIGHT, 10);
        // wxRB_GROUP starts the group and the next radio button joins it, so the two must be
        // created one after the other.
        auto *low = new wxRadioButton(this, kResolutionLow, Tr("0,1 °C"), wxDefaultPosition, wxDefaultSize,
                                      wxRB_GROUP);
        auto *high = new wxRadioButton(this, kResolutionHigh, Tr("0,01 °C"));
        row->Add(low, 0, wxRIGHT, 10);
        row->Add(high);
        column->Add(row, row_flags());
        binder().BindRadios(F::kResolution, {low, high});
    }
    auto *logging = new wxCheckBox(this, kLogging, Tr("Rejestracja włączona"));
    column->Add(logging, row_flags());
    auto *interval_row = new wxFlexGridSizer(2, 2, 8);
    // Fills the first cell of the two-column grid, so that the format hint lands in the second
    // column, right above the duration field. Without it the label and the field would end up in
    // different rows.
    interval_row->AddSpacer(0);
    interval_row->Add(new wxStaticText(this, wxID_ANY, Tr("gg:mm:ss")));
    interval_row->Add(new wxStaticText(this, wxID_ANY, Tr("Interwał rejestracji:")), 0, wxALIGN_CENTER_VERTICAL);
    // Kept as a member because the Transfer methods reach it directly; there is no Bind call for
    // it.
    m_interval = new CDurationCtrl(this, kInterval);
    interval_row->Add(m_interval);
    column->Add(interval_row, row_flags());
    auto *overwrite = new wxCheckBox(this, kOverwrite, Tr("Rejestracja z nadpisywaniem pamięci"));
    auto *sound = new wxCheckBox(this, kSound, Tr("Sygnalizacja dźwiękowa rejestracji"));
    column->Add(overwrite, row_flags());
    column->Add(sound, row_flags());
    auto *texts = new wxFlexGridSizer(2, 6, 8);
    // The second column takes the spare width, which the session name uses through wxEXPAND; the
    // group field keeps its 60 pixels.
    texts->AddGrowableCol(1);
    texts->Add(new wxStaticText(this, wxID_ANY, Tr("Grupa pomiaru:")), 0, wxALIGN_CENTER_VERTICAL);
    auto *group = new wxTextCtrl(this, kGroup, wxString(), wxDefaultPosition, wxSize(60, -1));
    texts->Add(group);
    texts->Add(new wxStaticText(this, wxID_ANY, Tr("Nazwa sesji:")), 0, wxALIGN_CENTER_VERTICAL);
    auto *session = new wxTextCtrl(this, kSession, wxString(), wxDefaultPosition, wxSize(260, -1));
    session->SetMaxLength(63);
    texts->Add(session, 1, wxEXPAND);
    column->Add(texts, row_flags());
    column->Add(OkCancelButtons(this), 0, wxEXPAND | wxALL, 8);
    binder().BindCheck(F::kLogging, logging);
    binder().BindCheck(F::kOverwrite, overwrite);
    binder().BindCheck(F::kSound, sound);
    binder().BindText(F::kGroup, group);
    binder().BindText(F::kSession, session);
    // Comes last: the fit measures the controls already in the sizer, and the result becomes the
    // window's minimum size.
    SetSizerAndFit(column);
}

// Fills the duration field from the form's seconds, then lets the base class fill the bound
// controls; the result is the base's alone.
bool CDialogTQ237Settings::TransferDataToWindow() {
    m_interval->SetSeconds(m_form.Value(Tq237SettingsForm::kInterval));
    return CFormDialog::TransferDataToWindow();
}

bool CDialogTQ237Settings::TransferDataFromWindow() {
    // The duration is outside the binder: the form has it before its steps.
    m_form.SetValue(Tq237SettingsForm::kInterval, m_interval->GetSeconds());
    return CFormDialog::TransferDataFromWindow();
}

// Without an application object the dialog simply has no parent. It lives on the stack for the
// length of the modal loop, so the caller reads the outcome from the form, not from the window.
bool RunTq237SettingsDialog(const wxString &device, Tq237SettingsForm &form) {
    wxWindow *owner = wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr;
    CDialogTQ237Settings dialog(owner, device, form);
    return dialog.ShowModal() == wxID_OK;
}
