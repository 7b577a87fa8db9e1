/*
 * Keeps the meter's state as the hex texts the line carries, so most commands just read or replace
 * an entry of registers_. Answer() matches a command by name and exact data length, fills the
 * answer text and returns false for anything else. The log hooks turn the "I" register and the
 * current values into records, and Page() reads the log memory back. The variant letter in
 * version_ and the probe bit of the status decide together which values a record holds. The
 * setters lock mutex_, while Answer and the hooks do not.
 */
#include "sim/sim_tq241.h"

#include <cstdio>

namespace {

// Negative values go out in two's complement: -10 becomes FFF6, 2150 becomes 0866.
std::string s16(int16_t v) { return sim_ascii_hex(static_cast<uint16_t>(v), 4); }

}  // namespace

// The default texts have the lengths the write commands accept, 42 digits for "A" and 8 for "I".
// The interval 003C is 60, and the last digit 0 means neither on nor overwrite.
SimTq241::SimTq241() : SimAscii(9600, 115200, 65536), calibration_(64, 0) {
    registers_["A"] = "00" + std::string(40, '0');
    registers_["I"] = "003C0000";  // logging off: the log holds a finished session
    registers_["O"] = "0A";
    registers_["R"] = "01";
    registers_["D"] = "1603";
    registers_["S"] = "04D2";
    registers_["C"] = "FFF6";
}

void SimTq241::SetFaults241(const SimTq241Faults &faults) {
    std::lock_guard<std::mutex> lock(mutex_);
    faults_ = faults;
}

// Character 6 of the version text is the variant letter: 'H' or 'P' enables "WR" and adds RH to
// the log records. A text of six characters or fewer has no humidity.
void SimTq241::SetFirmware(const std::string &version, unsigned vs) {
    std::lock_guard<std::mutex> lock(mutex_);
    version_ = version;
    vs_ = vs;
}

void SimTq241::SetAnswerLength(const std::string &command, size_t n) {
    std::lock_guard<std::mutex> lock(mutex_);
    lengths_[command] = n;
}

// Bit 2 of the high digit also stands for the connected probe, so setting it adds T2 to the log
// records from then on.
void SimTq241::SetStatus(uint8_t high_digit, uint8_t low_digit) {
    std::lock_guard<std::mutex> lock(mutex_);
    status_high_ = high_digit;
    status_low_ = low_digit;
}

void SimTq241::SetValues(int16_t t1, int16_t t2, int16_t dew_point, int16_t wet_bulb, int16_t rh) {
    std::lock_guard<std::mutex> lock(mutex_);
    values_[0] = t1;
    values_[1] = t2;
    values_[2] = dew_point;
    values_[3] = wet_bulb;
    values_[4] = rh;
}

void SimTq241::SetStatistics(const int16_t values[7], uint32_t reset_time) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (int i = 0; i < 7; ++i) statistics_[i] = values[i];
    reset_time_ = reset_time;
}

std::vector<uint8_t> SimTq241::Calibration() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calibration_;
}

void SimTq241::SetCalibration(const std::vector<uint8_t> &bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    calibration_ = bytes;
    // Exactly 64 bytes must remain, since "M2" masks its address with 63 and indexes directly.
    calibration_.resize(64, 0);
}

SimAscii::LogSettings SimTq241::ReadLogSettings() {
    return ParseLogSettings(registers_["I"], 8);
}

// Event code (the group), humidity and T2 present.
std::vector<uint8_t> SimTq241::LogLead(const LogSettings &s) {
    // The flag bits tell a reader which values follow, so they must test the same conditions as
    // LogSample(). Group 0 gives 0x90 on an 'H' meter, and 0xB0 with the probe.
    return {static_cast<uint8_t>(0x80 | (s.group & 7) | (Humidity() ? 0x10 : 0) | (ProbeConnected() ? 0x20 : 0))};
}

// T1, T2 with the probe, RH: 15 bits each, high byte first.
std::vector<uint8_t> SimTq241::LogSample() {
    std::vector<uint8_t> out;
    auto put = [&](int16_t v) {
        // Dropping the sign bit keeps 0x80 clear in the high byte of a value, whereas a lead byte
        // has it set. -10 is stored as 7F F6.
        const uint32_t u = static_cast<uint16_t>(v) & 0x7FFFu;
        out.push_back(static_cast<uint8_t>(u >> 8));
        out.push_back(static_cast<uint8_t>(u));
    };
    put(values_[0]);
    if (ProbeConnected()) put(values_[1]);
    if (Humidity()) put(values_[4]);
    return out;
}

void SimTq241::LogStopped() {
    std::string &r = registers_["I"];
    // Clears only the on bit of the eighth digit and keeps overwrite, so '3' becomes '2'. The text
    // keeps its length, and "IR" then shows that logging has ended.
    if (r.size() >= 8) r[7] = sim_ascii_hex(sim_ascii_parse_hex(r.substr(7, 1)) & ~1u, 1)[0];
}

