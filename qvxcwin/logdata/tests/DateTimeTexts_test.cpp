#include <gtest/gtest.h>

#include <set>

#include "qvxcwin/logdata/DateTimeTexts.h"
#include "qvxcwin/logdata/qdm.h"
#include "qvxcwin/logdata/tests/logdata_test_util.h"

namespace {

// A form that counts what it is asked and can refuse a day.
class CountingForm : public DateTimeForm {
public:
    bool Date(const struct tm &f, std::string *out) const override {
        dates++;
        if (f.tm_mday == refused_day) return false;
        *out = "D" + std::to_string(f.tm_mon + 1) + "/" + std::to_string(f.tm_mday);
        return true;
    }
    bool Time(const struct tm &f, std::string *out) const override {
        times++;
        *out = std::to_string(f.tm_hour) + "h" + std::to_string(f.tm_min) + "m" + std::to_string(f.tm_sec) +
               (f.tm_isdst ? "S" : "W");
        return true;
    }
    mutable int dates = 0;
    mutable int times = 0;
    int refused_day = 0;
};

TEST(DateTimeTexts, FixedFormEqualsTheLogDataTimeTextAcrossDaylightSaving) {
    DateTimeTexts texts;
    for (int64_t t = Local(2024, 3, 30); t < Local(2024, 4, 1); t += 599) ASSERT_EQ(qdm_format_time(t), texts.Text(t));
    for (int64_t t = Local(2024, 10, 26); t < Local(2024, 10, 28); t += 599) ASSERT_EQ(qdm_format_time(t), texts.Text(t));
    // Backwards too, and the times the calendar cannot convert.
    for (int64_t t = Local(2024, 10, 28); t > Local(2024, 10, 26); t -= 773) ASSERT_EQ(qdm_format_time(t), texts.Text(t));
    EXPECT_EQ("????.??.?? ??:??:??", texts.Text(-1));
    EXPECT_EQ("????.??.?? ??:??:??", texts.Text(int64_t{400000000000}));
    EXPECT_EQ(qdm_format_time(0), texts.Text(0));
}

// Every second across the boundaries of an hour, a day, a year and both
// changes of offset, forwards and in jumps back into the hour just left:
// rows of one hour get only their minute and second rewritten.
TEST(DateTimeTexts, FixedFormEverySecondAcrossHourDayAndOffsetBoundaries) {
    DateTimeTexts texts;
    for (int64_t mid : {Local(2024, 1, 10, 14), Local(2024, 1, 1), Local(2024, 3, 31, 3), Local(2024, 10, 27, 2),
                        Local(2024, 10, 27, 3)}) {
        for (int64_t t = mid - 3700; t < mid + 3700; t++) ASSERT_EQ(qdm_format_time(t), texts.Text(t)) << t;
        for (int64_t t = mid - 2; t < mid + 2; t++) {
            ASSERT_EQ(qdm_format_time(t + 3599), texts.Text(t + 3599)) << t;
            ASSERT_EQ(qdm_format_time(t), texts.Text(t)) << t;
            ASSERT_EQ(qdm_format_time(t - 3600), texts.Text(t - 3600)) << t;
        }
    }
}

// A run of rows asks the form for a date per day and a time per second of
// the day (per offset of the zone), not per row.
TEST(DateTimeTexts, AFormIsAskedPerDayAndPerSecondOfTheDay) {
    CountingForm form;
    DateTimeTexts texts(&form);
    const int64_t start = Local(2024, 1, 10);
    std::set<std::string> seen;
    for (int64_t t = start; t < start + 10 * 86400; t += 60) seen.insert(std::string(texts.Text(t)));
    EXPECT_EQ(10, form.dates);
    EXPECT_EQ(1440, form.times);
    EXPECT_EQ(14400u, seen.size());
    EXPECT_EQ("D1/10 0h0m0W", texts.Text(start));
    EXPECT_EQ("D1/12 13h5m7W", texts.Text(Local(2024, 1, 12, 13, 5, 7)));
    // Summer time: times of day are made anew for the new offset.
    EXPECT_EQ("D4/2 13h5m7S", texts.Text(Local(2024, 4, 2, 13, 5, 7)));
}

TEST(DateTimeTexts, ADayTheFormCannotGiveIsWrittenInTheFixedForm) {
    CountingForm form;
    form.refused_day = 11;
    DateTimeTexts texts(&form);
    EXPECT_EQ("D1/10 12h0m0W", texts.Text(Local(2024, 1, 10, 12)));
    EXPECT_EQ("2024.01.11 12:00:00", texts.Text(Local(2024, 1, 11, 12)));
    EXPECT_EQ("D1/12 12h0m0W", texts.Text(Local(2024, 1, 12, 12)));
}

}  // namespace
