/*
 * Turns a copy of the device's status record into the cells of two windows, one for status and one
 * for additional readings. Two tables fix the controls, captions and tooltips of each window, and
 * two cell functions supply the text, colour, enabled and alarm state that change with the record.
 * Cells and layout rows meet only through control ids, several of which are computed from a base
 * id plus a channel number, so the id ranges and the tables must change together. The FormWindow
 * constants at the end bind layout, record copy and cell function into one description. The cell
 * functions read nothing but their arguments and the string tables.
 */
#include "qvxcwin/devices/loggers/Tq224Status.h"

#include <cstring>

#include <wx/colour.h>

#include "qvxcwin/devices/framework/CDeviceModel.h"
#include "qvxcwin/devices/framework/CViewDeviceData.h"
#include "qvxcwin/controls/TextFormat.h"
#include "qvxcwin/devices/loggers/LoggerFamily.h"
#include "qvxcwin/devices/loggers/LoggerIds.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"
#include "qvxcwin/devices/common/StatusColours.h"
#include "qvxcwin/devices/common/UnitTexts.h"

namespace {

// A fixed text field of the device, up to its NUL, trimmed of blanks.
wxString field_text(const char *field, size_t size) {
    // strnlen bounds the read, so a field filled to its last byte needs no NUL. The two Trim calls
    // take off the right end, then the left, so a field of blanks comes out empty and gets a
    // default text from the callers.
    wxString text = FromCp1250(std::string(field, strnlen(field, size)));
    return text.Trim(true).Trim(false);
}

wxString or_text(const wxString &text, unsigned fallback) { return text.empty() ? LoadString(fallback) : text; }

// A channel's caption: its description, or the numbered default.
wxString caption(const char *field, unsigned fallback, int c) {
    // The description fields are read as 9 bytes. Channels count from 0 in the code and from 1 on
    // screen, so an empty description of channel 0 gives "Wejście 1" or "Temperatura 1".
    const wxString text = field_text(field, 9);
    return text.empty() ? wxString::Format(LoadString(fallback), c + 1) : text;
}

// Each temperature owns three consecutive ids: value, lower limit, upper limit. Channel 2 starts
// at 2083 + 6 = 2089, with its limits at 2090 and 2091.
int value_id(int c) { return kTq224T1Value + 3 * c; }

}  // namespace

// A pending mission counts as content even when the memory is empty, so the mission fields of the
// status window are shown before the first record is stored.
int Tq224Status::MemoryState() const { return LoggerState(Recording(), !MemoryEmpty() || MissionPending()); }

wxString Tq224Status::VersionText() const { return wxString::Format("%d.%d.%d", r.major, r.minor, r.build); }

tq224_settings_t Tq224Status::Settings() const {
    const tq224_config_t &c = Config();
    // Starts from zeros, so a settings field that is not copied below is 0 and never
    // indeterminate.
    tq224_settings_t s{};
    s.measure_period = c.measure_period;
    s.overwrite = c.overwrite;
    s.buzzer = c.buzzer;
    s.start_sync = c.start_sync;
    s.keyboard_lock = c.keyboard_lock;
    // The length is that of the destination, so the report block in the configuration must be at
    // least as long.
    memcpy(s.report, c.report, sizeof s.report);
    s.channels = c.channels;
    return s;
}

// Gives no value in two cases: the device is not a CDeviceModel, or the model has no status record
// to copy. The result is a copy, so the windows do not read the live record while they build their
// cells.
std::optional<Tq224Status> Tq224CopyStatus(CDeviceGeneric &device) {
    auto *model = dynamic_cast<CDeviceModel *>(&device);
    if (model == nullptr) return std::nullopt;
    const std::optional<tq224_status_t> record = model->CopyStatusAs(marshal_tq224_status);
    if (!record) return std::nullopt;
    return Tq224Status{*record};
}

