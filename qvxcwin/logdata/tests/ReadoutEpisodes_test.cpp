// Alarm and gap episodes of a read-out channel, and their entries in a log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qvxcwin/logdata/ReadoutEpisodes.h"

namespace {

using Episodes = std::vector<ReadoutEpisode>;

struct Sample {
    int64_t time;
    int32_t value;
    bool bad;
};

ReadoutEpisodeTracker track(const std::vector<Sample> &samples, const ReadoutThresholds &thresholds,
                            int64_t interval = 60, const ReadoutPolicy &policy = {}) {
    ReadoutEpisodeTracker tracker(interval, thresholds, policy);
    for (const Sample &s : samples) tracker.Sample(s.time, s.value, s.bad);
    tracker.Finish();
    return tracker;
}

constexpr ReadoutThresholds kLow100{true, 100, false, 0};
constexpr ReadoutThresholds kHigh100{false, 0, true, 100};
constexpr ReadoutThresholds kNone{};

TEST(ReadoutEpisodes, ValidSamplesTwoIntervalsApartMakeAGap) {
    auto t = track({{1000, 1, false}, {1060, 1, false}, {1240, 1, false}}, kNone);
    EXPECT_EQ((Episodes{{1060, 180}}), t.Gaps());
    // Exactly one interval apart, or just under two, is no gap.
    EXPECT_TRUE(track({{1000, 1, false}, {1060, 1, false}, {1179, 1, false}}, kNone).Gaps().empty());
}

TEST(ReadoutEpisodes, LowAlarmClosesOneIntervalBeforeTheFirstSampleBackInside) {
    auto t = track({{1000, 120, false}, {1060, 90, false}, {1120, 80, false}, {1180, 110, false}}, kLow100);
    EXPECT_EQ((Episodes{{1060, 60}}), t.Low());
    EXPECT_TRUE(t.High().empty());
    EXPECT_TRUE(t.Gaps().empty());
    // The same values against a high threshold of 100.
    auto h = track({{1000, 120, false}, {1060, 90, false}, {1120, 130, false}, {1180, 140, false}}, kHigh100);
    EXPECT_EQ((Episodes{{1000, 0}, {1120, 60}}), h.High());
}

TEST(ReadoutEpisodes, OpenAlarmEndsAtTheLastValidSample) {
    auto t = track({{1000, 120, false}, {1060, 90, false}, {1120, 80, false}, {1180, 70, false}}, kLow100);
    EXPECT_EQ((Episodes{{1060, 120}}), t.Low());
}

TEST(ReadoutEpisodes, BadSamplesNeitherOpenNorCloseAnAlarm) {
    // The first bad value lies below the threshold, the second above it.
    auto t = track({{1000, 50, true}, {1060, 120, false}, {1120, 90, false}, {1180, 500, true}, {1200, 95, false},
                    {1260, 120, false}},
                   kLow100);
    EXPECT_EQ((Episodes{{1120, 80}}), t.Low());
    EXPECT_TRUE(t.Gaps().empty());
    // A bad sample between two valid ones leaves them two intervals apart.
    auto g = track({{1000, 120, false}, {1060, 50, true}, {1120, 120, false}}, kLow100);
    EXPECT_EQ((Episodes{{1000, 120}}), g.Gaps());
    EXPECT_TRUE(g.Low().empty());
}

TEST(ReadoutEpisodes, GapClosesAnOpenAlarmAtItsLastSampleInAlarm) {
    auto t = track({{1000, 90, false}, {1060, 80, false}, {1300, 70, false}, {1360, 120, false}}, kLow100);
    EXPECT_EQ((Episodes{{1000, 60}, {1300, 0}}), t.Low());
    EXPECT_EQ((Episodes{{1060, 240}}), t.Gaps());
}

TEST(ReadoutEpisodes, ChannelEndingWithoutAValidValueGetsAFinalGap) {
    auto t = track({{1000, 1, false}, {1060, 1, false}, {1120, -1, true}, {1180, -1, true}}, kNone);
    // From the last valid sample to one interval after the last sample.
    EXPECT_EQ((Episodes{{1060, 180}}), t.Gaps());
    // A bad sample after a long pause makes no gap of its own: the gap
    // waits for the next valid sample.
    auto p = track({{1000, 1, false}, {1600, -1, true}, {1660, 1, false}}, kNone);
    EXPECT_EQ((Episodes{{1000, 660}}), p.Gaps());
    // Nothing but bad samples: one gap from the first to one interval
    // after the last.
    auto b = track({{1000, -1, true}, {1060, -1, true}}, kNone);
    EXPECT_EQ((Episodes{{1000, 120}}), b.Gaps());
}

TEST(ReadoutEpisodes, APolicyChangesFactorsBoundsAndTheLastGoodSample) {
    const std::vector<Sample> samples = {{1000, 100, false}, {1060, 90, false}, {1120, 100, false}, {1300, 100, false}};
    // Default: 100 is not below 100; the gap of 180 s is two intervals.
    auto plain = track(samples, kLow100);
    EXPECT_EQ((Episodes{{1060, 0}}), plain.Low());
    EXPECT_EQ((Episodes{{1120, 180}}), plain.Gaps());
    // Inclusive bounds, closing at the sample back inside, gaps from four
    // intervals on.
    auto wide = track(samples, kLow100, 60, {.gap_factor = 4, .close_offset = 0, .inclusive = true});
    EXPECT_EQ((Episodes{{1000, 300}}), wide.Low());
    EXPECT_TRUE(wide.Gaps().empty());
    // Every sample counts as the last good one: a bad one stops the gap
    // from reaching back over it.
    const std::vector<Sample> holes = {{1000, 1, false}, {1060, 1, true}, {1180, 1, false}};
    EXPECT_EQ((Episodes{{1000, 180}}), track(holes, kNone).Gaps());
    EXPECT_EQ((Episodes{{1060, 120}}), track(holes, kNone, 60, {.last_valid_always = true}).Gaps());
    // The family's no-value marker, without the caller's flag.
    const std::vector<Sample> marked = {{1000, 90, false}, {1060, 0x7FFF, false}, {1110, 95, false}, {1170, 110, false}};
    EXPECT_EQ((Episodes{{1000, 0}, {1110, 0}}), track(marked, kLow100).Low());
    auto marker = track(marked, kLow100, 60, {.no_value = [](int32_t v) { return v == 0x7FFF; }});
    EXPECT_EQ((Episodes{{1000, 110}}), marker.Low());
}

// A gap that ends an interval before the sample that ends it (the
// loggers'), with alarms closing at the sample back inside.
TEST(ReadoutEpisodes, GapEndOffsetEndsTheGapBeforeItsSample) {
    const ReadoutPolicy loggers{.close_offset = 0, .gap_end_offset = 1};
    EXPECT_EQ((Episodes{{1000, 120}}), track({{1000, 1, false}, {1180, 1, false}}, kNone, 60, loggers).Gaps());
    EXPECT_TRUE(track({{1000, 1, false}, {1119, 1, false}}, kNone, 60, loggers).Gaps().empty());
    // The final gap of a channel ending without a value is not shortened.
    EXPECT_EQ((Episodes{{1000, 180}}),
              track({{1000, 1, false}, {1060, 1, true}, {1120, 1, true}}, kNone, 60, loggers).Gaps());
    // Closing at the sample back inside: 1000 .. 1060.
    EXPECT_EQ((Episodes{{1000, 60}}),
              track({{1000, 10, false}, {1060, 60, false}, {1120, 70, false}}, {true, 50, false, 0}, 60, loggers).Low());
}

TEST(ReadoutEpisodes, IntervalZeroMakesNoGaps) {
    auto t = track({{1000, 1, false}, {1001, 1, false}, {5000, 1, false}, {5001, 1, true}}, kNone, 0);
    // Only the end without a value, up to that last sample.
    EXPECT_EQ((Episodes{{5000, 1}}), t.Gaps());
}

TEST(ReadoutEpisodes, NoSamplesNoEpisodes) {
    auto t = track({}, ReadoutThresholds{true, 100, true, 200});
    EXPECT_TRUE(t.Low().empty());
    EXPECT_TRUE(t.High().empty());
    EXPECT_TRUE(t.Gaps().empty());
}

TEST(ReadoutEpisodes, SamplesCloserThanAnIntervalGiveNoNegativeDuration) {
    auto t = track({{1000, 90, false}, {1010, 120, false}}, kLow100);
    EXPECT_EQ((Episodes{{1000, 0}}), t.Low());
}

// An alarm needs a value beyond its threshold: a value exactly at either
// threshold is in range. Values and thresholds compare as signed numbers.
TEST(ReadoutEpisodes, AValueAtAThresholdRaisesNoAlarm) {
    struct Case {
        const char *what;
        ReadoutThresholds thresholds;
        int32_t inside, value;
        Episodes low, high;
    };
    const Case cases[] = {
        {"at the low threshold", {true, 100, true, 300}, 200, 100, {}, {}},
        {"one below the low threshold", {true, 100, true, 300}, 200, 99, {{1060, 0}}, {}},
        {"at the high threshold", {true, 100, true, 300}, 200, 300, {}, {}},
        {"one above the high threshold", {true, 100, true, 300}, 200, 301, {}, {{1060, 0}}},
        {"at a negative low threshold", {true, -50, true, 50}, 0, -50, {}, {}},
        {"one below a negative low threshold", {true, -50, true, 50}, 0, -51, {{1060, 0}}, {}},
        {"a negative value under a high threshold", {false, 0, true, 50}, 0, -1, {}, {}},
        {"above a negative high threshold", {false, 0, true, -20}, -30, -19, {}, {{1060, 0}}},
    };
    for (const Case &c : cases) {
        // In range, the value, in range again: an alarm of the middle
        // sample lasts 0 s.
        auto t = track({{1000, c.inside, false}, {1060, c.value, false}, {1120, c.inside, false}}, c.thresholds);
        EXPECT_EQ(c.low, t.Low()) << c.what;
        EXPECT_EQ(c.high, t.High()) << c.what;
    }
}

// Two valid samples make a gap from 2 intervals apart on, not before.
TEST(ReadoutEpisodes, AGapStartsAtTwoIntervals) {
    for (int64_t interval : {60, 3600}) {
        SCOPED_TRACE(interval);
        EXPECT_TRUE(track({{1000, 1, false}, {1000 + 2 * interval - 1, 1, false}}, kNone, interval).Gaps().empty());
        EXPECT_EQ((Episodes{{1000, static_cast<uint32_t>(2 * interval)}}),
                  track({{1000, 1, false}, {1000 + 2 * interval, 1, false}}, kNone, interval).Gaps());
    }
}

class ReadoutChannelLog : public ::testing::Test {
protected:
    void SetUp() override { log.OpenNoFile(); }

