// TQ414 logger on the simulator line: the TQ224's frames and memory with
// its own version head, a line that may echo each command without its
// length byte, and a wake byte (0x46) that must come before the frames.
// A mission started by the program logs humidity and temperature every
// hour into its blocks, with the hour counter of the dehumidifier.
#pragma once

#include "sim/sim_clock.h"
#include "sim/sim_tq224.h"

class SimTq414 : public SimTq224 {
public:
    static constexpr uint32_t kBlocks = 508;
    static constexpr uint32_t kSamplesPerBlock = 39;

    SimTq414();
    void SetEcho(bool echo) { echo_ = echo; }
    void SetNeedsWake(bool needs) { needs_wake_ = needs; }
    bool Awake() const { return awake_; }

protected:
    void Echo(SimLine &line, const std::vector<uint8_t> &frame) override;
    bool Gate(uint8_t b) override;
    void BeforeFrame(uint8_t type, bool write_mode) override;

private:
    bool Sample(int64_t t);

    std::atomic<bool> echo_{true};
    std::atomic<bool> needs_wake_{true};
    std::atomic<bool> awake_{false};
    // Under the base's lock.
    SimSchedule schedule_;
    bool new_mission_ = false;  // the next sample opens the mission's first block
};
