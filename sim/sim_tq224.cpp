#include "sim/sim_tq224.h"

#include <cstring>
#include <ctime>

namespace {

uint8_t checksum(const std::vector<uint8_t> &bytes) {
    uint8_t sum = 0x0D;
    for (uint8_t b : bytes) sum = static_cast<uint8_t>(sum + b);
    return static_cast<uint8_t>(-sum);
}

constexpr uint32_t kRamSize = 4352;

// Configuration bytes the working memory keeps a copy of, from 1152.
constexpr uint32_t k_config_copy = 26;

}  // namespace

SimTq224::SimTq224() : ram_(kRamSize, 0), nv_(65536, 0xFF) {
    // An empty log memory and a blank configuration.
    std::fill(nv_.begin(), nv_.begin() + 512, 0);
    std::fill(nv_.begin() + 256, nv_.begin() + 512, 0xFF);
    std::fill(nv_.begin() + 512, nv_.end(), 0);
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

void SimTq224::Tick() {
    const int64_t elapsed = ticks_.Elapsed();
    if (elapsed == 0) return;
    // second, minute, hour, day, month, year - 2000; fields that are no
    // date stand still.
    uint8_t *c = ram_.data() + 1030;
    const int64_t t = sim_calendar(2000 + c[5], c[4], c[3], c[2], c[1], c[0]);
    if (t < 0) return;
    const struct tm f = sim_fields(t + elapsed);
    c[0] = static_cast<uint8_t>(f.tm_sec);
    c[1] = static_cast<uint8_t>(f.tm_min);
    c[2] = static_cast<uint8_t>(f.tm_hour);
    c[3] = static_cast<uint8_t>(f.tm_mday);
    c[4] = static_cast<uint8_t>(f.tm_mon + 1);
    c[5] = static_cast<uint8_t>(f.tm_year - 100);
}

bool SimTq224::Running() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return (ram_[948] & 0x02) != 0;
}

uint32_t SimTq224::FramesOfType(uint8_t type) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return type_count_[type];
}

void SimTq224::OnReceive(SimLine &line, const uint8_t *data, size_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = 0; i < size; ++i) {
        uint8_t b = data[i];
        if (frame_.empty()) {
            if (Gate(b) || b != 0x00) continue;
            frame_.push_back(b);
            continue;
        }
        frame_.push_back(b);
        if (frame_.size() < 2) continue;
        const size_t want = static_cast<size_t>(frame_[1]) + 2;
        if (frame_[1] < 3) {
            frame_.clear();
            continue;
        }
        if (frame_.size() < want) continue;
        std::vector<uint8_t> f;
        f.swap(frame_);
        if (f.back() != 0x0D) continue;
        uint8_t sum = 0;
        for (uint8_t v : f) sum = static_cast<uint8_t>(sum + v);
        if (sum != 0) continue;  // a broken frame is not answered
        Echo(line, f);
        Frame(line, f[2], f.data() + 3, f.size() - 5);
    }
}

void SimTq224::Answer(SimLine &line, uint8_t type, const std::vector<uint8_t> &data) {
    std::vector<uint8_t> out;
    if (sim_take(faults_.noise)) out.assign(10, 0x55);
    std::vector<uint8_t> body = data;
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
    Tick();
    if (sim_take(faults_.silent)) return;
    BeforeFrame(type, write_mode_);
    const uint32_t address = size >= 2 ? static_cast<uint32_t>(data[0] | data[1] << 8) : 0;
    const uint32_t count = size >= 3 ? data[2] : 0;
    const bool was_write_mode = write_mode_;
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
        if (size < 3 || size != count + 3 || !was_write_mode) return;
        std::vector<uint8_t> &space = type == 3 ? ram_ : nv_;
        for (uint32_t i = 0; i < count && address + i < space.size(); ++i) space[address + i] = data[3 + i];
        // The working memory keeps the logger's copy of configuration
        // bytes 0-25.
        if (type == 7)
            for (uint32_t i = 0; i < count && address + i < k_config_copy; ++i) ram_[1152 + address + i] = data[3 + i];
        Answer(line, type, {data[0], data[1], data[2]});
        return;
    }
    case 4:
    case 6: {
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
        std::fill(nv_.begin() + 512, nv_.end(), 0);
        ram_[1038] = 0x00;
        ram_[1039] = 0x02;
        ram_[1040] = 0;
        Answer(line, type, {});
        return;
    case 11:
        if (!was_write_mode) return;
        ram_[948] = static_cast<uint8_t>(ram_[948] | 0x02);
        Answer(line, type, {});
        return;
    case 13: {
        if (!was_write_mode) return;
        ram_[948] = static_cast<uint8_t>(ram_[948] & ~0x06);
        Answer(line, type, std::vector<uint8_t>(stop_answer_size_, 0));
        return;
    }
    default:
        return;
    }
}
