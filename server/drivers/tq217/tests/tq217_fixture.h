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
#include "server/drivers/tq217/tq217_comm.h"
#include "sim/sim_line.h"
#include "sim/tests/sim_channel.h"

// Progress values a protocol call reported; answers `cancel_at` with 995.
struct ProgressLog {
    std::mutex mutex;
    std::vector<int32_t> values;
    std::vector<int32_t> percents;  // data of value 2
    int32_t cancel_at = 0x7FFFFFFF;

    static int Callback(void *context, int32_t value, uint32_t length, const void *data) {
        auto *self = static_cast<ProgressLog *>(context);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->values.push_back(value);
        if (value == 2 && length == 4) {
            int32_t p;
            memcpy(&p, data, 4);
            self->percents.push_back(p);
        }
        return value == self->cancel_at ? 995 : 0;
    }
};

inline void tq217_fast_timing() {
    tq217_timing_t t = {1, 1, 1, 1, 0, 0};
    tq217_set_timing(&t);
}

inline void tq217_default_timing() {
    tq217_timing_t t = {200, 4000, 2200, 220, 100, 20};
    tq217_set_timing(&t);
}

class Tq217LineTest : public SimChannelTest {
protected:
    void SetUp() override {
        SimChannelTest::SetUp();
        if (HasFatalFailure()) return;
        tq217_fast_timing();
        memset(&c_, 0, sizeof c_);
    }
    void TearDown() override {
        SimChannelTest::TearDown();
        tq217_default_timing();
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

    tq217_comm_t c_;
    ProgressLog progress_;
};
