// The TQ211 reader with a memory chip in it: the ZI-211 reader handshake
// (first or alternative command set), READ_PAGE, WRITE_BYTE (0x00-0x7F)
// and CLEAR_MEMORY on the chip's 8 KiB address space.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "sim/sim_line.h"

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

private:
    void Byte(std::vector<uint8_t> &out, uint8_t b);

    mutable std::mutex mutex_;
    std::vector<uint8_t> mem_;
    std::vector<uint8_t> pending_;
    uint16_t id_ = 0x2110;
    bool alternative_only_ = false;
    bool wrong_ = false;
    uint32_t page_reads_ = 0;
};
