// The TQ-205 and TQ-226 read-out without a window or device: descriptors,
// values, threshold texts, and a recorded answer of request 5 turned into
// a log.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/bbuf.h"
#include "qvxcwin/devices/recorders/Tq205LogReadout.h"
#include "qvxcwin/devices/recorders/tests/readout_test_helper.h"
#include "qvxcwin/devices/recorders/tests/tq205_test_util.h"

namespace {

// The array index is the channel kind. Entries 0 and 11 lie just outside the known kinds and
// expect no descriptor.
TEST(Tq205Readout, DescriptorsByKind) {
    // The literals are split after \xB0 because the C that follows is a hexadecimal digit and
    // would be read as part of the escape.
    const char *const expected[] = {
        nullptr,
        "x3.2|\xB0" "C|888.88|6|4|d8f0|6569|7fff|7",
        "x3.1|\xB0" "C|888.8|6|4|f830|157c|7fff|7",
        "w3.1|%|888.8|5|4|0000|03e8|7fff|7",
        "w4.1|hPa|8888.8|18|4|0000|4e20|7fff|7",
        "u4.3|Lux|8888.888|29|4|00000000|0c738000|ffffffff|7",
        "x3.1|g|888.8|30|6|f830|07d0|7fff|7",
        "x3.1|g|888.8|30|6|f830|07d0|7fff|7",
        "x3.1|g|888.8|30|6|f830|07d0|7fff|7",
        // The converter channels in signed letters.
        "s1.5||8.88888|0|4|0000|ffff|ffff|3",
        "s5||88888|0|4|0000|ffff|ffff|3",
        nullptr,
    };
    for (uint8_t kind = 0; kind < std::size(expected); ++kind) {
        SCOPED_TRACE(int{kind});
        const char *tq205 = Tq205ChannelDescriptor(k_tq205_model, kind);
        const char *tq226 = Tq205ChannelDescriptor(k_tq226_model, kind);
        if (expected[kind] == nullptr) {
            EXPECT_EQ(nullptr, tq205);
        } else {
            ASSERT_NE(nullptr, tq205);
            EXPECT_STREQ(expected[kind], tq205);
        }
        // The TQ-226 knows kinds 1..8 only.
        if (kind >= 1 && kind <= 8)
            EXPECT_STREQ(expected[kind], tq226);
        else
            EXPECT_EQ(nullptr, tq226);
    }
    // The largest value of the byte has to be refused too, not just the first one past the table.
    EXPECT_EQ(nullptr, Tq205ChannelDescriptor(k_tq205_model, 255));
}

TEST(Tq205Readout, SampleValues) {
    struct Case {
        uint8_t kind;
        uint16_t raw;
        // The word kept for the log. For signed 16-bit kinds it holds the raw bits and value the
        // number they mean: 0xFF38 stays as it is in cell and is -200 in value.
        uint32_t cell;
        int32_t value;
        bool bad;
    };
    // The marker 0x7FFF means "no value" for the kinds 1, 4, 5 and 6 tried here, but is an
    // ordinary reading for kind 10. That kind expects the signed raw value times 4: 0xFFFF is -1
    // and gives -4, and 0x7FFF gives 131068, or 0x1FFFC.
    const Case cases[] = {
        {2, 0xFF38, 0xFF38, -200, false},   // signed 16-bit
        {1, 0x7FFF, 0x7FFF, 0x7FFF, true},
        {3, 0x8000, 0x8000, 0x8000, false},  // unsigned 16-bit
        {4, 0x7FFF, 0x7FFF, 0x7FFF, true},
        {5, 0x1234, 3600, 3600, false},      // ((2 * 16 + 4) << 1) * 50
        {5, 0x7FFF, 0xFFFFFFFF, -1, true},   // no light value: all bits set
        {5, 0, 0, 0, false},
        {6, 0x7FFF, 0x7FFF, 0x7FFF, true},
        {9, 0x8000, 0xFFFE7960, -100000, false},  // (-32768 * 100000) >> 15
        {9, 0x4000, 50000, 50000, false},
        {10, 0xFFFF, 0xFFFFFFFC, -4, false},  // never without a value
        {10, 0x7FFF, 0x1FFFC, 0x1FFFC, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.kind} << " " << std::hex << c.raw);
        const Tq205SampleValue v = Tq205ValueOf(c.kind, c.raw);
        EXPECT_EQ(c.cell, v.cell);
        EXPECT_EQ(c.value, v.value);
        EXPECT_EQ(c.bad, v.bad);
    }
}

