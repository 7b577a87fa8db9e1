/*
 * Simulates a logger with a working memory (ram_) and a non-volatile memory (nv_) that holds
 * configuration and log. OnReceive collects and checks frames, Frame advances the clock through
 * Tick and then serves the request, and Answer frames the reply. Clock, write position and state
 * bits live in ram_ itself, so memory writes over the line act on them directly. Writing, erasing,
 * starting and stopping need a type 1 frame just before them. The private methods rely on mutex_
 * being held by the caller.
 */
#include "sim/sim_tq224.h"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace {

// The start value is the end byte 0x0D, which is not yet in the bytes given. The result brings the
// whole frame to 0 modulo 256: for 00 03 02 the sum is 0x12, so the checksum is 0xEE.
uint8_t checksum(const std::vector<uint8_t> &bytes) {
    uint8_t sum = 0x0D;
    for (uint8_t b : bytes) sum = static_cast<uint8_t>(sum + b);
    return static_cast<uint8_t>(-sum);
}

constexpr uint32_t kRamSize = 4352;

// Configuration bytes the working memory keeps a copy of, from 1152.
constexpr uint32_t k_config_copy = 26;

// Working memory: measured temperatures, input states, alarm flags, state
// bits, the configuration's copy and the log's write position.
constexpr uint32_t kValues = 904, kInputs = 930, kAlarms = 954, kState = 948, kConfig = 1152,
                   kWriteAddress = 1038, kWriteCount = 1040;
constexpr uint8_t kEmpty = 0x01, kRunning = 0x06;  // running: recording or pending
// The log: 508 blocks of 128 bytes from 512, samples in bytes 5-124.
constexpr uint32_t kLogFirst = 512, kBlockSize = 128, kBlocks = 508, kSampleRoom = 120;

// The number of channels a half of configuration byte 3 measures: a run of
// set bits from its bit 0.
uint32_t run_of(uint32_t half) {
    // Stops at the first clear bit: 1011 in binary gives 2, and the channel of bit 3 is not
    // counted.
    uint32_t n = 0;
    while (n < 4 && (half >> n & 1)) ++n;
    return n;
}

}  // namespace

// Clears a block and writes its five-byte start time; the block needs room for at least these. Bit
// 7 of the year byte marks the block as in use, which LogSample tests, and bit 7 of the month byte
// marks a mission's first block: May 2024 in a new mission begins 98 85.
void SimTq224BeginBlock(uint8_t *block, size_t size, int64_t t, bool new_mission) {
    const struct tm f = sim_fields(t);
    std::fill(block, block + size, 0);
    block[0] = static_cast<uint8_t>(0x80 | (f.tm_year - 100));
    block[1] = static_cast<uint8_t>((f.tm_mon + 1) | (new_mission ? 0x80 : 0));
    block[2] = static_cast<uint8_t>(f.tm_mday);
    block[3] = static_cast<uint8_t>(f.tm_hour);
    block[4] = static_cast<uint8_t>(f.tm_min);
}

SimTq224::SimTq224() : ram_(kRamSize, 0), nv_(65536, 0xFF) {
    // An empty log memory and a blank configuration.
    std::fill(nv_.begin(), nv_.begin() + 512, 0);
    // Bytes 256-511 are blank at 0xFF. The log from 512 is zero, so bit 7 of a block's first byte
    // is clear and the block counts as unused.
    std::fill(nv_.begin() + 256, nv_.begin() + 512, 0xFF);
    std::fill(nv_.begin() + 512, nv_.end(), 0);
    // The serial number, low byte first as in SetSerial: 0x3039 is 12345.
    ram_[4096] = 0x39;
    ram_[4097] = 0x30;
}

void SimTq224::SetVersion(uint8_t build, uint8_t minor, uint8_t major) {
    std::lock_guard<std::mutex> lock(mutex_);
    version_[0] = build;
    version_[1] = minor;
    version_[2] = major;
}

