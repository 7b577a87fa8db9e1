/*
 * Edits three TQ-224 records (alarm thresholds, channel descriptions and settings) in modal
 * dialogs. A run function builds a form from the caller's record, puts a dialog over that form and
 * copies the result back when the dialog ends with OK; on any other ending the caller's record
 * stays as it was. The alarm form is driven by a table of record fields, while the other two forms
 * convert their values by hand in the constructor and in Commit, which must mirror each other. The
 * dialogs are built from constexpr layout tables whose control ids are the forms' field ids, so a
 * control and its value meet by id.
 */
#include "qvxcwin/devices/loggers/Tq224Forms.h"

#include <cstring>
#include <string>

#include <wx/checkbox.h>

#include "qvxcwin/controls/NumberText.h"
#include "qvxcwin/devices/framework/FieldDialog.h"
#include "qvxcwin/devices/loggers/LoggerIds.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"

namespace {

// Thresholds in tenths of a degree: -200.0 to 550.0.
constexpr int32_t k_temperature_min = -2000;
constexpr int32_t k_temperature_max = 5500;

// ---- Alarm thresholds: the record's fields, channel by channel ----
using A = Tq224AlarmsForm;
// The message names no channel: the refusal names the edit as its row
// and column do.
constexpr RecordField threshold(int field, size_t offset, const char *label) {
    // One decimal means the record holds tenths: 21.5 in the edit is 215 in the signed 16-bit
    // field, and further digits are cut, not rounded. The edit may stay empty, in which case 0 is
    // the value given for it.
    return {.field = field, .offset = offset, .width = RecordWidth::kS16, .decimals = 1,
            .extra = ExtraDecimals::kTruncate, .min = k_temperature_min, .max = k_temperature_max,
            .message = kTq224AlarmOutOfRange, .icon = wxICON_NONE, .optional = true, .empty_value = 0, .label = label};
}
// A box over a single flag of the record; it has no range or message because a box can't be out of
// range.
constexpr RecordField check(int field, size_t offset) {
    return {.field = field, .offset = offset, .kind = RecordField::kCheck};
}
// The four fields of channel i. The flags lie one byte apart and the thresholds two, so channel 2
// has its lower threshold at lower + 4 and its flag at temp_alarm + 2. The control ids come from
// the arrays because they don't run evenly: the lower edits are 2161, 2163, 2164, 2165.
#define TQ224_ALARM_CHANNEL(i, low, high)                                                            \
    check(A::k_temperature[i], offsetof(tq224_alarms_t, temp_alarm) + (i)),                          \
        threshold(A::k_lower[i], offsetof(tq224_alarms_t, lower) + 2 * (i), low),                    \
        threshold(A::k_upper[i], offsetof(tq224_alarms_t, upper) + 2 * (i), high),                   \
        check(A::k_input[i], offsetof(tq224_alarms_t, input_alarm) + (i))
// Four channels of two flags and two 16-bit thresholds make 4 * (1 + 2 + 2 + 1) = 24 bytes, the
// whole alarm record. The labels are literals inside N_ so that they can be collected for
// translation while the table stays constexpr.
constexpr RecordField k_alarm_fields[] = {
    TQ224_ALARM_CHANNEL(0, N_("Temperatura 1 - alarm dolny"), N_("Temperatura 1 - alarm górny")),
    TQ224_ALARM_CHANNEL(1, N_("Temperatura 2 - alarm dolny"), N_("Temperatura 2 - alarm górny")),
    TQ224_ALARM_CHANNEL(2, N_("Temperatura 3 - alarm dolny"), N_("Temperatura 3 - alarm górny")),
    TQ224_ALARM_CHANNEL(3, N_("Temperatura 4 - alarm dolny"), N_("Temperatura 4 - alarm górny"))};
#undef TQ224_ALARM_CHANNEL

// A device text field: the text padded with blanks, cut to its width,
// then the NUL.
void put_text(char *field, size_t width, const wxString &text) {
    // The field must have room for width + 1 bytes. Code page 1250 takes one byte per character,
    // so the width counts characters as well as bytes.
    std::string bytes;
    // Nine blanks exceed the widest field, 8, so even an empty text fills its field: "AB" at width
    // 4 becomes "AB" and two blanks. A text read back with its blanks and stored again gives the
    // same bytes.
    ToCp1250(text + "         ", bytes, nullptr);
    memset(field, 0, width + 1);
    // Copies at most width bytes, so the last byte cleared above remains as the NUL.
    memcpy(field, bytes.data(), std::min(width, bytes.size()));
}

// The length is bounded by the field's size, so a field that arrives without a NUL is read to its
// end and no further.
wxString field_text(const char *field, size_t size) { return FromCp1250(std::string(field, strnlen(field, size))); }

}  // namespace

