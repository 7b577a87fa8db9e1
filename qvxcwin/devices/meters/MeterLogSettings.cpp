/*
 * Edits a meter's logging settings record: reads it from the meter, shows it in a dialog and
 * writes it back. edit_log drives a command, and its template arguments fix the record type, the
 * table of offsets, and the read and write requests. The form works on the bytes of the in-memory
 * struct, so the tables hold offsetof values, while the marshal functions convert to and from the
 * meter's form. Check boxes are described by RecordField entries, but the interval and the group
 * go through MeterLogForm's own code. The picked time must reach the form before its steps run,
 * and the greying must be redone after the switch has been loaded or clicked.
 */
#include "qvxcwin/devices/meters/MeterLogSettings.h"

#include <array>
#include <cstring>
#include <map>
#include <utility>

#include <wx/checkbox.h>
#include <wx/spinctrl.h>

#include "qvxcwin/controls/CDurationCtrl.h"
#include "qvxcwin/devices/framework/FieldDialog.h"
#include "qvxcwin/devices/meters/CDeviceMeter.h"
#include "qvxcwin/devices/meters/MeterModels.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/Translation.h"

namespace {

// The channel numbers 0 to 4 are the ones the TQ-251's rules use. This table is not by presence,
// so all five boxes are offered whatever the status says.
constexpr MeterLogQuantity k_tq251_quantities[] = {
    {0, 2334, N_("Rejestracja temperatury"), offsetof(tq251_log_settings_t, log_temperature)},
    {1, 2335, N_("Rejestracja wilgotności"), offsetof(tq251_log_settings_t, log_humidity)},
    {2, 2336, N_("Rejestracja przepływu"), offsetof(tq251_log_settings_t, log_flow)},
    {3, 2337, N_("Rejestracja ciśnienia"), offsetof(tq251_log_settings_t, log_pressure)},
    {4, 2338, N_("Rejestracja temperatury wewnętrznej"), offsetof(tq251_log_settings_t, log_internal)},
};

// The TQ-246 and TQ-251v2 log a flag per channel of their channel tables.
constexpr MeterLogQuantity t246(int channel, int id, const char *caption) {
    // One byte per channel: channel 3 lies at the start of logged plus 3. The channel therefore
    // fixes both the flag that is written and the one the rules look at.
    return {channel, id, caption, offsetof(tq246_log_settings_t, logged) + static_cast<size_t>(channel)};
}
// The place in this table picks the enabling test and the order of the boxes, and the channel
// picks the flag. Fifteen entries fit the sixteen of k_max_quantities.
constexpr MeterLogQuantity k_tq246_quantities[] = {
    t246(0, 2334, "Temperatura 1"),         t246(1, 2341, "Temperatura 2"),
    t246(2, 2342, "Temperatura 3"),         t246(3, 2344, "Ciśnienie"),
    t246(4, 2318, "Wilgotność"),            t246(5, 2345, N_("T punktu rosy")),
    t246(6, 2346, N_("T termometru mokrego")),  t246(7, 2347, "T wilgotna naturalna"),
    t246(8, 2348, N_("T czarnej kuli")),        t246(9, 2352, "WBGT"),
    t246(10, 2353, "WBGTs"),                t246(11, 2349, "T2 - T1"),
    t246(12, 2351, "T2 - Tpr"),             t246(13, 2350, "T2 - T3"),
    t246(14, 2354, N_("Przepływ")),
};

// The same reckoning as t246 but over the TQ-251v2 record, whose logged array may start elsewhere;
// the two helpers must not be swapped.
constexpr MeterLogQuantity t251v2(int channel, int id, const char *caption) {
    return {channel, id, caption, offsetof(tq251v2_log_settings_t, logged) + static_cast<size_t>(channel)};
}
// Some ids also occur in the TQ-246 table, such as 2318 for the humidity. That works because a
// form and its dialog are built from one table; within a table an id must occur once, as values
// and windows are found by it.
constexpr MeterLogQuantity k_tq251v2_quantities[] = {
    t251v2(0, 2344, "Ciśnienie"),          t251v2(1, 2747, "Temperatura"),
    t251v2(2, 2748, "Prędkość"),           t251v2(3, 2354, N_("Przepływ")),
    t251v2(4, 2318, "Wilgotność"),         t251v2(5, 2345, N_("T punktu rosy")),
    t251v2(6, 2346, N_("T termometru mokrego")), t251v2(7, 2749, N_("Gęstość powietrza")),
    t251v2(8, 2750, N_("Wilgotność bezwzględna")), t251v2(9, 2751, N_("Wysokość")),
    t251v2(10, 2752, N_("Temperatura odczuwalna")),
};

// The cast is unchecked. It holds because the functions that use it are handed out only in
// MeterLogForm's own constructor, as field tests and as steps.
const MeterLogForm &form_of(const FormModel &form) { return static_cast<const MeterLogForm &>(form); }

// Reads the switch's present value on each call, so the rows under it follow a change without
// being told. It takes a FormModel because it serves as a field's enabled test.
bool logging_on(const FormModel &form) { return form_of(form).LoggingOn(); }

// Each quantity's test of its check box, by its place in the table.
template <size_t I>
bool quantity_enabled(const FormModel &form) {
    // The index is a template argument because a plain function pointer has no room to carry one;
    // each place in the table gets its own function.
    return form_of(form).QuantityEnabled(I);
}
template <size_t... I>
constexpr auto quantity_tests(std::index_sequence<I...>) {
    // Expands to quantity_enabled<0>, quantity_enabled<1> and so on, so that entry i tests
    // quantity i.
    return std::array<bool (*)(const FormModel &), sizeof...(I)>{quantity_enabled<I>...};
}
// Sixteen tests are made for every model, more than any table here uses. QuantityEnabled answers
// false for a place beyond the table's end.
constexpr auto k_quantity_tests = quantity_tests(std::make_index_sequence<MeterLogForm::k_max_quantities>());

// The check boxes of a table: the switch, the two under it, the
// quantities. The interval and the group are the form's own.
std::span<const RecordField> fields_of(const MeterLogTable &t) {
    // The fields are made once per table and kept for the life of the program, because the caller
    // gets only a span. Map nodes do not move when another table is added, so spans given out
    // earlier stay valid. A vector must not change once it has been filled.
    static std::map<const MeterLogTable *, std::vector<RecordField>> made;
    std::vector<RecordField> &fields = made[&t];
    // A filled vector holds at least the switch and its two rows, so an empty one means that this
    // is the first call for the table.
    if (!fields.empty()) return fields;
    // The switch has no enabled test: it must stay usable while logging is off, or logging could
    // not be turned on again.
    fields.push_back({.field = MeterLogForm::k_logging, .offset = t.logging, .kind = RecordField::kCheck});
    fields.push_back({.field = MeterLogForm::k_overwrite, .offset = t.overwrite, .kind = RecordField::kCheck,
                      .enabled = logging_on});
    fields.push_back(
        {.field = MeterLogForm::k_sound, .offset = t.sound, .kind = RecordField::kCheck, .enabled = logging_on});
    // The second bound keeps i inside k_quantity_tests. A table of more than sixteen quantities
    // would lose the rest here, so k_max_quantities has to grow with it.
    for (size_t i = 0; i < t.quantities.size() && i < MeterLogForm::k_max_quantities; ++i)
        fields.push_back({.field = t.quantities[i].id, .offset = t.quantities[i].offset,
                          .kind = RecordField::kCheck, .enabled = k_quantity_tests[i]});
    return fields;
}

// While logging is off the interval is not checked, since Commit does not store it then and a bad
// time must not stop the user from switching logging off.
std::optional<FormError> check_interval(const FormModel &model) {
    const MeterLogForm &form = form_of(model);
    if (!form.LoggingOn()) return std::nullopt;
    // None here already means a time beyond 32 bits. The 16-bit test below turns a longer time
    // into none as well, so both cases reach the check in the same way: 18:12:15 is 65535 s and
    // goes on as a number, 18:12:16 is 65536 s and becomes none.
    std::optional<uint32_t> interval = form.Picked();
    // The record holds 16 bits: a longer interval is refused, not cut.
    if (interval && *interval > UINT16_MAX) interval.reset();
    if (std::optional<wxString> refusal = CheckMeterLogInterval(form.Table().rules, interval))
        return MakeFormError(*refusal, MeterLogForm::k_interval, wxICON_EXCLAMATION);
    return std::nullopt;
}

// Turns the boxes, which are listed by table place and id, into the by-channel flags that the
// rules expect. With an empty table, as for the TQ-231, the rules get an empty vector.
std::optional<FormError> check_quantities(const FormModel &model) {
    const MeterLogForm &form = form_of(model);
    if (!form.LoggingOn()) return std::nullopt;
    std::vector<bool> selected;
    for (const MeterLogQuantity &q : form.Table().quantities) {
        const auto channel = static_cast<size_t>(q.channel);
        // Grows to the highest channel met so far, and channels passed over are filled with false.
        // The table need not be in channel order.
        if (selected.size() <= channel) selected.resize(channel + 1);
        // An absent channel counts as not selected even if its flag in the record is 1, which is
        // what Commit writes for such channels. Without the Present test a rule could be met by a
        // quantity that is not measured.
        selected[channel] = form.Present(q.channel) && form.Value(q.id) != 0;
    }
    if (std::optional<wxString> refusal = CheckMeterLogQuantities(form.Table().rules, selected))
        return MakeFormError(*refusal, 0, wxICON_EXCLAMATION);
    return std::nullopt;
}

}  // namespace

