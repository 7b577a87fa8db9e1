/*
 * Moves a mission choice or a setup record into form values, lets a modal dialog edit them, and
 * hands an edited copy back to the caller only on OK. Each option travels as the index of the
 * checked radio, so a form's constructor and its Commit must agree on which index means on. The
 * layout tables tie control numbers to form fields, and the dialog constructors build the windows
 * from them before binding events. Descriptions are measured and cut as CP1250 bytes, because the
 * room on the device is counted that way.
 */
#include "qvxcwin/devices/loggers/Tq421aDialogs.h"

#include <string>

#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "qvxcwin/controls/NumberText.h"
#include "qvxcwin/devices/framework/FieldDialog.h"
#include "qvxcwin/devices/loggers/LoggerIds.h"
#include "qvxcwin/devices/loggers/Tq421aKinds.h"
#include "qvxcwin/devices/loggers/Tq421aStatus.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"

namespace {

// Text a belongs to index 0 and b to index 1. Exchanging the two texts of an option would turn its
// stored meaning round, because the forms look only at the index.
struct PanelRadio {
    int first;
    const char *group, *a, *b;
};
constexpr PanelRadio k_memory{kTq421aRadioMemory, N_("Pamięć"), N_("Rejestracja bez nadpisywania pamięci"),
                              "Rejestracja z nadpisywaniem pamięci"};
// Here the first text stands for the flag being set, so index and flag are opposites: printing the
// names is index 0.
constexpr PanelRadio k_print{kTq421aRadioPrint, N_("Drukowanie"), N_("Dołącz nazwę rejestratora i misji"),
                             N_("Nie dołączaj nazwy rejestratora i misji")};
constexpr PanelRadio k_buzzer{kTq421aRadioBuzzer, N_("Buzer"), N_("Dźwiękowa sygnalizacja alarmu włączona"),
                              N_("Dźwiękowa sygnalizacja alarmu zablokowana")};
// Index and flag agree here: index 1, the second text, is the lock being on.
constexpr PanelRadio k_keypad_off{kTq421aRadioKeypadOff, N_("Wyłączanie panelu z klawiatury"),
                                  N_("Można wyłączyć panel z klawiatury"), N_("Nie można wyłączyć panelu z klawiatury")};
constexpr PanelRadio k_battery{kTq421aRadioBattery, N_("Oszczędzanie baterii"), N_("Blokada wyłączania podczas pracy z baterii"),
                               N_("Podczas pracy z baterii następuje samoczynne wyłączanie zasilania panelu\n(także "
                                  "podczas trwania misji - panel budzi się tylko na czas pomiaru i sam zasypia)")};
constexpr PanelRadio k_start{kTq421aRadioStart, "Start misji", N_("Można włączyć misję z klawiatury"),
                             N_("Nie można włączyć misji z klawiatury")};
constexpr PanelRadio k_stop{kTq421aRadioStop, "Stop misji", N_("Można wyłączyć misję z klawiatury"),
                            N_("Nie można wyłączyć misji z klawiatury")};

// An option as its group with its two radios, bound to the option's field.
#define TQ421A_PANEL(r)                                                             \
    FieldItem{.kind = FieldItem::kGroup, .text = (r).group, .sides = wxALL, .border = 4}, \
        FieldItem{.kind = FieldItem::kRadios, .id = (r).first, .text = (r).a, .second = (r).b}, \
        FieldItem{.kind = FieldItem::kEnd}

// Every group, row and grid runs to its own kEnd, so the order of the entries is the nesting. The
// first kEnd closes only the interval's row; the bold group stays open until after the battery
// option. A TQ421A_PANEL closes its own group and therefore counts as one item of the grid. The
// counter label has no text here, since UpdateCounter fills it.
constexpr FieldItem k_mission_layout[] = {
    {.kind = FieldItem::kGroup, .text = "Parametry rejestracji", .bold = true},
    {.kind = FieldItem::kRow, .gap = 6, .border = 4},
    {.kind = FieldItem::kLabel, .text = N_("Interwał rejestracji danych:")},
    {.kind = FieldItem::kText, .id = Tq421aMissionForm::kInterval, .name = N_("Interwał rejestracji danych"),
     .width = 60},
    {.kind = FieldItem::kLabel, .text = "min"},
    {.kind = FieldItem::kEnd},
    {.kind = FieldItem::kGrid, .columns = 2, .gap = 4, .sides = 0, .border = 0},
    TQ421A_PANEL(k_memory),
    TQ421A_PANEL(k_buzzer),
    TQ421A_PANEL(k_keypad_off),
    TQ421A_PANEL(k_start),
    TQ421A_PANEL(k_stop),
    {.kind = FieldItem::kEnd},
    TQ421A_PANEL(k_battery),
    {.kind = FieldItem::kEnd},
    {.kind = FieldItem::kGroup, .text = "Opis misji", .bold = true, .proportion = 1},
    {.kind = FieldItem::kText, .id = Tq421aMissionForm::kDescription, .width = 400, .height = 80,
     .style = wxTE_MULTILINE, .border = 4, .proportion = 1},
    {.kind = FieldItem::kLabel, .id = Tq421aMissionForm::kCounter, .border = 4},
    {.kind = FieldItem::kEnd},
};

// The two choices carry no entries here; the dialog's constructor supplies them under the same
// control numbers. Unlike the mission layout, this one also offers the print option.
constexpr FieldItem k_settings_layout[] = {
    {.kind = FieldItem::kGrid, .columns = 2},
    {.kind = FieldItem::kChoice, .id = Tq421aSettingsForm::kTypeA, .text = N_("Typ urządzenia dołączonego do kanału A:")},
    {.kind = FieldItem::kChoice, .id = Tq421aSettingsForm::kTypeB, .text = N_("Typ urządzenia dołączonego do kanału B:")},
    {.kind = FieldItem::kEnd},
    {.kind = FieldItem::kGrid, .columns = 2, .gap = 4},
    TQ421A_PANEL(k_memory),
    TQ421A_PANEL(k_print),
    TQ421A_PANEL(k_buzzer),
    TQ421A_PANEL(k_keypad_off),
    TQ421A_PANEL(k_start),
    TQ421A_PANEL(k_stop),
    {.kind = FieldItem::kEnd},
    TQ421A_PANEL(k_battery),
};
#undef TQ421A_PANEL

// Counts bytes after conversion. CP1250 uses one byte for a character, so "Pamięć" counts as 6,
// where UTF-8 would give 8.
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
    // Rollover, keypad lock and battery saving select index 1 when true; the buzzer and the two
    // keypad permissions select index 0 when true. With buzzer_on true the value is 0, the text
    // saying that the sound is on.
    SetValue(kTq421aRadioMemory, choice.rollover ? 1 : 0);
    SetValue(kTq421aRadioBuzzer, choice.buzzer_on ? 0 : 1);
    SetValue(kTq421aRadioKeypadOff, choice.keypad_off_locked ? 1 : 0);
    SetValue(kTq421aRadioBattery, choice.battery_saving ? 1 : 0);
    SetValue(kTq421aRadioStart, choice.keypad_start ? 0 : 1);
    SetValue(kTq421aRadioStop, choice.keypad_stop ? 0 : 1);
    // The description first, then the interval.
    AddStep(-1, [](const FormModel &m) -> std::optional<FormError> {
        // A percent sign anywhere in the description is refused, so "50% RH" does not pass; an
        // empty description does.
        if (m.Text(kDescription).Find('%') == wxNOT_FOUND) return std::nullopt;
        return FormError{273, {}, kDescription, wxICON_ERROR};
    });
    AddStep(-1, [](const FormModel &m) -> std::optional<FormError> {
        long interval = 0;
        // The parse stands first in the condition, so the range is tested only on a number that
        // was read. Text that is no whole number gets the same message as 0 or 256, with both
        // limits filled in.
        if (ParseWhole(m.Text(kInterval), interval) && interval >= 1 && interval <= 255) return std::nullopt;
        return FormError{kTq421aIntervalRefused, {"1", "255"}, kInterval, wxICON_WARNING};
    });
}

