#include "sim/sim_tq414.h"

SimTq414::SimTq414() {
    head_[0] = 0x07;
    head_[1] = 0x02;
    head_[2] = 0x06;
    SetVersion(1, 0, 1);
}

void SimTq414::Echo(SimLine &line, const std::vector<uint8_t> &frame) {
    if (!echo_ || frame.size() < 2) return;
    std::vector<uint8_t> image;
    image.push_back(frame[0]);
    image.insert(image.end(), frame.begin() + 2, frame.end());
    line.Send(image.data(), image.size());
}

bool SimTq414::Gate(uint8_t b) {
    if (awake_) return false;
    if (b == 0x46) {
        awake_ = true;
        return true;
    }
    return needs_wake_;
}
