/*
 * Decodes CR-ended requests of nibble characters, carries them out on a 64 KiB memory image and
 * answers in the same form. OnReceive collects the bytes and passes a request with a right
 * checksum to Frame, which first takes the samples that are due, then handles the type and leaves
 * the framing to Answer. Samples are therefore taken only when such a request arrives. Sample
 * writes what Record builds into the block at log_address_ and keeps the state bytes in step.
 * Apart from the constructor the public methods lock mutex_; the private ones run with it held and
 * must not lock it again.
 */
#include "sim/sim_tq421a.h"

#include <algorithm>
#include <cstring>
#include <ctime>

// Zeroed log blocks have bit 0x80 of their first byte clear, which Sample reads as never written.
// The probe types in bytes 5 and 6 start as 0, a layout of one packed value each.
SimTq421a::SimTq421a() : memory_(65536, 0) { std::fill(memory_.begin() + 128, memory_.begin() + 384, 0xFF); }

void SimTq421a::SetFaults(const SimTq421aFaults &faults) {
    std::lock_guard<std::mutex> lock(mutex_);
    faults_ = faults;
}

void SimTq421a::SetVersion(uint8_t a, uint8_t b, uint8_t c) {
    std::lock_guard<std::mutex> lock(mutex_);
    version_[0] = a;
    version_[1] = b;
    version_[2] = c;
}

void SimTq421a::SetClock(int64_t t) {
    std::lock_guard<std::mutex> lock(mutex_);
    clock_.Set(t);
}

int64_t SimTq421a::Clock() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return clock_.Now();
}

void SimTq421a::FollowClock(std::function<int64_t()> clock) {
    std::lock_guard<std::mutex> lock(mutex_);
    clock_.Follow(std::move(clock));
}

void SimTq421a::SetValues(const int16_t a[8], const int16_t b[8]) {
    std::lock_guard<std::mutex> lock(mutex_);
    memcpy(values_, a, 16);
    memcpy(values_ + 8, b, 16);
}

// Setting the recording bit here makes Logging() true but starts no schedule; records come only
// after StartMission. An address that is no block start is replaced by the first block when the
// next record is written.
void SimTq421a::SetState(uint8_t byte0, uint8_t byte2, uint16_t log_address, uint8_t byte5) {
    std::lock_guard<std::mutex> lock(mutex_);
    state0_ = byte0;
    state2_ = byte2;
    log_address_ = log_address;
    state5_ = byte5;
}

void SimTq421a::SetMemory(uint32_t address, const std::vector<uint8_t> &bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = 0; i < bytes.size() && address + i < memory_.size(); ++i)
        memory_[address + i] = bytes[i];
}

std::vector<uint8_t> SimTq421a::Memory(uint32_t address, uint32_t length) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<uint8_t> out;
    for (uint32_t i = 0; i < length && address + i < memory_.size(); ++i)
        out.push_back(memory_[address + i]);
    return out;
}

void SimTq421a::SetLogBlock(uint32_t index, int year, int month, int day, int hour, int minute,
                            const std::vector<uint8_t> &records, uint8_t c125, uint8_t c126,
                            uint8_t c127) {
    std::lock_guard<std::mutex> lock(mutex_);
    uint8_t *b = memory_.data() + 384 + 128 * index;
    memset(b, 0, 128);
    b[0] = static_cast<uint8_t>(0x80 | (year - 2000));
    b[1] = static_cast<uint8_t>(month);
    b[2] = static_cast<uint8_t>(day);
    b[3] = static_cast<uint8_t>(hour);
    b[4] = static_cast<uint8_t>(minute);
    // At most 120 bytes of records fit between the 5 header bytes and the counts at 125; a shorter
    // list leaves zeros behind it.
    if (!records.empty()) memcpy(b + 5, records.data(), records.size() < 120 ? records.size() : 120);
    b[125] = c125;
    b[126] = c126;
    b[127] = c127;
}

// Tells the state as of the last handled request: a mission that has filled the memory since then
// shows as recording until Frame runs its samples.
bool SimTq421a::Logging() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return (state0_ & kRecording) != 0;
}

uint32_t SimTq421a::FramesOfType(uint8_t type) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return type_count_[type];
}

