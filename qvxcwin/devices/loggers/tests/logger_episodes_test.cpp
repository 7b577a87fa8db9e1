// A logger channel's alarm and no-data episodes: the two-interval gap, the
// no-data episode at the end, alarms closed at the last-valid time, the
// names an episode takes when it is added, and their entries in a log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qvxcwin/devices/loggers/LoggerEpisodes.h"
#include "qvxcwin/devices/recorders/tests/readout_test_helper.h"

namespace {

constexpr int64_t k_hour = 3600;
constexpr int16_t k_no_value = 0x7FFF;

LoggerEpisodeLabels labels(const std::string &series, int32_t low, int32_t high) {
    LoggerEpisodeLabels l;
    l.below_name = series + " Alarm dolny";
    l.below_text = LoggerLimitText('<', low);
    l.below_value = low;
    l.above_name = series + " Alarm g\xF3rny";
    l.above_text = LoggerLimitText('>', high);
    l.above_value = high;
    l.no_data_name = series + " Brak danych";
    l.no_data_text = "Brak danych";
    return l;
}

struct Sample {
    int64_t time;
    int16_t value;
};

// A 16-bit channel against signed limits, as a logger's read-out runs it.
LoggerChannelEpisodes run(const std::vector<Sample> &samples, int16_t low, int16_t high, int64_t interval = k_hour) {
    LoggerChannelEpisodes channel(interval);
    const LoggerEpisodeLabels l = labels("RH", low, high);
    for (const Sample &s : samples)
        channel.Sample(l, s.time, s.value == k_no_value, s.value < low, s.value > high);
    channel.Finish(l);
    return channel;
}

std::vector<std::pair<uint32_t, uint32_t>> spans(const std::vector<LoggerEpisode> &episodes) {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (const LoggerEpisode &e : episodes) out.emplace_back(e.start, e.duration);
    return out;
}

using Spans = std::vector<std::pair<uint32_t, uint32_t>>;

}  // namespace

TEST(LoggerEpisodes, AGapIsTwoIntervalsFromTheLastValidSample) {
    struct Case {
        int64_t interval;
        int64_t distance;
        Spans no_data;
    };
    const Case cases[] = {
        {k_hour, 7199, {}},
        {k_hour, 7200, {{10000, 3600}}},
        {60, 119, {}},
        {60, 120, {{10000, 60}}},
    };
    for (const Case &c : cases) {
        auto ch = run({{10000, 500}, {10000 + c.distance, 500}}, -1000, 1000, c.interval);
        EXPECT_EQ(c.no_data, spans(ch.NoData())) << c.interval << " " << c.distance;
        EXPECT_TRUE(ch.Below().empty());
        EXPECT_TRUE(ch.Above().empty());
    }
}

TEST(LoggerEpisodes, ASampleWithoutValueAfterAGapMeasuresTheNextGapFromTheOlderTime) {
    auto ch = run({{10000, 500}, {20000, k_no_value}, {21000, 500}}, -1000, 1000);
    // No episode at the sample without value; the next one's gap reaches
    // back to 10000.
    EXPECT_EQ((Spans{{10000, 21000 - 3600 - 10000}}), spans(ch.NoData()));
}

TEST(LoggerEpisodes, AChannelEndingWithoutValueGetsANoDataEpisodeOneIntervalPastItsLastSample) {
    auto ch = run({{10000, 500}, {13600, k_no_value}, {17200, k_no_value}}, -1000, 1000);
    EXPECT_EQ((Spans{{10000, 17200 + 3600 - 10000}}), spans(ch.NoData()));
    EXPECT_EQ(10000, ch.LastValid());
    EXPECT_EQ(17200, ch.LastTime());
    // Before the end the channel shows what its last sample was.
    LoggerChannelEpisodes open(k_hour);
    open.Sample({}, 10000, false, false, false);
    open.Sample({}, 13600, true, false, false);
    EXPECT_TRUE(open.LastNoValue());
    EXPECT_EQ(10000, open.LastValid());
}

TEST(LoggerEpisodes, BelowAndAboveEpisodesOpenAtTheFirstSampleBeyondAndCloseAtTheFirstBack) {
    // Low limit 0: 5, -3, -4, 2 gives one below-limit episode from the
    // second to the fourth sample.
    auto ch = run({{100, 5}, {3700, -3}, {7300, -4}, {10900, 2}}, 0, 1000);
    EXPECT_EQ((Spans{{3700, 7200}}), spans(ch.Below()));
    EXPECT_EQ("< 0.0", ch.Below()[0].text);
    EXPECT_EQ("RH Alarm dolny", ch.Below()[0].name);
    // The same against a high limit, compared as signed numbers.
    auto high = run({{100, -5}, {3700, 3}, {7300, 4}, {10900, -2}}, -1000, 0);
    EXPECT_EQ((Spans{{3700, 7200}}), spans(high.Above()));
    EXPECT_EQ("> 0.0", high.Above()[0].text);
}