wxString Tq421aMissionForm::CounterText(const wxString &description) const {
    // A capacity of zero or less has a message of its own, without a number in it.
    if (m_capacity <= 0) return LoadString(kTq421aNoDescriptionRoom);
    const size_t used = cp1250_length(description);
    // The comparison comes before the subtraction because the types are unsigned: 25 bytes against
    // a capacity of 20 must give 0, not a huge number. With 12 bytes used, 8 are left.
    const unsigned left = used >= static_cast<size_t>(m_capacity) ? 0 : static_cast<unsigned>(m_capacity - used);
    return wxString::Format(LoadString(kTq421aDescriptionRoomLeft), left);
}

// Checks nothing itself and relies on the two steps set up in the constructor. An interval of 1 to
// 255 loses nothing in the cast to int.
std::optional<FormError> Tq421aMissionForm::Commit() {
    long interval = 1;
    ParseWhole(Text(kInterval), interval);
    m_choice.interval = static_cast<int>(interval);
    // The text is converted before it is cut, so the cut counts device bytes: 14 bytes with a
    // capacity of 10 keep the first 10. A negative capacity is raised to 0 before the cast to
    // size_t and leaves an empty description.
    std::string description;
    ToCp1250(Text(kDescription), description, nullptr);
    // The room the name leaves, and never past the identifier's.
    description.resize(std::min(description.size(), static_cast<size_t>(std::max(m_capacity, 0))));
    m_choice.description = description;
    // The reverse of the constructor's mapping, option by option. A buzzer that is off went in as
    // index 1 and comes back as false because 1 is not 0.
    m_choice.rollover = Value(kTq421aRadioMemory) == 1;
    m_choice.buzzer_on = Value(kTq421aRadioBuzzer) == 0;
    m_choice.keypad_off_locked = Value(kTq421aRadioKeypadOff) == 1;
    m_choice.battery_saving = Value(kTq421aRadioBattery) == 1;
    m_choice.keypad_start = Value(kTq421aRadioStart) == 0;
    m_choice.keypad_stop = Value(kTq421aRadioStop) == 0;
    return std::nullopt;
}