// No quantities, so the dialog leaves out their grid and the form has just the switch, overwriting
// and sound as check box fields.
const MeterLogTable k_tq231_log_table{.rules = k_tq231_log_rules, .record_size = sizeof(tq231_log_settings_t),
                                      .interval = offsetof(tq231_log_settings_t, interval),
                                      .group = offsetof(tq231_log_settings_t, group),
                                      .logging = offsetof(tq231_log_settings_t, logging_on),
                                      .overwrite = offsetof(tq231_log_settings_t, overwrite),
                                      .sound = offsetof(tq231_log_settings_t, sound), .quantities = {}};
const MeterLogTable k_tq241_log_table{.rules = k_tq241_log_rules, .record_size = sizeof(tq241_log_settings_t),
                                      .interval = offsetof(tq241_log_settings_t, interval),
                                      .group = offsetof(tq241_log_settings_t, group),
                                      .logging = offsetof(tq241_log_settings_t, logging_on),
                                      .overwrite = offsetof(tq241_log_settings_t, overwrite),
                                      .sound = offsetof(tq241_log_settings_t, sound), .quantities = {}};
const MeterLogTable k_tq251_log_table{.rules = k_tq251_log_rules, .record_size = sizeof(tq251_log_settings_t),
                                      .interval = offsetof(tq251_log_settings_t, interval),
                                      .group = offsetof(tq251_log_settings_t, group),
                                      .logging = offsetof(tq251_log_settings_t, logging_on),
                                      .overwrite = offsetof(tq251_log_settings_t, overwrite),
                                      .sound = offsetof(tq251_log_settings_t, sound),
                                      .quantities = k_tq251_quantities};
