// The TQ212 protocol driver against the recorder simulator on a
// pseudo-terminal.
#include <gtest/gtest.h>

#include <atomic>

#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <memory>
#include <string>
#include <vector>

#include "common/comm/comm.h"
#include "common/comm/comm_serial.h"
#include "common/err.h"
#include "common/sys.h"
#include "server/drivers/humid.h"
#include "server/drivers/tq212/dev_tq212.h"
#include "sim/sim_tq212.h"
#include "sim/tests/sim_channel.h"

namespace {

// Sends command ids to the driver's dispatcher and checks both the answers and what the simulated
// recorder saw: register contents, coil writes and the function codes of the requests. The fixture
// opens a new driver context on the simulator's channel for each test, and a derived fixture adds
// helpers that lay out log files and room for a read-out. Decoder, ring and record builder are
// also tested directly, without a recorder. The context remembers identification, user text and
// log files between calls, so the order of calls within a test is part of what it checks.
constexpr uint32_t kT0 = 1700000000;  // device clock of the tests (2023-11-14 22:13:20 UTC)

// Joins simulator, channel and driver context. The helpers go through dev_tq212_call, so a test
// takes the same way into the driver as a queued request does.
class DevTq212 : public SimChannelTest {
protected:
    void SetUp() override {
        SimChannelTest::SetUp();
        // A failed ASSERT only leaves the function it stands in, so the set-up asks after each
        // inherited step whether it may go on.
        if (HasFatalFailure()) return;
        CreateChannel(&sim_);
        if (HasFatalFailure()) return;
        // The parentheses zero the whole context: no file is cached, nothing is identified,
        // firmware checks are on and the synchronisation is in its start state.
        context_.reset(new dev_tq212_t());
        ASSERT_EQ(0, dev_tq212_open(context_.get(), &channel_, path_.c_str()));
        ASSERT_EQ(0, comm_open(&channel_, path_.c_str(), false));
        // No test here waits out this time-out: it is long enough that a
        // loaded machine never turns a slow answer into a retry.
        context_->modbus->timeout_ms = 5000;
        context_->modbus->pause_ms = 5;
        sim_.SetClock(kT0);
    }
    // The driver is closed while the channel still exists, before the base class takes it down.
    // Closing must also clear the client pointer.
    void TearDown() override {
        EXPECT_EQ(0, dev_tq212_close(context_.get()));
        EXPECT_EQ(nullptr, context_->modbus);
        SimChannelTest::TearDown();
    }
    // Either pointer may stay null for commands that carry no data that way. Progress reports of
    // the call are collected in progress_, which is not emptied between calls.
    int Call(uint32_t command, void *input = nullptr, void *output = nullptr) {
        qvxs_comm_request_t request = {command, input, output, &DevTq212::OnProgress, this};
        return dev_tq212_call(context_.get(), &request);
    }
    // Static because the request takes a plain function pointer; the fixture comes back through
    // the context pointer that Call put beside it.
    static int OnProgress(void *self, int32_t value, uint32_t, const void *) {
        static_cast<DevTq212 *>(self)->progress_.push_back(value);
        return 0;
    }
    // The clearing keeps values of an earlier poll from satisfying a later expectation.
    int Status(tq212_status_t *status) {
        memset(status, 0, sizeof *status);
        return Call(TQ212_CMD_STATUS, nullptr, status);
    }
    // Counts the requests with one function code since the simulator started, so tests compare
    // totals before and after a step. Codes used here are 43 for identification, 20 for file
    // records and 66 for block reads.
    int Count(uint8_t function) {
        int n = 0;
        for (uint8_t f : sim_.Functions()) n += f == function;
        return n;
    }
    // A file of n one-value samples starting at minute `start` (since 2000).
    static SimTq212::File Samples(uint32_t start, int n, uint8_t period, int16_t first) {
        SimTq212::File file;
        file.period_minutes = period;
        file.start_minutes = start;
        // Values rise by one per sample, so a lost or swapped sample shows in the temperatures.
        for (int k = 0; k < n; ++k) file.values.push_back(static_cast<uint16_t>(first + k));
        return file;
    }

