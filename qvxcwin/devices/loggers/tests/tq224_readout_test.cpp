// The TQ-224's read-out of an answer into a log: eight series, their
// alarm and missing-data episodes with the threshold texts, the
// "log_alarm" marker and the header texts.
#include <gtest/gtest.h>

#include <memory>

#include "qvxcwin/devices/loggers/Tq224Readout.h"
#include "qvxcwin/devices/recorders/tests/readout_test_helper.h"

namespace {

// Builds the logger's answer by hand, has Tq224WriteLog turn it into series and episodes, and
// reads these back from the log by series name. Thresholds, interval and events go into the shared
// answer first, because Write converts what it holds at that moment. Temperatures and thresholds
// are tenths of a degree, times are seconds and the interval is in minutes; an expected episode is
// its start, its length and its text. The last two tests leave the answer alone and check texts
// made from a status record.
class Tq224ReadoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        answer = std::make_unique<tq224_log_t>();
        answer->interval = 1;
        log.OpenNoFile();
    }
    void Event(uint8_t channel, uint32_t time, int16_t value) {
        // The channel number picks the series: 0 to 3 come out as T1 to T4, 4 to 6 as IN1 to IN3.
        answer->records[answer->count++] = {channel, time, value, 0};
    }
    void Write() { Tq224WriteLog(log, *answer); }
    std::string Text(const std::string &key) { return LogTexts(log)[key]; }

    std::unique_ptr<tq224_log_t> answer;
    CLogData log;
};

}  // namespace

TEST_F(Tq224ReadoutTest, ALowerAlarmEndsAtTheSampleBackInside) {
    answer->lower[0] = 50;
    answer->upper[0] = 300;
    // 10 is 1.0, below the 5.0 limit; 60 at 1060 is back inside, so the alarm runs from 1000 for
    // 60 s.
    Event(0, 1000, 10);
    Event(0, 1060, 60);
    Event(0, 1120, 70);
    Write();
    EXPECT_EQ((std::vector<uint32_t>{10, 60, 70}), LogValues(log, "TQ-224 T1"));
    // The literal is split after \xB0 because C is a hex digit and would be taken into the escape.
    EXPECT_EQ("x3.1|\xB0" "C|888.8|6|4|f830|157c|7fff|7", LogDescriptor(log, "TQ-224 T1"));
    EXPECT_EQ((std::vector<LogEpisode>{{1000, 60, "< 5.0"}}), LogEpisodes(log, "TQ-224 T1 Alarm dolny"));
    EXPECT_TRUE(LogEpisodes(log, "TQ-224 T1 Alarm g\xF3rny").empty());
    EXPECT_EQ("1", Text("log_alarm"));
}

TEST_F(Tq224ReadoutTest, AnAlarmOpenAtTheEndEndsAtTheLastValidSample) {
    answer->lower[1] = 50;
    // An upper limit under the lower one makes 10 and 20 break both at once, so one run of samples
    // checks both alarm series.
    answer->upper[1] = 5;
    Event(1, 1000, 10);
    Event(1, 1060, 20);
    Event(1, 1120, 0x7FFF);
    Write();
    EXPECT_EQ((std::vector<LogEpisode>{{1000, 60, "< 5.0"}}), LogEpisodes(log, "TQ-224 T2 Alarm dolny"));
    EXPECT_EQ((std::vector<LogEpisode>{{1000, 60, "> 0.5"}}), LogEpisodes(log, "TQ-224 T2 Alarm g\xF3rny"));
    // The channel ends without a value: a gap from its last valid sample to
    // one interval after its last event.
    EXPECT_EQ((std::vector<LogEpisode>{{1060, 1120 + 60 - 1060, "Brak danych"}}),
              LogEpisodes(log, "TQ-224 T2 Brak danych"));
}

TEST_F(Tq224ReadoutTest, GapsOfTwoIntervalsEndAnIntervalBeforeTheirSample) {
    answer->upper[0] = 1000;
    answer->upper[2] = 1000;
    Event(0, 1000, 1);
    // 180 s after the previous sample: the gap ends one interval earlier, at 1120, and lasts 120
    // s.
    Event(0, 1180, 1);
    Event(2, 1000, 1);
    // 119 s is one second short of two intervals, so this spacing counts as no gap.
    Event(2, 1119, 1);
    Write();
    EXPECT_EQ((std::vector<LogEpisode>{{1000, 120, "Brak danych"}}), LogEpisodes(log, "TQ-224 T1 Brak danych"));
    EXPECT_TRUE(LogEpisodes(log, "TQ-224 T3 Brak danych").empty());
}

