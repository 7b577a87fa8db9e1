#include "qvxcwin/logdata/LocalCalendar.h"

namespace {

int64_t floor_div(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// Civil date of a day count since 1970-01-01 (proleptic Gregorian).
void civil_from_days(int64_t z, int *year, int *month, int *day) {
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

bool is_leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

}  // namespace

bool LocalCalendar::Fields(int64_t t, struct tm *out) {
    int64_t hour = floor_div(t, 3600);
    if (hour != hour_) {
        time_t a = static_cast<time_t>(hour * 3600);
        time_t b = a + 3599;
        struct tm ta;
        struct tm tb;
        uniform_ = localtime_r(&a, &ta) != nullptr && localtime_r(&b, &tb) != nullptr &&
                   ta.tm_gmtoff == tb.tm_gmtoff && ta.tm_isdst == tb.tm_isdst;
        offset_ = ta.tm_gmtoff;
        isdst_ = ta.tm_isdst;
        hour_ = hour;
    }
    if (!uniform_) {
        time_t tt = static_cast<time_t>(t);
        return localtime_r(&tt, out) != nullptr;
    }
    int64_t local = t + offset_;
    int64_t days = floor_div(local, 86400);
    int64_t secs = local - days * 86400;
    int year = 0;
    int month = 0;
    int day = 0;
    civil_from_days(days, &year, &month, &day);
    static const int before[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    *out = {};
    out->tm_year = year - 1900;
    out->tm_mon = month - 1;
    out->tm_mday = day;
    out->tm_hour = static_cast<int>(secs / 3600);
    out->tm_min = static_cast<int>(secs / 60 % 60);
    out->tm_sec = static_cast<int>(secs % 60);
    out->tm_wday = static_cast<int>(floor_div(days + 4, 7) * -7 + days + 4);
    out->tm_yday = before[month - 1] + day - 1 + (month > 2 && is_leap(year));
    out->tm_isdst = isdst_;
    out->tm_gmtoff = offset_;
    return true;
}
