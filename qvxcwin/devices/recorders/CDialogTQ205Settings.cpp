/*
 * Shows a recorder's mission settings and carries them between a Tq205MissionForm and the
 * controls. The form holds values and rules, the FormBinder moves fields both ways, and a
 * Tq205MissionLayout supplies the window ids and texts that vary by model. Opening runs from form
 * to window; a mode click goes from window to form, through the form's rules and back; Commit
 * hands the result to Apply. Start and stop moments travel outside the binder, through SetMoment
 * and GetMoment, so code that moves the fields has to treat them separately.
 */
#include "qvxcwin/devices/recorders/CDialogTQ205Settings.h"

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "qvxcwin/controls/CGroupBox.h"
#include "qvxcwin/controls/Clock.h"
#include "qvxcwin/devices/recorders/Tq205MissionForm.h"
#include "qvxcwin/res/ProgramStrings.h"
#include "qvxcwin/res/StringTable.h"

namespace {

using F = Tq205MissionForm;

// A group box whose caption is bold.
wxStaticBoxSizer *group(wxWindow *parent, unsigned caption) { return MakeBoldGroup(parent, LoadString(caption)); }

}  // namespace

// Window ids and string numbers for one model. The binder is keyed by the form's field numbers,
// not by these ids, so another layout can renumber a control without touching the form.
const Tq205MissionLayout k_tq205_mission_layout = {
    .description = F::kDescription,
    .description_left = F::kDescriptionLeft,
    .timing = {.start_modes = {2941, 2942, 2943},
               .start_delay_label = 2946,
               .start_delay = F::kStartDelay,
               .start_delay_unit = 2945,
               .start_date = CDialogTQ205Settings::kStartDate,
               .start_time = CDialogTQ205Settings::kStartTime,
               .stop_modes = {2950, 2951, 2952},
               .duration_label = 2953,
               .duration = F::kDuration,
               .duration_unit = 2955,
               .stop_date = CDialogTQ205Settings::kStopDate,
               .stop_time = CDialogTQ205Settings::kStopTime,
               .start_delay_text = k_string_delay,
               .duration_text = k_string_duration},
    .interval = F::kInterval,
    .rollover = {2960, 2961},
    .switch_off = F::kService,
    .switch_off_text = k_string_service_mode,
};

CDialogTQ205Settings::CDialogTQ205Settings(wxWindow *parent, Tq205MissionForm &form)
    : CDialogTQ205Settings(parent, form, k_tq205_mission_layout) {}

bool RunTq205MissionDialog(Tq205MissionForm &form) {
    CDialogTQ205Settings dialog(nullptr, form);
    return dialog.ShowModal() == wxID_OK;
}

// The order matters: Build creates and binds the controls and m_timing, ToFields fills the form,
// ToWindow copies it out, and ShowState needs all of that. The layout is used again after
// construction, so it should outlive the dialog if m_layout is a reference.
CDialogTQ205Settings::CDialogTQ205Settings(wxWindow *parent, Tq205MissionForm &form, const Tq205MissionLayout &layout)
    : CFormDialog(parent, form.Caption(), form), m_form(form), m_layout(layout) {
    Build();
    m_form.ToFields();
    binder().ToWindow();
    SetMoment(false, m_form.m_startTime);
    SetMoment(true, m_form.m_stopTime);
    ShowState();
}

