#include "common/time_calendar.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Switches the process's zone for one test and restores it.
class ZoneGuard {
public:
    explicit ZoneGuard(const char *zone)
    {
        const char *old = std::getenv("TZ");
        had_ = old != nullptr;
        if (had_)
            old_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneGuard()
    {
        if (had_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool had_ = false;
    std::string old_;
};

}  // namespace

TEST(TimeCalendar, MakeUtc)
{
    struct {
        int y, mo, d, h, mi, s;
        uint32_t t;
    } const cases[] = {
        {1970, 1, 1, 0, 0, 0, 0},
        {2000, 3, 1, 0, 0, 0, 951868800},
        {2000, 2, 29, 12, 0, 0, 951825600},
        {2024, 2, 29, 0, 0, 0, 1709164800},
        {2021, 3, 1, 0, 0, 0, 1614556800},
        {2038, 1, 19, 3, 14, 8, 2147483648u},
        {2038, 12, 31, 23, 59, 59, 2177452799u},
        {2021, 12, 31, 23, 59, 59, 1640995199},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.t, time_make_utc(c.y, c.mo, c.d, c.h, c.mi, c.s))
            << c.y << '-' << c.mo << '-' << c.d;
}

TEST(TimeCalendar, MakeUtcRejectsFieldsOutOfRange)
{
    struct {
        int y, mo, d, h, mi, s;
    } const cases[] = {
        {1969, 12, 31, 23, 59, 59}, {2039, 1, 1, 0, 0, 0}, {2021, 0, 1, 0, 0, 0},
        {2021, 13, 1, 0, 0, 0},     {2021, 1, 0, 0, 0, 0}, {2021, 4, 31, 0, 0, 0},
        {2021, 1, 32, 0, 0, 0},     {2021, 1, 1, 24, 0, 0}, {2021, 1, 1, 0, 60, 0},
        {2021, 1, 1, 0, 0, 60},     {2021, 1, 1, -1, 0, 0},
        // 29 February only in leap years.
        {2021, 2, 29, 0, 0, 0},     {2023, 2, 29, 0, 0, 0}, {2024, 2, 30, 0, 0, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TIME_INVALID, time_make_utc(c.y, c.mo, c.d, c.h, c.mi, c.s))
            << c.y << '-' << c.mo << '-' << c.d << ' ' << c.h << ':' << c.mi << ':' << c.s;
}

TEST(TimeCalendar, MakeLocalInWarsaw)
{
    ZoneGuard zone("Europe/Warsaw");
    EXPECT_EQ(1609455600, time_make_local(2021, 1, 1, 0, 0, 0));   // CET
    EXPECT_EQ(1625133600, time_make_local(2021, 7, 1, 12, 0, 0));  // CEST
    EXPECT_EQ(1709161200, time_make_local(2024, 2, 29, 0, 0, 0));
    EXPECT_EQ(-1, time_make_local(2021, 2, 29, 0, 0, 0));
    EXPECT_EQ(-1, time_make_local(2021, 13, 1, 0, 0, 0));
    EXPECT_EQ(-1, time_make_local(2021, 1, 1, 24, 0, 0));
}

TEST(TimeCalendar, Gmtime)
{
    struct tm tm = {};
    int64_t t = 951825600;  // 2000-02-29 12:00:00 UTC
    ASSERT_EQ(0, time_gmtime(&tm, &t));
    EXPECT_EQ(100, tm.tm_year);
    EXPECT_EQ(1, tm.tm_mon);
    EXPECT_EQ(29, tm.tm_mday);
    EXPECT_EQ(12, tm.tm_hour);
    int64_t unset = -1;
    EXPECT_EQ(87, time_gmtime(&tm, &unset));
    EXPECT_EQ(87, time_gmtime(&tm, nullptr));
}

TEST(TimeCalendar, UtcOffsetAt)
{
    {
        ZoneGuard zone("Europe/Warsaw");
        EXPECT_EQ(3600, time_utc_offset_at(1609459200));  // 2021-01-01 UTC
        EXPECT_EQ(7200, time_utc_offset_at(1625140800));  // 2021-07-01 UTC
        // Local fields taken as UTC, minus the offset there, give the UTC time.
        uint32_t fake = time_make_utc(2021, 7, 1, 12, 0, 0);
        EXPECT_EQ(time_make_local(2021, 7, 1, 12, 0, 0),
                  static_cast<int64_t>(fake) - time_utc_offset_at(fake));
    }
    // Offsets beyond the 9.1 hours of a 16-bit count.
    {
        ZoneGuard zone("Pacific/Kiritimati");
        EXPECT_EQ(14 * 3600, time_utc_offset_at(1609459200));
    }
    {
        ZoneGuard zone("<-12>12");
        EXPECT_EQ(-12 * 3600, time_utc_offset_at(1609459200));
    }
}

TEST(TimeCalendar, YearOfMonth)
{
    ZoneGuard zone("Europe/Warsaw");
    const int64_t dec_2021 = 1639742400;  // 2021-12-17
    const int64_t jan_2022 = 1642420800;  // 2022-01-17
    const int64_t jun_2022 = 1655467200;  // 2022-06-17
    EXPECT_EQ(2022, time_year_of_month_at(1, dec_2021));
    EXPECT_EQ(2021, time_year_of_month_at(12, dec_2021));
    EXPECT_EQ(2021, time_year_of_month_at(11, dec_2021));
    EXPECT_EQ(2021, time_year_of_month_at(12, jan_2022));
    EXPECT_EQ(2022, time_year_of_month_at(1, jan_2022));
    EXPECT_EQ(2022, time_year_of_month_at(2, jan_2022));
    EXPECT_EQ(2022, time_year_of_month_at(1, jun_2022));
    EXPECT_EQ(2022, time_year_of_month_at(12, jun_2022));
    // Local time decides: 2021-12-31 23:30 UTC is already January in Warsaw.
    EXPECT_EQ(2021, time_year_of_month_at(12, 1640993400));
}
