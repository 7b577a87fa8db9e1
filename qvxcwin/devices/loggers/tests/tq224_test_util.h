// A TQ-224 over a readout context of its own, for tests without a display:
// its status record is set directly, its requests are recorded instead of
// run, and its mission dialog is scripted.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "qvxcwin/app/CDialogConnectionProgress.h"
#include "qvxcwin/devices/loggers/CDeviceTQ224.h"

struct Tq224Sent {
    uint32_t code;
    unsigned caption;
    std::vector<uint8_t> input;  // as marshalled, or as filled at sending
};

class Tq224TestDevice : public CDeviceTQ224 {
public:
    explicit Tq224TestDevice(qvxc_device_t *context) : CDeviceTQ224(context, nullptr, k_tq224_device) {}
    bool RunRequest(const CommandRequest &c) override {
        Tq224Sent s{c.request->code, c.caption, {}};
        EXPECT_TRUE(RequestInputBytes(*c.request, s.input));
        if (c.input_at_send) c.input_at_send(s.input);
        sent.push_back(s);
        const bool ok = answers.empty() || answers.front();
        if (!answers.empty()) answers.erase(answers.begin());
        return ok;
    }
    std::vector<uint32_t> Codes() const {
        std::vector<uint32_t> codes;
        for (const Tq224Sent &s : sent) codes.push_back(s.code);
        return codes;
    }
    std::vector<Tq224Sent> sent;
    std::vector<bool> answers;  // per request; true when none left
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

inline void SetTq224Record(qvxc_device_t &context, const Tq224Status &s) {
    qvxc_device_lock(&context);
    *static_cast<tq224_status_t *>(context.status) = s.r;
    qvxc_device_unlock(&context);
}
