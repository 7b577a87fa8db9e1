/*
 * Answers the commands of two recorders out of text registers of hex digits, the value tables,
 * calibration blocks and log memory. A command goes to Common() first, and what that refuses is
 * tried in the derived Answer(). The log functions read the same registers and values, so a
 * settings write also changes the form of later samples. The constructors must give registers and
 * blocks their full length first, since fields are cut out at fixed offsets. Public setters and
 * Calibration() lock mutex_; the protected functions use the same state without locking it
 * themselves.
 */
#include "sim/sim_tq251.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Its fields keep the last digits of a wider value.
std::string hex(uint32_t v, int digits) {
    // The width is a minimum for snprintf, so the cut below is what fixes the length: 0x12345 in 4
    // digits gives "2345", and -10 passed as unsigned gives "FFF6".
    char text[16];
    snprintf(text, sizeof text, "%0*X", digits, v);
    std::string s(text);
    return s.substr(s.size() - static_cast<size_t>(digits));
}

// Works on a copy, so callers assign the result back. A part that ends inside r leaves the length
// unchanged; a start beyond the end of r makes replace() throw.
std::string put(std::string r, size_t at, const std::string &part) { return r.replace(at, part.size(), part); }

// High byte first: 10132 (0x2794) in 2 bytes appends 27, then 94.
void put_bytes(std::vector<uint8_t> &out, uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A 24-bit value sign-extended.
int32_t s24(uint32_t v) { return static_cast<int32_t>(v << 8) >> 8; }
int32_t s16(uint32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }

// Whether v passes below (-1) or above (1) the threshold range of the 4-digit
// groups at text[at] and text[at + 4]; 0 within or without a range.
int past(const std::string &text, size_t at, bool is_signed, int32_t v) {
    // The limits are inclusive. With "FF9C" "0190" signed, the range is -100 to 400, so 400 gives
    // 0 and 401 gives 1. Read unsigned, FF9C would be 65436, above the upper limit, and the range
    // would count as unset.
    const uint32_t lo = sim_ascii_parse_hex(text.substr(at, 4)), hi = sim_ascii_parse_hex(text.substr(at + 4, 4));
    const int32_t low = is_signed ? s16(lo) : static_cast<int32_t>(lo);
    const int32_t high = is_signed ? s16(hi) : static_cast<int32_t>(hi);
    if (low >= high) return 0;
    return v < low ? -1 : v > high ? 1 : 0;
}

}  // namespace

// generation_ gets no value here, so each derived constructor has to set it before "VS" can be
// answered.
SimTq251Base::SimTq251Base(uint32_t high_baud, size_t memory_size, uint32_t page_size)
    : SimAscii(9600, high_baud, memory_size, 946684800), page_size_(page_size) {
    // The base class's page size has to equal the one Page() multiplies by, or pages would be read
    // at other offsets than they are logged at.
    log_page_size_ = page_size;
}

SimAscii::LogSettings SimTq251Base::ReadLogSettings() {
    // The register has 16 digits: interval at 0, group at 4, the on and overwrite digits at 6, the
    // channels' word at 8 and the fill at 12.
    return ParseLogSettings(Reg("IR"), 16);
}

void SimTq251Base::LogFillChanged(uint32_t fill) {
    // The field holds the low 16 bits of the fill, and a register too short to have the field is
    // left as it is.
    if (Reg("IR").size() >= 16) Reg("IR") = put(Reg("IR"), 12, hex(fill, 4));
}

void SimTq251Base::LogStopped() {
    // Position 7 is the low digit of the two-digit field at 6. Clearing bit 0 alone turns "03"
    // into "02", so the overwrite choice outlives the stop.
    if (Reg("IR").size() >= 8) Reg("IR") = put(Reg("IR"), 7, hex(sim_ascii_parse_hex(Reg("IR").substr(7, 1)) & ~1u, 1));
}

void SimTq251Base::SetFaults251(const SimTq251Faults &faults) {
    std::lock_guard<std::mutex> lock(mutex_);
    faults_ = faults;
}

void SimTq251Base::SetGeneration(uint32_t generation) {
    std::lock_guard<std::mutex> lock(mutex_);
    generation_ = generation;
}

std::vector<uint8_t> SimTq251Base::Calibration(int block) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calibration_[block % 2];
}

