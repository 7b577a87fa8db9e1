#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <memory>
#include <vector>

#include "common/comm/comm.h"
#include "common/comm/comm_serial.h"
#include "common/err.h"
#include "common/log.h"
#include "common/tests/trace_file.h"
#include "server/qvxs_comm_queue.h"
#include "common/time_calendar.h"
#include "server/drivers/kapsel/kapsel_ds1921_comm.h"
#include "sim/sim_ds1921.h"
#include "sim/sim_line.h"
#include "sim/sim_onewire.h"
#include "sim/tests/sim_channel.h"

namespace {

uint8_t bcd(int v) { return static_cast<uint8_t>((v / 10) << 4 | (v % 10)); }

// The mission most tests read: 2026-03-01 12:30 UTC, every 10 minutes.
constexpr int kRate = 10;
const uint32_t kStart = time_make_utc(2026, 3, 1, 12, 30, 0);

uint8_t SampleRaw(uint32_t s) { return static_cast<uint8_t>(s * 7 + 3); }

class Ds1921Test : public SimChannelTest {
protected:
    void SetUp() override {
        SimChannelTest::SetUp();
        if (HasFatalFailure()) return;
        master_.AddPart(&part_);
    }
    void Connect(int32_t interface_mode = OW_INTERFACE_ADAPTER, bool search = true) {
        CreateChannel(&master_);
        if (HasFatalFailure()) return;
        ASSERT_EQ(0, kapsel_ds1921_comm_open(&c_, &channel_, path_.c_str(), false));
        c_.interface_mode = interface_mode;
        c_.timeout_ms = 300;
        if (search) {
            ASSERT_EQ(0, Call(KAPSEL_DS1921_CMD_SEARCH));
            ASSERT_EQ(0, Call(KAPSEL_DS1921_CMD_SERIAL, nullptr, &rom_));
        }
    }
    int Call(uint32_t command, void *input = nullptr, void *output = nullptr) {
        qvxs_comm_request_t request = {command, input, output, nullptr, nullptr};
        return kapsel_ds1921_comm_call(&c_, &request);
    }
    // Registers of a mission of `samples` samples.
    void SetMission(uint32_t samples, bool rollover, uint8_t rate = kRate) {
        std::vector<uint8_t> regs(32, 0);
        regs[0x00] = bcd(15);
        regs[0x01] = bcd(45);
        regs[0x02] = bcd(14);
        regs[0x04] = bcd(2);
        regs[0x05] = static_cast<uint8_t>(bcd(4) | 0x80);
        regs[0x06] = bcd(26);
        regs[0x0B] = 70;   // -50 tenths
        regs[0x0C] = 110;  // 150
        regs[0x0D] = rate;
        regs[0x0E] = static_cast<uint8_t>(rollover ? 0x08 : 0);
        regs[0x11] = 120;  // 20.0
        regs[0x12] = 0x34;
        regs[0x13] = 0x12;
        regs[0x14] = 0x20 | 0x04 | 0x08;
        regs[0x15] = bcd(30);
        regs[0x16] = bcd(12);
        regs[0x17] = bcd(1);
        regs[0x18] = static_cast<uint8_t>(bcd(3) | 0x80);
        regs[0x19] = bcd(26);
        regs[0x1A] = static_cast<uint8_t>(samples);
        regs[0x1B] = static_cast<uint8_t>(samples >> 8);
        regs[0x1C] = static_cast<uint8_t>(samples >> 16);
        regs[0x1D] = 0x88;
        regs[0x1E] = 0x13;
        part_.SetMemory(0x200, regs);
        std::vector<uint8_t> ring(2048);
        for (uint32_t s = 0; s < samples; ++s) ring[s % 2048] = SampleRaw(s);
        part_.SetMemory(0x1000, ring);
    }
    std::vector<kapsel_ds1921_sample_t> Log(int32_t from, int32_t to, int *rc) {
        auto out = std::make_unique<kapsel_ds1921_log_samples_t>();
        kapsel_ds1921_log_range_t range = {from, to};
        *rc = Call(KAPSEL_DS1921_CMD_LOG, &range, out.get());
        EXPECT_EQ(kRate, out->sample_rate_min);
        return {out->samples, out->samples + out->count};
    }
    // Samples s0..s1 as the part holds them.
    void ExpectSamples(const std::vector<kapsel_ds1921_sample_t> &got, uint32_t s0, uint32_t s1) {
        ASSERT_EQ(s1 - s0 + 1, got.size());
        for (uint32_t k = 0; k < got.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(kStart + (s0 + k) * kRate * 60, got[k].time);
            EXPECT_EQ(SampleRaw(s0 + k) * 5 - 400, got[k].value);
        }
    }