TEST(LoggerEpisodes, EpisodesOpenAtTheEndCloseAtTheLastValidTime) {
    auto ch = run({{100, -50}, {3700, 2000}, {7300, -60}, {10900, k_no_value}}, 0, 1000);
    EXPECT_EQ((Spans{{100, 3600}, {7300, 0}}), spans(ch.Below()));
    EXPECT_EQ((Spans{{3700, 3600}}), spans(ch.Above()));
    EXPECT_EQ((Spans{{7300, 10900 + 3600 - 7300}}), spans(ch.NoData()));
}

TEST(LoggerEpisodes, AGapClosesOpenEpisodesAtTheirLastSampleInAlarm) {
    auto ch = run({{100, -50}, {3700, -60}, {20000, -70}, {23600, 10}}, 0, 1000);
    EXPECT_EQ((Spans{{100, 3600}, {20000, 3600}}), spans(ch.Below()));
    EXPECT_EQ((Spans{{3700, 20000 - 3600 - 3700}}), spans(ch.NoData()));
}

TEST(LoggerEpisodes, ValuesWithoutValueNeitherOpenNorCloseAnEpisode) {
    // 0x7FFF lies above every high limit; it is no measurement.
    auto ch = run({{100, 2000}, {1900, k_no_value}, {3700, 2000}, {5500, 10}}, 0, 1000);
    EXPECT_EQ((Spans{{100, 5400}}), spans(ch.Above()));
    auto none = run({{100, 10}, {1900, k_no_value}, {3700, 10}}, 0, 1000);
    EXPECT_TRUE(none.Above().empty());
    EXPECT_TRUE(none.NoData().empty());
}

TEST(LoggerEpisodes, AnEpisodeTakesTheNamesTheChannelHadWhenItWasAdded) {
    LoggerChannelEpisodes ch(60);
    LoggerEpisodeLabels first = labels("A", 0, 100);
    LoggerEpisodeLabels second = labels("B", 0, 100);
    second.state = 1;
    ch.Sample(first, 1000, false, true, false);
    ch.Sample(second, 1060, false, false, false);  // closes the episode under "B"
    ch.Sample(second, 1120, false, true, false);
    ch.Finish(first);  // closes the second under "A"
    ASSERT_EQ(2u, ch.Below().size());
    EXPECT_EQ("B Alarm dolny", ch.Below()[0].name);
    EXPECT_EQ(1, ch.Below()[0].state);
    EXPECT_EQ("A Alarm dolny", ch.Below()[1].name);
    EXPECT_EQ(0, ch.Below()[1].state);
}

TEST(LoggerEpisodes, AKindWithoutLimitsOnlyCountsForTheNoDataEpisodes) {
    LoggerChannelEpisodes ch(60);
    const LoggerEpisodeLabels l = labels("S", 0, 100);
    ch.Sample(l, 1000, false, true, false);
    // Unchecked samples neither close the open episode nor open one, even
    // across a gap; the gap is still a no-data episode.
    ch.Sample(l, 2000, false, false, true, false);
    ch.Sample(l, 2060, false, true, false);
    ch.Finish(l);
    EXPECT_EQ((Spans{{1000, 1060}}), spans(ch.Below()));
    EXPECT_TRUE(ch.Above().empty());
    EXPECT_EQ((Spans{{1000, 2000 - 60 - 1000}}), spans(ch.NoData()));
}

TEST(LoggerEpisodes, EachListGoesIntoTheEntryItsFirstEpisodeNames) {
    CLogData log;
    log.OpenNoFile();
    WriteLoggerEpisodes(log, {{100, 60, "T Alarm dolny", "< 1.0", 10, 0}, {400, 60, "U Alarm dolny", "< 2.0", 20, 0}});
    EXPECT_EQ((std::vector<LogEpisode>{{100, 60, "< 1.0"}, {400, 60, "< 2.0"}}), LogEpisodes(log, "T Alarm dolny"));
    EXPECT_TRUE(LogEpisodes(log, "U Alarm dolny").empty());
}

TEST(LoggerEpisodes, LimitTexts) {
    struct Case {
        char sign;
        int32_t limit;
        bool whole;
        const char *text;
    };
    const Case cases[] = {
        {'<', 0, false, "< 0.0"},     {'<', -125, false, "< -12.5"}, {'>', 1000, false, "> 100.0"},
        {'>', -5, false, "> -0.5"},   {'>', 270, true, "> 270"},     {'<', -3, true, "< -3"},
        {'<', -32768, false, "< -3276.8"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.text, c.whole ? LoggerWholeLimitText(c.sign, c.limit) : LoggerLimitText(c.sign, c.limit));
}
