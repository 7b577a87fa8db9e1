/*
 * Runs commands of the TQ217 protocol driver against a simulated logger and checks both ends: the
 * codes and records the driver returns, and the configuration bytes, memory and clock left in the
 * simulator. The simulator's firmware decides the variant, and with it the temperature offset, the
 * record layout and the number of progress steps. Calls go through one helper that gathers
 * progress in a log kept for the whole test, so a test that compares progress after an earlier
 * call empties it first. Some tests let the simulator follow a clock they advance themselves, so
 * an hour of logging passes without waiting.
 */
#include <gtest/gtest.h>

#include <atomic>

#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>

#include "common/err.h"
#include "common/tests/trace_file.h"
#include "common/time_calendar.h"
#include "server/drivers/humid.h"
#include "sim/sim_tq217.h"
#include "tq217_fixture.h"

namespace {

// Pairs the simulated logger with the line fixture's driver context c_, so a test can change the
// device behind the driver's back and see what the driver makes of it.
class Tq217Commands : public Tq217LineTest {
protected:
    void Start(uint8_t hardware, uint8_t software, uint8_t status2 = 0) {
        dev_.SetFirmware(hardware, software, status2);
        Connect(&dev_);
        c_.echo_state = TQ217_ECHO_NONE;  // learning the echo is the frame tests' part
    }
    // Progress values of successive calls add up in progress_; they are not cleared here.
    int Call(uint32_t command, void *input = nullptr, void *output = nullptr) {
        qvxs_comm_request_t r = {command, input, output, ProgressLog::Callback, &progress_};
        return tq217_comm_call(&c_, &r);
    }
    // A command-10 record of a temperature in 0.1 degC, normal resolution.
    static std::vector<uint8_t> Record10(int32_t value) {
        // The second byte carries seven bits, so bit 7 of the raw value moves to bit 6 of the
        // first. For 21.5 degC, 215 + 2010 = 2225 = 0x8B1 becomes 0x48, 0x31.
        int32_t raw = value + 2010;
        return {static_cast<uint8_t>(((raw >> 8) & 0x3F) | ((raw & 0x80) ? 0x40 : 0)),
                static_cast<uint8_t>(raw & 0x7F)};
    }
    SimTq217 dev_;
};

TEST_F(Tq217Commands, FirmwareVersionsGiveVariants) {
    // On hardware 3 the second status byte picks the variant, and 0xC0 gives 4 although 0x80 alone
    // gives 6. The accept flag lets an unknown version through with a substitute variant, as
    // 1/0x50 shows, but software 0xFF is refused even then. A refused version reports variant 7.
    struct Case {
        uint8_t hardware, software, status2, accept;
        int result;
        int32_t variant;
    } cases[] = {
        {1, 2, 0, 0, 0, 1},    {1, 5, 0, 0, 0, 2},    {1, 0x50, 0, 1, 0, 2},
        {1, 0x50, 0, 0, ERR_FIRMWARE_VERSION, 7},     {1, 0xFF, 0, 1, ERR_FIRMWARE_VERSION, 7},
        {2, 0, 0, 0, 0, 3},    {2, 4, 0x20, 0, 0, 5}, {2, 4, 0, 0, 0, 4},
        {3, 1, 0x04, 0, 0, 2}, {3, 1, 0x20, 0, 0, 5}, {3, 1, 0x80, 0, 0, 6},
        {3, 1, 0xC0, 0, 0, 4}, {4, 0, 0, 1, 0, 4},    {4, 0, 0, 0, ERR_FIRMWARE_VERSION, 7},
    };
    Connect(&dev_);
    c_.echo_state = TQ217_ECHO_NONE;
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << int(k.hardware) << "." << int(k.software));
        dev_.SetFirmware(k.hardware, k.software, k.status2);
        uint8_t accept = k.accept;
        tq217_status_head_t head = {};
        EXPECT_EQ(k.result, Call(TQ217_CMD_GET_VERSION, &accept, &head));
        EXPECT_EQ(k.variant, head.variant);
        EXPECT_EQ(k.hardware, head.hardware_version);
        EXPECT_EQ(k.software, head.software_version);
        // A refused firmware must leave the link unidentified, even when the case before it
        // succeeded; the version bytes are still handed back.
        EXPECT_EQ(k.result == 0, c_.identified != 0);
    }
}

