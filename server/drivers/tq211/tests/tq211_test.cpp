#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "common/comm/comm.h"
#include "common/comm/comm_serial.h"
#include "common/err.h"
#include "common/time_calendar.h"
#include "server/drivers/tq211/tq211_comm.h"
#include "sim/sim_line.h"
#include "sim/sim_tq211.h"
#include "sim/tests/sim_channel.h"

namespace {

uint8_t bcd(int v) { return static_cast<uint8_t>((v / 10) << 4 | (v % 10)); }

constexpr int kRate = 5;
const uint32_t kStart = time_make_utc(2025, 11, 20, 8, 15, 0);

uint8_t SampleRaw(uint32_t s) { return static_cast<uint8_t>(s * 11 + 1); }

class Tq211Test : public SimChannelTest {
protected:
    void Connect(uint8_t special = 0) {
        CreateChannel(&chip_);
        if (HasFatalFailure()) return;
        ASSERT_EQ(0, tq211_comm_open(&c_, &channel_, path_.c_str(), false, special));
        c_.timeout_ms = 200;
    }
    int Call(uint32_t command, void *input = nullptr, void *output = nullptr) {
        qvxs_comm_request_t request = {command, input, output, nullptr, nullptr};
        return tq211_comm_call(&c_, &request);
    }
    void SetMission(uint32_t samples, bool rollover, uint8_t rate = kRate) {
        std::vector<uint8_t> regs(64, 0);
        regs[0x00] = bcd(5);
        regs[0x01] = bcd(6);
        regs[0x02] = 0x40 | 0x20 | bcd(7);  // 7 PM, 12-hour form
        regs[0x04] = bcd(21);
        regs[0x05] = bcd(11);
        regs[0x06] = bcd(25);
        regs[0x0B] = 60;
        regs[0x0C] = 100;
        regs[0x0D] = rate;
        regs[0x0E] = static_cast<uint8_t>((rollover ? 0x08 : 0) | 0x10 | 0x03);
        regs[0x11] = 90;
        regs[0x12] = 0x10;
        regs[0x14] = 0x20 | 0x02 | 0x01;
        regs[0x15] = bcd(15);
        regs[0x16] = bcd(8);
        regs[0x17] = bcd(20);
        regs[0x18] = bcd(11);
        regs[0x19] = bcd(25);
        regs[0x1A] = static_cast<uint8_t>(samples);
        regs[0x1B] = static_cast<uint8_t>(samples >> 8);
        regs[0x29] = 0x06 | 0x80;
        chip_.SetMemory(0, regs);
        std::vector<uint8_t> ring(2048);
        for (uint32_t s = 0; s < samples; ++s) ring[s % 2048] = SampleRaw(s);
        chip_.SetMemory(0x1000, ring);
    }
    std::vector<tq211_sample_t> Log(int64_t from, int64_t to, int *rc) {
        auto out = std::make_unique<tq211_log_samples_t>();
        tq211_log_range_t range = {static_cast<int32_t>(from), static_cast<int32_t>(to)};
        *rc = Call(TQ211_CMD_LOG, &range, out.get());
        return {out->samples, out->samples + out->count};
    }
    void ExpectSamples(const std::vector<tq211_sample_t> &got, uint32_t s0, uint32_t s1) {
        ASSERT_EQ(s1 - s0 + 1, got.size());
        for (uint32_t k = 0; k < got.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(kStart + (s0 + k) * kRate * 60, got[k].time);
            EXPECT_EQ(SampleRaw(s0 + k) * 5 - 400, got[k].value);
        }
    }