void CDialogTQ205Settings::Build() {
    FormBinder &binder = this->binder();
    auto *column = new wxBoxSizer(wxVERTICAL);
    // The helpers below capture this pointer by reference and create their control in whichever
    // box it points to at the call. Set it before adding to a new group, or the control gets the
    // wrong parent.
    wxWindow *box = nullptr;
    const Tq205MissionLayout &l = m_layout;
    // A field's control under the model's own number.
    auto text = [&binder, &box](int field, int id, long style = 0) {
        auto *c = new wxTextCtrl(box, id, "", wxDefaultPosition, wxDefaultSize, style);
        binder.BindText(field, c);
        return c;
    };
    // Each box made here runs the whole ModeChanged round trip when clicked. The threshold check
    // boxes further down are created directly and are only bound.
    auto check = [this, &binder, &box](int field, int id, unsigned label) {
        auto *c = new wxCheckBox(box, id, LoadString(label));
        binder.BindCheck(field, c);
        c->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent &) { ModeChanged(); });
        return c;
    };
    auto label = [&box](unsigned text) {
        return new wxStaticText(box, wxID_ANY, LoadString(text));
    };

    // Opis misji
    auto *description = group(this, k_string_mission_description);
    box = description->GetStaticBox();
    auto *edit = text(F::kDescription, l.description, wxTE_MULTILINE);
    edit->SetMinSize(wxSize(420, 50));
    edit->Bind(wxEVT_TEXT, [this, edit](wxCommandEvent &) {
        m_form.SetText(F::kDescription, edit->GetValue());
        // A multi-line edit of the toolkit has no length limit of its own.
        if (m_form.ClipDescription()) {
            // ChangeValue sends no text event, unlike SetValue, so the handler does not call
            // itself. The caret is put back at the end because replacing the text moves it.
            edit->ChangeValue(m_form.Text(F::kDescription));
            edit->SetInsertionPointEnd();
        }
        // Comes after the clipping, so the form works from the text that is kept, and ShowState
        // then shows the resulting remainder.
        m_form.OnDescriptionChanged();
        ShowState();
    });
    description->Add(edit, 0, wxEXPAND | wxALL, 2);
    description->Add(new wxStaticText(box, l.description_left, ""), 0, wxALL, 2);
    column->Add(description, 0, wxEXPAND | wxALL, 5);

    // Start and end, with the keys of the device.
    m_timing = std::make_unique<MissionTimingBox>(this, binder, m_form, F::k_timing, l.timing);
    m_timing->OnModeClick([this] { ModeChanged(); });
    // The key check boxes are not part of MissionTimingBox. They are added to its two groups here,
    // with the field number serving as window id too.
    box = m_timing->Start()->GetStaticBox();
    m_timing->Start()->Add(check(F::kStartKey, F::kStartKey, k_string_start_by_key), 0, wxALL, 2);
    box = m_timing->Stop()->GetStaticBox();
    m_timing->Stop()->Add(check(F::kStopKey, F::kStopKey, k_string_stop_by_key), 0, wxALL, 2);
    auto *middle = new wxBoxSizer(wxHORIZONTAL);
    middle->Add(m_timing->Start(), 1, wxEXPAND | wxALL, 5);
    middle->Add(m_timing->Stop(), 1, wxEXPAND | wxALL, 5);
    column->Add(middle, 0, wxEXPAND);

    // Parametry rejestracji
    auto *params = group(this, k_string_mission_parameters);
    box = params->GetStaticBox();
    auto *interval = new wxBoxSizer(wxHORIZONTAL);
    interval->Add(label(k_string_interval), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    interval->Add(text(F::kInterval, l.interval), 0, wxALL, 2);
    interval->Add(new wxStaticText(box, wxID_ANY, "min"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    params->Add(interval);
    auto *full = new wxBoxSizer(wxHORIZONTAL);
    full->Add(label(k_string_when_full), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    std::vector<wxRadioButton *> rollover;
    const unsigned rollover_texts[2] = {k_string_stop_when_full, k_string_overwrite};
    // wxRB_GROUP on the first button opens a new group and the second joins it, which keeps these
    // two apart from the start and stop modes.
    for (size_t i = 0; i < 2; i++) {
        auto *r = new wxRadioButton(box, l.rollover[i], LoadString(rollover_texts[i]), wxDefaultPosition,
                                    wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
        r->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent &) { ModeChanged(); });
        full->Add(r, 0, wxALL, 2);
        rollover.push_back(r);
    }
    // A hidden third member of the same group. Selecting it leaves both visible buttons clear,
    // which a radio group otherwise cannot show.
    auto *none = new wxRadioButton(box, wxID_ANY, "");
    none->Hide();
    binder.BindRadios(F::kRollover, rollover, none);
    params->Add(full);
    params->Add(check(F::kFullMinute, F::kFullMinute, k_string_full_minute), 0, wxALL, 2);
    params->Add(check(F::kAccMax, F::kAccMax, k_string_acc_max), 0, wxALL, 2);
    // The field is the same for each model, while the window id and the label come from the
    // layout.
    params->Add(check(F::kService, l.switch_off, l.switch_off_text), 0, wxALL, 2);
    column->Add(params, 0, wxEXPAND | wxALL, 5);

    // Progi alarmowe
    auto *thresholds = group(this, k_string_thresholds);
    box = thresholds->GetStaticBox();
    // Six columns: name, low check and edit, high check and edit, unit. Each pass must add exactly
    // six items, or all later rows shift. All eight rows are created whatever the recorder has;
    // ShowState fills in names and units and hides what does not apply.
    auto *grid = new wxFlexGridSizer(6, 2, 6);
    for (int ch = 0; ch < 8; ch++) {
        grid->Add(new wxStaticText(box, F::k_names[ch], ""), 0, wxALIGN_CENTER_VERTICAL);
        auto *low = new wxCheckBox(box, F::k_low_checks[ch], "min");
        binder.BindCheck(F::k_low_checks[ch], low);
        grid->Add(low, 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(text(F::k_low_edits[ch], F::k_low_edits[ch]));
        auto *high = new wxCheckBox(box, F::k_high_checks[ch], "max");
        binder.BindCheck(F::k_high_checks[ch], high);
        grid->Add(high, 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(text(F::k_high_edits[ch], F::k_high_edits[ch]));
        grid->Add(new wxStaticText(box, F::k_units[ch], ""), 0, wxALIGN_CENTER_VERTICAL);
    }
    thresholds->Add(grid, 0, wxALL, 2);
    auto *delay_row = new wxBoxSizer(wxHORIZONTAL);
    delay_row->Add(label(k_string_alarm_delay), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    delay_row->Add(text(F::kAlarmDelay, F::kAlarmDelay), 0, wxALL, 2);
    delay_row->Add(new wxStaticText(box, wxID_ANY, "min"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    thresholds->Add(delay_row);
    thresholds->Add(check(F::kSignalling, F::kSignalling, k_string_signalling), 0, wxALL, 2);
    column->Add(thresholds, 0, wxEXPAND | wxALL, 5);

    column->Add(OkCancelButtons(this), 0, wxALIGN_RIGHT | wxALL, 5);
    // Only the group captions are bold: the boxes' controls take the
    // dialog's font again instead of the box's.
    for (wxStaticBoxSizer *g : {description, m_timing->Start(), m_timing->Stop(), params, thresholds})
        for (wxWindow *child : g->GetStaticBox()->GetChildren()) child->SetFont(GetFont());
    // Runs after the fonts are reset, so the fit measures the final fonts, and before the
    // constructor's ShowState, so all eight rows still count towards the height.
    SetSizerAndFit(column);
}

// Reading the window first saves what the user has typed: ToWindow writes the fields back and
// would otherwise overwrite it with older values. The start and stop moments are left alone here.
void CDialogTQ205Settings::ModeChanged() {
    binder().FromWindow();
    m_form.OnModeChanged();
    binder().ToWindow();
    ShowState();
}

// Changes labels, visibility and enabling only, never field values, so it can be called after any
// change of the form. Controls are found by window id, and one that a layout does not create is
// skipped.
void CDialogTQ205Settings::ShowState() {
    const Tq205MissionLayout &l = m_layout;
    if (auto *left = FindWindow(l.description_left))
        static_cast<wxStaticText *>(left)->SetLabel(m_form.Text(F::kDescriptionLeft));
    m_timing->ShowEnables(this);
    auto enable = [this](int id, bool on) {
        if (wxWindow *w = FindWindow(id)) w->Enable(on);
    };
    auto show = [this](int id, bool on) {
        if (wxWindow *w = FindWindow(id)) w->Show(on);
    };
    // Asked of the status the form was made from, so the box appears only for a recorder with an
    // accelerometer.
    show(F::kAccMax, Tq205Status(m_form.m_model, m_form.m_status).HasAccelerometer());
    for (int ch = 0; ch < 8; ch++) {
        const F::Row row = m_form.GetRow(ch);
        show(F::k_names[ch], row.shown);
        show(F::k_units[ch], row.shown);
        show(F::k_low_checks[ch], row.low_shown);
        show(F::k_low_edits[ch], row.low_shown);
        show(F::k_high_checks[ch], row.high_shown);
        show(F::k_high_edits[ch], row.high_shown);
        // One flag governs all four controls of a row, while low and high are shown or hidden
        // separately.
        for (int id : {F::k_low_checks[ch], F::k_low_edits[ch], F::k_high_checks[ch], F::k_high_edits[ch]})
            enable(id, row.editable);
        if (auto *name = dynamic_cast<wxStaticText *>(FindWindow(F::k_names[ch]))) name->SetLabel(row.name);
        if (auto *unit = dynamic_cast<wxStaticText *>(FindWindow(F::k_units[ch]))) unit->SetLabel(row.unit);
    }
    // Needed because the loop changes both visibility and label widths, which the sizers do not
    // follow by themselves.
    Layout();
}

// The two moments are not bound fields, so they are fetched before Apply sees the form. Apply gets
// the present time in whole seconds: 1500 ms becomes 1. Its error, if there is one, goes to the
// caller.
std::optional<FormError> CDialogTQ205Settings::Commit() {
    m_form.m_startTime = GetMoment(false);
    m_form.m_stopTime = GetMoment(true);
    return m_form.Apply(GetClock().WallMs() / 1000);
}

// Builds the event an OK click would send, so this call takes the same path through CFormDialog as
// the button.
void CDialogTQ205Settings::OnOK() {
    wxCommandEvent event(wxEVT_BUTTON, wxID_OK);
    CFormDialog::OnOK(event);
}
