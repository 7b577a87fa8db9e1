/*
 * Keeps a mission logger's clock, sample counts, log ring, histogram and alarm records in a byte
 * memory that the caller owns, so reading that memory shows the chip's state. Pass drives it: it
 * reads the clock registers, takes every sample that has fallen due through Sample, which updates
 * the log and calls Alarm, and then writes the clock back. StartMission has to set the schedule
 * first, or Pass only moves the clock. SimTicks separately turns an outside clock or manual steps
 * into elapsed seconds.
 */
#include "sim/sim_mission_chip.h"

namespace {
constexpr uint32_t RATE = 0x0D, CONTROL = 0x0E, TEMPERATURE = 0x11, DELAY = 0x12, STATUS = 0x14, STAMP = 0x15,
                   MISSION_SAMPLES = 0x1A, DEVICE_SAMPLES = 0x1D;
constexpr uint32_t ALARM_RECORDS = 0x220, HISTOGRAM = 0x800, LOG = 0x1000, LOG_SIZE = 2048;
constexpr uint8_t RUNNING = 0x20, LOW_FLAG = 0x04, HIGH_FLAG = 0x02;

uint32_t get24(const uint8_t *p) { return p[0] | p[1] << 8 | static_cast<uint32_t>(p[2]) << 16; }
void put24(uint8_t *p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
}
}  // namespace

uint8_t sim_bcd(int value) { return static_cast<uint8_t>((value / 10 % 10) << 4 | value % 10); }

int sim_from_bcd(uint8_t b) {
    if ((b & 0x0F) > 9 || (b >> 4) > 9) return -1;
    return (b >> 4) * 10 + (b & 0x0F);
}

int64_t sim_calendar(int year, int month, int day, int hour, int minute, int second) {
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59)
        return -1;
    // Days from 1970 by the civil calendar.
    const int y = year - (month <= 2 ? 1 : 0);
    // Years begin in March here, so a leap day comes last; an era is 400 years or 146097 days. 1
    // March 2000 gives era 5 and day 0 of it: 5 * 146097 - 719468 = 11017 days.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const int64_t days = static_cast<int64_t>(era) * 146097 + doe - 719468;
    return ((days * 24 + hour) * 60 + minute) * 60 + second;
}

struct tm sim_fields(int64_t t) {
    struct tm out = {};
    const time_t tt = static_cast<time_t>(t);
    gmtime_r(&tt, &out);
    return out;
}

// Time before this call is not counted, but seconds already added by Advance stay pending.
void SimTicks::Follow(std::function<int64_t()> clock) {
    clock_ = std::move(clock);
    if (clock_) last_ = clock_();
}

// Asking consumes the time. A clock that stepped back adds nothing and becomes the new starting
// point.
int64_t SimTicks::Elapsed() {
    int64_t d = pending_;
    pending_ = 0;
    if (clock_) {
        const int64_t now = clock_();
        if (now > last_) d += now - last_;
        last_ = now;
    }
    return d;
}

SimMissionChip::SimMissionChip(std::vector<uint8_t> &memory, uint32_t registers, bool century_1900)
    : mem_(memory), base_(registers), century_1900_(century_1900) {}

int64_t SimMissionChip::Now() const {
    const uint8_t month = Reg(5);
    const bool bit = (month & 0x80) != 0;
    const int year = (bit == century_1900_ ? 1900 : 2000) + sim_from_bcd(Reg(6));
    int hour = sim_from_bcd(Reg(2) & 0x3F);
    // Bit 6 selects the 12-hour form, with bit 5 for the afternoon: 0x72 is noon, and 0x52 is 0 h
    // because 12 % 12 is 0.
    if ((Reg(2) & 0x40) != 0) hour = sim_from_bcd(Reg(2) & 0x1F) % 12 + ((Reg(2) & 0x20) != 0 ? 12 : 0);
    const int second = sim_from_bcd(Reg(0) & 0x7F), minute = sim_from_bcd(Reg(1) & 0x7F);
    const int day = sim_from_bcd(Reg(4) & 0x3F), mon = sim_from_bcd(month & 0x1F);
    if (hour < 0 || second < 0 || minute < 0 || day < 0 || mon < 0 || sim_from_bcd(Reg(6)) < 0) return -1;
    return sim_calendar(year, mon, day, hour, minute, second);
}

void SimMissionChip::SetNow(int64_t t) {
    const struct tm f = sim_fields(t);
    Reg(0) = sim_bcd(f.tm_sec);
    Reg(1) = sim_bcd(f.tm_min);
    Reg(2) = sim_bcd(f.tm_hour);
    Reg(3) = static_cast<uint8_t>(f.tm_wday);
    Reg(4) = sim_bcd(f.tm_mday);
    const bool before_2000 = f.tm_year < 100;
    Reg(5) = static_cast<uint8_t>(sim_bcd(f.tm_mon + 1) | (before_2000 == century_1900_ ? 0x80 : 0));
    Reg(6) = sim_bcd(f.tm_year % 100);
}

