#include <gtest/gtest.h>

#include <cmath>

#include <cstring>

#include "qvxcwin/logdata/LogDataStatistics.h"
#include "qvxcwin/logdata/tests/logdata_test_util.h"

namespace {

uint32_t Raw(int16_t v) { return static_cast<uint16_t>(v); }

struct Point {
    uint32_t time;
    int32_t value;
    bool operator==(const Point &) const = default;
};

std::ostream &operator<<(std::ostream &os, const Point &p) { return os << "(" << p.time << ", " << p.value << ")"; }

// The minima of every period, one expected list per period.
struct PeriodCase {
    int period;
    const char *entry;
    std::vector<Point> minima;
};

class Periods : public ::testing::Test {
protected:
    void Run(int period, int64_t from = 0, int64_t to = QDM_TIME_MAX) {
        PeriodStatisticsRequest r;
        r.series = {"t", "missing"};
        r.from = from;
        r.to = to;
        r.amplitude = r.minimum = r.maximum = r.average = true;
        r.period = period;
        ComputePeriodStatistics(*log, r);
    }
    std::vector<Point> Points(const char *name) {
        std::vector<Point> out;
        for (const qdm_cell_t &c : Records(*log, name)) out.push_back({c.time, static_cast<int32_t>(c.value)});
        return out;
    }
    // Each case's period over the log, checked by its minima.
    void ExpectMinima(const std::vector<PeriodCase> &cases) {
        for (const PeriodCase &c : cases) {
            Run(c.period);
            EXPECT_EQ(c.minima, Points(c.entry)) << c.entry;
        }
    }
    std::vector<float> Means(const char *name) {
        std::vector<float> out;
        for (const qdm_cell_t &c : Records(*log, name)) out.push_back(qdm_bits_float(c.value));
        return out;
    }

