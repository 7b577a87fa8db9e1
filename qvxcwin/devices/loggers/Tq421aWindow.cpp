/*
 * Turns a copy of the logger's status record into cells, each addressed to a control by its id,
 * and lays out the window that shows them. The attached device's type selects a table of up to
 * eight measurement rows, and the record's values, thresholds and markers are then written through
 * that table for channels A and B. The constant layout and the cells share nothing but the control
 * ids, so an id changed on one side must change on the other. The window definition at the end
 * joins the layout to the function that makes the cells.
 */
#include "qvxcwin/devices/loggers/Tq421aWindow.h"

#include <array>

#include <wx/colour.h>

#include "qvxcwin/devices/framework/CDeviceModel.h"
#include "qvxcwin/devices/framework/CViewDeviceData.h"
#include "qvxcwin/controls/TextFormat.h"
#include "qvxcwin/devices/loggers/LoggerFamily.h"
#include "qvxcwin/devices/loggers/LoggerIds.h"
#include "qvxcwin/devices/loggers/Tq421aKinds.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"
#include "qvxcwin/devices/common/StatusColours.h"
#include "qvxcwin/devices/common/UnitTexts.h"

namespace {

// How a value or threshold of a row is written.
enum Form : uint8_t { kInteger, kTenths, kHundredths };

// One measurement row of a device type: its caption (a counter formats
// "Temperatura%d" and "Włącznik%d"), unit, value form, and whether it
// shows its thresholds (and in which form) or is a two-state input.
struct Row {
    // Stays false for the rows a device type does not fill, and their controls are then disabled.
    bool used = false;
    unsigned caption = 0;
    // 0 means the caption is taken as it stands; any other number is formatted into it.
    int counter = 0;
    // Kept untranslated here; format_value translates it when the text is written.
    const char *unit = "";
    Form value = kTenths;
    bool thresholds = false;
    Form threshold = kTenths;
    bool is_switch = false;
};
using Rows = std::array<Row, 8>;

// Describes the rows of a device type. A row's index is also the index of its value, thresholds
// and alarm flag in the record, so the order of the rows here must follow the record. A type that
// no branch names, such as -1, leaves all eight rows unused.
Rows rows_of(int type) {
    Rows r{};
    // Fills rows 0 to count - 1 and numbers their captions from 1. The count must not exceed 8,
    // the size of the array.
    auto temperatures = [&](int count) {
        for (int i = 0; i < count; i++)
            r[static_cast<size_t>(i)] = {true, kTq421aTemperatureNumbered, i + 1, k_celsius, kTenths, true, kTenths};
    };
    // The caption numbers restart at 1 whatever the first row is: for type 8 the switches take
    // rows 2 and 3 but are numbered 1 and 2. The unit and the forms have no effect here, as
    // row_cells finishes a switch row before it would use them.
    auto switches = [&](int first, int count) {
        for (int i = 0; i < count; i++)
            r[static_cast<size_t>(first + i)] = {true, kTq421aSwitchNumbered, i + 1, k_celsius, kTenths, true, kTenths,
                                                 true};
    };
    // A row with a single caption: counter 0 keeps LoadString's text from being used as a format.
    auto plain = [&](size_t i, unsigned caption, const char *unit, Form value, bool thresholds, Form threshold = kTenths) {
        r[i] = {true, caption, 0, unit, value, thresholds, threshold};
    };
    // Both ranges start at a multiple of 32, so the remainder plus one is the number of
    // temperatures: type 3 and type 35 both give 4, and types 7 and 39 give the full 8.
    if ((type >= 0 && type <= 7) || (type >= 32 && type <= 39)) {
        temperatures(type % 32 + 1);
    } else if (type == 8) {
        temperatures(2);
        switches(2, 2);
    } else if (type == 9) {
        temperatures(4);
        switches(4, 4);
    } else if (type == 16 || type == 144) {
        // Type 144 differs from 16 in the temperature row alone, where the value and its
        // thresholds are both in hundredths. The two forms must change together, since row_cells
        // compares the raw numbers.
        const bool hi = type == 144;
        plain(0, kTq421aHumidityText, "%", kTenths, true);
        plain(1, kTq421aTemperatureText, k_celsius, hi ? kHundredths : kTenths, true, hi ? kHundredths : kTenths);
        plain(2, kTq421aDewPointText, k_celsius, kTenths, false);
        plain(3, kTq421aEnthalpyText, "kJ/kg", kTenths, false);
        plain(4, kTq421aMixingRatioText, "g/kg", kHundredths, false);
    } else if (type == 17) {
        plain(0, kTq421aTemperatureText, k_celsius, kTenths, true);
    } else if (type == 18) {
        // Whole units: a raw 270 is written as 270 degrees, with no decimal place.
        plain(0, kTq421aDirectionText, "\u00B0", kInteger, true, kInteger);
        plain(1, kTq421aSpeedText, "m/s", kTenths, true);
    } else if (type == 19) {
        plain(0, kTq421aParRadiationText, "umol/sm2", kInteger, true, kInteger);
    } else if (type == 20) {
        plain(0, kTq421aRadiationWm2Text, "W/m2", kTenths, true);
    } else if (type == 21) {
        plain(0, kTq421aRadiationKlxText, "klx", kTenths, true);
    } else if (type == 40) {
        plain(0, kTq421aHumidityText, "%", kTenths, true);
        plain(1, kTq421aTemperatureText, k_celsius, kTenths, true);
        plain(2, kTq421aPressureText, "hPa", kTenths, true);
        plain(3, kTq421aDewPointText, k_celsius, kTenths, false);
        plain(4, kTq421aEnthalpyText, "kJ/kg", kTenths, false);
        plain(5, kTq421aMixingRatioText, "g/kg", kHundredths, false);
    } else if (type >= 44 && type <= 47) {
        // The unit follows the parity of the type and the form follows its half of the range: 44
        // is hPa in tenths, 45 Pa in tenths, 46 hPa in whole units and 47 Pa in whole units.
        const bool hpa = type == 44 || type == 46;
        plain(0, kTq421aPressureText, hpa ? "hPa" : "Pa", type <= 45 ? kTenths : kInteger, true,
              type <= 45 ? kTenths : kInteger);
    }
    return r;
}

// Writes a raw record number with its translated unit. The form only says how the integer is to be
// read; no scaling is done before this point.
wxString format_value(int32_t value, const char *unit, Form form) {
    const wxString u = Tr(unit);
    switch (form) {
    case kInteger:
        return wxString::Format("%d %s", value, u);
    case kTenths:
        return LoggerTenths(value, u);
    case kHundredths:
        return LoggerHundredths(value, u);
    }
    // Reached only by a form outside the three cases above, which gives an empty text.
    return wxString();
}

// The device attached to a channel: its model and serial number.
wxString device_text(int type, unsigned serial) {
    // Stays null for a type that has no model here, which the end of the function tells apart. The
    // ranges match those of rows_of, so a type added there needs its model here too.
    const char *model = nullptr;
    if (type >= 0 && type <= 9) model = "TQ-404";
    else if (type >= 32 && type <= 39) model = "TQ-404E";
    else if (type == 16) model = "TQ-403";
    else if (type == 144) model = "TQ-403HI";
    else if (type == 17) model = "TQ-403T";
    else if (type == 18) model = "TQ-417";
    else if (type == 19) model = "TQ-604 PAR LITE";
    else if (type == 20 || type == 21) model = "TQ-603";
    else if (type == 40) model = "TQ-408";
    else if (type >= 44 && type <= 47) model = "TQ-409";
    if (model != nullptr) return wxString::Format("%s %s %u", model, LoadString(210), serial);
    // Only the explicit no-device type gets a text of its own; any other unlisted type leaves the
    // display blank.
    return type == k_tq421a_no_device ? LoadString(kTq421aNoDeviceText) : wxString();
}

// The text's CR LF pairs as three blanks, for a one-line tooltip.
wxString one_line(wxString text) {
    text.Replace("\r\n", "   ");
    return text;
}

// Appends four cells for each of the channel's eight rows, whether the row is used or not, so that
// no control of the grid is left without a cell. With type -1 no row is used and no measurement is
// read from the record.
void row_cells(std::vector<FormCell> &cells, int channel, int type, const Tq421aStatus &s) {
    const tq421a_config_t &c = s.Config();
    const Rows rows = rows_of(type);
    for (int i = 0; i < 8; i++) {
        const Tq421aRowIds ids = Tq421aRowControls(channel, i);
        const Row &row = rows[static_cast<size_t>(i)];
        // The caption is disabled together with the three displays, and the row's numbers in the
        // record are ignored.
        if (!row.used) {
            cells.push_back({.id = ids.caption, .enabled = false});
            for (int id : {ids.value, ids.lower, ids.upper}) cells.push_back({.id = id, .enabled = false});
            continue;
        }
        const wxString caption = row.counter != 0 ? wxString::Format(LoadString(row.caption), row.counter)
                                                  : LoadString(row.caption);
        cells.push_back({.id = ids.caption, .text = caption});
        const int32_t value = channel == 0 ? c.value_a[i] : c.value_b[i];
        const int16_t low = channel == 0 ? c.alarm_low_a[i] : c.alarm_low_b[i];
        const int16_t high = channel == 0 ? c.alarm_high_a[i] : c.alarm_high_b[i];
        const bool alarm_on = (channel == 0 ? c.alarm_flag_a[i] : c.alarm_flag_b[i]) != 0;
        // Every marker is no reading: a switch never shows one as a contact.
        const bool marker = Tq421aIsMarker(value);
        // A switch has a contact state in place of a number: above 0 is open, 0 or less is closed.
        // Its lower threshold holds a state too, and the upper one has no use.
        if (row.is_switch) {
            cells.push_back(
                {.id = ids.value,
                 .text = marker ? wxString() : LoadString(value > 0 ? kTq421aSwitchOpen : kTq421aSwitchClosed)});
            // The alarm is raised when the contact is in the state the threshold names: value 1
            // with threshold 1 are both open and raise it, value 0 with threshold 1 does not. A
            // marker is excluded first, because its number would otherwise count as a contact
            // state.
            cells.push_back({.id = ids.lower,
                             .text = LoadString(low > 0 ? kTq421aSwitchOpen : kTq421aSwitchClosed),
                             .enabled = alarm_on,
                             .alarm = !marker && (value > 0) == (low > 0)});
            cells.push_back({.id = ids.upper, .enabled = false});
            continue;
        }
        FormCell v{.id = ids.value};
        // The empty branch is deliberate in effect: no data leaves the display blank and without
        // an alarm, while the error markers below show a text and raise one. These tests must come
        // before the formatting, or a marker would be written as a measurement.
        if (value == k_tq421a_no_data) {
        } else if (value == k_tq421a_measure_error || value == k_tq421a_measure_error2) {
            v.text = LoadString(kTq421aMeasureError);
            v.alarm = true;
        } else if (value == k_tq421a_calibration_error) {
            v.text = LoadString(kTq421aCalibrationError);
            v.alarm = true;
        } else {
            v.text = format_value(value, row.unit, row.value);
        }
        cells.push_back(v);
        // The value is still shown for such a row; only its two threshold displays are disabled.
        if (!row.thresholds) {
            cells.push_back({.id = ids.lower, .enabled = false});
            cells.push_back({.id = ids.upper, .enabled = false});
            continue;
        }
        // The thresholds are written in either case; this only decides whether they may raise an
        // alarm.
        const bool set = Tq421aThresholdsSet(low, high);
        // Value and threshold are compared as raw numbers, which works because rows_of gives both
        // the same form wherever thresholds are shown. The limit itself is still within range:
        // with a lower threshold of 50, a value of 50 raises nothing and 49 does.
        cells.push_back({.id = ids.lower, .text = format_value(low, row.unit, row.threshold),
                         .alarm = !marker && set && value < int32_t{low}});
        cells.push_back({.id = ids.upper, .text = format_value(high, row.unit, row.threshold),
                         .alarm = !marker && set && value > int32_t{high}});
    }
}

// The displays that have content only when a mission is recorded or kept; otherwise they are
// disabled.
constexpr int k_mission_displays[] = {kTq421aDescription, kTq421aFullMode, kTq421aInterval, kTq421aFill};
// These labels follow the same condition but keep their layout texts.
constexpr int k_mission_labels[] = {kTq421aDescriptionLabel, kTq421aFullLabel, kTq421aIntervalLabel,
                                    kTq421aIntervalUnit, kTq421aFillLabel, kTq421aFillUnit};

}  // namespace

