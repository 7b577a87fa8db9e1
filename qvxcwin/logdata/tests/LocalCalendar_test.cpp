/*
 * Checks LocalCalendar against the C library by running both over the same instants. Each helper
 * switches the process to a zone, builds one calendar under it and walks forward through time,
 * comparing Fields with localtime_r or Make with mktime. The zone lives in the process
 * environment, which the tests share, so it is put back when a helper ends.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "qvxcwin/logdata/LocalCalendar.h"

namespace {

// Runs with another zone, then puts the test's zone back.
class Zone {
public:
    explicit Zone(const char *tz) {
        const char *old = std::getenv("TZ");
        had_ = old != nullptr;
        // Copied, because the pointer from getenv may go stale once setenv changes TZ. had_ keeps
        // an unset TZ apart from one set to an empty string.
        if (had_) old_ = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~Zone() {
        if (had_) {
            setenv("TZ", old_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    bool had_ = false;
    std::string old_;
};

// Every 7 minutes over two years (each change to and from summer time) the
// fields equal the system's.
void ExpectSystemFields(const char *tz) {
    Zone zone(tz);
    LocalCalendar calendar;
    for (int64_t t = 1704067200; t < 1767225600; t += 420) {
        struct tm mine;
        struct tm system;
        time_t tt = static_cast<time_t>(t);
        // A failing ASSERT leaves just this helper: the zone is restored on the way out and the
        // calling test goes on to its next zone.
        ASSERT_TRUE(calendar.Fields(t, &mine));
        ASSERT_NE(nullptr, localtime_r(&tt, &system));
        ASSERT_EQ(system.tm_year, mine.tm_year) << tz << " " << t;
        ASSERT_EQ(system.tm_mon, mine.tm_mon) << tz << " " << t;
        ASSERT_EQ(system.tm_mday, mine.tm_mday) << tz << " " << t;
        ASSERT_EQ(system.tm_hour, mine.tm_hour) << tz << " " << t;
        ASSERT_EQ(system.tm_min, mine.tm_min) << tz << " " << t;
        ASSERT_EQ(system.tm_sec, mine.tm_sec) << tz << " " << t;
        ASSERT_EQ(system.tm_wday, mine.tm_wday) << tz << " " << t;
        ASSERT_EQ(system.tm_yday, mine.tm_yday) << tz << " " << t;
        ASSERT_EQ(system.tm_isdst, mine.tm_isdst) << tz << " " << t;
    }
}

TEST(LocalCalendar, MatchesTheSystemAcrossZoneChanges) {
    ExpectSystemFields("Europe/Warsaw");
    ExpectSystemFields("Australia/Lord_Howe");  // half-hour summer time
    ExpectSystemFields("Asia/Kathmandu");       // +05:45
    ExpectSystemFields("America/Santiago");     // changes at midnight
}

// Make equals mktime with the flag, or with -1 where the flag does not
// hold at those fields.
void ExpectSystemTimes(const char *tz) {
    Zone zone(tz);
    LocalCalendar calendar;
    for (int64_t t = 1704067200; t < 1735689600; t += 37 * 60) {
        time_t tt = static_cast<time_t>(t);
        struct tm fields;
        ASSERT_NE(nullptr, localtime_r(&tt, &fields));
        // In the hour that autumn repeats both flags hold, so the same fields must give two
        // different times.
        for (int isdst : {0, 1}) {
            struct tm made = fields;
            made.tm_isdst = isdst;
            time_t expected = mktime(&made);
            // Where the flag does not hold, mktime shifts the fields: noon in a Warsaw July with
            // isdst 0 comes back as 13:00. In Lord Howe's summer it comes back as 12:30 with the
            // hour unchanged, which is why the minutes are compared too.
            if (made.tm_hour != fields.tm_hour || made.tm_mday != fields.tm_mday || made.tm_min != fields.tm_min) {
                made = fields;
                made.tm_isdst = -1;
                expected = mktime(&made);
            }
            ASSERT_EQ(static_cast<int64_t>(expected), calendar.Make(fields, isdst)) << tz << " " << t << " " << isdst;
        }
    }
}

TEST(LocalCalendar, MakesTheSystemsTimes) {
    ExpectSystemTimes("Europe/Warsaw");
    ExpectSystemTimes("Australia/Lord_Howe");
}

TEST(LocalCalendar, TimesBefore1970) {
    LocalCalendar calendar;
    struct tm mine;
    // This is 22:00 UTC on 31 December 1969; a day number rounded towards zero would give 1
    // January 1970. No Zone is set here, and the expected date needs a zone less than two hours
    // ahead of UTC.
    ASSERT_TRUE(calendar.Fields(-7200, &mine));  // 23:00 local
    EXPECT_EQ(69, mine.tm_year);
    EXPECT_EQ(11, mine.tm_mon);
    EXPECT_EQ(31, mine.tm_mday);
    EXPECT_EQ(3, mine.tm_wday);
}

}  // namespace
