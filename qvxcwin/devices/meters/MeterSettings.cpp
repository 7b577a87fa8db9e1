/*
 * Runs the meters' settings dialogs from one table per dialog. A command reads a record from the
 * device, edit passes it as bytes with a table to the dialog, and after OK the bytes are copied
 * back and sent. For the form, fields_of turns the table's groups into checked fields; for the
 * window, CDialogMeterSettings lays the same groups out as controls. What takes input depends on
 * tick states held in the form, so ApplyEnabling must copy them from the window before it asks.
 * The commands return false on Cancel as well as on a failed request.
 */
#include "qvxcwin/devices/meters/MeterSettings.h"

#include <algorithm>
#include <cstring>
#include <map>

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "qvxcwin/app/CSite.h"
#include "qvxcwin/controls/CDurationCtrl.h"
#include "qvxcwin/devices/meters/CDeviceMeter.h"
#include "qvxcwin/devices/meters/MeterModels.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/Translation.h"

namespace {

using G = MeterSettingsGroup;

// These lists set both the order of the checks and the order of the groups from top to bottom of
// the window. The tables keep spans to them, so they need static storage.
constexpr G k_tq231_groups[] = {G::kPowerOff, G::kResolution};
constexpr G k_turn_off_groups[] = {G::kPowerOff};
constexpr G k_psychro_groups[] = {G::kPsychro};
constexpr G k_resolution_groups[] = {G::kResolution};
constexpr G k_tq246_groups[] = {G::kPowerOff, G::kBacklight, G::kResolution};
constexpr G k_tq251_groups[] = {G::kPowerOff, G::kAutoStop, G::kResolution};
constexpr G k_tq251v2_groups[] = {G::kPowerOff, G::kBacklight, G::kResolution, G::kPressure, G::kDuct};

// The bounds quoted in these messages are repeated as min and max in fields_of; change both
// together.
constexpr char k_power_off_text[] = N_("Okres wyłączania powinien zawierać się w przedziale <1; 30> minut");
constexpr char k_backlight_text[] =
    N_("Okres wyłączania podświetlania LCD powinien zawierać się w przedziale <1; 30> minut");
constexpr char k_auto_stop_text[] = N_("Czas Auto-Stop powinien zawierać się w przedziale od 1 do 17:59:59");
constexpr char k_resolution_text[] = "Należy wybrać ustawienia rozdzielczości";
constexpr char k_one_option_text[] = N_("Należy wybrać jedną z opcji");
constexpr char k_pressure_text[] =
    N_("Wartość ciśnienia n.p.m powinna zawierać się w przedziale <500.0; 1100.0> hPa");
constexpr char k_duct_text[] = N_("Przekrój kanału powinien zawierać się w przedziale <0.0000; 2.0000> m2");
constexpr unsigned k_psychro_message = 322;  // "Błąd ustawień psychrometru"

// Makes ControlEnabled for one id into a plain function, since RecordField takes a function
// pointer that can carry no id. The cast holds because fields_of passes its fields to
// MeterSettingsForm alone.
template <int Id>
bool control_on(const FormModel &form) {
    return static_cast<const MeterSettingsForm &>(form).ControlEnabled(Id);
}

// The fields of a table, group by group in the order OK checks them. Only
// the psychrometer's constant takes the focus when refused.
std::span<const RecordField> fields_of(const MeterSettingsTable &t) {
    // Built at the first use of a table and kept for the program's life, keyed by the table's
    // address. The returned span points into the vector, which stays valid because map nodes don't
    // move and a filled vector is not changed again.
    static std::map<const MeterSettingsTable *, std::vector<RecordField>> made;
    std::vector<RecordField> &f = made[&t];
    if (!f.empty()) return f;
    using F = MeterSettingsForm;
    // Shared by the power-off and backlight minutes: one byte, 1 to 30, with 0 as the value for a
    // disabled field. The caller supplies the enabling rule because each edit depends on a
    // different check box.
    const auto minutes = [](int id, size_t at, const char *text, bool (*enabled)(const FormModel &)) {
        return RecordField{.field = id, .offset = at, .min = 1, .max = 30, .focus = false, .enabled = enabled,
                           .text = text, .disabled_value = 0, .always_read = true};
    };
    // Power-off and psychrometer share the first check box, backlight and Auto-Stop the second. A
    // table must therefore not combine the two groups of either pair, or two values would meet in
    // one control.
    for (G group : t.groups) {
        switch (group) {
        case G::kPowerOff:
            f.push_back({.field = F::k_first_check, .offset = t.auto_off, .kind = RecordField::kCheck});
            f.push_back(minutes(F::k_minutes, t.auto_off_minutes, k_power_off_text, control_on<F::k_minutes>));
            break;
        case G::kBacklight:
            // Disabled where the record says the panel has no such option; its value is then 0,
            // which also disables the minutes below.
            f.push_back({.field = F::k_second_check, .offset = t.backlight, .kind = RecordField::kCheck,
                         .enabled = control_on<F::k_second_check>, .disabled_value = 0});
            f.push_back(minutes(F::k_backlight_minutes, t.backlight_minutes, k_backlight_text,
                                control_on<F::k_backlight_minutes>));
            break;
        case G::kAutoStop:
            // The upper limit is 17:59:59 in seconds: 17 * 3600 + 59 * 60 + 59 = 64799, which fits
            // the 16-bit field. The tick box has no field here, as the record has no flag for it;
            // Show derives it from the time.
            f.push_back({.field = F::k_auto_stop, .offset = t.auto_stop, .width = RecordWidth::kU16,
                         .kind = RecordField::kValue, .min = 1, .max = 64799, .focus = false,
                         .enabled = control_on<F::k_auto_stop>, .text = k_auto_stop_text, .disabled_value = 0});
            break;
        case G::kResolution:
            // The number is that of the group's first radio and must agree with ResolutionField.
            // It is worked out from the table because this runs before the form itself is
            // constructed.
            f.push_back({.field = t.short_resolution ? 2485 : 2486, .offset = t.resolution,
                         .kind = RecordField::kChoice, .min = 0, .max = 1, .focus = false,
                         .text = t.short_resolution ? k_one_option_text : k_resolution_text});
            break;
        case G::kPressure:
            // Limits are in stored units, with the decimal point taken out: one decimal makes
            // 500.0 hPa 5000 and 1100.0 hPa 11000.
            f.push_back({.field = F::k_pressure, .offset = t.pressure, .width = RecordWidth::kU32, .decimals = 1,
                         .min = 5000, .max = 11000, .focus = false, .text = k_pressure_text, .always_read = true});
            break;
        case G::kDuct:
            // Four decimals here, so the upper limit of 2.0000 m2 is stored as 20000.
            f.push_back({.field = F::k_duct, .offset = t.duct, .width = RecordWidth::kU32, .decimals = 4, .min = 0,
                         .max = 20000, .focus = false, .text = k_duct_text, .always_read = true});
            break;
        case G::kPsychro:
            // The same control number as the power-off box, which lets ControlEnabled treat the
            // constant and the minutes by one rule.
            f.push_back({.field = F::k_first_check, .offset = t.psychro_active, .kind = RecordField::kCheck});
            // Checked whether or not the psychrometer is on.
            f.push_back({.field = F::k_constant, .offset = t.psychro_constant, .width = RecordWidth::kU16,
                         .min = 500, .max = 900, .message = k_psychro_message, .always_read = true});
            break;
        }
    }
    return f;
}

}  // namespace

