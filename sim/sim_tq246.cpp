/*
 * Serves the meter's ASCII commands and its binary page reads from registers_, the value table and
 * three calibration blocks. Logging rests on the "I" register: its channel mask is reduced by
 * LoggedMeasured() to the channels really stored, and LogLead() and LogSample() both build on that
 * result so that header and values agree. The log hooks write the fill and the stopped state back
 * into the same register, where "IR" shows them. Answer() takes no lock, unlike the public setters
 * and getters, and returns false for a command or data length it does not know.
 */
#include "sim/sim_tq246.h"

#include <cstdio>
#include <cstdlib>


namespace {

// The measured channels and their bits in a block's header word.
constexpr struct {
    // The bits do not follow channel order, so the table is the only link between the two. They
    // span 5 to 13, clear of the group in bits 0 to 2 and the block mark in bit 15.
    uint32_t channel, bit;
} k_measured[] = {{0, 13}, {1, 11}, {2, 7}, {3, 12}, {4, 9}, {7, 6}, {8, 10}, {14, 5}};

}  // namespace

SimTq246::SimTq246() : SimAscii(9600, 460800, kMemorySize, 946684800) {
    // Must equal the page size that "MR" reads, 1024 bytes.
    log_page_size_ = 1024;
    // Alarms on, none raised: T1 and T2 between 15.00 and 30.00 °C.
    registers_["A"] = "01" "0000" "0000" "05DC0BB8" "05DC0BB8" + std::string(96, '0');
    // Sixteen digits: interval 003C (60), group 01, flags 00, channel mask 001F (channels 0 to 4),
    // fill 0000. "IW" replaces the first twelve, and the log keeps the last four.
    registers_["I"] = "003C0100001F0000";  // logging off
    registers_["O"] = "0A";
    registers_["R"] = "01";
    registers_["L"] = "05";
    registers_["B"] = "01";
    registers_["P"] = "04D2";
    registers_["Q"] = "1234";
    registers_["ADDR"] = "0011AABBCCDD";
    registers_["b"] = "00";
    registers_["E"] = std::string(60, '0');
    registers_["S1"] = "0065170401" "07";
    registers_["S5"] = "00C8180202" "08";
    registers_["C"] = "FFF6";
    registers_["BI"] = std::string(121, 'b');
    // These sizes are permanent: SetCalibration() restores them and "M2", "M3" and "M7" take the
    // address modulo them.
    calibration_[0].assign(64, 0);
    calibration_[1].assign(48, 0);
    calibration_[2].assign(48, 0);
    // An office: T1-T3 around 21.5 °C (0.01 °C), 1013.2 hPa, 45.5 %RH and
    // what follows from them (dew point 9.3 °C, wet-bulb 14.4 °C, natural
    // wet-bulb 14.6 °C, black globe 23.0 °C, the WBGTs and differences), air
    // at 0.15 m/s; each with its minimum, average and maximum.
    const int16_t current[15] = {2150, 2180, 2210, 10132, 455, 930, 1440, 1460, 2300, 1712, 1697, 30, 1250, -30, 15};
    const int16_t spread[15] = {120, 120, 120, 15, 30, 80, 90, 90, 100, 90, 90, 10, 100, 10, 5};
    for (uint32_t ch = 0; ch < 15; ++ch) {
        const int16_t v = current[ch], d = spread[ch];
        // The order is current, minimum, average, maximum. Channel 0 gets 2150, 2030, 2120 and
        // 2270; the quarter is an integer division, so a spread of 15 lowers the average by 3.
        const int16_t four[4] = {v, static_cast<int16_t>(v - d), static_cast<int16_t>(v - d / 4),
                                 static_cast<int16_t>(v + d)};
        for (uint32_t k = 0; k < 4; ++k) values_[ch][k] = static_cast<uint16_t>(four[k]);
    }
}

SimAscii::LogSettings SimTq246::ReadLogSettings() {
    const std::string &r = registers_["I"];
    LogSettings s;
    // A register that is too short yields the default settings instead of a partly parsed one.
    if (r.size() < 16) return s;
    const uint32_t flags = sim_ascii_parse_hex(r.substr(6, 2));
    s.interval = static_cast<uint16_t>(sim_ascii_parse_hex(r.substr(0, 4)));
    s.group = static_cast<uint8_t>(sim_ascii_parse_hex(r.substr(4, 2)));
    s.on = (flags & 1) != 0;
    s.overwrite = (flags & 2) != 0;
    return s;
}

