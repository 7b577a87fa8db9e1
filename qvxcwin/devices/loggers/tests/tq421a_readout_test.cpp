// The ZO-421V's read-out: answers of request 8 written here byte for byte,
// read through the read-out's own request record, and the series, slots
// and episodes they give.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/err.h"
#include "qvxcwin/devices/loggers/Tq421aKinds.h"
#include "qvxcwin/devices/loggers/Tq421aReadout.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/devices/recorders/tests/readout_test_helper.h"
#include "qvxcwin/devices/loggers/tests/logger_request_bytes.h"
#include "qvxcwin/devices/loggers/tests/tq421a_test_util.h"

namespace {

// "Kanał A " and "Kanał B " in CP1250.
const std::string k_a = "Kana\xB3 A ";
const std::string k_b = "Kana\xB3 B ";

struct Limit {
    int16_t low = -32768, high = 32767;
    uint8_t enabled = 0;
};

// The answer as the server sends it: interval, count, the samples (channel
// flag, kind, time, value), two bytes, then low, high and flag of the 16
// slots.
class Answer {
public:
    explicit Answer(uint32_t interval) : m_interval(interval) {}
    Answer &Sample(bool channel_a, uint8_t kind, uint32_t time, int32_t value) {
        m_samples.push_back(channel_a ? 1 : 0);
        m_samples.push_back(kind);
        Le(m_samples, time, 4);
        Le(m_samples, static_cast<uint32_t>(value), 4);
        m_count++;
        return *this;
    }
    Limit slots[16];
    std::vector<uint8_t> Bytes(uint32_t count_override = 0) const {
        std::vector<uint8_t> b;
        Le(b, m_interval, 4);
        Le(b, count_override != 0 ? count_override : m_count, 4);
        b.insert(b.end(), m_samples.begin(), m_samples.end());
        b.push_back(9);
        b.push_back(40);
        for (const Limit &l : slots) {
            Le(b, static_cast<uint16_t>(l.low), 2);
            Le(b, static_cast<uint16_t>(l.high), 2);
            b.push_back(l.enabled);
        }
        return b;
    }

private:
    static void Le(std::vector<uint8_t> &b, uint32_t v, int n) {
        for (int i = 0; i < n; i++) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    uint32_t m_interval;
    uint32_t m_count = 0;
    std::vector<uint8_t> m_samples;
};

class Tq421aReadoutTest : public ::testing::Test {
protected:
    void SetUp() override { log.OpenNoFile(); }
    // The answer into the read-out's request record, then into the log.
    int Read(const std::vector<uint8_t> &bytes) {
        const int rc = ReadIntoRequest(readout, bytes);
        if (rc == 0) readout.WriteRecords(log);
        return rc;
    }
    void Read(const Answer &answer) { ASSERT_EQ(0, Read(answer.Bytes())); }
    std::vector<LogEpisode> Episodes(const std::string &name) { return LogEpisodes(log, name); }

