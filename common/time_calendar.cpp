#include "common/time_calendar.h"

#include "common/err.h"

namespace {

bool is_leap(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

bool fields_valid(int year, int month, int day, int hour, int minute, int second)
{
    static const int month_days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1)
        return false;
    int last = month_days[month - 1] + (month == 2 && is_leap(year) ? 1 : 0);
    return day <= last && hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 &&
           second >= 0 && second <= 59;
}

}  // namespace

uint32_t time_make_utc(int year, int month, int day, int hour, int minute, int second)
{
    // Days before each month in a common year.
    static const int before[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    if (year < 1970 || year > 2038 || !fields_valid(year, month, day, hour, minute, second))
        return TIME_INVALID;
    // Every fourth year is a leap year throughout 1970-2038 (2000 included).
    int64_t days = day + 365LL * year + before[month - 1] + (year - 1) / 4 - 719543;
    if (year % 4 == 0 && month >= 3)
        days++;
    return static_cast<uint32_t>(((days * 24 + hour) * 60 + minute) * 60 + second);
}

int64_t time_make_local(int year, int month, int day, int hour, int minute, int second)
{
    if (year < 1900 || !fields_valid(year, month, day, hour, minute, second))
        return -1;
    struct tm tm = {};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    time_t t = mktime(&tm);
    return t == static_cast<time_t>(-1) ? -1 : static_cast<int64_t>(t);
}

int time_gmtime(struct tm *out, const int64_t *t)
{
    if (!out || !t || *t == -1)
        return ERR_INVALID_PARAMETER;
    time_t tt = static_cast<time_t>(*t);
    if (!gmtime_r(&tt, out))
        return err_from_system();
    return ERR_OK;
}

int32_t time_utc_offset_at(int64_t t)
{
    time_t tt = static_cast<time_t>(t);
    struct tm tm;
    if (!gmtime_r(&tt, &tm))
        return 0;
    tm.tm_isdst = -1;
    time_t local = mktime(&tm);
    if (local == static_cast<time_t>(-1))
        return 0;
    // 32 bits: zones reach 14 hours, which 16 bits cannot hold.
    return static_cast<int32_t>(t - static_cast<int64_t>(local));
}

int time_year_of_month_at(int month, int64_t now)
{
    time_t tt = static_cast<time_t>(now);
    struct tm tm;
    if (!localtime_r(&tt, &tm))
        return 1970;
    int year = tm.tm_year + 1900;
    int this_month = tm.tm_mon + 1;
    if (this_month == 12 && month == 1)
        return year + 1;
    if (this_month == 1 && month == 12)
        return year - 1;
    return year;
}

int time_year_of_month(int month)
{
    return time_year_of_month_at(month, static_cast<int64_t>(time(nullptr)));
}
