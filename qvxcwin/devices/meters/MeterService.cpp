/*
 * Builds and runs the service dialogs for meter panels and probes from constant tables, which give
 * control ids, byte offsets into the settings struct, ranges and messages. A service call checks
 * communication, copies the status, fills a settings or probe record from it (for a panel also the
 * clock shift, read first) and hands the record's bytes to the dialog. MeterServiceForm turns
 * those bytes into field values, checks them and writes them back; CDialogMeterService only lays
 * out controls for the same table and binds them to the form by id. After OK the bytes are copied
 * into the struct, which is then marshalled and sent. A false result means cancelled as well as
 * failed.
 */
#include "qvxcwin/devices/meters/MeterService.h"

#include <cstring>
#include <ctime>
#include <map>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/marshal.h"
#include "qvxcwin/controls/Clock.h"
#include "qvxcwin/controls/NumberText.h"
#include "qvxcwin/devices/meters/CDeviceMeter.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/Translation.h"

namespace {

// The panel's numbers, the same in every model but for their places.
constexpr MeterServiceNumber panel_serial(size_t at) {
    // The id and the range are fixed and only the offset varies, because the serial number sits at
    // a different place in each settings struct. Texts stay untranslated in the tables and go
    // through Tr when they are shown.
    return {2303, N_("Numer seryjny panelu:"), at, RecordWidth::kU16, 0, 9999,
            N_("Należy podać właściwy numer seryjny panelu")};
}
// The offsets are two separate arguments since year and month are independent members, 16 and 8
// bits wide. The limits apply to what is typed: 2064 is accepted, 2065 is refused with the year's
// message.
constexpr MeterServiceDate panel_date(size_t year, size_t month) {
    return {N_("Data kalibracji panelu"),
            {2422, "Rok:", year, RecordWidth::kU16, 2000, 2064, N_("Należy podać właściwy rok dla panelu")},
            {2423, N_("Miesiąc:"), month, RecordWidth::kU8, 1, 12, N_("Należy podać właściwy miesiąc dla panelu")}};
}
// The width must be the signed one, as half of the range is negative. The limits here are what is
// enforced; the label and the message only repeat them, so all three change together.
constexpr MeterServiceNumber clock_shift(size_t at) {
    return {2304, N_("Przesunięcie zegara DeltaTime <-256; 255>:"), at, RecordWidth::kS16, -256, 255,
            N_("Należy podać przesunięcie zegara z zakresu <-256; 255>")};
}
// Shared by the humidity characteristic of the TQ-246 panel and the NTC characteristic of its
// probe, which both have the range 0 to 255.
constexpr const char *k_curve_message = N_("Należy podać charakterystykę z zakresu <0; 255>");

// Radio ids in display order. A table may take only the first few through a span, so the order
// matters to each table that uses them.
constexpr int k_version_ids[] = {2419, 2420, 2421};
constexpr const char *k_panel_type = N_("Należy wybrać typ panelu");

// TQ-231, TQ-241, TQ-251: the firmware bytes, version letter and mark,
// calibration date, serial number and shift.
constexpr const char *k_tq231_labels[] = {"TQ-231A", "TQ-231C", "TQ-231E"};
// Parallel to the first two version ids and to the letters "AD": the second radio means D here,
// while in the list above it means C.
constexpr const char *k_tq231r20_labels[] = {"TQ-231A", "TQ-231D"};
// Both TQ-231 tables store their letter in this one byte; they differ only in which letters they
// offer.
constexpr size_t k_tq231_letter = offsetof(tq231_service_settings_t, version.variant);
// Ids, labels and the value string run in parallel, and the position of a radio is the position of
// its stored character. With "ACE", choosing the second radio (2420) stores 'C', and a stored 'E'
// selects the third. Adding a version means extending all three at the same position.
constexpr MeterServiceChoice k_tq231_choice[] = {
    {2418, N_("Wersja panelu"), k_version_ids, k_tq231_labels, k_tq231_letter, "ACE", k_panel_type}};
// The ids are cut to two to match "AD". A record that holds 'C' or 'E' is not found in that
// string, so no radio is selected and the form insists on a choice before OK.
constexpr MeterServiceChoice k_tq231r20_choice[] = {
    {2418, N_("Wersja panelu"), std::span(k_version_ids, 2), k_tq231r20_labels, k_tq231_letter, "AD", k_panel_type}};
constexpr const char *k_precision = N_("Wersja precyzyjna 'P'");
constexpr size_t k_tq231_precision_at = offsetof(tq231_service_settings_t, version.precision);
// The trailing false makes the box inactive: it is drawn disabled, is not bound and gets no record
// field, so the dialog leaves this byte as it came from the status.
constexpr MeterServiceCheck k_tq231_precision[] = {{2489, k_precision, k_tq231_precision_at, false}};
// The same byte as above, but as a box the user can tick; the table for newer panels uses this
// one.
constexpr MeterServiceCheck k_tq231r20_precision[] = {{2489, k_precision, k_tq231_precision_at}};
constexpr MeterServiceDate k_tq231_date[] = {panel_date(offsetof(tq231_service_settings_t, date.year),
                                                        offsetof(tq231_service_settings_t, date.month))};
constexpr MeterServiceNumber k_tq231_shift[] = {clock_shift(offsetof(tq231_service_settings_t, clock_correction))};

constexpr const char *k_tq241_labels[] = {"TQ-241A", "TQ-241H", "TQ-241P"};
constexpr MeterServiceChoice k_tq241_choice[] = {{2418, N_("Wersja panelu"), k_version_ids, k_tq241_labels,
                                                  offsetof(tq241_service_settings_t, version.variant), "AHP",
                                                  k_panel_type}};
constexpr MeterServiceDate k_tq241_date[] = {panel_date(offsetof(tq241_service_settings_t, date.year),
                                                        offsetof(tq241_service_settings_t, date.month))};
constexpr MeterServiceNumber k_tq241_shift[] = {clock_shift(offsetof(tq241_service_settings_t, clock_correction))};

// TQ-246 and TQ-251v2: the status head with the shift after it.
constexpr MeterServiceCheck k_tq246_options[] = {
    {2319, "Termometr", offsetof(tq246_service_settings_t, version.thermometer)},
    {2318, "Higrometr", offsetof(tq246_service_settings_t, version.hygrometer)},
    {2662, "Barometr", offsetof(tq246_service_settings_t, version.barometer)},
    {2320, "Bluetooth", offsetof(tq246_service_settings_t, version.bluetooth)},
};
constexpr MeterServiceDate k_tq246_date[] = {
    panel_date(offsetof(tq246_service_settings_t, version.panel_calibration.year),
               offsetof(tq246_service_settings_t, version.panel_calibration.month))};
// Both numbers are edited below the date box and checked in this order, after the date and the
// serial number.
constexpr MeterServiceNumber k_tq246_numbers[] = {
    clock_shift(offsetof(tq246_service_settings_t, clock_correction)),
    {2663, N_("Numer charakterystyki czujnika wilgotności"),
     offsetof(tq246_service_settings_t, version.humidity_characteristic), RecordWidth::kU8, 0, 255, k_curve_message},
};

constexpr MeterServiceCheck k_tq251v2_options[] = {
    {2320, "Bluetooth", offsetof(tq251v2_service_settings_t, version.bluetooth)}};
constexpr MeterServiceDate k_tq251v2_date[] = {panel_date(offsetof(tq251v2_service_settings_t, version.panel_year),
                                                          offsetof(tq251v2_service_settings_t, version.panel_month))};
constexpr MeterServiceNumber k_tq251v2_shift[] = {
    clock_shift(offsetof(tq251v2_service_settings_t, clock_correction))};

// The probes.
constexpr MeterServiceNumber probe_serial(size_t at) {
    // Uses the same control id as the panel's serial number. That works because a table describes
    // either a panel or a probe, so one dialog never holds both.
    return {2303, N_("Numer seryjny sondy:"), at, RecordWidth::kU16, 0, 9999, N_("Należy podać właściwy numer seryjny sondy")};
}
// Calibration dates are shown, never edited.
constexpr MeterServiceDate probe_date(const char *caption, int year_id, size_t year, int month_id, size_t month) {
    // The limits span the whole width of each member, so whatever the probe stored fits the field.
    // The final false makes both numbers read-only; checked_numbers then skips them, which is why
    // the messages may be empty.
    return {caption, {year_id, "Rok:", year, RecordWidth::kU16, 0, 0xFFFF, "", false},
            {month_id, N_("Miesiąc:"), month, RecordWidth::kU8, 0, 0xFF, "", false}};
}
constexpr const char *k_probe_version = N_("Wersja sondy");
// The stored type numbers 1 to 4 as a string, so that they work like version letters: the first
// radio stores 1 and a stored 3 selects the third. The view's length is found by scanning for a
// terminating zero, so a value of 0 could not be listed this way.
constexpr std::string_view k_types = "\x01\x02\x03\x04";
// The fourth id jumps to 2424 because 2422 and 2423 are the year and month edits of the
// single-date probe tables.
constexpr int k_probe_ids[] = {2419, 2420, 2421, 2424};

constexpr const char *k_tq231_probe_labels[] = {"TQ-232", "TQ-233", "TQ-234", "TQ-235"};
// The fourth entry, "TQ-235" with id 2424, is the one that the probe table below limits by
// firmware revision.
constexpr MeterServiceChoice k_tq231_probe_choice[] = {{2418, k_probe_version, k_probe_ids, k_tq231_probe_labels,
                                                        offsetof(tq231_probe_settings_t, version), k_types,
                                                        N_("Należy wybrać typ sondy")}};
constexpr MeterServiceDate k_tq231_probe_date[] = {probe_date("Data kalibracji sondy", 2422,
                                                              offsetof(tq231_probe_settings_t, year), 2423,
                                                              offsetof(tq231_probe_settings_t, month))};

constexpr const char *k_tq25x_labels[] = {"TQ-252", "TQ-253", "TQ-254", "TQ-255"};
constexpr MeterServiceChoice k_tq251_probe_choice[] = {{2418, k_probe_version, k_probe_ids, k_tq25x_labels,
                                                        offsetof(tq251_probe_t, type), k_types,
                                                        N_("Należy wybrać typ sondy")}};
// Two dates in one dialog need four different edit ids. These also stay clear of the radio ids
// 2419 to 2421 and 2424, which this table uses too.
constexpr MeterServiceDate k_tq251_probe_dates[] = {
    probe_date("Data kalibracji temperatury", 2545, offsetof(tq251_probe_t, temperature_calibration.year), 2546,
               offsetof(tq251_probe_t, temperature_calibration.month)),
    probe_date(N_("Data kalibracji przepływu"), 2425, offsetof(tq251_probe_t, flow_calibration.year), 2426,
               offsetof(tq251_probe_t, flow_calibration.month)),
};

constexpr const char *k_tq246_probe_labels[] = {"Termometr", "Czarna kula", "Mokry"};
// Ids and values are both cut to three to match the three labels. A stored kind of 4 is therefore
// not found and leaves the group without a selection.
constexpr MeterServiceChoice k_tq246_probe_choice[] = {{2418, k_probe_version, std::span(k_probe_ids, 3),
                                                        k_tq246_probe_labels, offsetof(tq246_probe_settings_t, kind),
                                                        k_types.substr(0, 3), N_("Należy wybrać wersję sondy")}};
constexpr MeterServiceDate k_tq246_probe_date[] = {probe_date("Data kalibracji sondy", 2422,
                                                              offsetof(tq246_probe_settings_t, year), 2423,
                                                              offsetof(tq246_probe_settings_t, month))};
// Only the low eight bits would reach the meter: a wider number is refused.
constexpr MeterServiceNumber k_tq246_ntc[] = {{2304, N_("Numer charakterystyki termistora NTC:"),
                                               offsetof(tq246_probe_settings_t, ntc), RecordWidth::kU8, 0, 255,
                                               k_curve_message}};

constexpr int k_tq251v2_type_ids[] = {2753, 2754, 2755, 2756};
// Ids of their own, since this dialog shows two radio groups at once and every control in it needs
// a distinct id.
constexpr int k_tq251v2_variant_ids[] = {2757, 2758, 2759};
constexpr const char *k_tq251v2_variants[] = {N_("Brak"), "K", "W"};
// Two independent groups, each writing its own byte. In the second, a blank stands for "Brak":
// choosing its first radio stores a space character and not zero, and a stored 'W' selects the
// third radio.
constexpr MeterServiceChoice k_tq251v2_probe_choices[] = {
    {2418, k_probe_version, k_tq251v2_type_ids, k_tq25x_labels, offsetof(tq251v2_probe_t, type), k_types,
     N_("Należy wybrać wersję sondy")},
    {2419, N_("Podwersja sondy"), k_tq251v2_variant_ids, k_tq251v2_variants, offsetof(tq251v2_probe_t, subversion), " KW",
     N_("Należy wybrać podwersję sondy")},
};
// 2424 and 2425 are free for edits here because the radios of this table have the ids 2753 to
// 2759.
constexpr MeterServiceDate k_tq251v2_probe_dates[] = {
    probe_date("Data kalibracji temperatury", 2542, offsetof(tq251v2_probe_t, temperature_year), 2543,
               offsetof(tq251v2_probe_t, temperature_month)),
    probe_date(N_("Data kalibracji prędkości"), 2424, offsetof(tq251v2_probe_t, speed_year), 2425,
               offsetof(tq251v2_probe_t, speed_month)),
};

// The enabling condition of read-only numbers: it is false whatever the form holds.
bool never(const FormModel &) { return false; }

// Carries a table entry over to the record form's description. An editable number gets no
// condition at all, a read-only one gets the condition that is never met.
RecordField number_field(const MeterServiceNumber &n) {
    return {.field = n.id, .offset = n.offset, .width = n.width, .min = n.min, .max = n.max,
            .enabled = n.editable ? nullptr : never};
}

// The fields the record form stores: every number (those only shown
// disabled) and the active check boxes. The choices are the form's own.
std::span<const RecordField> fields_of(const MeterServiceTable &t) {
    // The form is given a span into these vectors, so they must outlive it; the map is static, and
    // adding another table does not move vectors already stored. The key is the table's address,
    // so a table must be a lasting object and must not change after its first use.
    static std::map<const MeterServiceTable *, std::vector<RecordField>> made;
    std::vector<RecordField> &fields = made[&t];
    // A filled list is never empty, since the serial number is added for every table. Empty
    // therefore means that this table has not been seen yet.
    if (!fields.empty()) return fields;
    // Inactive boxes are left out so that their bytes are not written.
    for (const MeterServiceCheck &c : t.checks)
        if (c.active) fields.push_back({.field = c.id, .offset = c.offset, .kind = RecordField::kCheck});
    for (const MeterServiceDate &d : t.dates) {
        fields.push_back(number_field(d.year));
        fields.push_back(number_field(d.month));
    }
    fields.push_back(number_field(t.serial));
    for (const MeterServiceNumber &n : t.numbers) fields.push_back(number_field(n));
    return fields;
}

// The numbers the user edits, in the order they are checked.
std::vector<const MeterServiceNumber *> checked_numbers(const MeterServiceTable &t) {
    // The order decides which error the user sees first: the dates, then the serial number, then
    // the other numbers. If both the month and the serial number are wrong, the month is reported.
    std::vector<const MeterServiceNumber *> numbers;
    for (const MeterServiceDate &d : t.dates)
        for (const MeterServiceNumber *n : {&d.year, &d.month})
            if (n->editable) numbers.push_back(n);
    // Added without looking at its editable flag, so a serial number is checked in every table.
    numbers.push_back(&t.serial);
    for (const MeterServiceNumber &n : t.numbers)
        if (n.editable) numbers.push_back(&n);
    return numbers;
}

}  // namespace

