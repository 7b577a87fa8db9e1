/*
 * Shows a TQ-217's status record as the cells of a status window. Tq217StatusCells turns one
 * record into a list of cells, and k_layout places labels and displays; the two meet only through
 * the control ids, so an id has to agree in both. k_tq217_status_window joins them with
 * Tq217CopyStatus, which supplies the record. The memory state decides which groups of cells get
 * values and which are greyed, and the variant decides whether the humidity rows are in sight.
 * Times are computed in 64 bits from the mission's start, its interval and its sample counts.
 */
#include "qvxcwin/devices/loggers/Tq217Window.h"

#include <algorithm>
#include <iterator>

#include <wx/colour.h>

#include "qvxcwin/devices/framework/CDeviceModel.h"
#include "qvxcwin/devices/framework/CViewDeviceData.h"
#include "common/cstr.h"
#include "qvxcwin/controls/FormatOptions.h"
#include "qvxcwin/controls/TextFormat.h"
#include "qvxcwin/devices/loggers/LoggerFamily.h"
#include "qvxcwin/devices/loggers/LoggerIds.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"
#include "qvxcwin/devices/common/StatusColours.h"
#include "qvxcwin/devices/common/UnitTexts.h"

namespace {

// Before the epoch's second year the device's clock or start time was
// never set.
constexpr int32_t k_time_valid_from = 365 * 24 * 60 * 60;
constexpr uint64_t k_minutes_a_day = 24 * 60;
constexpr uint32_t k_seconds_an_hour = 3600;
// The memory's use is shown in hundredths of a percent.
constexpr uint64_t k_use_scale = 100 * 100;

wxString date_time(int64_t time) {
    wxString text;
    FormatDateTime(text, time, true);
    return text;
}

// Picks the largest unit that is needed: 59 gives "59 min ", and 1505 gives "1 d 01 h 05 min ".
// Each form ends in a blank, like the other numeric cells.
wxString minutes_text(uint64_t m) {
    if (m < 60) return wxString::Format("%u min ", static_cast<unsigned>(m));
    if (m < k_minutes_a_day)
        return wxString::Format("%u h %02u min ", static_cast<unsigned>(m / 60), static_cast<unsigned>(m % 60));
    // The hours are reduced modulo 24 because the whole days are already printed.
    return wxString::Format("%u d %02u h %02u min ", static_cast<unsigned>(m / k_minutes_a_day),
                            static_cast<unsigned>(m / 60 % 24), static_cast<unsigned>(m % 60));
}

// Exactly 60 s still counts as seconds, and 61 s is the first value shown as minutes and seconds.
// 3725 s gives 1, 2 and 5. The three texts from the string table have to take one, two and three
// unsigned arguments in that order.
wxString countdown(uint32_t s) {
    if (s <= 60) return wxString::Format(LoadString(kTq217StartInSeconds), s);
    if (s < k_seconds_an_hour) return wxString::Format(LoadString(kTq217StartInMinutes), s / 60, s % 60);
    return wxString::Format(LoadString(kTq217StartInHours), s / k_seconds_an_hour, s / 60 % 60, s % 60);
}

// A measurement with the device's error codes.
FormCell measured(int id, int32_t value, bool calibration, const std::function<wxString(int32_t)> &show) {
    // Error codes are tested before show is called, since they would otherwise be formatted as
    // readings. The calibration code is tested only on request: humidity and temperature ask for
    // it, while dew point, mixing ratio and enthalpy do not.
    if (value == k_tq217_measure_error) return {.id = id, .text = LoadString(kTq217MeasureError), .alarm = true};
    if (calibration && value == k_tq217_calibration_error)
        return {.id = id, .text = LoadString(kTq217CalibrationError), .alarm = true};
    return {.id = id, .text = show(value)};
}

// The same fields that timing_cells fills. A new timing field belongs in both places, so that it
// also gets a cell when there is nothing to show.
constexpr int k_timing[] = {kTq217Start, kTq217End, kTq217Duration, kTq217Planned, kTq217FirstSince,
                            kTq217LastSince, kTq217CountSince, kTq217FirstHeld, kTq217LastHeld,
                            kTq217CountHeld, kTq217MemoryUse};
// The mission's settings, greyed together when the memory is empty.
constexpr int k_mission[] = {kTq217Description, kTq217Interval, kTq217FullMode, kTq217HiRes};
// Captions and values of the humidity rows, which are greyed, shown or hidden as one block. The
// captions are listed once more below because they need their text kept.
constexpr int k_humidity[] = {kTq217HumidityLabel, kTq217Humidity, kTq217RhLow, kTq217RhHigh,
                              kTq217DewPointLabel, kTq217DewPoint, kTq217MixingLabel, kTq217MixingRatio,
                              kTq217EnthalpyLabel, kTq217Enthalpy};
constexpr int k_humidity_captions[] = {kTq217HumidityLabel, kTq217DewPointLabel, kTq217MixingLabel,
                                       kTq217EnthalpyLabel};

// A row greyed, shown or hidden keeps its caption's text.
FormCell humidity_cell(int id, bool enabled, int shown) {
    // The cell carries no text of its own, so a caption has to be marked to keep the one from the
    // layout; a value field goes blank.
    const bool caption = std::find(std::begin(k_humidity_captions), std::end(k_humidity_captions), id) !=
                         std::end(k_humidity_captions);
    return {.id = id, .enabled = enabled, .keep_text = caption, .shown = shown};
}

// Fills two views of the same mission: the samples taken since the start, counted by record_count,
// and those still held in memory, counted by n. They differ once more samples were taken than the
// memory can hold. Called only for a kept or a recording memory.
void timing_cells(const Tq217Status &s, std::vector<FormCell> &cells) {
    const tq217_status_block_t &b = s.r.block;
    const uint32_t n = s.Records();
    // Has to come before the arithmetic below: with n at 0, n - 1 would wrap to 4294967295
    // intervals. A kept state reached through the start key can have no records.
    if (n == 0) {
        // Kept settings without a sample: nothing to date.
        for (int id : k_timing) cells.push_back({.id = id});
        return;
    }
    // Widened to 64 bits, so that adding many intervals to the start cannot wrap around.
    const uint64_t start = b.mission_start;
    const uint64_t rate_s = uint64_t{static_cast<uint32_t>(b.rate_min)} * 60;
    // Compared as signed, so a start of 0xFFFFFFFF becomes -1 and also counts as never set.
    const bool start_bad = static_cast<int32_t>(b.mission_start) < k_time_valid_from;
    // The id 0 is a placeholder; the lambda below copies the cell and gives each copy its real id,
    // because the start appears in several fields.
    const FormCell start_cell = start_bad ? FormCell{.id = 0, .text = LoadString(kTq217StartTimeError), .alarm = true}
                                          : FormCell{.id = 0, .text = date_time(static_cast<int64_t>(start))};
    auto at = [&](int id, const FormCell &like) {
        FormCell c = like;
        c.id = id;
        cells.push_back(c);
    };
    at(kTq217Start, start_cell);
    // Zero stands for a mission without a planned length: its end is shown as unknown and its
    // planned time as running until stopped.
    if (b.stop_delay != 0) {
        cells.push_back({.id = kTq217End,
                         .text = date_time(static_cast<int64_t>(
                             start + (uint64_t{static_cast<uint32_t>(b.stop_delay)} + n - 1) * rate_s))});
        cells.push_back({.id = kTq217Planned,
                         .text = wxString::Format("%u min ", static_cast<unsigned>(b.rate_min) *
                                                                 static_cast<unsigned>(b.stop_delay))});
    } else {
        cells.push_back({.id = kTq217End, .text = LoadString(kTq217EndUnknown)});
        cells.push_back({.id = kTq217Planned, .text = LoadString(kTq217UntilStopped)});
    }
    // n samples span n - 1 intervals: 7 samples at 10 min last "1 h 00 min ", and a single sample
    // lasts 0 min.
    cells.push_back({.id = kTq217Duration, .text = minutes_text(uint64_t{n - 1} * static_cast<uint32_t>(b.rate_min))});
    // Uses the unlimited count, so it dates the newest sample taken even if the memory was full
    // before it. The count is at least 1 here, because n is not 0.
    const uint64_t last_taken = start + (uint64_t{b.record_count} - 1) * rate_s;
    at(kTq217FirstSince, start_cell);
    cells.push_back({.id = kTq217LastSince, .text = date_time(static_cast<int64_t>(last_taken))});
    cells.push_back({.id = kTq217CountSince, .text = wxString::Format("%u ", b.record_count)});
    const uint64_t held = uint64_t{n - 1} * rate_s;
    // With overwriting, the held samples are the newest ones and the window ends at the last
    // taken; without it they are the oldest and the window begins at the start. For a capacity of
    // 21504, 21510 records and 1 min, overwriting holds minutes 6 to 21509 after the start,
    // stopping holds 0 to 21503.
    const uint64_t first = b.rollover != 0 ? last_taken - held : start;
    const uint64_t last = b.rollover != 0 ? last_taken : start + held;
    // The first held time shows the same start error instead of a date when the start was never
    // set.
    if (start_bad) at(kTq217FirstHeld, start_cell);
    else cells.push_back({.id = kTq217FirstHeld, .text = date_time(static_cast<int64_t>(first))});
    cells.push_back({.id = kTq217LastHeld, .text = date_time(static_cast<int64_t>(last))});
    cells.push_back({.id = kTq217CountHeld, .text = wxString::Format("%u ", n)});
    const uint32_t capacity = s.VariantRow().capacity;
    // Only a count beyond the capacity is reported as full; a count equal to it still shows 100.00
    // percent.
    if (b.record_count > capacity) {
        cells.push_back({.id = kTq217MemoryUse, .text = LoadString(kTq217MemoryFull), .alarm = true});
    } else {
        // Adding half the capacity rounds to the nearest hundredth: 5376 of 21504 records give
        // 2500, shown as 25.00 percent, and 2 records give 1, shown as 0.01. Each row of the
        // variant table has a capacity above 0, the unknown variant's included, so the division is
        // defined.
        const uint64_t use = (uint64_t{b.record_count} * k_use_scale + capacity / 2) / capacity;
        cells.push_back({.id = kTq217MemoryUse,
                         .text = FormatFixedPoint(static_cast<int32_t>(use), 2, "%", CSTR_FIXED_TRAIL_BLANK)});
    }
}

}  // namespace