void SimTq224::SetHead(uint8_t h0, uint8_t h1, uint8_t h2) {
    std::lock_guard<std::mutex> lock(mutex_);
    head_[0] = h0;
    head_[1] = h1;
    head_[2] = h2;
}

void SimTq224::SetFaults(const SimTq224Faults &faults) {
    std::lock_guard<std::mutex> lock(mutex_);
    faults_ = faults;
}

void SimTq224::SetRam(uint32_t address, const std::vector<uint8_t> &bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Bytes that would go past the end of the memory are dropped.
    for (size_t i = 0; i < bytes.size() && address + i < ram_.size(); ++i) ram_[address + i] = bytes[i];
}

std::vector<uint8_t> SimTq224::Ram(uint32_t address, uint32_t count) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<uint8_t> out;
    for (uint32_t i = 0; i < count && address + i < ram_.size(); ++i) out.push_back(ram_[address + i]);
    return out;
}

void SimTq224::SetNv(uint32_t address, const std::vector<uint8_t> &bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = 0; i < bytes.size() && address + i < nv_.size(); ++i) nv_[address + i] = bytes[i];
}

std::vector<uint8_t> SimTq224::Nv(uint32_t address, uint32_t count) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<uint8_t> out;
    for (uint32_t i = 0; i < count && address + i < nv_.size(); ++i) out.push_back(nv_[address + i]);
    return out;
}

void SimTq224::SetSerial(uint16_t serial) {
    std::lock_guard<std::mutex> lock(mutex_);
    ram_[4096] = static_cast<uint8_t>(serial & 0xFF);
    ram_[4097] = static_cast<uint8_t>(serial >> 8);
}

void SimTq224::SetStopAnswerSize(uint32_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_answer_size_ = size;
}

// Takes no lock here because SetRam takes it; locking mutex_ twice in one thread would hang.
void SimTq224::SetLocalClock(int64_t t) {
    const time_t tt = static_cast<time_t>(t);
    struct tm f = {};
    localtime_r(&tt, &f);
    SetRam(1030, {static_cast<uint8_t>(f.tm_sec), static_cast<uint8_t>(f.tm_min), static_cast<uint8_t>(f.tm_hour),
                  static_cast<uint8_t>(f.tm_mday), static_cast<uint8_t>(f.tm_mon + 1),
                  static_cast<uint8_t>(f.tm_year - 100)});
}

void SimTq224::FollowClock(std::function<int64_t()> clock) {
    std::lock_guard<std::mutex> lock(mutex_);
    ticks_.Follow(std::move(clock));
}

// The clock's local fields (second, minute, hour, day, month, year - 2000)
// counted as seconds of a calendar; -1 for fields that are no date.
int64_t SimTq224::ClockNow() const {
    const uint8_t *c = ram_.data() + 1030;
    return sim_calendar(2000 + c[5], c[4], c[3], c[2], c[1], c[0]);
}

void SimTq224::Tick() {
    // Taken before the date check, so time that passes while the fields are no date is not made up
    // later.
    const int64_t elapsed = ticks_.Elapsed();
    if (elapsed == 0) return;
    // Fields that are no date stand still.
    uint8_t *c = ram_.data() + 1030;
    const int64_t t = ClockNow();
    if (t < 0) return;
    const struct tm f = sim_fields(t + elapsed);
    c[0] = static_cast<uint8_t>(f.tm_sec);
    c[1] = static_cast<uint8_t>(f.tm_min);
    c[2] = static_cast<uint8_t>(f.tm_hour);
    c[3] = static_cast<uint8_t>(f.tm_mday);
    c[4] = static_cast<uint8_t>(f.tm_mon + 1);
    c[5] = static_cast<uint8_t>(f.tm_year - 100);
    // Runs after the clock fields are stored; samples that fell due since the last frame are
    // logged with their own times.
    mission_.Run(t + elapsed, [this](int64_t at) { return LogSample(at); });
}

// Missions are logged here only for this head; with another one StartMission leaves the schedule
// stopped.
bool SimTq224::LogsTq224Layout() const { return head_[0] == 0x05 && head_[1] == 0x03 && head_[2] == 0x00; }

