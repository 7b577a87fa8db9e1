#include "qvxcwin/devices/loggers/Tq224Forms.h"

#include <cstring>
#include <string>

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "qvxcwin/controls/NumberText.h"
#include "qvxcwin/devices/loggers/LoggerControls.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"

namespace {

// ---- Alarm thresholds: the record's fields, channel by channel ----
using A = Tq224AlarmsForm;
// The message names no channel: the refusal names the edit as its row
// and column do.
constexpr RecordField threshold(int field, size_t offset, const char *label) {
    return {.field = field, .offset = offset, .width = RecordWidth::kS16, .decimals = 1,
            .extra = ExtraDecimals::kTruncate, .min = -2000, .max = 5500, .message = 5255, .icon = wxICON_NONE,
            .optional = true, .empty_value = 0, .label = label};
}
constexpr RecordField check(int field, size_t offset) {
    return {.field = field, .offset = offset, .kind = RecordField::kCheck};
}
#define TQ224_ALARM_CHANNEL(i, low, high)                                                            \
    check(A::k_temperature[i], offsetof(tq224_alarms_t, temp_alarm) + (i)),                          \
        threshold(A::k_lower[i], offsetof(tq224_alarms_t, lower) + 2 * (i), low),                    \
        threshold(A::k_upper[i], offsetof(tq224_alarms_t, upper) + 2 * (i), high),                   \
        check(A::k_input[i], offsetof(tq224_alarms_t, input_alarm) + (i))
constexpr RecordField k_alarm_fields[] = {
    TQ224_ALARM_CHANNEL(0, N_("Temperatura 1 - alarm dolny"), N_("Temperatura 1 - alarm górny")),
    TQ224_ALARM_CHANNEL(1, N_("Temperatura 2 - alarm dolny"), N_("Temperatura 2 - alarm górny")),
    TQ224_ALARM_CHANNEL(2, N_("Temperatura 3 - alarm dolny"), N_("Temperatura 3 - alarm górny")),
    TQ224_ALARM_CHANNEL(3, N_("Temperatura 4 - alarm dolny"), N_("Temperatura 4 - alarm górny"))};
#undef TQ224_ALARM_CHANNEL

// A device text field: the text padded with blanks, cut to its width,
// then the NUL.
void put_text(char *field, size_t width, const wxString &text) {
    std::string bytes;
    ToCp1250(text + "         ", bytes, nullptr);
    memset(field, 0, width + 1);
    memcpy(field, bytes.data(), std::min(width, bytes.size()));
}

wxString field_text(const char *field, size_t size) { return FromCp1250(std::string(field, strnlen(field, size))); }

}  // namespace

// ---- Alarm thresholds ----
Tq224AlarmsForm::Tq224AlarmsForm(const tq224_alarms_t &alarms) : RecordForm(RecordBytes(alarms), k_alarm_fields) {
    ToFields();
}

tq224_alarms_t Tq224AlarmsForm::Alarms() const {
    tq224_alarms_t alarms{};
    memcpy(&alarms, Record().data(), std::min(sizeof alarms, Record().size()));
    return alarms;
}

// ---- Channel descriptions ----
Tq224DescForm::Tq224DescForm(const tq224_desc_t &desc) : m_desc(desc) {
    for (int i = 0; i < 4; i++) {
        SetText(Temperature(i), field_text(desc.temp[i], 9));
        SetText(Input(i), field_text(desc.input[i], 9));
        SetText(Active(i), field_text(desc.active[i], 5));
        SetText(Inactive(i), field_text(desc.inactive[i], 5));
    }
}

std::optional<FormError> Tq224DescForm::Commit() {
    for (int i = 0; i < 4; i++) {
        put_text(m_desc.temp[i], 8, Text(Temperature(i)));
        put_text(m_desc.input[i], 8, Text(Input(i)));
        put_text(m_desc.active[i], 4, Text(Active(i)));
        put_text(m_desc.inactive[i], 4, Text(Inactive(i)));
    }
    return std::nullopt;
}