    SimOneWireMaster master_;
    SimDs1921 part_;
    ow_context_t c_;
    kapsel_ds1921_rom_id_t rom_ = {};
};

TEST(Ds1921Conversions, VariantsAndThresholdRange) {
    struct Case {
        uint32_t variant;
        int32_t raw0, raw255;
    } cases[] = {{KAPSEL_DS1921_VARIANT_H, 145, 463},
                 {KAPSEL_DS1921_VARIANT_Z, -55, 263},
                 {KAPSEL_DS1921_VARIANT_UNKNOWN, -400, 875}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.variant);
        EXPECT_EQ(k.raw0, kapsel_ds1921_raw_to_tenths(k.variant, 0));
        EXPECT_EQ(k.raw255, kapsel_ds1921_raw_to_tenths(k.variant, 255));
        uint8_t raw = 1;
        EXPECT_EQ(0, kapsel_ds1921_tenths_to_raw(k.variant, k.raw0, &raw));
        EXPECT_EQ(0, raw);
        EXPECT_EQ(ERR_INVALID_PARAMETER, kapsel_ds1921_tenths_to_raw(k.variant, k.raw0 - 1, &raw));
        EXPECT_EQ(ERR_INVALID_PARAMETER,
                  kapsel_ds1921_tenths_to_raw(k.variant, k.raw255 + 1, &raw));
    }
    uint8_t raw = 0;
    EXPECT_EQ(0, kapsel_ds1921_tenths_to_raw(KAPSEL_DS1921_VARIANT_Z, 200, &raw));
    EXPECT_EQ(204, raw);  // (1600 + 440) / 10
}

TEST(Ds1921Calendar, TwelveHourReadingsAndRange) {
    // 12 AM is midnight, 12 PM noon.
    EXPECT_EQ(static_cast<int32_t>(time_make_utc(2026, 1, 2, 0, 5, 0)),
              kapsel_ds1921_calendar(0, 0x05, 0x40 | 0x12, 0x02, 0x81, 0x26));
    EXPECT_EQ(static_cast<int32_t>(time_make_utc(2026, 1, 2, 12, 5, 0)),
              kapsel_ds1921_calendar(0, 0x05, 0x60 | 0x12, 0x02, 0x81, 0x26));
    EXPECT_EQ(static_cast<int32_t>(time_make_utc(2026, 1, 2, 15, 5, 0)),
              kapsel_ds1921_calendar(0, 0x05, 0x60 | 0x03, 0x02, 0x81, 0x26));
    EXPECT_EQ(-1, kapsel_ds1921_calendar(0, 0, 0, 0x01, 0x01, 0x69));  // 1969
    EXPECT_EQ(-1, kapsel_ds1921_calendar(0, 0, 0, 0x01, 0x81, 0x39));  // 2039
    EXPECT_EQ(-1, kapsel_ds1921_calendar(0, 0, 0, 0x00, 0x00, 0x00));  // cleared
}

TEST_F(Ds1921Test, SerialNumberNeedsTheSearch) {
    const uint8_t rom[7] = {0x21, 1, 2, 3, 4, 0x25, 0x4F};
    part_.SetRom(rom);
    Connect(OW_INTERFACE_ADAPTER, false);
    kapsel_ds1921_rom_id_t id = {};
    EXPECT_EQ(ERR_INVALID_DATA, Call(KAPSEL_DS1921_CMD_SERIAL, nullptr, &id));
    ASSERT_EQ(0, Call(KAPSEL_DS1921_CMD_SEARCH));
    ASSERT_EQ(0, Call(KAPSEL_DS1921_CMD_SERIAL, nullptr, &id));
    EXPECT_EQ(uint32_t{KAPSEL_DS1921_VARIANT_H}, id.variant);
    EXPECT_EQ(0x21, id.family);
    EXPECT_EQ(0, memcmp(rom + 1, id.serial, 6));
    EXPECT_EQ(1, id.valid);
    EXPECT_EQ(KAPSEL_DS1921_VARIANT_H, c_.variant_code);
    EXPECT_EQ(ERR_INVALID_PARAMETER, Call(99));
}