// The first sample at the next whole minute, or with start synchronisation
// at the next whole interval of the clock.
void SimTq224::StartMission(int64_t now) {
    mission_.Stop();
    if (!LogsTq224Layout() || now < 0) return;
    // The interval is configuration byte 0 in minutes, with 0 taken as 1.
    const int64_t interval = 60 * static_cast<int64_t>(ram_[kConfig] != 0 ? ram_[kConfig] : 1);
    const bool sync = (ram_[kConfig + 6] & 0x04) != 0;
    // With synchronisation and a 600 s interval, 1000 gives (1 + 1) * 600 = 1200, and 1200 itself
    // gives 1800, so the first sample lies after now.
    const int64_t first = sync ? (now / interval + 1) * interval : SimSchedule::WholeMinute(now + 1);
    mission_.Start(first, interval);
    new_mission_ = true;
}

// One sample into the block being written: the measured temperatures in
// pairs of 12-bit raw values, then the input states; the mission's first
// sample, and a sample that no longer fits, open the next block. The
// alarm flags follow the enabled channels' thresholds and inputs.
bool SimTq224::LogSample(int64_t t) {
    const uint8_t *config = ram_.data() + kConfig;
    const uint32_t temps = run_of(config[3] & 0x0F), inputs = run_of(config[3] >> 4);
    // A pair of temperatures takes 3 bytes, a single one left over 2, and an input 1. Three
    // temperatures and one input need 3 + 2 + 1 = 6 bytes, so 20 samples fit in a block.
    const uint32_t bytes = temps / 2 * 3 + temps % 2 * 2 + inputs;
    // With no channel enabled nothing is stored, but the schedule goes on.
    if (bytes == 0) return true;
    uint32_t address = ram_[kWriteAddress] | ram_[kWriteAddress + 1] << 8;
    uint32_t count = ram_[kWriteCount];
    // The write position comes from working memory, which a program can overwrite, so an address
    // outside the log falls back to the first block.
    if (address < kLogFirst || address >= kLogFirst + kBlocks * kBlockSize) address = kLogFirst;
    const bool in_use = (nv_[address] & 0x80) != 0;
    if (in_use && (new_mission_ || (count + 1) * bytes > kSampleRoom)) {
        // Counted from 1, so it is also the index of the next block: 512 gives 1 and leads to 640,
        // while 65408 gives 508, which wraps to 512 if rollover is on.
        const uint32_t block = (address - kLogFirst) / kBlockSize + 1;
        if (block == kBlocks && !(config[6] & 0x01)) {
            // Full without rollover: the mission ends.
            ram_[kState] = static_cast<uint8_t>(ram_[kState] & ~kRunning);
            return false;
        }
        address = kLogFirst + block % kBlocks * kBlockSize;
        count = 0;
    } else if (!in_use) {
        // A count left over from before does not apply to an unused block.
        count = 0;
    }
    uint8_t *b = nv_.data() + address;
    if (count == 0) {
        // Clearing the block first also removes samples from an earlier round of the ring.
        SimTq224BeginBlock(b, kBlockSize, t, new_mission_);
        new_mission_ = false;
    }
    // Firmware after 1.00.07 offsets its raw temperatures by 1010.
    const int offset = version_[2] * 10000 + version_[1] * 100 + version_[0] > 10007 ? 1010 : 2010;
    uint8_t alarms = 0;
    // Samples lie one after another behind the five-byte header.
    uint8_t *p = b + 5 + count * bytes;
    for (uint32_t i = 0; i < temps; ++i) {
        const int v = static_cast<int16_t>(ram_[kValues + 2 * i] | ram_[kValues + 2 * i + 1] << 8);
        const int lower = static_cast<int16_t>(config[10 + 4 * i] | config[11 + 4 * i] << 8);
        const int upper = static_cast<int16_t>(config[12 + 4 * i] | config[13 + 4 * i] << 8);
        // A value equal to a limit raises no alarm; only channels enabled in configuration byte 5
        // are compared.
        if ((config[5] >> i & 1) && (v < lower || v > upper)) alarms = static_cast<uint8_t>(alarms | 1u << i);
        const uint32_t raw = static_cast<uint32_t>(v + offset) & 0x0FFF;
        uint8_t *q = p + i / 2 * 3;
        // Two 12-bit values share the middle byte, the even channel in its low half and the odd
        // one in its high half: 0x4C9 and 0x7D0 are stored as C9 74 D0. Masking keeps the other
        // half intact.
        if (i % 2 == 0) {
            q[0] = static_cast<uint8_t>(raw & 0xFF);
            q[1] = static_cast<uint8_t>((q[1] & 0xF0) | raw >> 8);
        } else {
            q[2] = static_cast<uint8_t>(raw & 0xFF);
            q[1] = static_cast<uint8_t>((q[1] & 0x0F) | (raw >> 8) << 4);
        }
    }
    for (uint32_t i = 0; i < inputs; ++i) {
        const bool on = (ram_[kInputs] >> (4 + i) & 1) != 0;
        if ((config[5] >> (4 + i) & 1) && on) alarms = static_cast<uint8_t>(alarms | 1u << (4 + i));
        p[temps / 2 * 3 + temps % 2 * 2 + i] = on ? 1 : 0;
    }
    // Replaces the earlier flags, so an alarm disappears with the first sample that is back within
    // limits.
    ram_[kAlarms] = alarms;
    ++count;
    // The sample count is kept in three copies at the block's end, outside the room for samples.
    b[125] = b[126] = b[127] = static_cast<uint8_t>(count);
    // The position stays on the current block; the next sample decides whether to move on.
    ram_[kWriteAddress] = static_cast<uint8_t>(address & 0xFF);
    ram_[kWriteAddress + 1] = static_cast<uint8_t>(address >> 8);
    ram_[kWriteCount] = static_cast<uint8_t>(count);
    ram_[kState] = static_cast<uint8_t>(ram_[kState] & ~kEmpty);
    return true;
}

