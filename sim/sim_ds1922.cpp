#include "sim/sim_ds1922.h"

#include "common/crc16.h"

namespace {
constexpr uint32_t MEMORY_SIZE = 0x3000;
constexpr uint32_t REG_CONFIGURATION = 0x226;
constexpr uint32_t REG_STATUS = 0x215;
constexpr uint32_t REG_ALARM_STATUS = 0x214;
constexpr uint8_t STATUS_RUNNING = 0x02;
constexpr uint8_t STATUS_CLEARED = 0x08;
}  // namespace

SimDs1922::SimDs1922(uint8_t configuration) : mem_(MEMORY_SIZE, 0) {
    const uint8_t rom[7] = {0x41, 0x22, 0x19, 0x00, 0x00, 0x00, 0x22};
    SetRom(rom);
    mem_[REG_CONFIGURATION] = configuration;
}

void SimDs1922::Reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    fn_ = Fn::function;
}

void SimDs1922::SetMemory(uint32_t address, const std::vector<uint8_t> &bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = 0; i < bytes.size() && address + i < MEMORY_SIZE; ++i) mem_[address + i] = bytes[i];
}

std::vector<uint8_t> SimDs1922::Memory(uint32_t address, uint32_t length) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<uint8_t> out;
    for (uint32_t i = 0; i < length && address + i < MEMORY_SIZE; ++i) out.push_back(mem_[address + i]);
    return out;
}

void SimDs1922::SetConversion(uint8_t temperature_high, uint8_t humidity_high) {
    std::lock_guard<std::mutex> lock(mutex_);
    conv_temperature_ = temperature_high;
    conv_humidity_ = humidity_high;
}

void SimDs1922::FailCopyAt(int32_t address) {
    std::lock_guard<std::mutex> lock(mutex_);
    fail_copy_ = address;
}

void SimDs1922::CorruptReads(uint32_t count) {
    std::lock_guard<std::mutex> lock(mutex_);
    corrupt_ = count;
}

uint32_t SimDs1922::ForcedConversions() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return forced_;
}

uint32_t SimDs1922::Copies() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return copies_;
}

// A command with password ended by its 0xFF.
void SimDs1922::Finish(uint8_t command) {
    uint8_t &status = mem_[REG_STATUS];
    bool running = (status & STATUS_RUNNING) != 0;
    switch (command) {
    case 0x96:  // clear memory
        if (running) break;
        for (uint32_t a = 0x219; a <= 0x222; ++a) mem_[a] = 0;
        mem_[REG_ALARM_STATUS] = static_cast<uint8_t>(mem_[REG_ALARM_STATUS] & 0x80);
        status = static_cast<uint8_t>(status | STATUS_CLEARED);
        break;
    case 0xCC:  // start mission
        if (running || (status & STATUS_CLEARED) == 0) break;
        status = static_cast<uint8_t>((status | STATUS_RUNNING) & ~STATUS_CLEARED);
        for (uint32_t i = 0; i < 6; ++i) mem_[0x219 + i] = mem_[0x200 + i];
        break;
    case 0x33:  // stop mission
        status = static_cast<uint8_t>(status & ~STATUS_RUNNING);
        break;
    default: break;
    }
}

