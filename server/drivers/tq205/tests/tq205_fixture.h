// A TQ205 simulator behind the libusb simulator, and a protocol context
// opened on it.
#pragma once

#include <gtest/gtest.h>

#include "common/comm/comm.h"
#include "server/drivers/tq205/tq205_comm.h"
#include "server/tests/test_controls.h"
#include "sim/sim_line.h"
#include "sim/sim_tq205.h"
#include "sim/tests/usb_port.h"

constexpr const char *kPath = "usb:libusb/2047/0A46////1/0/1/129/0";

class Tq205Link : public UsbChannelTest {
public:
    int Call(uint32_t command, void *input, void *output) {
        qvxs_comm_request_t request{command, input, output, nullptr, nullptr};
        return tq205_comm_call(&comm_, &request);
    }

protected:
    void SetUp() override {
        UsbChannelTest::SetUp();
        if (HasFatalFailure()) return;
        CreateUsbChannel(&device_, kPath);
        if (HasFatalFailure()) return;
        ASSERT_EQ(0, tq205_comm_open(&comm_, &channel_, kPath, false));
        timed_out_at_open_ = comm_.timed_out;
        // A loaded machine may answer later than the short wait after open.
        comm_.timed_out = 0;
    }
    void TearDown() override {
        tq205_comm_close(&comm_);
        UsbChannelTest::TearDown();
    }
    SimTq205 device_;
    tq205_comm_t comm_;
    uint8_t timed_out_at_open_ = 0;
};