bool SimTq224::Running() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return (ram_[948] & 0x02) != 0;
}

// Counts frames that passed the checks, including those left unanswered.
uint32_t SimTq224::FramesOfType(uint8_t type) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return type_count_[type];
}

void SimTq224::OnReceive(SimLine &line, const uint8_t *data, size_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = 0; i < size; ++i) {
        uint8_t b = data[i];
        if (frame_.empty()) {
            // Between frames a byte goes to Gate first; one that it takes, or one other than the
            // start byte 0x00, begins no frame.
            if (Gate(b) || b != 0x00) continue;
            frame_.push_back(b);
            continue;
        }
        frame_.push_back(b);
        if (frame_.size() < 2) continue;
        // The length byte counts what follows it: type, data, checksum and end byte. It is
        // therefore at least 3, and the whole frame is 2 longer.
        const size_t want = static_cast<size_t>(frame_[1]) + 2;
        if (frame_[1] < 3) {
            frame_.clear();
            continue;
        }
        if (frame_.size() < want) continue;
        std::vector<uint8_t> f;
        // Moves the frame out, which leaves frame_ empty for the next one whether or not this one
        // passes the checks.
        f.swap(frame_);
        if (f.back() != 0x0D) continue;
        uint8_t sum = 0;
        for (uint8_t v : f) sum = static_cast<uint8_t>(sum + v);
        if (sum != 0) continue;  // a broken frame is not answered
        Echo(line, f);
        // Start, length, type, checksum and end byte are the 5 bytes that are not data.
        Frame(line, f[2], f.data() + 3, f.size() - 5);
    }
}