// Builds the complete list for one refresh. Cells are appended group by group, and two later
// passes over the list set the visibility of cells already in it.
std::vector<FormCell> Tq217StatusCells(const Tq217Status &s, bool usable) {
    const tq217_status_block_t &b = s.r.block;
    std::vector<FormCell> cells;
    // Without a usable record none of its fields is read: the fields get empty, greyed cells and
    // the function returns before any formatting.
    if (!usable) {
        for (int id : {kTq217Version, kTq217Serial, kTq217Name, kTq217Battery, kTq217State, kTq217Clock,
                       kTq217Lifetime, kTq217Period, kTq217Temperature, kTq217TLow, kTq217THigh})
            cells.push_back({.id = id, .enabled = false});
        for (int id : k_timing) cells.push_back({.id = id, .enabled = false});
        for (int id : k_mission) cells.push_back({.id = id, .enabled = false});
        // The humidity rows stay in sight, greyed; the period goes.
        for (int id : k_humidity) cells.push_back(humidity_cell(id, false, 1));
        // The period's cell was added above with the default visibility, so it is changed
        // afterwards; its label follows with the same setting.
        for (FormCell &c : cells)
            if (c.id == kTq217Period) c.shown = 0;
        cells.push_back({.id = kTq217PeriodLabel, .enabled = false, .keep_text = true, .shown = 0});
        return cells;
    }
    // The display breaks the name into lines of k_tq217_text_line, while the tooltip carries it
    // unbroken.
    const wxString name = FromCp1250(s.Name());
    cells.push_back({.id = kTq217Name,
                     .text = CViewDeviceData::WrapText(name, k_tq217_text_line),
                     .tooltip = wxString::Format(LoadString(kTq217NameTextTip), name)});
    cells.push_back({.id = kTq217Serial, .text = wxString::Format("%u", s.Serial())});
    cells.push_back({.id = kTq217Version, .text = wxString::Format("%s H%uS%u", s.VariantRow().model,
                                                                   s.r.head.hardware_version, s.r.head.software_version)});
    // Battery: s3 bit 4 very weak, bit 3 weak.
    const bool very_weak = b.s3_bit4 != 0, weak = b.s3_bit3 != 0;
    // Very weak wins when both bits are set, and either bit raises the alarm.
    cells.push_back({.id = kTq217Battery,
                     .text = very_weak ? LoadString(kTq217BatteryVeryWeak)
                                       : LoadString(weak ? kLoggerBatteryWeak : kLoggerBatteryOk),
                     .alarm = very_weak || weak,
                     .colour = k_green});
    // An unset clock is recognised by its early date, again compared as signed, or by the device's
    // own flag. The date is shown in either case and only marked.
    const bool clock_error = static_cast<int32_t>(s.r.device_time) < k_time_valid_from || b.s2_bit4 != 0;
    cells.push_back({.id = kTq217Clock, .text = date_time(s.r.device_time) + " ", .alarm = clock_error});
    cells.push_back({.id = kTq217Lifetime, .text = wxString::Format("%u ", b.mission_value)});
    // Devices with hardware 1 and software up to 5 have no measuring period; label and value
    // disappear together, so that no lone caption stays behind.
    const bool period = s.HasMeasureRate();
    cells.push_back({.id = kTq217PeriodLabel, .enabled = period, .keep_text = true, .shown = period ? 1 : 0});
    cells.push_back({.id = kTq217Period, .text = period ? wxString::Format("%u sec ", static_cast<unsigned>(b.interval_s))
                                                         : wxString(),
                     .enabled = period,
                     .shown = period ? 1 : 0});

    const int state = s.MemoryState();
    // Depends on the numbering of the states: recording, waiting for the key (4) and delayed (5)
    // have to stay above empty and kept, or the group gets the wrong heading.
    const bool current = state >= k_logger_recording;
    cells.push_back(
        {.id = kTq217MissionGroup, .text = LoadString(current ? kLoggerCurrentMission : kLoggerLastMission)});
    FormCell state_cell{.id = kTq217State};
    if (state == k_logger_recording) {
        state_cell.text = LoadString(kLoggerRecordingOn);
        state_cell.colour = k_green;
    } else if (state == k_tq217_key_wait) {
        state_cell.text = LoadString(kTq217KeyWait);
        state_cell.colour = k_blue;
    } else if (state == k_tq217_delayed) {
        // The delay is in whole minutes, and the current minute is partly over: a delay of 2 at 15
        // seconds past the minute leaves 3 * 60 - 15 = 165 s, shown as 2 minutes 45 seconds.
        const int64_t s_left = (int64_t{b.start_delay} + 1) * 60 - int64_t{s.r.device_time % 60};
        // Limited to 0 before the cast, as a negative rest would turn into a huge unsigned
        // countdown.
        state_cell.text = countdown(static_cast<uint32_t>(std::max<int64_t>(s_left, 0)));
        state_cell.colour = k_blue;
    } else {
        // Reached by the kept and the empty state, neither of which has a mission under way.
        state_cell.text = LoadString(kLoggerRecordingOff);
        state_cell.colour = k_red;
    }
    cells.push_back(state_cell);

    // Only these two states can have samples to date; while the logger waits for its key or its
    // delay, the timing fields stay greyed.
    const bool timing = state == k_logger_kept || state == k_logger_recording;
    if (timing) timing_cells(s, cells);
    else
        for (int id : k_timing) cells.push_back({.id = id, .enabled = false});
    // The settings are shown in more states than the timing: a mission that still waits for its
    // key or delay is already configured, though it has no samples.
    const bool mission = state != k_logger_empty;
    if (mission) {
        const wxString description = FromCp1250(s.Description());
        cells.push_back({.id = kTq217Description,
                         .text = CViewDeviceData::WrapText(description, k_tq217_text_line),
                         .tooltip = wxString::Format(LoadString(kLoggerDescriptionTip), description)});
        cells.push_back({.id = kTq217Interval, .text = wxString::Format("%u min ", static_cast<unsigned>(b.rate_min))});
        cells.push_back(
            {.id = kTq217FullMode, .text = LoadString(b.rollover != 0 ? kLoggerFullOverwrite : kLoggerFullStop)});
        // A device without the feature gets a greyed, empty field and not a "no", which would
        // suggest that the setting could be switched on.
        if (s.HasHighResolution())
            cells.push_back({.id = kTq217HiRes, .text = LoadString(b.high_resolution != 0 ? kTq217Yes : kTq217No)});
        else
            cells.push_back({.id = kTq217HiRes, .enabled = false});
    } else {
        for (int id : k_mission) cells.push_back({.id = id, .enabled = false});
    }

    // Measurements: the humidity rows for the humidity variants only.
    if (s.HasHumidity()) {
        const wxString percent = "%";
        cells.push_back(measured(kTq217Humidity, b.humidity, true, [&](int32_t v) { return LoggerTenths(v, percent); }));
        // The alarm marks on the limits come from the device's status bits; the reading is not
        // compared with the limits here.
        cells.push_back({.id = kTq217RhLow, .text = LoggerTenths(b.rh_low, percent), .alarm = b.s3_bit7 != 0});
        cells.push_back({.id = kTq217RhHigh, .text = LoggerTenths(b.rh_high, percent), .alarm = b.s3_bit0 != 0});
        cells.push_back(measured(kTq217DewPoint, b.dew_point, false, [](int32_t v) { return LoggerTenths(v, wxString::FromUTF8(k_celsius)); }));
        // The mixing ratio is in hundredths, unlike the tenths of the other measurements.
        cells.push_back(measured(kTq217MixingRatio, b.mixing_ratio, false, [](int32_t v) { return LoggerHundredths(v, "g/kg"); }));
        cells.push_back(measured(kTq217Enthalpy, b.enthalpy, false, [](int32_t v) { return LoggerTenths(v, "kJ/kg"); }));
        // These cells are pushed without a text, so keep_text is needed for the captions to
        // survive.
        for (int id : k_humidity_captions) cells.push_back({.id = id, .keep_text = true});
        // The cells above leave the visibility at its default; this pass sets it for the whole
        // block, the counterpart of the temperature variants' 0 below.
        for (FormCell &c : cells)
            if (std::find(std::begin(k_humidity), std::end(k_humidity), c.id) != std::end(k_humidity)) c.shown = 1;
    } else if (s.Variant() >= 3 && s.Variant() <= 6) {
        // Hides captions and values alike. A variant outside 1 to 6 takes neither branch and gets
        // no humidity cells at all.
        for (int id : k_humidity) cells.push_back(humidity_cell(id, false, 0));
    }
    const Tq217Variant &v = s.VariantRow();
    // The two range codes are no readings, and measured does not know them, so they are handled
    // first. The text gives the variant's own limit behind a sign: variant 1 has t_max 850 in
    // tenths, so above the range it shows 85.0 degrees after "> ".
    if (b.temperature == k_tq217_above_range)
        cells.push_back({.id = kTq217Temperature, .text = LoggerTenths(v.t_max, wxString::FromUTF8(k_celsius), "> "), .alarm = true});
    else if (b.temperature == k_tq217_below_range)
        cells.push_back({.id = kTq217Temperature, .text = LoggerTenths(v.t_min, wxString::FromUTF8(k_celsius), "< "), .alarm = true});
    else
        cells.push_back(measured(kTq217Temperature, b.temperature, true, [](int32_t t) { return LoggerTenths(t, wxString::FromUTF8(k_celsius)); }));
    // As with humidity, the limit fields are marked by the device's own alarm bits.
    cells.push_back({.id = kTq217TLow, .text = LoggerTenths(b.t_low, wxString::FromUTF8(k_celsius)), .alarm = b.s3_bit2 != 0});
    cells.push_back({.id = kTq217THigh, .text = LoggerTenths(b.t_high, wxString::FromUTF8(k_celsius)), .alarm = b.s3_bit1 != 0});
    return cells;
}