uint32_t SimTq246::LoggedMeasured() {
    const std::string &r = registers_["I"];
    // Without a complete mask only channel 0 is taken as logged.
    const uint32_t logged = r.size() >= 12 ? sim_ascii_parse_hex(r.substr(8, 4)) : 1;
    // Dew point, wet-bulb, the WBGTs and the differences from their sources.
    const uint32_t sources[15] = {0, 0, 0, 0, 0, 0x11, 0x11, 0, 0, 0x180, 0x181, 0x3, 0x13, 0x6, 0};
    // A derived channel is never stored itself; the channels it is computed from are stored in its
    // place. Channel 5 maps to 0x11, channels 0 and 4, and a mask of 0x0200 (channel 9) gives
    // 0x180, channels 7 and 8. Sources shared by several derived channels merge in the OR.
    uint32_t out = 0;
    for (uint32_t ch = 0; ch < 15; ++ch)
        if (logged >> ch & 1) out |= sources[ch] != 0 ? sources[ch] : 1u << ch;
    uint32_t measured = 0;
    for (const auto &m : k_measured) measured |= 1u << m.channel;
    out &= measured;
    return out != 0 ? out : 1;  // never a block without a value: T1
}

std::vector<uint8_t> SimTq246::LogLead(const LogSettings &s) {
    const uint32_t channels = LoggedMeasured();
    // With the default mask 001F and group 1 the word is 0xBA81, sent as BA 81. Bit 14 is never
    // set, so the first byte is at most BF.
    uint32_t word = 0x8000 | (s.group & 7);
    for (const auto &m : k_measured)
        if (channels >> m.channel & 1) word |= 1u << m.bit;
    return {static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word)};
}

// The current values in channel order, high byte first: pressure and RH
// unsigned in 14 bits, the others signed in 15.
std::vector<uint8_t> SimTq246::LogSample() {
    // Asks for the same channel set as LogLead(), so the number of values fits the header bits:
    // mask 001F gives five values, ten bytes.
    const uint32_t channels = LoggedMeasured();
    std::vector<uint8_t> out;
    for (uint32_t ch = 0; ch < 15; ++ch) {
        if ((channels >> ch & 1) == 0) continue;
        // Pressure 10132 is 0x2794 and fits the 14 bits, whose limit is 16383. In both forms bit
        // 15 stays clear, while a header word has it set.
        const uint32_t v = values_[ch][0] & (ch == 3 || ch == 4 ? 0x3FFFu : 0x7FFFu);
        out.push_back(static_cast<uint8_t>(v >> 8));
        out.push_back(static_cast<uint8_t>(v));
    }
    return out;
}

void SimTq246::LogFillChanged(uint32_t fill) {
    std::string &r = registers_["I"];
    // Replaces the last four digits in place, so the settings in front stay as they were written.
    if (r.size() >= 16) r.replace(12, 4, sim_ascii_hex(fill, 4));
}

void SimTq246::LogStopped() {
    std::string &r = registers_["I"];
    // Only the on bit goes; with overwrite set, 03 becomes 02.
    if (r.size() >= 8) r.replace(6, 2, sim_ascii_hex(sim_ascii_parse_hex(r.substr(6, 2)) & ~1u, 2));
}

void SimTq246::SetBattery(uint8_t percent) {
    std::lock_guard<std::mutex> lock(mutex_);
    battery_ = percent;
}

void SimTq246::SetFaults246(const SimTq246Faults &faults) {
    std::lock_guard<std::mutex> lock(mutex_);
    faults_ = faults;
}

void SimTq246::SetIdentity(uint16_t serial, uint16_t model, uint16_t firmware) {
    std::lock_guard<std::mutex> lock(mutex_);
    serial_ = serial;
    model_ = model;
    firmware_ = firmware;
}

void SimTq246::SetStatus(const std::string &text) {
    std::lock_guard<std::mutex> lock(mutex_);
    status_ = text;
}

void SimTq246::SetValue(uint32_t channel, uint32_t k, uint16_t value) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The remainders keep both indexes in range, so channel 15 means channel 0. k selects 0
    // current, 1 minimum, 2 average or 3 maximum.
    values_[channel % 15][k % 4] = value;
}

std::string SimTq246::Identity() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Has to stay the same text as the "SR" answer, which Answer() assembles itself without taking
    // mutex_.
    return sim_ascii_hex(serial_, 4) + date_ + "1705" "1806" + sim_ascii_hex(model_, 4) + sim_ascii_hex(version_bits_, 2) +
           sim_ascii_hex(humidity_number_, 2) + "ABCD" + sim_ascii_hex(firmware_, 4);
}

