// An MSP430F5xx USB bootstrap loader behind the libusb simulator: 64-byte
// HID reports (0x3F, length, core packet). Memory 0 to 0x243FF with RAM at
// 0x2400-0x43FF, information memory 0x1800-0x19FF (128-byte segments) and
// main flash 0x4400-0x243FF (512-byte segments); flash bits only clear
// when written. The flash BSL takes the password, fast data blocks and a
// load PC; a load PC of 0x2504 starts the RAM BSL (version from the bytes
// at 0x2500), which takes every command. A wrong password mass-erases the
// main flash.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "sim/sim_line.h"

class SimBsl430 : public SimDevice {
public:
    enum Mode { kFlashBsl, kRamBsl, kApplication };
    static constexpr uint32_t kMemory = 0x24400;

    SimBsl430();
    void OnReceive(SimLine &line, const uint8_t *data, size_t size) override;
    // Back in the flash BSL, locked (the application asked for an update).
    void EnterBsl();

    // State; guard with Lock() while the line runs.
    std::mutex &Lock() { return mutex_; }
    std::vector<uint8_t> memory;
    Mode mode = kFlashBsl;
    bool unlocked = false;
    uint32_t mass_erases = 0;
    uint32_t resets = 0;
    uint32_t commands = 0;               // core packets taken
    std::vector<uint32_t> erased;        // segment starts, in order
    std::vector<uint32_t> wrong_passwords;

    // Faults.
    bool refuse_passwords = false;       // every password is wrong
    uint32_t bad_crc = 0;                // the next CRC answers are off by one
    int32_t ram_version = -1;            // 0..0xFF: the RAM BSL's last version byte
    bool erase_fails = false;

private:
    void Command(SimLine &line, const uint8_t *core, uint32_t n);
    void Answer(SimLine &line, const uint8_t *core, uint32_t n);
    void Message(SimLine &line, uint8_t status);
    bool InFlash(uint32_t address) const;
    bool Writable(uint32_t address) const;
    std::mutex mutex_;
    std::vector<uint8_t> reports_;
};
