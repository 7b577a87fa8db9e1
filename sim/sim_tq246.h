// TQ246 meter on the simulator line: the ASCII command set in form 2 at
// 9600 baud until the baud switch and 460800 after it, the version record
// with model and firmware numbers (answer lengths of old and new firmware),
// status flags, fifteen channels of measured values, alarms, user and
// Bluetooth settings, two probes, display, calibration blocks and a 2 MiB
// log memory of 2048 binary pages.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sim/sim_ascii.h"

struct SimTq246Faults {
    int page_echo = 0;  // "MR" answers naming another page
};

class SimTq246 : public SimAscii {
public:
    static constexpr size_t kMemorySize = 2048 * 1024;

    SimTq246();

    void SetFaults246(const SimTq246Faults &faults);
    void SetIdentity(uint16_t serial, uint16_t model, uint16_t firmware);
    // The battery's charge in % new firmware adds to "ST" (a flat one: 0).
    void SetBattery(uint8_t percent);
    // "ST" characters 0-7 (new firmware adds the battery's charge).
    void SetStatus(const std::string &text);
    void SetValue(uint32_t channel, uint32_t k, uint16_t value);
    // Memory: kMemorySize bytes. Registers: alarms "A", log "I",
    // "O", "R", "L", Bluetooth "B" (on), "P" (PIN), "Q" (printer PIN), "b",
    // display "E", probes "S1"/"S5", "C", "BI".
    std::string Identity() const;  // the "SR" answer
    // Calibration blocks by device address: 0 panel, 1 and 2 the probes.
    std::vector<uint8_t> Calibration(int block) const;
    void SetCalibration(int block, const std::vector<uint8_t> &bytes);  // by device address

protected:
    bool Answer(const std::string &command, const std::string &data, SimAsciiAnswer *out) override;

    // The log settings "I": interval, group, a byte with bit 0 on and bit 1
    // overwrite, the logged channels' word and the memory fill.
    LogSettings ReadLogSettings() override;
    std::vector<uint8_t> LogLead(const LogSettings &s) override;
    std::vector<uint8_t> LogSample() override;
    void LogFillChanged(uint32_t fill) override;
    void LogStopped() override;

private:
    bool NewFirmware() const { return firmware_ >= 20; }
    // The measured channels a block carries: those logged, and those the
    // logged derived ones are computed from.
    uint32_t LoggedMeasured();
    std::string CalibrationDump(int block) const;  // the "M0", "M1", "M6" answer
    void SealCalibration(int block);               // "SS", "S3", "S7"

    SimTq246Faults faults_;
    uint16_t serial_ = 4321, model_ = 246, firmware_ = 12;
    uint8_t version_bits_ = 0x07, humidity_number_ = 3;
    std::string date_ = "1603";
    std::string status_ = "00006000";  // both probes connected
    uint8_t battery_ = 85;              // %, on new firmware
    uint16_t values_[15][4] = {};
    std::vector<uint8_t> calibration_[3];
};