// ---- Settings ----
Tq224SettingsForm::Tq224SettingsForm(const tq224_settings_t &s) : m_settings(s) {
    SetText(kPeriod, wxString::Format("%u", unsigned{s.measure_period}));
    SetValue(kSync, s.start_sync != 0);
    SetValue(kOverwrite, s.overwrite != 0 ? 1 : 0);
    SetValue(kBuzzer, s.buzzer != 0 ? 0 : 1);
    SetValue(kKeypad, s.keyboard_lock != 0 ? 1 : 0);
    for (int k = 0; k < 6; k++) SetValue(kReport1 + k, k == 2 ? s.report[k] == 0 : s.report[k] != 0);
    for (int i = 0; i < 4; i++) {
        SetValue(k_temperature[i], s.channels.temp_measured[i] != 0);
        SetValue(k_input[i], s.channels.input_measured[i] != 0);
        SetValue(Polarity(i), s.channels.input_level[i] != 0 ? 1 : 0);
    }
    Chain(k_temperature);
    Chain(k_input);
    // The period as the device's own firmware menu reads it: the leading
    // whole number.
    AddStep(-1, [](const FormModel &m) -> std::optional<FormError> {
        const int64_t period = LeadingWhole(m.Text(kPeriod));
        if (period >= 1 && period <= 255) return std::nullopt;
        return FormError{1653, {}, kPeriod, wxICON_WARNING};
    });
}

std::array<bool, 4> Tq224SettingsForm::Chain(const int (&boxes)[4]) {
    std::array<bool, 4> enabled{};
    bool all = true;
    for (int k = 0; k < 4; k++) {
        enabled[k] = all;
        if (!all) SetValue(boxes[k], 0);
        all = all && Value(boxes[k]) != 0;
    }
    return enabled;
}

std::optional<FormError> Tq224SettingsForm::Commit() {
    Chain(k_temperature);
    Chain(k_input);
    tq224_settings_t &s = m_settings;
    s.buzzer = Value(kBuzzer) == 0;
    s.overwrite = Value(kOverwrite) == 1;
    s.start_sync = Value(kSync) != 0;
    s.keyboard_lock = Value(kKeypad) == 1;
    s.measure_period = static_cast<uint8_t>(LeadingWhole(Text(kPeriod)));
    for (int k = 0; k < 6; k++) s.report[k] = k == 2 ? Value(kReport1 + k) == 0 : Value(kReport1 + k) != 0;
    for (int i = 0; i < 4; i++) {
        s.channels.temp_measured[i] = Value(k_temperature[i]) != 0;
        s.channels.input_measured[i] = Value(k_input[i]) != 0;
        s.channels.input_level[i] = Value(Polarity(i)) == 1;
    }
    return std::nullopt;
}

// ---- The dialogs ----

CDialogTQ224Alarms::CDialogTQ224Alarms(wxWindow *parent, unsigned serial, Tq224AlarmsForm &form)
    : CFormDialog(parent, wxString::Format(LoadString(5254), static_cast<int>(serial)), form) {
    auto *column = new wxBoxSizer(wxVERTICAL);
    auto *grid = new wxFlexGridSizer(3, 4, 8);
    grid->AddSpacer(1);
    grid->Add(new wxStaticText(this, wxID_ANY, "alarm dolny"));
    grid->Add(new wxStaticText(this, wxID_ANY, Tr("alarm górny")));
    for (int i = 0; i < 4; i++) {
        auto *box = new wxCheckBox(this, A::k_temperature[i], wxString::Format("Temperatura %d", i + 1));
        auto *lower = new wxTextCtrl(this, A::k_lower[i], wxString(), wxDefaultPosition, wxSize(70, -1));
        auto *upper = new wxTextCtrl(this, A::k_upper[i], wxString(), wxDefaultPosition, wxSize(70, -1));
        grid->Add(box, 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(lower);
        grid->Add(upper);
        binder().BindCheck(A::k_temperature[i], box);
        binder().BindText(A::k_lower[i], lower);
        binder().BindText(A::k_upper[i], upper);
        box->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent &) { ApplyEnabling(); });
    }
    column->Add(grid, 0, wxALL, 10);
    auto *inputs = new wxBoxSizer(wxHORIZONTAL);
    for (int i = 0; i < 4; i++) {
        auto *box = new wxCheckBox(this, A::k_input[i], Tr("Wejście ") + wxString::Format("%d", i + 1));
        inputs->Add(box, 0, wxRIGHT, 10);
        binder().BindCheck(A::k_input[i], box);
    }
    column->Add(inputs, 0, wxLEFT | wxRIGHT, 10);
    column->Add(OkCancelButtons(this), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(column);
    SetInitialField(A::k_lower[0]);
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent &event) {
        event.Skip();
        CallAfter([this] { ApplyEnabling(); });
    });
}

