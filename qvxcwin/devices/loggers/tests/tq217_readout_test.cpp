// The TQ-217's read-out of an answer into a log: the answer's bytes as the
// device link sends them, the series with their descriptors and cells, the
// threshold series, the alarm and missing-data episodes and the header.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "qvxcwin/app/CDialogConnectionProgress.h"
#include "qvxcwin/devices/loggers/Tq217Readout.h"
#include "qvxcwin/devices/recorders/tests/readout_test_helper.h"

namespace {

// Little-endian bytes of an answer, written field by field.
struct Bytes {
    std::vector<uint8_t> b;
    Bytes &U32(uint32_t v) {
        for (int i = 0; i < 4; i++) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    Bytes &S32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
    Bytes &U16(uint16_t v) {
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(v >> 8));
        return *this;
    }
};

template <typename T>
std::unique_ptr<T> Unmarshal(const Bytes &bytes, int (*marshal)(bbuf_t *, marshal_mode_t, T *)) {
    auto record = std::make_unique<T>();
    bbuf_t stream;
    bbuf_zero(&stream);
    EXPECT_EQ(0, bbuf_set(&stream, const_cast<uint8_t *>(bytes.b.data()), static_cast<uint32_t>(bytes.b.size())));
    bbuf_rewind(&stream);
    EXPECT_EQ(0, marshal(&stream, MARSHAL_READ, record.get()));
    bbuf_free(&stream);
    return record;
}

constexpr int32_t k_missing = 0x7FFFFFFF;

Tq217Status Status(int32_t variant, int32_t t_low, int32_t t_high, int32_t rh_low, int32_t rh_high) {
    Tq217Status s;
    s.r.head = {variant, 3, 2};
    s.r.block.t_low = t_low;
    s.r.block.t_high = t_high;
    s.r.block.rh_low = rh_low;
    s.r.block.rh_high = rh_high;
    s.r.block.serial_number = 2170;
    s.r.block.rate_min = 1;
    return s;
}

const char *const k_t = "T";
const char *const k_t_high = "T - alarm g\xF3rny";
const char *const k_t_low = "T - alarm dolny";

}  // namespace

TEST(Tq217Readout, HumidityVariantNineSeriesAndTheirEpisodes) {
    // Interval 1 min, four samples; the fourth comes 3 min after the third.
    Bytes answer;
    answer.U32(1).U16(4);
    // time, temperature, humidity, dew point, mixing ratio, enthalpy
    answer.U32(1000).S32(-20).S32(500).S32(-20).U32(1234).S32(-50);
    answer.U32(1060).S32(k_missing).S32(850).S32(k_missing).U32(k_missing).S32(k_missing);
    answer.U32(1120).S32(150).S32(900).S32(30).U32(1300).S32(10);
    answer.U32(1300).S32(350).S32(k_missing).S32(40).U32(1400).S32(20);
    auto samples = Unmarshal(answer, marshal_tq217_log_samples_ext);
    CLogData log;
    log.OpenNoFile();
    Tq217WriteLogRH(log, Status(1, -5, 300, 200, 800), *samples);

    const struct {
        const char *name;
        const char *descriptor;
        std::vector<uint32_t> cells;
    } series[] = {
        {k_t, "x3.1|\xB0" "C|888.8|6|4|fe70|0352|7fff|7", {0xFFEC, 0x7FFF, 150, 350}},
        {"RH", "w3.1|%|888.8|5|4|0000|03e8|7fff|7", {500, 850, 900, 0x7FFF}},
        {"DP", "x3.1|\xB0" "C|888.8|6|4|f830|157c|7fff|7", {0xFFEC, 0x7FFF, 30, 40}},
        {"WM", "u3.2|g/kg|888.88|22|4|00000000|00989680|FFFFFFFF|7", {1234, 0xFFFFFFFF, 1300, 1400}},
        {"ENT", "s3.1|kJ/kg|888.8|23|4|FFF0BDC0|000F4240|7FFFFFFF|7", {0xFFFFFFCE, 0x7FFFFFFF, 10, 20}},
        {k_t_high, "x3.1|\xB0" "C|888.8|6|4|fe70|0352|7fff|7", {300, 300, 300, 300}},
        {k_t_low, "x3.1|\xB0" "C|888.8|6|4|fe70|0352|7fff|7", {0xFFFB, 0xFFFB, 0xFFFB, 0xFFFB}},
        {"RH - alarm g\xF3rny", "w3.1|%|888.8|5|4|0000|03e8|7fff|7", {800, 800, 800, 800}},
        {"RH - alarm dolny", "w3.1|%|888.8|5|4|0000|03e8|7fff|7", {200, 200, 200, 200}},
    };
    for (const auto &s : series) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(s.descriptor, LogDescriptor(log, s.name));
        EXPECT_EQ(s.cells, LogValues(log, s.name));
    }
    // Two intervals from the last present temperature to the next one: the
    // low episode ends at its last sample below, and both pauses are gaps.
    EXPECT_EQ((std::vector<LogEpisode>{{1000, 0, "< -0.5"}}), LogEpisodes(log, "T - dolny"));
    EXPECT_EQ((std::vector<LogEpisode>{{1300, 0, "> 30.0"}}), LogEpisodes(log, "T - g\xF3rny"));
    EXPECT_EQ((std::vector<LogEpisode>{{1000, 120, "T - brak danych"}, {1120, 180, "T - brak danych"}}),
              LogEpisodes(log, "T - brak danych"));
    // The pause ends the humidity's high episode at its last sample above;
    // the log ends without humidity: a gap one interval past its sample.
    EXPECT_TRUE(LogEpisodes(log, "RH - dolny").empty());
    EXPECT_EQ((std::vector<LogEpisode>{{1060, 60, "> 80.0"}}), LogEpisodes(log, "RH - g\xF3rny"));
    EXPECT_EQ((std::vector<LogEpisode>{{1120, 1300 + 60 - 1120, "RH - brak danych"}}),
              LogEpisodes(log, "RH - brak danych"));
    // The channels' order in the log is the read-out's.
    std::vector<std::string> names;
    for (const std::string &entry : LogDirectory(log)) names.push_back(entry);
    ASSERT_GE(names.size(), 9u);
    EXPECT_NE(std::string::npos, names[0].find(" T ")) << names[0];
    EXPECT_NE(std::string::npos, names[5].find(k_t_high)) << names[5];
}

