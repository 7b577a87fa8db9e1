// TQ217 logger on the simulator line: the seven-bit frames after a wake-up
// byte, an optional line echo, user, configuration and log memory (a ring),
// clock, mission state, the hardware variants, and scripted faults. A
// mission started by the program logs the measurement at its sample rate
// after its start delay.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "sim/sim_clock.h"
#include "sim/sim_line.h"
#include "sim/sim_mission_chip.h"

// Faults of the next answers (each counts down per answered frame; -1 for
// every answer).
struct SimTq217Faults {
    int stray_bytes = 0;      // bytes without bit 7 sent before each answer
    int restart = 0;          // answers that begin with a broken frame cut by a new 0x80
    int bad_checksum = 0;     // answers with a wrong checksum
    int wrong_type = 0;       // answers of another type
    int wrong_length = 0;     // answers with one data byte too many
    int wrong_block = 0;      // log blocks with another block's address
    int noise_bytes = 0;      // answers with stray bytes that never reach a start byte
};

class SimTq217 : public SimDevice {
public:
    SimTq217();
    void OnReceive(SimLine &line, const uint8_t *data, size_t size) override;

    // Device set-up: firmware bytes and the status byte 2 that tells the
    // variant of some firmware versions.
    void SetFirmware(uint8_t hardware, uint8_t software, uint8_t status2);
    void SetEcho(bool echo);          // the line sends back what it gets
    void SetNeedsWake(bool needs);    // frames are ignored until the wake byte
    void Sleep();                     // asleep again until the next wake byte
    void SetFaults(const SimTq217Faults &faults);

    // State, safe from any thread.
    void SetClock(uint32_t t);        // calendar seconds (UTC fields)
    uint32_t Clock() const;
    // The clock runs with this one (the computer's, for trying by hand and
    // for window tests that outlast a minute); else it stands still.
    void FollowClock(std::function<int64_t()> clock);
    // The temperature (0.1 °C) and RH (0.1 %) it measures: the status
    // carries the temperature raised by its variant's offset.
    void SetReading(int16_t tenths, uint16_t humidity);
    // The raw words as they are (sensor errors, values out of range).
    void SetMeasurement(uint16_t raw_temperature, uint16_t raw_humidity);
    void SetSerial(uint16_t serial);
    void SetStatusBytes(uint8_t s1, uint8_t s3);
    // Configuration memory byte (addresses of variants 2-6; 15 bytes).
    void SetConfigByte(uint32_t address, uint8_t value);
    uint8_t ConfigByte(uint32_t address) const;
    void SetUserMemory(const uint8_t *bytes, size_t size);
    std::vector<uint8_t> UserMemory() const;
    // A running mission of count records since start, whose record i is
    // the bytes of records[i % records.size()] (a ring in log memory).
    void SetMission(uint32_t start, uint32_t count, uint32_t area_first, uint32_t record_size,
                    const std::vector<std::vector<uint8_t>> &records);
    void SetLogByte(uint32_t address, uint8_t value);
    uint8_t LogByte(uint32_t address) const;
    uint32_t MissionStart() const;
    uint32_t RecordCount() const;
    // A mission is on: logging, or waiting for its start key.
    bool Logging() const;
    uint32_t FramesAnswered() const;
    uint32_t FramesOfType(uint8_t type) const;
    uint64_t BytesSent() const;  // answers, without the echo

private:
    void Frame(SimLine &line, uint8_t type, const uint8_t *data, size_t size);
    void Answer(SimLine &line, uint8_t type, const std::vector<uint8_t> &data);
    uint8_t Get8(const uint8_t *d) const { return static_cast<uint8_t>(d[0] << 4 | (d[1] & 0x0F)); }
    // Under the lock: the hardware variant as the driver tells it (1-6).
    int Variant() const;
    void StartMission();
    bool LogRecord(int64_t t);

    mutable std::mutex mutex_;
    bool echo_ = false;
    bool needs_wake_ = true;
    bool awake_ = false;
    SimTq217Faults faults_;
    uint8_t hardware_ = 3, software_ = 1, status2_ = 0;
    uint32_t clock_ = 0;
    SimTicks ticks_;
    int16_t tenths_ = 215;
    bool raw_given_ = false;
    uint16_t raw_t_ = 0, raw_h_ = 455;
    uint16_t serial_ = 1234;
    uint8_t s1_ = 1, s3_ = 0;
    uint8_t config_[15] = {};
    uint8_t user_[256];
    std::vector<uint8_t> log_;
    uint32_t mission_start_ = 0, record_count_ = 0, mission_value_ = 0;
    bool logging_ = false;
    bool start_pending_ = false;  // waits for the start key
    SimSchedule schedule_;
    uint32_t answered_ = 0;
    uint64_t bytes_sent_ = 0;
    uint32_t type_count_[128] = {};
    // Receiver state.
    std::vector<uint8_t> frame_;
    bool in_frame_ = false;
};