TEST_F(Tq217Commands, ClockAndMeasureRate) {
    Start(1, 5);
    uint32_t t = time_make_utc(2026, 3, 14, 12, 34, 55);
    ASSERT_EQ(0, Call(TQ217_CMD_SET_TIME, &t));
    // The clock is set in steps of ten seconds: 55 goes up to 60, which carries into the next
    // minute.
    EXPECT_EQ(time_make_utc(2026, 3, 14, 12, 35, 0), dev_.Clock());
    EXPECT_EQ((std::vector<int32_t>{0, 33, 67, 100}), progress_.values);
    dev_.SetClock(time_make_utc(2025, 12, 31, 23, 59, 10));
    uint32_t got = 0;
    ASSERT_EQ(0, Call(TQ217_CMD_GET_TIME, nullptr, &got));
    EXPECT_EQ(time_make_utc(2025, 12, 31, 23, 59, 10), got);
    // The clock tells its seconds in tens: every second of a minute reads
    // as a valid time, the last ones of the minute included.
    for (int second : {0, 9, 10, 49, 50, 55, 59}) {
        dev_.SetClock(time_make_utc(2025, 12, 31, 23, 59, second));
        ASSERT_EQ(0, Call(TQ217_CMD_GET_TIME, nullptr, &got));
        EXPECT_EQ(time_make_utc(2025, 12, 31, 23, 59, second / 10 * 10), got) << second;
    }

    // The rate is stored in one byte in units of 10 s. 3000 s would be 300 and is held at 255, 14
    // s drops to 1, and reading back gives 2550 and 10 s.
    struct {
        int32_t in;
        uint8_t stored;
    } rates[] = {{3000, 255}, {14, 1}, {600, 60}};
    for (const auto &r : rates) {
        int32_t s = r.in;
        ASSERT_EQ(0, Call(TQ217_CMD_SET_RATE, &s));
        EXPECT_EQ(r.stored, dev_.ConfigByte(12));
        int32_t back = 0;
        ASSERT_EQ(0, Call(TQ217_CMD_GET_RATE, nullptr, &back));
        EXPECT_EQ(r.stored * 10, back);
    }
}

// The simulated logger measures 21.5 °C whatever its variant: its status
// word carries the variant's own offset.
TEST_F(Tq217Commands, SimulatedReadingFollowsTheVariantsOffset) {
    const struct {
        uint8_t hardware, software, status2;
    } firmwares[] = {{1, 2, 0}, {1, 5, 0}, {2, 0, 0}, {2, 4, 0x20}, {3, 1, 0x04}, {3, 1, 0}, {3, 1, 0x80}};
    Start(1, 2);
    for (const auto &f : firmwares) {
        SCOPED_TRACE(testing::Message() << int(f.hardware) << "." << int(f.software) << "/" << int(f.status2));
        dev_.SetFirmware(f.hardware, f.software, f.status2);
        // Clearing the flag makes the status call identify the logger again; the previous
        // firmware's variant would otherwise decode the temperature with the wrong offset.
        c_.identified = 0;
        tq217_status_block_t b = {};
        ASSERT_EQ(0, Call(TQ217_CMD_GET_STATUS, nullptr, &b));
        EXPECT_EQ(215, b.temperature);
    }
}