TEST(Tq205Readout, ThresholdTexts) {
    struct Case {
        uint8_t kind;
        bool low;
        int32_t threshold;
        const char *text;
    };
    // The number of decimals follows the kind, so 100 reads 10.0 for kind 2 and 1.00 for kind 1.
    // The large light threshold is ((15 * 16 + 15) << 15) * 50 = 417792000, which still fits
    // int32_t. Kinds 9 and 10 are written as whole numbers without a unit.
    const Case cases[] = {
        {2, true, 100, "< 10.0"},   {1, true, 100, "< 1.00"},   {1, false, -125, "> -1.25"},
        {2, false, -5, "> -0.5"},   {3, true, 455, "< 45.5"},   {4, false, 10132, "> 1013.2"},
        {8, true, -20, "< -2.0"},   {5, true, 3600, "< 3.600"}, {5, false, 417792000, "> 417792.000"},
        {9, true, -3, "< -3"},      {10, false, 7, "> 7"},
    };
    for (const Case &c : cases) EXPECT_EQ(c.text, Tq205ThresholdText(c.kind, c.low, c.threshold));
    // A light threshold is a light code in the settings.
    EXPECT_EQ(3600, Tq205ThresholdOf(5, 0x1234));
    // For a temperature kind the stored number is the threshold already and keeps its sign.
    EXPECT_EQ(-5, Tq205ThresholdOf(2, -5));
}

TEST(Tq205Readout, DefaultFileNamesUseTheFixedTimeFormAndSafeCharacters) {
    // 2024-01-02 09:20:30 UTC is 10:20:30 in Warsaw.
    EXPECT_EQ("QELTRO_TQ205_4660_2024.01.02_10-20-30.qdm", Tq205DefaultFileName(k_tq205_model, 4660, 1704187230));
    EXPECT_EQ("QELTRO_TQ226_7_2024.01.02_10-20-30.qdm", Tq205DefaultFileName(k_tq226_model, 7, 1704187230));
    // Time 0 is formatted like any other: midnight UTC is one o'clock in Warsaw.
    EXPECT_EQ("QELTRO_TQ205_1_1970.01.01_01-00-00.qdm", Tq205DefaultFileName(k_tq205_model, 1, 0));
}

// A recorded answer of request 5: count, 44-byte samples, interval.
struct RecordedSample {
    // Seconds, in the same count as the first and last sample times in the status record.
    uint32_t time;
    uint16_t value[8];
    // One byte per channel, 1 where the sample holds the channel. A channel can be present and
    // still carry the marker for no value; the tests tell these cases apart.
    uint8_t present[8];
};

// Builds the answer byte by byte, so the layout does not depend on the compiler's padding or the
// machine's byte order. Five samples take 4 + 5 * 44 + 2 = 226 bytes.
std::vector<uint8_t> recorded_answer(const std::vector<RecordedSample> &samples, uint16_t interval) {
    std::vector<uint8_t> bytes;
    auto u16 = [&](uint16_t v) {
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
    };
    // The low half goes first, which together with u16 makes the whole number little-endian.
    auto u32 = [&](uint32_t v) {
        u16(static_cast<uint16_t>(v));
        u16(static_cast<uint16_t>(v >> 16));
    };
    u32(static_cast<uint32_t>(samples.size()));
    for (const RecordedSample &s : samples) {
        u32(s.time);
        for (uint16_t v : s.value) u16(v);
        bytes.insert(bytes.end(), s.present, s.present + 8);
        // Time, values and presence flags take 4 + 16 + 8 = 28 bytes; these zeros fill the sample
        // up to 44.
        bytes.insert(bytes.end(), 16, 0);
    }
    u16(interval);
    return bytes;
}

// SetUp prepares a status record and five samples that fit together. A test may change either of
// them before it calls ReadOut, which passes both through the given model and leaves the result in
// log.
class Tq205RecordedReadout : public ::testing::Test {
protected:
    static constexpr uint16_t kNone = 0x7FFF;