// Letters and data length must both match; a known command with another length also returns false.
// That lets the derived classes give the same letters a meaning of their own at another length.
bool SimTq251Base::Common(const std::string &command, const std::string &data, std::string *a) {
    if (command == "VS" && data.empty()) {
        char text[8];
        // The remainder keeps the answer at two decimal digits: 10 gives "10", 105 would give
        // "05".
        snprintf(text, sizeof text, "%02u", generation_ % 100);
        *a = text;
    } else if (command == "TW" && data.size() == 9) {
        // Eight digits of seconds since 2000 and a ninth digit stored apart; "TR" joins them again
        // in this layout. LogClockWritten() comes after both are stored.
        clock_ = sim_ascii_parse_hex(data.substr(0, 8)) + SIM_ASCII_EPOCH_2000;
        digit_ = static_cast<uint8_t>(sim_ascii_parse_hex(data.substr(8)));
        LogClockWritten();
        *a = data;
    } else if (command == "TR" && data.empty()) {
        *a = hex(clock_ - SIM_ASCII_EPOCH_2000, 8) + hex(digit_, 1);
    } else if ((command == "A0" || command == "IR" || command == "OR" || command == "ST" || command == "CR" ||
                command == "S1") &&
               data.empty()) {
        *a = Reg(command);
    } else if (command == "IW" && data.size() == 12) {
        // The memory fill is the device's own.
        Reg("IR") = data + Reg("IR").substr(12);
        *a = data;
        // Called after the register is replaced, because ReadLogSettings() takes the settings from
        // there.
        LogSettingsWritten();
    } else if ((command == "SW" || command == "CW") && data.size() == 4) {
        // "SW" replaces the first four digits of "SR" and leaves what follows, while "CW" replaces
        // the whole of "CR".
        if (command == "SW") Reg("SR") = put(Reg("SR"), 0, data);
        else Reg("CR") = data;
        *a = data;
    } else if (command == "DW" && data.size() == 4) {
        // The date's year and month are two hex digits each: "1603" is 0x16 = 22 and 3, so
        // 2022-03.
        Reg("SR") = put(Reg("SR"), 4, data);
        *a = data;
    } else if (command == "S0" && data.size() == 4) {
        Reg("S1") = put(Reg("S1"), 0, data);
        *a = data;
    } else if ((command == "M0" || command == "M1") && data.empty()) {
        *a = sim_ascii_calibration_dump(calibration_[command == "M0" ? 0 : 1]);
    } else if ((command == "M2" || command == "M3") && data.size() == 4) {
        // The data is a two-digit address and a two-digit byte: "0A7F" stores 0x7F at byte 10. An
        // address past the end wraps, so 0x45 reaches byte 5 of a 64-byte block but byte 69 of a
        // 128-byte one. An empty block would divide by zero. Sealing is left to a command of its
        // own.
        std::vector<uint8_t> &block = calibration_[command == "M2" ? 0 : 1];
        block[sim_ascii_parse_hex(data.substr(0, 2)) % block.size()] =
            static_cast<uint8_t>(sim_ascii_parse_hex(data.substr(2)));
        *a = data;
    } else if (command == "MZ" && data.empty()) {
        // 0xFF is the erased state that the TQ251v2's "MR" recognises. The fill in "IR" is reset
        // with it, so that register and memory agree; the other log settings stay.
        memory_.assign(memory_.size(), 0xFF);
        LogFillChanged(0);
        a->clear();
    } else if (command == "MT" && data.empty()) {
        *a = std::string(1, memory_test_);
    } else if ((command == "TZ" || command == "SS") && data.empty()) {
        // Both answer with empty data. "SS" seals the panel block, while "TZ" changes nothing
        // here.
        if (command == "SS") sim_ascii_seal_calibration(calibration_[0]);
        a->clear();
    } else {
        return false;
    }
    return true;
}

