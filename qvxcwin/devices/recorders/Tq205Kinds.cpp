/*
 * Builds the two kind tables from constant rows that tell how a channel's raw word becomes a
 * level, a gauge and a threshold. The TQ-226 rows are edited copies of the first eight TQ-205
 * rows, so a change to a TQ-205 row reaches both models. Light, the fraction and the counts bring
 * their own conversions; the light ones rest on the decoder and encoder at the end, which also
 * serve callers elsewhere.
 */
#include "qvxcwin/devices/recorders/Tq205Kinds.h"

#include <array>
#include <cstdlib>

namespace {

// Settings arrive signed, but a light code is a bit pattern whose top bit is set from exponent 8
// on, so it goes through unsigned.
int32_t light_level(int16_t raw) { return Tq205DecodeLightLevel(static_cast<uint16_t>(raw)); }
int16_t light_code(int32_t level) { return static_cast<int16_t>(Tq205EncodeLightLevel(level)); }

// 0x7FFF marks a missing value and must be caught before decoding, which would turn it into an
// ordinary 1632.000 lux. Decoded levels are never negative, so -1 is free to stand for no value.
ChannelSample light_sample(uint16_t raw) {
    const int32_t v = raw == 0x7FFF ? -1 : Tq205DecodeLightLevel(raw);
    return {static_cast<uint32_t>(v), v, v == -1};
}

// Fractions of full scale (1.00000 is 2^15), rounded towards minus
// infinity, as the device scales them.
int32_t fraction_level(int16_t raw) {
    // Raw 16384 gives 50000, that is 0.50000, and raw -1 gives -4, not -3. The product needs 64
    // bits, since 32767 * 100000 overflows 32.
    return static_cast<int32_t>((int64_t{raw} * 100000) >> 15);
}
ChannelSample fraction_sample(uint16_t raw) {
    const int32_t v = fraction_level(static_cast<int16_t>(raw));
    return {static_cast<uint32_t>(v), v, v == -1};
}

// Four counts a step; never without a value.
int32_t count_level(int16_t raw) { return int32_t{raw} * 4; }
ChannelSample count_sample(uint16_t raw) {
    const int32_t v = count_level(static_cast<int16_t>(raw));
    return {static_cast<uint32_t>(v), v, false};
}

// The descriptor literal is split after \xB0 because the hex escape would otherwise take the C as
// one more digit.
constexpr ChannelKind k_temperature_001{
    .name = 608, .short_name = "T", .name_group = 1,
    .descriptor = "x3.2|\xB0" "C|888.88|6|4|d8f0|6569|7fff|7", .lines = true,
    .decimals = 2, .unit = 1, .gauge_min = -10, .gauge_max = 50,
    .thresholds = true, .threshold_min = -100, .threshold_max = 260, .threshold_message = 640,
    .threshold_unit = "°C"};
// Tenths leave room for the wider threshold range: 550 °C is 5500 in tenths, while 55000
// hundredths would not fit a signed 16-bit setting.
constexpr ChannelKind k_temperature_01{
    .name = 608, .short_name = "T", .name_group = 1,
    .descriptor = "x3.1|\xB0" "C|888.8|6|4|f830|157c|7fff|7", .lines = true,
    .decimals = 1, .unit = 1, .gauge_min = -10, .gauge_max = 50,
    .thresholds = true, .threshold_min = -200, .threshold_max = 550, .threshold_message = 641,
    .threshold_unit = "°C"};
constexpr ChannelKind k_humidity{
    .name = 609, .short_name = "RH", .name_group = 3,
    .descriptor = "w3.1|%|888.8|5|4|0000|03e8|7fff|7", .decode = UnsignedSample, .lines = true,
    .decimals = 1, .unit = 4, .gauge_min = 0, .gauge_max = 100, .gauge_clamp = true,
    .thresholds = true, .threshold_min = 0, .threshold_max = 100, .threshold_message = 642, .threshold_unit = "%"};
constexpr ChannelKind k_pressure{
    .name = 610, .short_name = "P", .name_group = 4,
    .descriptor = "w4.1|hPa|8888.8|18|4|0000|4e20|7fff|7", .decode = UnsignedSample, .lines = true,
    .decimals = 1, .unit = 6, .gauge_min = 0, .gauge_max = 2000, .gauge_clamp = true,
    .thresholds = true, .threshold_min = 0, .threshold_max = 2000, .threshold_message = 643,
    .threshold_unit = "hPa"};
// Levels are thousandths of a lux and reach 208896000, hence the wide flag, which makes the
// read-out keep 32 bits of a threshold line. This is the one row with an encode function, and
// tq226() recognises light by it.
constexpr ChannelKind k_light{
    .name = 611, .short_name = "R", .name_group = 5,
    .descriptor = "u4.3|Lux|8888.888|29|4|00000000|0c738000|ffffffff|7", .decode = light_sample, .lines = true,
    .wide = true, .level = light_level, .decimals = 3, .unit = 33, .encode = light_code,
    .gauge_min = 0.05, .gauge_max = 208896, .gauge_clamp = true,
    .thresholds = true, .threshold_min = 0, .threshold_max = 208896, .threshold_message = 644,
    .threshold_unit = "Lux"};
// The X axis is the maximum of the three when the mission logs one value.
constexpr ChannelKind k_acceleration_x{
    .name = 622, .name_alt = 626, .short_name = "AccX", .short_alt = "AccMax", .name_group = 6,
    .descriptor = "x3.1|g|888.8|30|6|f830|07d0|7fff|7", .lines = true,
    .decimals = 1, .unit = 34, .gauge_min = -200, .gauge_max = 200, .gauge_clamp = true,
    .thresholds = true, .threshold_min = -200, .threshold_max = 200, .threshold_message = 625,
    .threshold_unit = "g"};

// Y and Z share the ranges of X but never stand for the maximum, so their alternative names are
// cleared; tq226() relies on that zero to leave them without one.
constexpr ChannelKind acceleration(unsigned name, const char *short_name, int group) {
    ChannelKind kind = k_acceleration_x;
    kind.name = name;
    kind.name_alt = 0;
    kind.short_name = short_name;
    kind.short_alt = nullptr;
    kind.name_group = group;
    return kind;
}

// The raw converter inputs: signed series, no thresholds of their own (the
// read-out still compares the raw settings).
constexpr ChannelKind k_converter_fraction{
    .short_name = "T AD", .name_group = 9, .descriptor = "s1.5||8.88888|0|4|0000|ffff|ffff|3",
    .decode = fraction_sample, .level = fraction_level, .decimals = 5, .gauge_min = 0, .gauge_max = 2,
    .threshold_decimals = 0};
constexpr ChannelKind k_converter_counts{
    .short_name = "RH AD", .name_group = 10, .descriptor = "s5||88888|0|4|0000|ffff|ffff|3",
    .decode = count_sample, .level = count_level, .decimals = 0, .gauge_min = 0, .gauge_max = 262140,
    .threshold_decimals = 0};

// The TQ-226 table picks these rows by index, so moving a row here changes that model too.
constexpr std::array k_tq205{
    k_temperature_001, k_temperature_01, k_humidity, k_pressure, k_light, k_acceleration_x,
    acceleration(623, "AccY", 7), acceleration(624, "AccZ", 8), k_converter_fraction, k_converter_counts,
};

// The TQ-226: its own names and threshold messages, and no light below
// 0,05 lux.
constexpr ChannelKind tq226(ChannelKind kind, unsigned name, unsigned message) {
    // Works on its own copy of the row. The light minimum of 0.05 lux is the smallest step above
    // zero that the code can express.
    kind.name = name;
    if (kind.name_alt != 0) kind.name_alt = 397;
    kind.threshold_message = message;
    if (kind.encode != nullptr) kind.threshold_min = 0.05;
    return kind;
}

// The two raw converter rows are left out, and the three axes share one threshold message.
constexpr std::array k_tq226{
    tq226(k_tq205[0], 375, 79), tq226(k_tq205[1], 375, 80), tq226(k_tq205[2], 376, 81),
    tq226(k_tq205[3], 377, 82), tq226(k_tq205[4], 378, 83), tq226(k_tq205[5], 393, 396),
    tq226(k_tq205[6], 394, 396), tq226(k_tq205[7], 395, 396),
};

}  // namespace

