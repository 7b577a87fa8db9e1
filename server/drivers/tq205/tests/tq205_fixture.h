// A TQ205 simulator behind the libusb simulator, and a protocol context
// opened on it.
#pragma once

#include <gtest/gtest.h>

#include "common/comm/comm.h"
#include "common/comm/comm_usb.h"
#include "server/drivers/tq205/tq205_comm.h"
#include "sim/sim_line.h"
#include "sim/sim_tq205.h"
#include "sim/tests/sim_channel.h"
#include "sim/usb/libusb_sim.h"

constexpr const char *kPath = "usb:libusb/2047/0A46////1/0/1/129/0";

// The libusb simulator without devices and the USB channel without its
// settling pauses while a test runs; both as they were afterwards. A
// fixture's first member, so it goes after everything that uses the bus.
struct Tq205UsbBus {
    Tq205UsbBus() {
        qvxsim_usb_clear();
        comm_usb_set_delays(0, 0);
    }
    ~Tq205UsbBus() {
        qvxsim_usb_clear();
        comm_usb_set_delays(1000, 500);
    }
};

// Puts the line on the bus as the recorder's USB port (kPath), with the
// texts the device gives (null: none); its device number, or -1.
inline int tq205_plug(SimLine &line, const char *manufacturer = nullptr, const char *product = nullptr) {
    qvxsim_usb_config config{0x2047, 0x0A46, manufacturer, product, nullptr, 1, 5, 1, 0, 1, 0x81,
                             line.SlavePath()};
    return qvxsim_usb_add(&config);
}

class Tq205Link : public SimChannelTest {
public:
    int Call(uint32_t command, void *input, void *output) {
        qvxs_comm_request_t request{command, input, output, nullptr, nullptr};
        return tq205_comm_call(&comm_, &request);
    }

protected:
    void SetUp() override {
        SimChannelTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(0, comm_register_driver(&comm_usb_driver));
        ASSERT_EQ(0, line_.Start(&device_));
        ASSERT_LE(0, tq205_plug(line_));
        ASSERT_EQ(0, comm_create(&channel_, kPath));
        ASSERT_EQ(0, tq205_comm_open(&comm_, &channel_, kPath, false));
    }
    void TearDown() override {
        tq205_comm_close(&comm_);
        SimChannelTest::TearDown();
    }
    Tq205UsbBus bus_;
    SimTq205 device_;
    tq205_comm_t comm_;
};
