// A device model whose requests are recorded instead of run: what each
// carried and when, and a scripted result per request.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "qvxcwin/devices/framework/CDeviceGeneric.h"
#include "qvxcwin/app/CDialogConnectionProgress.h"

struct SentRequest {
    uint32_t code;
    unsigned caption;
    std::vector<uint8_t> input;  // as marshalled, or as filled at sending
    int delay_ms = 0;            // the wait before the request goes out
};

template <typename Device>
class RecordingDevice : public Device {
public:
    using Device::Device;
    bool RunRequest(const CommandRequest &c) override {
        SentRequest s{c.request->code, c.caption, {}, c.start_delay_ms};
        EXPECT_TRUE(RequestInputBytes(*c.request, s.input));
        if (on_send) on_send(s);
        if (c.input_at_send) c.input_at_send(s.input);
        sent.push_back(s);
        const bool ok = answers.empty() ? succeed : answers.front();
        if (!answers.empty()) answers.erase(answers.begin());
        return ok;
    }
    std::vector<uint32_t> Codes() const {
        std::vector<uint32_t> codes;
        for (const SentRequest &s : sent) codes.push_back(s.code);
        return codes;
    }
    std::vector<SentRequest> sent;
    std::vector<bool> answers;  // per request, in order
    bool succeed = true;        // once no answer is left
    // Sees each request before it is filled at sending.
    std::function<void(const SentRequest &)> on_send;
};
