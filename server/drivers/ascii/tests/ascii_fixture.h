// An ASCII-framing context on the channel of a simulator line, with the
// protocol's waits shortened.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "common/comm/comm.h"
#include "common/comm/comm_serial.h"
#include "server/drivers/ascii/ascii_frame.h"
#include "server/tests/progress_log.h"
#include "sim/sim_ascii.h"
#include "sim/sim_line.h"
#include "sim/tests/sim_channel.h"

inline void ascii_fast_timing() {
    ascii_timing_t t = {0, 0, 0, 1};
    ascii_set_timing(&t);
}

inline void ascii_default_timing() {
    ascii_timing_t t = {100, 35, 20, 250};
    ascii_set_timing(&t);
}

class AsciiLineTest : public SimChannelTest {
protected:
    void SetUp() override {
        SimChannelTest::SetUp();
        if (HasFatalFailure()) return;
        ascii_fast_timing();
    }
    void TearDown() override {
        SimChannelTest::TearDown();
        ascii_default_timing();
    }
    // Opens the context c (a member's context begins with ascii_comm_t).
    void Connect(SimDevice *device, ascii_comm_t *c, const ascii_member_t *member, bool setup = true) {
        CreateChannel(device);
        if (HasFatalFailure()) return;
        ASSERT_EQ(0, ascii_comm_open(c, member, &channel_, path_.c_str(), false));
        EXPECT_EQ(1, c->timed_out);
        c->timeout_ms = 300;
        c->retry_timeout_ms = 300;
        c->error_pause_ms = 1;
        c->progress = ProgressLog::Callback;
        c->progress_context = &progress_;
        if (setup) {
            ASSERT_EQ(0, ascii_comm_line_setup(c, true));
        }
    }
    // Reads what a failed attempt left on the line (the protocol keeps it).
    void Drain() {
        uint8_t b;
        uint32_t n = 1;
        while (comm_read(&channel_, &n, &b, 50) == 0 && n == 1) n = 1;
    }
    uint32_t LineBaud() {
        comm_serial_settings_t s{};
        EXPECT_EQ(0, comm_control(&channel_, COMM_CONTROL_GET_SETTINGS, 0, &s));
        return s.baud;
    }

    ProgressLog progress_;
};