// With zero_firmware set, the first two bytes of the record are cleared on commit. That relies on
// the struct starting with its firmware bytes, so keep this in mind before setting the flag for
// another record.
const MeterServiceTable k_tq231_panel_service{
    .caption = N_("Ustawienia serwisowe panelu"), .record_size = sizeof(tq231_service_settings_t),
    .serial = panel_serial(offsetof(tq231_service_settings_t, serial)), .choices = k_tq231_choice,
    .checks = k_tq231_precision, .dates = k_tq231_date, .numbers = k_tq231_shift, .date_button = true,
    .zero_firmware = true};
// Differs from the table above only in the letters offered and in the precision box being active;
// tq231_panel_table picks between the two.
const MeterServiceTable k_tq231r20_panel_service{
    .caption = N_("Ustawienia serwisowe panelu"), .record_size = sizeof(tq231_service_settings_t),
    .serial = panel_serial(offsetof(tq231_service_settings_t, serial)), .choices = k_tq231r20_choice,
    .checks = k_tq231r20_precision, .dates = k_tq231_date, .numbers = k_tq231_shift, .date_button = true,
    .zero_firmware = true};
const MeterServiceTable k_tq241_panel_service{
    .caption = N_("Ustawienia serwisowe panelu"), .record_size = sizeof(tq241_service_settings_t),
    .serial = panel_serial(offsetof(tq241_service_settings_t, serial)), .choices = k_tq241_choice,
    .dates = k_tq241_date, .numbers = k_tq241_shift, .date_button = true, .zero_firmware = true};