void CDialogTQ224Alarms::ApplyEnabling() {
    for (int i = 0; i < 4; i++) {
        auto *box = dynamic_cast<wxCheckBox *>(FindWindow(A::k_temperature[i]));
        const bool on = box != nullptr && box->GetValue();
        for (int id : {A::k_lower[i], A::k_upper[i]})
            if (wxWindow *edit = FindWindow(id)) edit->Enable(on);
    }
}

CDialogTQ224Desc::CDialogTQ224Desc(wxWindow *parent, const wxString &device_name, Tq224DescForm &form)
    : CFormDialog(parent, DeviceCaption(device_name, LoadString(5256)), form) {
    using F = Tq224DescForm;
    auto *column = new wxBoxSizer(wxVERTICAL);
    auto *grid = new wxFlexGridSizer(6, 4, 8);
    for (const char *head : {"", N_("Opis"), "", N_("Opis"), N_("Stan aktywny"), N_("Stan nieaktywny")})
        grid->Add(new wxStaticText(this, wxID_ANY, Tr(head)));
    auto edit = [&](int id, int chars) {
        auto *e = new wxTextCtrl(this, id, wxString(), wxDefaultPosition, wxSize(chars * GetCharWidth() + 16, -1));
        e->SetMaxLength(static_cast<unsigned long>(chars));
        grid->Add(e);
        binder().BindText(id, e);
    };
    for (int i = 0; i < 4; i++) {
        grid->Add(new wxStaticText(this, wxID_ANY, wxString::Format("Temperatura %d", i + 1)), 0, wxALIGN_CENTER_VERTICAL);
        edit(F::Temperature(i), 8);
        grid->Add(new wxStaticText(this, wxID_ANY, Tr("Wejście ") + wxString::Format("%d", i + 1)), 0,
                  wxALIGN_CENTER_VERTICAL);
        edit(F::Input(i), 8);
        edit(F::Active(i), 4);
        edit(F::Inactive(i), 4);
    }
    column->Add(grid, 0, wxALL, 10);
    column->Add(OkCancelButtons(this), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(column);
    SetInitialField(F::Temperature(0));
}

CDialogTQ224Settings::CDialogTQ224Settings(wxWindow *parent, const wxString &device_name, Tq224SettingsForm &form)
    : CFormDialog(parent, DeviceCaption(device_name, LoadString(1642)), form), m_form(form) {
    using F = Tq224SettingsForm;
    auto *column = new wxBoxSizer(wxVERTICAL);
    auto *period = new wxBoxSizer(wxHORIZONTAL);
    period->Add(new wxStaticText(this, wxID_ANY, Tr(N_("Okres pomiaru temperatury:"))), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    auto *period_edit = new wxTextCtrl(this, F::kPeriod, wxString(), wxDefaultPosition, wxSize(60, -1));
    period->Add(period_edit);
    column->Add(period, 0, wxALL, 8);
    binder().BindText(F::kPeriod, period_edit);
    auto *sync = new wxCheckBox(this, F::kSync, Tr(N_("Synchronizacja startu rejestracji")));
    column->Add(sync, 0, wxLEFT | wxRIGHT, 8);
    binder().BindCheck(F::kSync, sync);
    binder().BindRadios(F::kOverwrite, LoggerRadioPair(this, column, 1991, N_("Rejestracja bez nadpisywania pamięci"),
                                                  "Rejestracja z nadpisywaniem pamięci"));
    binder().BindRadios(F::kBuzzer, LoggerRadioPair(this, column, 1995, N_("Dźwiękowa sygnalizacja alarmu włączona"),
                                               N_("Dźwiękowa sygnalizacja alarmu zablokowana")));
    auto *keypad = LoggerBoldGroup(this, N_("Dostęp do menu nastawy z klawiatury"));
    binder().BindRadios(F::kKeypad, LoggerRadioPair(keypad->GetStaticBox(), keypad, 1997, N_("Dostęp odblokowany"),
                                               N_("Dostęp zablokowany"), wxHORIZONTAL));
    column->Add(keypad, 0, wxEXPAND | wxALL, 8);
    auto *printer = LoggerBoldGroup(this, "Drukarka");
    const char *reports[] = {N_("Do raportu będzie dołączany opis misji"),
                             N_("W raporcie będzie zawarta informacja o czasach przebywania wejść cyfrowych w stanach "
                                "aktywnych"),
                             N_("Drukowanie daty i czasu tylko przy zmianie godziny"),
                             N_("Drukowanie informacji o wejściach tylko, gdy występował stan aktywny"),
                             N_("Wejścia w stanie aktywnym drukuj pogrubioną czcionką"),
                             N_("Temperatury zgłaszające alarm drukuj pogrubioną czcionką")};
    for (int k = 0; k < 6; k++) {
        auto *box = new wxCheckBox(printer->GetStaticBox(), F::kReport1 + k, Tr(reports[k]));
        printer->Add(box, 0, wxALL, 2);
        binder().BindCheck(F::kReport1 + k, box);
    }
    column->Add(printer, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    auto *measures = LoggerBoldGroup(this, "Pomiary");
    wxWindow *box_parent = measures->GetStaticBox();
    auto *grid = new wxFlexGridSizer(3, 4, 8);
    for (int i = 0; i < 4; i++) {
        auto *t = new wxCheckBox(box_parent, F::k_temperature[i], wxString::Format("Temperatura %d", i + 1));
        auto *in = new wxCheckBox(box_parent, F::k_input[i], Tr("Wejście ") + wxString::Format("%d", i + 1));
        grid->Add(t, 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(in, 0, wxALIGN_CENTER_VERTICAL);
        binder().BindRadios(F::Polarity(i), LoggerRadioPair(box_parent, grid, F::Polarity(i), N_("Aktywne przy zwarciu"),
                                                       N_("Aktywne przy rozwarciu"), wxHORIZONTAL));
        binder().BindCheck(F::k_temperature[i], t);
        binder().BindCheck(F::k_input[i], in);
        t->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent &) { ApplyChains(); });
        in->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent &) { ApplyChains(); });
    }
    measures->Add(grid, 0, wxALL, 4);
    column->Add(measures, 0, wxEXPAND | wxALL, 8);
    column->Add(OkCancelButtons(this), 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(column);
    SetInitialField(F::kPeriod);
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent &event) {
        event.Skip();
        CallAfter([this] { ApplyChains(); });
    });
}