// In each table the size must equal that of the record type given to edit, which refuses a result
// of another length. Offsets of groups a table doesn't list stay 0 and are not read, since the
// code asks for the group first.
const MeterSettingsTable k_tq231_settings_table{
    .caption = "Ustawienia", .groups = k_tq231_groups, .size = sizeof(Tq231PanelRecord),
    .auto_off = offsetof(Tq231PanelRecord, auto_off), .auto_off_minutes = offsetof(Tq231PanelRecord, auto_off_minutes),
    .resolution = offsetof(Tq231PanelRecord, high_resolution)};
const MeterSettingsTable k_tq231_turn_off_table{
    .caption = N_("Automatyczne wyłączanie"), .groups = k_turn_off_groups, .size = sizeof(tq231_settings_t),
    .auto_off = offsetof(tq231_settings_t, enabled), .auto_off_minutes = offsetof(tq231_settings_t, minutes)};
const MeterSettingsTable k_tq231_psychro_table{
    .caption = "Ustawienia psychrometru", .groups = k_psychro_groups, .size = sizeof(tq231_psychro_t),
    .psychro_active = offsetof(tq231_psychro_t, active), .psychro_constant = offsetof(tq231_psychro_t, constant)};
const MeterSettingsTable k_tq241_turn_off_table{
    .caption = N_("Automatyczne wyłączanie"), .groups = k_turn_off_groups, .size = sizeof(tq241_turn_off_t),
    .auto_off = offsetof(tq241_turn_off_t, enabled), .auto_off_minutes = offsetof(tq241_turn_off_t, minutes)};
