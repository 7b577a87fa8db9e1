// A logger over a readout context of its own whose requests are recorded
// instead of run: what each carried, and a scripted result per request.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "qvxcwin/app/CDialogConnectionProgress.h"

struct LoggerSent {
    uint32_t code;
    unsigned caption;
    std::vector<uint8_t> input;  // as marshalled, or as filled at sending
};

template <typename Device>
class RecordingLogger : public Device {
public:
    using Device::Device;
    bool RunRequest(const CommandRequest &c) override {
        LoggerSent s{c.request->code, c.caption, {}};
        EXPECT_TRUE(RequestInputBytes(*c.request, s.input));
        if (c.input_at_send) c.input_at_send(s.input);
        sent.push_back(s);
        const bool ok = answers.empty() || answers.front();
        if (!answers.empty()) answers.erase(answers.begin());
        return ok;
    }
    std::vector<uint32_t> Codes() const {
        std::vector<uint32_t> codes;
        for (const LoggerSent &s : sent) codes.push_back(s.code);
        return codes;
    }
    std::vector<LoggerSent> sent;
    std::vector<bool> answers;  // per request; true when none left
};