// ---- Alarm thresholds ----
Tq224AlarmsForm::Tq224AlarmsForm(const tq224_alarms_t &alarms) : RecordForm(RecordBytes(alarms), k_alarm_fields) {
    ToFields();
}

// Copies the form's bytes into a zeroed record. The smaller of the two sizes bounds the copy, so a
// shorter byte record would leave zeros at the end.
tq224_alarms_t Tq224AlarmsForm::Alarms() const {
    tq224_alarms_t alarms{};
    memcpy(&alarms, Record().data(), std::min(sizeof alarms, Record().size()));
    return alarms;
}

// ---- Channel descriptions ----
Tq224DescForm::Tq224DescForm(const tq224_desc_t &desc) : m_desc(desc) {
    // The sizes here count the NUL: 9 and 5 match the widths 8 and 4 that Commit passes to
    // put_text. Change them together.
    for (int i = 0; i < 4; i++) {
        SetText(Temperature(i), field_text(desc.temp[i], 9));
        SetText(Input(i), field_text(desc.input[i], 9));
        SetText(Active(i), field_text(desc.active[i], 5));
        SetText(Inactive(i), field_text(desc.inactive[i], 5));
    }
}

// Rewrites all sixteen texts, changed or not, and refuses nothing: a text that is too long is cut.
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
    // Widened to unsigned so that the byte is formatted as a number.
    SetText(kPeriod, wxString::Format("%u", unsigned{s.measure_period}));
    SetValue(kSync, s.start_sync != 0);
    // The radio values are button indexes, 0 for the first button. The buzzer's first button is
    // "on", so its flag is turned over: a record with buzzer 1 selects index 0. Commit turns it
    // back.
    SetValue(kOverwrite, s.overwrite != 0 ? 1 : 0);
    SetValue(kBuzzer, s.buzzer != 0 ? 0 : 1);
    SetValue(kKeypad, s.keyboard_lock != 0 ? 1 : 0);
    // The third option, k == 2, is stored inverted: its box is set when the byte is 0. Commit has
    // the same exception, and the two must agree.
    for (int k = 0; k < 6; k++) SetValue(kReport1 + k, k == 2 ? s.report[k] == 0 : s.report[k] != 0);
    for (int i = 0; i < 4; i++) {
        SetValue(k_temperature[i], s.channels.temp_measured[i] != 0);
        SetValue(k_input[i], s.channels.input_measured[i] != 0);
        SetValue(Polarity(i), s.channels.input_level[i] != 0 ? 1 : 0);
    }
    // A record may hold a gap in its measured channels, so the chain is applied at once. This
    // changes the form's values; m_settings follows in Commit.
    Chain(k_temperature);
    Chain(k_input);
    // The period as the device's own firmware menu reads it: the leading
    // whole number.
    AddStep(-1, [](const FormModel &m) -> std::optional<FormError> {
        // Commit reads the text with the same function, so the number checked is the number
        // stored.
        const int64_t period = LeadingWhole(m.Text(kPeriod));
        // The period is one byte and 0 is refused. Without the upper bound 256 would be stored as
        // 0 by the cast in Commit.
        if (period >= 1 && period <= 255) return std::nullopt;
        return FormError{kTq224PeriodRefused, {}, kPeriod, wxICON_WARNING};
    });
}

// Walks the boxes in order, carrying whether all earlier ones are set. Values 1, 0, 1, 1 become 1,
// 0, 0, 0 with the first two boxes enabled: the first unset box stays enabled, so the chain can be
// extended by one channel at a time.
std::array<bool, 4> Tq224SettingsForm::Chain(const int (&boxes)[4]) {
    std::array<bool, 4> enabled{};
    bool all = true;
    for (int k = 0; k < 4; k++) {
        enabled[k] = all;
        if (!all) SetValue(boxes[k], 0);
        // Read after the clearing above, so a box just cleared also keeps the later ones disabled.
        all = all && Value(boxes[k]) != 0;
    }
    return enabled;
}