// The record is a bare byte rather than a struct, hence size 1 and offset 0.
const MeterSettingsTable k_tq241_resolution_table{.caption = "Rozdzielczość temperatury",
                                                  .groups = k_resolution_groups, .size = 1, .resolution = 0,
                                                  .short_resolution = true};
// The one table with backlight_option set: its byte decides at run time whether the backlight
// controls can be used.
const MeterSettingsTable k_tq246_settings_table{
    .caption = "Ustawienia", .groups = k_tq246_groups, .size = sizeof(tq246_settings_t),
    .auto_off = offsetof(tq246_settings_t, power_off_enabled),
    .auto_off_minutes = offsetof(tq246_settings_t, power_off_minutes),
    .backlight = offsetof(tq246_settings_t, backlight_enabled),
    .backlight_minutes = offsetof(tq246_settings_t, backlight_minutes),
    .backlight_option = offsetof(tq246_settings_t, backlight_exists),
    .resolution = offsetof(tq246_settings_t, resolution)};
// offsetof and sizeof take in any padding: with 16-bit values aligned to two bytes, auto_stop
// follows three single bytes at offset 4, not 3, and the record is 6 bytes long.
const MeterSettingsTable k_tq251_settings_table{
    .caption = "Ustawienia", .groups = k_tq251_groups, .size = sizeof(Tq251PanelRecord),
    .auto_off = offsetof(Tq251PanelRecord, auto_off), .auto_off_minutes = offsetof(Tq251PanelRecord, auto_off_minutes),
    .resolution = offsetof(Tq251PanelRecord, high_resolution), .auto_stop = offsetof(Tq251PanelRecord, auto_stop)};
const MeterSettingsTable k_tq251v2_settings_table{
    .caption = "Ustawienia", .groups = k_tq251v2_groups, .size = sizeof(tq251v2_settings_t),
    .auto_off = offsetof(tq251v2_settings_t, power_off),
    .auto_off_minutes = offsetof(tq251v2_settings_t, power_off_minutes),
    .backlight = offsetof(tq251v2_settings_t, backlight_off),
    .backlight_minutes = offsetof(tq251v2_settings_t, backlight_minutes),
    .resolution = offsetof(tq251v2_settings_t, resolution),
    .pressure = offsetof(tq251v2_settings_t, sea_level_pressure),
    .duct = offsetof(tq251v2_settings_t, cross_section)};

// The form keeps a reference to the table, so the table must outlive it. The base is built first,
// which is why the fields come from the parameter and not from m_table.
MeterSettingsForm::MeterSettingsForm(const MeterSettingsTable &table, std::vector<uint8_t> record)
    : RecordForm(std::move(record), fields_of(table)), m_table(table) {
    // Must come before Show: a short record is padded with zeros and a long one cut, so that the
    // table's offsets lie within the bytes read.
    Record().resize(table.size, 0);
    Show();
}

bool MeterSettingsForm::Has(MeterSettingsGroup group) const {
    return std::find(m_table.groups.begin(), m_table.groups.end(), group) != m_table.groups.end();
}

// Looks at the record, not at a field, so the answer doesn't follow the user's ticks. A table
// without the option byte counts as offered.
bool MeterSettingsForm::BacklightOffered() const {
    return !m_table.backlight_option || RecordGet(Record(), *m_table.backlight_option, RecordWidth::kU8) != 0;
}