TEST_F(Tq217Commands, StatusDecodesMeasurementsAndConfiguration) {
    Start(1, 5);  // variant 2: offset 410
    dev_.SetMeasurement(410 + 215, 455);
    dev_.SetSerial(4321);
    dev_.SetStatusBytes(0x03, 0x40);
    // Limits are stored low byte first and carry the same offset as the measurement: 300 + 410 =
    // 710 = 0x2C6 goes in as 0xC6, 0x02.
    dev_.SetConfigByte(2, (410 + 300) & 0xFF);
    dev_.SetConfigByte(3, (410 + 300) >> 8);
    dev_.SetConfigByte(4, (410 - 50) & 0xFF);
    dev_.SetConfigByte(5, (410 - 50) >> 8);
    dev_.SetConfigByte(6, 0x84);  // 900
    dev_.SetConfigByte(7, 0x03);
    dev_.SetConfigByte(12, 6);
    // Bit 3 is the rollover and bit 4 the start key; both are expected as 1 below.
    dev_.SetConfigByte(13, 0x18);
    dev_.SetConfigByte(14, 5);
    dev_.SetMission(time_make_utc(2026, 1, 2, 3, 4, 0), 77, TQ217_LOG_FIRST, 3, {});
    tq217_status_block_t b = {};
    ASSERT_EQ(0, Call(TQ217_CMD_GET_STATUS, nullptr, &b));
    EXPECT_EQ(215, b.temperature);
    EXPECT_EQ(455, b.humidity);
    EXPECT_EQ(300, b.t_high);
    EXPECT_EQ(-50, b.t_low);
    EXPECT_EQ(900, b.rh_high);
    EXPECT_EQ(60, b.interval_s);
    EXPECT_EQ(1, b.rollover);
    EXPECT_EQ(1, b.start_key);
    EXPECT_EQ(5, b.rate_min);
    EXPECT_EQ(4321, b.serial_number);
    EXPECT_EQ(1, b.logging);
    EXPECT_EQ(1, b.start_pending);
    EXPECT_EQ(1, b.s1_any_a);
    EXPECT_EQ(time_make_utc(2026, 1, 2, 3, 4, 0), b.mission_start);
    EXPECT_EQ(77u, b.record_count);
    int32_t dew;
    double mixing, enthalpy;
    humid_dew_point(215, 455, &dew, &mixing, &enthalpy);
    EXPECT_EQ(dew, b.dew_point);
    // Both values are rounded half up to whole units, the mixing ratio in hundredths and the
    // enthalpy in tenths.
    EXPECT_EQ(static_cast<int32_t>(mixing * 100 + 0.5), b.mixing_ratio);
    EXPECT_EQ(static_cast<int32_t>(enthalpy * 10 + 0.5), b.enthalpy);
    EXPECT_EQ((std::vector<int32_t>{0, 33, 67, 100}), progress_.values);

    // Special raw values, and a humidity above 999 without status bit 0.
    dev_.SetMeasurement(2, 1000);
    dev_.SetStatusBytes(0x02, 0);
    ASSERT_EQ(0, Call(TQ217_CMD_GET_STATUS, nullptr, &b));
    // Raw 2 marks a missing value and must not be decoded as 2 - 410, which would read as -40.8
    // degC. Without a temperature there is no dew point or enthalpy either.
    EXPECT_EQ(0x7FFD, b.temperature);
    EXPECT_EQ(999, b.humidity);
    EXPECT_EQ(0x7FFF, b.dew_point);
    EXPECT_EQ(0x7FFF, b.enthalpy);
}

