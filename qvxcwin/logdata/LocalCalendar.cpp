/*
 * Converts times to local fields and back while asking the system as seldom as it can. A stretch
 * of times with one offset and the fields of one local hour are kept between calls; Hour answers
 * from them, and NewHour renews them when a time falls outside. Fields adds minutes and seconds to
 * that hour, and Make tests its guesses through Fields before it turns to mktime. Since every call
 * may change this shared state, an object must not be used from two threads at once without a
 * lock.
 */
#include "qvxcwin/logdata/LocalCalendar.h"

#include <initializer_list>

namespace {

// Rounds down for times before 1970: -1 by 86400 gives -1, where plain division gives 0 and would
// merge two days.
int64_t floor_div(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// Civil date of a day count since 1970-01-01 (proleptic Gregorian).
void civil_from_days(int64_t z, int *year, int *month, int *day) {
    // Counts from 1 March of year 0, so that a leap day falls at the end of a year. Day 0 becomes
    // day 306 of a year begun in March, which is 1 January 1970.
    z += 719468;
    int64_t era = floor_div(z, 146097);
    int64_t doe = z - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    *day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    *month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    *year = static_cast<int>(yoe + era * 400 + (*month <= 2));
}

// Day count since 1970-01-01 of a civil date (month 1-12).
int64_t days_from_civil(int64_t y, int m, int d) {
    // January and February belong to the year begun the March before. A day past the month's end
    // runs on into the next month, which Make notices by comparing the day.
    y -= m <= 2;
    int64_t era = floor_div(y, 400);
    int64_t yoe = y - era * 400;
    int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

bool is_leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

}  // namespace

bool LocalCalendar::Fields(int64_t t, struct tm *out) {
    uint64_t serial = 0;
    const struct tm *hour = Hour(t, &serial);
    if (hour == nullptr) return false;
    *out = *hour;
    // The scratch fields come straight from the system with minutes and seconds in place; the
    // cached offset does not apply to them.
    if (hour == &scratch_) return true;
    const int64_t in_hour = t + offset_ - local_hour_ * 3600;
    out->tm_min = static_cast<int>(in_hour / 60);
    out->tm_sec = static_cast<int>(in_hour % 60);
    return true;
}

// Whether the zone keeps one offset from first to last (at most one change
// of offset falls within a day); if so it becomes the current one.
bool LocalCalendar::Uniform(int64_t first, int64_t last) {
    // Compares the two ends alone. On failure the cached state is untouched, so the caller can try
    // a shorter stretch.
    time_t a = static_cast<time_t>(first);
    time_t b = static_cast<time_t>(last);
    struct tm ta;
    struct tm tb;
    if (localtime_r(&a, &ta) == nullptr || localtime_r(&b, &tb) == nullptr) return false;
    if (ta.tm_gmtoff != tb.tm_gmtoff || ta.tm_isdst != tb.tm_isdst) return false;
    // When clocks go back, the same local hour number comes again under another offset. Without
    // this reset the old fields and flag would be taken for the new ones.
    if (ta.tm_gmtoff != offset_ || ta.tm_isdst != isdst_) local_hour_ = INT64_MIN;
    offset_ = ta.tm_gmtoff;
    isdst_ = ta.tm_isdst;
    start_ = first;
    end_ = last;
    return true;
}

const struct tm *LocalCalendar::NewHour(int64_t t, uint64_t *serial) {
    if (t < start_ || t > end_) {
        // Days and hours are cut in UTC, whatever the zone. The day is tried first because it
        // spares the most lookups.
        int64_t day = floor_div(t, 86400) * 86400;
        int64_t hour = floor_div(t, 3600) * 3600;
        if (!Uniform(day, day + 86399) && !Uniform(hour, hour + 3599)) {
            // An hour with a change of offset: the system's fields, each time.
            time_t tt = static_cast<time_t>(t);
            // An empty stretch sends the next call here again and makes HourSpan empty. The new
            // serial tells callers that the fields may differ.
            start_ = 1;
            end_ = 0;
            local_hour_ = INT64_MIN;
            *serial = ++serial_;
            return localtime_r(&tt, &scratch_) != nullptr ? &scratch_ : nullptr;
        }
    }
    const int64_t local = t + offset_;
    const int64_t local_hour = floor_div(local, 3600);
    // A new stretch may begin inside a local hour, as UTC midnight does at 05:30 with an offset of
    // 19800; fields and serial then stay as they are.
    if (local_hour != local_hour_) {
        const int64_t days = floor_div(local, 86400);
        int year = 0;
        int month = 0;
        int day = 0;
        civil_from_days(days, &year, &month, &day);
        static const int before[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
        fields_ = {};
        fields_.tm_year = year - 1900;
        fields_.tm_mon = month - 1;
        fields_.tm_mday = day;
        fields_.tm_hour = static_cast<int>(local_hour - days * 24);
        // Day 0 was a Thursday, hence the 4; the floor keeps days before 1970 within 0 to 6.
        fields_.tm_wday = static_cast<int>(days + 4 - floor_div(days + 4, 7) * 7);
        fields_.tm_yday = before[month - 1] + day - 1 + (month > 2 && is_leap(year));
        fields_.tm_isdst = isdst_;
        fields_.tm_gmtoff = offset_;
        local_hour_ = local_hour;
        serial_++;
    }
    *serial = serial_;
    return &fields_;
}

int64_t LocalCalendar::Make(const struct tm &f, int isdst) {
    // The usual case without the system: the fields read with an offset the
    // zone has at that very time, under the flag asked for.
    if (f.tm_mon >= 0 && f.tm_mon < 12 && f.tm_mday >= 1 && f.tm_mday <= 31 && f.tm_hour >= 0 &&
        f.tm_hour < 24 && f.tm_min >= 0 && f.tm_min < 60 && f.tm_sec >= 0 && f.tm_sec < 60) {
        const int64_t local = days_from_civil(int64_t{f.tm_year} + 1900, f.tm_mon + 1, f.tm_mday) * 86400 +
                              f.tm_hour * 3600 + f.tm_min * 60 + f.tm_sec;
        // The three offsets are copied before the loop, so Fields may change offset_ meanwhile. A
        // guess counts only if it reads back with the same offset, flag, day, hour and minute; in
        // an hour that occurs twice, the flag thus picks the right one.
        for (long offset : {offset_, offset_ + 3600, offset_ - 3600}) {
            struct tm check;
            if (Fields(local - offset, &check) && check.tm_gmtoff == offset && check.tm_isdst == isdst &&
                check.tm_mday == f.tm_mday && check.tm_hour == f.tm_hour && check.tm_min == f.tm_min) {
                return local - offset;
            }
        }
    }
    struct tm made = f;
    made.tm_isdst = isdst;
    time_t t = mktime(&made);
    // mktime shifts the fields when the flag does not hold at that time, and a changed day, hour
    // or minute reveals it.
    if (t == static_cast<time_t>(-1) || made.tm_hour != f.tm_hour || made.tm_mday != f.tm_mday ||
        made.tm_min != f.tm_min) {
        // Starts again from the caller's fields, since mktime has rewritten the copy.
        made = f;
        made.tm_isdst = -1;
        t = mktime(&made);
    }
    return t == static_cast<time_t>(-1) ? -1 : static_cast<int64_t>(t);
}