// Applies the chains again before reading the boxes, so values set without going through the
// dialog's handlers still give a record without gaps.
std::optional<FormError> Tq224SettingsForm::Commit() {
    Chain(k_temperature);
    Chain(k_input);
    tq224_settings_t &s = m_settings;
    s.buzzer = Value(kBuzzer) == 0;
    s.overwrite = Value(kOverwrite) == 1;
    s.start_sync = Value(kSync) != 0;
    s.keyboard_lock = Value(kKeypad) == 1;
    // The cast relies on the period step added in the constructor, which lets through 1 to 255.
    s.measure_period = static_cast<uint8_t>(LeadingWhole(Text(kPeriod)));
    for (int k = 0; k < 6; k++) s.report[k] = k == 2 ? Value(kReport1 + k) == 0 : Value(kReport1 + k) != 0;
    for (int i = 0; i < 4; i++) {
        s.channels.temp_measured[i] = Value(k_temperature[i]) != 0;
        s.channels.input_measured[i] = Value(k_input[i]) != 0;
        s.channels.input_level[i] = Value(Polarity(i)) == 1;
    }
    return std::nullopt;
}

// ---- The dialogs' layouts ----

namespace {

using S = Tq224SettingsForm;
using D = Tq224DescForm;
using Item = FieldItem;

// Shared by the three layouts, indexed by channel from 0 while the captions count from 1.
constexpr const char *k_temperature_captions[4] = {N_("Temperatura 1"), N_("Temperatura 2"), N_("Temperatura 3"),
                                                   N_("Temperatura 4")};
constexpr const char *k_input_captions[4] = {N_("Wejście 1"), N_("Wejście 2"), N_("Wejście 3"), N_("Wejście 4")};
// The threshold edits have no caption beside them, just the column headings, so these names tell
// them apart. The wording matches the labels in k_alarm_fields.
constexpr const char *k_lower_names[4] = {N_("Temperatura 1 - alarm dolny"), N_("Temperatura 2 - alarm dolny"),
                                          N_("Temperatura 3 - alarm dolny"), N_("Temperatura 4 - alarm dolny")};
constexpr const char *k_upper_names[4] = {N_("Temperatura 1 - alarm górny"), N_("Temperatura 2 - alarm górny"),
                                          N_("Temperatura 3 - alarm górny"), N_("Temperatura 4 - alarm górny")};

// Per channel: its box, then its lower and upper threshold.
#define TQ224_ALARM_ROW(i)                                                                     \
    Item{.kind = Item::kCheck, .id = A::k_temperature[i], .text = k_temperature_captions[i]}, \
        Item{.kind = Item::kText, .id = A::k_lower[i], .name = k_lower_names[i], .width = 70}, \
        Item{.kind = Item::kText, .id = A::k_upper[i], .name = k_upper_names[i], .width = 70}
constexpr Item input_check(int id, int i) { return {.kind = Item::kCheck, .id = id, .text = k_input_captions[i]}; }
// The grid is filled in order, so the items must keep to its three columns: an empty corner and
// two headings, then a box and two edits per channel, 15 cells in all. An item added to a row
// would shift those after it.
constexpr Item k_alarm_layout[] = {
    {.kind = Item::kGrid, .columns = 3},
    {.kind = Item::kSpace},
    {.kind = Item::kLabel, .text = N_("alarm dolny")},
    {.kind = Item::kLabel, .text = N_("alarm górny")},
    TQ224_ALARM_ROW(0),
    TQ224_ALARM_ROW(1),
    TQ224_ALARM_ROW(2),
    TQ224_ALARM_ROW(3),
    {.kind = Item::kEnd},
    {.kind = Item::kRow, .gap = 10},
    input_check(A::k_input[0], 0),
    input_check(A::k_input[1], 1),
    input_check(A::k_input[2], 2),
    {.kind = Item::kCheck, .id = A::k_input[3], .text = k_input_captions[3], .sides = wxRIGHT, .border = 10},
    {.kind = Item::kEnd},
};
#undef TQ224_ALARM_ROW

// Per channel: the temperature's description, the input's and its states'.
constexpr Item desc_edit(int id, int chars) { return {.kind = Item::kText, .id = id, .chars = chars}; }
// Six items, one per grid column. The edits' lengths of 8 and 4 characters equal the widths stored
// by Commit.
#define TQ224_DESC_ROW(i)                                                                        \
    Item{.kind = Item::kLabel, .text = k_temperature_captions[i]}, desc_edit(D::Temperature(i), 8), \
        Item{.kind = Item::kLabel, .text = k_input_captions[i]}, desc_edit(D::Input(i), 8),         \
        desc_edit(D::Active(i), 4), desc_edit(D::Inactive(i), 4)
constexpr Item k_desc_layout[] = {
    {.kind = Item::kGrid, .columns = 6},
    {.kind = Item::kLabel},
    {.kind = Item::kLabel, .text = N_("Opis")},
    {.kind = Item::kLabel},
    {.kind = Item::kLabel, .text = N_("Opis")},
    {.kind = Item::kLabel, .text = N_("Stan aktywny")},
    {.kind = Item::kLabel, .text = N_("Stan nieaktywny")},
    TQ224_DESC_ROW(0),
    TQ224_DESC_ROW(1),
    TQ224_DESC_ROW(2),
    TQ224_DESC_ROW(3),
    {.kind = Item::kEnd},
};
#undef TQ224_DESC_ROW

// Option k has id 2189 + k, the same sum the form uses for report[k], so the order of these
// captions is the order of the record's bytes.
constexpr Item report_check(int k, const char *text) {
    return {.kind = Item::kCheck, .id = S::kReport1 + k, .text = text, .border = 2};
}
// Per channel: what is measured and the input's active level.
#define TQ224_MEASURE_ROW(i)                                                                       \
    Item{.kind = Item::kCheck, .id = S::k_temperature[i], .text = k_temperature_captions[i]},      \
        Item{.kind = Item::kCheck, .id = S::k_input[i], .text = k_input_captions[i]},              \
        Item{.kind = Item::kRadios, .id = S::Polarity(i), .text = N_("Aktywne przy zwarciu"),      \
             .second = N_("Aktywne przy rozwarciu"), .orient = wxHORIZONTAL}
// A pair of radio buttons names its first button in id and, where given, its form value in field.
// Groups and grids nest and each is closed by its own kEnd; the last two close the measurements'
// grid and then its group.
constexpr Item k_settings_layout[] = {
    {.kind = Item::kText, .id = S::kPeriod, .text = N_("Okres pomiaru temperatury:"), .width = 60, .gap = 6},
    {.kind = Item::kCheck, .id = S::kSync, .text = N_("Synchronizacja startu rejestracji")},
    {.kind = Item::kRadios, .id = 1991, .field = S::kOverwrite, .text = N_("Rejestracja bez nadpisywania pamięci"),
     .second = "Rejestracja z nadpisywaniem pamięci", .sides = wxALL, .border = 2},
    {.kind = Item::kRadios, .id = 1995, .field = S::kBuzzer, .text = N_("Dźwiękowa sygnalizacja alarmu włączona"),
     .second = N_("Dźwiękowa sygnalizacja alarmu zablokowana"), .sides = wxALL, .border = 2},
    {.kind = Item::kGroup, .text = N_("Dostęp do menu nastawy z klawiatury"), .bold = true, .sides = wxALL},
    {.kind = Item::kRadios, .id = 1997, .field = S::kKeypad, .text = N_("Dostęp odblokowany"),
     .second = N_("Dostęp zablokowany"), .orient = wxHORIZONTAL},
    {.kind = Item::kEnd},
    {.kind = Item::kGroup, .text = "Drukarka", .bold = true},
    report_check(0, N_("Do raportu będzie dołączany opis misji")),
    report_check(1, N_("W raporcie będzie zawarta informacja o czasach przebywania wejść cyfrowych w stanach "
                       "aktywnych")),
    report_check(2, N_("Drukowanie daty i czasu tylko przy zmianie godziny")),
    report_check(3, N_("Drukowanie informacji o wejściach tylko, gdy występował stan aktywny")),
    report_check(4, N_("Wejścia w stanie aktywnym drukuj pogrubioną czcionką")),
    report_check(5, N_("Temperatury zgłaszające alarm drukuj pogrubioną czcionką")),
    {.kind = Item::kEnd},
    {.kind = Item::kGroup, .text = "Pomiary", .bold = true, .sides = wxALL},
    {.kind = Item::kGrid, .columns = 3, .border = 4},
    TQ224_MEASURE_ROW(0),
    TQ224_MEASURE_ROW(1),
    TQ224_MEASURE_ROW(2),
    TQ224_MEASURE_ROW(3),
    {.kind = Item::kEnd},
    {.kind = Item::kEnd},
};
#undef TQ224_MEASURE_ROW

}  // namespace