TEST_F(Tq217Commands, UserDataWritesOnlyTheChangedBytes) {
    Start(1, 5);
    uint8_t initial[256];
    for (int i = 0; i < 256; ++i) initial[i] = static_cast<uint8_t>(i);
    dev_.SetUserMemory(initial, sizeof initial);
    tq217_byte_list_t list = {};
    ASSERT_EQ(0, Call(TQ217_CMD_GET_USER_DATA, nullptr, &list));
    ASSERT_EQ(256u, list.length);
    EXPECT_EQ(0, memcmp(initial, list.bytes, 256));
    // Three bytes now differ from the memory read before: 3, 100 and 255. The write must send
    // three frames, not 256, and its progress moves by a third per frame.
    list.bytes[3] = 0xAA;
    list.bytes[100] = 0x00;
    list.bytes[255] = 0x7F;
    // The read above left its own progress values, which would mix with those of the write.
    progress_.values.clear();
    ASSERT_EQ(0, Call(TQ217_CMD_SET_USER_DATA, &list));
    EXPECT_EQ(3u, dev_.FramesOfType(TQ217_T_USER_WRITE));
    EXPECT_EQ(std::vector<uint8_t>(list.bytes, list.bytes + 256), dev_.UserMemory());
    EXPECT_EQ((std::vector<int32_t>{33, 67, 100}), progress_.values);
    // After a write the driver's copy of the user memory no longer counts as valid, so later calls
    // can't rely on old bytes.
    EXPECT_EQ(0, c_.user_memory_valid);

    // A variant-1 logger has 64 bytes.
    dev_.SetFirmware(1, 2, 0);
    // The link forgets the variant here; without the reset the driver would go on with the 256
    // bytes of the firmware identified before.
    tq217_link_reset(&c_);
    ASSERT_EQ(0, Call(TQ217_CMD_GET_USER_DATA, nullptr, &list));
    EXPECT_EQ(64u, list.length);
}

TEST_F(Tq217Commands, MissionStartStopAndClear) {
    Start(1, 5);  // variant 2: 17 steps
    dev_.SetMission(time_make_utc(2026, 1, 1, 0, 0, 0), 500, TQ217_LOG_FIRST, 3, {{1, 2, 3}});
    dev_.SetClock(time_make_utc(2026, 2, 1, 8, 0, 0));
    // In order: low and high temperature limit, low and high humidity limit, start delay, stop
    // delay, rollover, start key, rate in minutes, fine resolution.
    tq217_settings_t s = {-100, 300, 200, 800, 0, 0, 1, 1, 15, 0};
    ASSERT_EQ(0, Call(TQ217_CMD_START_MISSION, &s));
    // Progress begins with 0 and then reports a percentage after each of the 17 steps, 18 values
    // in all.
    std::vector<int32_t> expected = {0};
    for (int k = 1; k <= 17; ++k) expected.push_back(proto_percent(k, 17));
    EXPECT_EQ(expected, progress_.values);
    EXPECT_TRUE(dev_.Logging());
    EXPECT_EQ(0u, dev_.RecordCount());
    // Waiting for the start key: the last mission's start stays.
    EXPECT_EQ(time_make_utc(2026, 1, 1, 0, 0, 0), dev_.MissionStart());
    EXPECT_EQ(15, dev_.ConfigByte(14));
    EXPECT_EQ(0x18, dev_.ConfigByte(13));
    EXPECT_EQ((300 + 410) & 0xFF, dev_.ConfigByte(2));
    EXPECT_EQ(800 >> 8, dev_.ConfigByte(7));

    ASSERT_EQ(0, Call(TQ217_CMD_STOP_MISSION));
    EXPECT_FALSE(dev_.Logging());
    // Stopping takes the start key bit 0x10 out of 0x18 and leaves the rollover bit 0x08 as it
    // was.
    EXPECT_EQ(0x08, dev_.ConfigByte(13));

    // The start above already emptied the memory, so a filled mission is put back to give the
    // clear command something to remove.
    dev_.SetMission(time_make_utc(2026, 1, 1, 0, 0, 0), 500, TQ217_LOG_FIRST, 3, {{1, 2, 3}});
    ASSERT_EQ(0, Call(TQ217_CMD_CLEAR_MEMORY));
    EXPECT_EQ(0u, dev_.RecordCount());
    EXPECT_EQ(0, dev_.LogByte(TQ217_LOG_FIRST));
}