uint8_t SimDs1922::Touch(uint8_t written) {
    std::lock_guard<std::mutex> lock(mutex_);
    switch (fn_) {
    case Fn::function:
        index_ = 0;
        command_ = written;
        switch (written) {
        case 0x69:
            fn_ = Fn::read_ta;
            crc_ = 0;
            crc16_1wire_update(&crc_, written);
            break;
        case 0x0F:
            fn_ = Fn::write_ta;
            crc_ = 0;
            crc16_1wire_update(&crc_, written);
            break;
        case 0xAA: {
            fn_ = Fn::read_scratch;
            queue_.clear();
            queue_.push_back(static_cast<uint8_t>(ta_));
            queue_.push_back(static_cast<uint8_t>(ta_ >> 8));
            queue_.push_back(es_);
            for (uint32_t i = ta_ & 0x1F; i < 32; ++i) queue_.push_back(scratch_[i]);
            uint16_t crc = 0;
            crc16_1wire_update(&crc, 0xAA);
            for (uint8_t b : queue_) crc16_1wire_update(&crc, b);
            queue_.push_back(static_cast<uint8_t>(~crc & 0xFF));
            queue_.push_back(static_cast<uint8_t>(~crc >> 8));
            break;
        }
        case 0x99: fn_ = Fn::copy_args; break;
        case 0x96:
        case 0xCC:
        case 0x33: fn_ = Fn::command_pw; break;
        case 0x55:
            // Forced conversion.
            ++forced_;
            mem_[0x20C] = 0;
            mem_[0x20D] = conv_temperature_;
            mem_[0x20E] = 0;
            mem_[0x20F] = conv_humidity_;
            fn_ = Fn::done;
            break;
        default: fn_ = Fn::done; break;
        }
        return written;
    case Fn::read_ta:
        got_[index_++] = written;
        crc16_1wire_update(&crc_, written);
        if (index_ == 2) {
            read_pos_ = static_cast<uint32_t>(got_[0] | got_[1] << 8);
            index_ = 0;
            fn_ = Fn::read_pw;
        }
        return written;
    case Fn::read_pw:
        if (++index_ == 8) {
            fn_ = Fn::read_data;
            corrupt_page_ = corrupt_ > 0;
            if (corrupt_page_) --corrupt_;
        }
        return written;
    case Fn::read_data: {
        uint8_t v = 0xFF;
        if (read_pos_ < MEMORY_SIZE && (read_pos_ % 32 != 0 || index_ == 8)) {
            v = mem_[read_pos_];
            crc16_1wire_update(&crc_, v);
            if (corrupt_page_) {
                corrupt_page_ = false;
                v ^= 0x10;
            }
            ++read_pos_;
            index_ = 8;
            if (read_pos_ % 32 == 0) index_ = 9;  // the CRC follows
            return static_cast<uint8_t>(written & v);
        }
        if (index_ == 9) {
            index_ = 10;
            return static_cast<uint8_t>(written & ~crc_ & 0xFF);
        }
        if (index_ == 10) {
            index_ = 11;
            return static_cast<uint8_t>(written & (~crc_ >> 8));
        }
        return written;
    }
    case Fn::write_ta:
        got_[index_++] = written;
        crc16_1wire_update(&crc_, written);
        if (index_ == 2) {
            ta_ = static_cast<uint16_t>(got_[0] | got_[1] << 8);
            index_ = ta_ & 0x1F;
            es_ = static_cast<uint8_t>(index_);
            fn_ = Fn::write_data;
        }
        return written;
    case Fn::write_data:
        scratch_[index_] = written;
        es_ = static_cast<uint8_t>(index_);
        crc16_1wire_update(&crc_, written);
        if (++index_ == 32) {
            index_ = 0;
            fn_ = Fn::write_crc;
        }
        return written;
    case Fn::write_crc:
        if (index_ >= 2) return written;
        return static_cast<uint8_t>(written & (index_++ == 0 ? ~crc_ & 0xFF : ~crc_ >> 8));
    case Fn::read_scratch:
        if (index_ < queue_.size()) return static_cast<uint8_t>(written & queue_[index_++]);
        return written;
    case Fn::copy_args:
        got_[index_++] = written;
        if (index_ == 11) fn_ = Fn::copy_power;
        return written;
    case Fn::copy_power: {
        // The last byte goes out under strong pull-up while the part copies.
        uint16_t ta = static_cast<uint16_t>(got_[0] | got_[1] << 8);
        bool running = (mem_[REG_STATUS] & STATUS_RUNNING) != 0;
        // A running mission protects the register pages.
        bool protected_page = running && ta >= 0x200 && ta < 0x240;
        copy_ok_ = ta == ta_ && got_[2] == es_ && static_cast<int32_t>(ta) != fail_copy_ &&
                   !protected_page;
        if (copy_ok_) {
            for (uint32_t i = ta_ & 0x1F; i <= es_; ++i) {
                uint32_t a = (ta_ & ~0x1Fu) + i;
                // Status, stamp and counters are the part's own.
                bool read_only = (a >= 0x214 && a < 0x216) || (a >= 0x219 && a < 0x240);
                if (a < MEMORY_SIZE && !read_only) mem_[a] = scratch_[i];
            }
            ++copies_;
        }
        fn_ = Fn::copy_done;
        return written;
    }
    case Fn::copy_done: return static_cast<uint8_t>(written & (copy_ok_ ? 0xAA : 0xFF));
    case Fn::command_pw:
        if (++index_ == 9) {
            Finish(command_);
            fn_ = Fn::done;
        }
        return written;
    default: return written;
    }
}
