/*
 * Lets the user edit the alarm thresholds of five meter models through one shared path, driven by
 * tables. Each model has a constant table of rows, which fields_of turns into record fields for
 * MeterAlarmsForm and which CDialogMeterAlarms lays out as a grid of edits. The per-model entry
 * points at the end instantiate edit_alarms, which reads the alarm record, takes a copy of the
 * status to choose the table and the rows present, runs the dialog and sends the record back. The
 * form works on the bytes of the in-memory struct, so the offsets in the tables come from offsetof
 * and the marshallers handle the conversion for the device.
 */
#include "qvxcwin/devices/meters/MeterAlarms.h"

#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <tuple>
#include <utility>

#include <wx/checkbox.h>

#include "qvxcwin/app/CSite.h"
#include "qvxcwin/devices/framework/FieldDialog.h"
#include "qvxcwin/devices/meters/CDeviceMeter.h"
#include "qvxcwin/devices/meters/MeterModels.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"

namespace {

// The fixed rows read by truncation into their named fields.
constexpr MeterAlarmRow fixed(int row, const char *caption, int lower, int upper, RecordWidth width, int decimals,
                              int shown, int64_t min, int64_t max, size_t lower_at, size_t upper_at,
                              int typed = -1) {
    // Passing a width is what marks a row as fixed: fields_of then takes lower_at and upper_at as
    // they are and ignores the table's arrays. The 0 after max makes a refusal quote whole units,
    // so -20000 with three decimals reads as -20.
    return {row, caption, lower, upper, decimals, shown, min, max, 0, ExtraDecimals::kTruncate, width, lower_at,
            upper_at, typed};
}
// The TQ-231 meter holds its temperature thresholds in thousandths (as its
// status and measured values); a typed text is read in hundredths and
// shown at the meter's resolution. Its probes measure -20..55 degrees.
template <int Shown>
constexpr MeterAlarmRow k_tq231_rows[] = {
    fixed(0, "Temperatura 1", 2163, 2166, RecordWidth::kS32, 3, Shown, -20000, 55000,
          offsetof(tq231_alarms_t, t1_lower), offsetof(tq231_alarms_t, t1_upper), 2),
    fixed(1, "Temperatura 2", 2164, 2167, RecordWidth::kS32, 3, Shown, -20000, 55000,
          offsetof(tq231_alarms_t, t2_lower), offsetof(tq231_alarms_t, t2_upper), 2),
    fixed(2, N_("Różnica temperatur"), 2165, 2168, RecordWidth::kS32, 3, Shown, -75000, 75000,
          offsetof(tq231_alarms_t, t1_t2_lower), offsetof(tq231_alarms_t, t1_t2_upper), 2),
    fixed(3, "RH", 2271, 2272, RecordWidth::kU16, 1, 1, 0, 1000, offsetof(tq231_alarms_t, rh_lower),
          offsetof(tq231_alarms_t, rh_upper)),
};

// The range of row 2 is that of row 1 minus row 0, in hundredths: -50 - 85 = -135 and 120 - (-40)
// = 160 degrees. The row numbers must follow the order of the flags in tq241_setup, because
// Present looks the row up there.
constexpr MeterAlarmRow k_tq241_rows[] = {
    fixed(0, "Temperatura 1", 2163, 2166, RecordWidth::kS16, 2, 2, -4000, 8500,
                          offsetof(tq241_alarms_t, t1_lower), offsetof(tq241_alarms_t, t1_upper)),
    fixed(1, "Temperatura 2", 2164, 2167, RecordWidth::kS16, 2, 2, -5000, 12000,
                          offsetof(tq241_alarms_t, t2_lower), offsetof(tq241_alarms_t, t2_upper)),
    fixed(2, N_("Różnica temperatur"), 2165, 2168, RecordWidth::kS16, 2, 2, -13500, 16000,
                          offsetof(tq241_alarms_t, t1_t2_lower), offsetof(tq241_alarms_t, t1_t2_upper)),
    fixed(3, "RH", 2271, 2272, RecordWidth::kS16, 1, 1, 0, 1000, offsetof(tq241_alarms_t, rh_lower),
                          offsetof(tq241_alarms_t, rh_upper)),
    fixed(4, N_("Różnica T2 - Tpr"), 2273, 2274, RecordWidth::kS16, 2, 2, -13500, 16000,
                          offsetof(tq241_alarms_t, t2_dew_point_lower), offsetof(tq241_alarms_t, t2_dew_point_upper)),
};

// The TQ-251's rows are its channels, every one always there; the limits
// in the refusal in tenths.
constexpr MeterAlarmRow t251(int channel, const char *caption, int lower, int upper, int decimals, int64_t min,
                             int64_t max) {
    // One number serves as both stored and shown decimals, so the edits show the stored precision.
    // The refusal still uses one decimal: the flow's limit of -3000 is -30.00 in the edit and
    // -30.0 in the message.
    return {channel, caption, lower, upper, decimals, decimals, min, max, 1, ExtraDecimals::kTruncate};
}
// Control numbers have to be unique only within one table, since the form and the dialog find
// edits by them. Between models they are reused: 2274 is the upper flow limit here and the upper
// T2 - Tpr limit of the TQ-246.
constexpr MeterAlarmRow k_tq251_rows[] = {
    t251(0, "Wilgotność", 2537, 2271, 1, 1, 1000),
    t251(1, "Temperatura", 2536, 2270, 1, -2000, 5500),
    t251(2, N_("Temp. wewnętrzna"), 2541, 2275, 1, -400, 850),
    t251(3, N_("T. punktu rosy"), 2538, 2272, 1, -400, 850),
    t251(4, "Ciśnienie", 2542, 2276, 1, 5000, 11000),
    t251(5, N_("Przepływ"), 2540, 2274, 2, -3000, 3000),
    t251(6, "Termometr mokry", 2539, 2273, 1, -400, 850),
};

// The TQ-246 holds temperatures in hundredths, edited in tenths with the
// limits in whole degrees; pressure and humidity in tenths. The flow has
// no thresholds.
constexpr MeterAlarmRow t246(int channel, const char *caption, int lower, int upper, int64_t min, int64_t max) {
    // Limits are given in whole degrees and scaled to the stored hundredths, so 85 becomes 8500.
    // The extra decimals are left at kRefuse, unlike in the fixed and TQ-251 rows, which truncate.
    return {channel, caption, lower, upper, 2, 1, min * 100, max * 100, 0};
}
// Pressure and humidity are written out in full because t246 would scale them as hundredths; here
// 5000 and 11000 stand for 500.0 and 1100.0.
constexpr MeterAlarmRow k_tq246_rows[] = {
    t246(0, "Temperatura 1", 2622, 2623, -40, 85),
    t246(1, "Temperatura 2", 2625, 2626, -50, 150),
    t246(2, "Temperatura 3", 2629, 2630, -50, 150),
    {3, "Ciśnienie", 2633, 2634, 1, 1, 5000, 11000, 0},
    {4, "Wilgotność", 2537, 2272, 1, 1, 0, 1000, 0},
    t246(5, N_("T punktu rosy"), 2637, 2642, -40, 85),
    t246(6, N_("T term. mokrego"), 2638, 2646, -40, 85),
    t246(7, N_("T wilgotna naturalna"), 2649, 2650, -50, 150),
    t246(8, N_("T czarnej kuli"), 2653, 2654, -50, 150),
    t246(9, "WBGT", 2666, 2275, -50, 150),
    t246(10, "WBGTs", 2669, 2276, -50, 150),
    t246(11, "T2 - T1", 2641, 2645, -200, 200),
    t246(12, "T2 - Tpr", 2661, 2274, -200, 200),
    t246(13, "T2 - T3", 2662, 2663, -200, 200),
};

// The TQ-251v2 in the unit of each channel; the dew point and wet bulb
// are hundredths shown as tenths; the altitude whole metres.
constexpr MeterAlarmRow k_tq251v2_rows[] = {
    {0, "Ciśnienie", 2633, 2634, 1, 1, 5000, 11000, 1},
    {1, "Temperatura", 2536, 2270, 1, 1, -2000, 5500, 1},
    {2, "Prędkość", 2758, 2759, 2, 2, 0, 5000, 2},
    {3, N_("Przepływ"), 2540, 2274, 2, 2, 0, 65000, 2},
    {4, "Wilgotność", 2537, 2272, 1, 1, 0, 1000, 1},
    {5, N_("T punktu rosy"), 2637, 2642, 2, 1, -4000, 8500, 2},
    {6, N_("T term. mokrego"), 2638, 2646, 2, 1, -4000, 8500, 2},
    {7, N_("Gęstość powietrza"), 2760, 2761, 1, 1, -3000, 16000, 1},
    {8, N_("Wilgotność bezwzględna"), 2762, 2763, 2, 2, 0, 65000, 2},
    {9, N_("Wysokość"), 2764, 2765, 0, 0, -6000, 6000, 0, ExtraDecimals::kTruncate},
    {10, N_("Temperatura odczuwalna"), 2766, 2767, 2, 2, -4000, 8500, 2},
};

constexpr const char *k_lower_column = "alarm dolny";
constexpr const char *k_upper_column = "alarm górny";

// Each row's test of its edits, by its place in the table.
template <size_t I>
bool row_enabled(const FormModel &form) {
    // The test receives only a FormModel, so the row number has to be part of the function's type.
    // The cast holds only while these fields are used by a MeterAlarmsForm, which is the one that
    // passes them to its base.
    return static_cast<const MeterAlarmsForm &>(form).RowEnabled(I);
}
template <size_t... I>
constexpr auto row_tests(std::index_sequence<I...>) {
    return std::array<bool (*)(const FormModel &), sizeof...(I)>{row_enabled<I>...};
}
// One function per possible row, 0 to 15, built at compile time. A table longer than k_max_rows
// would get no fields for its further rows, so raise that constant before adding a seventeenth.
constexpr auto k_row_tests = row_tests(std::make_index_sequence<MeterAlarmsForm::k_max_rows>());

// The fields of a table: the active flag, then each row's two thresholds.
std::span<const RecordField> fields_of(const MeterAlarmTable &t) {
    // Fields are built once per table and kept under the table's address. Map nodes do not move
    // when other tables are added, so a span handed out earlier stays valid.
    static std::map<const MeterAlarmTable *, std::vector<RecordField>> made;
    // The edits' names in a refusal: row and column, as a screen reader
    // reads them.
    static std::deque<std::string> labels;
    std::vector<RecordField> &fields = made[&t];
    // The active flag is added first for every table, so a non-empty list means that the table has
    // been built already.
    if (!fields.empty()) return fields;
    fields.push_back({.field = MeterAlarmsForm::k_active, .offset = t.active, .kind = RecordField::kCheck});
    // Bytes between neighbouring thresholds in the record's arrays, which must match the element
    // size of the struct: 2 for kS16, otherwise 4.
    const size_t step = t.width == RecordWidth::kS16 ? 2 : 4;
    for (size_t i = 0; i < t.rows.size() && i < MeterAlarmsForm::k_max_rows; ++i) {
        const MeterAlarmRow &r = t.rows[i];
        // A row without its own width is found by channel. Channel 5 lies 5 * 4 = 20 bytes past
        // the base in the TQ-251v2 record and 5 * 2 = 10 bytes past it in the TQ-246 record.
        const auto at = [&](size_t base, size_t own) {
            return r.width ? own : base + step * static_cast<size_t>(r.channel);
        };
        const RecordWidth width = r.width.value_or(t.width);
        for (const auto &[id, offset, column] :
             {std::tuple{r.lower, at(t.lower, r.lower_at), k_lower_column},
              std::tuple{r.upper, at(t.upper, r.upper_at), k_upper_column}}) {
            // The field keeps a bare pointer to this text. A deque leaves its existing elements in
            // place when it grows at the end, whereas a vector could move the strings and leave
            // the pointers dangling.
            const char *label = labels.emplace_back(std::string(r.caption) + " - " + column).c_str();
            // A negative typed count means as many decimals as are shown. The TQ-231 temperatures
            // set it to 2, so a text in hundredths is accepted even where the edit shows tenths.
            // The enabling test goes by the row's place i, not by its channel.
            fields.push_back({.field = id, .offset = offset, .width = width,
                              .decimals = r.decimals, .shown_decimals = r.shown, .extra = r.extra, .min = r.min,
                              .max = r.max, .typed_decimals = r.typed < 0 ? r.shown : r.typed,
                              .message = t.message, .message_decimals = r.message_decimals,
                              .enabled = k_row_tests[i], .label = label});
        }
    }
    return fields;
}

// What the dialog gets of a model's status: its table, which rows the
// meter has, its serial number.
struct AlarmsSetup {
    // Held by reference, so a setup function must return one of the constant tables and never a
    // local one.
    const MeterAlarmTable &table;
    std::vector<bool> present;
    int serial;
};

// Read, edit with the site held, write: the alarm record of the model.
template <typename Alarms, int (*MarshalAlarms)(bbuf_t *, marshal_mode_t, Alarms *), typename Status,
          int (*MarshalStatus)(bbuf_t *, marshal_mode_t, Status *), AlarmsSetup (*Setup)(const Status &)>
bool edit_alarms(CDeviceMeter &device) {
    if (!device.CheckCommunication()) return false;
    Alarms alarms{};
    // Starting from the meter's current record means that whatever the dialog does not change is
    // sent back as it was read.
    if (!device.ReceiveRecord(3, kMeterReadingCaption, alarms, MarshalAlarms)) return false;
    // The status decides which rows exist and, for the TQ-231, which table applies, so without one
    // the edit ends before a dialog opens.
    const std::optional<Status> status = device.CopyStatusAs(MarshalStatus);
    if (!status) return false;
    const AlarmsSetup setup = Setup(*status);
    std::vector<uint8_t> record = RecordBytes(alarms);
    const wxString name = FromCp1250(device.GetName() != nullptr ? device.GetName() : "");
    const wxString title = MeterAlarmsTitle(setup.table, name, setup.serial);
    const bool ok =
        device.RunWithSite([&] { return device.Dialogs().alarms(setup.table, title, record, setup.present); });
    // A cancelled or failed dialog ends here with nothing sent. The size test guards the memcpy
    // below, which needs exactly one whole Alarms struct.
    if (!ok || record.size() != sizeof alarms) return false;
    memcpy(&alarms, record.data(), sizeof alarms);
    return device.SendRecord(4, 245, alarms, MarshalAlarms);
}

AlarmsSetup tq231_setup(const tq231_status_t &s) {
    const tq231_values_t &v = s.body.values;
    // The difference row needs both probes, so it follows the second one. A meter with humidity
    // but a single probe gives {true, false, false, true}. The resolution changes only the
    // decimals shown, as both tables describe the same record.
    const bool t2 = v.second_probe != 0;
    const bool high_resolution = Tq231MeterStatus(s).high_resolution;
    return {high_resolution ? k_tq231_hr_alarm_table : k_tq231_alarm_table, {true, t2, t2, v.rh_read != 0},
            s.body.serial};
}

// 'P' has the external probe and humidity, 'H' humidity only.
AlarmsSetup tq241_setup(const tq241_status_t &s) {
    // 'P' enables all five rows, 'H' gives {true, false, false, true, false}, and any other
    // variant leaves only the first temperature.
    const bool p = s.version.variant == 'P';
    const bool rh = p || s.version.variant == 'H';
    return {k_tq241_alarm_table, {true, p, p, rh, p}, s.body.serial};
}

AlarmsSetup tq251_setup(const tq251_status_t &s) {
    return {k_tq251_alarm_table, std::vector<bool>(std::size(k_tq251_rows), true), s.body.serial};
}

template <typename Status>
AlarmsSetup channels_setup(const MeterAlarmTable &table, const Status &s) {
    // The flags are copied in channel order, which is also how Present indexes them. The serial
    // number comes from the version part here, not from the body as in the other setups.
    const auto &measured = s.body.values.present;
    return {table, std::vector<bool>(std::begin(measured), std::end(measured)), s.version.serial};
}
AlarmsSetup tq246_setup(const tq246_status_t &s) { return channels_setup(k_tq246_alarm_table, s); }
AlarmsSetup tq251v2_setup(const tq251v2_status_t &s) { return channels_setup(k_tq251v2_alarm_table, s); }

}  // namespace

