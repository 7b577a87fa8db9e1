#include "sim/sim_ds1922.h"

#include "common/crc16.h"

namespace {
constexpr uint32_t MEMORY_SIZE = 0x3000;
constexpr uint32_t REG_CONFIGURATION = 0x226;
constexpr uint32_t REG_STATUS = 0x215;
constexpr uint32_t REG_ALARM_STATUS = 0x214;
constexpr uint8_t STATUS_RUNNING = 0x02;
constexpr uint8_t STATUS_CLEARED = 0x08;
constexpr uint8_t STATUS_WAITING = 0x10;
constexpr uint32_t REG_CONTROL = 0x213;
constexpr uint32_t LOG = 0x1000;

uint32_t get24(const uint8_t *p) { return p[0] | p[1] << 8 | static_cast<uint32_t>(p[2]) << 16; }
void put24(uint8_t *p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
}

// Samples per channel and where each channel's data begin in the log
// memory, by the mission control's logging and format bits.
struct Layout {
    uint32_t capacity;
    uint32_t temperature;
    uint32_t humidity;
};
Layout layout(uint8_t control, bool ds1923) {
    const bool t = (control & 0x01) != 0, h = ds1923 && (control & 0x02) != 0;
    const bool tf = (control & 0x04) != 0, hf = (control & 0x08) != 0;
    if (!ds1923) return {tf ? 4096u : 8192u, 0, 0};
    if (t && !h) return {tf ? 4096u : 8192u, 0, 0};
    if (t && h) {
        if (!tf && !hf) return {4096, 0, 4096};
        if (!tf && hf) return {2560, 0, 2560};
        if (tf && !hf) return {2560, 0, 5120};
        return {2048, 0, 4096};
    }
    if (h) return {hf ? 4096u : 8192u, 0, 0};
    return {2560, 0, 0};
}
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

int64_t SimDs1922::Now() const {
    const uint8_t *r = &mem_[0x200];
    int hour = sim_from_bcd(r[2] & 0x3F);
    if ((r[2] & 0x40) != 0) hour = sim_from_bcd(r[2] & 0x1F) % 12 + ((r[2] & 0x20) != 0 ? 12 : 0);
    const int second = sim_from_bcd(r[0] & 0x7F), minute = sim_from_bcd(r[1] & 0x7F);
    const int day = sim_from_bcd(r[3] & 0x3F), month = sim_from_bcd(r[4] & 0x1F), year = sim_from_bcd(r[5]);
    if (hour < 0 || second < 0 || minute < 0 || day < 0 || month < 0 || year < 0) return -1;
    return sim_calendar(((r[4] & 0x80) != 0 ? 2000 : 1900) + year, month, day, hour, minute, second);
}

void SimDs1922::SetNow(int64_t t) {
    const struct tm f = sim_fields(t);
    uint8_t *r = &mem_[0x200];
    r[0] = sim_bcd(f.tm_sec);
    r[1] = sim_bcd(f.tm_min);
    r[2] = sim_bcd(f.tm_hour);
    r[3] = sim_bcd(f.tm_mday);
    r[4] = static_cast<uint8_t>(sim_bcd(f.tm_mon + 1) | (f.tm_year >= 100 ? 0x80 : 0));
    r[5] = sim_bcd(f.tm_year % 100);
}

void SimDs1922::Catch() {
    const int64_t seconds = ticks_.Elapsed();
    const int64_t now = Now();
    if (seconds <= 0 || now < 0) return;
    const int64_t then = now + seconds;
    const uint32_t rate = mem_[0x206] | (mem_[0x207] & 0x3F) << 8;
    const int64_t interval = (mem_[0x212] & 0x02) != 0 ? rate : rate * 60;
    while (next_ >= 0 && next_ <= then && interval > 0 && (mem_[REG_STATUS] & STATUS_RUNNING) != 0) {
        Sample(next_);
        next_ += interval;
    }
    if ((mem_[REG_STATUS] & STATUS_RUNNING) == 0) next_ = -1;
    SetNow(then);
}

void SimDs1922::Sample(int64_t t) {
    const Reading r = readings_.empty() ? Reading{static_cast<uint16_t>(conv_temperature_ << 8),
                                                  static_cast<uint16_t>(conv_humidity_ << 8)}
                                        : readings_[conversions_ % readings_.size()];
    ++conversions_;
    mem_[0x20C] = static_cast<uint8_t>(r.temperature);
    mem_[0x20D] = static_cast<uint8_t>(r.temperature >> 8);
    mem_[0x20E] = static_cast<uint8_t>(r.humidity);
    mem_[0x20F] = static_cast<uint8_t>(r.humidity >> 8);
    const bool ds1923 = mem_[REG_CONFIGURATION] == 0x20;
    const uint8_t t8 = static_cast<uint8_t>(r.temperature >> 8), h8 = static_cast<uint8_t>(r.humidity >> 8);
    uint8_t alarms = 0;
    if ((mem_[0x210] & 0x01) != 0 && t8 < mem_[0x208]) alarms |= 0x01;
    if ((mem_[0x210] & 0x02) != 0 && t8 > mem_[0x209]) alarms |= 0x02;
    if (ds1923 && (mem_[0x211] & 0x01) != 0 && h8 < mem_[0x20A]) alarms |= 0x04;
    if (ds1923 && (mem_[0x211] & 0x02) != 0 && h8 > mem_[0x20B]) alarms |= 0x08;
    mem_[REG_ALARM_STATUS] = static_cast<uint8_t>(mem_[REG_ALARM_STATUS] | alarms);
    // Started on a temperature alarm: nothing is logged before the first.
    if ((mem_[REG_STATUS] & STATUS_WAITING) != 0) {
        if ((alarms & 0x03) == 0) return;
        mem_[REG_STATUS] = static_cast<uint8_t>(mem_[REG_STATUS] & ~STATUS_WAITING);
    }
    const uint8_t control = mem_[REG_CONTROL];
    const Layout l = layout(control, ds1923);
    const uint32_t m = get24(&mem_[0x220]);
    // Without rollover a full memory ends the logging (the mission runs on).
    if (m >= l.capacity && (control & 0x10) == 0) return;
    const uint32_t pos = m % l.capacity;
    if (m == 0) {
        const struct tm f = sim_fields(t);
        const uint8_t stamp[6] = {sim_bcd(f.tm_sec), sim_bcd(f.tm_min), sim_bcd(f.tm_hour), sim_bcd(f.tm_mday),
                                  static_cast<uint8_t>(sim_bcd(f.tm_mon + 1) | (f.tm_year >= 100 ? 0x80 : 0)),
                                  sim_bcd(f.tm_year % 100)};
        for (uint32_t i = 0; i < 6; ++i) mem_[0x219 + i] = stamp[i];
    }
    auto put = [this, pos](uint32_t offset, bool wide, uint16_t v) {
        if (wide) {
            mem_[LOG + offset + 2 * pos] = static_cast<uint8_t>(v >> 8);
            mem_[LOG + offset + 2 * pos + 1] = static_cast<uint8_t>(v);
        } else {
            mem_[LOG + offset + pos] = static_cast<uint8_t>(v >> 8);
        }
    };
    if ((control & 0x01) != 0) put(l.temperature, (control & 0x04) != 0, r.temperature);
    if (ds1923 && (control & 0x02) != 0) put(l.humidity, (control & 0x08) != 0, r.humidity);
    put24(&mem_[0x220], (m + 1) & 0xFFFFFF);
    put24(&mem_[0x223], (get24(&mem_[0x223]) + 1) & 0xFFFFFF);
}

void SimDs1922::SetTime(int64_t t) {
    std::lock_guard<std::mutex> lock(mutex_);
    Catch();
    SetNow(t);
}

int64_t SimDs1922::Time() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return Now();
}

void SimDs1922::Advance(int64_t seconds) {
    std::lock_guard<std::mutex> lock(mutex_);
    ticks_.Advance(seconds);
    Catch();
}

void SimDs1922::FollowClock(std::function<int64_t()> clock) {
    std::lock_guard<std::mutex> lock(mutex_);
    Catch();
    ticks_.Follow(std::move(clock));
}

void SimDs1922::SetReadings(std::vector<Reading> readings) {
    std::lock_guard<std::mutex> lock(mutex_);
    readings_ = std::move(readings);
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
        // The first sample comes after the start delay, or with the first
        // temperature alarm after it.
        if ((mem_[REG_CONTROL] & 0x20) != 0) status = static_cast<uint8_t>(status | STATUS_WAITING);
        conversions_ = 0;
        next_ = Now();
        if (next_ >= 0) next_ += static_cast<int64_t>(get24(&mem_[0x216])) * 60;
        break;
    case 0x33:  // stop mission
        status = static_cast<uint8_t>(status & ~(STATUS_RUNNING | STATUS_WAITING));
        break;
    default: break;
    }
}

uint8_t SimDs1922::Touch(uint8_t written) {
    std::lock_guard<std::mutex> lock(mutex_);
    Catch();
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
