// A meter simulated on a pseudo-terminal and the server library loaded
// in-process on a site of that one device, as the program runs it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "qvxcwin/app/tests/modal_dialog_helper.h"
#include "qvxcwin/client/qvxc.h"
#include "qvxcwin/devices/meters/CDeviceMeter.h"
#include "qvxcwin/testing/TempFolder.h"
#include "sim/sim_line.h"

// A TQ-251 log memory of one block of two pressure samples, 1013.2 and
// 1013.3 hPa.
std::vector<uint8_t> Tq251PressureImage();

class MeterSimSite {
public:
    // The simulator as device "miernik" of kind type on site "lab", until
    // the meter communicates with data in its memory. Fatal failures
    // through gtest.
    void Start(SimDevice &sim, const char *type, const MeterModel &model);
    void Stop();

    SimLine line;
    TempFolder folder;
    qvxc_site_t site{};
    std::unique_ptr<CDeviceMeter> device;
};