// Answers from the form's values, not from the window; a caller reacting to a click has to store
// the new tick state first, as ApplyEnabling does.
bool MeterSettingsForm::ControlEnabled(int id) const {
    switch (id) {
    case k_minutes:
    case k_constant: return Value(k_first_check) != 0;
    // In an Auto-Stop dialog the second box belongs to no backlight, so it stays enabled.
    case k_second_check: return !Has(G::kBacklight) || BacklightOffered();
    case k_backlight_minutes: return BacklightOffered() && Value(k_second_check) != 0;
    case k_auto_stop: return Value(k_second_check) != 0;
    default: return true;
    }
}

// Starts from the plain copy of the record and then corrects what the window shows differently.
// The order matters: each box gets its final state before the edit that depends on it is blanked.
void MeterSettingsForm::Show() {
    ToFields();
    const std::vector<uint8_t> &r = Record();
    // Any nonzero byte becomes 1, so a stored 5 still selects the finer radio instead of falling
    // outside the choice's range of 0 to 1.
    if (Has(G::kResolution)) SetValue(ResolutionField(), RecordGet(r, m_table.resolution, RecordWidth::kU8) != 0);
    if (Has(G::kPowerOff) && Value(k_first_check) == 0) SetText(k_minutes, wxString());
    if (Has(G::kBacklight)) {
        // Clearing the box first makes the next line blank the minutes too, even if the record
        // holds a period.
        if (!BacklightOffered()) SetValue(k_second_check, 0);
        if (Value(k_second_check) == 0) SetText(k_backlight_minutes, wxString());
    }
    if (Has(G::kAutoStop)) {
        const int64_t t = RecordGet(r, m_table.auto_stop, RecordWidth::kU16);
        // Zero seconds means off, so the time alone decides the tick.
        SetValue(k_second_check, t != 0);
        // Split into hours, minutes and seconds and put together again. A time under one day comes
        // out unchanged: 3725 gives 3600 + 120 + 5.
        SetValue(k_auto_stop, static_cast<long>(t / 3600 % 24 * 3600 + t / 60 % 60 * 60 + t % 60));
    }
}

namespace {

// A row of a label, a control and its unit.
wxSizer *labelled(wxWindow *parent, const char *label, wxWindow *control, const char *unit) {
    // The control must already have been created with the same parent as the labels. The caller
    // takes the row over by adding it to its own sizer.
    auto *row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(parent, wxID_ANY, Tr(label)), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    row->Add(control, 0, wxALIGN_CENTER_VERTICAL);
    if (unit != nullptr)
        row->Add(new wxStaticText(parent, wxID_ANY, Tr(unit)), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 6);
    return row;
}

}  // namespace