// ---- The dialogs ----

CDialogTQ224Alarms::CDialogTQ224Alarms(wxWindow *parent, unsigned serial, Tq224AlarmsForm &form)
    : CFormDialog(parent, wxString::Format(LoadString(kTq224AlarmsTitle), static_cast<int>(serial)), form) {
    // Must come before the binding below, which looks the boxes up by id and uses the result
    // directly.
    BuildFieldDialog(*this, {.items = k_alarm_layout, .initial = A::k_lower[0]});
    for (int id : A::k_temperature)
        FindWindow(id)->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent &) { ApplyEnabling(); });
    // This handler runs before the default one that moves the values into the controls. Skip lets
    // that one run, and CallAfter puts the enabling off until the boxes show the record's values.
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent &event) {
        event.Skip();
        CallAfter([this] { ApplyEnabling(); });
    });
}

// Reads the boxes themselves, not the form, so it can run on each click. Disabling leaves an
// edit's text in place, and ticking the box again brings the same threshold back.
void CDialogTQ224Alarms::ApplyEnabling() {
    for (int i = 0; i < 4; i++) {
        auto *box = dynamic_cast<wxCheckBox *>(FindWindow(A::k_temperature[i]));
        const bool on = box != nullptr && box->GetValue();
        for (int id : {A::k_lower[i], A::k_upper[i]})
            if (wxWindow *edit = FindWindow(id)) edit->Enable(on);
    }
}