std::string SimTq241::Page(uint32_t page, bool full) {
    // The fault changes only the page number named, wrapping FF to 00; the bytes are still those
    // of the requested page.
    uint32_t echo = sim_take(faults_.page_echo) ? (page + 1) & 0xFF : page;
    char status = sim_take(faults_.page_status) ? 'E' : 'P';
    std::string out = sim_ascii_hex(echo, 2);
    // A full answer has 2 + 512 + 1 = 515 characters, the short one 5 with just the first byte of
    // the page. Two digits of page number reach at most 255 * 256 + 255 = 65535, the last byte of
    // memory.
    if (full) {
        for (uint32_t i = 0; i < 256; ++i) out += sim_ascii_hex(memory_[page * 256 + i], 2);
    } else {
        out += sim_ascii_hex(memory_[page * 256], 2);
    }
    return out + status;
}

bool SimTq241::Answer(const std::string &command, const std::string &data, SimAsciiAnswer *out) {
    std::string &a = out->data;
    const bool hum = version_.size() > 6 && (version_[6] == 'H' || version_[6] == 'P');
    if (command == "VR" && data.empty()) a = version_;
    else if (command == "VS" && data.empty()) {
        char text[4];
        // The remainder keeps the number to two digits, which fit the buffer with the terminator:
        // 3 gives "03".
        snprintf(text, sizeof text, "%02u", vs_ % 100);
        a = text;
    } else if (command == "TW" && data.size() == 9) {
        // Eight hex digits of seconds since 2000 are moved to the 1970 base of clock_, then one
        // decimal digit follows. Both are stored before LogClockWritten() so that it finds the new
        // time.
        clock_ = sim_ascii_parse_hex(data.substr(0, 8)) + SIM_ASCII_EPOCH_2000;
        digit_ = static_cast<uint8_t>(data[8] - '0');
        LogClockWritten();
        a = data;
    } else if (command == "TR" && data.empty()) a = sim_ascii_hex(clock_ - SIM_ASCII_EPOCH_2000, 8) + sim_ascii_hex(digit_, 1);
    else if (command == "A0" && data.empty()) a = registers_["A"];
    else if (command == "A1" && data.size() == 42) a = registers_["A"] = data;
    else if (command == "ST" && data.empty()) a = "00" + sim_ascii_hex(status_high_, 1) + sim_ascii_hex(status_low_, 1);
    else if (command == "TE" && data.empty()) a = s16(values_[0]) + s16(values_[1]) + s16(values_[2]) + s16(values_[3]);
    else if (command == "TM" && data.empty()) {
        // Seven values of four digits and eight digits of reset time make 36 characters.
        for (int16_t v : statistics_) a += s16(v);
        a += sim_ascii_hex(reset_time_ - SIM_ASCII_EPOCH_2000, 8);
    } else if (command == "WR" && data.empty() && hum) a = s16(values_[4]);
    else if (command == "RR" && data.empty()) a = registers_["R"];
    else if (command == "RW" && data.size() == 2) a = registers_["R"] = data;
    else if (command == "OR" && data.empty()) a = registers_["O"];
    else if (command == "OW" && data.size() == 2) a = registers_["O"] = data;
    else if (command == "IR" && data.empty()) a = registers_["I"];
    else if (command == "IW" && data.size() == 8) {
        // The register is replaced before LogSettingsWritten(), because ReadLogSettings() parses
        // this text.
        a = registers_["I"] = data;
        LogSettingsWritten();
    }
    else if (command == "DR" && data.empty()) a = registers_["D"];
    else if (command == "DW" && data.size() == 4) a = registers_["D"] = data;
    else if (command == "SR" && data.empty()) a = registers_["S"];
    else if (command == "SW" && data.size() == 4) a = registers_["S"] = data;
    else if (command == "CR" && data.empty()) a = registers_["C"];
    else if (command == "CW" && data.size() == 4) a = registers_["C"] = data;
    else if (command == "VW" && data.size() == 1) {
        registers_["V"] = data;
        // The new letter takes effect at once: after "VW" with 'A', "WR" is refused and records no
        // longer carry RH.
        if (version_.size() > 6) version_[6] = data[0];
        a = data;
    } else if (command == "MN" && data.size() == 2)
        a = Page(sim_ascii_parse_hex(data), false);
    else if (command == "MR" && data.size() == 2) {
        a = Page(sim_ascii_parse_hex(data), true);
        out->crc16 = true;
    } else if (command == "MZ" && data.empty()) memory_.assign(65536, 0xFF);
    else if (command == "TZ" && data.empty()) reset_time_ = clock_;
    else if (command == "MT" && data.empty()) a = std::string(1, memory_test_);
    else if (command == "SS" && data.empty()) {
        sim_ascii_seal_calibration(calibration_);
        a.clear();
    }
    else if (command == "M0" && data.empty()) {
        a = sim_ascii_calibration_dump(calibration_);
    } else if (command == "M2" && data.size() == 4) {
        // The mask keeps the index inside the 64 bytes, so address 41 (65) lands on byte 1.
        calibration_[sim_ascii_parse_hex(data.substr(0, 2)) & 63] =
            static_cast<uint8_t>(sim_ascii_parse_hex(data.substr(2)));
        a = data;
    } else {
        return false;
    }
    // Applies to accepted commands only, as a refused one has already returned false. With length
    // 4 the "VS" answer "03" becomes "0300".
    auto it = lengths_.find(command);
    if (it != lengths_.end()) a.resize(it->second, '0');
    return true;
}