// Lower and upper stay 0 because every row of this table carries its own offsets and width.
const MeterAlarmTable k_tq231_alarm_table{.rows = k_tq231_rows<1>, .record_size = sizeof(tq231_alarms_t),
                                          .active = offsetof(tq231_alarms_t, active), .lower = 0, .upper = 0,
                                          .width = RecordWidth::kS32, .message = 5286, .title = 5285};
const MeterAlarmTable k_tq231_hr_alarm_table{.rows = k_tq231_rows<2>, .record_size = sizeof(tq231_alarms_t),
                                             .active = offsetof(tq231_alarms_t, active), .lower = 0, .upper = 0,
                                             .width = RecordWidth::kS32, .message = 5286, .title = 5285};
const MeterAlarmTable k_tq241_alarm_table{.rows = k_tq241_rows, .record_size = sizeof(tq241_alarms_t),
                                          .active = offsetof(tq241_alarms_t, active), .lower = 0, .upper = 0,
                                          .width = RecordWidth::kS16, .message = 5286, .title = 5287};
const MeterAlarmTable k_tq251_alarm_table{.rows = k_tq251_rows, .record_size = sizeof(tq251_alarms_t),
                                          .active = offsetof(tq251_alarms_t, active),
                                          .lower = offsetof(tq251_alarms_t, low),
                                          .upper = offsetof(tq251_alarms_t, high), .width = RecordWidth::kS32,
                                          .message = 5289, .title = 5288};