SimTq251::SimTq251() : SimTq251Base(115200, kMemorySize, 256) {
    generation_ = 10;
    registers_["VR"] = "TQ-251P.12";
    // Alarming active, low alarm of the pressure; pressure 950.0-1050.0 hPa,
    // internal temperature -10.0..40.0, the rest 0.
    registers_["A0"] = "0003" "251C" "2904" "FF9C" "0190" + std::string(40, '0');
    registers_["ST"] = "0440";  // probe connected, probe type valid
    registers_["RR"] = "01";
    registers_["S1"] = "0123" "1703" "1805" "04";
    registers_["SR"] = "04D2" "1603";
    // An interval of 0x3C = 60 and a fill of 0x64 = 100. The word 3A80 has bits 13, 12, 11, 9 and
    // 7 set, which selects all five channels LogLead() knows.
    registers_["IR"] = "003C" "01" "00" "3A80" "0064";  // logging off
    registers_["CR"] = "FFF6";
    registers_["OR"] = "0A";
    registers_["TS"] = "0000";
    registers_["TA"] = "0000";  // value error flags
    calibration_[0].assign(64, 0);
    calibration_[1].assign(64, 0);
    // In wire order: 1013.2 hPa, 21.5 °C inside (0.1 °C) and at the probe
    // (0.01 °C), air at 0.15 m/s, 45.5 %RH, dew point 9.3 °C and wet-bulb
    // 14.4 °C; each with its maximum, minimum and average.
    const int32_t current[7] = {10132, 215, 2150, 15, 455, 93, 144};
    const int32_t spread[7] = {15, 12, 120, 5, 30, 8, 9};
    for (uint32_t w = 0; w < 7; ++w) {
        const int32_t v = current[w], d = spread[w];
        const int32_t four[4] = {v, v + d, v - d, v - d / 4};
        // Negative values are kept as two's complement in the width they are sent in, which is why
        // readers go through s24() or s16(). The average lies a quarter of the spread under the
        // current value: for the pressure 10132 - 15 / 4 = 10129.
        for (uint32_t k = 0; k < 4; ++k) values_[w][k] = static_cast<uint32_t>(four[k]) & (w == 2 ? 0xFFFFFF : 0xFFFF);
    }
}

// The flags word's bits: internal temperature 13, pressure 12,
// temperature 11, humidity 9, air flow 7 (none: the internal temperature).
std::vector<uint8_t> SimTq251::LogLead(const LogSettings &s) {
    uint32_t w = LoggedWord();
    if ((w & 0x3A80) == 0) w |= 0x2000;
    const bool fine = (sim_ascii_parse_hex(Reg("RR").substr(1)) & 1) != 0;
    // Bit 0x80 is set in every lead, and 0x40 and 0x01 never are, so this byte cannot equal an
    // erased 0xFF. With all channels and the fine resolution it is 0xBE, with the coarse one 0xBA.
    const uint8_t d = static_cast<uint8_t>(0x80 | (w & 0x2000 ? 0x20 : 0) | (w & 0x1000 ? 0x10 : 0) |
                                           (w & 0x0800 ? (fine ? 0x0C : 0x08) : 0) | (w & 0x0200 ? 0x02 : 0));
    const uint8_t e = static_cast<uint8_t>((w & 0x0080 ? 0x80 : 0) | (s.group & 7));
    return {d, e};
}

std::vector<uint8_t> SimTq251::LogSample() {
    // Taking the flags from LogLead() keeps the sample's fields in step with the lead that
    // describes them. Default settings suffice, as the group bits are not looked at here.
    const std::vector<uint8_t> lead = LogLead(LogSettings{});
    const uint8_t d = lead[0], e = lead[1];
    std::vector<uint8_t> out;
    // Wire positions: 0 pressure, 1 internal temperature, 2 temperature,
    // 3 air flow, 4 humidity.
    if (d & 0x20) put_bytes(out, values_[1][0] & 0x3FFF, 2);
    if (d & 0x10) put_bytes(out, values_[0][0] & 0x3FFF, 2);
    if (d & 0x08) {
        // The sign must be extended before dividing: -50 is stored as 0xFFFFCE, becomes -5 and is
        // written as 0x7FFB. Divided unsigned, it would become a large positive number.
        if (d & 0x04) put_bytes(out, values_[2][0] & 0x3FFFFF, 3);
        else put_bytes(out, static_cast<uint32_t>(s24(values_[2][0]) / 10) & 0x7FFF, 2);
    }
    if (d & 0x02) put_bytes(out, values_[4][0] & 0x3FFF, 2);
    if (e & 0x80) put_bytes(out, values_[3][0] & 0x3FFF, 2);
    return out;
}

