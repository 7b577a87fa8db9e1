// TQ421A (ZO-421V) logger on the simulator line: nibble-character frames
// ended by CR, 64 KiB of memory (configuration, user memory, 509 log
// blocks), clock in local time, live values, mission state and scripted
// faults. A mission started by the program logs the live values of both
// probes at its interval, in their types' record layouts.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "sim/sim_clock.h"
#include "sim/sim_line.h"

struct SimTq421aFaults {
    int stray_bytes = 0;   // bytes sent before each answer
    int bad_checksum = 0;  // answers with a wrong checksum
    int wrong_length = 0;  // answers with one data byte too many
    int noise_bytes = 0;   // answers replaced by noise without a start
    int refuse = 0;        // one-byte answers that are not 0
};

class SimTq421a : public SimDevice {
public:
    static constexpr uint32_t kLogFirst = 384, kBlocks = 509;
    // Bits of the state frame's byte 0.
    static constexpr uint8_t kRecording = 0x02, kMemoryEmpty = 0x04;

    SimTq421a();
    void OnReceive(SimLine &line, const uint8_t *data, size_t size) override;

    void SetFaults(const SimTq421aFaults &faults);
    void SetVersion(uint8_t a, uint8_t b, uint8_t c);
    void SetClock(int64_t t);  // calendar seconds; the device keeps local fields
    int64_t Clock() const;
    // The clock runs with this clock (seconds since 1970) from now on;
    // without it the clock stands.
    void FollowClock(std::function<int64_t()> clock);
    // Live values of frame 69 (8 of A, 8 of B) and the state bytes of 68.
    void SetValues(const int16_t a[8], const int16_t b[8]);
    void SetState(uint8_t byte0, uint8_t byte2, uint16_t log_address, uint8_t byte5);
    void SetMemory(uint32_t address, const std::vector<uint8_t> &bytes);
    std::vector<uint8_t> Memory(uint32_t address, uint32_t length) const;
    // A log block: header time (local fields), records, the three count
    // copies.
    void SetLogBlock(uint32_t index, int year, int month, int day, int hour, int minute,
                     const std::vector<uint8_t> &records, uint8_t c125, uint8_t c126, uint8_t c127);
    bool Logging() const;  // the recording bit of the state
    uint32_t FramesOfType(uint8_t type) const;

private:
    void Frame(SimLine &line, uint8_t type, const std::vector<uint8_t> &data);
    void Answer(SimLine &line, uint8_t type, std::vector<uint8_t> data);
    // Under the lock: a mission's start, and its records.
    void StartMission();
    std::vector<uint8_t> Record() const;
    bool Sample(int64_t t);

    mutable std::mutex mutex_;
    SimTq421aFaults faults_;
    uint8_t version_[3] = {4, 2, 1};
    mutable SimClock clock_;
    int16_t values_[16] = {};
    uint8_t state0_ = 0, state2_ = 0, state5_ = 0;
    uint16_t log_address_ = 384;
    std::vector<uint8_t> memory_;
    SimSchedule schedule_;
    bool new_mission_ = false;  // the next record opens a block
    uint32_t type_count_[256] = {};
    std::vector<uint8_t> frame_;
    bool in_frame_ = false;
    bool expect_type_ = false;
};