// Neither index can leave the table: a channel other than 0 reads as B, and the mask wraps the
// row, so that row 8 gives row 0.
Tq421aRowIds Tq421aRowControls(int channel, int row) { return k_tq421a_row_controls[channel == 0 ? 0 : 1][row & 7]; }

// Builds the list in stages: the general displays, the faults, the mission and last the two
// channels' rows. An unusable device returns early with its displays disabled, before any value of
// the record is shown.
std::vector<FormCell> Tq421aStatusCells(const Tq421aStatus &s, bool usable) {
    const tq421a_config_t &c = s.Config();
    std::vector<FormCell> cells;
    // These cells come first so that the cell lookup further down fills them in place instead of
    // adding a second cell for the same control.
    for (int id : {kTq421aVersion, kTq421aSerial, kTq421aName, kTq421aBattery, kTq421aState, kTq421aClock,
                   kTq421aDeviceA, kTq421aDeviceB})
        cells.push_back({.id = id, .enabled = usable});
    if (!usable) {
        for (int id : k_mission_displays) cells.push_back({.id = id, .enabled = false});
        // Type -1 matches no device, so the whole grid is disabled.
        row_cells(cells, 0, -1, s);
        row_cells(cells, 1, -1, s);
        return cells;
    }
    // The device's faults in place of the connection text; a weak battery
    // is shown by its own display.
    wxString faults;
    // Paired by index with fault_texts: a flag added or moved here needs its text at the same
    // position there.
    const Tq421aStateFlag fault_flags[] = {kTq421aRtcWriteError, kTq421aRtcReadError, kTq421aRtcPowerError,
                                           kTq421aEepromWriteError, kTq421aEepromReadError, kTq421aCpuTestError,
                                           kTq421aIicError};
    const unsigned fault_texts[] = {kTq421aRtcWriteErrorText,    kTq421aRtcReadErrorText,    kTq421aRtcPowerErrorText,
                                    kTq421aEepromWriteErrorText, kTq421aEepromReadErrorText, kTq421aCpuTestErrorText,
                                    kTq421aIicErrorText};
    for (size_t i = 0; i < std::size(fault_flags); i++)
        if (s.State(fault_flags[i])) faults += LoadString(fault_texts[i]) + " ";
    // Added even without a fault, with an empty text. Several faults follow one another on one
    // line, each ending in a blank.
    cells.push_back({.id = k_form_alert, .text = faults});

    // Finds the cell of a control or appends one. The reference points into the vector, and a
    // later append may move its elements, so use it at once and do not keep it.
    auto cell = [&](int id) -> FormCell & {
        for (FormCell &f : cells)
            if (f.id == id) return f;
        return cells.emplace_back(FormCell{.id = id});
    };
    // The record's text is in code page 1250. The display gets it wrapped to the line length, the
    // tooltip gets it whole on one line.
    const wxString name = FromCp1250(s.Name());
    cell(kTq421aName).text = CViewDeviceData::WrapText(name, k_tq421a_text_line);
    cell(kTq421aName).tooltip = wxString::Format(LoadString(kTq421aNameTextTip), one_line(name));
    cell(kTq421aSerial).text = wxString::Format("%u", s.Serial());
    // The version's parts are stored last part first: bytes 3, 2, 1 are written as 1.2.3.
    const uint8_t *v = s.r.head.version;
    cell(kTq421aVersion).text = wxString::Format("%s %d.%d.%d", "TQ421A", v[2], v[1], v[0]);
    const bool weak = s.State(kTq421aBatteryLow);
    cell(kTq421aBattery).text = LoadString(weak ? kLoggerBatteryWeak : kLoggerBatteryOk);
    cell(kTq421aBattery).alarm = weak;
    cell(kTq421aBattery).colour = k_green;
    wxString clock;
    FormatDateTime(clock, s.r.device_time, true);
    cell(kTq421aClock).text = clock + " ";
    // Any one of the three clock faults marks the time, which also appear by name among the faults
    // above.
    cell(kTq421aClock).alarm =
        s.State(kTq421aRtcWriteError) || s.State(kTq421aRtcReadError) || s.State(kTq421aRtcPowerError);

    const int state = s.MemoryState();
    const bool recording = state == k_logger_recording;
    // Replaces the group caption set in the layout. An empty memory also gets the last-mission
    // caption, although its displays are disabled below.
    cells.push_back(
        {.id = kTq421aMissionGroup, .text = LoadString(recording ? kLoggerCurrentMission : kLoggerLastMission)});
    cell(kTq421aState).text = LoadString(recording ? kLoggerRecordingOn : kLoggerRecordingOff);
    cell(kTq421aState).colour = recording ? k_green : k_red;
    // True for state 2, data kept, and state 3, recording; false for state 1, an empty memory.
    const bool mission = state == k_logger_kept || recording;
    // No text is given here, so keep_text is needed for the labels to hold on to the one from the
    // layout.
    for (int id : k_mission_labels) cells.push_back({.id = id, .enabled = mission, .keep_text = true});
    if (mission) {
        const wxString description = FromCp1250(s.Description());
        cells.push_back({.id = kTq421aDescription,
                         .text = CViewDeviceData::WrapText(description, k_tq421a_text_line),
                         .tooltip = wxString::Format(LoadString(kLoggerDescriptionTip), one_line(description))});
        cells.push_back({.id = kTq421aFullMode,
                         .text = LoadString(s.Option(kTq421aRollover) ? kLoggerFullOverwrite : kLoggerFullStop) + " "});
        cells.push_back({.id = kTq421aInterval, .text = wxString::Format("%d", c.interval_min)});
        cells.push_back({.id = kTq421aFill, .text = wxString::Format("%d", s.r.memory_percent)});
    } else {
        // Covers the same four displays that the branch above fills, so each has a cell either
        // way.
        for (int id : k_mission_displays) cells.push_back({.id = id, .enabled = false});
    }
    // word1 and word2 of the configuration are shown as the serial numbers of the devices on
    // channels A and B.
    cell(kTq421aDeviceA).text = device_text(c.type_a, c.word1);
    cell(kTq421aDeviceB).text = device_text(c.type_b, c.word2);
    row_cells(cells, 0, c.type_a, s);
    row_cells(cells, 1, c.type_b, s);
    return cells;
}

