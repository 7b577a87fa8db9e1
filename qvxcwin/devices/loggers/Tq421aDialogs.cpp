#include "qvxcwin/devices/loggers/Tq421aDialogs.h"

#include <string>

#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "qvxcwin/controls/NumberText.h"
#include "qvxcwin/devices/loggers/LoggerControls.h"
#include "qvxcwin/devices/loggers/Tq421aKinds.h"
#include "qvxcwin/devices/loggers/Tq421aStatus.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"

namespace {

struct PanelRadio {
    int first;
    const char *group, *a, *b;
};
constexpr PanelRadio k_memory{kTq421aRadioMemory, N_("Pamięć"), N_("Rejestracja bez nadpisywania pamięci"),
                              "Rejestracja z nadpisywaniem pamięci"};
constexpr PanelRadio k_print{kTq421aRadioPrint, N_("Drukowanie"), N_("Dołącz nazwę rejestratora i misji"),
                             N_("Nie dołączaj nazwy rejestratora i misji")};
constexpr PanelRadio k_buzzer{kTq421aRadioBuzzer, N_("Buzer"), N_("Dźwiękowa sygnalizacja alarmu włączona"),
                              N_("Dźwiękowa sygnalizacja alarmu zablokowana")};
constexpr PanelRadio k_keypad_off{kTq421aRadioKeypadOff, N_("Wyłączanie panelu z klawiatury"),
                                  N_("Można wyłączyć panel z klawiatury"), N_("Nie można wyłączyć panelu z klawiatury")};
constexpr PanelRadio k_battery{kTq421aRadioBattery, N_("Oszczędzanie baterii"), N_("Blokada wyłączania podczas pracy z baterii"),
                               N_("Podczas pracy z baterii następuje samoczynne wyłączanie zasilania panelu\n(także "
                                  "podczas trwania misji - panel budzi się tylko na czas pomiaru i sam zasypia)")};
constexpr PanelRadio k_start{kTq421aRadioStart, "Start misji", N_("Można włączyć misję z klawiatury"),
                             N_("Nie można włączyć misji z klawiatury")};
constexpr PanelRadio k_stop{kTq421aRadioStop, "Stop misji", N_("Można wyłączyć misję z klawiatury"),
                            N_("Nie można wyłączyć misji z klawiatury")};

// Each option as its group with its two radios, bound to the option's field.
void add_panel_radios(CFormDialog &dialog, wxSizer *into, std::initializer_list<PanelRadio> radios) {
    for (const PanelRadio &r : radios) {
        auto *group = new wxStaticBoxSizer(wxVERTICAL, &dialog, Tr(r.group));
        dialog.binder().BindRadios(r.first, LoggerRadioPair(group->GetStaticBox(), group, r.first, r.a, r.b));
        into->Add(group, 0, wxEXPAND | wxALL, 4);
    }
}

size_t cp1250_length(const wxString &text) {
    std::string bytes;
    ToCp1250(text, bytes, nullptr);
    return bytes.size();
}

}  // namespace

// ---- Mission start ----
Tq421aMissionForm::Tq421aMissionForm(const Tq421aMissionChoice &choice, int capacity)
    : m_choice(choice), m_capacity(capacity) {
    SetText(kInterval, wxString::Format("%d", choice.interval));
    SetText(kDescription, FromCp1250(choice.description));
    SetValue(kTq421aRadioMemory, choice.rollover ? 1 : 0);
    SetValue(kTq421aRadioBuzzer, choice.buzzer_on ? 0 : 1);
    SetValue(kTq421aRadioKeypadOff, choice.keypad_off_locked ? 1 : 0);
    SetValue(kTq421aRadioBattery, choice.battery_saving ? 1 : 0);
    SetValue(kTq421aRadioStart, choice.keypad_start ? 0 : 1);
    SetValue(kTq421aRadioStop, choice.keypad_stop ? 0 : 1);
    // The description first, then the interval.
    AddStep(-1, [](const FormModel &m) -> std::optional<FormError> {
        if (m.Text(kDescription).Find('%') == wxNOT_FOUND) return std::nullopt;
        return FormError{273, {}, kDescription, wxICON_ERROR};
    });
    AddStep(-1, [](const FormModel &m) -> std::optional<FormError> {
        long interval = 0;
        if (ParseWhole(m.Text(kInterval), interval) && interval >= 1 && interval <= 255) return std::nullopt;
        return FormError{1466, {"1", "255"}, kInterval, wxICON_WARNING};
    });
}

wxString Tq421aMissionForm::CounterText(const wxString &description) const {
    if (m_capacity <= 0) return LoadString(1473);
    const size_t used = cp1250_length(description);
    const unsigned left = used >= static_cast<size_t>(m_capacity) ? 0 : static_cast<unsigned>(m_capacity - used);
    return wxString::Format(LoadString(1474), left);
}