TEST_F(Tq224ReadoutTest, NegativeThresholdTextsAndInputsWithoutData) {
    answer->lower[3] = -125;
    answer->upper[3] = 1000;
    Event(3, 2000, -130);
    Event(3, 2060, 0);
    // Inputs: 0x00FF and the no-value word are no data.
    Event(4, 2000, 1);
    Event(4, 2060, 0x00FF);
    Event(5, 2000, 0x7FFF);
    // The stored value is the low byte, so 0x0100 reads back as 0 and not as missing.
    Event(6, 2000, 0x0100);
    // A channel beyond the eight is left out.
    Event(8, 2000, 1);
    Write();
    EXPECT_EQ((std::vector<LogEpisode>{{2000, 60, "< -12.5"}}), LogEpisodes(log, "TQ-224 T4 Alarm dolny"));
    EXPECT_EQ((std::vector<uint32_t>{1, 0xFF}), LogValues(log, "TQ-224 IN1"));
    EXPECT_EQ("b3| |888|12|4|00|64|ff|7", LogDescriptor(log, "TQ-224 IN1"));
    // The no-value word 0x7FFF is stored as 0xFF, the same mark that 0x00FF leaves in IN1.
    EXPECT_EQ((std::vector<uint32_t>{0xFF}), LogValues(log, "TQ-224 IN2"));
    EXPECT_EQ((std::vector<uint32_t>{0}), LogValues(log, "TQ-224 IN3"));
    EXPECT_EQ((std::vector<LogEpisode>{{2000, 2060 + 60 - 2000, "Brak danych"}}),
              LogEpisodes(log, "TQ-224 IN1 Brak danych"));
    for (const std::string &entry : LogDirectory(log)) EXPECT_EQ(std::string::npos, entry.find("IN5")) << entry;
}

TEST_F(Tq224ReadoutTest, AnEmptyMemoryWritesNoSeriesAndNoAlarms) {
    Write();
    EXPECT_EQ("0", Text("log_alarm"));
    EXPECT_TRUE(LogValues(log, "TQ-224 T1").empty());
}

TEST_F(Tq224ReadoutTest, IntervalZeroMakesNoGaps) {
    // Twice an interval of zero is zero, so without a special case the 99000 s between these
    // samples would count as a gap.
    answer->interval = 0;
    answer->upper[0] = 1000;
    Event(0, 1000, 1);
    Event(0, 100000, 1);
    Write();
    EXPECT_TRUE(LogEpisodes(log, "TQ-224 T1 Brak danych").empty());
    EXPECT_EQ("0", Text("log_alarm"));
}

TEST_F(Tq224ReadoutTest, HeaderTexts) {
    Tq224Status s;
    s.r.major = 1;
    s.r.minor = 0;
    s.r.build = 7;
    s.r.body.serial = 224;
    s.r.body.config.interval = 15;
    snprintf(s.r.ident.text, sizeof s.r.ident.text, "%s", "Magazyn %d 2");
    Tq224WriteHeader(log, s, "lab", "TQ224");
    auto texts = LogTexts(log);
    EXPECT_EQ("lab - TQ224", texts["domain"]);
    EXPECT_EQ("QELTRO TQ224", texts["type"]);
    EXPECT_EQ("224", texts["sn"]);
    EXPECT_EQ("1.0.7", texts["version"]);
    // A device's text is never a format.
    EXPECT_EQ("Magazyn %d 2", texts["name"]);
    EXPECT_EQ("15 min", texts["sample_rate"]);
}

TEST(Tq224ReadoutNames, TheDocumentAndTheDefaultFileName) {
    Tq224Status s;
    s.r.body.serial = 224;
    s.r.body.config.state_948[0] = 1;  // empty
    // 2026-03-01 08:05:09 UTC.
    Tq224Readout readout(s, "lab", "TQ224", 1772352309);
    EXPECT_EQ("Bezpo\x9Credni odczyt z pami\xEA" "ci TQ-224 nr 224", readout.DocumentName());
    const std::string name = readout.FileName();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(0u, name.rfind("QELTRO_TQ224_224_", 0)) << name;
    EXPECT_EQ(std::string::npos, name.find_first_of(" :/\\")) << name;
    EXPECT_EQ(5243u, readout.EmptyMessage());
    s.r.body.config.state_948[0] = 0;
    EXPECT_EQ(0u, Tq224Readout(s, "", "", 0).EmptyMessage());
}