CDialogTQ224Desc::CDialogTQ224Desc(wxWindow *parent, const wxString &device_name, Tq224DescForm &form)
    : CFormDialog(parent, DeviceCaption(device_name, LoadString(kTq224NamesCaption)), form) {
    BuildFieldDialog(*this, {.items = k_desc_layout, .initial = Tq224DescForm::Temperature(0)});
}

// Keeps its own reference to the form because Chain belongs to the settings form. The form must
// outlive the dialog.
CDialogTQ224Settings::CDialogTQ224Settings(wxWindow *parent, const wxString &device_name, Tq224SettingsForm &form)
    : CFormDialog(parent, DeviceCaption(device_name, LoadString(kTq224SettingsCaption)), form), m_form(form) {
    using F = Tq224SettingsForm;
    BuildFieldDialog(*this, {.items = k_settings_layout, .margin = 8, .initial = F::kPeriod});
    // Pointers to the whole arrays keep their length of four, which Chain asks for in its
    // parameter.
    for (const auto *group : {&F::k_temperature, &F::k_input})
        for (int id : *group) FindWindow(id)->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent &) { ApplyChains(); });
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent &event) {
        event.Skip();
        CallAfter([this] { ApplyChains(); });
    });
}

// Goes from the controls to the form and back: the boxes' states are copied into the form, Chain
// clears and enables there, and the result is shown. The rule thus stays in one place, for the
// dialog and for Commit.
void CDialogTQ224Settings::ApplyChains() {
    using F = Tq224SettingsForm;
    for (const auto *group : {&F::k_temperature, &F::k_input}) {
        for (int id : *group)
            if (auto *box = dynamic_cast<wxCheckBox *>(FindWindow(id))) m_form.SetValue(id, box->GetValue());
        const std::array<bool, 4> enabled = m_form.Chain(*group);
        for (int k = 0; k < 4; k++) {
            if (auto *box = dynamic_cast<wxCheckBox *>(FindWindow((*group)[k]))) {
                // Setting a wxCheckBox from code sends no checkbox event, so this doesn't call the
                // handler again.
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
    // Declared before the dialog, so it is destroyed after it; the dialog holds a reference to it.
    Form form(record);
    Dialog dialog(nullptr, key, form);
    if (dialog.ShowModal() != wxID_OK) return false;
    // Reached on OK alone, so a cancelled dialog leaves the caller's record untouched.
    record = result(form);
    return true;
}

}  // namespace

bool Tq224RunAlarmsDialog(unsigned serial, tq224_alarms_t &alarms) {
    // The plus sign turns the lambda into a plain function pointer; the template can't deduce
    // Record from a lambda's own type. The other two calls need it for the same reason.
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