    std::vector<qdm_cell_t> Records(const char *name) {
        std::vector<qdm_cell_t> cells;
        if (qdb_entry_t *e = log.FindEntry(QDM_RECORDS, name)) log.ReadRecords(e, &cells);
        return cells;
    }
    std::vector<qdm_alarm_t> Alarms(const char *name) {
        std::vector<qdm_alarm_t> out;
        qdb_entry_t *e = log.FindEntry(QDM_SOFT_ALARMS, name);
        for (uint32_t i = 0; e != nullptr && i < e->count; ++i) {
            qdm_alarm_t a;
            log.ReadElement(e, i, &a);
            out.push_back(a);
        }
        return out;
    }

    CLogData log;
};

TEST_F(ReadoutChannelLog, SeriesLinesAndEpisodesOfEnabledAlarms) {
    ReadoutChannelSetup setup;
    setup.series = "T1";
    setup.descriptor = "x3.1|\xB0" "C|888.8|6|4|f830|157c|7fff|7";
    setup.thresholds = {true, 100, true, 300};
    setup.low_name = "T1 - low";
    setup.high_name = "T1 - high";
    setup.gap_name = "T1 - gap";
    setup.low_text = "< 10.0";
    setup.high_text = "> 30.0";
    setup.lines = true;
    setup.low_line = 100;
    setup.high_line = 300;
    ReadoutChannel channel(setup, 60);
    const int32_t values[] = {120, 90, 80, 110};
    for (int i = 0; i < 4; ++i)
        channel.Sample(log, static_cast<uint32_t>(1000 + 60 * i), static_cast<uint32_t>(values[i]), values[i], false);
    channel.Sample(log, 1500, 0x7FFF, 0x7FFF, true);
    channel.Finish();
    channel.WriteEpisodes(log);

    ASSERT_EQ(5u, Records("T1").size());
    EXPECT_EQ(0x7FFFu, Records("T1")[4].value);
    ASSERT_EQ(5u, Records("T1 - low").size());
    EXPECT_EQ(100u, Records("T1 - low")[0].value);
    EXPECT_EQ(300u, Records("T1 - high")[4].value);
    EXPECT_EQ(1500u, Records("T1 - high")[4].time);
    qdb_entry_t *line = log.FindEntry(QDM_RECORDS, "T1 - low");
    ASSERT_NE(nullptr, line);
    EXPECT_STREQ(setup.descriptor, line->text);

    auto low = Alarms("T1 - low");
    ASSERT_EQ(1u, low.size());
    EXPECT_EQ(1060u, low[0].start);
    EXPECT_EQ(60u, low[0].duration);
    EXPECT_STREQ("< 10.0", low[0].text);
    EXPECT_TRUE(Alarms("T1 - high").empty());
    auto gaps = Alarms("T1 - gap");
    ASSERT_EQ(1u, gaps.size());
    EXPECT_EQ(1180u, gaps[0].start);
    EXPECT_EQ(1500u + 60 - 1180, gaps[0].duration);
    EXPECT_STREQ("T1 - gap", gaps[0].text);
    // Software alarms, not device alarms.
    EXPECT_EQ(nullptr, log.FindEntry(QDM_ALARMS, "T1 - low"));
}

TEST_F(ReadoutChannelLog, DisabledAlarmsWriteNoLinesAndNoEpisodes) {
    ReadoutChannelSetup setup;
    setup.series = "RH";
    setup.descriptor = "w3.1|%|888.8|5|4|0000|03e8|7fff|7";
    setup.thresholds = {false, 100, false, 200};
    setup.low_name = "RH - low";
    setup.high_name = "RH - high";
    setup.gap_name = "RH - gap";
    setup.lines = true;
    ReadoutChannel channel(setup, 60);
    channel.Sample(log, 1000, 50, 50, false);
    channel.Sample(log, 1060, 500, 500, false);
    channel.Finish();
    channel.WriteEpisodes(log);
    EXPECT_EQ(2u, Records("RH").size());
    EXPECT_EQ(nullptr, log.FindEntry(QDM_RECORDS, "RH - low"));
    EXPECT_EQ(nullptr, log.FindEntry(QDM_RECORDS, "RH - high"));
    EXPECT_EQ(nullptr, log.FindEntry(QDM_SOFT_ALARMS, "RH - low"));
    EXPECT_EQ(nullptr, log.FindEntry(QDM_SOFT_ALARMS, "RH - gap"));
}

TEST_F(ReadoutChannelLog, LinesOfTheirOwnNameAndDescriptor) {
    ReadoutChannelSetup setup;
    setup.series = "t";
    setup.descriptor = "x3.2|%|888.88|5|4|00000000|00002710|00007fff|7fffffff|7";
    setup.line_descriptor = "x3.1|%|888.8|5|4|00000000|000003e8|00007fff|7fffffff|7";
    setup.thresholds = {true, 1000, true, 3000};
    setup.low_name = "T - dolny";
    setup.high_name = "T - g\xF3rny";
    setup.gap_name = "Brak danych";
    setup.low_line_name = "t_alarm_l";
    setup.high_line_name = "t_alarm_h";
    setup.lines = true;
    setup.low_line = 100;
    setup.high_line = 300;
    ReadoutChannel channel(setup, 60, {.inclusive = true});
    channel.Sample(log, 1000, 1000, 1000, false);
    channel.Sample(log, 1060, 2000, 2000, false);
    channel.Finish();
    channel.WriteEpisodes(log);

    qdb_entry_t *low_line = log.FindEntry(QDM_RECORDS, "t_alarm_l");
    ASSERT_NE(nullptr, low_line);
    EXPECT_STREQ(setup.line_descriptor, low_line->text);
    EXPECT_EQ(100u, Records("t_alarm_l")[1].value);
    EXPECT_EQ(300u, Records("t_alarm_h")[0].value);
    EXPECT_STREQ(setup.descriptor, log.FindEntry(QDM_RECORDS, "t")->text);
    // The episodes keep their own names; no line goes there.
    EXPECT_EQ(nullptr, log.FindEntry(QDM_RECORDS, "T - dolny"));
    auto low = Alarms("T - dolny");
    ASSERT_EQ(1u, low.size());
    EXPECT_EQ(1000u, low[0].start);
}

TEST_F(ReadoutChannelLog, GapsMayCarryATextOfTheirOwn) {
    ReadoutChannelSetup setup;
    setup.series = "IN1";
    setup.descriptor = "b3| |888|12|4|00|64|ff|7";
    setup.gap_name = "IN1 Brak danych";
    setup.gap_text = "Brak danych";
    ReadoutChannel channel(setup, 60);
    channel.Sample(log, 1000, 1, 1, false);
    channel.Sample(log, 1060, 0xFF, 0xFF, true);
    channel.Finish();
    channel.WriteEpisodes(log);
    auto gaps = Alarms("IN1 Brak danych");
    ASSERT_EQ(1u, gaps.size());
    EXPECT_STREQ("Brak danych", gaps[0].text);
    EXPECT_EQ((std::vector<uint32_t>{1, 0xFF}), (std::vector<uint32_t>{Records("IN1")[0].value, Records("IN1")[1].value}));
}

TEST_F(ReadoutChannelLog, LongEpisodeTextIsCutToTheField) {
    WriteReadoutEpisodes(log, "x", std::string(100, 'a'), {{1, 2}});
    auto a = Alarms("x");
    ASSERT_EQ(1u, a.size());
    EXPECT_EQ(std::string(79, 'a'), std::string(a[0].text));
}

}  // namespace