std::optional<FormError> Tq421aMissionForm::Commit() {
    long interval = 1;
    ParseWhole(Text(kInterval), interval);
    m_choice.interval = static_cast<int>(interval);
    std::string description;
    ToCp1250(Text(kDescription), description, nullptr);
    // The room the name leaves, and never past the identifier's.
    description.resize(std::min(description.size(), static_cast<size_t>(std::max(m_capacity, 0))));
    m_choice.description = description;
    m_choice.rollover = Value(kTq421aRadioMemory) == 1;
    m_choice.buzzer_on = Value(kTq421aRadioBuzzer) == 0;
    m_choice.keypad_off_locked = Value(kTq421aRadioKeypadOff) == 1;
    m_choice.battery_saving = Value(kTq421aRadioBattery) == 1;
    m_choice.keypad_start = Value(kTq421aRadioStart) == 0;
    m_choice.keypad_stop = Value(kTq421aRadioStop) == 0;
    return std::nullopt;
}

CDialogTQ421AMissionStart::CDialogTQ421AMissionStart(wxWindow *parent, unsigned serial, Tq421aMissionForm &form)
    : CFormDialog(parent, wxString::Format(LoadString(5226), static_cast<int>(serial)), form), m_form(form) {
    using F = Tq421aMissionForm;
    auto *column = new wxBoxSizer(wxVERTICAL);
    auto *params = LoggerBoldGroup(this, "Parametry rejestracji");
    wxWindow *box = params->GetStaticBox();
    auto *interval = new wxBoxSizer(wxHORIZONTAL);
    interval->Add(new wxStaticText(box, wxID_ANY, wxString::FromUTF8("Interwał rejestracji danych:")), 0,
                  wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    auto *edit = new wxTextCtrl(box, F::kInterval, wxString(), wxDefaultPosition, wxSize(60, -1));
    interval->Add(edit);
    interval->Add(new wxStaticText(box, wxID_ANY, "min"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 6);
    params->Add(interval, 0, wxALL, 4);
    binder().BindText(F::kInterval, edit);
    auto *options = new wxFlexGridSizer(2, 4, 4);
    add_panel_radios(*this, options, {k_memory, k_buzzer, k_keypad_off, k_start, k_stop});
    params->Add(options);
    add_panel_radios(*this, params, {k_battery});
    column->Add(params, 0, wxEXPAND | wxALL, 8);
    auto *mission = LoggerBoldGroup(this, "Opis misji");
    auto *description = new wxTextCtrl(mission->GetStaticBox(), F::kDescription, wxString(), wxDefaultPosition,
                                       wxSize(400, 80), wxTE_MULTILINE);
    mission->Add(description, 1, wxEXPAND | wxALL, 4);
    auto *counter = new wxStaticText(mission->GetStaticBox(), F::kCounter, wxString());
    counter->Enable(form.Capacity() > 0);
    mission->Add(counter, 0, wxALL, 4);
    binder().BindText(F::kDescription, description);
    description->Bind(wxEVT_TEXT, [this](wxCommandEvent &) { UpdateCounter(); });
    column->Add(mission, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
    column->Add(OkCancelButtons(this), 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(column);
    SetInitialField(F::kInterval);
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent &event) {
        event.Skip();
        CallAfter([this] { UpdateCounter(); });
    });
}

void CDialogTQ421AMissionStart::UpdateCounter() {
    auto *description = dynamic_cast<wxTextCtrl *>(FindWindow(Tq421aMissionForm::kDescription));
    // The edit takes no more than the room (the toolkit limits only
    // single-line edits); one character is one byte on the device.
    const auto room = static_cast<size_t>(m_form.Capacity());
    if (description != nullptr && room > 0 && description->GetValue().length() > room) {
        description->ChangeValue(description->GetValue().Left(room));
        description->SetInsertionPointEnd();
    }
    if (auto *counter = dynamic_cast<wxStaticText *>(FindWindow(Tq421aMissionForm::kCounter)))
        counter->SetLabel(m_form.CounterText(description != nullptr ? description->GetValue() : wxString()));
}

// ---- Settings ----
Tq421aSettingsForm::Tq421aSettingsForm(const tq421a_alarms_t &setup) : m_setup(setup) {
    SetValue(kTypeA, Tq421aTypePosition(setup.type_a));
    SetValue(kTypeB, Tq421aTypePosition(setup.type_b));
    const uint8_t *f = setup.flags;
    SetValue(kTq421aRadioMemory, f[kTq421aRollover] != 0 ? 1 : 0);
    SetValue(kTq421aRadioPrint, f[kTq421aPrintNames] != 0 ? 0 : 1);
    SetValue(kTq421aRadioBuzzer, f[kTq421aBuzzerOn] != 0 ? 0 : 1);
    SetValue(kTq421aRadioKeypadOff, f[kTq421aKeypadOffLocked] != 0 ? 1 : 0);
    SetValue(kTq421aRadioBattery, f[kTq421aBatterySaving] != 0 ? 1 : 0);
    SetValue(kTq421aRadioStart, f[kTq421aKeypadStart] != 0 ? 0 : 1);
    SetValue(kTq421aRadioStop, f[kTq421aKeypadStop] != 0 ? 0 : 1);
    AddStep(-1, [](const FormModel &m) -> std::optional<FormError> {
        if (m.Value(kTypeA) < 0) return FormError{1541, {}, kTypeA, wxICON_NONE};
        if (m.Value(kTypeB) < 0) return FormError{1542, {}, kTypeB, wxICON_NONE};
        return std::nullopt;
    });
}

std::optional<FormError> Tq421aSettingsForm::Commit() {
    tq421a_alarms_t &s = m_setup;
    s.type_a = static_cast<uint8_t>(Tq421aTypeCode(static_cast<int>(Value(kTypeA))));
    s.type_b = static_cast<uint8_t>(Tq421aTypeCode(static_cast<int>(Value(kTypeB))));
    s.flags[kTq421aRollover] = Value(kTq421aRadioMemory) == 1;
    s.flags[kTq421aPrintNames] = Value(kTq421aRadioPrint) == 0;
    s.flags[kTq421aBuzzerOn] = Value(kTq421aRadioBuzzer) == 0;
    s.flags[kTq421aKeypadOffLocked] = Value(kTq421aRadioKeypadOff) == 1;
    s.flags[kTq421aBatterySaving] = Value(kTq421aRadioBattery) == 1;
    s.flags[kTq421aKeypadStart] = Value(kTq421aRadioStart) == 0;
    s.flags[kTq421aKeypadStop] = Value(kTq421aRadioStop) == 0;
    return std::nullopt;
}

CDialogTQ421ASettings::CDialogTQ421ASettings(wxWindow *parent, const wxString &device_name, Tq421aSettingsForm &form)
    : CFormDialog(parent, DeviceCaption(device_name, LoadString(1002)), form) {
    using F = Tq421aSettingsForm;
    auto *column = new wxBoxSizer(wxVERTICAL);
    auto *types = new wxFlexGridSizer(2, 4, 8);
    wxArrayString texts;
    for (const Tq421aDeviceType &t : Tq421aDeviceTypes()) texts.Add(LoadString(t.text));
    for (const auto &[id, caption] : {std::pair{F::kTypeA, N_("Typ urządzenia dołączonego do kanału A:")},
                                      std::pair{F::kTypeB, N_("Typ urządzenia dołączonego do kanału B:")}}) {
        types->Add(new wxStaticText(this, wxID_ANY, Tr(caption)), 0, wxALIGN_CENTER_VERTICAL);
        auto *list = new wxChoice(this, id, wxDefaultPosition, wxDefaultSize, texts);
        types->Add(list);
        binder().BindChoice(id, list);
        // Any choice, even the one it had, marks the types as changed.
        list->Bind(wxEVT_CHOICE, [&form](wxCommandEvent &) { form.m_typesChanged = true; });
    }
    column->Add(types, 0, wxALL, 8);
    auto *options = new wxFlexGridSizer(2, 4, 4);
    add_panel_radios(*this, options, {k_memory, k_print, k_buzzer, k_keypad_off, k_start, k_stop});
    column->Add(options, 0, wxLEFT | wxRIGHT, 8);
    add_panel_radios(*this, column, {k_battery});
    column->Add(OkCancelButtons(this), 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(column);
    SetInitialField(F::kTypeA);
}

bool Tq421aRunMissionDialog(unsigned serial, int capacity, Tq421aMissionChoice &choice) {
    Tq421aMissionForm form(choice, capacity);
    CDialogTQ421AMissionStart dialog(nullptr, serial, form);
    if (dialog.ShowModal() != wxID_OK) return false;
    choice = form.m_choice;
    return true;
}

bool Tq421aRunSettingsDialog(const wxString &device_name, tq421a_alarms_t &setup, bool &types_changed) {
    Tq421aSettingsForm form(setup);
    CDialogTQ421ASettings dialog(nullptr, device_name, form);
    if (dialog.ShowModal() != wxID_OK) return false;
    setup = form.m_setup;
    types_changed = form.m_typesChanged;
    return true;
}
