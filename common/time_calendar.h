// Calendar conversions of 32-bit device times (seconds since 1970-01-01
// 00:00:00 UTC). Kept apart from sys.h: a header named time.h would shadow
// the C library's.
#pragma once

#include <cstdint>
#include <ctime>

constexpr uint32_t TIME_INVALID = 0xFFFFFFFFu;

// UTC fields to seconds, computed without the C library: years 1970 to 2038
// (up to 2038-12-31 23:59:59, so unsigned), months 1-12, real month lengths,
// hours 0-23, minutes and seconds 0-59; TIME_INVALID for anything else.
uint32_t time_make_utc(int year, int month, int day, int hour, int minute, int second);

// Local fields to seconds, daylight saving decided by the system; -1 for
// fields out of range or a time that cannot be represented.
int64_t time_make_local(int year, int month, int day, int hour, int minute, int second);

// UTC calendar fields of *t; 87 for a time of -1.
int time_gmtime(struct tm *out, const int64_t *t);

// t minus the local-time reading of t's UTC fields: the offset of local time
// from UTC, positive east. Given time_make_utc of local fields it is exactly
// what turns them into UTC, daylight saving included. 0 when the time
// cannot be converted.
int32_t time_utc_offset_at(int64_t t);

// The year in which the month (1-12) lies closest to now (local time):
// January asked in December is next year, December asked in January last
// year, anything else this year.
int time_year_of_month(int month);
// The same for a given present.
int time_year_of_month_at(int month, int64_t now);
