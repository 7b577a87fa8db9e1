// A TQ423 or TQ237 simulator behind the libusb simulator, and a protocol
// context opened on it.
#pragma once

#include <gtest/gtest.h>
#include <libusb-1.0/libusb.h>

#include <mutex>
#include <vector>

#include "common/comm/comm.h"
#include "server/tests/test_controls.h"
#include "server/drivers/tq423/tq423_comm.h"
#include "server/tests/progress_log.h"
#include "sim/sim_line.h"
#include "sim/sim_tq423.h"
#include "sim/tests/usb_port.h"

constexpr const char *kTq423Path = "usb:libusb/2047/0A46////1/0/1/129/0";

class Tq423Link : public UsbChannelTest {
public:
    explicit Tq423Link(uint16_t model = 423) : device_(model) {}
    int Call(uint32_t command, void *input, void *output) {
        qvxs_comm_request_t request{command, input, output, ProgressLog::Callback, &progress_};
        return tq423_comm_call(&comm_, &request);
    }
    // The next `times` answers meet a busy channel: the transfer that would
    // carry each takes the device's report and ends with LIBUSB_ERROR_BUSY.
    void Busy(int times) {
        for (int i = 0; i < times; ++i)
            qvxsim_usb_script(usb_device_, 0x81, LIBUSB_ERROR_BUSY, TQ423_REPORT_SIZE);
    }

protected:
    void SetUp() override {
        UsbChannelTest::SetUp();
        if (HasFatalFailure()) return;
        // The tests move the clock; the computer's would add samples while a
        // loaded machine reads a long log.
        device_.FollowClock([] { return int64_t{0}; });
        CreateUsbChannel(&device_, kTq423Path);
        if (HasFatalFailure()) return;
        int rc = device_.model == 237 ? tq237_comm_open(&comm_, &channel_, kTq423Path, false)
                                      : tq423_comm_open(&comm_, &channel_, kTq423Path, false);
        ASSERT_EQ(0, rc);
        // A loaded machine may answer later than the short wait after open.
        comm_.timed_out = 0;
    }
    void TearDown() override {
        tq423_comm_close(&comm_);
        UsbChannelTest::TearDown();
    }
    SimTq423 device_;
    tq423_comm_t comm_;
    ProgressLog progress_;
};

class Tq237Link : public Tq423Link {
public:
    Tq237Link() : Tq423Link(237) {}
};
