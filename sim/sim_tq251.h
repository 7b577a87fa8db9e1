// TQ251 and TQ251v2 recorders on the simulator line. The TQ251 speaks the
// ASCII command set in form 1 at 9600 baud until the baud switch and 115200
// after it, with a 64 KiB log memory of 256 CRC-16 text pages; the TQ251v2
// speaks form 2 at 460800 after the switch, with Bluetooth, display and a
// 2 MiB log memory of 2048 binary pages. Registers hold the answers of the
// reading commands and take what the writing commands send.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "sim/sim_ascii.h"

struct SimTq251Faults {
    int page_echo = 0;   // "MR" answers naming another page
    int page_status = 0; // "MR" answers whose status character is not 'P' (TQ251)
    int bad_page = -1;   // a page whose "MR" answers never carry 'P' (TQ251)
};

// What both generations share: registers, clock, calibration, log memory.
class SimTq251Base : public SimAscii {
public:
    SimTq251Base(uint32_t high_baud, size_t memory_size, uint32_t page_size);

    void SetFaults251(const SimTq251Faults &faults);
    // "VS": the generation (10: TQ251, 20: TQ251v2).
    void SetGeneration(uint32_t generation);
    // Registers: the answer of a reading command by its letters ("A0",
    // "IR", "ST", ...), or a writing command's record by the letters that
    // set it.
    // Calibration blocks by device address: 0 panel, 1 probe.
    std::vector<uint8_t> Calibration(int block) const;

protected:
    // Commands both generations know; false for the others.
    bool Common(const std::string &command, const std::string &data, std::string *a);
    std::string &Reg(const std::string &name) { return registers_[name]; }
    uint8_t *Page(uint32_t page) { return memory_.data() + page * page_size_; }

    // The log settings "IR": interval, group, the on (bit 0) and overwrite
    // (bit 1) digit, the logged channels' word and the memory fill.
    LogSettings ReadLogSettings() override;
    void LogFillChanged(uint32_t fill) override;
    void LogStopped() override;
    uint32_t LoggedWord() { return Reg("IR").size() >= 12 ? static_cast<uint32_t>(strtoul(Reg("IR").substr(8, 4).c_str(), nullptr, 16)) : 0; }

    SimTq251Faults faults_;
    uint32_t generation_;
    uint32_t page_size_;
    std::vector<uint8_t> calibration_[2];
};

class SimTq251 : public SimTq251Base {
public:
    static constexpr size_t kMemorySize = 256 * 256;
    SimTq251();

    // The current value, maximum, minimum and average of a wire position
    // (0 pressure, 1 internal temperature, 2 temperature, 3 air flow,
    // 4 humidity, 5 dew point, 6 wet bulb), as sent (16 or 24 bits).
    void SetValues(uint32_t wire, uint32_t current, uint32_t max, uint32_t min, uint32_t average);

protected:
    bool Answer(const std::string &command, const std::string &data, SimAsciiAnswer *out) override;
    // Internal temperature, pressure, temperature (3 bytes at the 0.01
    // degree resolution), humidity and air flow, as the flags word logs them.
    std::vector<uint8_t> LogLead(const LogSettings &s) override;
    std::vector<uint8_t> LogSample() override;
    // A logged value past a threshold of its channel (a range set, low below
    // high) raises that side's triggered flag, which stays.
    void LogAlarms() override;

private:
    uint32_t values_[7][4] = {};
};

class SimTq251v2 : public SimTq251Base {
public:
    static constexpr size_t kMemorySize = 2048 * 1024;
    SimTq251v2();

    // Current, minimum, average and maximum of channel j (0..10), as sent
    // (16 bits; 32 for the temperature, channel 1).
    void SetValues(uint32_t j, uint32_t current, uint32_t min, uint32_t average, uint32_t max);

protected:
    bool Answer(const std::string &command, const std::string &data, SimAsciiAnswer *out) override;
    // Temperature (3 bytes at the 0.01 degree resolution), pressure,
    // altitude, humidity, air speed and air flow: those logged and those the
    // logged derived channels are computed from.
    std::vector<uint8_t> LogLead(const LogSettings &s) override;
    std::vector<uint8_t> LogSample() override;
    // As the TQ251, and the status's "alarm occurred" with them.
    void LogAlarms() override;

private:
    uint32_t LoggedMeasured();
    uint32_t values_[11][4] = {};
};
