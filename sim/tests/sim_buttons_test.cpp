// The button loggers' simulators log once a mission is started by the
// bytes a host sends them: the rate register of the mission chip (TQ211,
// DS1921), the Start Mission command of the DS1922 and DS1923. Time moves
// only when a test moves it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/comm/comm.h"
#include "sim/sim_ds1921.h"
#include "sim/sim_ds1922.h"
#include "sim/sim_ds1923.h"
#include "sim/sim_mission_chip.h"
#include "sim/sim_tq211.h"
#include "sim/tests/sim_channel.h"

namespace {

const int64_t kTenOClock = sim_calendar(2026, 5, 4, 10, 0, 0);

uint32_t u24(const std::vector<uint8_t> &b, size_t at) {
    return b[at] | b[at + 1] << 8 | static_cast<uint32_t>(b[at + 2]) << 16;
}

// A DS1921 register written as a host does: write scratchpad, copy
// scratchpad with the address and ending offset; the part confirms.
void ds1921_write(SimDs1921 &part, uint16_t address, uint8_t value) {
    const uint8_t lo = static_cast<uint8_t>(address), hi = static_cast<uint8_t>(address >> 8);
    part.Reset();
    for (uint8_t b : {uint8_t{0x0F}, lo, hi, value}) part.Touch(b);
    part.Reset();
    for (uint8_t b : {uint8_t{0x55}, lo, hi, static_cast<uint8_t>(address & 0x1F)}) part.Touch(b);
    const uint8_t confirmation = part.Touch(0xFF);
    ASSERT_TRUE(confirmation == 0xAA || confirmation == 0x55);
}

// The host's mission start: thresholds, control with memory clear enable,
// clear memory, status, start delay and, last, the rate.
void ds1921_start(SimDs1921 &part, uint8_t rate, uint16_t delay, bool rollover, uint8_t low = 0,
                  uint8_t high = 0xFF) {
    ds1921_write(part, 0x20B, low);
    ds1921_write(part, 0x20C, high);
    ds1921_write(part, 0x20E, static_cast<uint8_t>(0x40 | (rollover ? 0x08 : 0)));
    part.Reset();
    part.Touch(0x3C);
    part.Reset();
    ds1921_write(part, 0x214, 0);
    ds1921_write(part, 0x212, static_cast<uint8_t>(delay));
    ds1921_write(part, 0x213, static_cast<uint8_t>(delay >> 8));
    ds1921_write(part, 0x20D, rate);
}

TEST(SimDs1921Mission, LogsAtTheRateAfterTheDelayFromAWholeMinute) {
    SimDs1921 part;
    part.SetTime(kTenOClock + 30);
    part.SetReadings({120, 121, 122, 123});
    ds1921_start(part, 5, 2, true);
    std::vector<uint8_t> r = part.Memory(0x200, 32);
    EXPECT_EQ(0x20, r[0x14] & 0x20);
    EXPECT_EQ(0u, u24(r, 0x1A));

    // 10:00:30 plus two minutes: the first sample at 10:03:00.
    part.Advance(149);
    EXPECT_EQ(0u, u24(part.Memory(0x200, 32), 0x1A));
    part.Advance(1);
    r = part.Memory(0x200, 32);
    EXPECT_EQ(1u, u24(r, 0x1A));
    // The stamp: minutes, hours, date, month with the 20xx bit, year.
    EXPECT_EQ((std::vector<uint8_t>{0x03, 0x10, 0x04, 0x85, 0x26}), std::vector<uint8_t>(r.begin() + 0x15, r.begin() + 0x1A));

    part.Advance(3 * 300);
    r = part.Memory(0x200, 32);
    EXPECT_EQ(4u, u24(r, 0x1A));
    EXPECT_EQ(4u, u24(r, 0x1D));
    EXPECT_EQ((std::vector<uint8_t>{120, 121, 122, 123}), part.Memory(0x1000, 4));
    // The clock ran on: 10:18:00 on 2026-05-04 (a Monday).
    EXPECT_EQ((std::vector<uint8_t>{0x00, 0x18, 0x10, 0x01, 0x04, 0x85, 0x26}), std::vector<uint8_t>(r.begin(), r.begin() + 7));
    EXPECT_EQ(kTenOClock + 18 * 60, part.Time());
    // Raw 120..123 are 20.0..21.5 degrees: one 2-degree histogram bin.
    EXPECT_EQ((std::vector<uint8_t>{4, 0}), part.Memory(0x800 + 2 * 30, 2));

    // Stopped (the status without the running bit), it logs no more.
    ds1921_write(part, 0x214, static_cast<uint8_t>(r[0x14] & 0xDF));
    part.Advance(3600);
    EXPECT_EQ(4u, u24(part.Memory(0x200, 32), 0x1A));
}

TEST(SimDs1921Mission, AFullRingWithAndWithoutRollover) {
    for (bool rollover : {false, true}) {
        SCOPED_TRACE(rollover);
        SimDs1921 part;
        part.SetTime(kTenOClock);
        std::vector<uint8_t> readings(2050);
        for (size_t i = 0; i < readings.size(); ++i) readings[i] = static_cast<uint8_t>(i % 200 + 1);
        part.SetReadings(readings);
        ds1921_start(part, 1, 0, rollover);
        part.Advance(2049 * 60);
        const std::vector<uint8_t> r = part.Memory(0x200, 32);
        EXPECT_EQ(2050u, u24(r, 0x1A));  // the count goes on
        const std::vector<uint8_t> first = part.Memory(0x1000, 2);
        const size_t oldest = rollover ? 2048 : 0;
        EXPECT_EQ((std::vector<uint8_t>{readings[oldest], readings[oldest + 1]}), first);
    }
}

TEST(SimDs1921Mission, AlarmPeriodsAndFlags) {
    SimDs1921 part;
    part.SetTime(kTenOClock);
    part.SetReadings({60, 60, 100, 120, 120, 120, 100, 70, 100});
    ds1921_start(part, 1, 0, true, 70, 110);
    part.Advance(9 * 60 - 1);
    const std::vector<uint8_t> r = part.Memory(0x200, 32);
    EXPECT_EQ(9u, u24(r, 0x1A));
    EXPECT_EQ(0x06, r[0x14] & 0x06);
    // Low: samples 1-2 and 8 (at the threshold); high: 4-6.
    EXPECT_EQ((std::vector<uint8_t>{1, 0, 0, 2, 8, 0, 0, 1, 0, 0, 0, 0}), part.Memory(0x220, 12));
    EXPECT_EQ((std::vector<uint8_t>{4, 0, 0, 3, 0, 0, 0, 0}), part.Memory(0x250, 8));
}

TEST(SimDs1921Mission, StartedOnATemperatureAlarmLogsFromTheAlarm) {
    SimDs1921 part;
    part.SetTime(kTenOClock);
    part.SetReadings({100, 100, 115, 100});
    ds1921_write(part, 0x20E, 0x10);  // start upon temperature alarm, kept by the start below
    ds1921_write(part, 0x20B, 70);
    ds1921_write(part, 0x20C, 110);
    ds1921_write(part, 0x20E, 0x50);
    part.Reset();
    part.Touch(0x3C);
    ds1921_write(part, 0x20D, 1);
    part.Advance(3 * 60 + 30);
    const std::vector<uint8_t> r = part.Memory(0x200, 32);
    EXPECT_EQ(2u, u24(r, 0x1A));
    EXPECT_EQ((std::vector<uint8_t>{115, 100}), part.Memory(0x1000, 2));
    EXPECT_EQ(0x02, r[0x15]);  // 10:02
}

// The TQ211 reader on its serial line.
class SimTq211Mission : public SimChannelTest {
protected:
    void SetUp() override {
        SimChannelTest::SetUp();
        if (HasFatalFailure()) return;
        CreateChannel(&reader_, "9600/8/N/1/N");
        if (HasFatalFailure()) return;
        ASSERT_EQ(0, comm_open(&channel_, path_.c_str(), false));
    }
    void Send(std::vector<uint8_t> bytes) {
        uint32_t length = static_cast<uint32_t>(bytes.size());
        ASSERT_EQ(0, comm_write(&channel_, &length, bytes.data(), 1000));
    }
    // READ_PAGE of one page from its start: 32 bytes and two more.
    std::vector<uint8_t> Page(uint16_t address) {
        Send({0x33, static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address)});
        std::vector<uint8_t> in(34);
        uint32_t length = 34;
        EXPECT_EQ(0, comm_read(&channel_, &length, in.data(), 2000));
        in.resize(32);
        return in;
    }
    SimTq211 reader_;
};