    std::unique_ptr<CLogDataNoFile> log = MemoryLog();
};

TEST_F(Periods, HourlyEveryTenMinutes) {
    // 10:00 .. 11:50, values 0 .. 11.
    std::vector<std::pair<uint32_t, uint32_t>> records;
    for (int i = 0; i < 12; i++) records.push_back({Local(2024, 5, 6, 10 + i / 6, i % 6 * 10), Raw(static_cast<int16_t>(i))});
    AddRecords(*log, "t", kX31, records);
    Run(kPeriodHour);
    const uint32_t at1030 = Local(2024, 5, 6, 10, 30);
    const uint32_t at1130 = Local(2024, 5, 6, 11, 30);
    // The 11:50 record counts in the last hour: the record that ends a
    // series is a measurement like the others, and leaving it out would
    // drop the last reading of every export.
    EXPECT_EQ((std::vector<Point>{{at1030, 0}, {at1130, 6}}), Points("t 1h min"));
    EXPECT_EQ((std::vector<Point>{{at1030, 5}, {at1130, 11}}), Points("t 1h max"));
    EXPECT_EQ((std::vector<Point>{{at1030, 5}, {at1130, 5}}), Points("t 1h ampl"));
    EXPECT_EQ((std::vector<float>{0.25f, 0.85f}), Means("t 1h avg"));
    EXPECT_STREQ("s3.1|\xb0" "C|888.8|6|4|fffff830|0000157c|7fffffff|7", log->FindEntry(QDM_RECORDS, "t 1h min")->text);
    EXPECT_STREQ("f3.1|\xb0" "C|888.8|6|4|c3480000|44098000|7fffffff|7", log->FindEntry(QDM_RECORDS, "t 1h avg")->text);
    // Run again: a second set of points after the first.
    Run(kPeriodHour);
    EXPECT_EQ(4u, Points("t 1h min").size());
}

TEST_F(Periods, TheLastPeriodIsClosedWhateverFollows) {
    // The series ends with an invalid record, then one after the range.
    AddRecords(*log, "t", kX31,
               {{Local(2024, 5, 6, 10, 0), Raw(1)},
                {Local(2024, 5, 6, 10, 10), Raw(3)},
                {Local(2024, 5, 6, 11, 0), 0x7fff},
                {Local(2024, 5, 6, 12, 0), Raw(9)}});
    Run(kPeriodHour, 0, static_cast<int32_t>(Local(2024, 5, 6, 11, 30)));
    EXPECT_EQ((std::vector<Point>{{Local(2024, 5, 6, 10, 30), 1}}), Points("t 1h min"));
    EXPECT_EQ((std::vector<Point>{{Local(2024, 5, 6, 10, 30), 3}}), Points("t 1h max"));
}

TEST_F(Periods, SingleRecordPeriod) {
    AddRecords(*log, "t", kX31, {{Local(2024, 5, 6, 10, 5), Raw(-200)}, {Local(2024, 5, 6, 11, 5), Raw(-201)}});
    Run(kPeriodDay);
    // One day: minimum -20.0 stored raw, mean -20.05 as a float.
    EXPECT_EQ((std::vector<Point>{{Local(2024, 5, 6, 12), -201}}), Points("t d min"));
    EXPECT_EQ((std::vector<Point>{{Local(2024, 5, 6, 12), -200}}), Points("t d max"));
    EXPECT_EQ((std::vector<float>{-20.05f}), Means("t d avg"));
    Run(kPeriodHour);
    EXPECT_EQ((std::vector<Point>{{Local(2024, 5, 6, 10, 30), 0}, {Local(2024, 5, 6, 11, 30), 0}}), Points("t 1h ampl"));
    EXPECT_EQ((std::vector<float>{-20.0f, -20.1f}), Means("t 1h avg"));
}

TEST_F(Periods, PointTimesOfEachPeriod) {
    std::vector<std::pair<uint32_t, uint32_t>> records;
    // Every two hours from 1 March 00:00 to 2 April 22:00.
    for (uint32_t t = Local(2024, 3, 1); t <= Local(2024, 4, 2, 22); t += 7200) records.push_back({t, Raw(1)});
    AddRecords(*log, "t", kX31, records);
    Run(kPeriod6Hours);
    std::vector<Point> six = Points("t 6h min");
    ASSERT_GE(six.size(), 4u);
    EXPECT_EQ(Local(2024, 3, 1, 3), six[0].time);
    EXPECT_EQ(Local(2024, 3, 1, 9), six[1].time);
    EXPECT_EQ(Local(2024, 3, 1, 15), six[2].time);
    EXPECT_EQ(Local(2024, 3, 1, 21), six[3].time);
    Run(kPeriod12Hours);
    EXPECT_EQ(Local(2024, 3, 1, 18), Points("t 12h min")[1].time);
    // March ends in summer time, its 15th is in winter time: the point is
    // still the 15th at 00:00 local time. Made with the summer-time flag of
    // the month's last record it would land an hour early, on the 14th.
    Run(kPeriodMonth);
    EXPECT_EQ((std::vector<Point>{{Local(2024, 3, 15), 1}, {Local(2024, 4, 15), 1}}), Points("t m min"));
    Run(kPeriodDay);
    std::vector<Point> days = Points("t d min");
    ASSERT_EQ(33u, days.size());
    // The spring-forward day is one period with its point at noon.
    EXPECT_EQ(Local(2024, 3, 31, 12), days[30].time);
    EXPECT_EQ(Local(2024, 4, 1, 12), days[31].time);
}

TEST_F(Periods, FallBackDayAndItsRepeatedHour) {
    // 27 October 2024: 02:00-02:59 comes twice (summer time, then winter).
    const uint32_t first = Local(2024, 10, 27, 1, 40);  // summer time
    std::vector<std::pair<uint32_t, uint32_t>> records;
    for (uint32_t i = 0; i < 18; i++) records.push_back({first + 600 * i, Raw(static_cast<int16_t>(i))});
    records.push_back({Local(2024, 10, 27, 22), Raw(0)});  // winter time
    AddRecords(*log, "t", kX31, records);
    Run(kPeriodDay);
    EXPECT_EQ(Local(2024, 10, 27, 12), Points("t d min").at(0).time);
    Run(kPeriodHour);
    // Both 02:xx hours fall into one period by their fields; its point is
    // made with the last record's (winter) flag.
    std::vector<Point> hours = Points("t 1h max");
    ASSERT_EQ(4u, hours.size());
    EXPECT_EQ(first - 600, hours[0].time);         // 01:30 summer time
    EXPECT_EQ(first + 6600, hours[1].time);        // 02:30 winter time
    EXPECT_EQ(13, hours[1].value);
}

TEST_F(Periods, PointTimesStayWithinTheRange) {
    AddRecords(*log, "t", kX31, {{Local(2024, 5, 6, 8), Raw(1)}, {Local(2024, 5, 6, 9), Raw(2)}});
    const int32_t to = static_cast<int32_t>(Local(2024, 5, 6, 10));
    Run(kPeriodDay, static_cast<int32_t>(Local(2024, 5, 6, 8, 30)), to);
    EXPECT_EQ((std::vector<Point>{{static_cast<uint32_t>(to), 2}}), Points("t d min"));
}

// A period shorter than a day ends with its date: the same hours of two
// days are two points, never one.
TEST_F(Periods, TheSameHoursOfTwoDaysAreTwoPeriods) {
    AddRecords(*log, "t", kX31,
               {{Local(2024, 5, 6, 4, 10), Raw(1)}, {Local(2024, 5, 7, 4, 20), Raw(2)}, {Local(2024, 5, 7, 23, 50), Raw(9)}});
    const std::vector<PeriodCase> cases = {
        {kPeriodHour,
         "t 1h min",
         {{Local(2024, 5, 6, 4, 30), 1}, {Local(2024, 5, 7, 4, 30), 2}, {Local(2024, 5, 7, 23, 30), 9}}},
        {kPeriod6Hours, "t 6h min", {{Local(2024, 5, 6, 3), 1}, {Local(2024, 5, 7, 3), 2}, {Local(2024, 5, 7, 21), 9}}},
        {kPeriod12Hours, "t 12h min", {{Local(2024, 5, 6, 6), 1}, {Local(2024, 5, 7, 6), 2}, {Local(2024, 5, 7, 18), 9}}},
        {kPeriodDay, "t d min", {{Local(2024, 5, 6, 12), 1}, {Local(2024, 5, 7, 12), 2}}},
        {kPeriodMonth, "t m min", {{Local(2024, 5, 15), 1}}},
    };
    ExpectMinima(cases);
    EXPECT_EQ((std::vector<Point>{{Local(2024, 5, 6, 12), 1}, {Local(2024, 5, 7, 12), 9}}), Points("t d max"));
}

// Every period ends with its year and month: the same hour of the same day
// in another month or year is another period.
TEST_F(Periods, TheSameFieldsOfAnotherMonthOrYearAreAnotherPeriod) {
    AddRecords(*log, "t", kX31,
               {{Local(2023, 5, 6, 4, 10), Raw(1)}, {Local(2024, 5, 6, 4, 20), Raw(2)}, {Local(2024, 6, 6, 4, 30), Raw(3)}});
    const std::vector<PeriodCase> cases = {
        {kPeriodHour,
         "t 1h min",
         {{Local(2023, 5, 6, 4, 30), 1}, {Local(2024, 5, 6, 4, 30), 2}, {Local(2024, 6, 6, 4, 30), 3}}},
        {kPeriod6Hours, "t 6h min", {{Local(2023, 5, 6, 3), 1}, {Local(2024, 5, 6, 3), 2}, {Local(2024, 6, 6, 3), 3}}},
        {kPeriod12Hours, "t 12h min", {{Local(2023, 5, 6, 6), 1}, {Local(2024, 5, 6, 6), 2}, {Local(2024, 6, 6, 6), 3}}},
        {kPeriodDay, "t d min", {{Local(2023, 5, 6, 12), 1}, {Local(2024, 5, 6, 12), 2}, {Local(2024, 6, 6, 12), 3}}},
        {kPeriodMonth, "t m min", {{Local(2023, 5, 15), 1}, {Local(2024, 5, 15), 2}, {Local(2024, 6, 15), 3}}},
    };
    ExpectMinima(cases);
}

// Midnight ends every period; the last midnight of a month ends the month.
TEST_F(Periods, MidnightEndsEveryPeriod) {
    AddRecords(*log, "t", kX31,
               {{Local(2024, 5, 31, 23, 50), Raw(1)}, {Local(2024, 6, 1, 0, 10), Raw(2)}, {Local(2024, 6, 1, 0, 20), Raw(3)}});
    const std::vector<PeriodCase> cases = {
        {kPeriodHour, "t 1h min", {{Local(2024, 5, 31, 23, 30), 1}, {Local(2024, 6, 1, 0, 30), 2}}},
        {kPeriod6Hours, "t 6h min", {{Local(2024, 5, 31, 21), 1}, {Local(2024, 6, 1, 3), 2}}},
        {kPeriod12Hours, "t 12h min", {{Local(2024, 5, 31, 18), 1}, {Local(2024, 6, 1, 6), 2}}},
        {kPeriodDay, "t d min", {{Local(2024, 5, 31, 12), 1}, {Local(2024, 6, 1, 12), 2}}},
        {kPeriodMonth, "t m min", {{Local(2024, 5, 15), 1}, {Local(2024, 6, 15), 2}}},
    };
    ExpectMinima(cases);
}

// The day that springs forward (02:00 CET becomes 03:00 CEST): its periods
// follow the local hours, so 01:50 and 03:10, twenty minutes apart, are
// different hours but one 6- or 12-hour period and one day.
TEST_F(Periods, TheSpringForwardDay) {
    const uint32_t t0150 = Local(2024, 3, 31, 1, 50);
    ASSERT_EQ(t0150 + 1200, Local(2024, 3, 31, 3, 10));
    AddRecords(*log, "t", kX31, {{t0150, Raw(1)}, {t0150 + 1200, Raw(2)}, {t0150 + 4800, Raw(3)}});
    const std::vector<PeriodCase> cases = {
        {kPeriodHour,
         "t 1h min",
         {{Local(2024, 3, 31, 1, 30), 1}, {Local(2024, 3, 31, 3, 30), 2}, {Local(2024, 3, 31, 4, 30), 3}}},
        {kPeriod6Hours, "t 6h min", {{Local(2024, 3, 31, 3), 1}}},
        {kPeriod12Hours, "t 12h min", {{Local(2024, 3, 31, 6), 1}}},
        {kPeriodDay, "t d min", {{Local(2024, 3, 31, 12), 1}}},
    };
    ExpectMinima(cases);
    EXPECT_EQ((std::vector<float>{0.2f}), Means("t 6h avg"));
}

// The day that falls back (03:00 CEST becomes 02:00 CET): the repeated hour
// stays in the first 6 hours of the day, whose point is 03:00 winter time.
TEST_F(Periods, TheFallBackDayKeepsItsSixHourPeriods) {
    const uint32_t summer0150 = Local(2024, 10, 27, 1, 50);
    std::vector<std::pair<uint32_t, uint32_t>> records;
    // 01:50 CEST, 02:20 CEST, 02:50 CEST, 02:20 CET, 02:50 CET, 03:20 CET,
    // then 06:20 CET.
    for (uint32_t i = 0; i < 6; i++) records.push_back({summer0150 + 1800 * i, Raw(static_cast<int16_t>(i))});
    records.push_back({Local(2024, 10, 27, 6, 20), Raw(7)});
    AddRecords(*log, "t", kX31, records);
    ASSERT_EQ(summer0150 + 1800 * 5, Local(2024, 10, 27, 3, 20));
    Run(kPeriod6Hours);
    EXPECT_EQ((std::vector<Point>{{Local(2024, 10, 27, 3), 0}, {Local(2024, 10, 27, 9), 7}}), Points("t 6h min"));
    EXPECT_EQ((std::vector<Point>{{Local(2024, 10, 27, 3), 5}, {Local(2024, 10, 27, 9), 7}}), Points("t 6h max"));
    Run(kPeriod12Hours);
    EXPECT_EQ((std::vector<Point>{{Local(2024, 10, 27, 6), 0}}), Points("t 12h min"));
}

TEST_F(Periods, OnlyTheChosenStatistics) {
    AddRecords(*log, "2/t", kX31, {{Local(2024, 5, 6, 8), Raw(1)}});
    PeriodStatisticsRequest r;
    r.series = {"2/t"};
    r.maximum = true;
    r.period = kPeriodHour;
    ComputePeriodStatistics(*log, r);
    EXPECT_NE(nullptr, log->FindEntry(QDM_RECORDS, "2/t 1h max"));
    EXPECT_EQ(nullptr, log->FindEntry(QDM_RECORDS, "2/t 1h min"));
    EXPECT_EQ(nullptr, log->FindEntry(QDM_RECORDS, "2/t 1h avg"));
}

class Range : public ::testing::Test {
protected:
    bool Compute(const char *descriptor, const std::vector<uint32_t> &values, bool mkt, SeriesStatistics *out,
                 int64_t from = 0, int64_t to = QDM_TIME_MAX) {
        auto log = MemoryLog();
        std::vector<std::pair<uint32_t, uint32_t>> records;
        for (size_t i = 0; i < values.size(); i++) records.push_back({static_cast<uint32_t>(1000 + i), values[i]});
        AddRecords(*log, "s", descriptor, records);
        qdm_descriptor_t d;
        EXPECT_EQ(0, qdm_descriptor_parse(&d, descriptor));
        return ComputeSeriesStatistics(*log, log->FindEntry(QDM_RECORDS, "s"), d, from, to, out, mkt, options);
    }
    std::string Text(const char *type, uint32_t value) {
        qdm_cell_t c{0, value};
        return qdm_format_value(&c, type, ',');
    }

