// A TQ217 protocol context on the channel of a simulator line, with the
// protocol's waits shortened.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "common/comm/comm.h"
#include "common/comm/comm_serial.h"
#include "common/time_calendar.h"
#include "server/drivers/tq217/tq217_comm.h"
#include "server/drivers/tq421a/tq421a_comm.h"
#include "server/tests/progress_log.h"
#include "server/tests/test_controls.h"
#include "sim/sim_line.h"
#include "sim/sim_tq217.h"
#include "sim/sim_tq421a.h"
#include "sim/tests/sim_channel.h"

// The TQ217 protocol's waits shortened (a change of the test controls).
inline void tq217_fast(qvxs_test_controls_t &c) { c.tq217 = {1, 1, 1, 1, 0, 0}; }

// The TQ217 the driver and site tests poll: variant 4 (128-byte log
// blocks), 23.4 degrees, serial 777, 120 s interval and two names.
inline void seed_tq217(SimTq217 *sim) {
    sim->SetEcho(true);
    sim->SetFirmware(3, 1, 0);
    sim->SetClock(time_make_utc(2026, 4, 1, 9, 30, 20));
    sim->SetMeasurement(2010 + 234, 0);
    sim->SetSerial(777);
    sim->SetConfigByte(12, 12);  // 120 s: kept by the poll
    const char names[] = "Cellar\0North wall";
    sim->SetUserMemory(reinterpret_cast<const uint8_t *>(names), sizeof names);
}

// The TQ421A the driver and site tests poll: serial 4242, 5 minutes,
// -18.3 on input A, two names.
inline void seed_tq421a(SimTq421a *sim) {
    tq421a_alarms_t cfg = {};
    cfg.type_a = 0x00;
    cfg.type_b = 0xFF;
    cfg.interval_min = 5;
    cfg.serial = 4242;
    uint8_t image[128];
    tq421A_config_encode(&cfg, image);
    sim->SetMemory(0, std::vector<uint8_t>(image, image + 128));
    const char names[] = "Freezer\0Door";
    sim->SetMemory(128, std::vector<uint8_t>(names, names + sizeof names));
    const int16_t a[8] = {-183, 0, 0, 0, 0, 0, 0, 0}, b[8] = {};
    sim->SetValues(a, b);
    sim->SetState(0, 0, 384, 0);
}

// TQ217 log records of the values -300 to 699, in order.
inline std::vector<std::vector<uint8_t>> tq217_log_records() {
    std::vector<std::vector<uint8_t>> records;
    for (int32_t v = -300; v < 700; ++v) {
        const int32_t raw = v + 2010;
        records.push_back({static_cast<uint8_t>(((raw >> 8) & 0x3F) | ((raw & 0x80) ? 0x40 : 0)),
                           static_cast<uint8_t>(raw & 0x7F)});
    }
    return records;
}

class Tq217LineTest : public SimChannelTest {
protected:
    void SetUp() override {
        SimChannelTest::SetUp();
        if (HasFatalFailure()) return;
        controls_.Set(tq217_fast);
        memset(&c_, 0, sizeof c_);
    }
    void Connect(SimDevice *device, bool setup = true) {
        CreateChannel(device);
        if (HasFatalFailure()) return;
        ASSERT_EQ(0, tq217_comm_open(&c_, &channel_, path_.c_str(), false));
        c_.timeout_ms = 400;
        c_.retry_timeout_ms = 400;
        c_.data_error_delay_ms = 1;
        c_.before_write_delay_ms = 0;
        c_.after_write_delay_ms = 0;
        c_.block_pause_ms = 0;
        c_.mem_clear_timeout_ms = 600;
        c_.progress = ProgressLog::Callback;
        c_.progress_context = &progress_;
        if (setup) {
            ASSERT_EQ(0, tq217_comm_line_setup(&c_));
        }
    }

    TestControls controls_;
    tq217_comm_t c_;
    ProgressLog progress_;
};
