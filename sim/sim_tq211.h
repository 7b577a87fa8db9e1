// The TQ211 reader with a memory chip in it: the ZI-211 reader handshake
// (first or alternative command set), READ_PAGE, WRITE_BYTE (0x00-0x7F)
// and CLEAR_MEMORY on the chip's 8 KiB address space.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "sim/sim_line.h"
#include "sim/sim_mission_chip.h"

class SimTq211 : public SimDevice {
public:
    SimTq211();
    void OnReceive(SimLine &line, const uint8_t *data, size_t size) override;

    void SetMemory(uint32_t address, const std::vector<uint8_t> &bytes);
    std::vector<uint8_t> Memory(uint32_t address, uint32_t length) const;
    // The reader knows only the alternative command set (ignores the first
    // set's probe), and its id.
    void SetReader(uint16_t id, bool alternative_only);
    void SetWrongAnswer(bool wrong);
    uint32_t PageReads() const;
    // The part's clock: set, moved on (the samples due are taken), or
    // following a clock of seconds since 1970 from now on.
    void SetTime(int64_t t);
    int64_t Time() const;
    void Advance(int64_t seconds);
    void FollowClock(std::function<int64_t()> clock);
    // Raw temperatures the mission's conversions read, in turn.
    void SetReadings(std::vector<uint8_t> readings);

private:
    void Byte(std::vector<uint8_t> &out, uint8_t b);
    void Catch() { chip_.Pass(ticks_.Elapsed()); }

    mutable std::mutex mutex_;
    std::vector<uint8_t> mem_;
    SimMissionChip chip_{mem_, 0, true};
    SimTicks ticks_;
    std::vector<uint8_t> pending_;
    uint16_t id_ = 0x2110;
    bool alternative_only_ = false;
    bool wrong_ = false;
    uint32_t page_reads_ = 0;
};