// by_presence goes with channels_setup in Tq246LogSettings, which fills the presence flags. With
// the flags left empty each quantity would count as absent.
const MeterLogTable k_tq246_log_table{.rules = k_tq246_log_rules, .record_size = sizeof(tq246_log_settings_t),
                                      .interval = offsetof(tq246_log_settings_t, interval),
                                      .group = offsetof(tq246_log_settings_t, group),
                                      .logging = offsetof(tq246_log_settings_t, logging_on),
                                      .overwrite = offsetof(tq246_log_settings_t, overwrite),
                                      .sound = offsetof(tq246_log_settings_t, sound),
                                      .quantities = k_tq246_quantities, .by_presence = true};
// Like the TQ-246 this table needs the presence flags from the status, and its quantities' offsets
// are taken from tq251v2_log_settings_t, the type that record_size measures.
const MeterLogTable k_tq251v2_log_table{.rules = k_tq251v2_log_rules,
                                        .record_size = sizeof(tq251v2_log_settings_t),
                                        .interval = offsetof(tq251v2_log_settings_t, interval),
                                        .group = offsetof(tq251v2_log_settings_t, group),
                                        .logging = offsetof(tq251v2_log_settings_t, logging_on),
                                        .overwrite = offsetof(tq251v2_log_settings_t, overwrite),
                                        .sound = offsetof(tq251v2_log_settings_t, sound),
                                        .quantities = k_tq251v2_quantities, .by_presence = true};