void SimTq251::LogAlarms() {
    std::string &a0 = Reg("A0");
    // 4 digits of flags and 7 ranges of 8 digits make 60; a shorter register would be cut beyond
    // its end below.
    if (a0.size() < 60) return;
    uint32_t flags = sim_ascii_parse_hex(a0.substr(0, 4));
    if ((flags & 1) == 0) return;
    const std::vector<uint8_t> lead = LogLead(LogSettings{});
    // In wire order, unlike the sample. Dew point and wet-bulb are not logged, so their ranges
    // raise no flag.
    const bool logged[7] = {(lead[0] & 0x10) != 0, (lead[0] & 0x20) != 0, (lead[0] & 0x08) != 0,
                            (lead[1] & 0x80) != 0, (lead[0] & 0x02) != 0, false, false};
    for (uint32_t w = 0; w < 7; ++w) {
        if (!logged[w]) continue;
        // Pressure, air flow and humidity have unsigned thresholds.
        const bool is_signed = w != 0 && w != 3 && w != 4;
        const int32_t v = w == 2 ? s24(values_[2][0]) : is_signed ? s16(values_[w][0]) : static_cast<int32_t>(values_[w][0] & 0xFFFF);
        const int side = past(a0, 4 + 8 * w, is_signed, v);
        // Each channel has two bits, low side first: the internal temperature (w = 1) uses bits 3
        // and 4. At 450 against -100 to 400 it sets bit 4, turning 0003 into 0013.
        if (side != 0) flags |= 1u << (side < 0 ? 1 + 2 * w : 2 + 2 * w);
    }
    a0 = hex(flags, 4) + a0.substr(4);
}

void SimTq251::SetValues(uint32_t wire, uint32_t current, uint32_t max, uint32_t min, uint32_t average) {
    std::lock_guard<std::mutex> lock(mutex_);
    uint32_t *v = values_[wire % 7];
    v[0] = current;
    v[1] = max;
    v[2] = min;
    v[3] = average;
}

bool SimTq251::Answer(const std::string &command, const std::string &data, SimAsciiAnswer *out) {
    std::string &a = out->data;
    auto digits = [](uint32_t w) { return w == 2 ? 6 : 4; };
    if (Common(command, data, &a)) return true;
    if (command == "VR" && data.empty()) a = Reg("VR");
    else if (command == "SR" && data.empty()) a = Reg("SR");
    else if (command == "RR" && data.empty()) a = Reg("RR");
    else if (command == "A1" && data.size() == 60) {
        // The triggered flags stay the device's.
        const uint32_t flags =
            (sim_ascii_parse_hex(Reg("A0").substr(0, 4)) & 0x7FFE) | (sim_ascii_parse_hex(data.substr(0, 4)) & 1);
        // Bit 0 comes from the data and bits 1 to 14 from the register: with 0003 stored, sending
        // 0000 leaves 0002. The answer is this merged register, so it can differ from what was
        // sent.
        a = Reg("A0") = hex(flags, 4) + data.substr(4);
    } else if (command == "TA" && data.empty()) {
        a = Reg("TA");
        for (uint32_t w = 0; w < 7; ++w) a += hex(values_[w][0], digits(w));
    } else if (command == "TM" && data.empty()) {
        // Each channel gives maximum, minimum and average, 90 digits in all; the clock and "TS"
        // bring the answer to 102.
        for (uint32_t w = 0; w < 7; ++w)
            for (uint32_t k = 1; k < 4; ++k) a += hex(values_[w][k], digits(w));
        a += hex(clock_ - SIM_ASCII_EPOCH_2000, 8) + Reg("TS");
    } else if (command == "TS" && data.size() == 4) a = Reg("TS") = data;
    else if (command == "OW" && data.size() == 2) a = Reg("OR") = data;
    else if (command == "RW" && data.size() == 2) a = Reg("RR") = data;
    else if (command == "S3" && data.size() == 2) {
        // The data is decimal but the register is hex: "12" is stored as "0C", while the answer
        // repeats "12".
        Reg("S1") = put(Reg("S1"), 12, hex(static_cast<uint32_t>(strtoul(data.c_str(), nullptr, 10)), 2));
        a = data;
    } else if (command == "SP" && data.empty()) {
        sim_ascii_seal_calibration(calibration_[1]);
        a.clear();
    }
    else if (command == "MR" && data.size() == 2) {
        const uint32_t page = sim_ascii_parse_hex(data) % 256;
        pages_read_.push_back(page);
        // A faulty echo names the following page, 255 turning into 0, but the bytes sent and the
        // entry in pages_read_ are still those of the page asked for.
        const uint32_t echo = sim_take(faults_.page_echo) ? (page + 1) % 256 : page;
        a = hex(echo, 2);
        for (uint32_t i = 0; i < 256; ++i) a += hex(Page(page)[i], 2);
        // The page is 0 to 255, so the default bad_page of -1 matches none.
        const bool bad = sim_take(faults_.page_status) || static_cast<int>(page) == faults_.bad_page;
        a += bad ? "F" : "P";
        out->crc16 = true;
    } else {
        return false;
    }
    return true;
}

