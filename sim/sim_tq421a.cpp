#include "sim/sim_tq421a.h"

#include <cstring>
#include <ctime>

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
    clock_ = t;
}

int64_t SimTq421a::Clock() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return clock_;
}

void SimTq421a::FollowClock(std::function<int64_t()> clock) {
    std::lock_guard<std::mutex> lock(mutex_);
    ticks_.Follow(std::move(clock));
}

void SimTq421a::SetValues(const int16_t a[8], const int16_t b[8]) {
    std::lock_guard<std::mutex> lock(mutex_);
    memcpy(values_, a, 16);
    memcpy(values_ + 8, b, 16);
}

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
    if (!records.empty()) memcpy(b + 5, records.data(), records.size() < 120 ? records.size() : 120);
    b[125] = c125;
    b[126] = c126;
    b[127] = c127;
}

bool SimTq421a::Logging() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return logging_;
}

uint32_t SimTq421a::FramesOfType(uint8_t type) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return type_count_[type];
}

void SimTq421a::OnReceive(SimLine &line, const uint8_t *data, size_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = 0; i < size; ++i) {
        const uint8_t b = data[i];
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
    uint8_t c = static_cast<uint8_t>(-sum);
    if (sim_take(faults_.bad_checksum)) c ^= 0x01;
    out.push_back(static_cast<uint8_t>(0x30 + (c >> 4)));
    out.push_back(static_cast<uint8_t>(0x30 + (c & 0x0F)));
    out.push_back(0x0D);
    line.Send(out.data(), out.size());
}

void SimTq421a::Frame(SimLine &line, uint8_t type, const std::vector<uint8_t> &d) {
    ++type_count_[type];
    clock_ += ticks_.Elapsed();
    std::vector<uint8_t> a;
    const uint8_t ok = sim_take(faults_.refuse) ? 1 : 0;
    switch (type) {
    case 'A': {
        time_t t = static_cast<time_t>(clock_);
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
        tm.tm_isdst = -1;
        clock_ = mktime(&tm);
        a = {ok};
        break;
    }
    case 'C':
        std::fill(memory_.begin() + 384, memory_.end(), 0);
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
        logging_ = false;
        a = {ok};
        break;
    case 'R': {
        if (d.size() != 3 || d[2] != 0x80) return;
        const uint32_t addr = d[0] | d[1] << 8;
        a = {d[0], d[1], 0x80, 0};
        for (uint32_t k = 0; k < 128; ++k) a.push_back(memory_[(addr + k) & 0xFFFF]);
        break;
    }
    case 'S':
        logging_ = true;
        a = {ok};
        break;
    case 'V':
        a.assign(version_, version_ + 3);
        break;
    case 'W': {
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