// The TQ-251's record is the TQ-241's, without a version choice.
const MeterServiceTable k_tq251_panel_service{
    .caption = N_("Ustawienia serwisowe panelu"), .record_size = sizeof(tq251_service_settings_t),
    .serial = panel_serial(offsetof(tq251_service_settings_t, serial)), .dates = k_tq241_date,
    .numbers = k_tq241_shift, .date_button = true, .zero_firmware = true};
// There is no version choice here, so the option boxes need a caption of their own. The rule
// checks their combination, which the single boxes cannot express.
const MeterServiceTable k_tq246_panel_service{
    .caption = N_("Ustawienia serwisowe panelu"), .record_size = sizeof(tq246_service_settings_t),
    .serial = panel_serial(offsetof(tq246_service_settings_t, version.serial)), .checks = k_tq246_options,
    .checks_caption = N_("Wersja panelu"), .dates = k_tq246_date, .numbers = k_tq246_numbers, .date_button = true,
    .rule = Tq246OptionRule};
const MeterServiceTable k_tq251v2_panel_service{
    .caption = N_("Ustawienia serwisowe panelu"), .record_size = sizeof(tq251v2_service_settings_t),
    .serial = panel_serial(offsetof(tq251v2_service_settings_t, version.serial)), .checks = k_tq251v2_options,
    .checks_caption = N_("Wersja panelu"), .dates = k_tq251v2_date, .numbers = k_tq251v2_shift, .date_button = true};

