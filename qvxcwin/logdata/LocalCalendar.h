// Local calendar fields of many times in a row. The zone's offset is looked
// up once per day of times (once per hour on a day with a change of offset)
// and the fields computed from it, the date once per local hour; within an
// hour that changes its offset each time is converted by the system.
#pragma once

#include <cstdint>
#include <ctime>

class LocalCalendar {
public:
    // False when the system cannot convert the time.
    bool Fields(int64_t t, struct tm *out);
    // The fields of t's local hour (minutes and seconds not filled), NULL
    // when the system cannot convert it. *serial changes whenever the hour,
    // its date or its offset differ from the last call's, so a caller can
    // skip the comparison of fields that cannot have changed.
    const struct tm *Hour(int64_t t, uint64_t *serial) {
        // Within the same local hour of the same offset: the fields at hand.
        if (t >= start_ && t <= end_ && local_hour_ != INT64_MIN && t + offset_ - local_hour_ * 3600 >= 0 &&
            t + offset_ - local_hour_ * 3600 < 3600) {
            *serial = serial_;
            return &fields_;
        }
        return NewHour(t, serial);
    }

    // The times that give the same fields and serial as the last call of
    // Hour: [first, last], empty (first > last) when only that time does.
    struct Span {
        int64_t first;
        int64_t last;
    };
    Span HourSpan() const {
        if (start_ > end_ || local_hour_ == INT64_MIN) return {1, 0};
        const int64_t begin = local_hour_ * 3600 - offset_;
        return {begin > start_ ? begin : start_, begin + 3599 < end_ ? begin + 3599 : end_};
    }

    // The time of local fields (year, month, day, hour, minute, second).
    // Where the fields occur twice, the daylight-saving flag `isdst` picks
    // one; where that flag does not hold at the fields, the system decides
    // (as mktime with a flag of -1). -1 when there is no such time.
    int64_t Make(const struct tm &fields, int isdst);

private:
    // [start, end]: the times of one offset; start > end when none.
    int64_t start_ = 1;
    int64_t end_ = 0;
    long offset_ = 0;
    int isdst_ = 0;
    int64_t local_hour_ = INT64_MIN;  // local hour of the fields below
    struct tm fields_ = {};
    uint64_t serial_ = 0;
    struct tm scratch_ = {};

    bool Uniform(int64_t first, int64_t last);
    const struct tm *NewHour(int64_t t, uint64_t *serial);
};