// Keeps a reference to the form, so the form has to outlive the dialog.
CDialogTQ421AMissionStart::CDialogTQ421AMissionStart(wxWindow *parent, unsigned serial, Tq421aMissionForm &form)
    : CFormDialog(parent, wxString::Format(LoadString(kTq421aMissionTitle), static_cast<int>(serial)), form),
      m_form(form) {
    using F = Tq421aMissionForm;
    BuildFieldDialog(*this, {.items = k_mission_layout, .margin = 8, .initial = F::kInterval});
    // The controls exist only once BuildFieldDialog has run. The results of FindWindow are used
    // without a test here, so both numbers must stay in the mission layout.
    FindWindow(F::kCounter)->Enable(form.Capacity() > 0);
    FindWindow(F::kDescription)->Bind(wxEVT_TEXT, [this](wxCommandEvent &) { UpdateCounter(); });
    // Skip lets the other handlers of the event run, and CallAfter puts the first count off until
    // they are done, so it sees the description the dialog opens with.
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
    // With no room the text is left as typed: the counter shows its message and Commit cuts the
    // description to nothing. With room for 20, pasting 25 characters keeps the first 20.
    if (description != nullptr && room > 0 && description->GetValue().length() > room) {
        // ChangeValue sends no text event, whereas SetValue would call this method again from
        // inside itself. The caret is then put back at the end, where typing goes on.
        description->ChangeValue(description->GetValue().Left(room));
        description->SetInsertionPointEnd();
    }
    if (auto *counter = dynamic_cast<wxStaticText *>(FindWindow(Tq421aMissionForm::kCounter)))
        counter->SetLabel(m_form.CounterText(description != nullptr ? description->GetValue() : wxString()));
}