TEST_F(SimTq211Mission, TheRateWriteStartsTheLogging) {
    // The clock as a host sets it (WRITE_BYTE 0x22): 2026-05-04 10:00:00,
    // Monday, the month without the 19xx bit.
    for (const auto &[address, value] : std::vector<std::pair<uint8_t, uint8_t>>{
             {0x00, 0x00}, {0x01, 0x00}, {0x02, 0x10}, {0x03, 0x01}, {0x04, 0x04}, {0x05, 0x05}, {0x06, 0x26}})
        Send({0x22, address, value});
    reader_.SetReadings({130, 131, 132});
    Send({0x22, 0x0B, 0x00});
    Send({0x22, 0x0C, 0xFF});
    Send({0x22, 0x0E, 0x48});
    Send({0xA5});
    Send({0x22, 0x14, 0x00});
    Send({0x22, 0x12, 0x00});
    Send({0x22, 0x13, 0x00});
    Send({0x22, 0x0D, 10});
    std::vector<uint8_t> r = Page(0x00);
    EXPECT_EQ(0x20, r[0x14] & 0x20);
    EXPECT_EQ(kTenOClock, reader_.Time());

    reader_.Advance(25 * 60);
    r = Page(0x00);
    EXPECT_EQ(3u, u24(r, 0x1A));
    EXPECT_EQ((std::vector<uint8_t>{0x00, 0x10, 0x04, 0x05, 0x26}), std::vector<uint8_t>(r.begin() + 0x15, r.begin() + 0x1A));
    EXPECT_EQ(0x25, r[0x01]);
    const std::vector<uint8_t> log = Page(0x1000);
    EXPECT_EQ((std::vector<uint8_t>{130, 131, 132, 0}), std::vector<uint8_t>(log.begin(), log.begin() + 4));
}

