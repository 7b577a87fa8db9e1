// A TQ224 or TQ414 protocol context on the channel of a simulator line,
// with the protocol's waits shortened.
#pragma once
#include <gtest/gtest.h>

#include <cstring>

#include "server/drivers/tq224/tq224_comm.h"
#include "server/tests/progress_log.h"
#include "server/tests/test_controls.h"
#include "sim/tests/sim_channel.h"

// The protocols' waits shortened (a change of the test controls).
inline void tq224_fast(qvxs_test_controls_t &c) { c.tq224 = {1, 1, 0}; }

class Tq224LineTest : public SimChannelTest {
protected:
    void SetUp() override {
        controls_.Set(tq224_fast);
        SimChannelTest::SetUp();
        memset(&c_, 0, sizeof c_);
    }
    void Connect(SimDevice *device, bool tq414 = false) {
        CreateChannel(device);
        if (HasFatalFailure()) return;
        if (tq414) {
            ASSERT_EQ(0, tq414_comm_open(&c_, &channel_, path_.c_str(), false));
        } else {
            ASSERT_EQ(0, tq224_comm_open(&c_, &channel_, path_.c_str(), false));
        }
        c_.timeout_ms = 300;
        c_.retry_timeout_ms = 300;
        c_.long_timeout_ms = 600;
        c_.data_error_delay_ms = 1;
        c_.after_write_delay_ms = 0;
        c_.progress = ProgressLog::Callback;
        c_.progress_context = &progress_;
        if (tq414) {
            ASSERT_EQ(0, tq414_comm_line_setup(&c_));
        } else {
            ASSERT_EQ(0, tq224_comm_line_setup(&c_));
        }
    }

    TestControls controls_;
    tq224_comm_t c_;
    ProgressLog progress_;
};