// Creates controls for the table's groups alone, so later code must expect some ids to have no
// window. The form is held by reference and has to outlive the dialog.
CDialogMeterSettings::CDialogMeterSettings(wxWindow *parent, const wxString &caption, MeterSettingsForm &form)
    : CFormDialog(parent, caption, form), m_form(form) {
    using F = MeterSettingsForm;
    auto *column = new wxBoxSizer(wxVERTICAL);
    const auto box = [this, column](const char *caption) {
        auto *sizer = new wxStaticBoxSizer(wxVERTICAL, this, Tr(caption));
        column->Add(sizer, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
        return sizer;
    };
    const auto check = [this](wxWindow *parent, int id, const char *label) {
        auto *c = new wxCheckBox(parent, id, Tr(label));
        binder().BindCheck(id, c);
        // Each click goes through the whole enabling pass, so edits follow their box at once.
        c->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent &) { ApplyEnabling(); });
        return c;
    };
    // An edit named by its group and label for a screen reader.
    const auto edit = [this](wxWindow *parent, int id, const char *group, const char *label) {
        auto *e = new wxTextCtrl(parent, id, wxString(), wxDefaultPosition, wxSize(90, -1));
        wxString name = Tr(label);
        // The colon is part of the visible label but not of the spoken name. With a group the name
        // becomes, for example, "Automatyczne wyłączanie - Czas wyłączenia", which tells apart two
        // edits with the same label.
        name.Replace(":", "");
        e->SetName(group != nullptr ? Tr(group) + " - " + name : name);
        binder().BindText(id, e);
        return e;
    };
    // The controls are children of the static box itself, as wxWidgets advises for a
    // wxStaticBoxSizer.
    const auto minutes_group = [&](const char *caption, const char *check_label, int check_id, int edit_id) {
        wxStaticBoxSizer *s = box(caption);
        wxWindow *p = s->GetStaticBox();
        s->Add(check(p, check_id, check_label), 0, wxALL, 6);
        s->Add(labelled(p, "Czas wyłączenia:", edit(p, edit_id, caption, "Czas wyłączenia:"), "minut"), 0,
               wxALL, 6);
    };
    for (G group : form.Table().groups) {
        switch (group) {
        case G::kPowerOff:
            minutes_group(N_("Automatyczne wyłączanie"), "Automatyczne wyłączanie aktywne", F::k_first_check,
                          F::k_minutes);
            break;
        case G::kBacklight:
            minutes_group(N_("Podświetlanie LCD"), "Automatyczne wyłączanie podświetlania LCD", F::k_second_check,
                          F::k_backlight_minutes);
            break;
        case G::kAutoStop: {
            wxStaticBoxSizer *s = box("Funkcja Auto-Stop");
            wxWindow *p = s->GetStaticBox();
            s->Add(check(p, F::k_second_check, "Funkcja Auto-Stop aktywna"), 0, wxALL, 6);
            s->Add(new wxStaticText(p, wxID_ANY, "gg:mm:ss"), 0, wxLEFT | wxRIGHT, 6);
            // Not registered with the binder, unlike the other inputs: TransferDataToWindow and
            // Commit carry its seconds to and from the form by hand. The pointer stays null in
            // dialogs without this group.
            m_autoStop = new CDurationCtrl(p, F::k_auto_stop, 23);
            m_autoStop->SetName(Tr("Czas Auto-Stop"));
            s->Add(labelled(p, N_("Czas Auto-Stop:"), m_autoStop, nullptr), 0, wxALL, 6);
            break;
        }
        case G::kResolution: {
            const bool short_ids = form.Table().short_resolution;
            wxStaticBoxSizer *s = box(short_ids ? "" : "Rozdzielczość temperatury");
            wxWindow *p = s->GetStaticBox();
            // The second radio takes the next number, so the two ids must stay consecutive.
            const int first = form.ResolutionField();
            // wxRB_GROUP starts a new group, and the two radios created after it join it; creating
            // another radio in between would change the group.
            auto *coarse = new wxRadioButton(p, first, Tr(short_ids ? "0,1" : "0,1 °C"),
                                             wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
            auto *fine = new wxRadioButton(p, first + 1, Tr(short_ids ? "0,01" : "0,01 °C"));
            // A shown group always has a choice: this one stands for none.
            auto *none = new wxRadioButton(p, wxID_ANY, wxString());
            none->Hide();
            s->Add(coarse, 0, wxALL, 6);
            s->Add(fine, 0, wxALL, 6);
            // Coarse before fine, to match the 0 and 1 that Show puts into the field.
            binder().BindRadios(first, {coarse, fine}, none);
            break;
        }
        // Pressure and duct have no box of their own; their rows stand directly in the dialog's
        // column.
        case G::kPressure:
            column->Add(labelled(this, N_("Ciśnienie n. p. m.:"), edit(this, F::k_pressure, nullptr, N_("Ciśnienie n. p. m.")),
                                 "hPa"),
                        0, wxLEFT | wxRIGHT | wxTOP, 10);
            break;
        case G::kDuct:
            column->Add(labelled(this, N_("Przekrój kanału:"), edit(this, F::k_duct, nullptr, N_("Przekrój kanału")), "m2"),
                        0, wxLEFT | wxRIGHT | wxTOP, 10);
            break;
        case G::kPsychro:
            column->Add(check(this, F::k_first_check, N_("Psychrometr aktywny")), 0, wxLEFT | wxRIGHT | wxTOP, 10);
            column->Add(labelled(this, N_("Stała psychrometryczna"),
                                 edit(this, F::k_constant, nullptr, N_("Stała psychrometryczna")), "10^(-6)[1/°C]"),
                        0, wxLEFT | wxRIGHT | wxTOP, 10);
            break;
        }
    }
    column->Add(OkCancelButtons(this), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(column);
    // Skip lets the default handler run, which fills the window from the form. The enabling is
    // queued to come after that, when the boxes show their real state.
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent &event) {
        event.Skip();
        CallAfter([this] { ApplyEnabling(); });
    });
}