    LogDataOptions options;
};

TEST_F(Range, EmptyAndSingle) {
    SeriesStatistics s;
    s.mean = 99;
    EXPECT_FALSE(Compute(kX31, {Raw(5)}, true, &s, 2000, 3000));
    EXPECT_EQ(99u, s.mean);
    EXPECT_FALSE(Compute(kX31, {0x7fff, 0x7fff}, false, &s));
    ASSERT_TRUE(Compute(kX31, {Raw(-205), 0x7fff}, false, &s));
    EXPECT_EQ(Raw(-205), s.mean);
    EXPECT_EQ(Raw(-205), s.minimum);
    EXPECT_EQ(Raw(-205), s.maximum);
}

TEST_F(Range, MeanRoundsHalfAwayFromZero) {
    SeriesStatistics s;
    ASSERT_TRUE(Compute(kX31, {Raw(1), Raw(2)}, false, &s));
    EXPECT_EQ(Raw(2), s.mean);
    ASSERT_TRUE(Compute(kX31, {Raw(-1), Raw(-2)}, false, &s));
    EXPECT_EQ(Raw(-2), s.mean);
    ASSERT_TRUE(Compute("u5|||0|4|||ffffffff|4", {4000000000u, 4000000002u}, false, &s));
    EXPECT_EQ(4000000001u, s.mean);
}

TEST_F(Range, MeanKineticTemperature) {
    SeriesStatistics s;
    // A constant 25.00 °C: 25.0001 before rounding to the channel's decimals.
    ASSERT_TRUE(Compute("x3.2|\xb0" "C|888.88|6|4|||7fff|4", {2500, 2500, 2500}, true, &s));
    EXPECT_EQ(2500u, s.mkt);
    ASSERT_TRUE(Compute("f3.2|\xb0" "C|888.88|6|4|||7fffffff|4", {0x41c80000u /* 25.0f */}, true, &s));
    EXPECT_FLOAT_EQ(25.0001f, qdm_bits_float(s.mkt));
    ASSERT_TRUE(Compute(kX31, {200, 300}, true, &s));
    EXPECT_EQ(263u, s.mkt);
    EXPECT_EQ("26,3\xb0" "C", Text("x3.1", s.mkt) + "\xb0" "C");
    ASSERT_TRUE(Compute(kX31, {205, 215, 215, 225}, true, &s));
    EXPECT_EQ("Min:20,5 Maks:22,5 \x8cr:21,5 MKT:21,5 \xb0" "C", FormatSeriesStatistics("x3.1", "\xb0" "C", s, true, options));
    EXPECT_EQ("Min:20,5 Maks:22,5 \x8cr:21,5 \xb0" "C", FormatSeriesStatistics("x3.1", "\xb0" "C", s, false, options));
    // The constants come from the options: a lower activation energy
    // weighs the warm half less.
    options.mkt_activation_energy = 42;
    ASSERT_TRUE(Compute(kX31, {200, 300}, true, &s));
    EXPECT_GT(s.mkt, 250u);
    EXPECT_LT(s.mkt, 263u);
}

// MKT counts each raw value once and weighs it by its occurrences: the
// same figure as the sum over every record, for narrow and wide channels,
// with values repeated in a row and further on, and invalid ones between.
TEST_F(Range, MeanKineticTemperatureOfManyValuesEqualsTheSumOverRecords) {
    std::vector<uint32_t> narrow, wide;
    double sum_e = 0;
    int counted = 0;
    for (int i = 0; i < 5000; i++) {
        const int v = (i / 3 * 7919 % 600) - 100;  // -10.0 .. 49.9 °C, three in a row
        narrow.push_back(i % 50 == 0 ? 0x7fffu : Raw(v));
        wide.push_back(i % 50 == 0 ? 0x7fffffffu : static_cast<uint32_t>(v));
        if (i % 50 == 0) continue;
        sum_e += std::pow(2.71828183, -10000.0 / (v / 10.0 + 273.15));
        counted++;
    }
    const double mkt = -10000.0 / std::log(sum_e / counted) - 273.15 + static_cast<double>(0.0001f);
    const auto expected = static_cast<uint32_t>(std::lround(mkt * 10));
    SeriesStatistics s;
    ASSERT_TRUE(Compute(kX31, narrow, true, &s));
    EXPECT_EQ(Raw(static_cast<int>(expected)), s.mkt);
    ASSERT_TRUE(Compute("s5.1|\xb0" "C|8888.8|6|4|||7fffffff|4", wide, true, &s));
    EXPECT_EQ(expected, s.mkt);
    // Over cells already read, in part of the range: as over the log.
    std::vector<qdm_cell_t> cells;
    for (size_t i = 0; i < narrow.size(); i++) cells.push_back({static_cast<uint32_t>(1000 + i), narrow[i]});
    qdm_descriptor_t d;
    ASSERT_EQ(0, qdm_descriptor_parse(&d, kX31));
    SeriesStatistics from_log, from_cells;
    ASSERT_TRUE(Compute(kX31, narrow, true, &from_log, 1500, 4000));
    // Handed over in two parts.
    auto chunks = [&](const std::function<void(const qdm_cell_t *, uint32_t)> &fn) {
        fn(cells.data(), 1700);
        fn(cells.data() + 1700, static_cast<uint32_t>(cells.size() - 1700));
    };
    ASSERT_TRUE(ComputeSeriesStatistics(chunks, d, 1500, 4000, &from_cells, true, options));
    EXPECT_EQ(from_log.mean, from_cells.mean);
    EXPECT_EQ(from_log.minimum, from_cells.minimum);
    EXPECT_EQ(from_log.maximum, from_cells.maximum);
    EXPECT_EQ(from_log.mkt, from_cells.mkt);
}

TEST_F(Range, FloatChannels) {
    SeriesStatistics s;
    ASSERT_TRUE(Compute("f3.1|%|888.8|5|4|||7fffffff|4", {0x41a40000u /* 20.5 */, 0x41b40000u /* 22.5 */, 0x7fffffff},
                        false, &s));
    EXPECT_FLOAT_EQ(21.5f, qdm_bits_float(s.mean));
    EXPECT_FLOAT_EQ(20.5f, qdm_bits_float(s.minimum));
    EXPECT_FLOAT_EQ(22.5f, qdm_bits_float(s.maximum));
    options.decimal_separator = '.';
    EXPECT_EQ("Min:20.500 Maks:22.500 \x8cr:21.500 %", FormatSeriesStatistics("f3.1", "%", s, false, options));
}

TEST(FixedDecimals, Texts) {
    struct Case {
        int32_t value;
        int decimals;
        const char *text;
    };
    const Case cases[] = {
        {5, 2, "0,05"}, {-5, 2, "-0,05"}, {1234, 2, "12,34"}, {-1234, 1, "-123,4"}, {7, 0, "7"}, {0, 3, "0,000"},
    };
    for (const Case &c : cases) EXPECT_EQ(c.text, FormatFixedDecimals(c.value, c.decimals, ',')) << c.value;
    EXPECT_EQ("0.5", FormatFixedDecimals(5, 1, '.'));
}

}  // namespace