// With no title string set, the caption falls back to the device's name, and the serial number is
// not shown.
const MeterAlarmTable k_tq246_alarm_table{.rows = k_tq246_rows, .record_size = sizeof(tq246_alarms_t),
                                          .active = offsetof(tq246_alarms_t, active),
                                          .lower = offsetof(tq246_alarms_t, lower),
                                          .upper = offsetof(tq246_alarms_t, upper), .width = RecordWidth::kS16,
                                          .message = 5286};
const MeterAlarmTable k_tq251v2_alarm_table{.rows = k_tq251v2_rows, .record_size = sizeof(tq251v2_alarms_t),
                                            .active = offsetof(tq251v2_alarms_t, active),
                                            .lower = offsetof(tq251v2_alarms_t, low),
                                            .upper = offsetof(tq251v2_alarms_t, high), .width = RecordWidth::kS32,
                                            .message = 5290};

MeterAlarmsForm::MeterAlarmsForm(const MeterAlarmTable &table, std::vector<uint8_t> record, std::vector<bool> present)
    : RecordForm(std::move(record), fields_of(table)), m_table(table), m_present(std::move(present)) {
    // Show calls Present, which reads m_table and m_present, so it can run only here, after both
    // are initialised. The table is kept by reference and must outlive the form.
    Show();
}