// The base call has to come first: ApplyEnabling reads the check boxes back into the form, and
// before they are filled it would overwrite the form's values with empty ticks.
bool CDialogMeterSettings::TransferDataToWindow() {
    const bool ok = CFormDialog::TransferDataToWindow();
    if (m_autoStop != nullptr) m_autoStop->SetSeconds(m_form.Value(MeterSettingsForm::k_auto_stop));
    ApplyEnabling();
    return ok;
}

// The seconds must reach the form before the base commits it; otherwise the time checked and
// stored would be the one the dialog opened with.
std::optional<FormError> CDialogMeterSettings::Commit() {
    if (m_autoStop != nullptr) m_form.SetValue(MeterSettingsForm::k_auto_stop, m_autoStop->GetSeconds());
    return CFormDialog::Commit();
}

// Two passes in a fixed order: all tick states go into the form, then every dependent control asks
// the form. An id without a window gives null from FindWindow and is passed over.
void CDialogMeterSettings::ApplyEnabling() {
    using F = MeterSettingsForm;
    for (int id : {F::k_first_check, F::k_second_check})
        if (auto *c = dynamic_cast<wxCheckBox *>(FindWindow(id))) m_form.SetValue(id, c->GetValue() ? 1 : 0);
    for (int id : {F::k_second_check, F::k_minutes, F::k_backlight_minutes, F::k_auto_stop, F::k_constant})
        if (wxWindow *control = FindWindow(id)) control->Enable(m_form.ControlEnabled(id));
}

wxString MeterSettingsCaption(const MeterSettingsTable &table, const wxString &device_name) {
    return CFormDialog::DeviceCaption(device_name, Tr(table.caption));
}

namespace {

// Runs the dialog over the record (with the site held for the dialogs that
// want it); false on Cancel.
template <typename T>
bool edit(CDeviceMeter &device, const MeterSettingsTable &table, T &record, bool hold_site = false) {
    // The dialog works on a copy of the bytes, so the caller's record keeps its old value on
    // Cancel.
    std::vector<uint8_t> bytes = RecordBytes(record);
    const wxString name = FromCp1250(device.GetName() != nullptr ? device.GetName() : "");
    CSite *site = hold_site ? device.GetSite() : nullptr;
    // The lambda bounds the life of the lock: it ends with the dialog, before the caller sends
    // anything to the device.
    const bool ok = [&] {
        const SiteLock hold(site);
        return device.Dialogs().settings(table, MeterSettingsCaption(table, name), bytes);
    }();
    // The length check protects the memcpy, which reads exactly the size of the record. A mismatch
    // is reported like Cancel, and nothing is written.
    if (!ok || bytes.size() != sizeof record) return false;
    memcpy(&record, bytes.data(), sizeof record);
    return true;
}

// Read with request get, edit, write with request set.
template <typename T>
bool read_edit_write(CDeviceModel &model, const MeterSettingsTable &table, uint32_t get, uint32_t set,
                     int (*marshal)(bbuf_t *, marshal_mode_t, T *), bool hold_site = false) {
    // The model must really be a CDeviceMeter, as the cast doesn't check it. Each step runs only
    // if the one before succeeded, so a failed read never opens the dialog with zeros and a Cancel
    // sends nothing.
    auto &device = static_cast<CDeviceMeter &>(model);
    if (!device.CheckCommunication()) return false;
    T record{};
    if (!device.ReceiveRecord(get, kMeterReadingCaption, record, marshal)) return false;
    if (!edit(device, table, record, hold_site)) return false;
    return device.SendRecord(set, kMeterWritingCaption, record, marshal);
}

}  // namespace

bool RunMeterSettingsDialog(const MeterSettingsTable &table, const wxString &caption, std::vector<uint8_t> &record) {
    // The form receives its own copy of the bytes; the caller's vector is passed on separately for
    // the result.
    MeterSettingsForm form(table, record);
    return RunMeterRecordDialog<CDialogMeterSettings>(caption, form, record);
}

