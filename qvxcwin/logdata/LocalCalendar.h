// Local calendar fields of many times in a row. The zone's offset is looked
// up once per hour of times and the fields computed from it while the
// offset stays the same over that hour; an hour with a change of offset is
// converted time by time by the system.
#pragma once

#include <cstdint>
#include <ctime>

class LocalCalendar {
public:
    // False when the system cannot convert the time.
    bool Fields(int64_t t, struct tm *out);

private:
    int64_t hour_ = INT64_MIN;
    bool uniform_ = false;
    long offset_ = 0;
    int isdst_ = 0;
};
