// What the simulated USB recorders share: request frames that arrive cut
// into 64-byte reports (0x3F, the count of frame bytes, up to 62 of them)
// and answers sent back the same way. Frame layouts stay the model's own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "sim/sim_line.h"

class SimReportFrames {
public:
    // Whether a frame that says it is length bytes long (bytes 2 and 3, low
    // first) can be one of the model's; the first four bytes are in head.
    using Plausible = std::function<bool(const uint8_t *head, uint32_t length)>;
    using Take = std::function<void(const uint8_t *frame, uint32_t length)>;
    // Takes bytes the driver wrote and hands each complete frame to take;
    // an implausible frame is dropped, and so is a report without 0x3F.
    void Feed(const uint8_t *data, size_t size, const Plausible &plausible, const Take &take);

private:
    std::vector<uint8_t> reports_;  // bytes of an incomplete report
    std::vector<uint8_t> frame_;    // frame bytes gathered so far
};

// Sends the frame in whole reports, the unused rest of the last one 0.
void SimSendReports(SimLine &line, const uint8_t *frame, uint32_t length);
