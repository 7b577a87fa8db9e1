// A ZO-421V over a readout context of its own, for tests without a display:
// its status record is set directly and its requests are recorded instead
// of run.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "qvxcwin/devices/loggers/CDeviceTQ421A.h"
#include "qvxcwin/devices/loggers/tests/logger_device_fixture.h"

using Tq421aSent = SentRequest;

class Tq421aTestDevice : public RecordingDevice<CDeviceTQ421A> {
public:
    explicit Tq421aTestDevice(qvxc_device_t *context) : RecordingDevice(context, nullptr, k_tq421a_device) {}
};

// A record in a memory state: 1 empty, 2 data kept, 3 recording.
inline Tq421aStatus Tq421aRecord(int state, uint32_t clock) {
    Tq421aStatus s;
    s.r.head.version[0] = 3;
    s.r.head.version[2] = 1;
    s.r.device_time = clock;
    s.r.config.serial = 421;
    s.r.config.interval_min = 5;
    s.r.config.type_a = 9;
    s.r.config.type_b = 40;
    s.r.config.state[kTq421aRecording] = state == 3;
    s.r.config.state[kTq421aMemoryEmpty] = state == 1;
    return s;
}