// The radio 2424 is disabled when the panel's revision is below 10: revision 9 disables it,
// revision 10 leaves it available.
const MeterServiceTable k_tq231_probe_service{
    .caption = "Ustawienia serwisowe sondy", .record_size = sizeof(tq231_probe_settings_t),
    .serial = probe_serial(offsetof(tq231_probe_settings_t, serial)), .choices = k_tq231_probe_choice,
    .dates = k_tq231_probe_date, .limited_radio = 2424, .limited_below = 10};
const MeterServiceTable k_tq251_probe_service{
    .caption = "Ustawienia serwisowe sondy", .record_size = sizeof(tq251_probe_t),
    .serial = probe_serial(offsetof(tq251_probe_t, serial)), .choices = k_tq251_probe_choice,
    .dates = k_tq251_probe_dates};
const MeterServiceTable k_tq246_probe_service{
    .caption = "Ustawienia serwisowe sondy", .record_size = sizeof(tq246_probe_settings_t),
    .serial = probe_serial(offsetof(tq246_probe_settings_t, serial)), .choices = k_tq246_probe_choice,
    .dates = k_tq246_probe_date, .numbers = k_tq246_ntc};
const MeterServiceTable k_tq251v2_probe_service{
    .caption = "Ustawienia serwisowe sondy", .record_size = sizeof(tq251v2_probe_t),
    .serial = probe_serial(offsetof(tq251v2_probe_t, serial)), .choices = k_tq251v2_probe_choices,
    .dates = k_tq251v2_probe_dates};

