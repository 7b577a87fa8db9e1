#include "sim/sim_ds1921.h"

#include "common/crc16.h"

namespace {
constexpr uint32_t MEMORY_SIZE = 0x2000;
constexpr uint32_t REG_RATE = 0x20D;
constexpr uint32_t REG_CONTROL = 0x20E;
constexpr uint32_t REG_STATUS = 0x214;
}  // namespace

SimDs1921::SimDs1921() : mem_(MEMORY_SIZE, 0) {
    const uint8_t rom[7] = {0x21, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    SetRom(rom);
}

void SimDs1921::Reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    fn_ = Fn::function;
}

void SimDs1921::SetMemory(uint32_t address, const std::vector<uint8_t> &bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = 0; i < bytes.size() && address + i < MEMORY_SIZE; ++i) mem_[address + i] = bytes[i];
}

std::vector<uint8_t> SimDs1921::Memory(uint32_t address, uint32_t length) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<uint8_t> out;
    for (uint32_t i = 0; i < length && address + i < MEMORY_SIZE; ++i) out.push_back(mem_[address + i]);
    return out;
}

void SimDs1921::FailCopyAt(int32_t address) {
    std::lock_guard<std::mutex> lock(mutex_);
    fail_copy_ = address;
}

void SimDs1921::CorruptReads(uint32_t count) {
    std::lock_guard<std::mutex> lock(mutex_);
    corrupt_ = count;
}

uint32_t SimDs1921::PagesRead() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pages_read_;
}

void SimDs1921::SetTime(int64_t t) {
    std::lock_guard<std::mutex> lock(mutex_);
    Catch();
    chip_.SetNow(t);
}

int64_t SimDs1921::Time() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return chip_.Now();
}

void SimDs1921::Advance(int64_t seconds) {
    std::lock_guard<std::mutex> lock(mutex_);
    ticks_.Advance(seconds);
    Catch();
}

void SimDs1921::FollowClock(std::function<int64_t()> clock) {
    std::lock_guard<std::mutex> lock(mutex_);
    Catch();
    ticks_.Follow(std::move(clock));
}

void SimDs1921::SetReadings(std::vector<uint8_t> readings) {
    std::lock_guard<std::mutex> lock(mutex_);
    chip_.SetReadings(std::move(readings));
}

uint8_t SimDs1921::ReadNext() {
    // Data up to the page end, then the inverted CRC-16, then the next page.
    uint8_t v;
    if (read_pos_ < MEMORY_SIZE && crc_bytes_ == 0) {
        v = mem_[read_pos_];
        if (corrupt_ > 0) {
            --corrupt_;
            v ^= 0x10;
        }
        crc16_1wire_update(&crc_, mem_[read_pos_]);
        ++read_pos_;
        if (read_pos_ % 32 == 0) crc_bytes_ = 1;
        return v;
    }
    if (crc_bytes_ == 1) {
        crc_bytes_ = 2;
        return static_cast<uint8_t>(~crc_ & 0xFF);
    }
    if (crc_bytes_ == 2) {
        v = static_cast<uint8_t>(~crc_ >> 8);
        crc_bytes_ = 0;
        crc_ = 0;
        ++pages_read_;
        return v;
    }
    return 0xFF;
}

uint8_t SimDs1921::Touch(uint8_t written) {
    std::lock_guard<std::mutex> lock(mutex_);
    Catch();
    switch (fn_) {
    case Fn::function:
        index_ = 0;
        switch (written) {
        case 0x0F: fn_ = Fn::write_ta; break;
        case 0xAA:
            fn_ = Fn::read_scratch;
            queue_.clear();
            queue_.push_back(static_cast<uint8_t>(ta_));
            queue_.push_back(static_cast<uint8_t>(ta_ >> 8));
            queue_.push_back(es_);
            for (uint32_t i = ta_ & 0x1F; i <= (es_ & 0x1Fu); ++i) queue_.push_back(scratch_[i]);
            break;
        case 0x55: fn_ = Fn::copy_ta; break;
        case 0xA5:
            fn_ = Fn::read_ta;
            crc_ = 0;
            crc16_1wire_update(&crc_, 0xA5);
            break;
        case 0x3C:
            if ((mem_[REG_CONTROL] & 0x40) != 0) {
                for (uint32_t a = 0x215; a <= 0x21C; ++a) mem_[a] = 0;
                for (uint32_t a = 0x220; a <= 0x27F; ++a) mem_[a] = 0;
                for (uint32_t a = 0x800; a <= 0x87F; ++a) mem_[a] = 0;
                mem_[REG_STATUS] = static_cast<uint8_t>(mem_[REG_STATUS] & 0xF8);
                mem_[REG_CONTROL] = static_cast<uint8_t>(mem_[REG_CONTROL] & ~0x40);
            }
            fn_ = Fn::done;
            break;
        default: fn_ = Fn::done; break;
        }
        return written;
    case Fn::write_ta:
        got_[index_++] = written;
        if (index_ == 2) {
            ta_ = static_cast<uint16_t>(got_[0] | got_[1] << 8);
            es_ = static_cast<uint8_t>((ta_ & 0x1F) - 1) & 0x1F;
            index_ = ta_ & 0x1F;
            fn_ = Fn::write_data;
        }
        return written;
    case Fn::write_data:
        if (index_ < 32) {
            scratch_[index_] = written;
            es_ = static_cast<uint8_t>(index_);
            ++index_;
        }
        return written;
    case Fn::read_scratch:
        if (index_ < queue_.size()) return static_cast<uint8_t>(written & queue_[index_++]);
        return written;
    case Fn::copy_ta:
        got_[index_++] = written;
        if (index_ == 3) {
            bool ok = got_[0] == static_cast<uint8_t>(ta_) &&
                      got_[1] == static_cast<uint8_t>(ta_ >> 8) && got_[2] == es_ &&
                      static_cast<int32_t>(ta_) != fail_copy_;
            fn_ = ok ? Fn::copy_done : Fn::done;
            if (ok) {
                for (uint32_t i = ta_ & 0x1F; i <= es_; ++i) {
                    uint32_t a = (ta_ & ~0x1Fu) + i;
                    if (a < MEMORY_SIZE) mem_[a] = scratch_[i];
                }
                // The sample rate starts the mission.
                if (ta_ <= REG_RATE && (ta_ & ~0x1Fu) + es_ >= REG_RATE && mem_[REG_RATE] != 0)
                    chip_.StartMission();
                alternate_ = false;
            }
        }
        return written;
    case Fn::copy_done:
        alternate_ = !alternate_;
        return static_cast<uint8_t>(written & (alternate_ ? 0xAA : 0x55));
    case Fn::read_ta:
        got_[index_++] = written;
        crc16_1wire_update(&crc_, written);
        if (index_ == 2) {
            ta_ = static_cast<uint16_t>(got_[0] | got_[1] << 8);
            read_pos_ = ta_;
            crc_bytes_ = 0;
            fn_ = Fn::read_data;
        }
        return written;
    case Fn::read_data: return static_cast<uint8_t>(written & ReadNext());
    default: return written;
    }
}