    SimTq212 sim_;
    std::unique_ptr<dev_tq212_t> context_;
    std::vector<int32_t> progress_;
};

TEST_F(DevTq212, LineStaysEightEvenOne) {
    // The Modbus client opened after the driver's own request keeps parity.
    auto *serial = static_cast<comm_serial_t *>(channel_.context);
    ASSERT_TRUE(serial->defaults_set);
    EXPECT_EQ(19200u, serial->defaults.baud);
    EXPECT_EQ(3, serial->defaults.data_bits);
    EXPECT_EQ(1, serial->defaults.parity);
    EXPECT_EQ(0, serial->defaults.stop_bits);
    EXPECT_EQ(1, context_->modbus->unit);
    // Setting up the line a second time must succeed and leave the parity as the open left it.
    EXPECT_EQ(0, dev_tq212_line_setup(context_.get()));
    EXPECT_EQ(1, serial->defaults.parity);
}

// Each row gives the recorder's device code, two version numbers, three identification texts and
// the firmware override, with the result expected of command 17. A version number packs its parts
// as 10104 for 1.1.4. The row with 10003 and 10104 passes with the text 1.1.4, so the text belongs
// to the second number. Texts with a trailing blank, a fourth part or a missing part are refused.
TEST_F(DevTq212, IdentificationChecks) {
    struct Case {
        uint16_t code;
        uint16_t a, b;
        const char *vendor, *product, *revision;
        bool any;
        int result;
    } cases[] = {
        {0x212, 10004, 10004, "QELTRO", "TQ-212", "1.0.4", false, 0},
        {0x850, 10004, 10004, "QELTRO", "TQ-212", "1.0.4", false, 0},
        {0x213, 10004, 10004, "QELTRO", "TQ-212", "1.0.4", false, ERR_WRONG_DEVICE},
        {0x212, 10005, 10005, "QELTRO", "TQ-212", "1.0.5", false, ERR_FIRMWARE_VERSION},
        {0x212, 10005, 10005, "QELTRO", "TQ-212", "1.0.5", true, 0},
        {0x212, 20001, 20001, "QELTRO", "TQ-212", "2.0.1", false, ERR_FIRMWARE_VERSION},
        {0x212, 10005, 10004, "QELTRO", "TQ-212", "1.0.4", false, ERR_WRONG_DEVICE},
        {0x212, 10003, 10104, "QELTRO", "TQ-212", "1.1.4", false, 0},
        {0x212, 10004, 10004, "QELTRO", "TQ-212", "1.0.4 ", false, ERR_WRONG_DEVICE},
        {0x212, 10004, 10004, "QELTRO", "TQ-212", "1.0.4.0", false, ERR_WRONG_DEVICE},
        {0x212, 10004, 10004, "QELTRO", "TQ-212", "1.0.100", false, ERR_WRONG_DEVICE},
        {0x212, 10004, 10004, "QELTRO", "TQ-212", "1.0.5", false, ERR_WRONG_DEVICE},
        {0x212, 10004, 10004, "QELTRO", "TQ-212", "1..4", false, ERR_WRONG_DEVICE},
        {0x212, 10004, 10004, "QELTRO ", "TQ-212", "1.0.4", false, ERR_WRONG_DEVICE},
        {0x212, 10004, 10004, "QELTRO", "TQ-211", "1.0.4", false, ERR_WRONG_DEVICE},
    };
    int index = 0;
    for (const Case &c : cases) {
        sim_.SetInput(0, c.code);
        sim_.SetVersions(c.a, c.b);
        sim_.SetIdentity(c.vendor, c.product, c.revision);
        context_->accept_any_firmware = c.any;
        // Without this, a success in one row would answer for the next, because an identified
        // recorder is not asked again.
        ASSERT_EQ(0, Call(TQ212_CMD_FORGET));
        EXPECT_EQ(c.result, Call(TQ212_CMD_IDENTIFY)) << index;
        // The flag must follow the result, so a refused recorder never counts as identified.
        EXPECT_EQ(c.result == 0, context_->identified != 0) << index;
        ++index;
    }
    // Identified once: command 17 does not ask again.
    sim_.SetIdentity("QELTRO", "TQ-212", "1.0.4");
    ASSERT_EQ(0, Call(TQ212_CMD_IDENTIFY));
    // An unchanged count of function 43 shows that the second command was answered from the
    // context.
    const int before = Count(43);
    EXPECT_EQ(0, Call(TQ212_CMD_IDENTIFY));
    EXPECT_EQ(before, Count(43));
}

// Gives the registers distinct values, so that a value taken from the wrong register shows up in
// the decoded status.
TEST_F(DevTq212, StatusDecodesRegistersSettingsAndTimes) {
    sim_.SetInput(2, 7);
    sim_.SetInput(4, 0x1111);
    // Date parts are packed two to a register: month above year, then hour above day, with the
    // minute in a register of its own.
    sim_.SetInput(5, (11 << 8) | 23);  // 2023-11
    sim_.SetInput(6, (22 << 8) | 14);  // day 14, 22 h
    sim_.SetInput(7, 13);
    sim_.SetInput(8, 0);
    sim_.SetInput(9, 0x0002);
    sim_.SetInput(10, 0x3333);
    sim_.SetInput(11, 0x4444);
    sim_.SetInput(16, 0x5555);
    sim_.SetInput(17, 0x6666);
    // Measurements are reported in rounded tenths: 99.96 becomes 1000 and -12.34 becomes -123.
    sim_.SetFloat(12, 99.96f);
    sim_.SetFloat(14, -12.34f);
    // The interval is the low byte of the first register, 0x0F or 15. The four limits lie in
    // registers 5 to 8 in the order alarm 0, 2, 1, 3, which is why 300 is expected in alarm[2] and
    // 600 in alarm[1].
    const uint16_t holding[10] = {0x0A0F, 0, 0, 2, 30, 250, 300, 600, 700, 1234};
    for (int k = 0; k < 10; ++k) sim_.SetHolding(k, holding[k]);
    sim_.SetHolding(22, 3600);
    tq212_status_t status;
    ASSERT_EQ(0, Status(&status));
    EXPECT_EQ(1, status.version_a[0]);
    EXPECT_EQ(0, status.version_a[1]);
    EXPECT_EQ(4, status.version_a[2]);
    EXPECT_EQ(4, status.version_b[2]);
    EXPECT_EQ(7, status.generation);
    EXPECT_EQ(0x1111, status.state[0]);
    EXPECT_EQ(0x0002, status.state[1]);
    EXPECT_EQ(0x3333, status.state[2]);
    EXPECT_EQ(0x4444, status.state[3]);
    EXPECT_EQ(0x5555, status.state5);
    EXPECT_EQ(0x6666, status.state6);
    EXPECT_EQ(1000, status.humidity);
    EXPECT_EQ(-123, status.temperature);
    EXPECT_EQ(0, status.flags);
    EXPECT_EQ(kT0, status.device_time);
    // The stamp has no seconds, so it lies 20 s before the device time.
    EXPECT_EQ(1699999980u, status.stamp);  // 2023-11-14 22:13 UTC
    EXPECT_EQ(15, status.settings.interval);
    EXPECT_EQ(2, status.settings.mission_flags);
    EXPECT_EQ(30, status.settings.start_delay);
    EXPECT_EQ(1234, status.settings.stop_count);
    EXPECT_EQ(250, status.settings.alarm[0]);
    EXPECT_EQ(600, status.settings.alarm[1]);
    EXPECT_EQ(300, status.settings.alarm[2]);
    EXPECT_EQ(700, status.settings.alarm[3]);
    EXPECT_EQ(3600, status.settings.utc_offset);
    // Current file 0: the log is known to be empty at once.
    EXPECT_EQ(0, status.log_count);
    EXPECT_EQ(TQ212_SYNC_FOLLOWING, context_->sync_state);
}

// Covers the edges of both ranges. Humidity below 0 or above 100 is reported as 0 with flag 8; a
// temperature of -50.0 or 100.0 gives the marks 0x8000 or 0x8001 with flag 4, while -49.8 is still
// a plain value. The last row has 0.05 rounding up to 1.
TEST_F(DevTq212, StatusOutOfRangeMeasurementsAndOlderFirmware) {
    struct Case {
        float humidity, temperature;
        int16_t h, t;
        uint16_t flags;
    } cases[] = {
        {100.04f, 25.0f, 0, 250, 8},
        {-0.5f, -49.8f, 0, -498, 8},
        {0.0f, -50.0f, 0, static_cast<int16_t>(0x8000), 4},
        {50.0f, 100.0f, 500, static_cast<int16_t>(0x8001), 4},
        {12.34f, 0.05f, 123, 1, 0},
    };
    // For firmware 1.0.3 the fifth state word and the stop count must read 0, even though their
    // registers are filled with 9 and 77 below.
    sim_.SetVersions(10003, 10003);
    sim_.SetIdentity("QELTRO", "TQ-212", "1.0.3");
    sim_.SetInput(16, 9);
    sim_.SetHolding(9, 77);
    sim_.SetInput(5, 0x0D17);  // month 13: no time stamp
    for (const Case &c : cases) {
        sim_.SetFloat(12, c.humidity);
        sim_.SetFloat(14, c.temperature);
        tq212_status_t status;
        ASSERT_EQ(0, Status(&status));
        EXPECT_EQ(c.h, status.humidity) << c.humidity;
        EXPECT_EQ(c.t, status.temperature) << c.temperature;
        EXPECT_EQ(c.flags, status.flags) << c.humidity << " " << c.temperature;
        EXPECT_EQ(0, status.state5);
        EXPECT_EQ(0, status.settings.stop_count);
        EXPECT_EQ(0xFFFFFFFFu, status.stamp);
    }
}

// The first poll identifies the recorder; the second finds another version in the registers and
// must refuse instead of adopting it.
TEST_F(DevTq212, VersionChangeBehindTheDriversBackIsAWrongDevice) {
    tq212_status_t status;
    ASSERT_EQ(0, Status(&status));
    sim_.SetVersions(10003, 10004);
    EXPECT_EQ(ERR_WRONG_DEVICE, Status(&status));
    // The stored identification stays as it was.
    EXPECT_EQ(4, context_->version.a[2]);
}

// One failed request costs the identification and the log synchronisation. The following poll
// recovers by itself, seen as a second request with function 43.
TEST_F(DevTq212, FailedCallMakesTheNextCommandIdentifyAgain) {
    tq212_status_t status;
    ASSERT_EQ(0, Status(&status));
    ASSERT_EQ(1, Count(43));
    sim_.FailNext(3);
    EXPECT_EQ(ERR_DEVICE_EXCEPTION, Status(&status));
    EXPECT_EQ(0, context_->identified);
    EXPECT_EQ(TQ212_SYNC_START, context_->sync_state);
    ASSERT_EQ(0, Status(&status));
    EXPECT_EQ(2, Count(43));
}

TEST_F(DevTq212, MissionSettingsAreWrittenAfterStopAndClear) {
    tq212_status_t status;
    ASSERT_EQ(0, Status(&status));  // device time kT0
    // Marks two registers that the settings do not cover, to show below that writing them leaves
    // these alone.
    sim_.SetHolding(1, 0xAAAA);
    sim_.SetHolding(2, 0xBBBB);
    tq212_settings_t s = {};
    s.interval = 15;
    s.mission_flags = 0;
    s.start_delay = 99;  // replaced by the start time
    // Start and stop are given as times here. 600 s after the device time become a delay of 10
    // minutes, which replaces the 99.
    s.start_time = static_cast<int32_t>(kT0 + 600);
    s.stop_time = static_cast<int32_t>(kT0 + 600 + 61 * 60);
    s.alarm[0] = -100;
    s.alarm[1] = 200;
    s.alarm[2] = 300;
    s.alarm[3] = 400;
    ASSERT_EQ(0, Call(TQ212_CMD_SETTINGS, &s));
    // Coil 10 stops, 12 clears the memory and 11 starts; a new mission needs each of them once.
    EXPECT_EQ(1, sim_.CoilWrites(10));
    EXPECT_EQ(1, sim_.CoilWrites(12));
    EXPECT_EQ(1, sim_.CoilWrites(11));
    EXPECT_TRUE(sim_.Running());
    EXPECT_EQ(15, sim_.Holding(0));
    EXPECT_EQ(0xAAAA, sim_.Holding(1));
    EXPECT_EQ(0xBBBB, sim_.Holding(2));
    EXPECT_EQ(10, sim_.Holding(4));
    // Negative limits travel as 16-bit two's complement. Registers 6 and 7 hold alarm[2] and
    // alarm[1], the same crossing as in the status.
    EXPECT_EQ(static_cast<uint16_t>(-100), sim_.Holding(5));
    EXPECT_EQ(300, sim_.Holding(6));
    EXPECT_EQ(200, sim_.Holding(7));
    EXPECT_EQ(400, sim_.Holding(8));
    // 61 minutes at an interval of 15 round up to 5 steps, and one more for the first sample makes
    // 6.
    EXPECT_EQ(6, sim_.Holding(9));
    // The longer time-out for clearing must not outlast the command.
    EXPECT_EQ(0u, context_->modbus->timeout_override_ms);
}

// Tells how the stop time turns into a number of samples, relative to the device time of the poll
// made first. Without a stop time the given count is written as it is; with an interval of 0 no
// count can be worked out and 0 is written. In the last row 65538 steps and one make 65539, which
// cut to 16 bits would be 3.
TEST_F(DevTq212, StopCountCases) {
    tq212_status_t status;
    ASSERT_EQ(0, Status(&status));
    struct Case {
        int32_t stop_offset;  // seconds after the device time; 0 = none
        uint16_t interval, delay, count;
        uint16_t expected;
    } cases[] = {
        {61 * 60, 15, 0, 0, 6},
        {0, 15, 0, 321, 321},
        {-60, 15, 0, 0, 0},           // stop before the device time
        {10 * 60, 15, 10, 0, 0},      // stop at the start
        {5 * 60, 15, 10, 0, 0},       // stop before the start: not a wrapped count
        {61 * 60, 0, 0, 0, 0},
        {65538 * 60, 1, 0, 0, 0xFFFF},  // beyond 16 bits: the largest count, not 3
    };
    for (const Case &c : cases) {
        tq212_settings_t s = {};
        s.interval = c.interval;
        s.start_delay = c.delay;
        s.stop_count = c.count;
        s.stop_time = c.stop_offset == 0 ? 0 : static_cast<int32_t>(kT0 + c.stop_offset);
        ASSERT_EQ(0, Call(TQ212_CMD_SETTINGS, &s));
        EXPECT_EQ(c.expected, sim_.Holding(9)) << c.stop_offset;
        // The delay is written unchanged, whatever becomes of the count.
        EXPECT_EQ(c.delay, sim_.Holding(4));
    }
}

// Firmware 1.0.0 gets registers 0 to 8, so the 4321 placed in register 9 must survive. With
// mission flag 2 the start is left to the key, and coil 11 stays untouched.
TEST_F(DevTq212, OlderBuildZeroWithKeyStartWritesNineRegistersAndDoesNotStart) {
    sim_.SetVersions(10000, 10000);
    sim_.SetIdentity("QELTRO", "TQ-212", "1.0.0");
    sim_.SetHolding(9, 4321);
    tq212_settings_t s = {};
    s.interval = 1;
    s.mission_flags = 2;
    ASSERT_EQ(0, Call(TQ212_CMD_SETTINGS, &s));
    EXPECT_EQ(0, sim_.CoilWrites(11));
    EXPECT_EQ(4321, sim_.Holding(9));
    EXPECT_EQ(2, sim_.Holding(3));
}

// The clock set runs on, and the status carries it.
TEST_F(DevTq212, TheSetClockRunsOn) {
    // The simulator keeps its own copy of the shared pointer, so the time value lives as long as
    // the clock function does. It is atomic because test and simulator may use it at the same
    // moment.
    auto now = std::make_shared<std::atomic<int64_t>>(1000);
    // Only the advance of this source matters: after the 125 below, the device time must be 125 s
    // past the time set.
    sim_.FollowClock([now] { return now->load(); });
    tq212_clock_t clock = {static_cast<int32_t>(kT0 + 3600), 0};
    ASSERT_EQ(0, Call(TQ212_CMD_CLOCK, &clock));
    *now += 125;
    tq212_status_t status;
    ASSERT_EQ(0, Status(&status));
    EXPECT_EQ(kT0 + 3600 + 125, status.device_time);
}

// A mission written through the driver logs on the running clock from the
// whole minute after its delay, and its stop count ends it.
TEST_F(DevTq212, WrittenMissionLogsUntilItsStopCount) {
    // A hand-moved time source lets an hour of logging pass without waiting.
    auto now = std::make_shared<std::atomic<int64_t>>(0);
    sim_.FollowClock([now] { return now->load(); });
    sim_.SetInput(4, 0x0001);  // humidity measured
    sim_.SetFloat(12, 45.5f);
    sim_.SetFloat(14, 21.5f);
    tq212_settings_t s = {};
    s.interval = 2;
    s.start_delay = 1;
    s.stop_count = 3;
    ASSERT_EQ(0, Call(TQ212_CMD_SETTINGS, &s));
    // The device clock stands 20 s into a minute: 40 s bring it to the whole minute and the delay
    // adds 60, so the first sample is due 100 s from now.
    const uint32_t first = (kT0 + 59) / 60 * 60 + 60;
    tq212_status_t status;
    ASSERT_EQ(0, Status(&status));
    EXPECT_EQ(0x0003, status.state[1] & 0x0003);  // logging, memory erased
    *now += first - kT0 + 120;  // two samples due, taken at the next request
    // With samples taken the erased bit is gone, while the logging bit is still set and the stop
    // bit is not.
    ASSERT_EQ(0, Status(&status));
    EXPECT_EQ(0x0002, status.state[1] & 0x4003);
    // Changed between the second and third sample, so the third record can be told apart by its
    // -35.
    sim_.SetFloat(14, -3.5f);
    *now += 3600;
    ASSERT_EQ(0, Status(&status));
    EXPECT_EQ(0x4000, status.state[1] & 0x4003);  // stopped by its count
    // Room for more than the three expected records, so that a sample taken after the stop would
    // show up in the count.
    std::vector<tq212_log_entry_t> room(16);
    tq212_log_t log = {0, 0, 0, 0, room.data(), 16};
    ASSERT_EQ(0, Call(TQ212_CMD_LOG_ALL, nullptr, &log));
    ASSERT_EQ(3u, log.count);
    EXPECT_EQ(120u, log.period);
    EXPECT_EQ(1, log.humidity);
    for (uint32_t k = 0; k < 3; ++k) {
        EXPECT_EQ(first + 120 * k, room[k].time);
        EXPECT_EQ(k < 2 ? 215 : -35, room[k].temperature);
        EXPECT_EQ(455, room[k].humidity);
    }
    // The status tells the mission's span, though one file holds it all
    // (read again once the clock's seconds wrap).
    *now += 30;
    // The device's seconds go from 0 to 30 here and on to 10 with the next poll. That drop makes
    // the driver read the current file again.
    ASSERT_EQ(0, Status(&status));
    *now += 40;
    ASSERT_EQ(0, Status(&status));
    EXPECT_EQ(3, status.log_count);
    EXPECT_EQ(static_cast<int32_t>(first), status.log_first);
    // Three samples at two-minute steps span 240 s.
    EXPECT_EQ(static_cast<int32_t>(first + 240), status.log_last);
}

// Goes through setting the time, taking it from the system, refusing it and then the coils of stop
// and clear.
TEST_F(DevTq212, ClockStopAndClear) {
    tq212_clock_t clock = {static_cast<int32_t>(kT0 + 3600), -7200};
    ASSERT_EQ(0, Call(TQ212_CMD_CLOCK, &clock));
    EXPECT_EQ(kT0 + 3600, sim_.Clock());
    // The offset from UTC is a signed number of seconds kept in an unsigned register, hence the
    // cast.
    EXPECT_EQ(static_cast<uint16_t>(-7200), sim_.Holding(22));
    // A time of -1 asks for the system's own time and offset. The clock set must lie between two
    // readings taken around the call.
    clock = {-1, 0};
    sys_time_t before = {}, after = {};
    sys_time_now(&before);
    ASSERT_EQ(0, Call(TQ212_CMD_CLOCK, &clock));
    sys_time_now(&after);
    EXPECT_GE(sim_.Clock(), static_cast<uint32_t>(before.sec));
    EXPECT_LE(sim_.Clock(), static_cast<uint32_t>(after.sec));
    EXPECT_EQ(static_cast<uint16_t>(time_utc_offset()), sim_.Holding(22));
    clock = {100, 0};  // before 2000: the recorder cannot hold it
    EXPECT_EQ(ERR_INVALID_PARAMETER, Call(TQ212_CMD_CLOCK, &clock));

    // Clear while running: stop, clear, start again.
    sim_.SetInput(9, 2);
    ASSERT_EQ(0, Call(TQ212_CMD_CLEAR));
    EXPECT_EQ(1, sim_.CoilWrites(10));
    EXPECT_EQ(1, sim_.CoilWrites(12));
    EXPECT_EQ(1, sim_.CoilWrites(11));
    // Clear while stopped: no start.
    ASSERT_EQ(0, Call(TQ212_CMD_STOP));
    EXPECT_FALSE(sim_.Running());
    ASSERT_EQ(0, Call(TQ212_CMD_CLEAR));
    // The second use of coil 10 came from the stop command, so clearing a stopped recorder added
    // none.
    EXPECT_EQ(2, sim_.CoilWrites(10));
    EXPECT_EQ(2, sim_.CoilWrites(12));
    EXPECT_EQ(1, sim_.CoilWrites(11));
}

TEST_F(DevTq212, ClearingGetsTheLongTimeOut) {
    // Short ordinary time-out; the clear answers later than it but within 5 s.
    context_->modbus->timeout_ms = 100;
    // With a single attempt, an answer coming too late would fail the command instead of being
    // hidden by a retry.
    context_->modbus->attempts = 1;
    sim_.SetClearDelay(400);
    ASSERT_EQ(0, Call(TQ212_CMD_CLEAR));
    EXPECT_EQ(1, sim_.CoilWrites(12));
    EXPECT_EQ(0u, context_->modbus->timeout_override_ms);
    sim_.SetClearDelay(0);
    // An ordinary command straight after shows that the late answer left nothing behind on the
    // line.
    EXPECT_EQ(0, Call(TQ212_CMD_STOP));
}

// Checks the stored form of the two blocks byte by byte as well as the round trip, since a swap
// made alike in writing and reading would pass the round trip alone.
TEST_F(DevTq212, ServiceAndConfigurationBlocks) {
    tq212_service_t service = {};
    // A different number in each value makes the changed order in the block visible.
    for (int k = 0; k < 22; ++k) service.value[k] = static_cast<uint16_t>(1000 + k);
    ASSERT_EQ(0, Call(TQ212_CMD_SET_SERVICE, &service));
    std::vector<uint8_t> block = sim_.Block(0x8000);
    // Word 0 holds value 10, word 6 value 0, word 21 value 18.
    EXPECT_EQ(1010, block[0] | (block[1] << 8));
    EXPECT_EQ(1000, block[12] | (block[13] << 8));
    EXPECT_EQ(1018, block[42] | (block[43] << 8));
    uint8_t sum = 0;
    // The first 50 bytes, checksum included, must add up to 0 modulo 256.
    for (int k = 0; k < 50; ++k) sum = static_cast<uint8_t>(sum + block[k]);
    EXPECT_EQ(0, sum);
    EXPECT_GE(block[45], 1);  // month of the write
    // The rest of the 128-byte block is filled with zeros.
    for (int k = 50; k < 128; ++k) ASSERT_EQ(0, block[k]);
    tq212_service_t back = {};
    ASSERT_EQ(0, Call(TQ212_CMD_GET_SERVICE, nullptr, &back));
    EXPECT_EQ(0, memcmp(&service, &back, sizeof back));

    tq212_config_t config = {0x8003, 12, 34, 3000};
    ASSERT_EQ(0, Call(TQ212_CMD_SET_CONFIG, &config));
    block = sim_.Block(0x8001);
    sum = 0;
    // The same checksum rule holds for the configuration, over 14 bytes.
    for (int k = 0; k < 14; ++k) sum = static_cast<uint8_t>(sum + block[k]);
    EXPECT_EQ(0, sum);
    tq212_config_t read = {};
    ASSERT_EQ(0, Call(TQ212_CMD_GET_CONFIG, nullptr, &read));
    EXPECT_EQ(0x8003, read.flags);
    EXPECT_EQ(3000, read.battery_min);

    // Leaving service mode clears bit 1 only, clears the memory, sets the clock.
    sim_.SetClock(kT0);
    ASSERT_EQ(0, Call(TQ212_CMD_LEAVE_SERVICE));
    ASSERT_EQ(0, Call(TQ212_CMD_GET_CONFIG, nullptr, &read));
    // 0x8003 without bit 1 is 0x8001; the remaining settings must come through the rewrite
    // unchanged.
    EXPECT_EQ(0x8001, read.flags);
    EXPECT_EQ(12, read.clock_correction);
    EXPECT_EQ(1, sim_.CoilWrites(12));
    // The simulator stood at kT0, so another time shows that the command has set the clock.
    EXPECT_NE(kT0, sim_.Clock());
}

// The text spans two blocks of 128 bytes, so one fetch costs two requests with function 66.
// Writing drops the cached copy instead of updating it, and the next fetch brings the total to
// four.
TEST_F(DevTq212, UserTextIsCachedUntilWritten) {
    std::vector<uint8_t> text(256);
    // Each byte equals its position, so swapped or shifted halves cannot compare equal.
    for (int k = 0; k < 256; ++k) text[k] = static_cast<uint8_t>(k);
    sim_.SetBlock(0x8002, std::vector<uint8_t>(text.begin(), text.begin() + 128));
    sim_.SetBlock(0x8003, std::vector<uint8_t>(text.begin() + 128, text.end()));
    uint8_t out[256] = {};
    ASSERT_EQ(0, Call(TQ212_CMD_GET_USER_TEXT, nullptr, out));
    EXPECT_EQ(0, memcmp(out, text.data(), 256));
    EXPECT_EQ(2, Count(66));
    ASSERT_EQ(0, Call(TQ212_CMD_GET_USER_TEXT));  // cached, no output: nothing read
    EXPECT_EQ(2, Count(66));
    std::vector<uint8_t> other(256, 'x');
    ASSERT_EQ(0, Call(TQ212_CMD_SET_USER_TEXT, other.data()));
    EXPECT_EQ(0, context_->user_text_cached);
    ASSERT_EQ(0, Call(TQ212_CMD_GET_USER_TEXT));
    EXPECT_EQ(4, Count(66));
    EXPECT_EQ(0, memcmp(context_->user_text, other.data(), 256));
}

// Ids on both sides of the known range are refused before anything is sent: not even an
// identification request reaches the line.
TEST_F(DevTq212, UnknownCommandIs87) {
    EXPECT_EQ(ERR_INVALID_PARAMETER, Call(1));
    EXPECT_EQ(ERR_INVALID_PARAMETER, Call(21));
    EXPECT_EQ(0u, line_.BytesReceived());
}

// Starts from one valid header and changes single fields, so each refusal has one cause. The null
// context shows that decoding needs no open driver.
TEST(DevTq212File, HeaderCases) {
    uint8_t bytes[128] = {};
    bytes[0] = 5;
    bytes[1] = 0x80;
    bytes[5] = 1;
    bytes[2] = 2;
    bytes[3] = 3;
    bytes[4] = 12;
    bytes[7] = 12;
    bytes[6] = 3;
    // Just the low bytes are set, which are the second of each pair.
    for (int k = 0; k < 12; ++k) bytes[9 + 2 * k] = static_cast<uint8_t>(k);
    dev_tq212_file_t file;
    ASSERT_TRUE(dev_tq212_decode_file(nullptr, 1, bytes, &file));
    EXPECT_EQ(12, file.count);
    EXPECT_EQ(300u, file.period);
    EXPECT_EQ(TQ212_EPOCH_2000 + 66051 * 60, file.start);
    EXPECT_EQ(11, file.values[11]);
    // Now 3 has to match 12 or 4 and matches neither.
    bytes[7] = 3;
    bytes[6] = 4;
    EXPECT_FALSE(dev_tq212_decode_file(nullptr, 1, bytes, &file));
    EXPECT_EQ(0, file.count);
    bytes[6] = 3;  // 3, 3: valid again
    EXPECT_TRUE(dev_tq212_decode_file(nullptr, 1, bytes, &file));
    bytes[0] = 0;
    EXPECT_FALSE(dev_tq212_decode_file(nullptr, 1, bytes, &file));
    bytes[0] = 5;
    // All three counts agree here, yet 61 is above the 60 samples a file may hold.
    bytes[4] = bytes[6] = bytes[7] = 61;
    EXPECT_FALSE(dev_tq212_decode_file(nullptr, 1, bytes, &file));
    // 60 samples of four values would need 480 bytes: only the 15 that fit.
    bytes[4] = bytes[6] = bytes[7] = 60;
    // The in-use bit together with both flags, which makes four values per sample.
    bytes[1] = 0x85;
    ASSERT_TRUE(dev_tq212_decode_file(nullptr, 1, bytes, &file));
    EXPECT_EQ(15, file.count);
    // The flags stay but the in-use bit is gone, so the file counts as clear.
    bytes[1] = 0x05;
    EXPECT_FALSE(dev_tq212_decode_file(nullptr, 1, bytes, &file));
}

// Includes numbers outside the ring, since the current file number comes from the recorder: 600
// goes on to 1, and 509 goes back to 507 just as 508 does.
TEST(DevTq212File, Ring) {
    EXPECT_EQ(2u, dev_tq212_file_next(1));
    EXPECT_EQ(1u, dev_tq212_file_next(508));
    EXPECT_EQ(1u, dev_tq212_file_next(600));
    EXPECT_EQ(508u, dev_tq212_file_prev(1));
    EXPECT_EQ(507u, dev_tq212_file_prev(508));
    EXPECT_EQ(507u, dev_tq212_file_prev(509));
}

// Three files go into one log, so the records to look at are 0 and 1, then 2, then 3. Fields
// without a measurement must carry 0xFFFF.
TEST(DevTq212File, RecordsOfEachFlagCombination) {
    std::vector<tq212_log_entry_t> room(8);
    tq212_log_t log = {0, 1, 0, 0, room.data(), 8};
    dev_tq212_file_t f = {};
    f.count = 2;
    f.start = 1000;
    f.period = 60;
    f.values[0] = 215;
    f.values[1] = 216;
    ASSERT_EQ(0, dev_tq212_build_log(&f, &log));
    EXPECT_EQ(2u, log.count);
    EXPECT_EQ(1060u, room[1].time);
    EXPECT_EQ(216, room[1].temperature);
    EXPECT_EQ(static_cast<int16_t>(0xFFFF), room[1].humidity);
    EXPECT_EQ(0xFFFF, room[1].extra[0]);
    EXPECT_EQ(0xFFFF, room[1].dew_point);
    f = {};
    f.count = 1;
    f.start = 2000;
    f.period = 120;
    f.flag_a = 1;
    f.flag_b = 1;
    f.values[0] = 250;
    f.values[1] = 500;
    f.values[2] = 7;
    f.values[3] = 8;
    ASSERT_EQ(0, dev_tq212_build_log(&f, &log));
    int32_t dew = 0;
    double mixing = 0, enthalpy = 0;
    // The expected values come from the same function the driver calls; what is tested is the
    // scaling and the order of its arguments, not the formula.
    humid_dew_point(250, 500, &dew, &mixing, &enthalpy);
    EXPECT_EQ(500, room[2].humidity);
    EXPECT_EQ(7, room[2].extra[0]);
    EXPECT_EQ(8, room[2].extra[1]);
    EXPECT_EQ(dew, room[2].dew_point);
    EXPECT_EQ(static_cast<uint32_t>(mixing * 100 + 0.5), room[2].mixing_ratio);
    EXPECT_EQ(static_cast<int32_t>(enthalpy * 10 + 0.5), room[2].enthalpy);
    EXPECT_EQ(120u, log.period);
    EXPECT_EQ(1, log.humidity);
    EXPECT_EQ(1, log.extra);
    // Without humidity the second value, 500, is no longer humidity but the one extra value.
    f.flag_b = 0;
    ASSERT_EQ(0, dev_tq212_build_log(&f, &log));
    EXPECT_EQ(500, room[3].extra[0]);
    EXPECT_EQ(0xFFFF, room[3].extra[1]);
    // Room for no more: refused, not overrun.
    log.capacity = 4;
    // The log already holds four records, so not one more may be written or counted.
    EXPECT_EQ(ERR_INTERNAL, dev_tq212_build_log(&f, &log));
    EXPECT_EQ(4u, log.count);
}

// Log synchronisation through status polls and the two read-outs.
class DevTq212Log : public DevTq212 {
protected:
    // Files 1..n with `per` samples each at one-minute steps, one file after
    // the other; file k starts at minute base + (k - 1) * per.
    void Fill(int first, int last, int per, uint32_t base) {
        // The first value is the file number times 100, so a temperature of 2500 points to the
        // first sample of file 25.
        for (int k = first; k <= last; ++k)
            sim_.SetFile(k, Samples(base + static_cast<uint32_t>(k - first) * per, per, 1,
                                    static_cast<int16_t>(k * 100)));
    }
    // log_ below points into this vector, so it must be declared first and never be resized.
    std::vector<tq212_log_entry_t> room_ = std::vector<tq212_log_entry_t>(TQ212_LOG_ROOM);
    tq212_log_t log_ = {0, 0, 0, 0, room_.data(), TQ212_LOG_ROOM};
};

// Follows one log through catching up, a sample added to the current file and a step to the next
// file, then reads it out.
TEST_F(DevTq212Log, PollsCatchUpThenFollowAndReadOutIsInTimeOrder) {
    Fill(1, 25, 4, 1000);
    sim_.SetCurrentFile(25);
    tq212_status_t status;
    std::vector<int16_t> progress;
    // The limit of ten polls turns a synchronisation that never ends into a failed expectation
    // instead of a hang.
    for (int poll = 0; poll < 10 && context_->sync_state != TQ212_SYNC_FOLLOWING; ++poll) {
        ASSERT_EQ(0, Status(&status));
        progress.push_back(status.log_progress);
        if (context_->sync_state != TQ212_SYNC_FOLLOWING) {
            EXPECT_EQ(static_cast<int16_t>(0xFFFF), status.log_count);
        }
    }
    // File 26 was empty: 25 files in steps of 10.
    EXPECT_EQ((std::vector<int16_t>{400, 800, 25 * 1000 / 508}), progress);
    // While catching up, progress is measured against the 25 files to read. Once complete it is
    // measured against the whole ring, hence the drop from 800 to 49.
    EXPECT_EQ(100, status.log_count);
    EXPECT_EQ(static_cast<int32_t>(TQ212_EPOCH_2000 + 1000 * 60), status.log_first);
    EXPECT_EQ(static_cast<int32_t>(TQ212_EPOCH_2000 + 1099 * 60), status.log_last);

    // The recorder adds a sample to file 25 and its seconds wrap.
    SimTq212::File f25 = Samples(1000 + 24 * 4, 5, 1, 2500);
    sim_.SetFile(25, f25);
    sim_.SetClock(kT0 - 1);  // seconds 59 ...
    ASSERT_EQ(0, Status(&status));
    sim_.SetClock(kT0 + 60);  // ... then 0: read the current file again
    ASSERT_EQ(0, Status(&status));
    EXPECT_EQ(101, status.log_count);
    // The recorder moves on to file 26.
    sim_.SetFile(26, Samples(1000 + 25 * 4 + 1, 2, 1, 2600));
    sim_.SetCurrentFile(26);
    ASSERT_EQ(0, Status(&status));
    // 24 files of 4 samples, one of 5 and one of 2 make 103.
    EXPECT_EQ(103, status.log_count);
    EXPECT_EQ(static_cast<int32_t>(TQ212_EPOCH_2000 + (1000 + 101 + 1) * 60), status.log_last);

    // Function 20 reads file records, so an unchanged count proves that the read-out took nothing
    // from the recorder.
    const int reads = Count(20);
    ASSERT_EQ(0, Call(TQ212_CMD_LOG_NEW, nullptr, &log_));
    EXPECT_EQ(reads, Count(20));  // following: built from the cache
    ASSERT_EQ(103u, log_.count);
    // Strictly rising times show that no file came twice or out of turn.
    for (uint32_t k = 1; k < log_.count; ++k)
        ASSERT_LT(room_[k - 1].time, room_[k].time) << k;
    EXPECT_EQ(100, room_[0].temperature);
    EXPECT_EQ(2601, room_[102].temperature);
    EXPECT_EQ(60u, log_.period);
}

// With a filled file after the current one, reading has to begin at file 101, go over the end of
// the ring and finish with file 100.
TEST_F(DevTq212Log, FullRingStartsAfterTheCurrentFile) {
    // Files 101..508 are older than 1..100; the recorder writes file 100.
    for (int k = 101; k <= 508; ++k)
        sim_.SetFile(k, Samples(static_cast<uint32_t>(k - 101) * 2, 2, 1, static_cast<int16_t>(k)));
    for (int k = 1; k <= 100; ++k)
        sim_.SetFile(k, Samples(static_cast<uint32_t>(408 + k - 1) * 2, 2, 1, static_cast<int16_t>(k)));
    sim_.SetCurrentFile(100);
    progress_.clear();
    ASSERT_EQ(0, Call(TQ212_CMD_LOG_NEW, nullptr, &log_));
    ASSERT_EQ(1016u, log_.count);
    // Temperatures start at the file number, so record 0 names file 101 as the oldest. Record 1014
    // is the first of the two samples in file 100.
    EXPECT_EQ(101, room_[0].temperature);
    EXPECT_EQ(100, room_[1014].temperature);
    // The files were laid out without gaps, so steps of exactly one minute also show that
    // consolidation moved none of them.
    for (uint32_t k = 1; k < log_.count; ++k)
        ASSERT_EQ(room_[k - 1].time + 60, room_[k].time) << k;
    ASSERT_FALSE(progress_.empty());
    EXPECT_EQ(100, progress_.back());
    // Progress may repeat a value but not fall back.
    for (size_t k = 1; k < progress_.size(); ++k) EXPECT_LE(progress_[k - 1], progress_[k]);

    // The whole memory read in time order gives the same records.
    std::vector<tq212_log_entry_t> room(TQ212_LOG_ROOM);
    tq212_log_t all = {0, 0, 0, 0, room.data(), TQ212_LOG_ROOM};
    progress_.clear();
    ASSERT_EQ(0, Call(TQ212_CMD_LOG_ALL, nullptr, &all));
    ASSERT_EQ(1016u, all.count);
    for (uint32_t k = 0; k < all.count; ++k) {
        ASSERT_EQ(room_[k].time, room[k].time) << k;
        ASSERT_EQ(room_[k].temperature, room[k].temperature) << k;
    }
    // This command reports once per file, before the file counts as done: from 0 up to 507 * 100 /
    // 508 = 99.
    ASSERT_EQ(508u, progress_.size());
    EXPECT_EQ(0, progress_.front());
    EXPECT_EQ(507 * 100 / 508, progress_.back());
}

TEST_F(DevTq212Log, OverlappingFilesAreMovedBeforeTheirSuccessor) {
    // The clock was set back: file 2 starts before file 1 ends.
    sim_.SetFile(1, Samples(100, 10, 1, 0));  // minutes 100..109
    sim_.SetFile(2, Samples(105, 3, 1, 50));  // minutes 105..107
    sim_.SetCurrentFile(2);
    ASSERT_EQ(0, Call(TQ212_CMD_LOG_NEW, nullptr, &log_));
    // Moving a file drops nothing: ten and three samples all arrive. File 1 now runs from minute
    // 95 to 104, and file 2 keeps its own times.
    ASSERT_EQ(13u, log_.count);
    EXPECT_EQ(static_cast<uint32_t>(TQ212_EPOCH_2000 + 95 * 60), room_[0].time);
    EXPECT_EQ(static_cast<uint32_t>(TQ212_EPOCH_2000 + 104 * 60), room_[9].time);
    EXPECT_EQ(static_cast<uint32_t>(TQ212_EPOCH_2000 + 105 * 60), room_[10].time);
}

// Fills the cache first, so that files left over from before the clear would show in the count or
// the read-out.
TEST_F(DevTq212Log, ClearedMemoryResetsTheCache) {
    Fill(1, 3, 2, 0);
    sim_.SetCurrentFile(3);
    tq212_status_t status;
    ASSERT_EQ(0, Status(&status));
    ASSERT_EQ(6, status.log_count);
    ASSERT_EQ(0, Call(TQ212_CMD_CLEAR));
    ASSERT_EQ(0, Status(&status));
    EXPECT_EQ(0, status.log_count);
    EXPECT_EQ(-1, status.log_first);
    ASSERT_EQ(0, Call(TQ212_CMD_LOG_NEW, nullptr, &log_));
    EXPECT_EQ(0u, log_.count);
    // The log was handed over with a period of 0, so the 1 is set by the command for a read-out
    // without records.
    EXPECT_EQ(1u, log_.period);
}

// The synchronisation copes with such numbers, but the read-out reports them as invalid data.
TEST_F(DevTq212Log, CurrentFileAbove508IsRefusedByTheReadOut) {
    sim_.SetCurrentFile(509);
    EXPECT_EQ(ERR_INVALID_DATA, Call(TQ212_CMD_LOG_NEW, nullptr, &log_));
}

}  // namespace

