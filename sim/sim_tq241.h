// TQ241 meter on the simulator line: the ASCII command set at 9600 baud
// until the baud switch and 115200 after it, version texts of several
// firmware versions, measured values and status flags (low voltage among
// them), alarms, log settings, clock, service settings, the panel
// calibration block and a 64 KiB log memory of 256 pages.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sim/sim_ascii.h"

struct SimTq241Faults {
    int page_echo = 0;     // "MN"/"MR" answers naming another page
    int page_status = 0;   // "MN"/"MR" answers with a status other than 'P'
};

class SimTq241 : public SimAscii {
public:
    SimTq241();

    void SetFaults241(const SimTq241Faults &faults);
    // The 10-character version text and the VS number of the firmware.
    void SetFirmware(const std::string &version, unsigned vs);
    // A firmware whose answer to command has n characters (per-firmware lengths).
    void SetAnswerLength(const std::string &command, size_t n);
    void SetStatus(uint8_t high_digit, uint8_t low_digit);  // "ST" characters 2 and 3
    void SetValues(int16_t t1, int16_t t2, int16_t dew_point, int16_t wet_bulb, int16_t rh);
    void SetStatistics(const int16_t values[7], uint32_t reset_time);
    // Memory: 65536 bytes. Registers: alarms "A", log "I", "O", "R", "V",
    // "D", "S", "C".
    std::vector<uint8_t> Calibration() const;  // by device address
    void SetCalibration(const std::vector<uint8_t> &bytes);

protected:
    // The TQ231 panel answers most commands alike and derives from this one.
    bool Answer(const std::string &command, const std::string &data, SimAsciiAnswer *out) override;
    std::string Page(uint32_t page, bool full);
    // The log settings "I": interval, group, then bit 0 (on) and bit 1
    // (overwrite) of its eighth digit.
    LogSettings ReadLogSettings() override;
    std::vector<uint8_t> LogLead(const LogSettings &s) override;
    std::vector<uint8_t> LogSample() override;
    void LogStopped() override;
    bool Humidity() const { return version_.size() > 6 && (version_[6] == 'H' || version_[6] == 'P'); }
    bool ProbeConnected() const { return (status_high_ & 4) != 0; }

    SimTq241Faults faults_;
    std::string version_ = "TQ-241H 12";
    unsigned vs_ = 3;
    std::map<std::string, size_t> lengths_;
    uint8_t status_high_ = 0, status_low_ = 0;
    int16_t values_[5] = {2150, 1890, 1020, 1510, 455};
    int16_t statistics_[7] = {2500, 1800, 2000, 1500, 2100, 600, 300};
    uint32_t reset_time_ = 0;
    std::vector<uint8_t> calibration_;
};