// The first sample time is rounded up to a whole minute: at second 125 with a delay of 1 it is
// 240, while an exact minute stays as it is.
void SimMissionChip::StartMission() {
    Reg(STATUS) = static_cast<uint8_t>(Reg(STATUS) | RUNNING);
    put24(&Reg(MISSION_SAMPLES), 0);
    conversions_ = 0;
    low_ = high_ = false;
    const int64_t now = Now();
    // A clock without a valid time does not run a mission's schedule.
    next_ = now < 0 ? -1 : (now + (Reg(DELAY) | Reg(DELAY + 1) << 8) * 60 + 59) / 60 * 60;
}

void SimMissionChip::Pass(int64_t seconds) {
    const int64_t now = Now();
    if (now < 0 || seconds <= 0) return;
    const int64_t then = now + seconds;
    // A rate of 0 must end the loop, since next_ would never advance. Sample gets its own due time
    // because the clock registers still hold the old one.
    while (next_ >= 0 && next_ <= then && (Reg(STATUS) & RUNNING) != 0 && Reg(RATE) != 0) {
        Sample(next_);
        next_ += static_cast<int64_t>(Reg(RATE)) * 60;
    }
    // Setting the running flag again does not resume the old schedule; that takes StartMission.
    if ((Reg(STATUS) & RUNNING) == 0) next_ = -1;
    SetNow(then);
}

void SimMissionChip::Sample(int64_t t) {
    // The readings repeat in a cycle, and conversions that are not logged use them up too.
    const uint8_t raw = readings_.empty() ? Reg(TEMPERATURE) : readings_[conversions_ % readings_.size()];
    ++conversions_;
    Reg(TEMPERATURE) = raw;
    const bool low = raw <= Reg(0x0B), high = raw >= Reg(0x0C);
    uint32_t m = get24(&Reg(MISSION_SAMPLES));
    // Started on a temperature alarm: nothing is logged before the first.
    if (m == 0 && (Reg(CONTROL) & 0x10) != 0 && !low && !high) return;
    // Stamped with the first logged sample, which on an alarm start can be later than the
    // mission's start.
    if (m == 0) {
        const struct tm f = sim_fields(t);
        Reg(STAMP) = sim_bcd(f.tm_min);
        Reg(STAMP + 1) = sim_bcd(f.tm_hour);
        Reg(STAMP + 2) = sim_bcd(f.tm_mday);
        Reg(STAMP + 3) = static_cast<uint8_t>(sim_bcd(f.tm_mon + 1) | ((f.tm_year < 100) == century_1900_ ? 0x80 : 0));
        Reg(STAMP + 4) = sim_bcd(f.tm_year % 100);
    }
    // Without rollover a full ring keeps its samples; the count goes on.
    if (m < LOG_SIZE || (Reg(CONTROL) & 0x08) != 0) mem_[LOG + m % LOG_SIZE] = raw;
    put24(&Reg(MISSION_SAMPLES), (m + 1) & 0xFFFFFF);
    put24(&Reg(DEVICE_SAMPLES), (get24(&Reg(DEVICE_SAMPLES)) + 1) & 0xFFFFFF);
    // Four raw values share a bin: 123 counts in bin 30. A full count stays at 0xFFFF instead of
    // wrapping.
    const uint32_t bin = raw / 4u;
    if (bin < 64) {
        uint8_t *c = &mem_[HISTOGRAM + 2 * bin];
        const uint32_t count = c[0] | c[1] << 8;
        if (count < 0xFFFF) {
            c[0] = static_cast<uint8_t>(count + 1);
            c[1] = static_cast<uint8_t>((count + 1) >> 8);
        }
    }
    if (low) Reg(STATUS) = static_cast<uint8_t>(Reg(STATUS) | LOW_FLAG);
    if (high) Reg(STATUS) = static_cast<uint8_t>(Reg(STATUS) | HIGH_FLAG);
    // Needs the previous sample's low_ and high_, so they are updated only afterwards.
    Alarm(0, low, low_, m + 1);
    Alarm(1, high, high_, m + 1);
    low_ = low;
    high_ = high;
}

// A period of samples beyond a threshold: its first sample's number (from
// 1) and its count, in the list's next free record.
void SimMissionChip::Alarm(uint32_t list, bool on, bool was_on, uint32_t sample) {
    if (!on) return;
    uint8_t *records = &mem_[ALARM_RECORDS + list * alarm_records_ * 4];
    uint32_t used = 0;
    while (used < alarm_records_ && get24(records + used * 4) != 0) ++used;
    // The byte before the free record is the last period's count. Once it reaches 0xFF, the rest
    // of that period is not recorded.
    if (was_on && used > 0 && records[used * 4 - 1] < 0xFF) {
        ++records[used * 4 - 1];
        return;
    }
    if (was_on || used == alarm_records_) return;
    put24(records + used * 4, sample);
    records[used * 4 + 3] = 1;
}
