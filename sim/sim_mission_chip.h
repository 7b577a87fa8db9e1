// What the simulated button loggers share: a time that moves only when
// told (or, for trying by hand, with the computer's clock), the BCD
// calendar of their clock registers, and the mission logger chip of the
// TQ211 and the DS1921 (registers at a base address, log ring 0x1000-0x17FF,
// histogram, alarm records), which logs once its sample rate is written.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <vector>

// BCD of 0..99, and back (a byte that is no BCD gives -1).
uint8_t sim_bcd(int value);
int sim_from_bcd(uint8_t b);
// Seconds since 1970 of UTC fields, -1 for fields out of range.
int64_t sim_calendar(int year, int month, int day, int hour, int minute, int second);
// UTC fields of t.
struct tm sim_fields(int64_t t);

// The passing of time on a part: Elapsed() tells how many seconds went by
// since it was last asked; none unless Advance() or Follow().
class SimTicks {
public:
    void Advance(int64_t seconds) { pending_ += seconds > 0 ? seconds : 0; }
    // Seconds from this clock from now on (the computer's, for a bench).
    void Follow(std::function<int64_t()> clock);
    int64_t Elapsed();

private:
    int64_t pending_ = 0;
    std::function<int64_t()> clock_;
    int64_t last_ = 0;
};

// The mission logger chip on its memory. Not locked: the part that owns it
// calls it under its own lock.
class SimMissionChip {
public:
    // registers: address of the register block; century_1900: the month's
    // bit 7 marks 19xx (TQ211), else 20xx (DS1921).
    SimMissionChip(std::vector<uint8_t> &memory, uint32_t registers, bool century_1900);

    // The clock registers, -1 when they hold no valid time.
    int64_t Now() const;
    void SetNow(int64_t t);
    // The rate register was written with a rate other than 0: the mission
    // runs, its first sample after the start delay at a whole minute.
    void StartMission();
    // The clock moves on by seconds; the samples due meanwhile are taken.
    void Pass(int64_t seconds);
    // The raw temperature of the n-th conversion of the mission (from 0);
    // without readings the current temperature register is logged.
    // The current temperature register holds the first, as after a
    // conversion.
    void SetReadings(std::vector<uint8_t> readings) {
        readings_ = std::move(readings);
        if (!readings_.empty()) Reg(0x11) = readings_[0];
    }
    // Records in each of the two alarm lists: 12, or 6 on a version-25 TQ211.
    void SetAlarmRecords(uint32_t records) { alarm_records_ = records; }

private:
    uint8_t &Reg(uint32_t offset) { return mem_[base_ + offset]; }
    uint8_t Reg(uint32_t offset) const { return mem_[base_ + offset]; }
    void Sample(int64_t t);
    void Alarm(uint32_t list, bool on, bool was_on, uint32_t sample);

    std::vector<uint8_t> &mem_;
    uint32_t base_;
    bool century_1900_;
    uint32_t alarm_records_ = 12;
    std::vector<uint8_t> readings_;
    int64_t next_ = -1;  // the next sample's time while a mission runs
    uint32_t conversions_ = 0;
    bool low_ = false, high_ = false;  // the last sample's alarms
};