void SimTq421a::OnReceive(SimLine &line, const uint8_t *data, size_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = 0; i < size; ++i) {
        const uint8_t b = data[i];
        // Data and checksum characters lie in 0x30 to 0x3F, so 0x00 and CR cannot occur inside a
        // well-formed request; a 0x00 drops whatever was collected and starts over.
        if (b == 0x00) {  // a request starts
            in_frame_ = true;
            expect_type_ = true;
            frame_.clear();
            continue;
        }
        if (!in_frame_) continue;
        if (b != 0x0D) {
            if (frame_.size() > 2100) in_frame_ = false;
            else frame_.push_back(b);
            continue;
        }
        in_frame_ = false;
        if (frame_.size() < 3 || (frame_.size() - 1) % 2 != 0) continue;
        const uint8_t type = frame_[0];
        // Type, data characters and the checksum byte must add up to 0 modulo 256. A bare A
        // request: 0x41 with the characters 0x3B 0x3F gives 0x41 + 0xB0 + 0x0F = 0x100. A wrong
        // sum gets no answer.
        uint8_t sum = type;
        const size_t chars = frame_.size() - 3;
        for (size_t k = 0; k < chars; ++k) sum = static_cast<uint8_t>(sum + frame_[1 + k]);
        sum = static_cast<uint8_t>(sum + (frame_[1 + chars] << 4) + (frame_[2 + chars] & 0x0F));
        if (sum != 0) continue;
        std::vector<uint8_t> bytes;
        for (size_t k = 0; k + 1 < chars; k += 2)
            bytes.push_back(static_cast<uint8_t>(frame_[1 + k] << 4 | (frame_[2 + k] & 0x0F)));
        Frame(line, type, bytes);
    }
}

void SimTq421a::Answer(SimLine &line, uint8_t type, std::vector<uint8_t> data) {
    std::vector<uint8_t> out;
    if (sim_take(faults_.noise_bytes)) {
        out.assign(40, 0x0D);
        line.Send(out.data(), out.size());
        return;
    }
    if (sim_take(faults_.stray_bytes)) out.assign(5, 0x0D);
    if (sim_take(faults_.wrong_length)) data.push_back(0);
    out.push_back(type);
    uint8_t sum = type;
    for (uint8_t v : data) {
        uint8_t h = static_cast<uint8_t>(0x30 + (v >> 4)), l = static_cast<uint8_t>(0x30 + (v & 0x0F));
        out.push_back(h);
        out.push_back(l);
        sum = static_cast<uint8_t>(sum + h + l);
    }
    // The checksum is the negated sum of the type and the characters as sent, not of the bytes
    // they stand for. Type S with data 0: 0x53 + 0x30 + 0x30 = 0xB3, so 0x4D goes out as 0x34
    // 0x3D.
    uint8_t c = static_cast<uint8_t>(-sum);
    if (sim_take(faults_.bad_checksum)) c ^= 0x01;
    out.push_back(static_cast<uint8_t>(0x30 + (c >> 4)));
    out.push_back(static_cast<uint8_t>(0x30 + (c & 0x0F)));
    out.push_back(0x0D);
    line.Send(out.data(), out.size());
}

namespace {

constexpr uint32_t kBlockSize = 128, kRecordsAt = 5, kRecordsEnd = 125;

bool no_value(int16_t v) { return v <= -32765; }

// Two temperatures (0.1 degree) in a 3-byte group, each raised by 2010 in
// 12 bits; raw 0 is no value.
void put_packed(uint8_t *g, int16_t first, int16_t second) {
    // First 235 and second -50 give 2245 (0x8C5) and 1960 (0x7A8), stored as C5 78 A8: low byte,
    // both high nibbles, low byte.
    const int a = no_value(first) ? 0 : first + 2010, b = no_value(second) ? 0 : second + 2010;
    g[0] = static_cast<uint8_t>(a & 0xFF);
    g[1] = static_cast<uint8_t>((a >> 8 & 0x0F) | (b >> 8 & 0x0F) << 4);
    g[2] = static_cast<uint8_t>(b & 0xFF);
}

void put_word(uint8_t *p, int v) {
    p[0] = static_cast<uint8_t>(v & 0xFF);
    p[1] = static_cast<uint8_t>(v >> 8 & 0xFF);
}

// A probe's record of its live values v (frame 69's order) in the layout
// of its type; its size, 0 for a type that logs nothing known.
uint32_t put_probe(uint8_t type, const int16_t *v, uint8_t *out) {
    if (type <= 7) {
        // Types 0 to 7 hold one to eight values, two to a group; an odd last one is paired with no
        // value. Type 2 has three values, hence two groups and 6 bytes.
        const int n = type + 1;
        for (int k = 0; k < n; k += 2) put_packed(out + 3 * (k / 2), v[k], k + 1 < n ? v[k + 1] : -32768);
        return 3 * static_cast<uint32_t>((n + 1) / 2);
    }
    if (type >= 0x20 && type <= 0x27) {
        const int n = type - 0x20 + 1;
        for (int k = 0; k < n; ++k) put_word(out + 2 * k, v[k]);
        return 2 * static_cast<uint32_t>(n);
    }
    switch (type) {
    case 8:
        put_packed(out, v[0], v[1]);
        out[3] = static_cast<uint8_t>((v[2] != 0 ? 0x04 : 0) | (v[3] != 0 ? 0x08 : 0));
        return 4;
    case 9:
        put_packed(out, v[0], v[1]);
        put_packed(out + 3, v[2], v[3]);
        out[6] = 0;
        for (int k = 4; k < 8; ++k) out[6] = static_cast<uint8_t>(out[6] | (v[k] != 0 ? 1 << k : 0));
        return 7;
    case 0x10:
        put_packed(out, v[0], v[1]);
        return 3;
    case 0x11:
        put_word(out, no_value(v[0]) ? 0 : v[0] + 2010);
        return 2;
    case 0x12:  // its first value is the frame's second
        put_packed(out, v[1], v[0]);
        return 3;
    case 0x13: case 0x14: case 0x15: case 0x2C: case 0x2D: case 0x2E: case 0x2F:
        put_word(out, v[0]);
        return 2;
    case 0x28:
        put_packed(out, v[0], v[1]);
        put_word(out + 3, v[2]);
        return 5;
    case 0x90:
        put_word(out, v[0]);
        put_word(out + 2, v[1]);
        return 4;
    default:
        return 0;
    }
}

}  // namespace

