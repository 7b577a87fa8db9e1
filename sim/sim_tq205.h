// TQ205/TQ226 recorder behind the libusb simulator: takes 'U' '1' request
// frames in 64-byte reports and answers them from its state (status head
// answer, settings block, 128 log pages and the page being written).
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "sim/sim_line.h"

class SimTq205 : public SimDevice {
public:
    SimTq205();
    void OnReceive(SimLine &line, const uint8_t *data, size_t size) override;

    // State; guard with Lock() while the line runs.
    std::mutex &Lock() { return mutex_; }
    uint8_t head[71];           // QR 0 answer: byte 0 = 0, then A1 to A70
    uint8_t settings[128];      // W0 to W127, CRC in W126-127
    uint8_t pages[128][512];
    uint8_t current[512];
    uint32_t clock = 0;         // seconds since 2018 from the last QT
    std::vector<uint8_t> memory_commands;  // QM bytes in order
    uint32_t upgrade_requests = 0;
    uint32_t frames = 0;        // request frames taken

    // Faults on the next answers.
    uint32_t wrong_sequence = 0;
    uint32_t bad_crc = 0;
    uint32_t silent = 0;

private:
    void Answer(SimLine &line, const uint8_t *frame, uint32_t length);
    std::mutex mutex_;
    std::vector<uint8_t> reports_;  // bytes of an incomplete report
    std::vector<uint8_t> frame_;    // frame bytes gathered so far
};
