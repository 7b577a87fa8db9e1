// A TQ423 or TQ237 simulator behind the libusb simulator, and a protocol
// context opened on it.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "common/comm/comm.h"
#include "common/comm/comm_serial.h"
#include "common/comm/comm_usb.h"
#include "server/drivers/tq423/tq423_comm.h"
#include "server/tests/progress_log.h"
#include "sim/sim_line.h"
#include "sim/sim_tq423.h"
#include "sim/usb/libusb_sim.h"

constexpr const char *kTq423Path = "usb:libusb/2047/0A46////1/0/1/129/0";

class Tq423Link : public ::testing::Test {
public:
    explicit Tq423Link(uint16_t model = 423) : device_(model) {}
    int Call(uint32_t command, void *input, void *output) {
        qvxs_comm_request_t request{command, input, output, ProgressLog::Callback, &progress_};
        return tq423_comm_call(&comm_, &request);
    }

protected:
    void SetUp() override {
        qvxsim_usb_clear();
        comm_usb_set_delays(0, 0);
        comm_registry_init();
        ASSERT_EQ(0, comm_register_driver(&comm_serial_driver));
        ASSERT_EQ(0, comm_register_driver(&comm_usb_driver));
        comm_zero(&channel_);
        ASSERT_EQ(0, line_.Open());
        ASSERT_EQ(0, line_.Start(&device_));
        qvxsim_usb_config config{0x2047, 0x0A46, nullptr, nullptr, nullptr, 1, 5, 1, 0, 1, 0x81,
                                 line_.SlavePath()};
        ASSERT_LE(0, qvxsim_usb_add(&config));
        ASSERT_EQ(0, comm_create(&channel_, kTq423Path));
        int rc = device_.model == 237 ? tq237_comm_open(&comm_, &channel_, kTq423Path, false)
                                      : tq423_comm_open(&comm_, &channel_, kTq423Path, false);
        ASSERT_EQ(0, rc);
        // A loaded machine may answer later than the short wait after open.
        comm_.timed_out = 0;
    }
    void TearDown() override {
        tq423_comm_close(&comm_);
        comm_destroy(&channel_);
        line_.Stop();
        comm_registry_free();
        qvxsim_usb_clear();
        comm_usb_set_delays(1000, 500);
    }
    SimTq423 device_;
    SimLine line_;
    comm_channel_t channel_;
    tq423_comm_t comm_;
    ProgressLog progress_;
};

class Tq237Link : public Tq423Link {
public:
    Tq237Link() : Tq423Link(237) {}
};
