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
#include "server/tests/test_controls.h"
#include "sim/sim_ascii.h"
#include "sim/sim_line.h"
#include "sim/tests/sim_channel.h"

// The framing's waits shortened (a change of the test controls); the
// members' page echo pause stays.
inline void ascii_fast(qvxs_test_controls_t &c) {
    c.ascii.setting_delay_ms = 0;
    c.ascii.form1_delay_ms = 0;
    c.ascii.form2_delay_ms = 0;
    c.ascii.line_step_ms = 1;
}
// The members' page echo pause shortened as well.
inline void ascii_fast_pages(qvxs_test_controls_t &c) {
    ascii_fast(c);
    c.ascii.page_echo_pause_ms = 1;
}

class AsciiLineTest : public SimChannelTest {
protected:
    void SetUp() override {
        SimChannelTest::SetUp();
        if (HasFatalFailure()) return;
        controls_.Set(ascii_fast);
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

    TestControls controls_;
    ProgressLog progress_;
};