SimTq251v2::SimTq251v2() : SimTq251Base(460800, kMemorySize, 1024) {
    generation_ = 20;
    // Serial 1234, dates 2022-03 and 2023-05, model 251, Bluetooth version,
    // firmware 2.005, generation 20.
    registers_["SR"] = "04D2" "1603" "1705" "00FB" "08" "07D5" "0014";
    // The on byte, a word of low flags, a word of high flags and 11 ranges of 8 digits: 98 in all.
    // The ranges start as 0 to 0, which past() treats as unset.
    registers_["A0"] = "01" "0003" "0000" + std::string(88, '0');
    registers_["OR"] = "0A" "01" "05" "27A1" "0064";
    registers_["BR"] = "01" "04D2" "1234" "0011AABBCCDD";
    registers_["B1"] = "00";
    registers_["ST"] = "00002000" "55";  // probe connected, the battery at 85 %
    registers_["S1"] = "0123" "1703" "1805" "04" "02";
    registers_["IR"] = "003C" "01" "00" "07FF" "0064";  // logging off
    registers_["ER"] = std::string(60, '0');
    registers_["CR"] = "FFF6";
    registers_["BI"] = std::string(121, 'b');
    registers_["VW"] = "08";
    registers_["TA"] = "000007FF" "00000000";  // present and error words
    // Not a command's letters: this is the part of the "TA" answer that follows the clock.
    registers_["TA+"] = "0102";
    calibration_[0].assign(64, 0);
    calibration_[1].assign(128, 0);
    // 1013.2 hPa, 21.5 °C (0.01 °C), air at 0.15 m/s and 0.54 of flow,
    // 45.5 %RH, dew point 9.3 °C and wet-bulb 14.4 °C (0.1 °C), air density
    // 1.1970 kg/m³, mixing ratio 7.20 g/kg, altitude 0 m and wind chill
    // 21.5 °C; each with its minimum, average and maximum.
    const int32_t current[11] = {10132, 2150, 15, 54, 455, 93, 144, 11970, 720, 0, 2150};
    const int32_t spread[11] = {15, 120, 5, 10, 30, 8, 9, 40, 30, 10, 120};
    for (uint32_t j = 0; j < 11; ++j) {
        const int32_t v = current[j], d = spread[j];
        const int32_t four[4] = {v, v - d, v - d / 4, v + d};
        // The altitude's minimum of -10 is stored as 0xFFF6; the temperature keeps all 32 bits.
        for (uint32_t k = 0; k < 4; ++k) values_[j][k] = static_cast<uint32_t>(four[k]) & (j == 1 ? 0xFFFFFFFF : 0xFFFF);
    }
}

// Channels and their bits in the header word; j 0 pressure, 1 temperature,
// 2 air speed, 3 air flow, 4 humidity, 9 altitude.
namespace {
// LogLead() and LogSample() both walk this table, so the order of its rows is the order of the
// bytes in a sample, and a new row changes header and sample together.
constexpr struct {
    uint32_t channel, bit;
} k_v2_measured[] = {{1, 13}, {0, 12}, {9, 11}, {4, 9}, {2, 7}, {3, 5}};  // in sample order
}  // namespace

