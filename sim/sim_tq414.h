// TQ414 logger on the simulator line: the TQ224's frames and memory with
// its own version head, a line that may echo each command without its
// length byte, and a wake byte (0x46) that must come before the frames.
#pragma once

#include "sim/sim_tq224.h"

class SimTq414 : public SimTq224 {
public:
    SimTq414();
    void SetEcho(bool echo) { echo_ = echo; }
    void SetNeedsWake(bool needs) { needs_wake_ = needs; }
    bool Awake() const { return awake_; }

protected:
    void Echo(SimLine &line, const std::vector<uint8_t> &frame) override;
    bool Gate(uint8_t b) override;

private:
    std::atomic<bool> echo_{true};
    std::atomic<bool> needs_wake_{true};
    std::atomic<bool> awake_{false};
};