bool MeterAlarmsForm::Present(size_t row) const {
    if (row >= m_table.rows.size()) return false;
    const auto channel = static_cast<size_t>(m_table.rows[row].channel);
    // A channel beyond the end of the flags counts as absent, so a short list disables rows
    // instead of reading past its end.
    return channel < m_present.size() && m_present[channel];
}

bool MeterAlarmsForm::RowEnabled(size_t row) const { return Value(k_active) != 0 && Present(row); }

void MeterAlarmsForm::Show() {
    // All fields are filled first and the absent rows blanked afterwards; in the other order their
    // stored values would reappear. Rows that are present keep their text even while alarming is
    // off.
    ToFields();
    for (size_t i = 0; i < m_table.rows.size(); ++i) {
        if (Present(i)) continue;
        SetText(m_table.rows[i].lower, wxString());
        SetText(m_table.rows[i].upper, wxString());
    }
}

wxString MeterAlarmsTitle(const MeterAlarmTable &table, const wxString &device_name, int serial) {
    // The string resource must take exactly one integer, the serial number.
    if (table.title != 0) return wxString::Format(LoadString(table.title), serial);
    return CFormDialog::DeviceCaption(device_name, wxString::FromUTF8("Ustawienia progów alarmowych"));
}

CDialogMeterAlarms::CDialogMeterAlarms(wxWindow *parent, const wxString &title, MeterAlarmsForm &form)
    : CFormDialog(parent, title, form), m_form(form) {
    // The switch, then a row of a caption and its two edits per channel
    // under the columns' captions.
    std::vector<FieldItem> items{
        {.kind = FieldItem::kCheck, .id = MeterAlarmsForm::k_active, .text = N_("Alarmowanie aktywne")},
        {.kind = FieldItem::kGrid, .columns = 3},
        {.kind = FieldItem::kSpace},
        {.kind = FieldItem::kLabel, .text = k_lower_column},
        {.kind = FieldItem::kLabel, .text = k_upper_column},
    };
    // Each row adds three cells, a caption and two edits, to match the grid's three columns. The
    // space and the two column captions above fill the first line the same way, so another cell
    // per row needs another column too.
    for (const MeterAlarmRow &r : form.Table().rows) {
        items.push_back({.kind = FieldItem::kLabel, .text = r.caption});
        for (int id : {r.lower, r.upper}) items.push_back({.kind = FieldItem::kText, .id = id, .width = 80});
    }
    items.push_back({.kind = FieldItem::kEnd});
    BuildFieldDialog(*this, {.items = items, .initial = MeterAlarmsForm::k_active});
    // This must follow BuildFieldDialog, as the edits can be found only once they have been
    // created.
    for (const MeterAlarmRow &r : form.Table().rows)
        for (const auto &[id, column_name] : {std::pair{r.lower, k_lower_column}, std::pair{r.upper, k_upper_column}})
            // The edit's name for a screen reader: its row and column.
            FindWindow(id)->SetName(Tr(r.caption) + " - " + Tr(column_name));
    FindWindow(MeterAlarmsForm::k_active)->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent &) { ApplyEnabling(); });
    // Skip lets the normal initialisation go on, which is where wxWidgets transfers data into the
    // controls. CallAfter puts off the enabling until that is done, so that ApplyEnabling sees the
    // loaded state of the checkbox.
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent &event) {
        event.Skip();
        CallAfter([this] { ApplyEnabling(); });
    });
}