// DS1922 and DS1923: the register page through the scratchpad (with the
// part's CRC), the copy with password, clear memory and Start Mission.
void ds1922_write_registers(SimDs1922 &part, const std::vector<uint8_t> &page) {
    part.Reset();
    for (uint8_t b : {uint8_t{0x0F}, uint8_t{0x00}, uint8_t{0x02}}) part.Touch(b);
    for (uint8_t b : page) part.Touch(b);
    part.Touch(0xFF);
    part.Touch(0xFF);
    part.Reset();
    for (uint8_t b : {uint8_t{0x99}, uint8_t{0x00}, uint8_t{0x02}, uint8_t{0x1F}}) part.Touch(b);
    for (int i = 0; i < 8; ++i) part.Touch(0xFF);
    part.Touch(0x55);
    ASSERT_EQ(0xAA, part.Touch(0xFF));
}

void ds1922_command(SimDs1922 &part, uint8_t command) {
    part.Reset();
    part.Touch(command);
    for (int i = 0; i < 9; ++i) part.Touch(0xFF);
}

// The page of a mission: clock 10:00:00 2026-05-04, rate, thresholds and
// enables, clock control, mission control, delay.
std::vector<uint8_t> ds1922_page(uint16_t rate, bool seconds, uint8_t control, uint32_t delay) {
    std::vector<uint8_t> p(32, 0);
    p[0x02] = 0x10;
    p[0x03] = 0x04;
    p[0x04] = 0x85;
    p[0x05] = 0x26;
    p[0x06] = static_cast<uint8_t>(rate);
    p[0x07] = static_cast<uint8_t>(rate >> 8);
    p[0x08] = 90;   // -4.0 degrees on a DS1922L
    p[0x09] = 110;  // 14.0
    p[0x10] = 0x03;
    p[0x12] = static_cast<uint8_t>(0x01 | (seconds ? 0x02 : 0));
    p[0x13] = control;
    p[0x16] = static_cast<uint8_t>(delay);
    return p;
}

void ds1922_start(SimDs1922 &part, const std::vector<uint8_t> &page) {
    ds1922_write_registers(part, page);
    ds1922_command(part, 0x96);
    ds1922_command(part, 0xCC);
}

TEST(SimDs1922Mission, EightBitTemperatureAfterTheDelay) {
    SimDs1922 part(0x40);
    part.SetReadings({{100 << 8, 0}, {101 << 8 | 0x80, 0}, {120 << 8, 0}});
    ds1922_start(part, ds1922_page(10, true, 0x01, 1));
    std::vector<uint8_t> r = part.Memory(0x200, 64);
    EXPECT_EQ(0x02, r[0x15] & 0x02);
    part.Advance(59);
    EXPECT_EQ(0u, u24(part.Memory(0x200, 64), 0x20));
    part.Advance(26);  // 10:01:00, :10 and :20
    r = part.Memory(0x200, 64);
    EXPECT_EQ(3u, u24(r, 0x20));
    EXPECT_EQ(3u, u24(r, 0x23));
    EXPECT_EQ((std::vector<uint8_t>{0x00, 0x01, 0x10, 0x04, 0x85, 0x26}), std::vector<uint8_t>(r.begin() + 0x19, r.begin() + 0x1F));
    EXPECT_EQ((std::vector<uint8_t>{100, 101, 120, 0}), part.Memory(0x1000, 4));
    EXPECT_EQ(0x02, r[0x14] & 0x03);  // 120 is above the high threshold
    EXPECT_EQ(120, r[0x0D]);          // the latest conversion
    EXPECT_EQ(kTenOClock + 85, part.Time());

    ds1922_command(part, 0x33);
    part.Advance(600);
    EXPECT_EQ(3u, u24(part.Memory(0x200, 64), 0x20));
}

