// The fourteen time-range presets of the analysis dialogs and how each
// turns into a "from" and a "to" shown in the dialogs' pickers.
#pragma once

#include <cstdint>

enum TimeRangePreset {
    kPresetAll = 0,          // "wszystko"
    kPresetFromTo = 1,       // "od ... do ..."
    kPresetToOnly = 2,       // "od początku do ..."
    kPresetFromOnly = 3,     // "od .. do końca"
    kPresetLastHour = 4,
    kPresetLast6Hours = 5,
    kPresetLast12Hours = 6,
    kPresetLastDay = 7,
    kPresetLast7Days = 8,
    kPresetLastWeek = 9,     // the last full week, Monday to Monday
    kPresetLast4Weeks = 10,
    kPresetLastMonth = 11,   // the last full month
    kPresetToday = 12,
    kPresetYesterday = 13,
    kPresetCount = 14,
};

// String-table number of a preset's text, in combo order.
unsigned TimeRangePresetText(int preset);

// Which pickers a preset lets the user change.
bool PresetEnablesFrom(int preset);
bool PresetEnablesTo(int preset);

// How a dialog fills presets 0 to 3 and indexes outside the table.
enum class PresetRule {
    Requested,  // calculation and report: the requested range (outside: available)
    Mixed,      // graph and histogram settings: available, requested or one of each
    Available,  // time range: always the available range
};

struct TimeRange {
    int64_t from = 0;
    int64_t to = 0;
};

// The range of a preset at the present `now` (local calendar). Calendar
// presets step days from noon; "today" and "yesterday" last 86,400 s from
// midnight whatever daylight saving does that day.
TimeRange ApplyTimeRangePreset(int preset, PresetRule rule, const TimeRange &available,
                               const TimeRange &requested, int64_t now);
