#include "qvxcwin/devices/recorders/CDialogTQ205Settings.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dateevt.h>
#include <wx/datetime.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timectrl.h>

#include "qvxcwin/controls/CDatePicker.h"
#include "qvxcwin/controls/CWndAttr.h"
#include "qvxcwin/controls/Clock.h"
#include "qvxcwin/devices/recorders/Tq205MissionForm.h"

namespace {

wxString u(const char *text) { return wxString::FromUTF8(text); }

// A group box whose caption is bold.
wxStaticBoxSizer *group(wxWindow *parent, const char *caption) {
    auto *box = new wxStaticBoxSizer(wxVERTICAL, parent, u(caption));
    CWndAttr attr;
    attr.AttachTo(box->GetStaticBox());
    attr.SetBold(true);
    return box;
}

}  // namespace

const Tq205MissionLayout k_tq205_mission_layout = {
    Tq205MissionForm::kDescription, Tq205MissionForm::kDescriptionLeft,
    {2941, 2942, 2943}, 2946, Tq205MissionForm::kStartDelay, 2945,
    CDialogTQ205Settings::kStartDate, CDialogTQ205Settings::kStartTime,
    {2950, 2951, 2952}, 2953, Tq205MissionForm::kDuration, 2955,
    CDialogTQ205Settings::kStopDate, CDialogTQ205Settings::kStopTime,
    Tq205MissionForm::kInterval, {2960, 2961}, Tq205MissionForm::kService,
    "Opóźnienie:", "Czas trwania:", "Tryb serwisowy",
};

CDialogTQ205Settings::CDialogTQ205Settings(wxWindow *parent, Tq205MissionForm &form)
    : CDialogTQ205Settings(parent, form, k_tq205_mission_layout) {}

CDialogTQ205Settings::CDialogTQ205Settings(wxWindow *parent, Tq205MissionForm &form, const Tq205MissionLayout &layout)
    : wxDialog(parent, wxID_ANY, form.Caption()), m_form(form), m_layout(layout), m_binder(form) {
    Build();
    m_form.ToFields();
    m_binder.ToWindow();
    SetMoment(false, m_form.m_startTime);
    SetMoment(true, m_form.m_stopTime);
    ShowState();
}