    void SetUp() override {
        // T1, T2 (0.1 °C), RH, R (light), T3 (0.01 °C), T AD, P (never in
        // a sample), nothing.
        record = ValidRecord({2, 2, 3, 5, 1, 9, 4, 0});
        PutU16(record, 14, 4660);
        // Returns a reference, so that a settings byte can be assigned to or have its address
        // taken.
        auto setting = [&](size_t k) -> uint8_t & { return record[k_tq205_settings_offset + k]; };
        // Switches on a channel's low alarm and sets its threshold. The switches are single bytes
        // from 7 on and the thresholds 16-bit words from 36 on, so channel 4 uses 11 and 44. The
        // high alarms have the same form from 15 and 52.
        auto low = [&](size_t c, uint16_t v) {
            setting(7 + c) = 1;
            PutU16(record, k_tq205_settings_offset + 36 + 2 * c, v);
        };
        setting(23) = 1;
        // The same number means different limits: 100 is 10.0 for T1 with one decimal and 1.00 for
        // T3 with two. R takes a light code, here 3600.
        low(0, 100);
        low(3, 0x1234);
        low(4, 100);
        setting(15 + 4) = 1;
        // A high limit of 20.00 that no T3 sample reaches, so its line must appear in the log
        // without any episode.
        PutU16(record, k_tq205_settings_offset + 52 + 2 * 4, 2000);
        // The T AD samples are all negative, so a limit of 0 keeps this alarm on from the first
        // sample to the last.
        low(5, 0);
        std::memcpy(&setting(68), "Misja 1", 7);
        // These two times equal those of the first and the last sample, and the header test
        // expects them as the start and stop of the log.
        PutU32(record, 272, 1000);
        PutU32(record, 276, 1240);
        record[280] = 1;

        const uint8_t all[8] = {1, 1, 1, 1, 1, 1, 0, 0};
        // Used for the third and fourth samples, which makes a gap in T2 alone.
        const uint8_t no_t2[8] = {1, 0, 1, 1, 1, 1, 0, 0};
        // As a signed word this is -32768, which the converter kind turns into -100000, or
        // -1.00000 with five decimals.
        const uint16_t minus = 0x8000;
        // T1 and T3 drop below their low limit of 100 in the second and third samples and recover
        // in the fourth. R has no value in the first sample and RH none in the last, so gaps at
        // both ends of the log are covered.
        samples = {
            {1000, {120, 200, 500, kNone, 120, minus, 0, 0}, {}},
            {1060, {90, 200, 500, 0x1234, 90, minus, 0, 0}, {}},
            {1120, {80, 0, 500, 0x1234, 80, minus, 0, 0}, {}},
            {1180, {110, 0, 500, 0x1234, 110, minus, 0, 0}, {}},
            {1240, {115, 200, kNone, 0x1234, 115, minus, 0, 0}, {}},
        };
        for (size_t i = 0; i < samples.size(); ++i)
            std::memcpy(samples[i].present, i == 2 || i == 3 ? no_t2 : all, 8);
    }

    // The recorded bytes through the model's answer reader: 0 or its code.
    static int Unmarshal(const Tq205Model &model, const std::vector<uint8_t> &bytes, tq205_log_t *answer) {
        bbuf_t stream;
        bbuf_zero(&stream);
        int rc = bbuf_set(&stream, bytes.data(), static_cast<uint32_t>(bytes.size()));
        // The reader has to start at the first byte of the answer.
        bbuf_rewind(&stream);
        // If the stream could not be filled, the reader is skipped and the first error code is
        // returned; the stream is freed on either path.
        if (rc == 0) rc = model.marshal_log_records(&stream, MARSHAL_READ, answer);
        bbuf_free(&stream);
        return rc;
    }
    // The recorded answer into a log.
    void ReadOut(const Tq205Model &model) {
        tq205_log_t answer;
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_EQ(0, tq205_log_init(&answer));
        ASSERT_EQ(0, Unmarshal(model, recorded_answer(samples, 60), &answer));
        log.OpenNoFile();
        // The status is made from the record as it is now, so changes to record count only if made
        // before ReadOut.
        const Tq205Status status(model, record);
        Tq205WriteSamples(log, status, answer);
        Tq205WriteLogHeader(log, status, "lab", "rec 1");
        tq205_log_free(&answer);
    }

    Tq205Record record{};
    std::vector<RecordedSample> samples;
    CLogData log;
};

