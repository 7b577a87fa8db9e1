// Kapsel DS1921 temperature logger as a part on the simulated 1-Wire line:
// 8 KiB address space (general memory, registers, alarm records, histogram,
// log ring), scratchpad write/read/copy, read memory with CRC and clear
// memory; writing the sample rate starts a mission.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "sim/sim_mission_chip.h"
#include "sim/sim_onewire.h"

class SimDs1921 : public SimOneWirePart {
public:
    SimDs1921();
    void Reset() override;
    uint8_t Touch(uint8_t written) override;

    // Memory as the part holds it; safe from any thread.
    void SetMemory(uint32_t address, const std::vector<uint8_t> &bytes);
    std::vector<uint8_t> Memory(uint32_t address, uint32_t length) const;
    // A copy of the scratchpad to this address is not confirmed and not done.
    void FailCopyAt(int32_t address);
    // Bytes of a log page read that are corrupted (a wrong CRC).
    void CorruptReads(uint32_t count);
    uint32_t PagesRead() const;
    // The part's clock: set, moved on (the samples due are taken), or
    // following a clock of seconds since 1970 from now on.
    void SetTime(int64_t t);
    int64_t Time() const;
    void Advance(int64_t seconds);
    void FollowClock(std::function<int64_t()> clock);
    // Raw temperatures the mission's conversions read, in turn.
    void SetReadings(std::vector<uint8_t> readings);

private:
    enum class Fn { function, write_ta, write_data, read_scratch, copy_ta, copy_done, read_ta,
                    read_data, done };
    uint8_t ReadNext();
    void Catch() { chip_.Pass(ticks_.Elapsed()); }

    mutable std::mutex mutex_;
    std::vector<uint8_t> mem_;
    SimMissionChip chip_{mem_, 0x200, false};
    SimTicks ticks_;
    uint8_t scratch_[32] = {};
    uint16_t ta_ = 0;
    uint8_t es_ = 0;
    Fn fn_ = Fn::function;
    uint32_t index_ = 0;
    uint8_t got_[3] = {};
    std::vector<uint8_t> queue_;
    uint32_t read_pos_ = 0;
    uint16_t crc_ = 0;
    uint32_t crc_bytes_ = 0;  // CRC bytes of this page sent
    int32_t fail_copy_ = -1;
    uint32_t corrupt_ = 0;
    uint32_t pages_read_ = 0;
    bool alternate_ = false;
};