namespace {

using I = FormItem;

// The measurement grid: per channel a caption and three displays a row.
#define TQ421A_CHANNEL_ROW(channel, row)                                                                     \
    {.kind = I::kLabel, .id = k_tq421a_row_controls[channel][row].caption, .text = "                "},      \
        {.kind = I::kDisplay, .id = k_tq421a_row_controls[channel][row].value, .align = 2,                   \
         .tooltip = kTq421aValueTip, .alarm_tooltip = kTq421aValueAlarmTip},                                 \
        {.kind = I::kDisplay, .id = k_tq421a_row_controls[channel][row].lower, .align = 2,                   \
         .tooltip = kTq421aLowerTip, .alarm_tooltip = kTq421aLowerAlarmTip},                                 \
        {.kind = I::kDisplay, .id = k_tq421a_row_controls[channel][row].upper, .align = 2,                   \
         .tooltip = kTq421aUpperTip, .alarm_tooltip = kTq421aUpperAlarmTip}
// Gives eight items, four for channel A and then four for B, which is exactly one line of the
// eight-column grid.
#define TQ421A_ROW(row) TQ421A_CHANNEL_ROW(0, row), TQ421A_CHANNEL_ROW(1, row)

// The order of the items decides their place, as they carry no row or column. In the three-column
// mission group a kSpace takes the third column where a display has no unit; the measurement group
// starts with eight headings, followed by eight items per row. Leaving out an item would shift
// those after it.
constexpr FormItem k_layout[] = {
    {.kind = I::kGroup, .id = kTq421aGroupLogger, .text = N_("Rejestrator ZO-421V")},
    {.kind = I::kLabel, .text = N_("Nazwa:")},
    {.kind = I::kDisplay, .id = kTq421aName, .width = k_tq421a_text_line, .lines = 2, .tooltip = kTq421aNameTip},
    {.kind = I::kLabel, .text = N_("Wersja:")},
    {.kind = I::kDisplay, .id = kTq421aVersion, .width = k_tq421a_text_line, .tooltip = kTq421aVersionTip},
    {.kind = I::kLabel, .text = N_("Nr seryjny:")},
    {.kind = I::kDisplay, .id = kTq421aSerial, .width = k_tq421a_text_line, .tooltip = kTq421aSerialTip},
    {.kind = I::kGroup, .id = kTq421aGroupStatus, .text = N_("Status")},
    {.kind = I::kLabel, .text = N_("Bateria:")},
    {.kind = I::kDisplay, .id = kTq421aBattery, .width = k_tq421a_text_line, .tooltip = kTq421aBatteryTip},
    {.kind = I::kLabel, .text = N_("Aktualny stan:")},
    {.kind = I::kDisplay, .id = kTq421aState, .width = k_tq421a_text_line, .tooltip = kTq421aStateTip},
    {.kind = I::kLabel, .text = N_("Data i czas:")},
    {.kind = I::kDisplay,
     .id = kTq421aClock,
     .width = k_tq421a_text_line,
     .tooltip = kTq421aClockTip,
     .alarm_tooltip = kTq421aClockAlarmTip},
    {.kind = I::kLabel, .text = N_("Kanał A:")},
    {.kind = I::kDisplay, .id = kTq421aDeviceA, .width = k_tq421a_text_line},
    {.kind = I::kLabel, .text = N_("Kanał B:")},
    {.kind = I::kDisplay, .id = kTq421aDeviceB, .width = k_tq421a_text_line},
    {.kind = I::kGroup, .id = kTq421aMissionGroup, .text = N_("Aktualna rejestracja"), .columns = 3, .beside = true},
    {.kind = I::kLabel, .id = kTq421aDescriptionLabel, .text = N_("Opis:")},
    {.kind = I::kDisplay,
     .id = kTq421aDescription,
     .width = k_tq421a_text_line,
     .lines = 2,
     .tooltip = kTq421aDescriptionTip},
    {.kind = I::kSpace},
    {.kind = I::kLabel, .id = kTq421aFullLabel, .text = N_("Po zapełnieniu pamięci:")},
    {.kind = I::kDisplay, .id = kTq421aFullMode, .width = k_tq421a_text_line, .tooltip = kTq421aFullModeTip},
    {.kind = I::kSpace},
    {.kind = I::kLabel, .id = kTq421aIntervalLabel, .text = N_("Interwał rejestracji pomiarów:")},
    {.kind = I::kDisplay,
     .id = kTq421aInterval,
     .width = k_tq421a_text_line,
     .align = 2,
     .tooltip = kTq421aIntervalTip},
    {.kind = I::kLabel, .id = kTq421aIntervalUnit, .text = N_("min")},
    {.kind = I::kLabel, .id = kTq421aFillLabel, .text = N_("Zapełnienie pamięci:")},
    {.kind = I::kDisplay, .id = kTq421aFill, .width = k_tq421a_text_line, .align = 2, .tooltip = kTq421aFillTip},
    {.kind = I::kLabel, .id = kTq421aFillUnit, .text = "%"},
    {.kind = I::kGroup, .id = kTq421aGroupMeasures, .text = N_("Pomiary"), .columns = 8},
    {.kind = I::kLabel, .text = N_("Kanał A:")},
    {.kind = I::kLabel, .text = N_("wynik")},
    {.kind = I::kLabel, .text = N_("alarm dolny")},
    {.kind = I::kLabel, .text = N_("alarm górny")},
    {.kind = I::kLabel, .text = N_("Kanał B:")},
    {.kind = I::kLabel, .text = N_("wynik")},
    {.kind = I::kLabel, .text = N_("alarm dolny")},
    {.kind = I::kLabel, .text = N_("alarm górny")},
    TQ421A_ROW(0),
    TQ421A_ROW(1),
    TQ421A_ROW(2),
    TQ421A_ROW(3),
    TQ421A_ROW(4),
    TQ421A_ROW(5),
    TQ421A_ROW(6),
    TQ421A_ROW(7),
};

#undef TQ421A_ROW
#undef TQ421A_CHANNEL_ROW

}  // namespace

// LoggerLiveCells is given both steps as template arguments: the copy of the status record and the
// function that turns it into cells.
const FormWindow k_tq421a_status_window{.layout = k_layout,
                                        .cells = LoggerLiveCells<Tq421aStatus, Tq421aCopyStatus, Tq421aStatusCells>,
                                        .caption = kTq421aWindowCaption,
                                        .incompatible_message = kTq421aIncompatible,
                                        .alarm_text = 0xFF0000};