TEST(Tq217Readout, AMissingSampleNeitherOpensNorClosesAnEpisode) {
    // Interval 2 min, samples a minute apart (an emergency read-out's own
    // interval): below, missing, below, back inside, missing, below.
    Bytes answer;
    answer.U32(2).U32(6);
    const int32_t values[] = {-20, k_missing, -10, 5, k_missing, -1};
    for (uint32_t i = 0; i < 6; i++) answer.U32(1000 + 60 * i).S32(values[i]);
    auto samples = Unmarshal(answer, marshal_tq217_log_samples);
    CLogData log;
    log.OpenNoFile();
    Tq217WriteLogT(log, Status(3, 0, 100, 0, 999), *samples);
    // The first closes an interval before 1180; the second opens at 1300
    // and closes at the end at the last present sample.
    EXPECT_EQ((std::vector<LogEpisode>{{1000, 1180 - 120 - 1000, "< 0.0"}, {1300, 0, "< 0.0"}}),
              LogEpisodes(log, "T - dolny"));
    EXPECT_TRUE(LogEpisodes(log, "T - brak danych").empty());
}

TEST(Tq217Readout, HighResolutionComparesInRoundedTenths) {
    Bytes answer;
    answer.U32(1).U32(7);
    const int32_t values[] = {2504, 2505, 2600, 2504, -4, -6, 100};
    for (uint32_t i = 0; i < 7; i++) answer.U32(1000 + 60 * i).S32(values[i]);
    auto samples = Unmarshal(answer, marshal_tq217_log_samples);
    Tq217Status s = Status(3, 0, 250, 0, 999);
    s.r.block.high_resolution = 1;
    CLogData log;
    log.OpenNoFile();
    Tq217WriteLogT(log, s, *samples);
    // 25.04 is 25.0 and 25.05 is 25.1; -0.04 is 0 and -0.06 is -0.1.
    EXPECT_EQ((std::vector<LogEpisode>{{1060, 60, "> 25.0"}}), LogEpisodes(log, "T - g\xF3rny"));
    EXPECT_EQ((std::vector<LogEpisode>{{1300, 0, "< 0.0"}}), LogEpisodes(log, "T - dolny"));
    EXPECT_EQ("x3.2|\xB0" "C|888.88|6|4|d8f0|4e20|7fff|7", LogDescriptor(log, k_t));
    EXPECT_EQ("x3.1|\xB0" "C|888.8|6|4|fc18|07d0|7fff|7", LogDescriptor(log, k_t_low));
    EXPECT_EQ(std::vector<uint32_t>(7, 250), LogValues(log, k_t_high));
    EXPECT_EQ(2505u, LogValues(log, k_t)[1]);
}

TEST(Tq217Readout, TemperatureDescriptorsByVariant) {
    Bytes answer;
    answer.U32(5).U32(1).U32(1000).S32(k_missing);
    auto samples = Unmarshal(answer, marshal_tq217_log_samples);
    const struct {
        int32_t variant;
        const char *descriptor;
    } cases[] = {
        {4, "x3.1|\xB0" "C|888.8|6|4|fc18|07d0|7fff|7"},
        {5, "x3.1|\xB0" "C|888.8|6|4|f830|157c|7fff|7"},
        {6, "x3.1|\xB0" "C|888.8|6|4|f830|157c|7fff|7"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.variant);
        CLogData log;
        log.OpenNoFile();
        Tq217WriteLogT(log, Status(c.variant, 0, 100, 0, 0), *samples);
        for (const char *name : {k_t, k_t_low, k_t_high}) EXPECT_EQ(c.descriptor, LogDescriptor(log, name)) << name;
        EXPECT_EQ(std::vector<uint32_t>{0x7FFF}, LogValues(log, k_t));
        // A log of one missing sample: a gap of one interval (5 min).
        EXPECT_EQ((std::vector<LogEpisode>{{1000, 300, "T - brak danych"}}), LogEpisodes(log, "T - brak danych"));
    }
}