// Checks combinations only, the lone Bluetooth first. Bluetooth alone fails at 2320; Bluetooth
// with the hygrometer passes that test but fails at 2318 for want of the thermometer; Bluetooth
// with the barometer is accepted, and so is no option at all.
std::optional<FormError> Tq246OptionRule(const FormModel &form) {
    const bool thermometer = form.Value(2319) != 0, hygrometer = form.Value(2318) != 0;
    const bool barometer = form.Value(2662) != 0, bluetooth = form.Value(2320) != 0;
    if (bluetooth && !thermometer && !hygrometer && !barometer)
        return MakeFormError(Tr("Opcja Bluetooth nie może wystąpić samodzielnie"), 2320);
    if (hygrometer && !thermometer)
        return MakeFormError(Tr("Zaznaczenie higrometru implikuje zaznaczenie termometru"), 2318);
    return std::nullopt;
}

// The table is referred to by the check step and again in Commit, so it must live as long as the
// form.
MeterServiceForm::MeterServiceForm(const MeterServiceTable &table, std::vector<uint8_t> record)
    : RecordForm(std::move(record), fields_of(table)), m_table(table) {
    // Done before anything is read by offset: a short record is padded with zeros and a long one
    // is cut, so the offsets of the table fall inside it.
    Record().resize(table.record_size);
    ToFields();
    for (const MeterServiceChoice &c : table.choices) {
        const auto stored = static_cast<char>(Record()[c.offset]);
        // A value that is not listed gives npos, which is larger than any count of ids, and so
        // becomes -1, "none chosen". For example, 'P' in "AHP" gives 2, while 'X' gives -1.
        const size_t at = c.values.find(stored);
        SetValue(c.group, at < c.ids.size() ? static_cast<long>(at) : -1);
    }
    // The checks in the order the meter's own program makes them.
    AddStep(-1, [&table](const FormModel &form) -> std::optional<FormError> {
        // The first failing check ends the step, so one error is reported at a time. A group left
        // at -1 is caught here, including one whose stored byte was not listed.
        for (const MeterServiceChoice &c : table.choices)
            if (form.Value(c.group) < 0) return MakeFormError(Tr(c.message), c.group);
        // Runs after the choices and before the numbers, and only for tables that have a rule.
        if (table.rule != nullptr)
            if (std::optional<FormError> error = table.rule(form)) return error;
        for (const MeterServiceNumber *n : checked_numbers(table)) {
            // Blanks around the number are dropped before parsing. Text that does not parse and a
            // number outside the limits give the same message: for the clock shift, " 255 " is
            // accepted and "256" refused. The comparison is made in 64 bits, not in the width of
            // the field.
            wxString text = form.Text(n->id);
            text.Trim(true).Trim(false);
            const std::optional<int64_t> read = ParseScaled(text, {.decimals = 0, .plus = true});
            if (!read || *read < n->min || *read > n->max) return MakeFormError(Tr(n->message), n->id);
        }
        return std::nullopt;
    });
}

void MeterServiceForm::SetDate(int year, int month) {
    // Only the first date of a table can be set this way; a table without dates is left alone. The
    // texts are not checked here but by the form's step, so the 0 and 0 of a failed clock
    // conversion would be refused by the panel's limits.
    if (m_table.dates.empty()) return;
    SetText(m_table.dates[0].year.id, wxString::Format("%d", year));
    SetText(m_table.dates[0].month.id, wxString::Format("%d", month));
}

std::optional<FormError> MeterServiceForm::Commit() {
    // The base class goes first, and on its error the choices are not written.
    if (std::optional<FormError> error = RecordForm::Commit()) return error;
    for (const MeterServiceChoice &c : m_table.choices) {
        // A group without a selection leaves its byte as it was. Otherwise the index picks the
        // stored character: index 1 in "AD" writes 'D'.
        const long at = Value(c.group);
        if (at >= 0 && static_cast<size_t>(at) < c.values.size())
            Record()[c.offset] = static_cast<uint8_t>(c.values[static_cast<size_t>(at)]);
    }
    // The firmware is the meter's to report, never the program's to set.
    if (m_table.zero_firmware) Record()[0] = Record()[1] = 0;
    return std::nullopt;
}

std::pair<int, int> MeterServiceToday() {
    // The clock gives milliseconds and localtime_r wants seconds. The result is in local time, so
    // the month changes at local midnight.
    const time_t now = static_cast<time_t>(GetClock().WallMs() / 1000);
    struct tm local {};
    if (localtime_r(&now, &local) == nullptr) return {0, 0};
    // tm_year counts from 1900 and tm_mon from 0: 125 and 0 become 2025 and 1.
    return {local.tm_year + 1900, local.tm_mon + 1};
}