TEST_F(Ds1921Test, StatusBlock) {
    SetMission(100, true);
    Connect();
    kapsel_ds1921_status_block_t s = {};
    ASSERT_EQ(0, Call(KAPSEL_DS1921_CMD_STATUS, nullptr, &s));
    EXPECT_EQ(static_cast<int32_t>(time_make_utc(2026, 4, 2, 14, 45, 15)), s.clock);
    EXPECT_EQ(20 * 10, s.temperature);
    EXPECT_EQ(-50, s.low_threshold);
    EXPECT_EQ(150, s.high_threshold);
    EXPECT_EQ(uint32_t{kRate}, s.sample_rate_min);
    EXPECT_EQ(0x1234u, s.start_delay_min);
    EXPECT_EQ(static_cast<int32_t>(kStart), s.mission_start);
    EXPECT_EQ(100u, s.mission_samples);
    EXPECT_EQ(0x1388u, s.device_samples);
    EXPECT_EQ(1, s.rollover);
    EXPECT_EQ(1, s.mission_running);
    EXPECT_EQ(1, s.status_bit3);
    EXPECT_EQ(1, s.low_alarm);
    EXPECT_EQ(0, s.high_alarm);
}

TEST_F(Ds1921Test, FullWrappedLogHistogramAndAlarms) {
    SetMission(3000, true);
    std::vector<uint8_t> histogram(128);
    for (uint32_t i = 0; i < 64; ++i) {
        histogram[2 * i] = static_cast<uint8_t>(i * 37);
        histogram[2 * i + 1] = static_cast<uint8_t>(i);
    }
    part_.SetMemory(0x800, histogram);
    // Low: samples 5 (3 long) and 2990 (1); high: sample 7 (2 long), then
    // an empty record ends the list before a later one.
    std::vector<uint8_t> alarms(96, 0);
    const uint8_t low[8] = {5, 0, 0, 3, 0xAE, 0x0B, 0, 1};
    const uint8_t high[8] = {7, 0, 0, 2, 0, 0, 0, 0};
    memcpy(alarms.data(), low, 8);
    memcpy(alarms.data() + 48, high, 8);
    alarms[48 + 4] = 9;
    alarms[48 + 7] = 4;
    alarms[48 + 12] = 20;  // after the empty record: not read
    alarms[48 + 15] = 1;
    part_.SetMemory(0x220, alarms);
    Connect();

    int rc = -1;
    // Everything there is: samples 952-2999, across the ring's end.
    auto all = Log(static_cast<int32_t>(kStart) - 100000, static_cast<int32_t>(kStart) + 4000 * 600,
                   &rc);
    ASSERT_EQ(0, rc);
    ExpectSamples(all, 952, 2999);
    // From mid-page, wrapping: samples 2040-2060 (times between samples
    // round to the next one at the start and the previous one at the end).
    auto part = Log(static_cast<int32_t>(kStart + 2039 * 600 + 1),
                    static_cast<int32_t>(kStart + 2060 * 600 + 599), &rc);
    ASSERT_EQ(0, rc);
    ExpectSamples(part, 2040, 2060);

    auto hist = std::make_unique<kapsel_ds1921_histogram_t>();
    ASSERT_EQ(0, Call(KAPSEL_DS1921_CMD_HISTOGRAM, nullptr, hist.get()));
    for (uint32_t i = 0; i < KAPSEL_DS1921_HISTOGRAM_BINS; ++i)
        EXPECT_EQ(histogram[2 * i] | histogram[2 * i + 1] << 8, static_cast<int>(hist->counters[i]));
    EXPECT_EQ(20, hist->bin_width);
    EXPECT_EQ(-400, hist->low_bound);
    EXPECT_EQ(850, hist->high_bound);

    kapsel_ds1921_period_lists_t p = {};
    ASSERT_EQ(0, Call(KAPSEL_DS1921_CMD_ALARMS, nullptr, &p));
    ASSERT_EQ(2u, p.low.count);
    EXPECT_EQ(kStart + (5 * 60 - 60) * kRate, p.low.pairs[0].start);
    EXPECT_EQ(uint32_t{kRate * 2}, p.low.pairs[0].duration);
    EXPECT_EQ(kStart + (2990 * 60 - 60) * kRate, p.low.pairs[1].start);
    EXPECT_EQ(0u, p.low.pairs[1].duration);
    ASSERT_EQ(2u, p.high.count);
    EXPECT_EQ(kStart + (7 * 60 - 60) * kRate, p.high.pairs[0].start);
    EXPECT_EQ(uint32_t{kRate}, p.high.pairs[0].duration);
    EXPECT_EQ(uint32_t{kRate * 3}, p.high.pairs[1].duration);
}