// A mission started through the driver logs on the running clock: the
// start delay counts down, the records come at the sample rate from the
// next whole minute after it, and the stop delay ends the mission.
TEST_F(Tq217Commands, StartedMissionLogsAfterItsDelay) {
    Start(3, 1);  // variant 4, temperature records of two bytes
    // The simulator belongs to the fixture and outlives this function's locals, so its clock
    // callback shares ownership of the value. The atomic lets the test advance the time while the
    // simulator reads it.
    auto now = std::make_shared<std::atomic<int64_t>>(time_make_utc(2026, 4, 2, 9, 0, 20));
    dev_.SetClock(static_cast<uint32_t>(now->load()));
    dev_.FollowClock([now] { return now->load(); });
    dev_.SetMeasurement(2010 + 215, 0);
    tq217_settings_t s = {100, 300, 0, 0, 2, 4, 0, 0, 5, 0};  // delay 2 min, 4 records, every 5 min
    ASSERT_EQ(0, Call(TQ217_CMD_START_MISSION, &s));
    // 9:00:20 plus two minutes is 9:02:20, and the next whole minute is 9:03:00.
    const uint32_t first = time_make_utc(2026, 4, 2, 9, 3, 0);
    tq217_status_block_t b = {};
    ASSERT_EQ(0, Call(TQ217_CMD_GET_STATUS, nullptr, &b));
    EXPECT_EQ(1, b.logging);
    EXPECT_EQ(0u, b.record_count);
    EXPECT_EQ(first, b.mission_start);
    EXPECT_EQ(2, b.start_delay);
    *now += 70;  // 9:01:30
    ASSERT_EQ(0, Call(TQ217_CMD_GET_STATUS, nullptr, &b));
    // 70 of the 120 seconds have passed; the minute under way still counts, so the delay reads 1.
    EXPECT_EQ(1, b.start_delay);
    uint32_t clock = 0;
    ASSERT_EQ(0, Call(TQ217_CMD_GET_TIME, nullptr, &clock));
    EXPECT_EQ(time_make_utc(2026, 4, 2, 9, 1, 30), clock);

    *now = first + 5 * 60;  // two records due
    ASSERT_EQ(0, Call(TQ217_CMD_GET_STATUS, nullptr, &b));
    EXPECT_EQ(2u, b.record_count);
    // The change falls between the second and the third record, so the first two samples must read
    // 21.5 degC and the last two -3.5 degC.
    dev_.SetMeasurement(2010 - 35, 0);
    *now = first + 60 * 60;  // the stop delay ends it after four records
    ASSERT_EQ(0, Call(TQ217_CMD_GET_STATUS, nullptr, &b));
    // An hour at one record every 5 minutes would give 13 records; the stop delay holds it at 4.
    EXPECT_EQ(4u, b.record_count);
    EXPECT_EQ(0, b.logging);
    // Time mode from 0 to the largest 32-bit time asks for the whole memory.
    tq217_log_info_t in = {0, 0xFFFFFFFF, 0, 0, 0, 0, 0};
    auto out = std::make_unique<tq217_log_samples_t>();
    ASSERT_EQ(0, Call(TQ217_CMD_GET_LOG, &in, out.get()));
    ASSERT_EQ(4u, out->count);
    for (uint32_t k = 0; k < 4; ++k) {
        EXPECT_EQ(first + 300 * k, out->samples[k].time);
        EXPECT_EQ(k < 2 ? 215 : -35, out->samples[k].value);
    }
}

// With the start key the mission waits; a stop ends the wait.
TEST_F(Tq217Commands, MissionByKeyWaitsForIt) {
    Start(3, 1);
    auto now = std::make_shared<std::atomic<int64_t>>(time_make_utc(2026, 4, 2, 9, 0, 0));
    dev_.SetClock(static_cast<uint32_t>(now->load()));
    dev_.FollowClock([now] { return now->load(); });
    tq217_settings_t s = {100, 300, 0, 0, 0, 0, 0, 1, 1, 0};
    ASSERT_EQ(0, Call(TQ217_CMD_START_MISSION, &s));
    *now += 3600;
    tq217_status_block_t b = {};
    ASSERT_EQ(0, Call(TQ217_CMD_GET_STATUS, nullptr, &b));
    // Waiting is reported apart from logging: after an hour without the key the mission is
    // pending, not running, and has no records.
    EXPECT_EQ(1, b.start_pending);
    EXPECT_EQ(0, b.logging);
    EXPECT_EQ(0u, b.record_count);
    ASSERT_EQ(0, Call(TQ217_CMD_STOP_MISSION));
    ASSERT_EQ(0, Call(TQ217_CMD_GET_STATUS, nullptr, &b));
    EXPECT_EQ(0, b.start_pending);
}