void CDialogTQ205Settings::Build() {
    auto *column = new wxBoxSizer(wxVERTICAL);
    wxWindow *box = nullptr;
    const Tq205MissionLayout &l = m_layout;
    // A field's control under the model's own number.
    auto text = [this, &box](int field, int id, long style = 0) {
        auto *c = new wxTextCtrl(box, id, "", wxDefaultPosition, wxDefaultSize, style);
        m_binder.BindText(field, c);
        return c;
    };
    auto check = [this, &box](int field, int id, const char *label) {
        auto *c = new wxCheckBox(box, id, u(label));
        m_binder.BindCheck(field, c);
        c->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent &) { ModeChanged(); });
        return c;
    };
    auto radios = [this, &box](int field, std::vector<std::pair<int, const char *>> items, wxSizer *into) {
        std::vector<wxRadioButton *> buttons;
        for (size_t i = 0; i < items.size(); i++) {
            auto *r = new wxRadioButton(box, items[i].first, u(items[i].second), wxDefaultPosition, wxDefaultSize,
                                        i == 0 ? wxRB_GROUP : 0);
            r->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent &) { ModeChanged(); });
            into->Add(r, 0, wxALL, 2);
            buttons.push_back(r);
        }
        // A hidden radio stands for "none chosen".
        auto *none = new wxRadioButton(box, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0);
        none->Hide();
        m_binder.BindRadios(field, buttons, none);
    };
    auto pickers = [this, &box](int index, int date_id, int time_id, wxSizer *into) {
        m_dates[index] = new CDatePicker(box, date_id);
        m_times[index] = new wxTimePickerCtrl(box, time_id);
        m_dates[index]->Bind(wxEVT_DATE_CHANGED, [this, index](wxDateEvent &) { SetMoment(index == 1, GetMoment(index == 1)); });
        m_times[index]->Bind(wxEVT_TIME_CHANGED, [this, index](wxDateEvent &) { SetMoment(index == 1, GetMoment(index == 1)); });
        auto *row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(m_dates[index], 0, wxALL, 2);
        row->Add(m_times[index], 0, wxALL, 2);
        into->Add(row, 0, wxLEFT, 20);
    };

    // Opis misji
    auto *description = group(this, "Opis misji");
    box = description->GetStaticBox();
    auto *edit = text(Tq205MissionForm::kDescription, l.description, wxTE_MULTILINE);
    edit->SetMinSize(wxSize(420, 50));
    edit->Bind(wxEVT_TEXT, [this, edit](wxCommandEvent &) {
        m_form.SetText(Tq205MissionForm::kDescription, edit->GetValue());
        // A multi-line edit of the toolkit has no length limit of its own.
        if (m_form.ClipDescription()) {
            edit->ChangeValue(m_form.Text(Tq205MissionForm::kDescription));
            edit->SetInsertionPointEnd();
        }
        m_form.OnDescriptionChanged();
        ShowState();
    });
    description->Add(edit, 0, wxEXPAND | wxALL, 2);
    description->Add(new wxStaticText(box, l.description_left, ""), 0, wxALL, 2);
    column->Add(description, 0, wxEXPAND | wxALL, 5);

    auto *middle = new wxBoxSizer(wxHORIZONTAL);
    // Start rejestracji
    auto *start = group(this, "Start rejestracji");
    box = start->GetStaticBox();
    radios(Tq205MissionForm::kStartMode,
           {{l.start_modes[0], "natychmiast"}, {l.start_modes[1], "z opóźnieniem"}, {l.start_modes[2], "o zadanym czasie"}},
           start);
    auto *delay = new wxBoxSizer(wxHORIZONTAL);
    delay->Add(new wxStaticText(box, l.start_delay_label, u(l.start_delay_text)), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    delay->Add(text(Tq205MissionForm::kStartDelay, l.start_delay), 0, wxALL, 2);
    delay->Add(new wxStaticText(box, l.start_delay_unit, "min"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    start->Add(delay, 0, wxLEFT, 20);
    pickers(0, l.start_date, l.start_time, start);
    start->Add(check(Tq205MissionForm::kStartKey, Tq205MissionForm::kStartKey, "Rozpoczęcie po naciśnięciu przycisku"),
               0, wxALL, 2);
    middle->Add(start, 1, wxEXPAND | wxALL, 5);
    // Zakończenie rejestracji
    auto *stop = group(this, "Zakończenie rejestracji");
    box = stop->GetStaticBox();
    radios(Tq205MissionForm::kStopMode,
           {{l.stop_modes[0], "nie określono"}, {l.stop_modes[1], "po zadanym czasie"}, {l.stop_modes[2], "o zadanym czasie"}},
           stop);
    auto *duration = new wxBoxSizer(wxHORIZONTAL);
    duration->Add(new wxStaticText(box, l.duration_label, u(l.duration_text)), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    duration->Add(text(Tq205MissionForm::kDuration, l.duration), 0, wxALL, 2);
    duration->Add(new wxStaticText(box, l.duration_unit, "min"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    stop->Add(duration, 0, wxLEFT, 20);
    pickers(1, l.stop_date, l.stop_time, stop);
    stop->Add(check(Tq205MissionForm::kStopKey, Tq205MissionForm::kStopKey,
                    "Dodatkowo możliwość zakończenia rejestracji po naciśnięciu przycisku"),
              0, wxALL, 2);
    middle->Add(stop, 1, wxEXPAND | wxALL, 5);
    column->Add(middle, 0, wxEXPAND);

    // Parametry rejestracji
    auto *params = group(this, "Parametry rejestracji");
    box = params->GetStaticBox();
    auto *interval = new wxBoxSizer(wxHORIZONTAL);
    interval->Add(new wxStaticText(box, wxID_ANY, u("Interwał rejestracji:")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    interval->Add(text(Tq205MissionForm::kInterval, l.interval), 0, wxALL, 2);
    interval->Add(new wxStaticText(box, wxID_ANY, "min"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    params->Add(interval);
    auto *full = new wxBoxSizer(wxHORIZONTAL);
    full->Add(new wxStaticText(box, wxID_ANY, u("Po zapełnieniu pamięci:")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    radios(Tq205MissionForm::kRollover,
           {{l.rollover[0], "wstrzymaj dalszą rejestrację"}, {l.rollover[1], "nadpisuj najstarsze dane"}}, full);
    params->Add(full);
    params->Add(check(Tq205MissionForm::kFullMinute, Tq205MissionForm::kFullMinute,
                      "Start rejestracji o 'okrągłych minutach' (dla interwału > 1 min)"),
                0, wxALL, 2);
    params->Add(check(Tq205MissionForm::kAccMax, Tq205MissionForm::kAccMax,
                      "Dla przyspieszenia rejestracja wartości maksymalnej, zamiast trzech wartości"),
                0, wxALL, 2);
    params->Add(check(Tq205MissionForm::kService, l.switch_off, l.switch_off_text), 0, wxALL, 2);
    column->Add(params, 0, wxEXPAND | wxALL, 5);

    // Progi alarmowe
    auto *thresholds = group(this, "Progi alarmowe");
    box = thresholds->GetStaticBox();
    auto *grid = new wxFlexGridSizer(6, 2, 6);
    for (int ch = 0; ch < 8; ch++) {
        grid->Add(new wxStaticText(box, Tq205MissionForm::k_names[ch], ""), 0, wxALIGN_CENTER_VERTICAL);
        auto *low = new wxCheckBox(box, Tq205MissionForm::k_low_checks[ch], "min");
        m_binder.BindCheck(Tq205MissionForm::k_low_checks[ch], low);
        grid->Add(low, 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(text(Tq205MissionForm::k_low_edits[ch], Tq205MissionForm::k_low_edits[ch]));
        auto *high = new wxCheckBox(box, Tq205MissionForm::k_high_checks[ch], "max");
        m_binder.BindCheck(Tq205MissionForm::k_high_checks[ch], high);
        grid->Add(high, 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(text(Tq205MissionForm::k_high_edits[ch], Tq205MissionForm::k_high_edits[ch]));
        grid->Add(new wxStaticText(box, Tq205MissionForm::k_units[ch], ""), 0, wxALIGN_CENTER_VERTICAL);
    }
    thresholds->Add(grid, 0, wxALL, 2);
    auto *delay_row = new wxBoxSizer(wxHORIZONTAL);
    delay_row->Add(new wxStaticText(box, wxID_ANY, u("Opóźnienie alarmowania:")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    delay_row->Add(text(Tq205MissionForm::kAlarmDelay, Tq205MissionForm::kAlarmDelay), 0, wxALL, 2);
    delay_row->Add(new wxStaticText(box, wxID_ANY, "min"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    thresholds->Add(delay_row);
    thresholds->Add(check(Tq205MissionForm::kSignalling, Tq205MissionForm::kSignalling,
                          "Sygnalizacja alarmowania tylko w trakcie trwania alarmu (bez zatrzaskiwania)"),
                    0, wxALL, 2);
    column->Add(thresholds, 0, wxEXPAND | wxALL, 5);

    column->Add(OkCancelButtons(this), 0, wxALIGN_RIGHT | wxALL, 5);
    // Only the group captions are bold: the boxes' controls take the
    // dialog's font again instead of the box's.
    for (wxStaticBoxSizer *g : {description, start, stop, params, thresholds})
        for (wxWindow *child : g->GetStaticBox()->GetChildren()) child->SetFont(GetFont());
    SetSizerAndFit(column);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { OnOK(); }, wxID_OK);
}

void CDialogTQ205Settings::SetMoment(bool stop, int64_t time) {
    const int i = stop ? 1 : 0;
    const wxDateTime moment(static_cast<time_t>(time));
    m_dates[i]->SetValue(moment);
    m_times[i]->SetValue(moment);
    (stop ? m_form.m_stopTime : m_form.m_startTime) = time;
}

int64_t CDialogTQ205Settings::GetMoment(bool stop) const {
    const int i = stop ? 1 : 0;
    wxDateTime date = m_dates[i]->GetValue();
    const wxDateTime time = m_times[i]->GetValue();
    if (!date.IsValid() || !time.IsValid()) return stop ? m_form.m_stopTime : m_form.m_startTime;
    date.SetHour(time.GetHour());
    date.SetMinute(time.GetMinute());
    date.SetSecond(0);
    return date.GetTicks();
}

void CDialogTQ205Settings::ModeChanged() {
    m_binder.FromWindow();
    m_form.OnModeChanged();
    m_binder.ToWindow();
    ShowState();
}

void CDialogTQ205Settings::ShowState() {
    const Tq205MissionLayout &l = m_layout;
    if (auto *left = FindWindow(l.description_left))
        static_cast<wxStaticText *>(left)->SetLabel(m_form.Text(Tq205MissionForm::kDescriptionLeft));
    const Tq205MissionForm::Enables &e = m_form.GetEnables();
    auto enable = [this](int id, bool on) {
        if (wxWindow *w = FindWindow(id)) w->Enable(on);
    };
    enable(l.start_modes[2], e.start_at_time);
    enable(l.stop_modes[2], e.stop_at_time);
    for (int id : {l.start_delay_label, l.start_delay, l.start_delay_unit}) enable(id, e.start_delay);
    for (int id : {l.duration_label, l.duration, l.duration_unit}) enable(id, e.duration);
    enable(l.start_date, e.start_pickers);
    enable(l.start_time, e.start_pickers);
    enable(l.stop_date, e.stop_pickers);
    enable(l.stop_time, e.stop_pickers);
    const bool accelerometer = Tq205Status(m_form.m_model, m_form.m_status).HasAccelerometer();
    if (wxWindow *w = FindWindow(Tq205MissionForm::kAccMax)) w->Show(accelerometer);
    for (int ch = 0; ch < 8; ch++) {
        const Tq205MissionForm::Row row = m_form.GetRow(ch);
        auto show = [this](int id, bool on) {
            if (wxWindow *w = FindWindow(id)) w->Show(on);
        };
        show(Tq205MissionForm::k_names[ch], row.shown);
        show(Tq205MissionForm::k_units[ch], row.shown);
        show(Tq205MissionForm::k_low_checks[ch], row.low_shown);
        show(Tq205MissionForm::k_low_edits[ch], row.low_shown);
        show(Tq205MissionForm::k_high_checks[ch], row.high_shown);
        show(Tq205MissionForm::k_high_edits[ch], row.high_shown);
        for (int id : {Tq205MissionForm::k_low_checks[ch], Tq205MissionForm::k_low_edits[ch],
                       Tq205MissionForm::k_high_checks[ch], Tq205MissionForm::k_high_edits[ch]})
            enable(id, row.editable);
        if (auto *name = dynamic_cast<wxStaticText *>(FindWindow(Tq205MissionForm::k_names[ch])))
            name->SetLabel(row.name);
        if (auto *unit = dynamic_cast<wxStaticText *>(FindWindow(Tq205MissionForm::k_units[ch])))
            unit->SetLabel(row.unit);
    }
    Layout();
}

void CDialogTQ205Settings::OnOK() {
    m_binder.FromWindow();
    m_form.m_startTime = GetMoment(false);
    m_form.m_stopTime = GetMoment(true);
    const std::optional<FormError> error = m_form.Apply(GetClock().WallMs() / 1000);
    m_binder.ToWindow();
    if (error) {
        // A row without thresholds refuses without a message.
        if (error->message_id != 0 || !error->text.empty()) m_binder.Report(*error, this);
        else if (wxWindow *w = m_binder.ControlOf(error->field)) w->SetFocus();
        return;
    }
    if (IsModal()) EndModal(wxID_OK);
    else {
        SetReturnCode(wxID_OK);
        Hide();
    }
}
