// A TQ-224 over a readout context of its own, for tests without a display:
// its status record is set directly, its requests are recorded instead of
// run, and its mission dialog is scripted.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "qvxcwin/devices/loggers/CDeviceTQ224.h"
#include "qvxcwin/devices/loggers/tests/logger_device_fixture.h"

using Tq224Sent = SentRequest;

class Tq224TestDevice : public RecordingDevice<CDeviceTQ224> {
public:
    explicit Tq224TestDevice(qvxc_device_t *context) : RecordingDevice(context, nullptr, k_tq224_device) {}
};

// A record in a memory state: 1 empty, 2 data kept, 3 recording.
inline Tq224Status Tq224Record(int state, uint32_t clock) {
    Tq224Status s;
    s.r.major = 1;
    s.r.build = 7;
    s.r.body.serial = 224;
    s.r.body.config.state_948[0] = state == 1;
    s.r.body.config.state_948[1] = state == 3;
    s.r.body.config.clock = clock;
    s.r.body.config.interval = 10;
    return s;
}
