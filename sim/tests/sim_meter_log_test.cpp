// The simulated meters log as the devices do once the host switches logging
// on: through the real command sets, time moved on the meter's clock, the
// log read back with the server's own decoding.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "server/drivers/ascii/ascii_driver.h"
#include "server/drivers/ascii/tests/ascii_fixture.h"
#include "server/drivers/tq231/tq231_comm.h"
#include "server/drivers/tq241/tq241_comm.h"
#include "server/drivers/tq246/tq246_comm.h"
#include "server/drivers/tq251/tq251_comm.h"
#include "server/drivers/tq251/tq251v2_comm.h"
#include "server/tests/test_util.h"
#include "sim/sim_tq231.h"
#include "sim/sim_tq241.h"
#include "sim/sim_tq246.h"
#include "sim/sim_tq251.h"

namespace {

// One logged sample of the quantity a case follows, with its group.
struct Entry {
    uint32_t time;
    int group;
    int32_t value;
    bool operator==(const Entry &o) const { return time == o.time && group == o.group && value == o.value; }
};

std::ostream &operator<<(std::ostream &os, const Entry &e) {
    return os << "{" << e.time << ", " << e.group << ", " << e.value << "}";
}

// What a case writes and reads back of the log settings.
struct Written {
    bool on = true, overwrite = false;
    uint16_t interval = 30;
    uint8_t group = 3;
};
struct ReadBack {
    bool on;
    uint16_t fill;
};

template <class M>
class SimMeterLog : public AsciiLineTest {
public:  // to the helpers the cases share
    void SetUp() override {
        AsciiLineTest::SetUp();
        controls_.Set([](qvxs_test_controls_t &c) { c.ascii.page_echo_pause_ms = 1; });
        sim_.SetMemory({});  // erased
        sim_.SetClock(kSet, 0);
    }
    void Open() {
        std::memset(&c_, 0, sizeof c_);
        Connect(&sim_, &c_.base, M::kMember, true);
    }
    int Call(uint32_t command, const void *in, void *out) {
        qvxs_comm_request_t r{command, const_cast<void *>(in), out, ProgressLog::Callback, &progress_};
        return M::call(&c_, &r);
    }
    void Write(const Written &w) {
        typename M::Settings s{};
        s.interval = w.interval;
        s.group = w.group;
        s.logging_on = w.on;
        s.overwrite = w.overwrite;
        M::Log(s);
        ASSERT_EQ(0, Call(M::kSetSettings, &s, nullptr));
    }
    // The settings as the meter holds them now, past the driver's cache.
    ReadBack Read() {
        EXPECT_EQ(0, Call(M::kClearCaches, nullptr, nullptr));
        typename M::Settings s{};
        EXPECT_EQ(0, Call(M::kGetSettings, nullptr, &s));
        return {s.logging_on != 0, s.memory_fill};
    }
    std::vector<Entry> Logged() {
        std::vector<Entry> out;
        M::ReadLog([&](void *log) { return Call(M::kGetLog, nullptr, log); }, &out);
        return out;
    }

    // The clock when the test begins, and the whole half minute logging
    // switched on then starts at.
    static constexpr uint32_t kSet = 1700000007;
    static constexpr uint32_t kFirst = 1700000010;

