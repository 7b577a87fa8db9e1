/*
 * Answers the panel's ASCII commands from its own handlers first and passes whatever they do not
 * take to SimTq241::Answer. Two decisions steer nearly everything: NewFirmware() picks the number
 * width and the accepted data lengths, and LogsFine() and LogsT2() pick the log record layout.
 * They are worked out afresh at each use from version_, vs_, the "R" register and the status
 * digit, so a write to one of those changes the next answer or record. The setters take mutex_;
 * Answer and the log hooks take no lock themselves.
 */
#include "sim/sim_tq231.h"

#include <cstdio>
#include <cstdlib>

namespace {

// 0.001 degrees as the old firmware's 0.01 degrees in four digits.
std::string centi(int32_t v) { return sim_ascii_hex(static_cast<uint16_t>(static_cast<int16_t>(v / 10)), 4); }
// Two's complement cut to 23 bits, which leaves the top bit of the six digits clear for the error
// flag of "TE": 21500 gives 0053FC, -1000 gives 7FFC18.
std::string s23(int32_t v) { return sim_ascii_hex(static_cast<uint32_t>(v) & 0x7FFFFF, 6); }

}  // namespace

// Runs after the base constructor, so it replaces the base's 42-digit "A" with the 16 digits of
// the new firmware. The version text ends in 39 and vs_ is 20, which is just enough for
// NewFirmware().
SimTq231::SimTq231() : probe_calibration_(48, 0) {
    version_ = "TQ-231E 39";
    vs_ = 20;
    registers_["A"] = std::string(16, '0');
    registers_["F"] = "0002";
    registers_["S4"] = "02";
    registers_["S2"] = "1705";
    registers_["S1"] = "0457";
    registers_["P1"] = "0294";
    registers_["P3"] = "00";
}

void SimTq231::SetValues231(int32_t t1, int32_t t2, int16_t rh, bool t1_error) {
    std::lock_guard<std::mutex> lock(mutex_);
    t1_ = t1;
    t2_ = t2;
    rh_ = rh;
    t1_error_ = t1_error;
}

void SimTq231::SetStatistics231(const int32_t values[5], uint32_t reset_time) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (int i = 0; i < 5; ++i) statistics231_[i] = values[i];
    reset_time_ = reset_time;
}

std::vector<uint8_t> SimTq231::ProbeCalibration() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return probe_calibration_;
}

void SimTq231::SetProbeCalibration(const std::vector<uint8_t> &bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    probe_calibration_ = bytes;
    // The block stays at 48 bytes whatever the caller passes, because "M3" reduces its address
    // modulo 48 and indexes without a further check.
    probe_calibration_.resize(48, 0);
}

bool SimTq231::NewFirmware() const {
    // Characters 8 and 9 count as hundreds and units: "39" gives 3 * 100 + 9 = 309, "38" gives 308
    // and is old. A text shorter than ten characters gives 0, also old.
    const int value = version_.size() >= 10 ? (version_[8] - '0') * 100 + (version_[9] - '0') : 0;
    return value >= 309 && vs_ >= 20;
}

bool SimTq231::LogsFine() const {
    auto r = registers_.find("R");
    return NewFirmware() && r != registers_.end() && r->second.size() == 2 &&
           (sim_ascii_parse_hex(r->second.substr(1)) & 1) != 0;
}

bool SimTq231::LogsT2() const {
    const char variant = version_.size() > 6 ? version_[6] : 'A';
    return !NewFirmware() && ProbeConnected() && variant >= 'C' && variant <= 'E';
}

std::vector<uint8_t> SimTq231::LogLead(const LogSettings &s) {
    // Has to agree with what LogSample() appends. Group 3 with fine values gives 0x8B; 0x08 and
    // 0x20 never appear together, as one needs the new firmware and the other the old.
    return {static_cast<uint8_t>(0x80 | (s.group & 7) | (LogsFine() ? 0x08 : 0) | (LogsT2() ? 0x20 : 0))};
}