// A record of both probes' live values: channel A's then B's, each in its
// type's layout (none without a probe); two 0x11 probes share one group.
std::vector<uint8_t> SimTq421a::Record() const {
    const uint8_t type_a = memory_[5], type_b = memory_[6];
    // 32 bytes hold the largest case, two probes of type 0x27 with eight words each.
    std::vector<uint8_t> r(32, 0);
    if (type_a == 0x11 && type_b == 0x11) {
        put_packed(r.data(), values_[0], values_[8]);
        r.resize(3);
        return r;
    }
    uint32_t size = 0;
    const uint8_t types[2] = {type_a, type_b};
    for (int ch = 0; ch < 2; ++ch) {
        if (types[ch] == 0xFF) continue;
        const uint32_t n = put_probe(types[ch], values_ + 8 * ch, r.data() + size);
        // A type without a layout voids the whole record, so that Sample writes nothing rather
        // than half a record.
        if (n == 0) return {};
        size += n;
    }
    r.resize(size);
    return r;
}

// The mission the configuration describes: its first record at the next
// whole minute, then one each interval, in a block of its own.
void SimTq421a::StartMission() {
    const int64_t now = clock_.Now();
    // A start at second 125 puts the first record at 180, and one at exactly 120 does too. The
    // interval byte counts minutes, 0 taken as 1; the mission takes it only here, so a later write
    // leaves a running one alone.
    schedule_.Start(now - now % 60 + 60, 60 * static_cast<int64_t>(memory_[4] != 0 ? memory_[4] : 1));
    new_mission_ = true;
    state0_ = static_cast<uint8_t>(state0_ | kRecording);
}

// One record into the block being written; a full block, or the mission's
// first record, opens the next one. Past the last block the memory wraps
// to the first when rollover is on; without it the mission ends full.
bool SimTq421a::Sample(int64_t t) {
    const std::vector<uint8_t> record = Record();
    if (record.empty() || record.size() > kRecordsEnd - kRecordsAt) return true;
    uint32_t address = log_address_;
    if (address < kLogFirst || (address - kLogFirst) % kBlockSize != 0) address = kLogFirst;
    uint32_t count = memory_[address] & 0x80 ? memory_[address + 126] : 0;
    // With 6-byte records the twentieth ends at 5 + 120 = 125 and still fits; a twenty-first would
    // run into the counts.
    const bool full = kRecordsAt + (count + 1) * record.size() > kRecordsEnd;
    // An unused block is taken as it is, so a mission on a cleared log starts in block 0 rather
    // than block 1.
    if ((memory_[address] & 0x80) && (new_mission_ || full)) {
        address += kBlockSize;
        if (address >= kLogFirst + kBlocks * kBlockSize) {
            if (!(memory_[2] & 0x01)) {
                state0_ = static_cast<uint8_t>(state0_ & ~kRecording);
                return false;
            }
            address = kLogFirst;
        }
        count = 0;
    }
    uint8_t *b = memory_.data() + address;
    if (count == 0) {
        const time_t local = static_cast<time_t>(t);
        struct tm f;
        localtime_r(&local, &f);
        std::fill(b, b + kBlockSize, 0);
        // Bit 0x80 marks the block as used, the rest is the year from 2000: 2024 gives 0x98.
        b[0] = static_cast<uint8_t>(0x80 | (f.tm_year - 100));
        b[1] = static_cast<uint8_t>(f.tm_mon + 1);
        b[2] = static_cast<uint8_t>(f.tm_mday);
        b[3] = static_cast<uint8_t>(f.tm_hour);
        b[4] = static_cast<uint8_t>(f.tm_min);
        new_mission_ = false;
    }
    std::copy(record.begin(), record.end(), b + kRecordsAt + count * record.size());
    ++count;
    b[125] = b[126] = b[127] = static_cast<uint8_t>(count);
    log_address_ = static_cast<uint16_t>(address);
    state5_ = static_cast<uint8_t>(count);
    state0_ = static_cast<uint8_t>(state0_ & ~kMemoryEmpty);
    return true;
}