    typename M::Sim sim_;
    typename M::comm_t c_;
};

// T1 (with RH, the simulator's variant H) in hundredths; the group as the
// samples' event code.
struct Tq241Case {
    using Sim = SimTq241;
    using comm_t = tq241_comm_t;
    using Settings = tq241_log_settings_t;
    static constexpr const ascii_member_t *kMember = &tq241_member;
    static constexpr auto call = tq241_comm_call;
    static constexpr uint32_t kSetSettings = TQ241_CMD_SET_LOG_SETTINGS, kGetSettings = TQ241_CMD_GET_LOG_SETTINGS,
                              kClearCaches = TQ241_CMD_CLEAR_CACHES, kGetLog = TQ241_CMD_GET_LOG, kSetTime = TQ241_CMD_SET_TIME,
                              kClear = TQ241_CMD_CLEAR_MEMORY;
    static void Log(Settings &) {}
    static void Value(Sim &sim, int32_t v) { sim.SetValues(static_cast<int16_t>(v), 1890, 1020, 1510, 455); }
    static constexpr int32_t kA = 2150, kB = -1234;
    template <class Get>
    static void ReadLog(Get get, std::vector<Entry> *out) {
        auto log = std::make_unique<tq241_log_t>();
        ASSERT_EQ(0, get(log.get()));
        ASSERT_EQ(log->t1_count, log->event_count);
        // RH beside each T1 the simulator logged (the older blocks have none).
        std::set<uint32_t> rh;
        for (uint32_t i = 0; i < log->rh_count; ++i) {
            EXPECT_EQ(455, log->rh[i].value);
            rh.insert(log->rh[i].time);
        }
        for (uint32_t i = 0; i < log->t1_count; ++i) {
            if (log->events[i].code != 0) {
                EXPECT_EQ(1u, rh.count(log->t1[i].time)) << i;
            }
            out->push_back({log->t1[i].time, log->events[i].code, log->t1[i].value});
        }
    }
    // Pages of 256 bytes: the header and 62 samples of 4 bytes.
    // Older blocks of T1 alone.
    static constexpr uint8_t kOldLead[2] = {0x80, 0};
    static std::vector<uint8_t> OldSample() { return {0x01, 0x02}; }
    static constexpr uint32_t kPages = 256, kPageSize = 256, kLead = 1, kPerPage = 62, kFillOnePage = 3;
};

// The new firmware's T1 in thousandths, 3 bytes a sample at its fine
// resolution.
struct Tq231Case {
    using Sim = SimTq231;
    using comm_t = tq231_comm_t;
    using Settings = tq231_log_settings_t;
    static constexpr const ascii_member_t *kMember = &tq231_member;
    static constexpr auto call = tq231_comm_call;
    static constexpr uint32_t kSetSettings = TQ231_CMD_SET_LOG_SETTINGS, kGetSettings = TQ231_CMD_GET_LOG_SETTINGS,
                              kClearCaches = TQ231_CMD_CLEAR_CACHES, kGetLog = TQ231_CMD_GET_LOG, kSetTime = TQ231_CMD_SET_TIME,
                              kClear = TQ231_CMD_CLEAR_MEMORY;
    static void Log(Settings &) {}
    static void Value(Sim &sim, int32_t v) { sim.SetValues231(v, 0, 0); }
    static constexpr int32_t kA = 21505, kB = -12345;
    template <class Get>
    static void ReadLog(Get get, std::vector<Entry> *out) {
        auto log = std::make_unique<tq231_log_t>();
        ASSERT_EQ(0, get(log.get()));
        ASSERT_EQ(log->t1_count, log->event_count);
        EXPECT_EQ(0, log->t2_count);
        for (uint32_t i = 0; i < log->t1_count; ++i) {
            EXPECT_EQ(1, log->t1[i].high_resolution) << i;
            out->push_back({log->t1[i].time, log->events[i].code, log->t1[i].value});
        }
    }
    // Older blocks of fine T1.
    static constexpr uint8_t kOldLead[2] = {0x88, 0};
    static std::vector<uint8_t> OldSample() { return {0x00, 0x01, 0x02}; }
    static constexpr uint32_t kPages = 256, kPageSize = 256, kLead = 1, kPerPage = 82, kFillOnePage = 3;
};

// T1 alone logged: 2 bytes a sample in pages of 1024.
struct Tq246Case {
    using Sim = SimTq246;
    using comm_t = tq246_comm_t;
    using Settings = tq246_log_settings_t;
    static constexpr const ascii_member_t *kMember = &tq246_member;
    static constexpr auto call = tq246_comm_call;
    static constexpr uint32_t kSetSettings = TQ246_CMD_SET_LOG_SETTINGS, kGetSettings = TQ246_CMD_GET_LOG_SETTINGS,
                              kClearCaches = TQ246_CMD_CLEAR_CACHES, kGetLog = TQ246_CMD_GET_LOG, kSetTime = TQ246_CMD_SET_TIME,
                              kClear = TQ246_CMD_CLEAR_MEMORY;
    static void Log(Settings &s) { s.logged[0] = 1; }
    static void Value(Sim &sim, int32_t v) { sim.SetValue(0, 0, static_cast<uint16_t>(v)); }
    static constexpr int32_t kA = 2150, kB = -1234;
    template <class Get>
    static void ReadLog(Get get, std::vector<Entry> *out) {
        ascii_owned_lists<tq246_log_t, &tq246_log_t::events> log;
        ASSERT_EQ(0, get(&log.log));
        const auto t1 = list_items<tq246_channel_entry_t>(log.log.channels[0]);
        const auto events = list_items<tq246_event_t>(log.log.events);
        ASSERT_EQ(t1.size(), events.size());
        for (int ch = 1; ch < 15; ++ch) EXPECT_EQ(0u, list_count(&log.log.channels[ch])) << ch;
        for (size_t i = 0; i < t1.size(); ++i) out->push_back({t1[i].time, events[i].code, t1[i].value});
    }
    // Older blocks of T1.
    static constexpr uint8_t kOldLead[2] = {0xA0, 0x00};
    static std::vector<uint8_t> OldSample() { return {0x01, 0x02}; }
    static constexpr uint32_t kPages = 2048, kPageSize = 1024, kLead = 2, kPerPage = 507, kFillOnePage = 0;
};

// The probe's temperature alone, 3 bytes in hundredths at the 0.01 degree
// resolution; the group in the record list.
struct Tq251Case {
    using Sim = SimTq251;
    using comm_t = tq251_comm_t;
    using Settings = tq251_log_settings_t;
    static constexpr const ascii_member_t *kMember = &tq251_member;
    static constexpr auto call = tq251_comm_call;
    static constexpr uint32_t kSetSettings = TQ251_CMD_SET_LOG_SETTINGS, kGetSettings = TQ251_CMD_GET_LOG_SETTINGS,
                              kClearCaches = TQ251_CMD_CLEAR_CACHES, kGetLog = TQ251_CMD_GET_LOG, kSetTime = TQ251_CMD_SET_TIME,
                              kClear = TQ251_CMD_CLEAR_MEMORY;
    static void Log(Settings &s) { s.log_temperature = 1; }
    static void Value(Sim &sim, int32_t v) {
        const uint32_t u = static_cast<uint32_t>(v) & 0xFFFFFF;
        sim.SetValues(2, u, u, u, u);
    }
    static constexpr int32_t kA = 2150, kB = -1234;
    template <class Get>
    static void ReadLog(Get get, std::vector<Entry> *out) {
        auto area = std::make_unique<tq251_log_area_t>();
        tq251_log_t log{};
        log.area = area.get();
        ASSERT_EQ(0, get(&log));
        ASSERT_EQ(log.temperature_count, log.record_count);
        EXPECT_EQ(0, log.internal_count + log.pressure_count + log.humidity_count + log.flow_count);
        for (uint32_t i = 0; i < log.temperature_count; ++i)
            out->push_back({area->temperature[i].time, area->records[i].group, area->temperature[i].value});
    }
    // Older blocks of the fine temperature.
    static constexpr uint8_t kOldLead[2] = {0x8C, 0x00};
    static std::vector<uint8_t> OldSample() { return {0x00, 0x01, 0x02}; }
    static constexpr uint32_t kPages = 256, kPageSize = 256, kLead = 2, kPerPage = 82, kFillOnePage = 3;
};

// The temperature alone, 3 bytes at the 0.01 degree resolution.
struct Tq251v2Case {
    using Sim = SimTq251v2;
    using comm_t = tq251v2_comm_t;
    using Settings = tq251v2_log_settings_t;
    static constexpr const ascii_member_t *kMember = &tq251v2_member;
    static constexpr auto call = tq251v2_comm_call;
    static constexpr uint32_t kSetSettings = TQ251V2_CMD_SET_LOG_SETTINGS, kGetSettings = TQ251V2_CMD_GET_LOG_SETTINGS,
                              kClearCaches = TQ251V2_CMD_CLEAR_CACHES, kGetLog = TQ251V2_CMD_GET_LOG, kSetTime = TQ251V2_CMD_SET_TIME,
                              kClear = TQ251V2_CMD_CLEAR_MEMORY;
    static void Log(Settings &s) { s.logged[1] = 1; }
    static void Value(Sim &sim, int32_t v) {
        const uint32_t u = static_cast<uint32_t>(v);
        sim.SetValues(1, u, u, u, u);
    }
    static constexpr int32_t kA = 2150, kB = -1234;
    template <class Get>
    static void ReadLog(Get get, std::vector<Entry> *out) {
        ascii_owned_lists<tq251v2_log_t, &tq251v2_log_t::records> log;
        ASSERT_EQ(0, get(&log.log));
        const auto t = list_items<tq251_sample_t>(log.log.channels[1]);
        const auto records = list_items<tq251_record_entry_t>(log.log.records);
        ASSERT_EQ(t.size(), records.size());
        for (size_t i = 0; i < t.size(); ++i) out->push_back({t[i].time, records[i].group, t[i].value});
    }
    // Older blocks of the fine temperature.
    static constexpr uint8_t kOldLead[2] = {0xA4, 0x00};
    static std::vector<uint8_t> OldSample() { return {0x00, 0x01, 0x02}; }
    static constexpr uint32_t kPages = 2048, kPageSize = 1024, kLead = 2, kPerPage = 338, kFillOnePage = 0;
};

using Meters = ::testing::Types<Tq241Case, Tq231Case, Tq246Case, Tq251Case, Tq251v2Case>;
TYPED_TEST_SUITE(SimMeterLog, Meters);

// Switched on, the meter logs from the next whole interval the value it
// shows at each sample under the group written, its memory fill grows;
// switched off, it logs no more.
TYPED_TEST(SimMeterLog, LoggingSwitchedOnLogsAtItsIntervalUntilSwitchedOff) {
    using M = TypeParam;
    const uint32_t set = this->kSet, first = this->kFirst;
    M::Value(this->sim_, M::kA);
    this->Open();
    ASSERT_NO_FATAL_FAILURE(this->Write({}));
    EXPECT_TRUE(this->Logged().empty());

    this->sim_.AdvanceClock(first - set + 2 * 30);  // three samples due
    const ReadBack three = this->Read();
    EXPECT_TRUE(three.on);
    EXPECT_EQ(M::kFillOnePage, three.fill);
    M::Value(this->sim_, M::kB);
    this->sim_.AdvanceClock(30 + 29);  // the fourth, the fifth not yet
    ASSERT_NO_FATAL_FAILURE(this->Write({.on = false}));
    this->sim_.AdvanceClock(600);

    const std::vector<Entry> want = {
        {first, 3, M::kA}, {first + 30, 3, M::kA}, {first + 60, 3, M::kA}, {first + 90, 3, M::kB}};
    EXPECT_EQ(want, this->Logged());
    EXPECT_FALSE(this->Read().on);

    // On again with another interval and group: a new block from its next
    // whole interval, after the first.
    ASSERT_NO_FATAL_FAILURE(this->Write({.interval = 60, .group = 5}));
    const uint32_t again = first + 90 + 29 + 600;  // the clock now
    const uint32_t next = 1700000760;              // its next whole minute
    this->sim_.AdvanceClock(next - again);
    std::vector<Entry> more = want;
    more.push_back({next, 5, M::kB});
    EXPECT_EQ(more, this->Logged());
}

// The clock set while the meter logs: the log goes on from the next whole
// interval of the time set, with nothing made up for the day it skipped.
TYPED_TEST(SimMeterLog, ClockSetWhileLoggingGoesOnFromItsNextInterval) {
    using M = TypeParam;
    M::Value(this->sim_, M::kA);
    this->Open();
    ASSERT_NO_FATAL_FAILURE(this->Write({}));
    this->sim_.AdvanceClock(this->kFirst - this->kSet);  // the first sample due
    tq241_clock_t later{1700086415, 0, 0};                // a day on
    ASSERT_EQ(0, this->Call(M::kSetTime, &later, nullptr));
    this->sim_.AdvanceClock(25 + 30);
    const std::vector<Entry> want = {{this->kFirst, 3, M::kA}, {1700086440, 3, M::kA}, {1700086470, 3, M::kA}};
    EXPECT_EQ(want, this->Logged());
}

// The memory erased while the meter logs: the fill starts again from
// nothing and the log goes on in the empty memory under a new header.
TYPED_TEST(SimMeterLog, ErasedWhileLoggingGoesOnInTheEmptyMemory) {
    using M = TypeParam;
    M::Value(this->sim_, M::kA);
    this->Open();
    ASSERT_NO_FATAL_FAILURE(this->Write({}));
    this->sim_.AdvanceClock(this->kFirst - this->kSet + 30);  // two samples
    ASSERT_EQ(2u, this->Logged().size());
    ASSERT_EQ(0, this->Call(M::kClear, nullptr, nullptr));
    EXPECT_EQ(0, this->Read().fill);
    M::Value(this->sim_, M::kB);
    this->sim_.AdvanceClock(30);
    const std::vector<Entry> want = {{this->kFirst + 60, 3, M::kB}};
    EXPECT_EQ(want, this->Logged());
    EXPECT_EQ(M::kFillOnePage, this->Read().fill);
}

// A memory whose pages but the last hold older blocks: one sample of 258
// on page 1 under the header on page 0, the other blocks empty. The meter
// fills the last page, then stops with logging off, or overwrites the
// oldest page and logs on; the sample whose header went reads no more.
TYPED_TEST(SimMeterLog, FullMemoryStopsOrWrapsAsWritten) {
    using M = TypeParam;
    constexpr uint32_t kOld = 1600000000;  // 2020-09-13, blocks a minute apart
    std::vector<uint8_t> older(M::kPages * M::kPageSize, 0xFF);
    for (uint32_t p = 0; p + 1 < M::kPages; ++p) {
        uint8_t *page = older.data() + p * M::kPageSize;
        page[0] = 0x00;
        if (p == 1) {
            const std::vector<uint8_t> sample = M::OldSample();
            std::copy(sample.begin(), sample.end(), page + 1);
            continue;
        }
        std::copy(M::kOldLead, M::kOldLead + M::kLead, page + 1);
        const uint32_t since_2000 = kOld - 946684800 + 60 * p;
        uint8_t *time = page + 1 + M::kLead;
        time[0] = static_cast<uint8_t>(since_2000 >> 24);
        time[1] = static_cast<uint8_t>(since_2000 >> 16);
        time[2] = static_cast<uint8_t>(since_2000 >> 8);
        time[3] = static_cast<uint8_t>(since_2000);
        time[4] = 0x00;
        time[5] = 0x3C;
    }
    M::Value(this->sim_, M::kA);
    this->Open();
    for (bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite);
        ASSERT_NO_FATAL_FAILURE(this->Write({.on = false}));
        this->sim_.SetMemory(older);
        this->sim_.SetClock(this->kSet, 0);
        ASSERT_NO_FATAL_FAILURE(this->Write({.overwrite = overwrite, .group = 2}));
        this->sim_.AdvanceClock(this->kFirst - this->kSet + (M::kPerPage + 3) * 30);
        const ReadBack after = this->Read();
        EXPECT_EQ(overwrite, after.on);
        EXPECT_EQ(1000, after.fill);
        std::vector<Entry> want;
        if (!overwrite) want.push_back({kOld, 0, 258});
        for (uint32_t i = 0; i < M::kPerPage + (overwrite ? 4 : 0); ++i) want.push_back({this->kFirst + 30 * i, 2, M::kA});
        EXPECT_EQ(want, this->Logged());
        // The oldest page went, or stayed as it was; page 2 stays.
        const std::vector<uint8_t> memory = this->sim_.Memory();
        const auto block_time = [](const std::vector<uint8_t> &m, uint32_t page) {
            const uint8_t *t = m.data() + page * M::kPageSize + 1 + M::kLead;
            return static_cast<uint32_t>(t[0]) << 24 | t[1] << 16 | t[2] << 8 | t[3];
        };
        EXPECT_EQ(overwrite ? this->kFirst + 30 * M::kPerPage - 946684800 : kOld - 946684800, block_time(memory, 0));
        EXPECT_EQ(block_time(older, 2), block_time(memory, 2));
    }
}