std::vector<uint8_t> SimTq231::LogSample() {
    std::vector<uint8_t> out;
    const bool fine = LogsFine();
    auto put = [&](int32_t milli) {
        const uint32_t u = static_cast<uint32_t>(fine ? milli : milli / 10);
        // Keeping six bits leaves 0x40 clear, so a measured value cannot look like the no-value
        // mark. 21500 goes out as 00 53 FC in the fine form and, as 2150, as 08 66 in the coarse
        // one.
        if (fine) out.push_back(static_cast<uint8_t>(u >> 16 & 0x3F));
        out.push_back(static_cast<uint8_t>(fine ? u >> 8 & 0xFF : u >> 8 & 0x3F));
        out.push_back(static_cast<uint8_t>(u));
    };
    if (t1_error_ && NewFirmware()) out.insert(out.end(), {0x40, 0, 0});  // no value
    else put(t1_);
    if (LogsT2()) put(t2_);
    return out;
}

bool SimTq231::Answer(const std::string &command, const std::string &data, SimAsciiAnswer *out) {
    std::string &a = out->data;
    const bool fresh = NewFirmware();
    const int value = version_.size() >= 10 ? (version_[8] - '0') * 100 + (version_[9] - '0') : 0;
    const int32_t *st = statistics231_;
    if (command == "VS" && data.empty()) {
        // A firmware at 309 with vs_ below 20 does answer "VS", yet counts as old in all the other
        // branches.
        if (value < 309) return false;  // the oldest panels do not know it
        return SimTq241::Answer(command, data, out);
    }
    if (command == "FR" && data.empty() && fresh) a = registers_["F"];
    else if (command == "FW" && data.size() == 4 && fresh) a = registers_["F"] = data;
    else if (command == "A0" && data.empty()) a = registers_["A"];
    else if (command == "A1" && data.size() == (fresh ? 16u : 34u)) a = registers_["A"] = data;
    else if (command == "TE" && data.empty()) {
        // Bit 23 carries the error beside the value: 21500 reads 0053FC, and 8053FC with the error
        // set.
        a = fresh ? sim_ascii_hex((static_cast<uint32_t>(t1_) & 0x7FFFFF) | (t1_error_ ? 0x800000u : 0u), 6)
                  : centi(t1_) + centi(t2_);
    } else if (command == "TM" && data.empty()) {
        // The new firmware has no T2, so only T1 maximum, minimum and mean go out: 18 digits
        // before the time, against 20 in the old form.
        if (fresh) a = s23(st[0]) + s23(st[1]) + s23(st[4]);
        else a = centi(st[0]) + centi(st[1]) + centi(st[2]) + centi(st[3]) + centi(st[4]);
        a += sim_ascii_hex(reset_time_ - SIM_ASCII_EPOCH_2000, 8);
    } else if (command == "WR" && data.empty()) a = sim_ascii_hex(static_cast<uint16_t>(rh_), 4);
    else if ((command == "S4" || command == "S2" || command == "S1" || command == "P1" || command == "P3") &&
             data.empty())
        a = registers_[command];
    else if (command == "S3" && data.size() == 2) {
        // "S3" sends decimal digits but "S4" reads back hex: "10" is stored as 0A, while the
        // answer repeats the "10" that was sent.
        registers_["S4"] = sim_ascii_hex(static_cast<uint32_t>(atoi(data.c_str())), 2);
        a = data;
    } else if (command == "S0" && data.size() == 4) a = registers_["S1"] = data;
    else if (command == "PS" && data.size() == 4) a = registers_["P1"] = data;
    else if (command == "PA" && data.size() == 2) a = registers_["P3"] = data;
    else if (command == "M1" && data.empty()) {
        a = sim_ascii_calibration_dump(probe_calibration_);
    } else if (command == "M3" && data.size() == 4) {
        probe_calibration_[sim_ascii_parse_hex(data.substr(0, 2)) % 48] =
            static_cast<uint8_t>(sim_ascii_parse_hex(data.substr(2)));
        a = data;
    } else if (command == "SP" && data.empty()) {
        sim_ascii_seal_calibration(probe_calibration_);
        a.clear();
    }
    else return SimTq241::Answer(command, data, out);
    // Reached only by commands handled above, since the base applies the length itself. A longer
    // length pads with '0', a shorter one cuts.
    auto it = lengths_.find(command);
    if (it != lengths_.end()) a.resize(it->second, '0');
    return true;
}