// Builds the whole list anew on each call. An unusable device takes the early return with disabled
// cells; otherwise the order is alerts, identity, battery, clock, mission, then the four channels.
// Nearly all cells are pushed directly, while the six shared by both paths are pushed first and
// filled in later through the cell lambda.
std::vector<FormCell> Tq224StatusCells(const Tq224Status &s, bool usable) {
    const tq224_config_t &c = s.Config();
    const tq224_desc_t &d = s.r.body.desc;
    std::vector<FormCell> cells;
    for (int id : {kTq224Version, kTq224Serial, kTq224Name, kTq224Battery, kTq224State, kTq224Clock})
        cells.push_back({.id = id, .enabled = usable});
    // Finds a cell by id, or appends an empty one. The reference points into the vector, so it
    // holds only until the next push_back; finish with it before adding other cells, as the
    // battery block does.
    auto cell = [&](int id) -> FormCell & {
        for (FormCell &k : cells)
            if (k.id == id) return k;
        return cells.emplace_back(FormCell{.id = id});
    };
    // Values are blanked and disabled, but the channel captions are still worked out from the
    // record, so named channels keep their names. A zeroed description falls back to the numbered
    // default. The mission labels get no cells here.
    if (!usable) {
        for (int id : {kTq224FullMode, kTq224Interval, kTq224Fill}) cells.push_back({.id = id, .enabled = false});
        for (int i = 0; i < 4; i++) {
            for (int k = 0; k < 3; k++) cells.push_back({.id = value_id(i) + k, .enabled = false});
            cells.push_back({.id = kTq224In1State + i, .enabled = false});
            cells.push_back({.id = kTq224In1Alarm + i, .enabled = false});
            cells.push_back(
                {.id = kTq224T1Caption + i, .text = caption(d.temp[i], kTq224TemperatureCaption, i), .enabled = false});
            cells.push_back(
                {.id = kTq224In1Caption + i, .text = caption(d.input[i], kTq224InputCaption, i), .enabled = false});
        }
        // The alert line is sent without text here, as the flags of an unusable record are not
        // evaluated.
        cells.push_back({.id = k_form_alert});
        return cells;
    }

    wxString alert;
    // Pairs of condition and string id, joined in this order when several hold at once. The entry
    // with 162 needs both a non-zero buzzer setting and a clear BuzzerSuppressed flag; the others
    // each follow a single error flag.
    const std::pair<bool, unsigned> alerts[] = {
        {s.BatteryTemperatureError(), 145}, {s.ClockError(), 146}, {s.Flash0Error(), 147}, {s.Flash1Error(), 151},
        {!s.BuzzerSuppressed() && c.buzzer != 0, 162}, {s.EepromError(), 152}};
    for (const auto &[on, id] : alerts)
        if (on) alert += LoadString(id) + " ";
    cells.push_back({.id = k_form_alert, .text = alert});

    const wxString name = FromCp1250(s.Name());
    wxString tip = name;
    // The name may span several lines on the display; in the tooltip each line break becomes three
    // spaces so that it reads as one line.
    tip.Replace("\r\n", "   ");
    cell(kTq224Name).text = CViewDeviceData::WrapText(name, k_tq224_name_line);
    cell(kTq224Name).tooltip = wxString::Format(LoadString(kTq224NameTextTip), tip);
    cell(kTq224Serial).text = wxString::Format("%u", s.Serial());
    cell(kTq224Version).text = s.VersionText();

    // The flags can be set together, so the order of the tests decides: a missing battery hides
    // everything else, and charging wins over external power. With both of those flags set the
    // text is the charging one. "ok" is left for the case where none of the four is set.
    FormCell &battery = cell(kTq224Battery);
    battery.colour = k_green;
    if (s.NoBattery()) {
        battery.text = LoadString(kTq224NoBattery);
        battery.alarm = true;
    } else if (s.Charging()) {
        battery.text = LoadString(kTq224Charging);
        battery.alarm = true;
    } else if (s.ExternalPower()) {
        battery.text = LoadString(kTq224ExternalPower);
    } else if (s.BatteryPower()) {
        battery.text = LoadString(kTq224BatteryPower);
        battery.alarm = true;
    } else {
        battery.text = LoadString(kTq224BatteryOk);
    }

    wxString clock;
    FormatDateTime(clock, c.clock, true);
    cell(kTq224Clock).text = clock + " ";
    cell(kTq224Clock).alarm = s.ClockError();

    // One state drives two choices. Only recording selects the current-mission caption and green
    // text, while anything but empty enables the mission fields. Kept data or a pending mission
    // thus shows the last-mission caption and "off" state, yet still shows interval and fill.
    const int state = s.MemoryState();
    const bool recording = state == k_logger_recording;
    cells.push_back(
        {.id = kTq224GroupMission, .text = LoadString(recording ? kLoggerCurrentMission : kLoggerLastMission)});
    cell(kTq224State).text = LoadString(recording ? kLoggerRecordingOn : kLoggerRecordingOff);
    cell(kTq224State).colour = recording ? k_green : k_red;
    const bool mission = state != k_logger_empty;
    cells.push_back({.id = kTq224FullMode,
                     .text = mission ? wxString::Format(
                                           "%s ", LoadString(c.overwrite != 0 ? kLoggerFullOverwrite : kLoggerFullStop))
                                     : wxString(),
                     .enabled = mission});
    cells.push_back({.id = kTq224Interval, .text = mission ? wxString::Format("%d", c.interval) : wxString(),
                     .enabled = mission});
    cells.push_back({.id = kTq224Fill, .text = mission ? FormatFixedPoint(static_cast<int32_t>(c.memory_fill), 1, nullptr, 0) : wxString(),
                     .enabled = mission});
    // These labels repeat captions from the status layout so that they can be greyed along with
    // their values. The text sent here replaces the one in the layout, so a changed wording must
    // go into both places. N_ only marks a string for translation; Tr looks it up when the cells
    // are built.
    const std::pair<int, const char *> statics[] = {
        {kTq224FillLabel, "Zapełnienie pamięci:"}, {kTq224FullLabel, "Po zapełnieniu pamięci:"},
        {kTq224IntervalLabel, N_("Interwał rejestracji pomiarów:")}, {kTq224FillUnit, "%"}, {kTq224IntervalUnit, "min"}};
    for (const auto &[id, text] : statics) cells.push_back({.id = id, .text = Tr(text), .enabled = mission});

    for (int i = 0; i < 4; i++) {
        // The input of the channel.
        const bool input_on = c.channels.input_measured[i] != 0;
        const wxString active = or_text(field_text(d.active[i], 5), 143);
        const wxString inactive = or_text(field_text(d.inactive[i], 5), 144);
        // The level setting says which electrical state carries the "active" text. With level 1, a
        // set input shows active and a clear one inactive; with level 0 it is the other way round,
        // because the state cell compares the two for equality.
        const bool active_open = c.channels.input_level[i] != 0;
        cells.push_back(
            {.id = kTq224In1Caption + i, .text = caption(d.input[i], kTq224InputCaption, i), .enabled = input_on});
        if (!input_on) {
            cells.push_back({.id = kTq224In1State + i, .enabled = false});
            cells.push_back({.id = kTq224In1Alarm + i, .enabled = false});
        } else {
            cells.push_back({.id = kTq224In1State + i, .text = s.InputState(i) == active_open ? active : inactive});
            // With the alarm on, this cell shows the text that the state cell has while the input
            // is set: the active text for level 1, the inactive one for level 0. Whether it is
            // highlighted depends on the device's own alarm flag, not on a comparison made here.
            if (c.alarms.input_alarm[i] == 0)
                cells.push_back({.id = kTq224In1Alarm + i, .enabled = false});
            else
                cells.push_back({.id = kTq224In1Alarm + i, .text = active_open ? active : inactive,
                                 .alarm = s.InputAlarm(i)});
        }
        // Then its temperature.
        const bool temp_on = c.channels.temp_measured[i] != 0;
        cells.push_back(
            {.id = kTq224T1Caption + i, .text = caption(d.temp[i], kTq224TemperatureCaption, i), .enabled = temp_on});
        if (!temp_on) {
            // An unmeasured channel still sends all three cells, blank and disabled, so its row
            // has no control left without a cell.
            for (int k = 0; k < 3; k++) cells.push_back({.id = value_id(i) + k, .enabled = false});
            continue;
        }
        // On a measuring error the number in measured is not shown and not compared, so the limits
        // below cannot light up because of a meaningless value.
        const bool error = s.TemperatureError(i);
        const int16_t t = c.measured[i];
        cells.push_back({.id = value_id(i),
                         .text = error ? LoadString(kTq224MeasureError) : LoggerTenths(t, wxString::FromUTF8(k_celsius)),
                         .alarm = error});
        if (c.alarms.temp_alarm[i] == 0) {
            cells.push_back({.id = value_id(i) + 1, .enabled = false});
            cells.push_back({.id = value_id(i) + 2, .enabled = false});
        } else {
            // Limits and reading are both in tenths, and the comparison is strict. With a lower
            // limit of 20 (2.0 °C), a reading of 19 raises the alarm and 20 does not; the upper
            // limit works the same way from above.
            cells.push_back({.id = value_id(i) + 1, .text = LoggerTenths(c.alarms.lower[i], wxString::FromUTF8(k_celsius)),
                             .alarm = !error && t < c.alarms.lower[i]});
            cells.push_back({.id = value_id(i) + 2, .text = LoggerTenths(c.alarms.upper[i], wxString::FromUTF8(k_celsius)),
                             .alarm = !error && t > c.alarms.upper[i]});
        }
    }
    return cells;
}

