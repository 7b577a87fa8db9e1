/*
 * Turns a preset's index and the present time into a range, and tells which pickers the preset
 * opens. Presets of a fixed length come from a table of seconds counted back from now; the
 * calendar ones go through the local calendar. When a calendar conversion fails, the caller gets
 * the available range.
 */
#include "qvxcwin/logdata/TimeRangePreset.h"

#include <ctime>

#include "common/sys.h"
#include "common/time_calendar.h"

namespace {

// Indexed by the preset's value, so the order must follow the enum: kPresetLast7Days (8) gives
// 1963.
const unsigned kTexts[kPresetCount] = {1412, 1413, 1414, 1415, 1416, 1417, 1418,
                                       1419, 1963, 1422, 1423, 1964, 1420, 1421};

// 00:00 of the local date of t; false when the calendar cannot say.
bool midnight_of(int64_t t, int64_t *out) {
    struct tm f;
    if (time_localtime(&f, &t) != 0) return false;
    int64_t m = time_make_local(f.tm_year + 1900, f.tm_mon + 1, f.tm_mday, 0, 0, 0);
    if (m == -1) return false;
    *out = m;
    return true;
}

// The length of each preset that ends now, in plain seconds (0: another kind).
const int64_t kRecentSeconds[kPresetCount] = {0, 0, 0, 0, 3600, 6 * 3600, 12 * 3600, 86400, 7 * 86400,
                                              0, 28 * 86400, 0, 0, 0};

}  // namespace

unsigned TimeRangePresetText(int preset) {
    return preset >= 0 && preset < kPresetCount ? kTexts[preset] : 0;
}

bool PresetEnablesFrom(int preset) { return preset == kPresetFromTo || preset == kPresetFromOnly; }

bool PresetEnablesTo(int preset) { return preset == kPresetFromTo || preset == kPresetToOnly; }

TimeRange ApplyTimeRangePreset(int preset, PresetRule rule, const TimeRange &available,
                               const TimeRange &requested, int64_t now) {
    TimeRange r = available;
    // The bounds are tested before the table is read. Preset 5 at now = 100000 gives 78400 to
    // 100000.
    if (preset >= 0 && preset < kPresetCount && kRecentSeconds[preset] != 0) return {now - kRecentSeconds[preset], now};
    switch (preset) {
    case kPresetAll:
    case kPresetFromTo:
    case kPresetToOnly:
    case kPresetFromOnly:
        if (rule == PresetRule::Requested) {
            r = requested;
        } else if (rule == PresetRule::Mixed) {
            // The ends taken from the request are those whose pickers the preset opens; the other
            // end stays as available.
            if (preset == kPresetFromTo || preset == kPresetFromOnly) r.from = requested.from;
            if (preset == kPresetFromTo || preset == kPresetToOnly) r.to = requested.to;
        }
        return r;
    case kPresetLastWeek: {
        struct tm f;
        int64_t noon = -1;
        int weekday = 0;
        if (time_localtime(&f, &now) == 0) {
            noon = time_make_local(f.tm_year + 1900, f.tm_mon + 1, f.tm_mday, 12, 0, 0);
            // Monday 0 ... Sunday 6.
            weekday = (f.tm_wday + 6) % 7;
        }
        if (noon == -1) return r;
        // Counting from noon leaves room for a clock change: an hour's shift still lands on the
        // right date. On a Wednesday weekday is 2, so this goes back 172800 s.
        int64_t monday = noon - int64_t{weekday} * 86400;
        TimeRange w;
        if (!midnight_of(monday, &w.to) || !midnight_of(monday - 7 * 86400, &w.from)) return r;
        return w;
    }
    case kPresetLastMonth: {
        struct tm f;
        if (time_localtime(&f, &now) != 0) return r;
        TimeRange m;
        m.to = time_make_local(f.tm_year + 1900, f.tm_mon + 1, 1, 0, 0, 0);
        if (m.to == -1) return r;
        // Fourteen days before the 1st falls in the previous month whatever its length: 1 March
        // leads to mid-February.
        int64_t back = m.to - 14 * 86400;
        if (time_localtime(&f, &back) != 0) return r;
        m.from = time_make_local(f.tm_year + 1900, f.tm_mon + 1, 1, 0, 0, 0);
        if (m.from == -1) return r;
        return m;
    }
    case kPresetToday:
    case kPresetYesterday: {
        TimeRange d;
        if (!midnight_of(preset == kPresetToday ? now : now - 86400, &d.from)) return r;
        d.to = d.from + 86400;
        return d;
    }
    default:
        return r;
    }
}