    Tq421aReadout readout{Tq421aRecord(2, 0), "Zaklad", "Panel", 0};
    CLogData log;
};

}  // namespace

TEST_F(Tq421aReadoutTest, BothChannelsIntoSeriesPerKindWithSwitchEpisodes) {
    // Channel A a TQ-404 with four probes and four inputs (type 9), channel
    // B a TQ-408 (type 40); one minute.
    Answer a(1);
    a.slots[4] = {1, 0, 1};   // input 1 alarms while it differs from 1: open
    a.slots[9] = {-125, 300, 0};
    a.Sample(true, 0, 1000, 215).Sample(true, 4, 1000, 1).Sample(false, 95, 1000, -130).Sample(false, 96, 1000, 455);
    a.Sample(false, 98, 1000, 1234);
    a.Sample(true, 0, 1060, 220).Sample(true, 4, 1060, 0).Sample(false, 95, 1060, 350).Sample(false, 96, 1060, 460);
    a.Sample(false, 98, 1060, -40000);
    a.Sample(true, 0, 1120, 225).Sample(true, 4, 1120, 0).Sample(false, 95, 1120, 200).Sample(false, 96, 1120, 465);
    a.Sample(false, 98, 1120, 1300);
    a.Sample(true, 4, 1180, 1);
    Read(a);
    EXPECT_EQ((std::vector<uint32_t>{215, 220, 225}), LogValues(log, k_a + "TQ404 T1"));
    EXPECT_EQ("x3.1|\xB0" "C|888.8|6|4|f830|157c|7fff|7", LogDescriptor(log, k_a + "TQ404 T1"));
    EXPECT_EQ((std::vector<uint32_t>{1, 0, 0, 1}), LogValues(log, k_a + "TQ404 W\xB3\xB9" "cznik1"));
    EXPECT_EQ("b3| |888|12|4|00|64|ff|7", LogDescriptor(log, k_a + "TQ404 W\xB3\xB9" "cznik1"));
    // A 16-bit kind stores its low 16 bits, a 32-bit kind the value whole.
    EXPECT_EQ((std::vector<uint32_t>{0xFF7E, 350, 200}), LogValues(log, k_b + "TQ408 T"));
    EXPECT_EQ((std::vector<uint32_t>{455, 460, 465}), LogValues(log, k_b + "TQ408 RH"));
    EXPECT_EQ((std::vector<uint32_t>{1234, static_cast<uint32_t>(-40000), 1300}), LogValues(log, k_b + "TQ408 DP"));
    EXPECT_EQ("s3.1|\xB0" "C|888.8|6|4|fffff830|0000157c|7fffffff|7", LogDescriptor(log, k_b + "TQ408 DP"));
    // The input open from the second sample until it closes again.
    EXPECT_EQ((std::vector<LogEpisode>{{1060, 120, "Otwarty"}}), Episodes(k_a + "TQ404 W\xB3\xB9" "cznik1 Otwarty"));
    // TQ-408 T is slot 9: -13.0 below -12.5 at the first sample, 35.0
    // above 30.0 at the second.
    EXPECT_EQ((std::vector<LogEpisode>{{1000, 60, "< -12.5"}}), Episodes(k_b + "TQ408 T Alarm dolny"));
    EXPECT_EQ((std::vector<LogEpisode>{{1060, 60, "> 30.0"}}), Episodes(k_b + "TQ408 T Alarm g\xF3rny"));
    // The 32-bit dew point has no limits.
    for (const std::string &entry : LogDirectory(log)) EXPECT_EQ(std::string::npos, entry.find("DP Alarm")) << entry;
}

TEST_F(Tq421aReadoutTest, OneKindOnBothChannelsGoesToTwoSeriesAndSlots) {
    Answer a(1);
    a.slots[0] = {100, 32767, 0};
    a.slots[8] = {-32768, 32767, 0};
    a.Sample(true, 12, 1000, 50).Sample(false, 12, 1000, 50).Sample(true, 12, 1060, 150).Sample(false, 12, 1060, 150);
    // Kinds 101 to 104 share one series and slot; the series keeps the
    // first one's descriptor. Kind 106 has no row.
    a.Sample(false, 101, 1000, 10132).Sample(false, 103, 1060, 1013).Sample(true, 106, 1060, 1);
    Read(a);
    EXPECT_EQ((std::vector<uint32_t>{50, 150}), LogValues(log, k_a + "TQ404 T1"));
    EXPECT_EQ((std::vector<uint32_t>{50, 150}), LogValues(log, k_b + "TQ404 T1"));
    EXPECT_EQ((std::vector<LogEpisode>{{1000, 60, "< 10.0"}}), Episodes(k_a + "TQ404 T1 Alarm dolny"));
    EXPECT_TRUE(Episodes(k_b + "TQ404 T1 Alarm dolny").empty());
    EXPECT_EQ((std::vector<uint32_t>{10132, 1013}), LogValues(log, k_b + "TQ409 P"));
    EXPECT_EQ("x4.1|hPa|8888.8|18|4|0000|4e20|7fff|7", LogDescriptor(log, k_b + "TQ409 P"));
    for (const std::string &entry : LogDirectory(log)) EXPECT_EQ(std::string::npos, entry.find("106")) << entry;
}

TEST_F(Tq421aReadoutTest, GapsLimitsAndTheEnd) {
    struct Case {
        const char *name;
        uint8_t kind;
        Limit limit;
        std::vector<std::pair<uint32_t, int32_t>> samples;
        const char *entry;  // after the series name and a blank
        std::vector<LogEpisode> episodes;
    };
    constexpr int32_t none = 0x7FFFFFFF;
    const Case cases[] = {
        {"119 s is no gap", 12, {}, {{1000, 1}, {1119, 2}}, "Brak danych", {}},
        {"120 s is a gap of 60 s", 12, {}, {{1000, 1}, {1120, 2}}, "Brak danych", {{1000, 60, "Brak danych"}}},
        {"no value after a gap measures from the older time", 12, {},
         {{1000, 1}, {1200, none}, {1260, 3}}, "Brak danych", {{1000, 200, "Brak danych"}}},
        {"thresholds never set (both 0) give no alarm", 97, {0, 0, 0},
         {{1000, 10132}, {1060, -5}}, "Alarm g\xF3rny", {}},
        {"nor a low alarm", 12, {0, 0, 0}, {{1000, -5}, {1060, 5}}, "Alarm dolny", {}},
        {"below a low limit of 0", 12, {0, 1000, 0},
         {{1000, 5}, {1060, -3}, {1120, -4}, {1180, 2}}, "Alarm dolny", {{1060, 120, "< 0.0"}}},
        {"wind direction in whole degrees", 91, {0, 270, 0},
         {{1000, 300}, {1060, 10}}, "Alarm g\xF3rny", {{1000, 60, "> 270"}}},
        {"open at the end: closed at the last value", 12, {0, 1000, 0},
         {{1000, -5}, {1060, -6}}, "Alarm dolny", {{1000, 60, "< 0.0"}}},
        {"no value at the end: one interval past it", 12, {},
         {{1000, 1}, {1060, none}}, "Brak danych", {{1000, 120, "Brak danych"}}},
        {"a closed contact alarms when the slot holds 0", 10, {0, 0, 1},
         {{1000, 0}, {1060, 1}, {1120, 0}}, "Zamkni\xEAty", {{1060, 60, "Zamkni\xEAty"}}},
        {"a switch alarm that is off", 10, {0, 0, 0}, {{1000, 1}, {1060, 0}}, "Zamkni\xEAty", {}},
        {"a slot value outside 0-255 never equals a sample", 10, {300, 0, 1},
         {{1000, 0}, {1060, 1}}, "Otwarty", {{1000, 60, "Otwarty"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        log.Close();
        log.OpenNoFile();
        Answer a(1);
        const Tq421aKind *kind = Tq421aFindKind(c.kind);
        a.slots[kind->sub_channel] = c.limit;
        for (const auto &[time, value] : c.samples) a.Sample(true, c.kind, time, value);
        Read(a);
        // Series names are stored in the log's code page.
        const std::string series = k_a + Cp1250Bytes(LoadString(kind->name));
        EXPECT_EQ(c.episodes, Episodes(series + " " + c.entry));
    }
}

TEST_F(Tq421aReadoutTest, SwitchMarkersAreNoValueAndRaiseNoAlarm) {
    // The slot alarms on any sample but 1: every marker would differ.
    Answer a(1);
    a.slots[4] = {1, 0, 1};
    a.Sample(true, 4, 1000, 1);
    uint32_t t = 1060;
    for (const int32_t marker : {0x7FFFFFFC, 0x7FFFFFFD, 0x7FFFFFFE, 0x7FFFFFFF}) a.Sample(true, 4, t += 60, marker);
    a.Sample(true, 4, 1400, 1);
    Read(a);
    EXPECT_EQ((std::vector<uint32_t>{1, 0xFF, 0xFF, 0xFF, 0xFF, 1}), LogValues(log, k_a + "TQ404 W\xB3\xB9" "cznik1"));
    EXPECT_TRUE(Episodes(k_a + "TQ404 W\xB3\xB9" "cznik1 Otwarty").empty());
    // The markers are a gap from the last value to one interval before the
    // next.
    EXPECT_EQ((std::vector<LogEpisode>{{1000, 340, "Brak danych"}}),
              Episodes(k_a + "TQ404 W\xB3\xB9" "cznik1 Brak danych"));
}

TEST_F(Tq421aReadoutTest, AnAnswerBeyondTheArrayIsRefusedWhole) {
    Answer a(1);
    a.Sample(true, 12, 1000, 1);
    EXPECT_EQ(ERR_INVALID_DATA, Read(a.Bytes(k_tq421a_log_capacity + 1)));
    EXPECT_TRUE(LogValues(log, k_a + "TQ404 T1").empty());
    EXPECT_EQ(13, ERR_INVALID_DATA);
}

TEST_F(Tq421aReadoutTest, HeaderNamesAndFile) {
    Tq421aStatus s = Tq421aRecord(2, 0);
    s.r.head.version[0] = 3;
    s.r.head.version[1] = 2;
    s.r.head.version[2] = 1;
    snprintf(s.r.ident.name, sizeof s.r.ident.name, "%s", "Hala");
    snprintf(s.r.ident.description, sizeof s.r.ident.description, "%s", "Misja 1");
    Tq421aReadout r(s, "Zaklad", "Panel", 0);
    r.WriteHeader(log);
    std::map<std::string, std::string> texts = LogTexts(log);
    EXPECT_EQ("Zaklad - Panel", texts["domain"]);
    EXPECT_EQ("QELTRO TQ421A", texts["type"]);
    EXPECT_EQ("421", texts["sn"]);
    EXPECT_EQ("1.2.3", texts["version"]);
    EXPECT_EQ("Hala", texts["name"]);
    EXPECT_EQ("Misja 1", texts["description"]);
    EXPECT_EQ("Bezpo\x9Credni odczyt z pami\xEA" "ci ZO-421V nr 421", r.DocumentName());
    EXPECT_EQ(0u, r.EmptyMessage());
    EXPECT_EQ(5231u, Tq421aReadout(Tq421aRecord(1, 0), "", "", 0).EmptyMessage());
    EXPECT_EQ(0u, r.FileName().rfind("QELTRO_TQ421A_421_", 0));
}