// The fields are made from the parameter table because the base is built before m_table is set.
// The form keeps a reference to the table, which must outlive it; the tables here are globals.
MeterLogForm::MeterLogForm(const MeterLogTable &table, std::vector<uint8_t> record, std::vector<bool> present,
                           int groups)
    : RecordForm(std::move(record), fields_of(table)), m_table(table), m_present(std::move(present)),
      m_groups(groups) {
    // The steps are the two checks over several values or outside the bound fields; the interval's
    // is added first.
    AddStep(-1, check_interval);
    AddStep(-1, check_quantities);
    // Fills the fields and sets the picked interval to the stored one, so Picked has a value even
    // before the dialog calls SetPicked.
    Show();
}

// Without by_presence the flags are not looked at and may be empty. With it, a channel beyond the
// flags counts as absent: with 15 flags, channel 15 gives false.
bool MeterLogForm::Present(int channel) const {
    if (!m_table.by_presence) return true;
    return channel >= 0 && static_cast<size_t>(channel) < m_present.size() && m_present[static_cast<size_t>(channel)];
}

// The index is tested first because the tests exist for sixteen places: on the TQ-251, with five
// quantities, places 5 to 15 stop here and never reach the table.
bool MeterLogForm::QuantityEnabled(size_t index) const {
    return index < m_table.quantities.size() && LoggingOn() && Present(m_table.quantities[index].channel);
}

// Comes from the record and not from the picker, so after SetPicked it still gives the old time
// until Commit has stored the new one.
uint32_t MeterLogForm::StoredInterval() const {
    return static_cast<uint32_t>(RecordGet(Record(), m_table.interval, RecordWidth::kU16));
}

// A time that does not fit leaves m_picked empty instead of keeping the former value;
// check_interval then has the empty value to refuse.
void MeterLogForm::SetPicked(int64_t days, int64_t hours, int64_t minutes, int64_t seconds) {
    m_picked = MeterLogIntervalSeconds(days, hours, minutes, seconds);
}

// Brings the form back to what the record holds. ToFields covers the fields made by fields_of; the
// group and the interval are not among them and are loaded here.
void MeterLogForm::Show() {
    ToFields();
    // The group's number is also its place in the list. With seven groups, 0 to 6 are selected as
    // they are and a stored 7 gives -1.
    const int64_t group = RecordGet(Record(), m_table.group, RecordWidth::kU8);
    // A group the list does not offer shows no selection.
    SetValue(k_group, group < m_groups ? static_cast<long>(group) : -1);
    m_picked = StoredInterval();
}

// The switch, the group and the interval are taken before the base commit, so the writes below use
// the values as they stood when it began.
std::optional<FormError> MeterLogForm::Commit() {
    const bool on = LoggingOn();
    const long group = Value(k_group);
    const std::optional<uint32_t> interval = m_picked;
    // On a refusal nothing below is written, and the picked time stays as the user left it.
    if (std::optional<FormError> error = RecordForm::Commit()) return error;
    // The steps have checked the interval.
    if (on && interval) RecordSet(Record(), m_table.interval, RecordWidth::kU16, *interval);
    // A group the list does not offer goes to the meter as group 0.
    RecordSet(Record(), m_table.group, RecordWidth::kU8, group >= 0 && group < m_groups ? group : 0);
    // A channel the meter does not measure is always logged as far as the
    // meter is told.
    for (const MeterLogQuantity &q : m_table.quantities)
        if (m_table.by_presence && !Present(q.channel)) RecordSet(Record(), q.offset, RecordWidth::kU8, 1);
    // Loads the fields again, since the writes above may have changed the group and the flags of
    // absent channels. With logging off it also drops a picked time in favour of the stored one.
    Show();
    return std::nullopt;
}