void CDialogTQ224Settings::ApplyChains() {
    using F = Tq224SettingsForm;
    for (const auto *group : {&F::k_temperature, &F::k_input}) {
        for (int id : *group)
            if (auto *box = dynamic_cast<wxCheckBox *>(FindWindow(id))) m_form.SetValue(id, box->GetValue());
        const std::array<bool, 4> enabled = m_form.Chain(*group);
        for (int k = 0; k < 4; k++) {
            if (auto *box = dynamic_cast<wxCheckBox *>(FindWindow((*group)[k]))) {
                box->SetValue(m_form.Value((*group)[k]) != 0);
                box->Enable(enabled[k]);
            }
        }
    }
}

namespace {

// A dialog over its form, modal; true with the form's record on OK.
template <typename Dialog, typename Form, typename Record, typename Key>
bool run_dialog(const Key &key, Record &record, Record (*result)(const Form &)) {
    Form form(record);
    Dialog dialog(nullptr, key, form);
    if (dialog.ShowModal() != wxID_OK) return false;
    record = result(form);
    return true;
}

}  // namespace

bool Tq224RunAlarmsDialog(unsigned serial, tq224_alarms_t &alarms) {
    return run_dialog<CDialogTQ224Alarms, Tq224AlarmsForm>(
        serial, alarms, +[](const Tq224AlarmsForm &form) { return form.Alarms(); });
}

bool Tq224RunDescDialog(const wxString &device_name, tq224_desc_t &desc) {
    return run_dialog<CDialogTQ224Desc, Tq224DescForm>(
        device_name, desc, +[](const Tq224DescForm &form) { return form.m_desc; });
}

bool Tq224RunSettingsDialog(const wxString &device_name, tq224_settings_t &settings) {
    return run_dialog<CDialogTQ224Settings, Tq224SettingsForm>(
        device_name, settings, +[](const Tq224SettingsForm &form) { return form.m_settings; });
}