uint32_t SimTq251v2::LoggedMeasured() {
    const uint32_t logged = LoggedWord();
    // Dew point, wet-bulb, mixing ratio from T and RH (and P), air density
    // from T and P, wind chill from T and the air speed.
    const uint32_t sources[11] = {0, 0, 0, 0, 0, 0x12, 0x12, 0x3, 0x13, 0, 0x6};
    uint32_t out = 0;
    // A derived channel is replaced by its sources: the mixing ratio alone (word 0x0100, j = 8)
    // gives 0x13, that is pressure, temperature and humidity.
    for (uint32_t j = 0; j < 11; ++j)
        if (logged >> j & 1) out |= sources[j] != 0 ? sources[j] : 1u << j;
    // 0x21F is channels 0 to 4 and 9, exactly those with a row in k_v2_measured.
    out &= 0x21F;
    return out != 0 ? out : 2;  // never a block without a value: the temperature
}

std::vector<uint8_t> SimTq251v2::LogLead(const LogSettings &s) {
    const uint32_t channels = LoggedMeasured();
    const bool fine = (sim_ascii_parse_hex(Reg("OR").substr(2, 2)) & 1) != 0;
    // Bit 10 tells a reader that the temperature takes 3 bytes instead of 2, so it has to follow
    // the same test as LogSample(). All channels, fine resolution and group 0 give 0xBEA0.
    uint32_t word = 0x8000 | (s.group & 7) | (fine && (channels & 2) ? 0x400 : 0);
    for (const auto &m : k_v2_measured)
        if (channels >> m.channel & 1) word |= 1u << m.bit;
    return {static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word)};
}

// High bytes first: the temperature in 22 bits (0.01) or 15 (0.1), the
// altitude signed and the others unsigned in 14.
std::vector<uint8_t> SimTq251v2::LogSample() {
    const uint32_t channels = LoggedMeasured();
    const bool fine = (sim_ascii_parse_hex(Reg("OR").substr(2, 2)) & 1) != 0;
    std::vector<uint8_t> out;
    for (const auto &m : k_v2_measured) {
        if ((channels >> m.channel & 1) == 0) continue;
        const uint32_t v = values_[m.channel][0];
        // The altitude keeps its sign in 14 bits: -10 is written as 0x3FF6.
        if (m.channel != 1) put_bytes(out, v & 0x3FFF, 2);
        else if (fine) put_bytes(out, v & 0x3FFFFF, 3);
        else put_bytes(out, static_cast<uint32_t>(static_cast<int32_t>(v) / 10) & 0x7FFF, 2);
    }
    return out;
}

void SimTq251v2::LogAlarms() {
    std::string &a0 = Reg("A0");
    if (a0.size() < 98 || (sim_ascii_parse_hex(a0.substr(0, 2)) & 1) == 0) return;
    uint32_t low = sim_ascii_parse_hex(a0.substr(2, 4)), high = sim_ascii_parse_hex(a0.substr(6, 4));
    // Sources of a logged derived channel are checked too, even if they are not selected
    // themselves; the derived channels are not checked.
    const uint32_t channels = LoggedMeasured();
    for (uint32_t j = 0; j < 11; ++j) {
        if ((channels >> j & 1) == 0) continue;
        const bool is_signed = j == 1 || j == 5 || j == 6 || j == 9 || j == 10;
        const uint32_t raw = values_[j][0];
        const int32_t v = j == 1 ? static_cast<int32_t>(raw) : is_signed ? s16(raw) : static_cast<int32_t>(raw & 0xFFFF);
        const int side = past(a0, 10 + 8 * j, is_signed, v);
        if (side < 0) low |= 1u << j;
        if (side > 0) high |= 1u << j;
    }
    // Flags from earlier calls are kept and count for the status as well. The starting low word
    // 0003 therefore raises the status bit at the first call, even with no range set.
    a0 = put(a0, 2, hex(low, 4) + hex(high, 4));
    // The status's "alarm occurred" (bit 17).
    if ((low | high) != 0 && Reg("ST").size() >= 8)
        Reg("ST") = put(Reg("ST"), 0, hex(sim_ascii_parse_hex(Reg("ST").substr(0, 8)) | 0x20000u, 8));
}