TEST_F(Tq217Commands, OldFirmwareBiasesTheDelays) {
    Start(1, 2);  // variant 1, firmware 258
    tq217_settings_t s = {0, 100, 0, 900, 4, 9, 0, 0, 1, 0};
    ASSERT_EQ(0, Call(TQ217_CMD_START_MISSION, &s));
    EXPECT_EQ(11u, progress_.values.size());  // 0, then steps 1-10 of 10
    // This firmware holds each delay one higher and the driver takes the one off again: 4 is
    // stored as 5 and reads as 4. The requested stop delay of 9 is not passed on; it is stored as
    // 1, which reads as 0.
    EXPECT_EQ(0x05, dev_.ConfigByte(10));
    EXPECT_EQ(0x01, dev_.ConfigByte(11));
    tq217_status_block_t b = {};
    ASSERT_EQ(0, Call(TQ217_CMD_GET_STATUS, nullptr, &b));
    EXPECT_EQ(4, b.start_delay);
    EXPECT_EQ(0, b.stop_delay);
    EXPECT_EQ(100, b.t_high);
}

TEST_F(Tq217Commands, WrappedLogReadOutInTimeMode) {
    Start(3, 1);  // variant 4, 128-byte blocks
    const uint32_t start = time_make_utc(2026, 5, 1, 10, 0, 0);
    const uint32_t capacity = (TQ217_LOG_LAST - TQ217_LOG_FIRST + 1) / 2;
    // The area holds 32256 records of two bytes, so 33256 records overwrite the oldest 1000 and
    // the read must begin with record 1000.
    const uint32_t count = capacity + 1000;
    std::vector<std::vector<uint8_t>> records;
    for (int i = 0; i < 997; ++i) records.push_back(Record10(i * 3 - 400));
    records.push_back({0x00, 0x02});  // raw 2: no value
    dev_.SetMission(start, count, TQ217_LOG_FIRST, 2, records);
    dev_.SetConfigByte(13, 0x08);  // rollover
    dev_.SetConfigByte(14, 2);     // every 2 minutes
    tq217_log_info_t in = {0, 0xFFFFFFFF, 0, 0, 0, 0, 0};
    auto out = std::make_unique<tq217_log_samples_t>();
    ASSERT_EQ(0, Call(TQ217_CMD_GET_LOG, &in, out.get()));
    ASSERT_EQ(capacity, out->count);
    EXPECT_EQ(2u, out->rate_min);
    for (uint32_t k = 0; k < out->count; ++k) {
        const uint32_t i = count - capacity + k;
        // The simulator repeats its 998 records over the mission. The first sample is record 1000,
        // pattern entry 2, so its value is 2 * 3 - 400 = -394 and its time is 1000 intervals after
        // the start.
        const uint32_t r = i % records.size();
        const int32_t want = r == 997 ? 0x7FFFFFFF : static_cast<int32_t>(r) * 3 - 400;
        ASSERT_EQ(want, out->samples[k].value) << k;
        ASSERT_EQ(start + i * 120, out->samples[k].time) << k;
    }
    EXPECT_EQ(1, progress_.values.front());
    // Two reads: up to the end of the area, then from its start.
    const int32_t p1 = static_cast<int32_t>(progress_.percents.size());
    EXPECT_GT(p1, 2);
    EXPECT_EQ(100, progress_.percents.back());
    // The wrapped log takes two reads but must show one progress: the percentage may not fall back
    // when the second read begins.
    bool jumped = false;
    for (size_t k = 1; k < progress_.percents.size(); ++k)
        if (progress_.percents[k] < progress_.percents[k - 1]) jumped = true;
    EXPECT_FALSE(jumped);

    // A window of the same memory, and one that ends before the mission.
    in.from = start + (count - 10) * 120;
    // The window covers records count-10, count-9 and count-8; the extra 30 s is less than the 120
    // s interval and adds no fourth.
    in.to = start + (count - 8) * 120 + 30;
    ASSERT_EQ(0, Call(TQ217_CMD_GET_LOG, &in, out.get()));
    ASSERT_EQ(3u, out->count);
    EXPECT_EQ(start + (count - 10) * 120, out->samples[0].time);
    in.from = start - 1000;
    in.to = start - 120;
    ASSERT_EQ(0, Call(TQ217_CMD_GET_LOG, &in, out.get()));
    EXPECT_EQ(0u, out->count);
    in.to = start - 30;  // less than an interval before: record 0
    ASSERT_EQ(0, Call(TQ217_CMD_GET_LOG, &in, out.get()));
    EXPECT_EQ(0u, out->count);  // record 0 was overwritten by the ring
}

