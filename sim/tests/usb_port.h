// Simulator lines on the libusb simulator's bus as the USB ports of the
// recorders that enumerate as 2047:0A46, for the tests that reach them
// through "usb:libusb/2047/0A46/..." paths.
#pragma once

#include <cstdint>

#include "common/comm/comm_usb.h"
#include "sim/sim_line.h"
#include "sim/tests/sim_channel.h"
#include "sim/usb/libusb_sim.h"

// The bus without devices and the USB channel without its settling pauses
// while a test runs; both as they were afterwards. A fixture's first
// member, so it goes after everything that uses the bus.
struct UsbBus {
    UsbBus() {
        qvxsim_usb_clear();
        comm_usb_set_delays(0, 0);
    }
    ~UsbBus() {
        qvxsim_usb_clear();
        comm_usb_set_delays(1000, 500);
    }
    UsbBus(const UsbBus &) = delete;
    UsbBus &operator=(const UsbBus &) = delete;
};

// Puts the line on the bus as a recorder's port at the address, with the
// texts the device gives (null: none); its device number, or -1. A line
// behind a link is reached by the link, so that it can be replugged.
inline int usb_plug_recorder(SimLine &line, const char *manufacturer = nullptr, const char *product = nullptr,
                             const char *serial = nullptr, uint8_t address = 5) {
    qvxsim_usb_config config{0x2047, 0x0A46, manufacturer, product, serial, 1, address, 1, 0, 1, 0x81,
                             line.Port()};
    return qvxsim_usb_add(&config);
}

// A channel through the USB driver to a simulator line on the bus.
class UsbChannelTest : public SimChannelTest {
protected:
    // Starts the simulator on the line, puts the line on the bus as a
    // recorder's port and creates the channel of the path to it, not yet
    // open.
    void CreateUsbChannel(SimDevice *device, const char *path) {
        ASSERT_EQ(0, comm_register_driver(&comm_usb_driver));
        ASSERT_EQ(0, line_.Start(device));
        usb_device_ = usb_plug_recorder(line_);
        ASSERT_LE(0, usb_device_);
        path_ = path;
        ASSERT_EQ(0, comm_create(&channel_, path));
    }

    UsbBus bus_;
    int usb_device_ = -1;  // the line's number on the bus
};