// The dialog's record is put together from two sources: power-off from the settings request and
// resolution from the meter's status. Without a status there is nothing to show for the
// resolution, so the command ends.
bool Tq231PanelSettings(CDeviceModel &model) {
    auto &device = static_cast<CDeviceMeter &>(model);
    if (!device.CheckCommunication()) return false;
    tq231_settings_t settings{};
    if (!device.ReceiveRecord(25, kMeterReadingCaption, settings, marshal_tq231_settings)) return false;
    const std::optional<MeterStatus> status = device.Status();
    if (!status) return false;
    const Tq231PanelRecord before{settings.enabled, settings.minutes, status->high_resolution};
    Tq231PanelRecord after = before;
    if (!edit(device, k_tq231_settings_table, after)) return false;
    // The resolution goes first. If it succeeds and the power-off request then fails, the result
    // is false although the new resolution has been sent.
    if (after.high_resolution != before.high_resolution &&
        !device.SendRecord(29, kMeterWritingCaption, after.high_resolution, marshal_tq231_setting_flag))
        return false;
    // OK without any change arrives here and counts as success with no request sent. If only the
    // minutes went from 5 to 10, request 29 is skipped and 26 is sent once.
    if (after.auto_off == before.auto_off && after.auto_off_minutes == before.auto_off_minutes) return true;
    settings = {after.auto_off, after.auto_off_minutes};
    return device.SendRecord(26, kMeterWritingCaption, settings, marshal_tq231_settings);
}

bool Tq231TurnOff(CDeviceModel &device) {
    return read_edit_write<tq231_settings_t>(device, k_tq231_turn_off_table, 25, 26, marshal_tq231_settings);
}

// The final true makes edit hold the site while the dialog is open.
bool Tq231Psychro(CDeviceModel &device) {
    return read_edit_write<tq231_psychro_t>(device, k_tq231_psychro_table, 23, 24, marshal_tq231_psychro, true);
}

bool Tq241TurnOff(CDeviceModel &device) {
    return read_edit_write<tq241_turn_off_t>(device, k_tq241_turn_off_table, 19, 20, marshal_tq241_turn_off);
}

bool Tq241Resolution(CDeviceModel &device) {
    return read_edit_write<uint8_t>(device, k_tq241_resolution_table, 22, 23, marshal_tq241_resolution);
}

bool Tq246Settings(CDeviceModel &device) {
    return read_edit_write<tq246_settings_t>(device, k_tq246_settings_table, 19, 20, marshal_tq246_settings);
}

// Works as the TQ-231's panel command does, with a third value: the Auto-Stop time also comes from
// the status and has a write request of its own.
bool Tq251Settings(CDeviceModel &model) {
    auto &device = static_cast<CDeviceMeter &>(model);
    if (!device.CheckCommunication()) return false;
    tq251_settings_t settings{};
    if (!device.ReceiveRecord(22, kMeterReadingCaption, settings, marshal_tq251_settings)) return false;
    const std::optional<tq251_status_t> status = device.CopyStatusAs(marshal_tq251_status);
    if (!status) return false;
    const Tq251PanelRecord before{settings.enabled, settings.minutes, Tq251MeterStatus(*status).high_resolution,
                                  status->body.values.auto_stop};
    Tq251PanelRecord after = before;
    if (!edit(device, k_tq251_settings_table, after)) return false;
    // One request per changed setting, in this order; the first failure
    // ends the command.
    if (after.high_resolution != before.high_resolution &&
        !device.SendRecord(26, kMeterWritingCaption, after.high_resolution, marshal_tq251_setting_flag))
        return false;
    // Flag and minutes travel in one record, so a change to either sends both.
    if (after.auto_off != before.auto_off || after.auto_off_minutes != before.auto_off_minutes) {
        settings = {after.auto_off, after.auto_off_minutes};
        if (!device.SendRecord(23, kMeterWritingCaption, settings, marshal_tq251_settings)) return false;
    }
    // Switching Auto-Stop off needs no separate flag, as it is a change of the time to 0.
    if (after.auto_stop != before.auto_stop &&
        !device.SendRecord(28, kMeterWritingCaption, after.auto_stop, marshal_tq251_word))
        return false;
    return true;
}

bool Tq251v2Settings(CDeviceModel &device) {
    return read_edit_write<tq251v2_settings_t>(device, k_tq251v2_settings_table, 19, 20, marshal_tq251v2_settings);
}