std::vector<FormCell> Tq224InfoCells(const Tq224Status &s, bool usable) {
    const tq224_config_t &c = s.Config();
    // Three groups of the record flattened into one list whose order must match the consecutive
    // ids from kTq224InfoMainVoltage (2095) to kTq224InfoRadioLevel (2103), since the loop pairs
    // them by position.
    const int32_t values[9] = {c.values_912[0], c.values_912[1], c.values_912[2], c.values_918[0], c.values_918[1],
                               c.values_918[2], c.values_924[0], c.values_924[1], c.values_924[2]};
    std::vector<FormCell> cells;
    for (int k = 0; k < 9; k++) {
        // Positions 7 and 8 are humidity and radio level, shown only if the record's flags report
        // them. Position 3, the battery temperature, is the only one that can be marked as an
        // alarm.
        const bool present = usable && (k != 7 || s.HasHumidity()) && (k != 8 || s.HasRadio());
        cells.push_back({.id = kTq224InfoMainVoltage + k,
                         .text = present ? LoggerTenths(values[k], "") : wxString(),
                         .enabled = present,
                         .alarm = present && k == 3 && s.BatteryTemperatureError()});
    }
    return cells;
}

namespace {

// ---- The status window ----
using I = FormItem;
// Items fill each group's grid from left to right, so their number per row must match the group's
// columns. Where a row is short, a kSpace takes the place: after the memory-full mode, which has
// no unit, and at the end of each input row, which has three items in a grid of four. One missing
// item would shift everything after it. The mission group's title is only a start value that the
// cells replace.
constexpr FormItem k_status_layout[] = {
    {.kind = I::kGroup, .id = kTq224GroupDevice, .text = N_("Rejestrator TQ-224")},
    {.kind = I::kLabel, .text = N_("Nr seryjny:")},
    {.kind = I::kDisplay, .id = kTq224Serial, .width = k_tq224_name_line, .tooltip = kTq224SerialTip},
    {.kind = I::kLabel, .text = N_("Wersja:")},
    {.kind = I::kDisplay, .id = kTq224Version, .width = k_tq224_name_line, .tooltip = kTq224VersionTip},
    {.kind = I::kLabel, .text = N_("Nazwa:")},
    {.kind = I::kDisplay, .id = kTq224Name, .width = k_tq224_name_line, .lines = 3, .tooltip = kTq224NameTip},
    {.kind = I::kGroup, .id = kTq224GroupStatus, .text = N_("Status")},
    {.kind = I::kLabel, .text = N_("Akumulator:")},
    {.kind = I::kDisplay, .id = kTq224Battery, .width = k_tq224_name_line, .tooltip = kTq224BatteryTip},
    {.kind = I::kLabel, .text = N_("Aktualny stan:")},
    {.kind = I::kDisplay, .id = kTq224State, .width = k_tq224_name_line, .tooltip = kTq224StateTip},
    {.kind = I::kLabel, .text = N_("Data i czas:")},
    {.kind = I::kDisplay,
     .id = kTq224Clock,
     .width = k_tq224_name_line,
     .tooltip = kTq224ClockTip,
     .alarm_tooltip = kTq224ClockAlarmTip},
    {.kind = I::kGroup, .id = kTq224GroupMission, .text = N_("Aktualna rejestracja"), .columns = 3},
    {.kind = I::kLabel, .id = kTq224FillLabel, .text = N_("Zapełnienie pamięci:")},
    {.kind = I::kDisplay, .id = kTq224Fill, .align = 2, .tooltip = kTq224FillTip},
    {.kind = I::kLabel, .id = kTq224FillUnit, .text = "%"},
    {.kind = I::kLabel, .id = kTq224FullLabel, .text = N_("Po zapełnieniu pamięci:")},
    {.kind = I::kDisplay, .id = kTq224FullMode, .align = 2, .tooltip = kTq224FullModeTip},
    {.kind = I::kSpace},
    {.kind = I::kLabel, .id = kTq224IntervalLabel, .text = N_("Interwał rejestracji pomiarów:")},
    {.kind = I::kDisplay, .id = kTq224Interval, .align = 2, .tooltip = kTq224IntervalTip},
    {.kind = I::kLabel, .id = kTq224IntervalUnit, .text = N_("min")},
    {.kind = I::kGroup, .id = kTq224GroupChannels, .text = N_("Pomiary"), .columns = 4},
    {.kind = I::kSpace},
    {.kind = I::kLabel, .text = N_("wynik")},
    {.kind = I::kLabel, .text = N_("alarm dolny")},
    {.kind = I::kLabel, .text = N_("alarm górny")},
#define TQ224_TEMPERATURE_ROW(i, caption)                                                                          \
    {.kind = I::kLabel, .id = kTq224T1Caption + (i), .text = caption},                                         \
        {.kind = I::kDisplay, .id = kTq224T1Value + 3 * (i), .width = 10, .align = 2, .tooltip = kTq224ValueTip, \
         .alarm_tooltip = kTq224ValueAlarmTip},                                                                \
        {.kind = I::kDisplay, .id = kTq224T1Value + 3 * (i) + 1, .width = 10, .align = 2,                      \
         .tooltip = kTq224LowerTip, .alarm_tooltip = kTq224LowerAlarmTip},                                     \
        {.kind = I::kDisplay, .id = kTq224T1Value + 3 * (i) + 2, .width = 10, .align = 2,                      \
         .tooltip = kTq224UpperTip, .alarm_tooltip = kTq224UpperAlarmTip}
    TQ224_TEMPERATURE_ROW(0, N_("Temperatura 1")),
    TQ224_TEMPERATURE_ROW(1, N_("Temperatura 2")),
    TQ224_TEMPERATURE_ROW(2, N_("Temperatura 3")),
    TQ224_TEMPERATURE_ROW(3, N_("Temperatura 4")),
#undef TQ224_TEMPERATURE_ROW
    {.kind = I::kSpace},
    {.kind = I::kLabel, .text = N_("wynik")},
    {.kind = I::kLabel, .text = N_("alarm")},
    {.kind = I::kSpace},
#define TQ224_INPUT_ROW(i, caption)                                                                                \
    {.kind = I::kLabel, .id = kTq224In1Caption + (i), .text = caption},                                        \
        {.kind = I::kDisplay, .id = kTq224In1State + (i), .width = 10, .align = 2, .tooltip = kTq224ValueTip,  \
         .alarm_tooltip = kTq224ValueAlarmTip},                                                                \
        {.kind = I::kDisplay, .id = kTq224In1Alarm + (i), .width = 10, .align = 2,                             \
         .tooltip = kTq224InputAlarmTip, .alarm_tooltip = kTq224InputAlarmOnTip},                              \
        {.kind = I::kSpace}
    TQ224_INPUT_ROW(0, N_("Wejście 1")),
    TQ224_INPUT_ROW(1, N_("Wejście 2")),
    TQ224_INPUT_ROW(2, N_("Wejście 3")),
    TQ224_INPUT_ROW(3, N_("Wejście 4")),
#undef TQ224_INPUT_ROW
};

// ---- The information window ----
#define TQ224_INFO_ROW(control, caption, unit)                                                                     \
    {.kind = I::kLabel, .text = caption}, {.kind = I::kDisplay, .id = control, .width = 10, .align = 2},            \
        {.kind = I::kLabel, .text = unit}
// Each row gives a caption, a display and a unit for the three columns. The rows follow the order
// of the values in Tq224InfoCells, although the pairing itself goes by id.
constexpr FormItem k_info_layout[] = {
    {.kind = I::kGrid, .columns = 3},
    TQ224_INFO_ROW(kTq224InfoMainVoltage, N_("Wartość napięcia głównego"), "V"),
    TQ224_INFO_ROW(kTq224InfoBatteryVoltage, N_("Wartość napięcia akumulatora"), "V"),
    TQ224_INFO_ROW(kTq224InfoCpuVoltage, N_("Wartość napięcia zasilającego procesor"), "V"),
    TQ224_INFO_ROW(kTq224InfoBatteryTemperature, N_("Temperatura akumulatora"), "°C"),
    TQ224_INFO_ROW(kTq224InfoInsideTemperature, N_("Temperatura wnętrza rejestratora"), "°C"),
    TQ224_INFO_ROW(kTq224InfoPrinterTemperature, N_("Temperatura głowic drukarki (ostatni wydruk)"), "°C"),
    TQ224_INFO_ROW(kTq224InfoBatteryTest, N_("Napięcie akumulatora (ostatni test)"), "V"),
    TQ224_INFO_ROW(kTq224InfoHumidity, N_("Wilgotność wewnątrz przyrządu"), "%"),
    TQ224_INFO_ROW(kTq224InfoRadioLevel, N_("Poziom sygnału radiowego"), "dBm"),
};
#undef TQ224_INFO_ROW

}  // namespace

// The template arguments name the record type, the function that copies it from the device and the
// function that makes the cells. The information window below differs only in its layout, cell
// function and caption.
const FormWindow k_tq224_status_window{.layout = k_status_layout,
                                       .cells = LoggerLiveCells<Tq224Status, Tq224CopyStatus, Tq224StatusCells>,
                                       .caption = kTq224StatusCaption,
                                       .incompatible_message = kTq224Incompatible,
                                       .alarm_text = 0xFF0000};
const FormWindow k_tq224_info_window{.layout = k_info_layout,
                                     .cells = LoggerLiveCells<Tq224Status, Tq224CopyStatus, Tq224InfoCells>,
                                     .caption = kTq224InfoCaption,
                                     .incompatible_message = kTq224Incompatible,
                                     .alarm_text = 0xFF0000};