// The order is minimum, average, maximum, where the TQ251's function takes maximum, minimum,
// average.
void SimTq251v2::SetValues(uint32_t j, uint32_t current, uint32_t min, uint32_t average, uint32_t max) {
    std::lock_guard<std::mutex> lock(mutex_);
    uint32_t *v = values_[j % 11];
    v[0] = current;
    v[1] = min;
    v[2] = average;
    v[3] = max;
}

bool SimTq251v2::Answer(const std::string &command, const std::string &data, SimAsciiAnswer *out) {
    std::string &a = out->data;
    if (Common(command, data, &a)) return true;
    if (command == "SR" && data.empty()) {
        // The last four digits are filled in on a copy, so a change by SetGeneration() shows
        // without touching the register: 20 gives "0014".
        a = put(Reg("SR"), 22, hex(generation_, 4));
    } else if (command == "A1" && data.size() == 90) {
        // The sent data has no flags. The eight flag digits at 2 are put back between the on byte
        // and the ranges, which restores the 98 digits LogAlarms() needs.
        a = Reg("A0") = data.substr(0, 2) + Reg("A0").substr(2, 8) + data.substr(2);
    } else if ((command == "RW" || command == "OW" || command == "OL") && data.size() == 2) {
        // "OR" gathers five settings at fixed places: "OW" at 0, "RW" at 2, "OL" at 4, "WP" at 6
        // and "WK" at 10. The "RW" byte carries the resolution bit the log uses.
        Reg("OR") = put(Reg("OR"), command == "OW" ? 0 : command == "RW" ? 2 : 4, data);
        a = data;
    } else if ((command == "WP" || command == "WK") && data.size() == 4) {
        Reg("OR") = put(Reg("OR"), command == "WP" ? 6 : 10, data);
        a = data;
    } else if ((command == "BR" || command == "B1" || command == "ER" || command == "BI") && data.empty()) {
        a = Reg(command);
    } else if (command == "BW" && data.size() == 10) {
        a = Reg("BR") = data + Reg("BR").substr(10);
    } else if (command == "B2" && data.size() == 2) {
        a = Reg("B1") = data;
    } else if (command == "EW" && data.size() == 60) {
        a = Reg("ER") = data;
    } else if (command == "VW" && data.size() == 2) {
        Reg("SR") = put(Reg("SR"), 16, data);
        a = data;
    } else if (command == "S2" && data.size() == 4) {
        // The first two digits are decimal and become hex, the other two are copied: "1205" is
        // stored as "0C05".
        Reg("S1") = put(Reg("S1"), 12,
                        hex(static_cast<uint32_t>(strtoul(data.substr(0, 2).c_str(), nullptr, 10)), 2) + data.substr(2));
        a = data;
    } else if (command == "TA" && data.empty()) {
        a = Reg("TA") + hex(clock_ - SIM_ASCII_EPOCH_2000, 8) + Reg("TA+");
        // The temperature goes out low word first: 2150 is "0866" "0000" and -50 is "FFCE" "FFFF".
        for (uint32_t j = 0; j < 11; ++j)
            for (uint32_t v : values_[j]) a += j == 1 ? hex(v & 0xFFFF, 4) + hex(v >> 16, 4) : hex(v, 4);
        a += std::string(64, '0');
    } else if ((command == "DF" || command == "S3") && data.empty()) {
        // Without data "S3" seals the probe block, the work "SP" does on the TQ251; "DF" changes
        // nothing.
        if (command == "S3") sim_ascii_seal_calibration(calibration_[1]);
        a.clear();
    } else if (command == "MR" && data.size() == 4) {
        const uint32_t page = sim_ascii_parse_hex(data) % 2048;
        pages_read_.push_back(page);
        const uint32_t echo = sim_take(faults_.page_echo) ? (page + 1) % 2048 : page;
        // The page number goes out as two raw bytes, high first: page 300 is 01 2C.
        a = {static_cast<char>(echo >> 8), static_cast<char>(echo & 0xFF)};
        const uint8_t *bytes = Page(page);
        // The first byte alone decides that a page is erased; the answer is then 3 bytes instead
        // of 1026. The explicit length is needed because a page may contain zero bytes.
        if (bytes[0] == 0xFF) a += '\xFF';
        else a.append(reinterpret_cast<const char *>(bytes), 1024);
        out->binary = true;
    } else {
        return false;
    }
    return true;
}