TEST_F(Ds1921Test, LogRangesOutsideTheMission) {
    SetMission(3000, false);
    Connect();
    int rc = -1;
    // Without rollover only samples 0-2047 are there.
    auto all = Log(0, 0x7FFFFFFF, &rc);
    ASSERT_EQ(0, rc);
    ExpectSamples(all, 0, 2047);
    // Before the mission start: nothing, also just before it.
    EXPECT_TRUE(Log(static_cast<int32_t>(kStart) - 5000, static_cast<int32_t>(kStart) - 1, &rc).empty());
    EXPECT_EQ(0, rc);
    EXPECT_TRUE(Log(static_cast<int32_t>(kStart + 2048 * 600), 0x7FFFFFFF, &rc).empty());
    EXPECT_EQ(0, rc);
    EXPECT_TRUE(Log(static_cast<int32_t>(kStart) + 700, static_cast<int32_t>(kStart) + 800, &rc).empty());
}

TEST_F(Ds1921Test, RateZeroGivesAnEmptyLog) {
    SetMission(50, false, 0);
    Connect();
    auto out = std::make_unique<kapsel_ds1921_log_samples_t>();
    kapsel_ds1921_log_range_t range = {0, 0x7FFFFFFF};
    ASSERT_EQ(0, Call(KAPSEL_DS1921_CMD_LOG, &range, out.get()));
    EXPECT_EQ(0u, out->count);
}

TEST_F(Ds1921Test, BadPageCrcIsRefused) {
    SetMission(10, false);
    Connect();
    part_.CorruptReads(1);
    kapsel_ds1921_status_block_t s = {};
    EXPECT_EQ(ERR_INVALID_DATA, Call(KAPSEL_DS1921_CMD_STATUS, nullptr, &s));
    EXPECT_EQ(0, Call(KAPSEL_DS1921_CMD_STATUS, nullptr, &s));
}

TEST_F(Ds1921Test, SramAndTime) {
    Connect();
    kapsel_ds1921_block512_t in, out = {};
    for (uint32_t i = 0; i < sizeof in.bytes; ++i) in.bytes[i] = static_cast<uint8_t>(i * 13 + 0xE3);
    ASSERT_EQ(0, Call(KAPSEL_DS1921_CMD_SET_SRAM, &in, nullptr));
    ASSERT_EQ(0, Call(KAPSEL_DS1921_CMD_GET_SRAM, nullptr, &out));
    EXPECT_EQ(0, memcmp(in.bytes, out.bytes, sizeof in.bytes));

    uint32_t t = time_make_utc(2031, 7, 9, 23, 58, 7);  // a Wednesday
    ASSERT_EQ(0, Call(KAPSEL_DS1921_CMD_SET_TIME, &t, nullptr));
    const std::vector<uint8_t> want = {0x07, 0x58, 0x23, 3, 0x09, 0x87, 0x31};
    EXPECT_EQ(want, part_.Memory(0x200, 7));
    kapsel_ds1921_status_block_t s = {};
    ASSERT_EQ(0, Call(KAPSEL_DS1921_CMD_STATUS, nullptr, &s));
    EXPECT_EQ(static_cast<int32_t>(t), s.clock);
}

TEST_F(Ds1921Test, StartAndStopMission) {
    SetMission(500, true);
    Connect();
    kapsel_ds1921_mission_settings_t m = {1, 15, 0x0102, -100, 300};
    // A threshold the part cannot hold is refused before anything is written.
    m.high_threshold = 900;
    EXPECT_EQ(ERR_INVALID_PARAMETER, Call(KAPSEL_DS1921_CMD_START, &m, nullptr));
    EXPECT_EQ(70, part_.Memory(0x20B, 1)[0]);
    m.high_threshold = 300;
    // A status write the part does not confirm ends the start before the rate.
    part_.SetMemory(0x20D, {0});
    part_.FailCopyAt(0x214);
    EXPECT_EQ(ERR_INVALID_DATA, Call(KAPSEL_DS1921_CMD_START, &m, nullptr));
    EXPECT_EQ(0, part_.Memory(0x20D, 1)[0]);
    part_.FailCopyAt(-1);
    ASSERT_EQ(0, Call(KAPSEL_DS1921_CMD_START, &m, nullptr));
    auto regs = part_.Memory(0x200, 32);
    EXPECT_EQ(60, regs[0x0B]);
    EXPECT_EQ(140, regs[0x0C]);
    EXPECT_EQ(15, regs[0x0D]);
    EXPECT_EQ(0x08, regs[0x0E]);  // memory clear enable used up by the clear
    EXPECT_EQ(0x02, regs[0x12]);
    EXPECT_EQ(0x01, regs[0x13]);
    EXPECT_EQ(0x20, regs[0x14] & 0x20);
    EXPECT_EQ(0, regs[0x1A]);  // the clear reset the mission counter
    ASSERT_EQ(0, Call(KAPSEL_DS1921_CMD_STOP));
    regs = part_.Memory(0x200, 32);
    EXPECT_EQ(0, regs[0x14] & 0x20);
    EXPECT_EQ(0x08, regs[0x0E]);
    ASSERT_EQ(0, Call(KAPSEL_DS1921_CMD_CLEAR));
    EXPECT_EQ(0, part_.Memory(0x20E, 1)[0] & 0x40);
}