CDialogMeterLogSettings::CDialogMeterLogSettings(wxWindow *parent, const wxString &device_name, MeterLogForm &form)
    : CFormDialog(parent, DeviceCaption(device_name, Tr("Rejestracja danych")), form), m_form(form) {
    using F = MeterLogForm;
    constexpr int k_rows = wxLEFT | wxRIGHT | wxTOP;
    // The ids are those of the form's fields, and ApplyEnabling finds the windows by them, so an
    // id must stay the same in all three places.
    std::vector<FieldItem> items{
        {.kind = FieldItem::kCheck, .id = F::k_logging, .text = N_("Rejestracja włączona"), .sides = k_rows},
        {.kind = FieldItem::kGrid, .vgap = 6, .sides = k_rows},
        {.kind = FieldItem::kSpace},
        {.kind = FieldItem::kLabel, .text = "gg:mm:ss"},
        {.kind = FieldItem::kLabel, .text = N_("Interwał rejestracji:")},
        {.kind = FieldItem::kControl, .id = F::k_interval},
        {.kind = FieldItem::kChoice, .id = F::k_group, .text = N_("Grupa pomiaru:")},
        {.kind = FieldItem::kEnd},
        {.kind = FieldItem::kCheck, .id = F::k_overwrite, .text = N_("Nadpisywanie po zapełnieniu pamięci"),
         .sides = k_rows},
        {.kind = FieldItem::kCheck, .id = F::k_sound, .text = N_("Sygnalizacja dźwiękowa rejestracji"), .sides = k_rows},
    };
    if (!form.Table().quantities.empty()) {
        items.push_back({.kind = FieldItem::kGrid, .gap = 16, .sides = k_rows});
        // Absent channels get a box too; ApplyEnabling greys it, so the layout does not depend on
        // the meter's equipment.
        for (const MeterLogQuantity &q : form.Table().quantities)
            items.push_back({.kind = FieldItem::kCheck, .id = q.id, .text = q.caption});
        items.push_back({.kind = FieldItem::kEnd});
    }
    // Made before the build because it is handed over by its id in texts.controls. The dialog is
    // its parent and deletes it.
    m_interval = new CDurationCtrl(this, F::k_interval);
    m_interval->SetName(Tr("Interwał rejestracji:"));
    FieldTexts texts{.controls = {{F::k_interval, m_interval}}};
    // Entries start at 0 so that the place in the list equals the group number, which Show and
    // Commit rely on. Seven groups give "0" to "6".
    for (int g = 0; g < form.Groups(); ++g) texts.items[F::k_group].Add(wxString::Format("%d", g));
    // Must come before the lookups below: the switch and the group list exist only once it has
    // run.
    BuildFieldDialog(*this, {.items = items, .margin = 8, .initial = F::k_logging}, texts);
    // The picker, made first, takes its place after the switch.
    m_interval->MoveAfterInTabOrder(FindWindow(F::k_logging));
    FindWindow(F::k_group)->SetName(Tr("Grupa pomiaru:"));
    // The form's value changes only on a transfer, so a click has to grey the rows from the check
    // box itself.
    FindWindow(F::k_logging)->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent &) { ApplyEnabling(); });
}

// The picker is loaded here because the base knows only the bound controls. The greying comes
// last, as it reads the switch that the base has just set, and setting a check box from code sends
// no click event.
bool CDialogMeterLogSettings::TransferDataToWindow() {
    m_interval->SetSeconds(m_form.StoredInterval());
    const bool done = CFormDialog::TransferDataToWindow();
    ApplyEnabling();
    return done;
}

// Days are passed as 0 since the picker has none: 1:30:00 goes in as 0, 1, 30, 0 and makes 5400 s.
bool CDialogMeterLogSettings::TransferDataFromWindow() {
    // The picker is outside the binder: the form has its time before its steps.
    m_form.SetPicked(0, m_interval->Hours()->GetValue(), m_interval->Minutes()->GetValue(),
                     m_interval->Seconds()->GetValue());
    return CFormDialog::TransferDataFromWindow();
}

// Takes the switch from the window, not from the form, which may lag behind it while the dialog is
// open. A missing switch counts as off.
void CDialogMeterLogSettings::ApplyEnabling() {
    auto *logging = dynamic_cast<wxCheckBox *>(FindWindow(MeterLogForm::k_logging));
    const bool on = logging != nullptr && logging->GetValue();
    for (int id : {MeterLogForm::k_interval, MeterLogForm::k_group, MeterLogForm::k_overwrite, MeterLogForm::k_sound})
        if (wxWindow *control = FindWindow(id)) control->Enable(on);
    // The same condition as QuantityEnabled but with the live switch; the two have to agree, or a
    // box could be ticked that the form does not store.
    for (const MeterLogQuantity &q : m_form.Table().quantities)
        if (wxWindow *box = FindWindow(q.id)) box->Enable(on && m_form.Present(q.channel));
}