TEST_F(Tq217Commands, LogReadOutInIndexModeAndOfTheHumidityVariants) {
    Start(1, 5);  // variant 2: command 9, 3-byte records
    const uint32_t start = time_make_utc(2026, 5, 1, 10, 0, 0);
    // The first byte holds the upper four bits of both values, here 1 and 1. Temperature is 0x17D
    // = 381, less the offset 410 gives -29; humidity is 0x12A = 298.
    dev_.SetMission(start, 50, TQ217_LOG_FIRST, 3, {{0x11, 0x7D, 0x2A}, {0x00, 0x02, 0x10}});
    dev_.SetConfigByte(14, 1);
    // Index mode asks for records 10 to 12. Their times come from the request's rate of 5 minutes
    // and its end time, not from the mission: the last record gets the end time and earlier ones
    // count back by 300 s.
    tq217_log_info_t in = {0, 0, 1, 5, 10, 12, time_make_utc(2026, 7, 1, 12, 0, 0)};
    auto out = std::make_unique<tq217_log_samples_ext_t>();
    ASSERT_EQ(0, Call(TQ217_CMD_GET_LOG_EXT, &in, out.get()));
    ASSERT_EQ(3, out->count);
    EXPECT_EQ(5u, out->rate_min);
    const int64_t end = in.end_time;
    EXPECT_EQ(static_cast<uint32_t>(end - 2 * 300), out->samples[0].time);
    EXPECT_EQ(static_cast<uint32_t>(end), out->samples[2].time);
    EXPECT_EQ(-29, out->samples[0].temperature);
    EXPECT_EQ(298, out->samples[0].humidity);
    int32_t dew;
    double mixing, enthalpy;
    humid_dew_point(-29, 298, &dew, &mixing, &enthalpy);
    EXPECT_EQ(dew, out->samples[0].dew_point);
    // Records 10 and 12 use the first pattern entry and record 11 the second, whose raw 2 means no
    // value. The log marks that with 0x7FFFFFFF, and the dew point is missing with it.
    EXPECT_EQ(0x7FFFFFFF, out->samples[1].temperature);
    EXPECT_EQ(0x7FFFFFFF, out->samples[1].dew_point);
    EXPECT_EQ(out->samples[0].temperature, out->samples[2].temperature);

    // The other record layout is refused on this variant.
    auto plain = std::make_unique<tq217_log_samples_t>();
    EXPECT_EQ(ERR_CALL_NOT_IMPLEMENTED, Call(TQ217_CMD_GET_LOG, &in, plain.get()));
    EXPECT_EQ(ERR_INVALID_PARAMETER, Call(99));
}

