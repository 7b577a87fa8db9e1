// The meters' read-outs without a device: answers of the TQ-231, TQ-241 and
// TQ-251 into a log, with the series, descriptors, alarm periods and texts
// as the log must hold them, and the header texts.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

#include <memory>
#include <string>
#include <vector>

#include "qvxcwin/devices/meters/MeterReadout.h"
#include "qvxcwin/devices/recorders/tests/readout_test_helper.h"
#include "qvxcwin/res/Cp1250.h"

namespace {

constexpr uint32_t t0 = 1767225600;
constexpr uint32_t at(int i) { return t0 + 60 * i; }
constexpr int32_t k_none32 = 0x7FFFFFFF;
constexpr int16_t k_none16 = 0x7FFF;

// A series name as the log holds it (CP1250) from its UTF-8 spelling.
std::string cp(const char *utf8) {
    std::string bytes;
    ToCp1250(wxString::FromUTF8(utf8), bytes, nullptr);
    return bytes;
}

uint32_t u(int32_t v) { return static_cast<uint32_t>(v); }
uint32_t u16(int32_t v) { return static_cast<uint16_t>(v); }

class MeterLog : public ::testing::Test {
protected:
    void SetUp() override { log.OpenNoFile(); }
    std::vector<uint32_t> Times(const std::string &name) {
        std::vector<uint32_t> times;
        for (const qdm_cell_t &c : LogRecords(log, name)) times.push_back(c.time);
        return times;
    }
    bool Has(const std::string &name) { return log.FindEntry(QDM_SOFT_ALARMS, name.c_str()) != nullptr; }

