// A TQ224 or TQ414 protocol context on the channel of a simulator line,
// with the protocol's waits shortened.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "common/comm/comm.h"
#include "common/comm/comm_serial.h"
#include "server/drivers/tq224/tq224_comm.h"
#include "sim/sim_line.h"

// Progress values a protocol call reported; answers `cancel_at` with 995.
struct Tq224Progress {
    std::mutex mutex;
    std::vector<int32_t> values;
    int32_t cancel_at = 0x7FFFFFFF;

    static int Callback(void *context, int32_t value, uint32_t, const void *) {
        auto *self = static_cast<Tq224Progress *>(context);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->values.push_back(value);
        return value == self->cancel_at ? 995 : 0;
    }
};

inline void tq224_fast_timing() {
    tq224_timing_t t = {1, 1, 0};
    tq224_set_timing(&t);
}

inline void tq224_default_timing() {
    tq224_timing_t t = {2200, 220, 50};
    tq224_set_timing(&t);
}

class Tq224LineTest : public ::testing::Test {
protected:
    void SetUp() override {
        tq224_fast_timing();
        comm_registry_init();
        ASSERT_EQ(0, comm_register_driver(&comm_serial_driver));
        comm_zero(&channel_);
        memset(&c_, 0, sizeof c_);
        ASSERT_EQ(0, line_.Open());
    }
    void TearDown() override {
        comm_close(&channel_);
        comm_destroy(&channel_);
        line_.Stop();
        comm_registry_free();
        tq224_default_timing();
    }
    void Connect(SimDevice *device, bool tq414 = false) {
        ASSERT_EQ(0, line_.Start(device));
        path_ = line_.ChannelPath();
        ASSERT_EQ(0, comm_create(&channel_, path_.c_str()));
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
        c_.progress = Tq224Progress::Callback;
        c_.progress_context = &progress_;
        if (tq414) {
            ASSERT_EQ(0, tq414_comm_line_setup(&c_));
        } else {
            ASSERT_EQ(0, tq224_comm_line_setup(&c_));
        }
    }

    SimLine line_;
    comm_channel_t channel_;
    std::string path_;
    tq224_comm_t c_;
    Tq224Progress progress_;
};