// ---- Settings ----
Tq421aSettingsForm::Tq421aSettingsForm(const tq421a_alarms_t &setup) : m_setup(setup) {
    // A code missing from the type table gives position -1, which the step below refuses until a
    // type is chosen. Code 16, for example, selects position 18.
    SetValue(kTypeA, Tq421aTypePosition(setup.type_a));
    SetValue(kTypeB, Tq421aTypePosition(setup.type_b));
    const uint8_t *f = setup.flags;
    // Any nonzero flag byte counts as set. Print, buzzer, start and stop are inverted, as their
    // first radio stands for the flag being set.
    SetValue(kTq421aRadioMemory, f[kTq421aRollover] != 0 ? 1 : 0);
    SetValue(kTq421aRadioPrint, f[kTq421aPrintNames] != 0 ? 0 : 1);
    SetValue(kTq421aRadioBuzzer, f[kTq421aBuzzerOn] != 0 ? 0 : 1);
    SetValue(kTq421aRadioKeypadOff, f[kTq421aKeypadOffLocked] != 0 ? 1 : 0);
    SetValue(kTq421aRadioBattery, f[kTq421aBatterySaving] != 0 ? 1 : 0);
    SetValue(kTq421aRadioStart, f[kTq421aKeypadStart] != 0 ? 0 : 1);
    SetValue(kTq421aRadioStop, f[kTq421aKeypadStop] != 0 ? 0 : 1);
    AddStep(-1, [](const FormModel &m) -> std::optional<FormError> {
        // Channel A is checked before channel B. A channel with nothing attached passes, because
        // "no device" is an entry of the list with its own position.
        if (m.Value(kTypeA) < 0) return FormError{kTq421aNoTypeA, {}, kTypeA, wxICON_NONE};
        if (m.Value(kTypeB) < 0) return FormError{kTq421aNoTypeB, {}, kTypeB, wxICON_NONE};
        return std::nullopt;
    });
}

std::optional<FormError> Tq421aSettingsForm::Commit() {
    // The form's record began as a full copy of the caller's, so the fields not assigned here, the
    // thresholds among them, go back unchanged.
    tq421a_alarms_t &s = m_setup;
    // The position must be valid by now: -1 cast to a byte is 255, the code for no device, and
    // would be stored as if it had been chosen.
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
    : CFormDialog(parent, DeviceCaption(device_name, LoadString(kTq421aSettingsCaption)), form) {
    using F = Tq421aSettingsForm;
    wxArrayString texts;
    // Both lists take the table's order unchanged, because the selected index is used directly as
    // the position in that table. Sorting the texts would select wrong codes.
    for (const Tq421aDeviceType &t : Tq421aDeviceTypes()) texts.Add(LoadString(t.text));
    BuildFieldDialog(*this, {.items = k_settings_layout, .margin = 8, .initial = F::kTypeA},
                     {.items = {{F::kTypeA, texts}, {F::kTypeB, texts}}});
    // Any choice, even the one it had, marks the types as changed.
    for (int id : {F::kTypeA, F::kTypeB})
        FindWindow(id)->Bind(wxEVT_CHOICE, [&form](wxCommandEvent &) { form.m_typesChanged = true; });
}

bool Tq421aRunMissionDialog(unsigned serial, int capacity, Tq421aMissionChoice &choice) {
    Tq421aMissionForm form(choice, capacity);
    CDialogTQ421AMissionStart dialog(nullptr, serial, form);
    // On any other result the caller's choice stays as it was. The form is declared before the
    // dialog and so is destroyed after it.
    if (dialog.ShowModal() != wxID_OK) return false;
    choice = form.m_choice;
    return true;
}

bool Tq421aRunSettingsDialog(const wxString &device_name, tq421a_alarms_t &setup, bool &types_changed) {
    Tq421aSettingsForm form(setup);
    CDialogTQ421ASettings dialog(nullptr, device_name, form);
    if (dialog.ShowModal() != wxID_OK) return false;
    setup = form.m_setup;
    // Assigned on OK only, and then overwritten either way: leaving both lists alone gives false,
    // whatever the caller had in it.
    types_changed = form.m_typesChanged;
    return true;
}
