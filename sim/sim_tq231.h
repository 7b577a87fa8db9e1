// TQ231 thermometer and psychrometer on the simulator line: the TQ241's
// line, clock, log settings, log memory, service registers and panel
// calibration block, with the TQ231's version texts of both firmware
// generations, its measured values (0.001 degrees new, 0.01 old), the
// alarms in both forms, the probe registers, the psychrometer and the
// 48-byte probe calibration block.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/sim_tq241.h"

class SimTq231 : public SimTq241 {
public:
    SimTq231();

    // Values in 0.001 degrees (new firmware sends T1 only, with its error
    // bit) and RH in 0.1 %.
    void SetValues231(int32_t t1, int32_t t2, int16_t rh, bool t1_error = false);
    // T1 maximum, T1 minimum, T2 maximum, T2 minimum, T1 mean (0.001 degrees).
    void SetStatistics231(const int32_t values[5], uint32_t reset_time);
    std::vector<uint8_t> ProbeCalibration() const;  // by device address
    void SetProbeCalibration(const std::vector<uint8_t> &bytes);
    // Registers beyond the TQ241's: "F" (precision), "S4", "S2", "S1" (probe),
    // "P1", "P3" (psychrometer); "A" holds the alarm text of the firmware.

protected:
    bool Answer(const std::string &command, const std::string &data, SimAsciiAnswer *out) override;

    // T1 (and T2 with the probe, on the old firmware) in the 3-byte fine
    // form when the new firmware shows thousandths, else in hundredths.
    std::vector<uint8_t> LogLead(const LogSettings &s) override;
    std::vector<uint8_t> LogSample() override;

private:
    bool NewFirmware() const;
    bool LogsFine() const;
    bool LogsT2() const;

    int32_t t1_ = 21500, t2_ = 18250;
    int16_t rh_ = 455;
    bool t1_error_ = false;
    int32_t statistics231_[5] = {25000, 18000, 20000, 15000, 21000};
    std::vector<uint8_t> probe_calibration_;
};
