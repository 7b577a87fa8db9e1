#include "sim/sim_usb_report.h"

#include <cstring>

void SimReportFrames::Feed(const uint8_t *data, size_t size, const Plausible &plausible,
                           const Take &take) {
    reports_.insert(reports_.end(), data, data + size);
    while (reports_.size() >= 64) {
        uint8_t count = reports_[1];
        if (reports_[0] == 0x3F && count <= 62)
            frame_.insert(frame_.end(), reports_.begin() + 2, reports_.begin() + 2 + count);
        reports_.erase(reports_.begin(), reports_.begin() + 64);
        if (frame_.size() >= 4) {
            uint32_t length = frame_[2] | (frame_[3] << 8);
            if (!plausible(frame_.data(), length)) {
                frame_.clear();
            } else if (frame_.size() >= length) {
                take(frame_.data(), length);
                frame_.clear();
            }
        }
    }
}

void SimSendReports(SimLine &line, const uint8_t *frame, uint32_t length) {
    for (uint32_t start = 0; start < length; start += 62) {
        uint8_t report[64] = {};
        uint32_t count = length - start < 62 ? length - start : 62;
        report[0] = 0x3F;
        report[1] = static_cast<uint8_t>(count);
        std::memcpy(report + 2, frame + start, count);
        line.Send(report, sizeof(report));
    }
}
