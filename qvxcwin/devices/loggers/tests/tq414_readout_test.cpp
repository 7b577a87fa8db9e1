// The TQ-414's read-out: the answer of request 8 as the logger sends it,
// into three series and the episodes of humidity and temperature at the
// hourly interval, and the header texts.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qvxcwin/devices/loggers/Tq414Readout.h"
#include "qvxcwin/devices/loggers/tests/logger_request_bytes.h"
#include "qvxcwin/devices/recorders/tests/readout_test_helper.h"

namespace {

// Builds the logger's answer byte by byte, passes it through the read-out's own unmarshalling and
// checks what ends up in a log. Read is the path for nearly every test: it decodes first, and only
// on success writes records and header, which the tests then fetch by series or episode name.
// Values stay in tenths throughout, and times are in seconds, an hour apart unless a test is about
// gaps.
constexpr int64_t k_now = 1767225600;
constexpr uint32_t k_t0 = 1767200000;
// The highest positive 32-bit value marks a missing counter, as the highest 16-bit one below does
// for humidity and temperature.
constexpr uint32_t k_no_counter = 0x7FFFFFFF;
constexpr int16_t k_none = 0x7FFF;

// Not the wire layout: a sample takes 13 bytes there, while the compiler may pad this struct. That
// is why the fields are sent one at a time. The flag has a default so that most tests can leave it
// out.
struct Sample {
    uint32_t time;
    int16_t humidity;
    int16_t temperature;
    uint32_t counter;
    uint8_t flag = 0;
};

// Low byte first: 500, or 0x01F4, goes out as F4 01.
void put16(std::vector<uint8_t> &b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
// Low half first, so all four bytes run from lowest to highest: 70000, or 0x00011170, becomes 70
// 11 01 00.
void put32(std::vector<uint8_t> &b, uint32_t v) {
    put16(b, static_cast<uint16_t>(v));
    put16(b, static_cast<uint16_t>(v >> 16));
}

// The answer on the wire: the count, the thresholds (temperature low and
// high, humidity low and high), then per sample its time, humidity,
// temperature, hour counter and flag byte, little-endian.
std::vector<uint8_t> answer_bytes(uint16_t count, const int16_t (&limits)[4], const std::vector<Sample> &samples) {
    std::vector<uint8_t> b;
    put16(b, count);
    // The cast keeps the two's complement bits, so -400 is sent as 0xFE70.
    for (int16_t l : limits) put16(b, static_cast<uint16_t>(l));
    for (const Sample &s : samples) {
        put32(b, s.time);
        put16(b, static_cast<uint16_t>(s.humidity));
        put16(b, static_cast<uint16_t>(s.temperature));
        put32(b, s.counter);
        b.push_back(s.flag);
    }
    return b;
}

std::vector<uint32_t> Times(CLogData &log, const std::string &name) {
    std::vector<uint32_t> times;
    for (const qdm_cell_t &cell : LogRecords(log, name)) times.push_back(cell.time);
    return times;
}

// A recording logger, so the read-out has no reason to refuse. The empty-memory test starts from
// this and changes the state.
Tq414Status status() {
    Tq414Status s;
    s.r.major = 2;
    s.r.minor = 1;
    s.r.build = 5;
    s.r.body.serial = 414;
    s.r.body.config.state_948[1] = 1;
    snprintf(s.r.ident.text, sizeof s.r.ident.text, "%s", "Magazyn");
    return s;
}

class Tq414ReadoutTest : public ::testing::Test {
protected:
    void SetUp() override { log.OpenNoFile(); }
    // The bytes through the read-out's own request: its unmarshalling's
    // result, and on success the records and header in the log.
    int Read(const std::vector<uint8_t> &bytes) {
        // A refused answer leaves before anything is written, so the log stays as it was. The test
        // of too many samples relies on that.
        if (const int rc = ReadIntoRequest(readout, bytes); rc != 0) return rc;
        readout.WriteRecords(log);
        readout.WriteHeader(log);
        return 0;
    }
    // The announced count is taken from the samples, so it matches what is sent.
    int Read(const int16_t (&limits)[4], const std::vector<Sample> &samples) {
        return Read(answer_bytes(static_cast<uint16_t>(samples.size()), limits, samples));
    }

    Tq414Readout readout{status(), "lab", "Komora", k_now};
    CLogData log;
};

// Limits wide enough that the samples used with them raise no alarm, which keeps alarm episodes
// out of tests about other things.
constexpr int16_t k_wide[4] = {-400, 800, 0, 1000};

}  // namespace

TEST_F(Tq414ReadoutTest, ThreeSeriesWithTheirDescriptorsAndTheHeader) {
    ASSERT_EQ(0, Read(k_wide, {{k_t0, 455, -5, 70000, 0x80}, {k_t0 + 3600, 460, 12, 70001}}));
    EXPECT_EQ((std::vector<uint32_t>{455, 460}), LogValues(log, "TQ-414 RH"));
    // -5 is stored as its 16-bit pattern and is not sign-extended to 32 bits.
    EXPECT_EQ((std::vector<uint32_t>{0xFFFB, 12}), LogValues(log, "TQ-414 T"));
    EXPECT_EQ((std::vector<uint32_t>{70000, 70001}), LogValues(log, "TQ-414 Mh"));
    EXPECT_EQ((std::vector<uint32_t>{k_t0, k_t0 + 3600}), Times(log, "TQ-414 RH"));
    EXPECT_EQ("x3.1|%|888.8|5|4|0000|03e8|7fff|7", LogDescriptor(log, "TQ-414 RH"));
    // The range is in tenths as 16-bit hex: f830 is -2000 and 157c is 5500, so -200.0 to 550.0.
    // The literal is split after \xB0 because C is a hex digit and would join the escape.
    EXPECT_EQ("x3.1|\xB0" "C|888.8|6|4|f830|157c|7fff|7", LogDescriptor(log, "TQ-414 T"));
    EXPECT_EQ("s3|h|8888|15|4|00000000|0000270f|7fffffff|7", LogDescriptor(log, "TQ-414 Mh"));
    auto texts = LogTexts(log);
    EXPECT_EQ("lab - Komora", texts["domain"]);
    EXPECT_EQ("QELTRO TQ414", texts["type"]);
    EXPECT_EQ("2.1.5", texts["version"]);
    EXPECT_EQ("Magazyn", texts["name"]);
    // Absence is tested with count, since the index operator would insert an empty entry. The
    // serial number is set in the status, yet it gets no text of its own.
    EXPECT_EQ(0u, texts.count("sn"));
    EXPECT_EQ(0u, texts.count("description"));
}

TEST_F(Tq414ReadoutTest, AGapIsTwoHoursFromTheLastValidSample) {
    // Humidity valid 7200 s apart: a gap; temperature 7199 s apart: none.
    ASSERT_EQ(0, Read(k_wide, {{k_t0, 500, 200, 1}, {k_t0 + 1, k_none, 200, 1}, {k_t0 + 7200, 500, 200, 3}}));
    // The episode starts at the last valid sample and lasts 3600 s, an hour less than the 7200 s
    // to the next valid one.
    EXPECT_EQ((std::vector<LogEpisode>{{k_t0, 3600, "Brak danych"}}), LogEpisodes(log, "TQ-414 RH Brak danych"));
    EXPECT_TRUE(LogEpisodes(log, "TQ-414 T Brak danych").empty());
    // A humidity without value is stored as it came.
    EXPECT_EQ((std::vector<uint32_t>{500, 0x7FFF, 500}), LogValues(log, "TQ-414 RH"));
}

TEST_F(Tq414ReadoutTest, AGapJustUnderTwoHoursIsNone) {
    // One second less than the limit, with no sample between the two.
    ASSERT_EQ(0, Read(k_wide, {{k_t0, 500, 200, 1}, {k_t0 + 7199, 500, 200, 3}}));
    EXPECT_TRUE(LogEpisodes(log, "TQ-414 RH Brak danych").empty());
}

TEST_F(Tq414ReadoutTest, AlarmEpisodesWithTheirThresholdTexts) {
    // Temperature below -12.5 from the second sample to the fourth; the
    // humidity above 80.0 from the third to the end.
    const int16_t limits[4] = {-125, 300, 100, 800};
    ASSERT_EQ(0, Read(limits, {{k_t0, 500, 0, 1},
                               {k_t0 + 3600, 500, -130, 1},
                               {k_t0 + 7200, 810, -140, 1},
                               {k_t0 + 10800, 820, -100, 1},
                               {k_t0 + 14400, k_none, -100, 1}}));
    // The alarm starts at the first sample below -125 and ends at the first one back in range:
    // -130 at 3600 s, -100 at 10800 s, so 7200 s.
    EXPECT_EQ((std::vector<LogEpisode>{{k_t0 + 3600, 7200, "< -12.5"}}), LogEpisodes(log, "TQ-414 T Alarm dolny"));
    // The alarm ends at the last valid sample, 820 at 10800 s, and is not carried on into the
    // sample without a value.
    EXPECT_EQ((std::vector<LogEpisode>{{k_t0 + 7200, 3600, "> 80.0"}}),
              LogEpisodes(log, "TQ-414 RH Alarm g\xF3rny"));
    // Humidity ends without a value: no data up to an hour past its last sample.
    EXPECT_EQ((std::vector<LogEpisode>{{k_t0 + 10800, 7200, "Brak danych"}}),
              LogEpisodes(log, "TQ-414 RH Brak danych"));
    EXPECT_TRUE(LogEpisodes(log, "TQ-414 RH Alarm dolny").empty());
    EXPECT_TRUE(LogEpisodes(log, "TQ-414 T Alarm g\xF3rny").empty());
}

TEST_F(Tq414ReadoutTest, EpisodesFollowTheSeriesInTheirOrder) {
    const int16_t limits[4] = {0, 10, 0, 10};
    // Below, above and missing in turn, so that each series gets all three kinds of episode.
    ASSERT_EQ(0, Read(limits, {{k_t0, -1, -1, 1}, {k_t0 + 3600, 20, 20, 1}, {k_t0 + 7200, k_none, k_none, 1}}));
    const std::vector<std::string> dir = LogDirectory(log);
    // Gives the index of an episode's entry in the directory, or -1. The space after the name
    // stops a match on a longer name that begins the same way.
    auto position = [&](const std::string &name) {
        for (size_t i = 0; i < dir.size(); i++)
            if (dir[i].rfind("5 " + name + " ", 0) == 0) return static_cast<int>(i);
        return -1;
    };
    std::vector<int> order;
    for (const char *name : {"TQ-414 RH Alarm dolny", "TQ-414 RH Alarm g\xF3rny", "TQ-414 RH Brak danych",
                             "TQ-414 T Alarm dolny", "TQ-414 T Alarm g\xF3rny", "TQ-414 T Brak danych"})
        order.push_back(position(name));
    ASSERT_EQ(6u, order.size());
    EXPECT_GE(order[0], 0) << ::testing::PrintToString(dir);
    // With the first position at least 0, strictly rising positions also prove that no later name
    // is missing, because -1 would fail here.
    for (size_t i = 1; i < order.size(); i++) EXPECT_GT(order[i], order[i - 1]) << ::testing::PrintToString(dir);
    // An alarm seen in a single sample and followed by no value has length 0, but it is still
    // written.
    EXPECT_EQ((std::vector<LogEpisode>{{k_t0 + 3600, 0, "> 1.0"}}), LogEpisodes(log, "TQ-414 T Alarm g\xF3rny"));
}

TEST_F(Tq414ReadoutTest, TheHourCounterKeepsTheDevicesNoValueMarker) {
    ASSERT_EQ(0, Read(k_wide, {{k_t0, 500, 200, 70000}, {k_t0 + 3600, 500, 200, k_no_counter}}));
    // The descriptor's own marker, read back as no value.
    EXPECT_EQ((std::vector<uint32_t>{70000, 0x7FFFFFFF}), LogValues(log, "TQ-414 Mh"));
}

TEST_F(Tq414ReadoutTest, TheFlagByteChangesNothing) {
    ASSERT_EQ(0, Read(k_wide, {{k_t0, 500, 200, 1, 0x80}, {k_t0 + 3600, 500, 200, 2, 0xFF}}));
    CLogData other;
    other.OpenNoFile();
    Tq414Readout plain{status(), "lab", "Komora", k_now};
    DeviceRequest request = plain.Request(false);
    // The answer is filled in directly, without the wire bytes, as the reference with both flags
    // 0. It belongs to the read-out, so what is put here is what WriteRecords uses below.
    tq414_log_t *answer = static_cast<tq414_log_t *>(request.answer);
    answer->count = 2;
    answer->a[0] = -400;
    answer->a[1] = 800;
    answer->a[3] = 1000;
    answer->records[0] = {k_t0, 500, 200, 1, 0};
    answer->records[1] = {k_t0 + 3600, 500, 200, 2, 0};
    plain.WriteRecords(other);
    plain.WriteHeader(other);
    EXPECT_EQ(LogDirectory(log), LogDirectory(other));
    EXPECT_EQ(LogValues(log, "TQ-414 Mh"), LogValues(other, "TQ-414 Mh"));
    EXPECT_EQ(Times(log, "TQ-414 Mh"), Times(other, "TQ-414 Mh"));
}

TEST_F(Tq414ReadoutTest, AnEmptyLogWritesOnlyTheHeader) {
    ASSERT_EQ(0, Read(k_wide, {}));
    for (const std::string &entry : LogDirectory(log)) EXPECT_EQ(std::string::npos, entry.find("TQ-414")) << entry;
    EXPECT_EQ("QELTRO TQ414", LogTexts(log)["type"]);
}

TEST_F(Tq414ReadoutTest, MoreSamplesThanTheMemoryHoldsAreRefused) {
    // 20001 samples announced (and sent): refused as invalid data, nothing
    // written.
    std::vector<Sample> samples(20001, Sample{k_t0, 500, 200, 1});
    // The count itself fits in 16 bits, so the refusal comes from the limit of 20000 and not from
    // an overflow. 13 is the code the unmarshalling returns.
    EXPECT_EQ(13, Read(answer_bytes(20001, k_wide, samples)));
    EXPECT_TRUE(LogRecords(log, "TQ-414 RH").empty());
    // 20000 fit.
    samples.resize(20000);
    // The same read-out is used again, so a refusal must not spoil a later answer.
    EXPECT_EQ(0, Read(answer_bytes(20000, k_wide, samples)));
    EXPECT_EQ(20000u, LogRecords(log, "TQ-414 RH").size());
}

TEST_F(Tq414ReadoutTest, NamesAndRefusalOfAnEmptyMemory) {
    EXPECT_EQ("Bezpo\x9Credni odczyt z pami\xEA" "ci TQ-414 nr 414", readout.DocumentName());
    // 0 means there is nothing to refuse. Otherwise the result is the id of a message.
    EXPECT_EQ(0u, readout.EmptyMessage());
    Tq414Status empty = status();
    empty.r.body.config.state_948[1] = 0;
    empty.r.body.config.state_948[0] = 1;
    // Recording has to be cleared as well as the empty mark set, since the status helper starts
    // with a running registration.
    EXPECT_EQ(5257u, Tq414Readout(empty, "", "", k_now).EmptyMessage());
    // Only the beginning is fixed: device name and serial number. What follows is left open.
    EXPECT_EQ(0u, readout.FileName().find("QELTRO_TQ414_414_"));
}