TEST_F(Tq205RecordedReadout, SeriesWithTheirDescriptorsAndThresholdLines) {
    ReadOut(k_tq205_model);
    EXPECT_EQ((std::vector<uint32_t>{120, 90, 80, 110, 115}), LogValues(log, "T1"));
    EXPECT_EQ(Tq205ChannelDescriptor(k_tq205_model, 2), LogDescriptor(log, "T1"));
    // The samples are 60 seconds apart, so the fifth carries 1000 + 4 * 60 = 1240.
    EXPECT_EQ(1240u, LogRecords(log, "T1")[4].time);
    // A threshold line repeats the limit at each sample time and uses the descriptor of its
    // channel, so both can be drawn on one scale.
    EXPECT_EQ((std::vector<uint32_t>{100, 100, 100, 100, 100}), LogValues(log, "T1 - alarm dolny"));
    EXPECT_EQ(Tq205ChannelDescriptor(k_tq205_model, 2), LogDescriptor(log, "T1 - alarm dolny"));
    // The high alarm of T1 was not switched on, and such a line must not exist at all, not even
    // empty.
    EXPECT_EQ("<none>", LogDescriptor(log, "T1 - alarm g\xF3rny"));
    // The two samples without T2 add no record, in contrast to a present sample with the marker,
    // which does.
    EXPECT_EQ(3u, LogRecords(log, "T2").size());
    // A sample without a value is stored with its marker.
    EXPECT_EQ((std::vector<uint32_t>{500, 500, 500, 500, 0x7FFF}), LogValues(log, "RH"));
    // Light is stored in 32 bits, so its missing value is all bits set and not 0x7FFF.
    EXPECT_EQ((std::vector<uint32_t>{0xFFFFFFFF, 3600, 3600, 3600, 3600}), LogValues(log, "R"));
    EXPECT_EQ((std::vector<uint32_t>{3600, 3600, 3600, 3600, 3600}), LogValues(log, "R - alarm dolny"));
    EXPECT_EQ(5u, LogRecords(log, "T3 - alarm g\xF3rny").size());
    EXPECT_EQ(2000u, LogValues(log, "T3 - alarm g\xF3rny")[0]);
    // The converter channel: a negative value in a signed series, and no
    // threshold lines.
    ASSERT_EQ(5u, LogRecords(log, "T AD").size());
    // A local copy, because qdm_format_value is given the cell's address.
    qdm_cell_t cell = LogRecords(log, "T AD")[0];
    EXPECT_EQ("-1.00000", qdm_format_value(&cell, "s1.5", '.'));
    EXPECT_EQ("<none>", LogDescriptor(log, "T AD - alarm dolny"));
    // Present in no sample: no series, no episodes.
    EXPECT_EQ("<none>", LogDescriptor(log, "P"));
    EXPECT_TRUE(LogEpisodes(log, "P - brak danych").empty());
}

TEST_F(Tq205RecordedReadout, EpisodesOfAlarmsAndGaps) {
    ReadOut(k_tq205_model);
    // An episode is start, length in seconds and text. T1 is below its limit at 1060 and 1120, so
    // the alarm lasts 60 seconds, from the first sample concerned to the last.
    EXPECT_EQ((std::vector<LogEpisode>{{1060, 60, "< 10.0"}}), LogEpisodes(log, "T1 - alarm dolny"));
    EXPECT_EQ((std::vector<LogEpisode>{{1060, 60, "< 1.00"}}), LogEpisodes(log, "T3 - alarm dolny"));
    EXPECT_TRUE(LogEpisodes(log, "T3 - alarm g\xF3rny").empty());
    // A gap is measured differently from an alarm: from the last sample with T2, at 1060, to the
    // next one, at 1240, which makes 180 seconds.
    EXPECT_EQ((std::vector<LogEpisode>{{1060, 180, "T2 - brak danych"}}), LogEpisodes(log, "T2 - brak danych"));
    // No sample follows this gap, so it ends one interval after the last sample: from 1180 to 1240
    // + 60 = 1300, or 120 seconds.
    EXPECT_EQ((std::vector<LogEpisode>{{1180, 120, "RH - brak danych"}}), LogEpisodes(log, "RH - brak danych"));
    // Light: the sample without a value raises no alarm.
    EXPECT_TRUE(LogEpisodes(log, "R - alarm dolny").empty());
    // An episode is expected although this channel has no threshold line; the two are decided
    // separately.
    EXPECT_EQ((std::vector<LogEpisode>{{1000, 240, "< 0"}}), LogEpisodes(log, "T AD - alarm dolny"));
    // Episodes go to software-alarm entries only.
    EXPECT_EQ(nullptr, log.FindEntry(QDM_ALARMS, "T1 - alarm dolny"));
}