TEST(Tq217Readout, HeaderTextsAndTheStopTime) {
    const struct {
        int32_t variant;
        uint32_t start;
        uint32_t records;
        const char *type;
        const char *stop;  // null: none
    } cases[] = {
        {1, 1000000, 3, "QELTRO TQ217", "1000240"},  // 2 intervals of 2 min
        {1, 1000000, 50000, "QELTRO TQ217", "3580360"},  // capped at 21504 samples
        {5, 1000000, 0, "QELTRO TQ217TE", nullptr},  // nothing read: no stop time
        {9, 0xFFFFFFFF, 3, "???", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.variant);
        Tq217Status s = Status(c.variant, 0, 0, 0, 0);
        s.r.block.mission_start = c.start;
        s.r.block.record_count = c.records;
        s.r.block.rate_min = 2;
        snprintf(s.r.ident.name, sizeof s.r.ident.name, "%s", "Ch\xB3odnia %d");
        snprintf(s.r.ident.description, sizeof s.r.ident.description, "%s", "opis");
        CLogData log;
        log.OpenNoFile();
        Tq217WriteHeader(log, s, "lab", "TQ217");
        auto texts = LogTexts(log);
        EXPECT_EQ("lab - TQ217", texts["domain"]);
        EXPECT_EQ(c.type, texts["type"]);
        EXPECT_EQ("2170", texts["sn"]);
        EXPECT_EQ("H3S2", texts["version"]);
        EXPECT_EQ("Ch\xB3odnia %d", texts["name"]);
        EXPECT_EQ("opis", texts["description"]);
        EXPECT_EQ("2 min", texts["sample_rate"]);
        EXPECT_EQ(c.start != 0xFFFFFFFF, texts.count("time_start") == 1);
        if (c.stop != nullptr) EXPECT_EQ(c.stop, texts["time_stop"]);
        else EXPECT_EQ(0u, texts.count("time_stop"));
    }
}

TEST(Tq217Readout, TheRequestOfEachVariant) {
    const struct {
        int32_t variant;
        uint32_t code;
    } cases[] = {{1, 9}, {2, 9}, {3, 10}, {6, 10}, {7, 0}, {0, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.variant);
        Tq217Status s = Status(c.variant, 0, 0, 0, 0);
        Tq217Readout readout(s, "", "");
        EXPECT_EQ(c.code != 0, readout.NeedsRequest());
        if (c.code == 0) continue;
        DeviceRequest request = readout.Request(true);
        EXPECT_EQ(c.code, request.code);
        const auto *info = static_cast<const tq217_log_info_t *>(request.request);
        EXPECT_EQ(0u, info->from);
        EXPECT_EQ(0x7FFFFFFFu, info->to);
        EXPECT_EQ(1, info->by_index);
        EXPECT_NE(nullptr, request.answer);
    }
    Tq217Status empty = Status(1, 0, 0, 0, 0);
    EXPECT_EQ(5215u, Tq217Readout(empty, "", "").EmptyMessage());
    empty.r.block.record_count = 1;
    EXPECT_EQ(0u, Tq217Readout(empty, "", "").EmptyMessage());
    EXPECT_EQ("Bezpo\x9Credni odczyt z pami\xEA" "ci TQ217 nr 2170", Tq217Readout(empty, "", "").DocumentName());
}

TEST(Tq217Readout, AnEmergencyReadOutSendsTheDialogsValues) {
    Tq217Readout readout(Status(3, 0, 0, 0, 0), "", "");
    Tq217RestoreValues values;
    values.interval = 5;
    values.first = 4;
    values.last = 2;
    values.end_time = 1767225600;
    readout.SetRestore(values);
    DeviceRequest request = readout.Request(true);
    std::vector<uint8_t> input;
    ASSERT_TRUE(RequestInputBytes(request, input));
    // from, to, the emergency flag, interval, first, last, end time.
    Bytes expected;
    expected.U32(0).U32(0x7FFFFFFF);
    expected.b.push_back(1);
    expected.U32(5).S32(4).S32(2).U32(1767225600);
    EXPECT_EQ(expected.b, input);
    // A normal read-out sends zeros whatever was asked before.
    ASSERT_TRUE(RequestInputBytes(readout.Request(false), input));
    Bytes normal;
    normal.U32(0).U32(0x7FFFFFFF);
    normal.b.push_back(0);
    normal.U32(0).S32(0).S32(0).U32(0);
    EXPECT_EQ(normal.b, input);
}