wxString MeterServiceTitle(const MeterServiceTable &table, const wxString &device_name, const char *suffix) {
    // The suffix is added after translation and appears as it stands; it tells apart the two
    // probes of a TQ-246.
    return CFormDialog::DeviceCaption(device_name, Tr(table.caption) + suffix);
}

CDialogMeterService::CDialogMeterService(wxWindow *parent, const wxString &title, MeterServiceForm &form,
                                         uint8_t fw_revision)
    : CFormDialog(parent, title, form), m_form(form) {
    // Controls are created in the order they appear, which is also the order in which Tab visits
    // them by default.
    const MeterServiceTable &t = form.Table();
    auto *column = new wxBoxSizer(wxVERTICAL);
    // A label and its edit; the edit's name is what a screen reader says.
    auto edit_row = [this](wxWindow *parent, wxSizer *sizer, const MeterServiceNumber &n, const wxString &name) {
        auto *row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(new wxStaticText(parent, wxID_ANY, Tr(n.label)), 0,
                 wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
        // The control has the id of the form field, the same id that a failed check names.
        auto *edit = new wxTextCtrl(parent, n.id, wxString(), wxDefaultPosition, wxSize(80, -1));
        edit->SetName(name);
        edit->Enable(n.editable);
        row->Add(edit);
        // Read-only edits are bound too, as that is how their value gets into the window.
        binder().BindText(n.id, edit);
        sizer->Add(row, 0, wxALL, 4);
    };
    // Turns a visible label into a spoken name by dropping the final colon: "Rok:" becomes "Rok".
    auto label_of = [](const MeterServiceNumber &n) {
        wxString label = Tr(n.label);
        return label.EndsWith(":") ? label.RemoveLast() : label;
    };
    edit_row(this, column, t.serial, label_of(t.serial));

    auto add_checks = [this, &t](wxStaticBoxSizer *box) {
        for (const MeterServiceCheck &c : t.checks) {
            auto *check = new wxCheckBox(box->GetStaticBox(), c.id, Tr(c.label));
            check->Enable(c.active);
            // An inactive box has no field in the form to bind to, so it stays disabled and
            // unticked.
            if (c.active) binder().BindCheck(c.id, check);
            box->Add(check, 0, wxALL, 2);
        }
    };
    for (size_t g = 0; g < t.choices.size(); ++g) {
        const MeterServiceChoice &c = t.choices[g];
        auto *box = new wxStaticBoxSizer(wxVERTICAL, this, Tr(c.caption));
        // The box takes the id of the group, which is the id that a missing choice is reported
        // with.
        box->GetStaticBox()->SetId(c.group);
        std::vector<wxRadioButton *> radios;
        for (size_t i = 0; i < c.ids.size(); ++i) {
            // wxRB_GROUP on the first radio starts a new set. The following ones join it, the
            // hidden one included, so selecting one clears the others.
            auto *radio = new wxRadioButton(box->GetStaticBox(), c.ids[i], Tr(c.labels[i]),
                                            wxDefaultPosition, wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
            // Callers without a revision to compare pass 0xFF, which is never below a limit such
            // as 10.
            if (c.ids[i] == t.limited_radio && fw_revision < t.limited_below) radio->Disable();
            box->Add(radio, 0, wxALL, 2);
            radios.push_back(radio);
        }
        // A hidden radio stands for "none chosen".
        auto *none = new wxRadioButton(box->GetStaticBox(), wxID_ANY, "");
        none->Hide();
        // The form's value for the group is the position in this list, so the radios must be in
        // the order of the table's value string.
        binder().BindRadios(c.group, radios, none);
        // The boxes share the frame of the first choice, so a table with several choices still
        // shows them once.
        if (g == 0) add_checks(box);
        column->Add(box, 0, wxEXPAND | wxALL, 4);
    }
    // Without a choice there is no frame to share, so the boxes get one of their own, under the id
    // that the first choice would have used.
    if (t.choices.empty() && !t.checks.empty()) {
        auto *box = new wxStaticBoxSizer(wxVERTICAL, this, Tr(t.checks_caption));
        box->GetStaticBox()->SetId(2418);
        add_checks(box);
        column->Add(box, 0, wxEXPAND | wxALL, 4);
    }
    for (size_t d = 0; d < t.dates.size(); ++d) {
        const MeterServiceDate &date = t.dates[d];
        const wxString caption = Tr(date.caption);
        auto *box = new wxStaticBoxSizer(wxVERTICAL, this, caption);
        auto *row = new wxBoxSizer(wxHORIZONTAL);
        // The date's caption goes into the spoken name because a dialog with two dates has two
        // edits labelled "Rok:".
        for (const MeterServiceNumber *n : {&date.year, &date.month})
            edit_row(box->GetStaticBox(), row, *n, caption + " - " + label_of(*n));
        box->Add(row);
        // Only the first date gets the button, matching SetDate, which fills only the first date.
        if (d == 0 && t.date_button) {
            auto *button = new wxButton(box->GetStaticBox(), 2417, Tr("Ustaw bieżącą datę"));
            button->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { OnSetDate(); });
            box->Add(button, 0, wxALL, 4);
        }
        column->Add(box, 0, wxEXPAND | wxALL, 4);
    }
    for (const MeterServiceNumber &n : t.numbers) edit_row(this, column, n, label_of(n));
    column->Add(OkCancelButtons(this), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(column);
    // The serial number is the one number that every table has.
    SetInitialField(t.serial.id);
}

void CDialogMeterService::OnSetDate() {
    // What the other edits hold stays as typed.
    binder().FromWindow();
    const auto [year, month] = MeterServiceToday();
    m_form.SetDate(year, month);
    binder().ToWindow();
}

namespace {

// A device without a name gives an empty string here.
wxString name_of(CDeviceModel &device) { return FromCp1250(device.GetName() != nullptr ? device.GetName() : ""); }

// The dialog over the record; on OK the record holds what it gave.
template <typename T>
bool run_dialog(CDeviceModel &device, const MeterServiceTable &table, T &record, uint8_t fw_revision,
                const char *suffix = "") {
    // The bytes are an image of the struct in memory, which is why the tables use offsetof. The
    // layout for the meter is made later, by the marshal function.
    std::vector<uint8_t> bytes = RecordBytes(record);
    // The cast is not checked at run time, so these services may be called only for devices that
    // are meters.
    const MeterDialogs &dialogs = static_cast<CDeviceMeter &>(device).Dialogs();
    if (!dialogs.service(table, MeterServiceTitle(table, name_of(device), suffix), bytes, fw_revision)) return false;
    // The copy below needs exactly the size of the struct. Any other size counts as a cancelled
    // dialog and leaves the record untouched.
    if (bytes.size() != sizeof record) return false;
    memcpy(&record, bytes.data(), sizeof record);
    return true;
}

// The panel: the shift is read, the rest comes from the status copy.
template <typename Settings, int (*MarshalSettings)(bbuf_t *, marshal_mode_t, Settings *), typename Status,
          int (*MarshalStatus)(bbuf_t *, marshal_mode_t, Status *)>
bool panel_service(CDeviceModel &device, uint32_t read, uint32_t write,
                   const MeterServiceTable &(*table)(const Status &), Settings (*settings_of)(const Status &)) {
    // Each step returns false on failure, so nothing is sent unless reading, copying and the
    // dialog have all succeeded.
    if (!device.CheckCommunication()) return false;
    int16_t shift = 0;
    if (!device.ReceiveRecord(read, kMeterReadingCaption, shift, marshal_s16)) return false;
    const std::optional<Status> status = device.CopyStatusAs(MarshalStatus);
    if (!status) return false;
    Settings settings = settings_of(*status);
    // Replaces the 0 that settings_of put there. Without it the dialog would show a shift of 0,
    // and OK would write that to the meter.
    settings.clock_correction = shift;
    if (!run_dialog(device, table(*status), settings, 0xFF)) return false;
    return device.SendRecord(write, kMeterWritingCaption, settings, MarshalSettings);
}

const MeterServiceTable &tq231_panel_table(const tq231_status_t &s) {
    // Revision 19 still gets the letters A, C, E and a disabled precision box; revision 20 gets A
    // and D and an active one.
    return s.version.vs >= 20 ? k_tq231r20_panel_service : k_tq231_panel_service;
}
tq231_service_settings_t tq231_settings(const tq231_status_t &s) {
    // The shift is not part of the status, so it starts at 0 and panel_service fills it in.
    return {.version = s.version, .date = s.date, .serial = s.body.serial, .clock_correction = 0};
}
template <const MeterServiceTable &T, typename Status>
const MeterServiceTable &fixed_table(const Status &) {
    // Gives a model with a single table the same function shape as tq231_panel_table, so
    // panel_service needs no special case.
    return T;
}
tq241_service_settings_t tq241_settings(const tq241_status_t &s) {
    return {.version = s.version, .date = s.date, .serial = s.body.serial, .clock_correction = 0};
}
tq251_service_settings_t tq251_settings(const tq251_status_t &s) {
    // Here the calibration date comes from the status body, unlike the TQ-231 and TQ-241, where it
    // stands beside the version.
    return {.version = s.version, .date = s.body.panel_calibration, .serial = s.body.serial, .clock_correction = 0};
}
// The version part already holds the serial number, the options and the calibration date, so it is
// copied whole and only the shift is added.
tq246_service_settings_t tq246_settings(const tq246_status_t &s) { return {.version = s.version, .clock_correction = 0}; }
tq251v2_service_settings_t tq251v2_settings(const tq251v2_status_t &s) {
    return {.version = s.version, .clock_correction = 0};
}

// The probe: its record from the status copy; nothing is read first.
template <typename Probe, int (*MarshalProbe)(bbuf_t *, marshal_mode_t, Probe *), typename Status,
          int (*MarshalStatus)(bbuf_t *, marshal_mode_t, Status *)>
bool probe_service(CDeviceModel &device, uint32_t write, const MeterServiceTable &table,
                   Probe (*probe_of)(const Status &), uint8_t (*revision_of)(const Status &), const char *suffix = "") {
    if (!device.CheckCommunication()) return false;
    const std::optional<Status> status = device.CopyStatusAs(MarshalStatus);
    if (!status) return false;
    // Members that the table does not mention, such as those without a control, travel unchanged
    // from the status through the dialog and back to the probe.
    Probe probe = probe_of(*status);
    if (!run_dialog(device, table, probe, revision_of(*status), suffix)) return false;
    return device.SendRecord(write, kMeterWritingCaption, probe, MarshalProbe);
}

template <typename Status>
uint8_t any_revision(const Status &) {
    // The highest revision there is, so no limit of the form "below n" can disable a radio.
    return 0xFF;
}

}  // namespace

bool RunMeterServiceDialog(const MeterServiceTable &table, const wxString &title, std::vector<uint8_t> &record,
                           uint8_t fw_revision) {
    // The form works on its own copy, so the caller's record changes only after OK. It is declared
    // before the dialog because the dialog uses it and must be destroyed first.
    MeterServiceForm form(table, record);
    CDialogMeterService dialog(nullptr, title, form, fw_revision);
    if (dialog.ShowModal() != wxID_OK) return false;
    record = form.Record();
    return true;
}

bool Tq231PanelService(CDeviceModel &device) {
    // 15 reads the clock shift and 14 writes the whole settings record; in all the panel services
    // here the write number is one below the read number.
    return panel_service<tq231_service_settings_t, marshal_tq231_service_settings, tq231_status_t,
                         marshal_tq231_status>(device, 15, 14, tq231_panel_table, tq231_settings);
}

bool Tq241PanelService(CDeviceModel &device) {
    return panel_service<tq241_service_settings_t, marshal_tq241_service_settings, tq241_status_t,
                         marshal_tq241_status>(device, 15, 14, fixed_table<k_tq241_panel_service, tq241_status_t>,
                                               tq241_settings);
}

bool Tq251PanelService(CDeviceModel &device) {
    // The numbers are 14 and 13 here, one lower than for the TQ-231 and TQ-241, so they cannot be
    // copied from one model to another.
    return panel_service<tq251_service_settings_t, marshal_tq251_service_settings, tq251_status_t,
                         marshal_tq251_status>(device, 14, 13, fixed_table<k_tq251_panel_service, tq251_status_t>,
                                               tq251_settings);
}

bool Tq246PanelService(CDeviceModel &device) {
    return panel_service<tq246_service_settings_t, marshal_tq246_service_settings, tq246_status_t,
                         marshal_tq246_status>(device, 14, 13, fixed_table<k_tq246_panel_service, tq246_status_t>,
                                               tq246_settings);
}

bool Tq251v2PanelService(CDeviceModel &device) {
    return panel_service<tq251v2_service_settings_t, marshal_tq251v2_service_settings, tq251v2_status_t,
                         marshal_tq251v2_status>(
        device, 14, 13, fixed_table<k_tq251v2_panel_service, tq251v2_status_t>, tq251v2_settings);
}

bool Tq231ProbeService(CDeviceModel &device) {
    // The only probe service that passes the real revision, because only its table limits a radio
    // by it.
    return probe_service<tq231_probe_settings_t, marshal_tq231_probe_settings, tq231_status_t, marshal_tq231_status>(
        device, 22, k_tq231_probe_service, [](const tq231_status_t &s) { return s.body.probe; },
        [](const tq231_status_t &s) { return s.version.vs; });
}

bool Tq251ProbeService(CDeviceModel &device) {
    return probe_service<tq251_probe_t, marshal_tq251_probe_settings, tq251_status_t, marshal_tq251_status>(
        device, 21, k_tq251_probe_service, [](const tq251_status_t &s) { return s.body.probe; },
        any_revision<tq251_status_t>);
}

bool Tq246ProbeT2Service(CDeviceModel &device) {
    // T2 in the title is probe1 in the status, and it is written with 24.
    return probe_service<tq246_probe_settings_t, marshal_tq246_probe_settings, tq246_status_t, marshal_tq246_status>(
        device, 24, k_tq246_probe_service, [](const tq246_status_t &s) { return s.body.probe1; },
        any_revision<tq246_status_t>, " T2");
}

bool Tq246ProbeT3Service(CDeviceModel &device) {
    // T3 is probe2 and is written with 28. The table is the same as for T2, so the member, the
    // number and the suffix must be changed together.
    return probe_service<tq246_probe_settings_t, marshal_tq246_probe_settings, tq246_status_t, marshal_tq246_status>(
        device, 28, k_tq246_probe_service, [](const tq246_status_t &s) { return s.body.probe2; },
        any_revision<tq246_status_t>, " T3");
}

bool Tq251v2ProbeService(CDeviceModel &device) {
    return probe_service<tq251v2_probe_t, marshal_tq251v2_probe_settings, tq251v2_status_t, marshal_tq251v2_status>(
        device, 24, k_tq251v2_probe_service, [](const tq251v2_status_t &s) { return s.body.probe; },
        any_revision<tq251v2_status_t>);
}