namespace {

// What the dialog gets of a model's status: which channels the meter
// measures and how many groups it offers.
struct LogSetup {
    // Indexed by channel; may stay empty for a table that is not by presence.
    std::vector<bool> present;
    int groups;
};

// The clock check, then read, edit and write the log settings record.
template <typename Log, int (*MarshalLog)(bbuf_t *, marshal_mode_t, Log *), typename Status,
          int (*MarshalStatus)(bbuf_t *, marshal_mode_t, Status *), LogSetup (*Setup)(const Status &),
          const MeterLogTable &Table, uint32_t Read, uint32_t Write>
bool edit_log(CDeviceMeter &device) {
    // The link is tested before the clock. Any failure from here on returns false, and the write
    // request is the last step, so nothing is written after an early return.
    if (!device.CheckCommunication() || !device.CheckClockBeforeLogSettings()) return false;
    Log log{};
    if (!device.ReceiveRecord(Read, kMeterLogWritingCaption, log, MarshalLog)) return false;
    // A copy of the status, so the channels and groups offered stay the same while the dialog is
    // open. Without a status the setup cannot be made and the command ends.
    const std::optional<Status> status = device.CopyStatusAs(MarshalStatus);
    if (!status) return false;
    const LogSetup setup = Setup(*status);
    // These are the bytes of the struct itself, which is why the table's offsets fit them; Table
    // must therefore be the one made for Log.
    std::vector<uint8_t> record = RecordBytes(log);
    const wxString name = FromCp1250(device.GetName() != nullptr ? device.GetName() : "");
    // The size is compared because the copy below takes exactly sizeof log bytes from the vector.
    if (!device.Dialogs().log(Table, name, record, setup.present, setup.groups) || record.size() != sizeof log)
        return false;
    memcpy(&log, record.data(), sizeof log);
    return device.SendRecord(Write, kMeterLogWritingCaption, log, MarshalLog);
}

// Old TQ-231 firmware has eight groups, newer seven.
LogSetup tq231_setup(const tq231_status_t &s) { return {{}, Tq231OldFirmware(Tq231MeterStatus(s)) ? 8 : 7}; }
// The presence flags stay empty because the table does not ask for them, and the eight groups do
// not depend on the status.
LogSetup tq241_setup(const tq241_status_t &) { return {{}, 8}; }
LogSetup tq251_setup(const tq251_status_t &) { return {{}, 8}; }
template <typename Status>
LogSetup channels_setup(const Status &s) {
    const auto &measured = s.body.values.present;
    std::vector<bool> present;
    // The flag's place becomes the channel number, so the status must list its channels in the
    // order of the quantity table.
    for (uint8_t p : measured) present.push_back(p != 0);
    return {std::move(present), 8};
}

}  // namespace

// The form gets its own copy of the bytes, so its edits do not touch the caller's record; the
// reference is passed on separately to the function that runs the dialog.
bool RunMeterLogDialog(const MeterLogTable &table, const wxString &device_name, std::vector<uint8_t> &record,
                       const std::vector<bool> &present, int groups) {
    MeterLogForm form(table, record, present, groups);
    return RunMeterRecordDialog<CDialogMeterLogSettings>(device_name, form, record);
}

bool Tq231LogSettings(CDeviceMeter &device) {
    return edit_log<tq231_log_settings_t, marshal_tq231_log_settings, tq231_status_t, marshal_tq231_status,
                    tq231_setup, k_tq231_log_table, 11, 12>(device);
}

bool Tq241LogSettings(CDeviceMeter &device) {
    return edit_log<tq241_log_settings_t, marshal_tq241_log_settings, tq241_status_t, marshal_tq241_status,
                    tq241_setup, k_tq241_log_table, 11, 12>(device);
}

// The requests are one lower than on the TQ-231: there 11 reads the settings, here 11 writes them.
// A wrong pair would still compile.
bool Tq251LogSettings(CDeviceMeter &device) {
    return edit_log<tq251_log_settings_t, marshal_tq251_log_settings, tq251_status_t, marshal_tq251_status,
                    tq251_setup, k_tq251_log_table, 10, 11>(device);
}

// channels_setup belongs with a table by presence; here the two are joined.
bool Tq246LogSettings(CDeviceMeter &device) {
    return edit_log<tq246_log_settings_t, marshal_tq246_log_settings, tq246_status_t, marshal_tq246_status,
                    channels_setup<tq246_status_t>, k_tq246_log_table, 10, 11>(device);
}

bool Tq251v2LogSettings(CDeviceMeter &device) {
    return edit_log<tq251v2_log_settings_t, marshal_tq251v2_log_settings, tq251v2_status_t,
                    marshal_tq251v2_status, channels_setup<tq251v2_status_t>, k_tq251v2_log_table, 10, 11>(device);
}