namespace {

using I = FormItem;
// The order of the entries is the order on the window. Entries with an id can be changed by a cell
// of the same id; labels without one stay fixed. The mission group's text is only a start value,
// as each usable record replaces it. The measurements fill a grid of four columns: caption,
// result, low and high alarm. Each kSpace holds a place there, so the dew point, mixing ratio and
// enthalpy rows need two of them for the limits they do not have; leaving one out would shift all
// later fields.
constexpr FormItem k_layout[] = {
    {.kind = I::kGroup, .id = kTq217GroupLogger, .text = N_("Rejestrator TQ-217")},
    {.kind = I::kLabel, .text = N_("Nazwa:")},
    {.kind = I::kDisplay, .id = kTq217Name, .width = k_tq217_text_line, .lines = 2, .tooltip = kTq217NameTip},
    {.kind = I::kLabel, .text = N_("Nr seryjny:")},
    {.kind = I::kDisplay, .id = kTq217Serial, .width = k_tq217_text_line, .tooltip = kTq217SerialTip},
    {.kind = I::kLabel, .text = N_("Wersja:")},
    {.kind = I::kDisplay, .id = kTq217Version, .width = k_tq217_text_line, .tooltip = kTq217VersionTip},
    {.kind = I::kGroup, .id = kTq217GroupStatus, .text = N_("Status")},
    {.kind = I::kLabel, .text = N_("Bateria:")},
    {.kind = I::kDisplay, .id = kTq217Battery, .width = k_tq217_text_line, .tooltip = kTq217BatteryTip},
    {.kind = I::kLabel, .text = N_("Stan:")},
    {.kind = I::kDisplay, .id = kTq217State, .width = k_tq217_text_line, .tooltip = kTq217StateTip},
    {.kind = I::kLabel, .text = N_("Data i czas:")},
    {.kind = I::kDisplay,
     .id = kTq217Clock,
     .width = k_tq217_text_line,
     .tooltip = kTq217ClockTip,
     .alarm_tooltip = kTq217ClockAlarmTip},
    {.kind = I::kLabel, .text = N_("Liczba próbek:")},
    {.kind = I::kDisplay, .id = kTq217Lifetime, .width = k_tq217_text_line, .align = 2, .tooltip = kTq217LifetimeTip},
    {.kind = I::kLabel, .id = kTq217PeriodLabel, .text = N_("Okres pomiaru:")},
    {.kind = I::kDisplay, .id = kTq217Period, .width = k_tq217_text_line, .align = 2, .tooltip = kTq217PeriodTip},
    {.kind = I::kGroup, .id = kTq217MissionGroup, .text = N_("Ostatnia rejestracja"), .beside = true},
    {.kind = I::kLabel, .text = N_("Opis misji:")},
    {.kind = I::kDisplay,
     .id = kTq217Description,
     .width = k_tq217_text_line,
     .lines = 2,
     .tooltip = kTq217DescriptionTip},
    {.kind = I::kLabel, .text = N_("Start:")},
    {.kind = I::kDisplay, .id = kTq217Start, .width = k_tq217_text_line, .tooltip = kTq217StartTip},
    {.kind = I::kLabel, .text = N_("Koniec:")},
    {.kind = I::kDisplay, .id = kTq217End, .width = k_tq217_text_line, .tooltip = kTq217EndTip},
    {.kind = I::kLabel, .text = N_("Czas trwania:")},
    {.kind = I::kDisplay, .id = kTq217Duration, .width = k_tq217_text_line, .align = 2, .tooltip = kTq217DurationTip},
    {.kind = I::kLabel, .text = N_("Zaplanowany czas:")},
    {.kind = I::kDisplay, .id = kTq217Planned, .width = k_tq217_text_line, .align = 2, .tooltip = kTq217PlannedTip},
    {.kind = I::kLabel, .text = N_("Interwał:")},
    {.kind = I::kDisplay, .id = kTq217Interval, .width = k_tq217_text_line, .align = 2, .tooltip = kTq217IntervalTip},
    {.kind = I::kLabel, .text = N_("Po zapełnieniu pamięci:")},
    {.kind = I::kDisplay, .id = kTq217FullMode, .width = k_tq217_text_line, .tooltip = kTq217FullModeTip},
    {.kind = I::kLabel, .text = N_("Wysoka rozdzielczość:")},
    {.kind = I::kDisplay, .id = kTq217HiRes, .width = k_tq217_text_line, .tooltip = kTq217HiResTip},
    {.kind = I::kLabel,
     .id = kTq217HistogramLabel,
     .text = N_("Histogram (bezpośrednio z rejestratora)"),
     .bold = true},
    {.kind = I::kSpace},
    {.kind = I::kLabel, .text = N_("Pierwsza próbka:")},
    {.kind = I::kDisplay, .id = kTq217FirstSince, .width = k_tq217_text_line},
    {.kind = I::kLabel, .text = N_("Ostatnia próbka:")},
    {.kind = I::kDisplay, .id = kTq217LastSince, .width = k_tq217_text_line},
    {.kind = I::kLabel, .text = N_("Liczba próbek:")},
    {.kind = I::kDisplay, .id = kTq217CountSince, .width = k_tq217_text_line, .align = 2},
    {.kind = I::kLabel, .id = kTq217HistoryLabel, .text = N_("Historia"), .bold = true},
    {.kind = I::kSpace},
    {.kind = I::kLabel, .text = N_("Pierwsza próbka:")},
    {.kind = I::kDisplay, .id = kTq217FirstHeld, .width = k_tq217_text_line},
    {.kind = I::kLabel, .text = N_("Ostatnia próbka:")},
    {.kind = I::kDisplay, .id = kTq217LastHeld, .width = k_tq217_text_line},
    {.kind = I::kLabel, .text = N_("Liczba próbek:")},
    {.kind = I::kDisplay, .id = kTq217CountHeld, .width = k_tq217_text_line, .align = 2},
    {.kind = I::kLabel, .text = N_("Zajętość pamięci:")},
    {.kind = I::kDisplay, .id = kTq217MemoryUse, .width = k_tq217_text_line, .align = 2, .tooltip = kTq217MemoryUseTip},
    {.kind = I::kGroup, .id = kTq217GroupMeasures, .text = N_("Pomiary"), .columns = 4},
    {.kind = I::kSpace},
    {.kind = I::kLabel, .text = N_("wynik")},
    {.kind = I::kLabel, .text = N_("alarm dolny")},
    {.kind = I::kLabel, .text = N_("alarm górny")},
    {.kind = I::kLabel, .text = N_("Temperatura:")},
    {.kind = I::kDisplay,
     .id = kTq217Temperature,
     .align = 2,
     .tooltip = kTq217TemperatureTip,
     .alarm_tooltip = kTq217TemperatureAlarmTip},
    {.kind = I::kDisplay, .id = kTq217TLow, .align = 2, .tooltip = kTq217TLowTip, .alarm_tooltip = kTq217TLowAlarmTip},
    {.kind = I::kDisplay,
     .id = kTq217THigh,
     .align = 2,
     .tooltip = kTq217THighTip,
     .alarm_tooltip = kTq217THighAlarmTip},
    {.kind = I::kLabel, .id = kTq217HumidityLabel, .text = N_("Wilgotność:")},
    {.kind = I::kDisplay,
     .id = kTq217Humidity,
     .align = 2,
     .tooltip = kTq217HumidityTip,
     .alarm_tooltip = kTq217HumidityAlarmTip},
    {.kind = I::kDisplay,
     .id = kTq217RhLow,
     .align = 2,
     .tooltip = kTq217RhLowTip,
     .alarm_tooltip = kTq217RhLowAlarmTip},
    {.kind = I::kDisplay,
     .id = kTq217RhHigh,
     .align = 2,
     .tooltip = kTq217RhHighTip,
     .alarm_tooltip = kTq217RhHighAlarmTip},
    {.kind = I::kLabel, .id = kTq217DewPointLabel, .text = N_("T punktu rosy:")},
    {.kind = I::kDisplay,
     .id = kTq217DewPoint,
     .align = 2,
     .tooltip = kTq217DewPointTip,
     .alarm_tooltip = kTq217DewPointAlarmTip},
    {.kind = I::kSpace},
    {.kind = I::kSpace},
    {.kind = I::kLabel, .id = kTq217MixingLabel, .text = N_("Masa wilgoci:")},
    {.kind = I::kDisplay,
     .id = kTq217MixingRatio,
     .align = 2,
     .tooltip = kTq217MixingRatioTip,
     .alarm_tooltip = kTq217MixingRatioAlarmTip},
    {.kind = I::kSpace},
    {.kind = I::kSpace},
    {.kind = I::kLabel, .id = kTq217EnthalpyLabel, .text = N_("Entalpia:")},
    {.kind = I::kDisplay,
     .id = kTq217Enthalpy,
     .align = 2,
     .tooltip = kTq217EnthalpyTip,
     .alarm_tooltip = kTq217EnthalpyAlarmTip},
};

}  // namespace

// Ties the parts together: the template gets the function that copies the record and the one that
// turns it into cells, so both have to work on the same Tq217Status type. Layout and cells have to
// be changed in step, because a display without a matching cell gets no value from here.
const FormWindow k_tq217_status_window{.layout = k_layout,
                                       .cells = LoggerLiveCells<Tq217Status, Tq217CopyStatus, Tq217StatusCells>,
                                       .caption = kTq217WindowCaption,
                                       .incompatible_message = kTq217Incompatible,
                                       .alarm_text = 0xFF0000};
