#include "qvxcwin/devices/recorders/CDialogTQ205Settings.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dateevt.h>
#include <wx/datectrl.h>
#include <wx/datetime.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timectrl.h>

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

CDialogTQ205Settings::CDialogTQ205Settings(wxWindow *parent, Tq205MissionForm &form)
    : wxDialog(parent, wxID_ANY, form.Caption()), m_form(form), m_binder(form) {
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
    auto text = [this, &box](int id, long style = 0) {
        auto *c = new wxTextCtrl(box, id, "", wxDefaultPosition, wxDefaultSize, style);
        m_binder.BindText(id, c);
        return c;
    };
    auto check = [this, &box](int id, const char *label) {
        auto *c = new wxCheckBox(box, id, u(label));
        m_binder.BindCheck(id, c);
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
        m_dates[index] = new wxDatePickerCtrl(box, date_id);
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
    auto *edit = text(Tq205MissionForm::kDescription, wxTE_MULTILINE);
    edit->SetMinSize(wxSize(420, 50));
    edit->Bind(wxEVT_TEXT, [this, edit](wxCommandEvent &) {
        m_form.SetText(Tq205MissionForm::kDescription, edit->GetValue());
        m_form.OnDescriptionChanged();
        edit->SetMaxLength(static_cast<unsigned long>(m_form.DescriptionLimit()));
        ShowState();
    });
    description->Add(edit, 0, wxEXPAND | wxALL, 2);
    description->Add(new wxStaticText(box, Tq205MissionForm::kDescriptionLeft, ""), 0, wxALL, 2);
    column->Add(description, 0, wxEXPAND | wxALL, 5);

    auto *middle = new wxBoxSizer(wxHORIZONTAL);
    // Start rejestracji
    auto *start = group(this, "Start rejestracji");
    box = start->GetStaticBox();
    radios(Tq205MissionForm::kStartMode, {{2941, "natychmiast"}, {2942, "z opóźnieniem"}, {2943, "o zadanym czasie"}},
           start);
    auto *delay = new wxBoxSizer(wxHORIZONTAL);
    delay->Add(new wxStaticText(box, 2946, u("Opóźnienie:")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    delay->Add(text(Tq205MissionForm::kStartDelay), 0, wxALL, 2);
    delay->Add(new wxStaticText(box, 2945, "min"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    start->Add(delay, 0, wxLEFT, 20);
    pickers(0, kStartDate, kStartTime, start);
    start->Add(check(Tq205MissionForm::kStartKey, "Rozpoczęcie po naciśnięciu przycisku"), 0, wxALL, 2);
    middle->Add(start, 1, wxEXPAND | wxALL, 5);
    // Zakończenie rejestracji
    auto *stop = group(this, "Zakończenie rejestracji");
    box = stop->GetStaticBox();
    radios(Tq205MissionForm::kStopMode, {{2950, "nie określono"}, {2951, "po zadanym czasie"}, {2952, "o zadanym czasie"}},
           stop);
    auto *duration = new wxBoxSizer(wxHORIZONTAL);
    duration->Add(new wxStaticText(box, 2953, u("Czas trwania:")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    duration->Add(text(Tq205MissionForm::kDuration), 0, wxALL, 2);
    duration->Add(new wxStaticText(box, 2955, "min"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    stop->Add(duration, 0, wxLEFT, 20);
    pickers(1, kStopDate, kStopTime, stop);
    stop->Add(check(Tq205MissionForm::kStopKey,
                    "Dodatkowo możliwość zakończenia rejestracji po naciśnięciu przycisku"), 0, wxALL, 2);
    middle->Add(stop, 1, wxEXPAND | wxALL, 5);
    column->Add(middle, 0, wxEXPAND);

    // Parametry rejestracji
    auto *params = group(this, "Parametry rejestracji");
    box = params->GetStaticBox();
    auto *interval = new wxBoxSizer(wxHORIZONTAL);
    interval->Add(new wxStaticText(box, wxID_ANY, u("Interwał rejestracji:")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    interval->Add(text(Tq205MissionForm::kInterval), 0, wxALL, 2);
    interval->Add(new wxStaticText(box, wxID_ANY, "min"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    params->Add(interval);
    auto *full = new wxBoxSizer(wxHORIZONTAL);
    full->Add(new wxStaticText(box, wxID_ANY, u("Po zapełnieniu pamięci:")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    radios(Tq205MissionForm::kRollover, {{2960, "wstrzymaj dalszą rejestrację"}, {2961, "nadpisuj najstarsze dane"}}, full);
    params->Add(full);
    params->Add(check(Tq205MissionForm::kFullMinute,
                      "Start rejestracji o 'okrągłych minutach' (dla interwału > 1 min)"), 0, wxALL, 2);
    params->Add(check(Tq205MissionForm::kAccMax,
                      "Dla przyspieszenia rejestracja wartości maksymalnej, zamiast trzech wartości"), 0, wxALL, 2);
    params->Add(check(Tq205MissionForm::kService, "Tryb serwisowy"), 0, wxALL, 2);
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
        grid->Add(text(Tq205MissionForm::k_low_edits[ch]));
        auto *high = new wxCheckBox(box, Tq205MissionForm::k_high_checks[ch], "max");
        m_binder.BindCheck(Tq205MissionForm::k_high_checks[ch], high);
        grid->Add(high, 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(text(Tq205MissionForm::k_high_edits[ch]));
        grid->Add(new wxStaticText(box, Tq205MissionForm::k_units[ch], ""), 0, wxALIGN_CENTER_VERTICAL);
    }
    thresholds->Add(grid, 0, wxALL, 2);
    auto *delay_row = new wxBoxSizer(wxHORIZONTAL);
    delay_row->Add(new wxStaticText(box, wxID_ANY, u("Opóźnienie alarmowania:")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    delay_row->Add(text(Tq205MissionForm::kAlarmDelay), 0, wxALL, 2);
    delay_row->Add(new wxStaticText(box, wxID_ANY, "min"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    thresholds->Add(delay_row);
    thresholds->Add(check(Tq205MissionForm::kSignalling, "Sygnalizacja alarmowania tylko w trakcie trwania alarmu "
                                                         "(bez zatrzaskiwania)"),
                    0, wxALL, 2);
    column->Add(thresholds, 0, wxEXPAND | wxALL, 5);

    column->Add(OkCancelButtons(this), 0, wxALIGN_RIGHT | wxALL, 5);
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
    if (auto *left = FindWindow(Tq205MissionForm::kDescriptionLeft))
        static_cast<wxStaticText *>(left)->SetLabel(m_form.Text(Tq205MissionForm::kDescriptionLeft));
    const Tq205MissionForm::Enables &e = m_form.GetEnables();
    auto enable = [this](int id, bool on) {
        if (wxWindow *w = FindWindow(id)) w->Enable(on);
    };
    enable(2943, e.start_at_time);
    enable(2952, e.stop_at_time);
    for (int id : {2944, 2945, 2946}) enable(id, e.start_delay);
    for (int id : {2953, 2954, 2955}) enable(id, e.duration);
    enable(kStartDate, e.start_pickers);
    enable(kStartTime, e.start_pickers);
    enable(kStopDate, e.stop_pickers);
    enable(kStopTime, e.stop_pickers);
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