    SimTq211 chip_;
    tq211_comm_t c_;
};

TEST_F(Tq211Test, HandshakeWithEitherCommandSet) {
    chip_.SetReader(0x4321, false);
    Connect();
    ASSERT_EQ(0, Call(TQ211_CMD_HANDSHAKE));
    EXPECT_EQ(0x4321, c_.reader_id);
    chip_.SetReader(0x1111, true);  // answers only the alternative probe
    ASSERT_EQ(0, Call(TQ211_CMD_HANDSHAKE));
    EXPECT_EQ(0x1111, c_.reader_id);
    chip_.SetWrongAnswer(true);
    EXPECT_EQ(ERR_INVALID_DATA, Call(TQ211_CMD_HANDSHAKE));
    EXPECT_EQ(ERR_INVALID_PARAMETER, Call(7));
}

TEST_F(Tq211Test, SerialNvramTimeAndStatus) {
    SetMission(10, false);
    Connect(1);  // the special flag: paced exchanges, no flow control
    tq211_rom_id_t id = {};
    ASSERT_EQ(0, Call(TQ211_CMD_SERIAL, nullptr, &id));
    EXPECT_EQ(23, id.version);
    EXPECT_EQ(0xA1, id.serial[0]);
    EXPECT_EQ(0xA6, id.serial[5]);
    EXPECT_EQ(1, id.valid);

    tq211_block32_t in, out = {};
    for (uint32_t i = 0; i < 32; ++i) in.bytes[i] = static_cast<uint8_t>('a' + i);
    ASSERT_EQ(0, Call(TQ211_CMD_SET_NVRAM, &in, nullptr));
    // The read comes after every write on the line.
    ASSERT_EQ(0, Call(TQ211_CMD_GET_NVRAM, nullptr, &out));
    EXPECT_EQ(0, memcmp(in.bytes, out.bytes, 32));

    tq211_status_block_t s = {};
    ASSERT_EQ(0, Call(TQ211_CMD_STATUS, nullptr, &s));
    EXPECT_EQ(static_cast<int32_t>(time_make_utc(2025, 11, 21, 19, 6, 5)), s.clock);
    EXPECT_EQ(-100, s.low_threshold);
    EXPECT_EQ(100, s.high_threshold);
    EXPECT_EQ(50, s.temperature);
    EXPECT_EQ(uint32_t{kRate}, s.sample_rate_min);
    EXPECT_EQ(16u, s.start_delay_min);
    EXPECT_EQ(static_cast<int32_t>(kStart), s.mission_start);
    EXPECT_EQ(10u, s.mission_samples);
    EXPECT_EQ(1, s.start_on_alarm);
    EXPECT_EQ(0, s.rollover);
    EXPECT_EQ(1, s.mission_running);
    EXPECT_EQ(0, s.status_bit3);
    EXPECT_EQ(0, s.status_bit2);
    EXPECT_EQ(1, s.status_bit1);

    uint32_t t = time_make_utc(1999, 12, 31, 23, 59, 58);  // a Friday
    ASSERT_EQ(0, Call(TQ211_CMD_SET_TIME, &t, nullptr));
    ASSERT_EQ(0, Call(TQ211_CMD_STATUS, nullptr, &s));
    const std::vector<uint8_t> want = {0x58, 0x59, 0x23, 5, 0x31, 0x92, 0x99};
    EXPECT_EQ(want, chip_.Memory(0, 7));
    EXPECT_EQ(static_cast<int32_t>(t), s.clock);
}

TEST_F(Tq211Test, LogAcrossTheMemoryEnd) {
    SetMission(5000, true);
    Connect();
    int rc = -1;
    auto all = Log(0, 0x7FFFFFFF, &rc);
    ASSERT_EQ(0, rc);
    ExpectSamples(all, 2952, 4999);
    // Mid-page on both ends, across 0x17FF.
    auto part = Log(kStart + 4090 * 300 - 10, kStart + 4100 * 300 + 10, &rc);
    ASSERT_EQ(0, rc);
    ExpectSamples(part, 4090, 4100);
    // Within one page: one exchange.
    uint32_t before = chip_.PageReads();
    auto few = Log(kStart + 4100 * 300, kStart + 4102 * 300, &rc);
    ASSERT_EQ(0, rc);
    ExpectSamples(few, 4100, 4102);
    EXPECT_EQ(before + 3, chip_.PageReads());  // two register pages and the log page
    // Before the start and after the end.
    EXPECT_TRUE(Log(kStart - 1000, kStart - 1, &rc).empty());
    EXPECT_EQ(0, rc);
    EXPECT_TRUE(Log(kStart + 5000 * 300, kStart + 6000 * 300, &rc).empty());
}

TEST_F(Tq211Test, LogWithoutRolloverAndRateZero) {
    SetMission(3000, false);
    Connect();
    int rc = -1;
    ExpectSamples(Log(0, 0x7FFFFFFF, &rc), 0, 2047);
    SetMission(3000, false, 0);
    EXPECT_TRUE(Log(0, 0x7FFFFFFF, &rc).empty());
    EXPECT_EQ(0, rc);
}

TEST_F(Tq211Test, AlarmsKeepPeriodsAfterEmptyRecords) {
    SetMission(100, false);
    std::vector<uint8_t> alarms(96, 0);
    // Low list: record 0 empty, record 2 a period; high list (records
    // 12-23): record 13.
    alarms[2 * 4] = 9;
    alarms[2 * 4 + 3] = 2;
    alarms[13 * 4] = 40;
    alarms[13 * 4 + 3] = 1;
    chip_.SetMemory(0x220, alarms);
    std::vector<uint8_t> histogram(126);
    for (uint32_t i = 0; i < 126; ++i) histogram[i] = static_cast<uint8_t>(i * 3);
    chip_.SetMemory(0x800, histogram);
    Connect();
    tq211_period_lists_t p = {};
    ASSERT_EQ(0, Call(TQ211_CMD_ALARMS, nullptr, &p));
    ASSERT_EQ(1u, p.low.count);
    EXPECT_EQ(kStart + (9 * 60 - 60) * kRate, p.low.pairs[0].start);
    EXPECT_EQ(uint32_t{kRate}, p.low.pairs[0].duration);
    ASSERT_EQ(1u, p.high.count);
    EXPECT_EQ(kStart + (40 * 60 - 60) * kRate, p.high.pairs[0].start);
    EXPECT_EQ(0u, p.high.pairs[0].duration);

    // Version 25: six records per list, so record 13 is beyond both.
    chip_.SetMemory(0x218, {25});
    ASSERT_EQ(0, Call(TQ211_CMD_ALARMS, nullptr, &p));
    EXPECT_EQ(1u, p.low.count);
    EXPECT_EQ(0u, p.high.count);

    tq211_histogram_t h = {};
    ASSERT_EQ(0, Call(TQ211_CMD_HISTOGRAM, nullptr, &h));
    for (uint32_t i = 0; i < TQ211_HISTOGRAM_BINS; ++i)
        EXPECT_EQ(histogram[2 * i] | histogram[2 * i + 1] << 8, static_cast<int>(h.counters[i]));
}

TEST_F(Tq211Test, StartStopAndClear) {
    SetMission(100, false);
    chip_.SetMemory(0x218, {25});
    Connect();
    tq211_status_block_t s = {};
    // WRITE_BYTE has no answer: a read makes sure the chip has every write.
    auto sync = [&] { ASSERT_EQ(0, Call(TQ211_CMD_STATUS, nullptr, &s)); };
    tq211_mission_settings_t m = {1, 1, 20, 0x0203, -200, 400, {1, 0, 1, 0}, {1, 2, 3, 4, 5, 6}};
    m.low_threshold = -401;
    EXPECT_EQ(ERR_INVALID_PARAMETER, Call(TQ211_CMD_START, &m, nullptr));
    EXPECT_EQ(60, chip_.Memory(0x0B, 1)[0]);
    m.low_threshold = -200;
    ASSERT_EQ(0, Call(TQ211_CMD_START, &m, nullptr));
    sync();
    auto r = chip_.Memory(0, 64);
    EXPECT_EQ(40, r[0x0B]);
    EXPECT_EQ(160, r[0x0C]);
    EXPECT_EQ(20, r[0x0D]);
    EXPECT_EQ(0x03 | 0x10 | 0x08, r[0x0E]);  // clear enable used up
    EXPECT_EQ(0x03, r[0x12]);
    EXPECT_EQ(0x02, r[0x13]);
    EXPECT_EQ(0x20, r[0x14]);
    EXPECT_EQ(0x06 | 0x40 | 0x10, r[0x29]);
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 4, 5, 6}), std::vector<uint8_t>(r.begin() + 0x23, r.begin() + 0x29));
    EXPECT_EQ(0, r[0x1A]);
    ASSERT_EQ(0, Call(TQ211_CMD_STOP));
    sync();
    r = chip_.Memory(0, 64);
    EXPECT_EQ(0x03 | 0x08, r[0x0E]);
    EXPECT_EQ(0, r[0x14]);
    ASSERT_EQ(0, Call(TQ211_CMD_CLEAR));
    sync();
    EXPECT_EQ(0, chip_.Memory(0x0E, 1)[0] & 0x40);
    EXPECT_EQ(ERR_INVALID_PARAMETER, tq211_write_byte(&c_, 0x80, 1));
}

TEST(Tq211Calendar, CenturyBitAndTwelveHours) {
    EXPECT_EQ(static_cast<int32_t>(time_make_utc(1999, 3, 4, 0, 0, 0)),
              tq211_calendar(0, 0, 0x40 | 0x12, 0x04, 0x83, 0x99));
    EXPECT_EQ(static_cast<int32_t>(time_make_utc(2038, 1, 1, 12, 0, 0)),
              tq211_calendar(0, 0, 0x60 | 0x12, 0x01, 0x01, 0x38));
    EXPECT_EQ(-1, tq211_calendar(0, 0, 0, 0x01, 0x01, 0x39));
    EXPECT_EQ(-1, tq211_calendar(0, 0, 0, 0x01, 0x81, 0x69));
}

}  // namespace