// The recorders keep which thresholds their samples passed: a logged
// temperature above the range raises the high flag, one below it the low
// one, and the first stays. quiet: the alarm answer with no flag raised.
template <class M, class Alarms, uint32_t kGet, uint32_t kSet>
void LoggedSamplesRaiseTheirAlarmFlags(SimMeterLog<M> &t, const std::string &quiet) {
    t.sim_.SetRegister("A0", quiet);
    M::Value(t.sim_, M::kA);
    t.Open();
    Alarms a{};
    ASSERT_EQ(0, t.Call(kGet, nullptr, &a));
    a.active = 1;
    a.low[1] = 1500;  // the temperature in both records, 0.01 degrees
    a.high[1] = 2000;
    ASSERT_EQ(0, t.Call(kSet, &a, nullptr));
    ASSERT_NO_FATAL_FAILURE(t.Write({}));
    const auto flags = [&] {
        Alarms now{};
        EXPECT_EQ(0, t.Call(M::kClearCaches, nullptr, nullptr));
        EXPECT_EQ(0, t.Call(kGet, nullptr, &now));
        return std::make_pair(now.low_triggered[1] != 0, now.high_triggered[1] != 0);
    };
    EXPECT_EQ(std::make_pair(false, false), flags());
    t.sim_.AdvanceClock(t.kFirst - t.kSet);  // 21.50 logged
    EXPECT_EQ(std::make_pair(false, true), flags());
    M::Value(t.sim_, M::kB);
    t.sim_.AdvanceClock(30);  // -12.34 logged
    EXPECT_EQ(std::make_pair(true, true), flags());
}

using SimTq251Log = SimMeterLog<Tq251Case>;
TEST_F(SimTq251Log, LoggedSamplesRaiseTheirAlarmFlags) {
    LoggedSamplesRaiseTheirAlarmFlags<Tq251Case, tq251_alarms_t, TQ251_CMD_GET_ALARMS, TQ251_CMD_SET_ALARMS>(
        *this, std::string(60, '0'));
}

using SimTq251v2Log = SimMeterLog<Tq251v2Case>;
TEST_F(SimTq251v2Log, LoggedSamplesRaiseTheirAlarmFlags) {
    LoggedSamplesRaiseTheirAlarmFlags<Tq251v2Case, tq251v2_alarms_t, TQ251V2_CMD_GET_ALARMS, TQ251V2_CMD_SET_ALARMS>(
        *this, std::string(98, '0'));
}

}  // namespace