TEST_F(Tq205RecordedReadout, HeaderTexts) {
    ReadOut(k_tq205_model);
    // The maps are compared whole, so an extra header text fails the test as much as a missing
    // one. The rate of 1 min comes from the 60 seconds given to recorded_answer.
    const std::map<std::string, std::string> expected = {
        {"domain", "lab - rec 1"}, {"type", "QELTRO TQ205"}, {"sn", "4660"},        {"description", "Misja 1"},
        {"time_start", "1000"},    {"time_stop", "1240"},    {"sample_rate", "1 min"},
    };
    EXPECT_EQ(expected, LogTexts(log));
}

TEST_F(Tq205RecordedReadout, WithoutAFirstSampleTimeTheHeaderHasNoRange) {
    // Only the first time is cleared. The last stays at 1240, and still neither end of the range
    // may be written.
    PutU32(record, 272, 0);
    ReadOut(k_tq205_model);
    EXPECT_EQ(0u, LogTexts(log).count("time_start"));
    EXPECT_EQ(0u, LogTexts(log).count("time_stop"));
}

TEST_F(Tq205RecordedReadout, Tq226ReadsKindsUpToEightOnly) {
    ReadOut(k_tq226_model);
    EXPECT_EQ("QELTRO TQ226", LogTexts(log)["type"]);
    EXPECT_EQ(5u, LogRecords(log, "T1").size());
    // T AD has kind 9, which this model does not know, so its samples must leave neither a series
    // nor an alarm, although the record has its limit switched on.
    EXPECT_EQ("<none>", LogDescriptor(log, "T AD"));
    EXPECT_TRUE(LogEpisodes(log, "T AD - alarm dolny").empty());
    EXPECT_EQ((std::vector<LogEpisode>{{1060, 60, "< 10.0"}}), LogEpisodes(log, "T1 - alarm dolny"));
}

// Every channel kind from 1 to 8 gets the lines of its enabled thresholds,
// the acceleration axes included; the raw converter inputs (9, 10) get
// none.
TEST_F(Tq205RecordedReadout, ThresholdLinesOfEveryKindUpToEight) {
    for (uint8_t kind = 1; kind <= 10; ++kind) {
        SCOPED_TRACE(int{kind});
        // Replaces the record from SetUp with one whose first channel has the kind under test, so
        // the alarms set up there are gone and the two switches below are set again.
        record = ValidRecord({kind});
        record[k_tq205_settings_offset + 7] = 1;   // low alarm on
        record[k_tq205_settings_offset + 15] = 1;  // high alarm on
        PutU16(record, k_tq205_settings_offset + 36, 10);
        PutU16(record, k_tq205_settings_offset + 52, 50);
        samples = {{1000, {20}, {1}}, {1060, {30}, {1}}};
        // The log is shared by all passes and has to be closed before ReadOut opens it again.
        log.Close();
        ReadOut(k_tq205_model);
        // The name depends on the kind, so it is taken from the record and not written out here.
        const std::string name = Tq205Status(k_tq205_model, record).GetChannelName(0, true, false).utf8_string();
        const bool lines = kind <= 8;
        EXPECT_EQ(2u, LogRecords(log, name).size()) << name;
        // One point for each of the two samples, or no line at all for kinds 9 and 10.
        EXPECT_EQ(lines ? 2u : 0u, LogRecords(log, name + " - alarm dolny").size()) << name;
        EXPECT_EQ(lines ? 2u : 0u, LogRecords(log, name + " - alarm g\xF3rny").size()) << name;
    }
}

TEST_F(Tq205RecordedReadout, AnswerShorterThanItsCountIsRefused) {
    std::vector<uint8_t> bytes = recorded_answer(samples, 60);
    // Cuts the two bytes of the interval and the last 8 of the fifth sample, while the count at
    // the front still promises five.
    bytes.resize(bytes.size() - 10);
    tq205_log_t answer;
    ASSERT_EQ(0, tq205_log_init(&answer));
    EXPECT_NE(0, Unmarshal(k_tq205_model, bytes, &answer));
    // The answer is freed after the failed read as well, since the reader may have filled part of
    // it.
    tq205_log_free(&answer);
}

TEST(Tq205Readout, EmbeddedLogNamesByModel) {
    CLogDataNoFile a, b;
    Tq205OpenEmbeddedLog(a, k_tq205_model, 4660);
    Tq205OpenEmbeddedLog(b, k_tq226_model, 7);
    EXPECT_EQ("TQ-205_4660", a.m_name);
    EXPECT_EQ("TQ-226_7", b.m_name);
    EXPECT_FALSE(b.m_captionsFromProducer);
    EXPECT_TRUE(b.IsOpen());
}

}  // namespace