TEST_F(Tq217Commands, InjectedFaultsAreRetriedOrReported) {
    Start(1, 5);
    c_.echo_state = TQ217_ECHO_NONE;
    // A fault count of -1 applies to every answer, a positive one to that many. The driver makes
    // four attempts, so a fault that stays shows three retries before the error comes back.
    struct Case {
        const char *name;
        SimTq217Faults faults;
        int result;
        size_t retries;
    } cases[] = {
        {"bad checksum once", [] { SimTq217Faults f; f.bad_checksum = 1; return f; }(), 0, 1},
        {"stray bytes", [] { SimTq217Faults f; f.stray_bytes = -1; return f; }(), 0, 0},
        {"broken frame restarted", [] { SimTq217Faults f; f.restart = -1; return f; }(), 0, 0},
        // An unexpected answer resets the link, so the next attempt learns
        // the echo again from it: 13 and 1237 take turns, four attempts.
        {"another type always", [] { SimTq217Faults f; f.wrong_type = -1; return f; }(), ERR_RETRY, 3},
        {"another length always", [] { SimTq217Faults f; f.wrong_length = -1; return f; }(), ERR_INVALID_DATA, 3},
        {"noise without a start", [] { SimTq217Faults f; f.noise_bytes = 2; return f; }(), 0, 2},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        dev_.SetFaults(k.faults);
        progress_.values.clear();
        uint32_t t;
        EXPECT_EQ(k.result, Call(TQ217_CMD_GET_TIME, nullptr, &t));
        size_t negative = 0;
        // The driver reports a repeated attempt as a negative progress value, so counting those
        // counts the retries.
        for (int32_t v : progress_.values) negative += v < 0;
        EXPECT_EQ(k.retries, negative);
        dev_.SetFaults(SimTq217Faults());
        // Bytes left over from a faulty answer would be taken for the start of the next case's
        // answer, and the echo state may have been reset by the fault.
        comm_flush(&channel_);
        c_.echo_state = TQ217_ECHO_NONE;
    }
}


TEST_F(Tq217Commands, OversizedRecordCountWithoutRolloverStopsAtTheCapacity) {
    Start(3, 1);
    const uint32_t start = time_make_utc(2026, 5, 1, 10, 0, 0);
    // The logger claims 16777215 records where 32256 fit. Without rollover the readable ones are 0
    // to 32255, so a window opening at record 32250 must end after six and not run past the area.
    dev_.SetMission(start, 0xFFFFFF, TQ217_LOG_FIRST, 2, {Record10(1)});
    dev_.SetConfigByte(13, 0x00);  // no rollover: the first fill is kept
    dev_.SetConfigByte(14, 1);
    tq217_log_info_t in = {start + 60 * 32250, 0xFFFFFFFF, 0, 0, 0, 0, 0};
    auto out = std::make_unique<tq217_log_samples_t>();
    ASSERT_EQ(0, Call(TQ217_CMD_GET_LOG, &in, out.get()));
    ASSERT_EQ(6u, out->count);  // records 32250 to 32255
    EXPECT_EQ(start + 60 * 32255, out->samples[5].time);
    EXPECT_EQ(1, out->samples[5].value);
}

TEST_F(Tq217Commands, TraceLinesFollowTheDriversLevel) {
    TraceFile trace;
    ASSERT_TRUE(trace.ok());
    Start(1, 5);
    c_.log = trace.log();
    uint32_t t;
    c_.log_level = 1;
    ASSERT_EQ(0, Call(TQ217_CMD_GET_TIME, nullptr, &t));
    std::string lines = trace.Text();
    EXPECT_NE(std::string::npos, lines.find("tq217comm"));
    EXPECT_NE(std::string::npos, lines.find("call: get time"));
    EXPECT_NE(std::string::npos, lines.find("call: status 0"));
    // This check has to come before level 2 is set, since the attempts are then written to the
    // same trace. Level 2 adds attempts and frames but still no raw received bytes.
    EXPECT_EQ(std::string::npos, lines.find("query: attempt"));
    c_.log_level = 2;
    ASSERT_EQ(0, Call(TQ217_CMD_GET_TIME, nullptr, &t));
    lines = trace.Text();
    EXPECT_NE(std::string::npos, lines.find("  query: attempt #1/4"));
    EXPECT_NE(std::string::npos, lines.find("  rx frame: type 0x32, size 0x0c bytes"));
    EXPECT_EQ(std::string::npos, lines.find("    rx: 0x"));
    // The trace is a local and is gone before the fixture is torn down, so the driver's context
    // must let go of its log here.
    c_.log = nullptr;
}

}  // namespace