std::vector<uint8_t> SimTq246::Calibration(int block) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calibration_[block % 3];
}

// Writes go to address i with block byte N - 1 - i, so a read gives the
// highest address first: what was written reads back as it was.
std::string SimTq246::CalibrationDump(int block) const {
    // Takes no lock, unlike Calibration(), as Answer() calls it while handling a command.
    return sim_ascii_calibration_dump(calibration_[block % 3]);
}

void SimTq246::SealCalibration(int block) { sim_ascii_seal_calibration(calibration_[block % 3]); }

void SimTq246::SetCalibration(int block, const std::vector<uint8_t> &bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<uint8_t> &kept = calibration_[block % 3];
    // The size is read before the assignment replaces the block, so a shorter input is filled with
    // zeros and a longer one is cut.
    const size_t size = kept.size();
    kept = bytes;
    kept.resize(size, 0);
}

bool SimTq246::Answer(const std::string &command, const std::string &data, SimAsciiAnswer *out) {
    std::string &a = out->data;
    const bool fresh = NewFirmware();
    // Looking up an absent name creates an empty text. The branches that splice registers with
    // substr() rely on the constructor's full-length defaults, since substr() throws when its
    // start lies past the end. "A1", for example, keeps digits 2 to 9 of "A" and needs all 122
    // digits in place.
    auto reg = [&](const char *name) -> std::string & { return registers_[name]; };
    if (command == "SR" && data.empty()) {
        a = sim_ascii_hex(serial_, 4) + date_ + "1705" "1806" + sim_ascii_hex(model_, 4) + sim_ascii_hex(version_bits_, 2) +
            sim_ascii_hex(humidity_number_, 2) + "ABCD" + sim_ascii_hex(firmware_, 4);
    } else if (command == "TW" && data.size() == 9) {
        clock_ = sim_ascii_parse_hex(data.substr(0, 8)) + SIM_ASCII_EPOCH_2000;
        digit_ = static_cast<uint8_t>(data[8] - '0');
        LogClockWritten();
        a = data;
    } else if (command == "TR" && data.empty()) a = sim_ascii_hex(clock_ - SIM_ASCII_EPOCH_2000, 8) + sim_ascii_hex(digit_, 1);
    else if (command == "A0" && data.empty()) a = reg("A");
    else if (command == "A1" && data.size() == 114) {
        // The per-channel flags are kept.
        a = reg("A") = data.substr(0, 2) + reg("A").substr(2, 8) + data.substr(2);
    } else if (command == "OR" && data.empty()) a = reg("O") + reg("R") + (fresh ? reg("L") : "");
    else if (command == "RW" && data.size() == 2) a = reg("R") = data;
    else if (command == "OW" && data.size() == 2) a = reg("O") = data;
    else if (command == "OL" && data.size() == 2 && fresh) a = reg("L") = data;
    else if (command == "BR" && data.empty()) a = reg("B") + reg("P") + (fresh ? reg("Q") : "") + reg("ADDR");
    else if (command == "BW" && data.size() == (fresh ? 10u : 6u)) {
        reg("B") = data.substr(0, 2);
        reg("P") = data.substr(2, 4);
        if (fresh) reg("Q") = data.substr(6, 4);
        // Replies with the whole "BR" text, including the "ADDR" part that this command cannot
        // change.
        a = reg("B") + reg("P") + (fresh ? reg("Q") : "") + reg("ADDR");
    } else if (command == "B1" && data.empty()) a = reg("b");
    else if (command == "B2" && data.size() == 2) a = reg("b") = data;
    else if (command == "ST" && data.empty()) a = status_ + (fresh ? sim_ascii_hex(battery_, 2) : "");
    else if (command == "TE" && data.empty()) {
        // The text has a fixed length of 284 characters: 16 constant digits, 8 of clock, 4
        // constant, 15 channels of 4 values with 4 digits each (240), and 16 zeros.
        a = "00007FFF" "00000000" + sim_ascii_hex(clock_ - SIM_ASCII_EPOCH_2000, 8) + "0102";
        for (auto &channel : values_)
            for (uint16_t v : channel) a += sim_ascii_hex(v, 4);
        a += std::string(16, '0');
    } else if ((command == "S1" || command == "S5") && data.empty()) a = registers_[command];
    else if ((command == "S2" || command == "S6") && data.size() == 4) {
        std::string &r = reg(command == "S2" ? "S1" : "S5");
        // The first two digits arrive in decimal and are kept in hex, the last two are copied
        // unchanged. "1005" turns 006517040107 into 006517040A05.
        r = r.substr(0, 8) + sim_ascii_hex(static_cast<uint32_t>(strtoul(data.substr(0, 2).c_str(), nullptr, 10)), 2) +
            data.substr(2);
        a = data;
    } else if ((command == "S0" || command == "S4") && data.size() == 4) {
        std::string &r = reg(command == "S0" ? "S1" : "S5");
        // Swaps the first four digits only, so what "S2" or "S6" wrote at the end survives.
        r = data + r.substr(4);
        a = data;
    } else if (command == "IR" && data.empty()) a = reg("I");
    else if (command == "IW" && data.size() == 12) {
        // The last four digits hold the log fill, which the sender does not supply, so they are
        // carried over. The register is complete before LogSettingsWritten() runs.
        reg("I") = data + reg("I").substr(12);
        a = data;
        LogSettingsWritten();
    } else if (command == "ER" && data.empty()) a = reg("E");
    else if (command == "EW" && data.size() == 60) a = reg("E") = data;
    else if (command == "VW" && data.size() == 4) {
        version_bits_ = static_cast<uint8_t>(sim_ascii_parse_hex(data.substr(0, 2)));
        humidity_number_ = static_cast<uint8_t>(sim_ascii_parse_hex(data.substr(2)));
        a = data;
    } else if (command == "DW" && data.size() == 4) a = date_ = data;
    else if (command == "SW" && data.size() == 4) {
        serial_ = static_cast<uint16_t>(sim_ascii_parse_hex(data));
        a = data;
    } else if (command == "CW" && data.size() == 4) a = reg("C") = data;
    else if (command == "CR" && data.empty()) a = reg("C");
    else if (command == "BI" && data.empty()) a = reg("BI");
    else if ((command == "M0" || command == "M1" || command == "M6") && data.empty()) {
        a = CalibrationDump(command == "M0" ? 0 : command == "M1" ? 1 : 2);
    } else if ((command == "M2" || command == "M3" || command == "M7") && data.size() == 4) {
        // "M0", "M2" and "SS" work on block 0, "M1", "M3" and "S3" on block 1, "M6", "M7" and "S7"
        // on block 2. The three mappings must stay in step.
        std::vector<uint8_t> &block = calibration_[command == "M2" ? 0 : command == "M3" ? 1 : 2];
        // The wrap depends on the block: address 32 (50) is byte 50 of the 64-byte block but byte
        // 2 of a 48-byte one.
        block[sim_ascii_parse_hex(data.substr(0, 2)) % block.size()] =
            static_cast<uint8_t>(sim_ascii_parse_hex(data.substr(2)));
        a = data;
    } else if (command == "MR" && data.size() == 4) {
        const uint32_t page = sim_ascii_parse_hex(data) % 2048;
        pages_read_.push_back(page);
        // The fault falsifies only the number in the answer; pages_read_ and the bytes sent keep
        // the requested page.
        const uint32_t echo = sim_take(faults_.page_echo) ? (page + 1) % 2048 : page;
        // The page number leads as two raw bytes, high first, so page 2047 starts with 07 FF.
        a = {static_cast<char>(echo >> 8), static_cast<char>(echo & 0xFF)};
        const uint8_t *bytes = memory_.data() + page * 1024;
        // An erased page is cut to a single FF after the number, 3 bytes instead of 1026. A block
        // header cannot be mistaken for it, as its first byte never reaches FF.
        if (bytes[0] == 0xFF) a += '\xFF';
        else a.append(reinterpret_cast<const char *>(bytes), 1024);
        out->binary = true;
    } else if (command == "MZ" && data.empty()) {
        // Erased memory is all FF, so each page then reads as empty; the fill digits of "I" are
        // reset along with it to match.
        memory_.assign(kMemorySize, 0xFF);
        LogFillChanged(0);
    }
    else if (command == "MT" && data.empty()) a = std::string(1, memory_test_);
    else if ((command == "TZ" || command == "DF" || command == "SS" || command == "S3" || command == "S7") &&
             data.empty()) {
        if (command != "TZ" && command != "DF") SealCalibration(command == "SS" ? 0 : command == "S3" ? 1 : 2);
        a.clear();
    } else {
        return false;
    }
    return true;
}