void SimTq421a::Frame(SimLine &line, uint8_t type, const std::vector<uint8_t> &d) {
    ++type_count_[type];
    const int64_t now = clock_.Now();
    // Samples due come first, by the clock before a B request moves it, so the answer shows the
    // log and state as of now.
    schedule_.Run(now, [this](int64_t t) { return Sample(t); });
    std::vector<uint8_t> a;
    const uint8_t ok = sim_take(faults_.refuse) ? 1 : 0;
    switch (type) {
    case 'A': {
        time_t t = static_cast<time_t>(now);
        struct tm tm;
        localtime_r(&t, &tm);
        a = {static_cast<uint8_t>(tm.tm_year - 100), static_cast<uint8_t>(tm.tm_mon + 1),
             static_cast<uint8_t>(tm.tm_mday),       static_cast<uint8_t>(tm.tm_hour),
             static_cast<uint8_t>(tm.tm_min),        static_cast<uint8_t>(tm.tm_sec)};
        break;
    }
    case 'B': {
        if (d.size() != 6) return;
        struct tm tm = {};
        tm.tm_year = 100 + d[0];
        tm.tm_mon = d[1] - 1;
        tm.tm_mday = d[2];
        tm.tm_hour = d[3];
        tm.tm_min = d[4];
        tm.tm_sec = d[5];
        // -1 lets mktime find out itself whether daylight saving time applies to the local fields.
        tm.tm_isdst = -1;
        clock_.Set(mktime(&tm));
        a = {ok};
        break;
    }
    case 'C':
        std::fill(memory_.begin() + kLogFirst, memory_.end(), 0);
        schedule_.Stop();
        state0_ = static_cast<uint8_t>((state0_ & ~kRecording) | kMemoryEmpty);
        log_address_ = kLogFirst;
        state5_ = 0;
        a = {ok};
        break;
    case 'D':
        a = {state0_, 0, state2_, static_cast<uint8_t>(log_address_ & 0xFF),
             static_cast<uint8_t>(log_address_ >> 8), state5_, 0, 0};
        break;
    case 'E':
        for (int16_t v : values_) {
            a.push_back(static_cast<uint8_t>(v & 0xFF));
            a.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
        }
        a.insert(a.end(), {0x34, 0x12, 0x78, 0x56});
        break;
    case 'P':
        schedule_.Stop();
        state0_ = static_cast<uint8_t>(state0_ & ~kRecording);
        a = {ok};
        break;
    case 'R': {
        if (d.size() != 3 || d[2] != 0x80) return;
        // Low byte first: 0x80 0x01 is 384, the first log block. Reads go in whole 128 bytes and
        // wrap past 0xFFFF to 0.
        const uint32_t addr = d[0] | d[1] << 8;
        a = {d[0], d[1], 0x80, 0};
        for (uint32_t k = 0; k < 128; ++k) a.push_back(memory_[(addr + k) & 0xFFFF]);
        break;
    }
    case 'S':
        StartMission();
        a = {ok};
        break;
    case 'V':
        a.assign(version_, version_ + 3);
        break;
    case 'W': {
        // The count must match the bytes that came, up to 58. New probe types in bytes 5 and 6
        // apply from the next record on, even in a running mission.
        if (d.size() < 3 || d[2] > 58 || d.size() != 3u + d[2]) return;
        const uint32_t addr = d[0] | d[1] << 8;
        for (uint32_t k = 0; k < d[2]; ++k) memory_[(addr + k) & 0xFFFF] = d[3 + k];
        a = {d[0], d[1], d[2], 0};
        break;
    }
    default:
        return;
    }
    Answer(line, type, a);
}