    CLogDataNoFile log;
    MeterAlarmNames names = MeterAlarmNames::Load();
};

TEST(MeterThresholdText, SignDigitsAndCutDecimals) {
    const struct {
        bool low;
        int32_t threshold;
        int unit, shown;
        const char *text;
    } cases[] = {
        {true, -150, 2, 2, "< -1.50"}, {false, 2500, 2, 2, "> 25.00"}, {false, 2550, 2, 1, "> 25.5"},
        {true, -5, 1, 1, "< -0.5"},    {true, 0, 1, 1, "< 0.0"},       {false, 305, 2, 2, "> 3.05"},
        {true, -2009, 2, 1, "< -20.0"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.text, MeterThresholdText(c.low, c.threshold, c.unit, c.shown)) << c.threshold;
}

TEST_F(MeterLog, Tq231MixesPreciseAndNormalSamplesInOneAlarmPair) {
    auto answer = std::make_unique<tq231_log_t>();
    answer->alarms.t1_lower = -150;  // -1.50 °C
    answer->alarms.t1_upper = 2500;  // 25.00 °C
    answer->alarms.rh_lower = 300;
    answer->alarms.rh_upper = 700;
    // Normal samples come in hundredths and are stored as tenths, precise
    // ones come in thousandths and are stored as hundredths: -2.0 is below
    // -1.50 and 26.0 above 25.00; a value equal to a threshold ends a period.
    const tq231_sample_t t1[] = {
        {0, at(0), -200}, {0, at(1), k_none32}, {1, at(2), -1604}, {1, at(3), -1500}, {0, at(4), 2596},
        {1, at(5), 25000}, {0, at(6), 3004}, {1, at(7), 25995}, {0, at(8), k_none32},
    };
    std::copy(std::begin(t1), std::end(t1), answer->t1);
    answer->t1_count = std::size(t1);
    const tq231_sample_t rh[] = {{0, at(0), 250}, {0, at(1), k_none16}, {0, at(2), 350}};
    std::copy(std::begin(rh), std::end(rh), answer->rh);
    answer->rh_count = std::size(rh);
    answer->events[0] = {at(0), 1, 0};
    answer->events[1] = {at(4), 2, 1};
    answer->event_count = 2;

    Tq231WriteRecords(log, *answer, names);

    EXPECT_EQ("x3.1|°C|888.8|6|4|f830|157c|7fff|7", LogDescriptor(log, "TQ-231 T1"));
    EXPECT_EQ((std::vector<uint32_t>{u16(-20), 0x7FFF, 260, 300, 0x7FFF}), LogValues(log, "TQ-231 T1"));
    EXPECT_EQ((std::vector<uint32_t>{at(0), at(1), at(4), at(6), at(8)}), Times("TQ-231 T1"));
    EXPECT_EQ("s3.2|°C|888.88|6|4|ffffb1e0|0000d6d8|7fffffff|7", LogDescriptor(log, "TQ-231 T1 (prec)"));
    EXPECT_EQ((std::vector<uint32_t>{u(-160), u(-150), 2500, 2600}), LogValues(log, "TQ-231 T1 (prec)"));
    EXPECT_EQ((std::vector<uint32_t>{at(2), at(3), at(5), at(7)}), Times("TQ-231 T1 (prec)"));
    EXPECT_EQ((std::vector<LogEpisode>{{at(0), 180, "< -1.50"}}), LogEpisodes(log, "TQ-231 T1 Alarm dolny"));
    // The last period ends at the last sample with a value, not at the last.
    EXPECT_EQ((std::vector<LogEpisode>{{at(4), 60, "> 25.00"}, {at(6), 60, "> 25.00"}}),
              LogEpisodes(log, cp("TQ-231 T1 Alarm górny")));
    EXPECT_FALSE(Has(cp("TQ-231 T1 (prec) Alarm górny")));

    // No T2 samples: no series of it at all.
    EXPECT_EQ("<none>", LogDescriptor(log, "TQ-231 T2"));
    EXPECT_FALSE(Has("TQ-231 T2 Alarm dolny"));

    EXPECT_EQ("w3.1|%|888.8|5|4|0000|03e8|7fff|7", LogDescriptor(log, "TQ-231 RH"));
    EXPECT_EQ((std::vector<uint32_t>{250, 0x7FFF, 350}), LogValues(log, "TQ-231 RH"));
    EXPECT_EQ((std::vector<LogEpisode>{{at(0), 120, "< 30.0"}}), LogEpisodes(log, "TQ-231 RH Alarm dolny"));
    EXPECT_TRUE(LogEpisodes(log, cp("TQ-231 RH Alarm górny")).empty());

    EXPECT_EQ("c1||8|0|4|0|7f|7f|7", LogDescriptor(log, "TQ-231 Grupa"));
    EXPECT_EQ((std::vector<uint32_t>{1, 2}), LogValues(log, "TQ-231 Grupa"));
    EXPECT_EQ((std::vector<uint32_t>{0, 1}), LogValues(log, cp("TQ-231 pomiar ręczny")));
    EXPECT_EQ((std::vector<uint32_t>{at(0), at(4)}), Times(cp("TQ-231 pomiar ręczny")));
}

TEST_F(MeterLog, Tq231PeriodsAreAlarmsDerivedFromTheSamples) {
    auto answer = std::make_unique<tq231_log_t>();
    answer->alarms.t1_lower = 0;
    answer->t1[0] = {0, at(0), -10};
    answer->t1[1] = {0, at(1), 10};
    answer->t1_count = 2;
    Tq231WriteRecords(log, *answer, names);
    qdb_entry_t *e = log.FindEntry(QDM_SOFT_ALARMS, "TQ-231 T1 Alarm dolny");
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(5, e->type);
    EXPECT_EQ(nullptr, log.FindEntry(QDM_ALARMS, "TQ-231 T1 Alarm dolny"));
}

TEST_F(MeterLog, Tq241AtTenthsStoresComparesAndShowsTenths) {
    auto answer = std::make_unique<tq241_log_t>();
    answer->alarms.t1_lower = -2000;  // hundredths: -20.00
    answer->alarms.t1_upper = 2340;   // 23.40
    answer->alarms.t2_dew_point_lower = 5000;
    const tq241_sample_t t1[] = {{at(0), 2345}, {at(1), -2345}, {at(2), k_none16}, {at(3), 0}};
    std::copy(std::begin(t1), std::end(t1), answer->t1);
    answer->t1_count = std::size(t1);
    // Far below any threshold: the dew point and wet bulb get no periods.
    answer->dew_point[0] = {at(0), -3000};
    answer->dew_point_count = 1;
    answer->wet_bulb[0] = {at(0), -3000};
    answer->wet_bulb_count = 1;

    Tq241WriteRecords(log, *answer, false, names);

    EXPECT_EQ("x3.1|°C|888.8|6|4|f830|157c|7fff|7", LogDescriptor(log, "TQ-241 T1"));
    EXPECT_EQ((std::vector<uint32_t>{235, u16(-235), 0x7FFF, 0}), LogValues(log, "TQ-241 T1"));
    // 23.5 is above 23.40 and -23.5 below -20.00, shown as tenths.
    EXPECT_EQ((std::vector<LogEpisode>{{at(0), 60, "> 23.4"}}), LogEpisodes(log, cp("TQ-241 T1 Alarm górny")));
    EXPECT_EQ((std::vector<LogEpisode>{{at(1), 120, "< -20.0"}}), LogEpisodes(log, "TQ-241 T1 Alarm dolny"));
    EXPECT_EQ((std::vector<uint32_t>{u16(-3000)}), LogValues(log, "TQ-241 DP"));
    EXPECT_EQ((std::vector<uint32_t>{u16(-3000)}), LogValues(log, "TQ-241 TM"));
    for (const char *name : {"TQ-241 DP Alarm dolny", "TQ-241 TM Alarm dolny"}) EXPECT_FALSE(Has(name)) << name;
}

TEST_F(MeterLog, Tq241AtHundredthsKeepsTheRawValues) {
    auto answer = std::make_unique<tq241_log_t>();
    answer->alarms.t1_upper = 2340;
    answer->t1[0] = {at(0), 2345};
    answer->t1[1] = {at(1), 2340};
    answer->t1_count = 2;
    Tq241WriteRecords(log, *answer, true, names);
    EXPECT_EQ("x3.2|°C|888.88|6|4|f830|7ffe|7fff|7", LogDescriptor(log, "TQ-241 T1"));
    EXPECT_EQ((std::vector<uint32_t>{2345, 2340}), LogValues(log, "TQ-241 T1"));
    EXPECT_EQ((std::vector<LogEpisode>{{at(0), 60, "> 23.40"}}), LogEpisodes(log, cp("TQ-241 T1 Alarm górny")));
}

class Tq251Log : public MeterLog {
protected:
    void SetUp() override {
        MeterLog::SetUp();
        answer.area = area.get();
        answer.alarms.low[1] = 200;   // temperature, tenths: 20.0
        answer.alarms.high[1] = 255;  // 25.5
        const tq251_sample_t t[] = {{at(0), 2600}, {at(1), -1999}, {at(2), k_none32}, {at(3), 2000}};
        std::copy(std::begin(t), std::end(t), area->temperature);
        answer.temperature_count = std::size(t);
        area->flow[0] = {at(0), 150};
        answer.flow_count = 1;
        area->records[0] = {at(0), 3, 1};
        answer.record_count = 1;
    }
    std::unique_ptr<tq251_log_area_t> area = std::make_unique<tq251_log_area_t>();
    tq251_log_t answer{};
};

TEST_F(Tq251Log, ThresholdsInTenthsAreComparedWithTheRawHundredths) {
    answer.alarms.active = 1;
    Tq251WriteRecords(log, answer, false, names);
    EXPECT_EQ("s3.1|°C|888.8|6|4|fffff830|0000157c|7fffffff|7", LogDescriptor(log, "TQ-251 T"));
    EXPECT_EQ((std::vector<uint32_t>{260, u(-199), 0x7FFFFFFF, 200}), LogValues(log, "TQ-251 T"));
    EXPECT_EQ((std::vector<LogEpisode>{{at(0), 60, "> 25.5"}}), LogEpisodes(log, cp("TQ-251 T Alarm górny")));
    EXPECT_EQ((std::vector<LogEpisode>{{at(1), 120, "< 20.0"}}), LogEpisodes(log, "TQ-251 T Alarm dolny"));
    EXPECT_EQ("s3.2|m/s|888|8|4|fffff448|00000bb8|7fffffff|7", LogDescriptor(log, cp("TQ-251 Przepływ")));
    EXPECT_EQ((std::vector<uint32_t>{150}), LogValues(log, cp("TQ-251 Przepływ")));
    // The flow's thresholds (0.00 both) make a period of its one sample.
    EXPECT_EQ((std::vector<LogEpisode>{{at(0), 0, "> 0.00"}}), LogEpisodes(log, cp("TQ-251 Przepływ Alarm górny")));
    EXPECT_EQ("<none>", LogDescriptor(log, cp("TQ-251 Ciśnienie")));
    EXPECT_EQ((std::vector<uint32_t>{3}), LogValues(log, "TQ-251 Grupa"));
    EXPECT_EQ((std::vector<uint32_t>{1}), LogValues(log, cp("TQ-251 pomiar ręczny")));
}

TEST_F(Tq251Log, NoPeriodsWhileTheAlarmsAreOff) {
    Tq251WriteRecords(log, answer, true, names);
    EXPECT_EQ("s3.2|°C|888.88|6|4|ffffb1e0|0000d6d8|7fffffff|7", LogDescriptor(log, "TQ-251 T"));
    EXPECT_EQ((std::vector<uint32_t>{2600, u(-1999), 0x7FFFFFFF, 2000}), LogValues(log, "TQ-251 T"));
    for (const std::string &name : LogDirectory(log)) EXPECT_NE('5', name[0]) << name;
}

// An answer of the TQ-246 or TQ-251v2 with owning lists, as the request
// leaves it.
template <typename Log>
struct Lists {
    Lists() {
        for (list_t &l : log.channels) list_init(&l, 1);
        list_init(events(), 1);
    }
    ~Lists() {
        for (list_t &l : log.channels) list_dispose(&l);
        list_dispose(events());
    }
    list_t *events() {
        if constexpr (requires { log.events; })
            return &log.events;
        else
            return &log.records;
    }
    template <typename Entry>
    static void Add(list_t *list, const Entry &e) {
        auto *copy = static_cast<Entry *>(malloc(sizeof(Entry)));
        *copy = e;
        list_append(list, copy);
    }
    Log log{};
};

// The 15 lists of a TQ-246 with a sample each (the scales A, B and C), at
// tenths: the raw values as the meter sends them and what the log keeps.
TEST_F(MeterLog, Tq246FifteenListsByTheirScales) {
    Lists<tq246_log_t> a;
    const struct {
        int16_t raw;
        uint32_t stored;        // at tenths
        uint32_t stored_fine;   // at hundredths
    } samples[TQ246_CHANNELS] = {
        {2345, 235, 2345},               // T1, C: halves away from zero
        {-2345, u16(-235), u16(-2345)},  // T2
        {-4, 0, u16(-4)},                // T3
        {10132, 10132, 10132},           // P, A: tenths of hPa
        {553, 553, 553},                 // RH, A
        {-15, u16(-15), u16(-15)},       // DP, B: hundredths kept
        {1234, 1234, 1234},              // Tm, B
        {2004, 200, 2004},               // Tnw, C
        {3155, 316, 3155},               // TG
        {2500, 250, 2500},               // WBGT
        {2600, 260, 2600},               // WBGTs
        {-1, 0, u16(-1)},                // T2-T1
        {k_none16, 0x7FFF, 0x7FFF},      // T2-DP: no value stays the marker
        {15, 2, 15},                     // T2-T3
        {5, 5, 5},                       // flow, A: hundredths of m/s
    };
    for (uint32_t ch = 0; ch < TQ246_CHANNELS; ++ch) Lists<tq246_log_t>::Add(&a.log.channels[ch], tq246_channel_entry_t{at(0), samples[ch].raw});
    Lists<tq246_log_t>::Add(a.events(), tq246_event_t{at(0), 4, 1});

    Tq246WriteRecords(log, a.log, false, names);

    const char *names_of[TQ246_CHANNELS] = {"TQ-246 T1",  "TQ-246 T2",    "TQ-246 T3",    "TQ-246 P",     "TQ-246 RH",
                                           "TQ-246 DP",  "TQ-246 Tm",    "TQ-246 Tnw",   "TQ-246 TG",    "TQ-246 WBGT",
                                           "TQ-246 WBGTs", "TQ-246 T2-T1", "TQ-246 T2-DP", "TQ-246 T2-T3",
                                           "TQ-246 Przepływ"};
    const char *tenths = "x3.1|°C|888.8|6|4|f830|157c|7fff|7";
    const char *hundredths = "x3.2|°C|888.88|6|4|f830|7ffe|7fff|7";
    const char *descriptors[TQ246_CHANNELS] = {
        tenths, tenths, tenths, "x4.1|hPa|8888.8|18|4|0000|4e20|7fff|7", "w3.1|%|888.8|5|4|0000|03e8|7fff|7",
        hundredths, hundredths, tenths, tenths, tenths, tenths, tenths, tenths, tenths,
        "w3.2|m/s|888.88|8|4|0000|1388|7fff|7"};
    for (uint32_t ch = 0; ch < TQ246_CHANNELS; ++ch) {
        SCOPED_TRACE(names_of[ch]);
        EXPECT_EQ(descriptors[ch], LogDescriptor(log, cp(names_of[ch])));
        EXPECT_EQ((std::vector<uint32_t>{samples[ch].stored}), LogValues(log, cp(names_of[ch])));
    }
    EXPECT_EQ((std::vector<uint32_t>{4}), LogValues(log, "TQ-246 Grupa"));
    EXPECT_EQ((std::vector<uint32_t>{1}), LogValues(log, cp("TQ-246 pomiar ręczny")));
    EXPECT_EQ("c1||8|0|4|0|7f|7f|7", LogDescriptor(log, "TQ-246 Grupa"));
    // Alarms off: no periods at all.
    for (const std::string &name : LogDirectory(log)) EXPECT_NE('5', name[0]) << name;

    // At hundredths the temperatures keep their raw values.
    CLogDataNoFile fine;
    fine.OpenNoFile();
    Tq246WriteRecords(fine, a.log, true, names);
    for (uint32_t ch = 0; ch < TQ246_CHANNELS; ++ch) {
        SCOPED_TRACE(names_of[ch]);
        EXPECT_EQ((std::vector<uint32_t>{samples[ch].stored_fine}), LogValues(fine, cp(names_of[ch])));
    }
    EXPECT_EQ(hundredths, LogDescriptor(fine, "TQ-246 T1"));
    EXPECT_EQ("x4.1|hPa|8888.8|18|4|0000|4e20|7fff|7", LogDescriptor(fine, "TQ-246 P"));
}

TEST_F(MeterLog, Tq246PeriodsCompareTenthsWithTheThresholds) {
    Lists<tq246_log_t> a;
    a.log.alarms.active = 1;
    // Temperature thresholds are hundredths, compared as tenths.
    a.log.alarms.lower[0] = 2000;  // T1: 20.0
    a.log.alarms.upper[0] = 2345;  // 23.45, as tenths 23.5
    a.log.alarms.lower[5] = -10;   // DP: -0.1
    a.log.alarms.upper[5] = 3000;
    a.log.alarms.lower[4] = -25;   // RH, compared raw
    a.log.alarms.upper[4] = 0;
    // T1 at hundredths: 2345 compares as 235, equal to the upper threshold;
    // 2355 as 236 opens a period; 1994 as 199 below 20.0; without a value
    // nothing changes; the period open at the end closes at the last value.
    const int16_t t1[] = {2345, 2355, 2350, 1994, k_none16, 2000, 1990, k_none16};
    for (int i = 0; i < 8; ++i) Lists<tq246_log_t>::Add(&a.log.channels[0], tq246_channel_entry_t{at(i), t1[i]});
    // DP: -15 hundredths compare as -2, below -0.1 (-1 tenths); -14 as -1 ends it.
    const int16_t dp[] = {-15, -14};
    for (int i = 0; i < 2; ++i) Lists<tq246_log_t>::Add(&a.log.channels[5], tq246_channel_entry_t{at(i), dp[i]});
    // RH: its raw tenths; -30 is below -2.5.
    const int16_t rh[] = {-30, 0, 1};
    for (int i = 0; i < 3; ++i) Lists<tq246_log_t>::Add(&a.log.channels[4], tq246_channel_entry_t{at(i), rh[i]});

    // The flow has no thresholds (they travel as 0): no periods.
    Lists<tq246_log_t>::Add(&a.log.channels[14], tq246_channel_entry_t{at(0), 250});

    Tq246WriteRecords(log, a.log, true, names);

    EXPECT_EQ((std::vector<uint32_t>{2345, 2355, 2350, 1994, 0x7FFF, 2000, 1990, 0x7FFF}), LogValues(log, "TQ-246 T1"));
    EXPECT_EQ((std::vector<uint32_t>{250}), LogValues(log, cp("TQ-246 Przepływ")));
    EXPECT_FALSE(Has(cp("TQ-246 Przepływ Alarm górny")));
    EXPECT_FALSE(Has(cp("TQ-246 Przepływ Alarm dolny")));
    EXPECT_EQ((std::vector<LogEpisode>{{at(1), 60, "> 23.5"}}), LogEpisodes(log, cp("TQ-246 T1 Alarm górny")));
    EXPECT_EQ((std::vector<LogEpisode>{{at(3), 120, "< 20.0"}, {at(6), 0, "< 20.0"}}),
              LogEpisodes(log, "TQ-246 T1 Alarm dolny"));
    EXPECT_EQ((std::vector<uint32_t>{u16(-15), u16(-14)}), LogValues(log, "TQ-246 DP"));
    EXPECT_EQ((std::vector<LogEpisode>{{at(0), 60, "< -0.1"}}), LogEpisodes(log, "TQ-246 DP Alarm dolny"));
    EXPECT_EQ((std::vector<LogEpisode>{{at(2), 0, "> 0.0"}}), LogEpisodes(log, cp("TQ-246 RH Alarm górny")));
    EXPECT_EQ((std::vector<LogEpisode>{{at(0), 60, "< -2.5"}}), LogEpisodes(log, "TQ-246 RH Alarm dolny"));
    // No list, no series.
    EXPECT_EQ("<none>", LogDescriptor(log, "TQ-246 T2"));
    EXPECT_FALSE(Has("TQ-246 T2 Alarm dolny"));
}

TEST_F(MeterLog, Tq251v2ListsAndTheirExtremeValues) {
    Lists<tq251v2_log_t> a;
    a.log.alarms.active = 1;
    a.log.alarms.low[1] = INT32_MIN;  // no overflow on the way to the text
    a.log.alarms.high[1] = INT32_MAX - 1;
    // Values at the edge of 32 bits round without overflowing.
    const int32_t t[] = {INT32_MAX - 1, INT32_MIN, 2345, k_none32};
    for (int i = 0; i < 4; ++i) Lists<tq251v2_log_t>::Add(&a.log.channels[1], tq251_sample_t{at(i), t[i]});
    Lists<tq251v2_log_t>::Add(&a.log.channels[9], tq251_sample_t{at(0), -12});      // altitude, A
    Lists<tq251v2_log_t>::Add(&a.log.channels[5], tq251_sample_t{at(0), -15});      // dew point, B
    Lists<tq251v2_log_t>::Add(&a.log.channels[10], tq251_sample_t{at(0), 2345});    // apparent, C
    Lists<tq251v2_log_t>::Add(a.events(), tq251_record_entry_t{at(0), -1, 1});
    // Thresholds in the unit of their channel: air speed hundredths,
    // altitude metres, dew point hundredths compared as tenths.
    a.log.alarms.high[2] = 5;
    Lists<tq251v2_log_t>::Add(&a.log.channels[2], tq251_sample_t{at(0), 6});
    a.log.alarms.low[9] = -10;
    a.log.alarms.low[5] = -14;  // -0.14, as tenths -0.1: -15 (-0.2) is below

    Tq251v2WriteRecords(log, a.log, false, names);

    EXPECT_EQ((std::vector<LogEpisode>{{at(0), 0, "> 0.05"}}), LogEpisodes(log, cp("TQ-251 Prędkość Alarm górny")));
    EXPECT_EQ((std::vector<LogEpisode>{{at(0), 0, "< -10"}}), LogEpisodes(log, cp("TQ-251 Wysokość Alarm dolny")));
    EXPECT_EQ((std::vector<LogEpisode>{{at(0), 0, "< -0.1"}}), LogEpisodes(log, "TQ-251 T punktu rosy Alarm dolny"));

    EXPECT_EQ("s3.1|°C|888.8|6|4|fffff830|0000157c|7fffffff|7", LogDescriptor(log, "TQ-251 T"));
    EXPECT_EQ((std::vector<uint32_t>{214748365, u(-214748365), 235, 0x7FFFFFFF}), LogValues(log, "TQ-251 T"));
    EXPECT_EQ("s3|m|8888|28|4|ffffe890|00001770|7fffffff|7", LogDescriptor(log, cp("TQ-251 Wysokość")));
    EXPECT_EQ((std::vector<uint32_t>{u(-12)}), LogValues(log, cp("TQ-251 Wysokość")));
    EXPECT_EQ("s3.2|°C|888.88|6|4|ffffb1e0|0000d6d8|7fffffff|7", LogDescriptor(log, "TQ-251 T punktu rosy"));
    EXPECT_EQ((std::vector<uint32_t>{u(-15)}), LogValues(log, "TQ-251 T punktu rosy"));
    EXPECT_EQ((std::vector<uint32_t>{235}), LogValues(log, "TQ-251 Temperatura odczuwalna"));
    EXPECT_EQ((std::vector<uint32_t>{0xFF}), LogValues(log, "TQ-251 Grupa"));
    EXPECT_EQ((std::vector<uint32_t>{1}), LogValues(log, cp("TQ-251 pomiar ręczny")));
    // Nothing is beyond thresholds this wide.
    EXPECT_TRUE(LogEpisodes(log, "TQ-251 T Alarm dolny").empty());
    EXPECT_TRUE(LogEpisodes(log, cp("TQ-251 T Alarm górny")).empty());
}

TEST_F(MeterLog, HeaderTexts) {
    WriteMeterHeader(log, {.site = "lab", .device = "miernik", .type = "QELTRO TQ231EP", .serial = 1234,
                           .fw_major = 2, .fw_minor = 15});
    auto texts = LogTexts(log);
    EXPECT_EQ("lab - miernik", texts.at("domain"));
    EXPECT_EQ("QELTRO TQ231EP", texts.at("type"));
    EXPECT_EQ("1234", texts.at("sn"));
    EXPECT_EQ("2.15", texts.at("version"));

    // A site without a name: the device's name alone.
    CLogDataNoFile other;
    other.OpenNoFile();
    WriteMeterHeader(other, {.device = "miernik", .type = "QELTRO TQ241H", .serial = 7});
    EXPECT_EQ("miernik", LogTexts(other).at("domain"));
    EXPECT_EQ("0.0", LogTexts(other).at("version"));
}

}  // namespace