const KindTable k_tq205_kinds{k_tq205};
const KindTable k_tq226_kinds{k_tq226};

// The mantissa is split over bits 11 to 8 and 3 to 0, and bits 7 to 4 are ignored. Code 0x1203 has
// exponent 1 and mantissa 35, so the level is 35 * 2 * 50 = 3500, or 3.500 lux.
int32_t Tq205DecodeLightLevel(uint16_t code) {
    const uint32_t exponent = code >> 12;
    const uint32_t mantissa = ((code >> 8) & 0x0F) * 16u + (code & 0x0F);
    return static_cast<int32_t>((mantissa << exponent) * 50u);
}

// Tries each exponent with the mantissa rounded down and the next one up, returning at once on an
// exact hit and otherwise the nearest level. Level 13060 has no exact code: exponent 1 offers 130
// (13000) and 131 (13100), and the second wins as 0x1803.
uint16_t Tq205EncodeLightLevel(int32_t level) {
    uint16_t best_code = 0;
    int64_t best_level = 0;
    const uint32_t target = static_cast<uint32_t>(level);
    for (uint32_t e = 0; e <= 14; e++) {
        // A mantissa above 255 wraps to a far too small level, which loses to a higher exponent:
        // 13000 needs 260 steps at exponent 0, wraps to 4, and is met exactly by 130 at exponent
        // 1. Exponent 14 tops out at 255 * 16384 * 50 = 208896000, the light kind's upper
        // threshold.
        const uint32_t m0 = (target / (1u << e) / 50u) & 0xFF;
        for (uint32_t m : {m0, (m0 + 1) & 0xFF}) {
            const auto code = static_cast<uint16_t>(e << 12 | (m & 0xF0) << 4 | (m & 0x0F));
            const int64_t decoded = Tq205DecodeLightLevel(code);
            if (decoded == level) return code;
            // The strict comparison keeps the earlier candidate on a tie, so level 25 stays at
            // code 0 instead of going up to 50.
            if (std::llabs(decoded - level) < std::llabs(best_level - level)) {
                best_code = code;
                best_level = decoded;
            }
        }
    }
    return best_code;
}