TEST(SimDs1922Mission, MinutesAndSixteenBitTemperature) {
    SimDs1922 part(0x40);
    part.SetReadings({{0x6480, 0}, {0x6501, 0}});
    ds1922_start(part, ds1922_page(2, false, 0x05, 0));
    part.Advance(2 * 120 + 1);
    EXPECT_EQ(3u, u24(part.Memory(0x200, 64), 0x20));
    EXPECT_EQ((std::vector<uint8_t>{0x64, 0x80, 0x65, 0x01, 0x64, 0x80}), part.Memory(0x1000, 6));
}

// Where each channel goes: the capacity and humidity offset by format.
TEST(SimDs1923Mission, BothChannelsInEachFormat) {
    struct Case {
        uint8_t control;
        std::vector<uint8_t> temperature, humidity;  // the first two samples
        uint32_t humidity_at;
    };
    const Case cases[] = {
        {0x03, {0x60, 0x61}, {0x90, 0x91}, 4096},
        {0x0B, {0x60, 0x61}, {0x90, 0x12, 0x91, 0x34}, 2560},
        {0x07, {0x60, 0x01, 0x61, 0x02}, {0x90, 0x91}, 5120},
        {0x0F, {0x60, 0x01, 0x61, 0x02}, {0x90, 0x12, 0x91, 0x34}, 4096},
        {0x02, {}, {0x90, 0x91}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.control));
        SimDs1923 part;
        part.SetReadings({{0x6001, 0x9012}, {0x6102, 0x9134}});
        ds1922_start(part, ds1922_page(1, true, c.control, 0));
        part.Advance(1);
        EXPECT_EQ(2u, u24(part.Memory(0x200, 64), 0x20));
        if (!c.temperature.empty()) {
            EXPECT_EQ(c.temperature, part.Memory(0x1000, static_cast<uint32_t>(c.temperature.size())));
        }
        EXPECT_EQ(c.humidity, part.Memory(0x1000 + c.humidity_at, static_cast<uint32_t>(c.humidity.size())));
    }
}

TEST(SimDs1923Mission, AFullMemoryWithAndWithoutRollover) {
    for (bool rollover : {false, true}) {
        SCOPED_TRACE(rollover);
        SimDs1923 part;
        std::vector<SimDs1922::Reading> readings(4097);
        for (size_t i = 0; i < readings.size(); ++i)
            readings[i] = {static_cast<uint16_t>((i % 200 + 1) << 8), static_cast<uint16_t>((i % 100 + 50) << 8)};
        part.SetReadings(readings);
        ds1922_start(part, ds1922_page(1, true, static_cast<uint8_t>(0x03 | (rollover ? 0x10 : 0)), 0));
        part.Advance(4096);
        EXPECT_EQ(rollover ? 4097u : 4096u, u24(part.Memory(0x200, 64), 0x20));
        EXPECT_EQ(rollover ? readings[4096].temperature >> 8 : readings[0].temperature >> 8, part.Memory(0x1000, 1)[0]);
        EXPECT_EQ(rollover ? readings[4096].humidity >> 8 : readings[0].humidity >> 8, part.Memory(0x2000, 1)[0]);
    }
}

TEST(SimDs1922Mission, WaitsForTheTemperatureAlarm) {
    SimDs1922 part(0x40);
    part.SetReadings({{100 << 8, 0}, {100 << 8, 0}, {111 << 8, 0}, {100 << 8, 0}});
    ds1922_start(part, ds1922_page(60, true, 0x21, 0));
    EXPECT_EQ(0x10, part.Memory(0x215, 1)[0] & 0x10);
    part.Advance(181);
    const std::vector<uint8_t> r = part.Memory(0x200, 64);
    EXPECT_EQ(0, r[0x15] & 0x10);
    EXPECT_EQ(2u, u24(r, 0x20));
    EXPECT_EQ((std::vector<uint8_t>{111, 100}), part.Memory(0x1000, 2));
    EXPECT_EQ(0x02, r[0x1A]);  // from 10:02:00
}

TEST(SimTicks, FollowsAClockFromWhereItWasTaken) {
    int64_t clock = 1000;
    SimTicks ticks;
    ticks.Advance(5);
    ticks.Follow([&clock] { return clock; });
    clock += 7;
    EXPECT_EQ(12, ticks.Elapsed());
    EXPECT_EQ(0, ticks.Elapsed());
}

}  // namespace
