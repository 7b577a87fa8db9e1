#include "sim/sim_bsl430.h"

#include <algorithm>
#include <cstring>

#include "common/crc16.h"

namespace {

constexpr uint32_t kRamStart = 0x2400, kRamEnd = 0x4400;
constexpr uint32_t kInfoStart = 0x1800, kInfoEnd = 0x1A00, kInfoSegment = 128;
constexpr uint32_t kMainStart = 0x4400, kMainEnd = SimBsl430::kMemory, kMainSegment = 512;
constexpr uint32_t kWatchdog = 0x0120;

// Status bytes of a message answer.
constexpr uint8_t kOk = 0x00, kFlashFail = 0x02, kLocked = 0x04, kBadPassword = 0x05, kUnknown = 0x07;

uint32_t address_of(const uint8_t *core) { return core[1] | (core[2] << 8) | (core[3] << 16); }

}  // namespace

SimBsl430::SimBsl430() : memory(kMemory, 0xFF) {}

void SimBsl430::EnterBsl() {
    std::lock_guard<std::mutex> guard(mutex_);
    mode = kFlashBsl;
    unlocked = false;
}

bool SimBsl430::InFlash(uint32_t address) const {
    return (address >= kInfoStart && address < kInfoEnd) || (address >= kMainStart && address < kMainEnd);
}

bool SimBsl430::Writable(uint32_t address) const {
    return InFlash(address) || (address >= kRamStart && address < kRamEnd);
}

void SimBsl430::OnReceive(SimLine &line, const uint8_t *data, size_t size) {
    reports_.insert(reports_.end(), data, data + size);
    while (reports_.size() >= 64) {
        uint8_t n = reports_[1];
        if (reports_[0] == 0x3F && n >= 1 && n <= 62) Command(line, reports_.data() + 2, n);
        reports_.erase(reports_.begin(), reports_.begin() + 64);
    }
}

void SimBsl430::Message(SimLine &line, uint8_t status) {
    const uint8_t core[2] = {0x3B, status};
    Answer(line, core, 2);
}

void SimBsl430::Answer(SimLine &line, const uint8_t *core, uint32_t n) {
    uint8_t report[64] = {0x3F, static_cast<uint8_t>(n)};
    std::memcpy(report + 2, core, n);
    line.Send(report, sizeof report);
}

void SimBsl430::Command(SimLine &line, const uint8_t *core, uint32_t n) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (mode == kApplication) return;  // running the firmware: no BSL
    ++commands;
    uint8_t command = core[0];
    bool ram = mode == kRamBsl;
    bool addressed = n >= 4;
    uint32_t address = addressed ? address_of(core) : 0;
    // The flash BSL knows only what it needs to start the RAM BSL.
    if (!ram && command != 0x11 && command != 0x1B && command != 0x17) {
        Message(line, kUnknown);
        return;
    }
    switch (command) {
    case 0x11: {  // RX password: the interrupt-vector area
        if (n != 33) return Message(line, kUnknown);
        bool right = !refuse_passwords && std::equal(core + 1, core + 33, memory.begin() + 0xFFE0);
        if (!right) {
            wrong_passwords.push_back(commands);
            ++mass_erases;
            std::fill(memory.begin() + kMainStart, memory.begin() + kMainEnd, 0xFF);
            unlocked = false;
            return Message(line, kBadPassword);
        }
        unlocked = true;
        return Message(line, kOk);
    }
    case 0x10:    // RX data block
    case 0x1B: {  // the same without an answer
        bool fast = command == 0x1B;
        if (!addressed) return fast ? void() : Message(line, kUnknown);
        if (!unlocked) return fast ? void() : Message(line, kLocked);
        uint32_t count = n - 4;
        if (address == kWatchdog && count >= 2 && core[5] != 0x5A) {
            // A wrong watchdog password: the device resets into its firmware.
            ++resets;
            mode = kApplication;
            unlocked = false;
            return;
        }
        // A block reaching outside the memory is not written at all.
        for (uint32_t i = 0; i < count; ++i)
            if (!Writable(address + i)) return fast ? void() : Message(line, kFlashFail);
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t at = address + i;
            if (InFlash(at)) memory[at] &= core[4 + i];  // flash bits only clear
            else memory[at] = core[4 + i];
        }
        return fast ? void() : Message(line, kOk);
    }
    case 0x17:  // load PC: no answer
        if (!addressed || !unlocked) return;
        if (address == 0x2504) {
            mode = kRamBsl;
            unlocked = false;
        } else {
            mode = kApplication;
        }
        return;
    case 0x12: {  // erase segment
        if (!addressed) return Message(line, kUnknown);
        if (!unlocked) return Message(line, kLocked);
        if (erase_fails || !InFlash(address)) return Message(line, kFlashFail);
        uint32_t size = address < kInfoEnd ? kInfoSegment : kMainSegment;
        uint32_t base = address < kInfoEnd ? kInfoStart : kMainStart;
        uint32_t start = address - (address - base) % size;
        std::fill(memory.begin() + start, memory.begin() + start + size, 0xFF);
        erased.push_back(start);
        return Message(line, kOk);
    }
    case 0x15:  // mass erase
        if (!unlocked) return Message(line, kLocked);
        ++mass_erases;
        std::fill(memory.begin() + kMainStart, memory.begin() + kMainEnd, 0xFF);
        return Message(line, kOk);
    case 0x16: {  // CRC check
        if (n != 6) return Message(line, kUnknown);
        if (!unlocked) return Message(line, kLocked);
        uint32_t length = core[4] | (core[5] << 8);
        if (length == 0 || address + length > kMemory) return Message(line, kUnknown);
        uint16_t crc;
        crc16_init(&crc, 0xFFFF);
        for (uint32_t i = 0; i < length; ++i) crc16_ccitt_update(&crc, memory[address + i]);
        if (bad_crc > 0) {
            --bad_crc;
            ++crc;
        }
        const uint8_t answer[3] = {0x3A, static_cast<uint8_t>(crc), static_cast<uint8_t>(crc >> 8)};
        return Answer(line, answer, 3);
    }
    case 0x19: {  // TX BSL version: vendor, then the RAM BSL's own bytes
        uint8_t last = ram_version >= 0 ? static_cast<uint8_t>(ram_version) : memory[0x2503];
        const uint8_t answer[5] = {0x3A, 0x00, memory[0x2501], memory[0x2502], last};
        return Answer(line, answer, 5);
    }
    default:
        return Message(line, kUnknown);
    }
}
