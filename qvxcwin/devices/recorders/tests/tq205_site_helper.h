// A TQ-205 simulated behind the libusb simulator and the server library
// loaded in-process on a site of one device, as the program runs it; and a
// device object the server does not have, whose requests fail.
#pragma once

#include <cstdint>
#include <memory>

#include "qvxcwin/devices/recorders/CDeviceTQ205.h"
#include "qvxcwin/client/qvxc.h"
#include "qvxcwin/testing/TempFolder.h"
#include "sim/sim_line.h"
#include "sim/sim_tq205.h"
#include "sim/tests/usb_port.h"

constexpr uint32_t kTq205Epoch = 1514764800;
// The first sample of the simulated log; five follow a minute apart.
constexpr uint32_t kFirst = kTq205Epoch + 1000 * 60;

// Channel T (0.1 °C) with its low alarm at 10.0 and RH; T 12.0, 9.0, 8.0,
// 11.0, 11.5 with RH beside.
class Tq205SimSite {
public:
    // Fatal failures through gtest.
    void Start();
    void Stop();

    UsbBus bus;
    SimTq205 sim;
    SimLine line;
    TempFolder folder;
    qvxc_site_t site{};
    qvxc_device_t ghost_context{};
    std::unique_ptr<CDeviceTQ205> device;
    std::unique_ptr<CDeviceTQ205> ghost;
};