void SimTq224::Answer(SimLine &line, uint8_t type, const std::vector<uint8_t> &data) {
    std::vector<uint8_t> out;
    if (sim_take(faults_.noise)) out.assign(10, 0x55);
    std::vector<uint8_t> body = data;
    // The extra byte is added before length and checksum are formed, so the frame is valid in
    // itself and just its data is too long.
    if (sim_take(faults_.wrong_size)) body.push_back(0);
    std::vector<uint8_t> frame = {0x00, static_cast<uint8_t>(body.size() + 3), type};
    frame.insert(frame.end(), body.begin(), body.end());
    uint8_t sum = checksum(frame);
    if (sim_take(faults_.bad_checksum)) sum = static_cast<uint8_t>(sum + 1);
    frame.push_back(sum);
    frame.push_back(0x0D);
    out.insert(out.end(), frame.begin(), frame.end());
    line.Send(out.data(), out.size());
}

void SimTq224::Frame(SimLine &line, uint8_t type, const uint8_t *data, size_t size) {
    ++type_count_[type];
    // The clock and log advance even for a request that the next step leaves unanswered; that
    // request itself then has no effect.
    Tick();
    if (sim_take(faults_.silent)) return;
    BeforeFrame(type, write_mode_);
    const uint32_t address = size >= 2 ? static_cast<uint32_t>(data[0] | data[1] << 8) : 0;
    const uint32_t count = size >= 3 ? data[2] : 0;
    const bool was_write_mode = write_mode_;
    // Write mode lasts for one request: a frame of another type ends it, even a read, so each
    // write needs its own type 1 before it.
    if (type != 1) write_mode_ = false;
    switch (type) {
    case 1:
        write_mode_ = true;
        Answer(line, type, {});
        return;
    case 2:
        Answer(line, type, {head_[0], head_[1], head_[2], version_[0], version_[1], version_[2]});
        return;
    case 3:
    case 7: {
        // The data must be exactly as long as its count byte says; otherwise, or without write
        // mode, nothing is written and no answer goes out.
        if (size < 3 || size != count + 3 || !was_write_mode) return;
        std::vector<uint8_t> &space = type == 3 ? ram_ : nv_;
        for (uint32_t i = 0; i < count && address + i < space.size(); ++i) space[address + i] = data[3 + i];
        // The working memory keeps the logger's copy of configuration
        // bytes 0-25.
        if (type == 7)
            for (uint32_t i = 0; i < count && address + i < k_config_copy; ++i) ram_[1152 + address + i] = data[3 + i];
        // The acknowledgement repeats address and count without the data.
        Answer(line, type, {data[0], data[1], data[2]});
        return;
    }
    case 4:
    case 6: {
        // Reading needs no write mode. The answer starts with address and count, and places past
        // the end of the memory read as 0.
        if (size != 3) return;
        const std::vector<uint8_t> &space = type == 4 ? ram_ : nv_;
        std::vector<uint8_t> out = {data[0], data[1], data[2]};
        for (uint32_t i = 0; i < count; ++i)
            out.push_back(address + i < space.size() ? space[address + i] : 0);
        Answer(line, type, out);
        return;
    }
    case 9:
        if (!was_write_mode) return;
        // Erases the log alone; the configuration below 512 stays. The write position goes back to
        // 0x0200 = 512 with a count of 0.
        std::fill(nv_.begin() + 512, nv_.end(), 0);
        ram_[1038] = 0x00;
        ram_[1039] = 0x02;
        ram_[1040] = 0;
        mission_.Stop();
        ram_[kState] = static_cast<uint8_t>(ram_[kState] | kEmpty);
        Answer(line, type, {});
        return;
    case 11:
        if (!was_write_mode) return;
        ram_[948] = static_cast<uint8_t>(ram_[948] | 0x02);
        // Tick has already run for this frame, so the start is reckoned from the current time.
        // Fields that are no date give -1, and no schedule starts.
        StartMission(ClockNow());
        Answer(line, type, {});
        return;
    case 13: {
        if (!was_write_mode) return;
        // Clears both running bits; samples already in the log stay.
        ram_[948] = static_cast<uint8_t>(ram_[948] & ~0x06);
        mission_.Stop();
        Answer(line, type, std::vector<uint8_t>(stop_answer_size_, 0));
        return;
    }
    default:
        return;
    }
}
