#include "sim/sim_tq414.h"

#include <algorithm>

namespace {

// Working memory: measured humidity and temperature, the dehumidifier's
// bit, its hour counter, the state bits, the clock fields and the log's
// write position.
constexpr uint32_t kHumidity = 904, kTemperature = 906, kDehumidifier = 911, kCounter = 912, kState = 948,
                   kClock = 1030, kWriteAddress = 1038, kWriteCount = 1040;
constexpr uint8_t kMemoryEmpty = 0x01, kDehumidifierOn = 0x04;
constexpr uint32_t kLogFirst = 512, kBlockSize = 128, kSamplesAt = 8;

uint32_t get24(const uint8_t *p) { return p[0] | p[1] << 8 | static_cast<uint32_t>(p[2]) << 16; }
void put24(uint8_t *p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
}

}  // namespace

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

// The samples due by the clock are logged first; then a start (type 11)
// begins a mission whose first sample comes at the next whole minute, a
// stop (13) ends it and a clear (9) leaves the memory empty.
void SimTq414::BeforeFrame(uint8_t type, bool write_mode) {
    std::vector<uint8_t> &ram = WorkingMemory();
    const uint8_t *c = ram.data() + kClock;
    // The clock's local fields, counted as seconds of a calendar.
    const int64_t now = sim_calendar(2000 + c[5], c[4], c[3], c[2], c[1], c[0]);
    if (now >= 0) schedule_.Run(now, [this](int64_t t) { return Sample(t); });
    if (!write_mode) return;
    switch (type) {
    case 11:
        if (now < 0) break;
        schedule_.Start(now - now % 60 + 60, 3600);
        new_mission_ = true;
        break;
    case 13:
        schedule_.Stop();
        break;
    case 9:
        schedule_.Stop();
        ram[kState] = static_cast<uint8_t>(ram[kState] | kMemoryEmpty);
        break;
    default:
        break;
    }
}

// One hourly sample into the block being written; a full block, or the
// mission's first sample, opens the next block (the last one wraps to the
// first, over the oldest data). Each sample with the dehumidifier on adds
// an hour to its counter.
bool SimTq414::Sample(int64_t t) {
    std::vector<uint8_t> &ram = WorkingMemory();
    std::vector<uint8_t> &nv = NvMemory();
    uint32_t address = ram[kWriteAddress] | ram[kWriteAddress + 1] << 8;
    uint32_t count = ram[kWriteCount];
    if (address < kLogFirst || address >= kLogFirst + kBlocks * kBlockSize) address = kLogFirst;
    const bool in_use = (nv[address] & 0x80) != 0;
    if (in_use && (new_mission_ || count >= kSamplesPerBlock)) {
        address = kLogFirst + ((address - kLogFirst) / kBlockSize + 1) % kBlocks * kBlockSize;
        count = 0;
    } else if (!in_use) {
        count = 0;
    }
    uint8_t *b = nv.data() + address;
    uint32_t counter = get24(ram.data() + kCounter);
    if (count == 0) {
        SimTq224BeginBlock(b, kBlockSize, t, new_mission_);
        put24(b + 5, counter);
        new_mission_ = false;
    }
    const int humidity = static_cast<int16_t>(ram[kHumidity] | ram[kHumidity + 1] << 8);
    const int temperature = static_cast<int16_t>(ram[kTemperature] | ram[kTemperature + 1] << 8) + 2010;
    const bool running = (ram[kDehumidifier] & kDehumidifierOn) != 0;
    uint8_t *p = b + kSamplesAt + 3 * count;
    p[0] = static_cast<uint8_t>(humidity & 0xFF);
    p[1] = static_cast<uint8_t>((humidity >> 8 & 0x07) | (running ? 0x08 : 0) | (temperature >> 8 & 0x0F) << 4);
    p[2] = static_cast<uint8_t>(temperature & 0xFF);
    if (running) put24(ram.data() + kCounter, counter + 1);
    ++count;
    b[125] = b[126] = b[127] = static_cast<uint8_t>(count);
    ram[kWriteAddress] = static_cast<uint8_t>(address & 0xFF);
    ram[kWriteAddress + 1] = static_cast<uint8_t>(address >> 8);
    ram[kWriteCount] = static_cast<uint8_t>(count);
    ram[kState] = static_cast<uint8_t>(ram[kState] & ~kMemoryEmpty);
    return true;
}