// Through the maker's reader, with a second part on the line.
TEST_F(Ds1921Test, ReaderSearchAmongTwoParts) {
    class Other : public SimOneWirePart {
    public:
        void Reset() override {}
        uint8_t Touch(uint8_t written) override { return written; }
    } other;
    const uint8_t mine[7] = {0x21, 0x80, 0, 0, 0, 0, 0x01};   // bit 15 set
    const uint8_t theirs[7] = {0x21, 0x00, 0, 0, 0, 0, 0x01};
    part_.SetRom(mine);
    other.SetRom(theirs);
    master_.AddPart(&other);
    master_.SetReader(true, 0x0A0B);
    SetMission(20, false);
    Connect(OW_INTERFACE_READER);
    EXPECT_EQ(0x0A0B, c_.reader_id);
    EXPECT_EQ(0, memcmp(mine + 1, rom_.serial, 6));
    kapsel_ds1921_status_block_t s = {};
    ASSERT_EQ(0, Call(KAPSEL_DS1921_CMD_STATUS, nullptr, &s));
    EXPECT_EQ(20u, s.mission_samples);
    master_.RemoveParts();
    EXPECT_EQ(ERR_NO_DEVICE, Call(KAPSEL_DS1921_CMD_SEARCH));
}

// As the model driver sends it: through the path's request queue, with
// the notifications of the queue and the driver's trace lines.
TEST_F(Ds1921Test, ThroughTheRequestQueueWithTrace) {
    SetMission(40, false);
    Connect();
    EXPECT_EQ(9600u, line_.Baud());
    TraceFile trace;
    ASSERT_TRUE(trace.ok());
    c_.trace.log = trace.log();
    c_.trace.log_level = 2;

    qvxs_comm_queue_t queue;
    memset(&queue, 0, sizeof queue);
    ASSERT_EQ(0, qvxs_comm_queue_init(&queue));
    std::vector<int32_t> notes;
    auto note = [](void *context, int32_t value, uint32_t, const void *) {
        static_cast<std::vector<int32_t> *>(context)->push_back(value);
        return 0;
    };
    kapsel_ds1921_status_block_t s = {};
    qvxs_comm_request_t request = {KAPSEL_DS1921_CMD_STATUS, nullptr, &s, note, &notes};
    auto handler = [](void *data, qvxs_comm_request_t *r) {
        return kapsel_ds1921_comm_call(static_cast<ow_context_t *>(data), r);
    };
    ASSERT_EQ(0, qvxs_comm_queue_run(&queue, nullptr, handler, &c_, &request));
    EXPECT_EQ(40u, s.mission_samples);
    EXPECT_EQ((std::vector<int32_t>{1001, 1002}), notes);
    request.command = 77;
    EXPECT_EQ(ERR_INVALID_PARAMETER, qvxs_comm_queue_run(&queue, nullptr, handler, &c_, &request));
    qvxs_comm_queue_free(&queue);

    c_.trace.log = nullptr;
    trace.Close();
    const std::string lines = trace.Text();
    for (const char *want : {"kapsel_ds1921_comm", "call: command 4", "call: get status",
                             "call: status 0", "  query: attempt #1/2", "call: command 77",
                             "call: unknown command"}) {
        EXPECT_NE(std::string::npos, lines.find(want)) << want;
    }
    EXPECT_EQ(std::string::npos, lines.find("    tx: 0x"));
}

}  // namespace
