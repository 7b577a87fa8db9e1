#include <gtest/gtest.h>

#include "qvxcwin/logdata/TimeRangePreset.h"
#include "qvxcwin/logdata/tests/logdata_test_util.h"

namespace {

const TimeRange kAvailable{1000, 2000};
const TimeRange kRequested{1200, 1800};

TimeRange At(int preset, int64_t now, PresetRule rule = PresetRule::Mixed) {
    return ApplyTimeRangePreset(preset, rule, kAvailable, kRequested, now);
}

void ExpectRange(const TimeRange &r, int64_t from, int64_t to) {
    EXPECT_EQ(from, r.from);
    EXPECT_EQ(to, r.to);
}

}  // namespace

TEST(TimeRangePreset, TextsInComboOrder) {
    const unsigned texts[] = {1412, 1413, 1414, 1415, 1416, 1417, 1418, 1419, 1963, 1422, 1423, 1964, 1420, 1421};
    for (int i = 0; i < kPresetCount; i++) EXPECT_EQ(texts[i], TimeRangePresetText(i));
    EXPECT_EQ(0u, TimeRangePresetText(-1));
    EXPECT_TRUE(PresetEnablesFrom(1) && PresetEnablesTo(1));
    EXPECT_TRUE(!PresetEnablesFrom(2) && PresetEnablesTo(2));
    EXPECT_TRUE(PresetEnablesFrom(3) && !PresetEnablesTo(3));
    EXPECT_TRUE(!PresetEnablesFrom(0) && !PresetEnablesTo(12));
}

TEST(TimeRangePreset, OpenEndedPresetsByTheDialogsRule) {
    const int64_t now = Local(2024, 5, 15, 10);
    // Graph and histogram settings.
    ExpectRange(At(0, now), 1000, 2000);
    ExpectRange(At(1, now), 1200, 1800);
    ExpectRange(At(2, now), 1000, 1800);
    ExpectRange(At(3, now), 1200, 2000);
    ExpectRange(At(-1, now), 1000, 2000);
    ExpectRange(At(14, now), 1000, 2000);
    // Calculation and report: the requested range, outside the table the
    // available one.
    ExpectRange(At(0, now, PresetRule::Requested), 1200, 1800);
    ExpectRange(At(3, now, PresetRule::Requested), 1200, 1800);
    ExpectRange(At(-1, now, PresetRule::Requested), 1000, 2000);
    // Time range: always the available range.
    ExpectRange(At(1, now, PresetRule::Available), 1000, 2000);
}

TEST(TimeRangePreset, RecentSpansArePlainSeconds) {
    const int64_t now = Local(2024, 3, 31, 10);  // a day of 23 hours
    const struct {
        int preset;
        int64_t seconds;
    } cases[] = {{4, 3600}, {5, 21600}, {6, 43200}, {7, 86400}, {8, 604800}, {10, 2419200}};
    for (const auto &c : cases) ExpectRange(At(c.preset, now), now - c.seconds, now);
}

TEST(TimeRangePreset, TodayAndYesterday) {
    // At 00:00:00 "today" is that midnight to the next.
    ExpectRange(At(12, Local(2024, 5, 15)), Local(2024, 5, 15), Local(2024, 5, 16));
    ExpectRange(At(12, Local(2024, 5, 15, 23, 59, 59)), Local(2024, 5, 15), Local(2024, 5, 16));
    // Yesterday on the 1st is the last day of the month before.
    ExpectRange(At(13, Local(2024, 3, 1, 8)), Local(2024, 2, 29), Local(2024, 3, 1));
    ExpectRange(At(13, Local(2024, 1, 1, 0, 0, 1)), Local(2023, 12, 31), Local(2024, 1, 1));
}

TEST(TimeRangePreset, DaysOfADaylightSavingChangeLast86400Seconds) {
    // 23 hours: the range ends at 01:00 of the next day.
    ExpectRange(At(12, Local(2024, 3, 31, 12)), Local(2024, 3, 31), Local(2024, 4, 1, 1));
    // 25 hours: it ends at 23:00 of the same day.
    ExpectRange(At(12, Local(2024, 10, 27, 12)), Local(2024, 10, 27), Local(2024, 10, 27, 23));
    ExpectRange(At(13, Local(2024, 10, 28, 12)), Local(2024, 10, 27), Local(2024, 10, 27, 23));
}

TEST(TimeRangePreset, LastFullWeekRunsMondayToMonday) {
    // On a Monday: the previous Monday to that day.
    ExpectRange(At(9, Local(2024, 5, 13, 9)), Local(2024, 5, 6), Local(2024, 5, 13));
    // On a Sunday: the Monday 13 days before to the Monday 6 days before.
    ExpectRange(At(9, Local(2024, 5, 19, 22)), Local(2024, 5, 6), Local(2024, 5, 13));
    // Across the change to summer time (Sunday 31 March 2024).
    ExpectRange(At(9, Local(2024, 4, 3, 0, 30)), Local(2024, 3, 25), Local(2024, 4, 1));
}

TEST(TimeRangePreset, LastFullMonth) {
    ExpectRange(At(11, Local(2024, 1, 20, 15)), Local(2023, 12, 1), Local(2024, 1, 1));
    ExpectRange(At(11, Local(2024, 3, 1)), Local(2024, 2, 1), Local(2024, 3, 1));
    ExpectRange(At(11, Local(2024, 11, 5)), Local(2024, 10, 1), Local(2024, 11, 1));
}