namespace {

// Gives an empty text when the file cannot be opened, which then fails the searches for expected
// lines.
std::string ReadAll(const char *path) {
    std::string text;
    if (FILE *f = fopen(path, "rb")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
        fclose(f);
    }
    return text;
}

// Writes a real trace file and searches it for lines that must or must not be there.
TEST_F(DevTq212, TraceLinesFollowTheLogLevel) {
    char path[] = "/tmp/tq212_trace_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // Only the unique name is needed; the log opens the file itself.
    close(fd);
    log_t log = {};
    ASSERT_EQ(0, log_reset(&log));
    ASSERT_EQ(0, log_open(&log, path, "test"));
    log_set_level(&log, LOG_LEVEL_DEBUG);
    log_set_debug_level(&log, LOG_DEBUG_DATA);
    context_->log = &log;
    context_->log_level = -1;
    // Sent while the driver is silent, this command must leave no line.
    EXPECT_EQ(ERR_INVALID_PARAMETER, Call(1));
    context_->log_level = 1;
    sim_.SetCurrentFile(1);  // file 2 is clear, file 1 has a bad header
    // A count of 3 confirmed by neither 12 nor 4, which gives the <12/3/4> looked for below.
    uint8_t bad[128] = {};
    bad[0] = 1;
    bad[1] = 0x80;
    bad[4] = 12;
    bad[7] = 3;
    bad[6] = 4;
    sim_.SetFileBytes(1, bad);
    tq212_status_t status;
    ASSERT_EQ(0, Status(&status));
    EXPECT_EQ(ERR_INVALID_PARAMETER, Call(21));
    ASSERT_EQ(0, Call(TQ212_CMD_GET_USER_TEXT));
    // The log is taken away from the driver before it is closed, because the tear-down still
    // closes the driver afterwards.
    context_->log = nullptr;
    log_close(&log);
    const std::string text = ReadAll(path);
    unlink(path);
    // The line end belongs to the search: without it, the line for command 10 would match as well.
    EXPECT_EQ(std::string::npos, text.find("call: command 1\n"));
    EXPECT_NE(std::string::npos, text.find("call: command 9"));
    EXPECT_NE(std::string::npos, text.find("call: status 0"));
    EXPECT_NE(std::string::npos, text.find("call: unknown command"));
    EXPECT_NE(std::string::npos, text.find("call: get user data"));
    EXPECT_NE(std::string::npos, text.find("dev_tq212_read_file(): file <2> clear"));
    EXPECT_NE(std::string::npos,
              text.find("dev_tq212_read_file(): file <1> cnt <12/3/4> period <1> time <0> "
                        "invalid header fields"));
}

}  // namespace

namespace {

// The dispatcher as the request queue of a path runs it.
TEST_F(DevTq212, RunsThroughTheRequestQueue) {
    qvxs_comm_queue_t queue = {};
    ASSERT_EQ(0, qvxs_comm_queue_init(&queue));
    // With no current file the status needs no file reads, which keeps the test to the queue
    // itself.
    sim_.SetCurrentFile(0);
    tq212_status_t status = {};
    qvxs_comm_request_t request = {TQ212_CMD_STATUS, nullptr, &status, &DevTq212::OnProgress, this};
    EXPECT_EQ(0, qvxs_comm_queue_run(&queue, nullptr, dev_tq212_call, context_.get(), &request));
    EXPECT_EQ(kT0, status.device_time);
    // Comparing the whole list also catches a report that is missing, repeated or out of order.
    EXPECT_EQ((std::vector<int32_t>{1001, 1002}), progress_);
    request.command = 99;
    // The driver's error code must come back through the queue unchanged.
    EXPECT_EQ(ERR_INVALID_PARAMETER,
              qvxs_comm_queue_run(&queue, nullptr, dev_tq212_call, context_.get(), &request));
    EXPECT_EQ(0, qvxs_comm_queue_free(&queue));
}

}  // namespace
