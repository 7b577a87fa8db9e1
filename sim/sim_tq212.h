// TQ212 recorder simulator: a Modbus RTU slave (address 1) with the
// recorder's input and holding registers, its coils, its identification,
// its own block functions 66 and 67 and the 508 log files read as file
// records. Its clock runs from the time set, with the time source it
// follows (none: it stands still); a mission started by its coil logs the
// current temperature (and humidity) into the files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "sim/sim_clock.h"
#include "sim/sim_line.h"

class SimTq212 : public SimDevice {
public:
    static constexpr int kFiles = 508;
    static constexpr int kFileBytes = 128;
    static constexpr int kInputRegisters = 18;
    static constexpr int kHoldingRegisters = 32;
    static constexpr uint32_t kEpoch2000 = 946684800;  // 2000-01-01 in seconds since 1970

    // One log file as the recorder keeps it.
    struct File {
        uint8_t period_minutes = 1;
        bool flag_a = false;        // two extra values per sample
        bool flag_b = false;        // humidity measured
        uint32_t start_minutes = 0; // since 2000-01-01 00:00 UTC
        std::vector<uint16_t> values;  // values of all samples, in order
    };

    SimTq212();
    void OnReceive(SimLine &line, const uint8_t *data, size_t size) override;

    // Identification texts and versions (packed major * 10000 + minor * 100 + build).
    void SetIdentity(const std::string &vendor, const std::string &product,
                     const std::string &revision);
    void SetVersions(uint16_t version_a, uint16_t version_b);
    void SetInput(int index, uint16_t value);
    uint16_t Input(int index);
    void SetHolding(int index, uint16_t value);
    uint16_t Holding(int index);
    void SetFloat(int low_index, float value);  // second register the high word
    // Device clock, seconds since 1970 (holding registers 20-21).
    void SetClock(uint32_t seconds);
    void FollowClock(std::function<int64_t()> source);
    uint32_t Clock();
    // Writes a file in the recorder's layout; sample count = values / values per sample.
    void SetFile(int number, const File &file);
    void SetFileBytes(int number, const uint8_t bytes[kFileBytes]);
    void ClearFiles();
    void SetCurrentFile(uint16_t number) { SetInput(8, number); }
    std::vector<uint8_t> Block(uint16_t number);
    void SetBlock(uint16_t number, const std::vector<uint8_t> &bytes);
    // The next n requests get exception answer code.
    void FailNext(int n, uint8_t code = 4);
    // Erasing the log memory takes the recorder this long before it answers.
    void SetClearDelay(uint32_t ms);
    bool Running();
    int Requests();
    // Counts of coil writes: stop (10), start (11), clear (12).
    int CoilWrites(int coil);
    // Function codes of the requests served so far, in order.
    std::vector<uint8_t> Functions();

private:
    std::vector<uint8_t> Answer(const uint8_t *frame, size_t size);
    // Under the lock.
    void PutFile(int number, const File &file);
    void StartMission(uint32_t now);
    bool Sample(int64_t t);
    std::vector<uint8_t> Exception(uint8_t function, uint8_t code);
    size_t RequestSize(const uint8_t *frame, size_t size) const;

    std::mutex mutex_;
    SimTicks ticks_;
    SimSchedule schedule_;
    File file_;             // the file being written
    uint32_t mission_samples_ = 0;
    std::vector<uint8_t> pending_;
    std::string vendor_ = "QELTRO";
    std::string product_ = "TQ-212";
    std::string revision_ = "1.0.4";
    uint16_t input_[kInputRegisters] = {};
    uint16_t holding_[kHoldingRegisters] = {};
    std::vector<uint8_t> files_;          // kFiles x kFileBytes
    std::vector<uint8_t> blocks_[4];      // 0x8000 - 0x8003
    uint32_t clear_delay_ms_ = 0;
    int fail_next_ = 0;
    uint8_t fail_code_ = 4;
    int requests_ = 0;
    int coil_writes_[3] = {};
    std::vector<uint8_t> functions_;
};