void CDialogMeterAlarms::ApplyEnabling() {
    auto *active = dynamic_cast<wxCheckBox *>(FindWindow(MeterAlarmsForm::k_active));
    // Takes the checkbox's state at this moment, whereas RowEnabled asks the form's own value.
    // Both combine the switch with Present, so an absent row stays disabled when alarming is
    // turned on.
    const bool on = active != nullptr && active->GetValue();
    for (size_t i = 0; i < m_form.Table().rows.size(); ++i) {
        const MeterAlarmRow &r = m_form.Table().rows[i];
        for (int id : {r.lower, r.upper})
            if (wxWindow *edit = FindWindow(id)) edit->Enable(on && m_form.Present(i));
    }
}

bool RunMeterAlarmsDialog(const MeterAlarmTable &table, const wxString &title, std::vector<uint8_t> &record,
                          const std::vector<bool> &present) {
    // The form receives its own copy of the bytes, which is why the caller's record is also passed
    // to RunMeterRecordDialog.
    MeterAlarmsForm form(table, record, present);
    return RunMeterRecordDialog<CDialogMeterAlarms>(title, form, record);
}

bool Tq231Alarms(CDeviceMeter &device) {
    // The compiler checks that the marshallers and the setup fit the two structs, but not that the
    // table returned by the setup was built on the same alarm struct. That pairing has to be kept
    // by hand, since the offsets index the struct's bytes directly.
    return edit_alarms<tq231_alarms_t, marshal_tq231_alarms, tq231_status_t, marshal_tq231_status, tq231_setup>(device);
}

bool Tq241Alarms(CDeviceMeter &device) {
    return edit_alarms<tq241_alarms_t, marshal_tq241_alarms, tq241_status_t, marshal_tq241_status, tq241_setup>(device);
}

bool Tq251Alarms(CDeviceMeter &device) {
    return edit_alarms<tq251_alarms_t, marshal_tq251_alarms, tq251_status_t, marshal_tq251_status, tq251_setup>(device);
}

bool Tq246Alarms(CDeviceMeter &device) {
    return edit_alarms<tq246_alarms_t, marshal_tq246_alarms, tq246_status_t, marshal_tq246_status, tq246_setup>(device);
}

bool Tq251v2Alarms(CDeviceMeter &device) {
    return edit_alarms<tq251v2_alarms_t, marshal_tq251v2_alarms, tq251v2_status_t, marshal_tq251v2_status,
                       tq251v2_setup>(device);
}
