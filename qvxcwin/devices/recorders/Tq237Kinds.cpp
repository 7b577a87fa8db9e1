/*
 * Describes what the TQ-237 and the TQ-423 can measure and turns codes, device types and scaled
 * values into names, kinds and texts. Three tables use the array position as the number: the
 * TQ-237's channels and the TQ-423's alarm kinds count from 0, the TQ-423's descriptor codes from
 * 1. device_kinds links a device type to positions in the alarm table, so the two have to be
 * changed together. Values are integers scaled by a power of ten, and the threshold functions use
 * a kind's decimals for both bounds and text, which keeps them comparable with what the alarm form
 * scales.
 */
#include "qvxcwin/devices/recorders/Tq237Kinds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "common/units.h"
#include "qvxcwin/controls/CStaticTextDisplay.h"
#include "qvxcwin/devices/recorders/RecorderIds.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"

namespace {

// A delivered value with this pattern means no value. The store functions have to turn it into the
// pattern their cell uses for that: cut to 16 bits it would be 0xFFFF, whereas store_16 needs
// 0x7FFF. Other values keep their low bits, so -125 becomes 0xFF83.
constexpr uint32_t k_no_value = 0x7FFFFFFF;

// How a delivered 32-bit value is stored.
uint32_t store_16(int32_t v) { return static_cast<uint32_t>(v) == k_no_value ? 0x7FFF : static_cast<uint16_t>(v); }
// The marker is 0xFFFF here, which leaves 0 to 65534 for values; the row that uses this function
// has ffff in the place of its descriptor where store_16 rows have 7fff.
uint32_t store_16_ffff(int32_t v) { return static_cast<uint32_t>(v) == k_no_value ? 0xFFFF : static_cast<uint16_t>(v); }
uint32_t store_8(int32_t v) { return static_cast<uint32_t>(v) == k_no_value ? 0xFF : static_cast<uint8_t>(v); }
// Needs no test for the marker, since the cut of 0x7FFFFFFF is already 0xFFFF. The upper half of
// any other value is lost: 70000 would be stored as 4464.
uint32_t store_low_half(int32_t v) { return static_cast<uint16_t>(v); }
uint32_t store_32(int32_t v) { return static_cast<uint32_t>(v); }
uint32_t store_32_ffffffff(int32_t v) { return static_cast<uint32_t>(v) == k_no_value ? 0xFFFFFFFF : static_cast<uint32_t>(v); }

constexpr ChannelKind tq237_temperature(unsigned name, unsigned name_hi, const char *short_name,
                                        const char *short_hi) {
    // The literal is split after the degree sign because a hex escape takes every hex digit that
    // follows, and C would be read as part of it.
    return {.name = name, .name_alt = name_hi, .short_name = short_name, .short_alt = short_hi,
            .descriptor = "x3.1|\xB0" "C|888.8|6|4|f830|157c|7fff|7",
            .descriptor_alt = "s3.2|\xB0" "C|888.88|6|4|ffffb1e0|0000d6d8|7fffffff|7", .store = store_16,
            .decimals = 2, .unit = UNITS_DEG_C, .gauge_min = -200, .gauge_max = 1200, .gauge_clamp = true,
            .thresholds = true, .threshold_min = -200, .threshold_max = 1200, .threshold_decimals = 2};
}

constexpr ChannelKind k_tq237_kinds[] = {
    tq237_temperature(660, 681, "T1", "T1 HI"),
    tq237_temperature(661, 682, "T2", "T2 HI"),
    {.name = 662, .short_name = "RH", .descriptor = "x3.1|%|888.8|5|4|0000|03e8|7fff|7", .store = store_16,
     .decimals = 1, .unit = UNITS_PERCENT, .gauge_min = 0, .gauge_max = 100, .gauge_clamp = true,
     .thresholds = true, .threshold_min = 0, .threshold_max = 100, .threshold_decimals = 1},
    {.name = 663, .short_name = "P", .descriptor = "w4.1|hPa|8888.8|7|4|0000|4e20|7fff|7", .store = store_16,
     .decimals = 1, .unit = UNITS_HPA, .gauge_min = 500, .gauge_max = 1100, .gauge_clamp = true,
     .thresholds = true, .threshold_min = 500, .threshold_max = 1100, .threshold_decimals = 1},
};

constexpr ChannelKind alarm_kind(unsigned name, const char *short_name, int decimals, int unit, double lowest,
                                 double highest) {
    // Alarm kinds carry no descriptor and no store function, so KindStoredCell would fall back to
    // 16 bits for them. Both decimals get the same value, which keeps the threshold's scale and
    // the range check in step.
    return {.name = name, .short_name = short_name, .decimals = decimals, .unit = unit, .thresholds = true,
            .threshold_min = lowest, .threshold_max = highest, .threshold_decimals = decimals};
}

// The position is the kind's number as the alarm records and device_kinds use it: 0 is humidity, 1
// to 8 the temperatures, 10 the resistance and 28 the last. A row put in the middle would shift
// every later kind.
constexpr ChannelKind k_tq423_alarm_list[] = {
    alarm_kind(528, "RH", 1, UNITS_PERCENT, 0, 100),
    alarm_kind(712, "T1", 2, UNITS_DEG_C, -200, 550),
    alarm_kind(713, "T2", 2, UNITS_DEG_C, -200, 550),
    alarm_kind(714, "T3", 2, UNITS_DEG_C, -200, 550),
    alarm_kind(715, "T4", 2, UNITS_DEG_C, -200, 550),
    alarm_kind(716, "T5", 2, UNITS_DEG_C, -200, 550),
    alarm_kind(717, "T6", 2, UNITS_DEG_C, -200, 550),
    alarm_kind(718, "T7", 2, UNITS_DEG_C, -200, 550),
    alarm_kind(719, "T8", 2, UNITS_DEG_C, -200, 550),
    alarm_kind(509, "U", 2, 36, 0, 12),
    alarm_kind(510, "R", 2, 35, 0, 500),
    alarm_kind(527, "BIN", 0, UNITS_NONE, 0, 1),
    alarm_kind(kTq237PressureHpa, "P hPa", 1, UNITS_HPA, 200, 1200),
    alarm_kind(kTq237PressurePa, "P Pa", 1, UNITS_PA, -3000, 3000),
    alarm_kind(531, "V", 2, 24, 0, 100),
    alarm_kind(530, "DIR", 0, 26, 0, 359),
    alarm_kind(657, "CO2 ppm", 0, 37, 0, 10000),
    alarm_kind(656, "CO2 %", 4, UNITS_PERCENT, 0, 1),
    alarm_kind(kTq237Motion, "PIR", 0, 27, 3, 7200),
    alarm_kind(723, "S Lux", 2, 33, 0.04, 180000),
    alarm_kind(724, "S1 klx", 1, 20, -9999, 9999),
    alarm_kind(726, "S1 W/m2", 2, 21, -9999, 9999),
    alarm_kind(728, "S1 umol/sm2", 0, 22, -9999, 9999),
    alarm_kind(725, "S2 klx", 1, 20, -9999, 9999),
    alarm_kind(727, "S2 W/m2", 2, 21, -9999, 9999),
    alarm_kind(729, "S2 umol/sm2", 0, 22, -9999, 9999),
    alarm_kind(730, "PERM", 1, UNITS_NONE, 1, 99.9),
    alarm_kind(658, "COND", 1, 38, 0, 200),
    alarm_kind(731, "RH MAT", 1, UNITS_PERCENT, 0, 999.9),
};

// Descriptor codes: names (with their HI form), the series' descriptor and
// cell, the live value's decimals and unit, the thresholds' decimals and
// the gauge's default range.
constexpr ChannelKind code(unsigned name, unsigned name_hi, const char *short_name, const char *short_hi,
                           const char *descriptor, uint32_t (*store)(int32_t), int decimals, int unit,
                           int threshold_decimals, double lowest, double highest) {
    // decimals belongs to the live value and threshold_decimals to the limit, and they can differ:
    // the first temperature row has 1 and 2, so 25 °C is 250 in one and 2500 in the other.
    // thresholds is left at its default.
    return {.name = name, .name_alt = name_hi, .short_name = short_name, .short_alt = short_hi,
            .descriptor = descriptor, .store = store, .decimals = decimals, .unit = unit, .gauge_min = lowest,
            .gauge_max = highest, .gauge_clamp = true, .threshold_decimals = threshold_decimals};
}

// The first row is code 1 and the last is code 24, the bound Tq423ChannelName tests against.
// Temperature occurs twice, as code 3 with one decimal and as code 6 with two, and only the latter
// has HI names.
constexpr ChannelKind k_tq423_code_list[] = {
    code(509, 0, "U", nullptr, "w3.2|V|888.88|31|4|0000|7ffe|7fff|7", store_16, 2, 36, 2, 0, 12),
    // Thresholds of a resistance are alarm kind 10's: hundredths.
    code(510, 0, "R", nullptr, "u3.2|kOhm|888.88|32|4|00000000|0000C350|7fffffff|7", store_32, 2, 35, 2, 0, 500),
    code(526, 0, "T", nullptr, "x3.1|\xB0" "C|888.8|6|4|f830|157c|7fff|7", store_16, 1, UNITS_DEG_C, 2, -200, 550),
    code(527, 0, "BIN", nullptr, "b3| |888|12|4|00|64|ff|7", store_8, 0, UNITS_NONE, 0, 0, 1),
    code(528, 0, "RH", nullptr, "x3.1|%|888.8|5|4|0000|03e8|7fff|7", store_16, 1, UNITS_PERCENT, 1, 0, 100),
    code(526, 646, "T", "T HI", "s3.2|\xB0" "C|888.88|6|4|ffffb1e0|0000d6d8|7fffffff|7", store_32, 2, UNITS_DEG_C,
         2, -200, 550),
    code(529, 0, "P", nullptr, "w4.1|hPa|8888.8|7|4|0000|4e20|7fff|7", store_16, 1, UNITS_HPA, 1, 200, 1200),
    code(595, 0, "Pd", nullptr, "s4|Pa|8888|17|4|ffff8ad0|00007530|7fffffff|7", store_32, 0, UNITS_PA, 0, -30000,
         30000),
    code(595, 647, "Pd", "Pd HI", "s4.1|Pa|8888|16|4|fffb6c20|000493e0|7fffffff|7", store_32, 1, UNITS_PA, 1,
         -30000, 30000),
    code(530, 0, "DIR", nullptr, "x3|\xB0|888|9|4|0000|03e8|7fff|7", store_16, 0, 26, 0, 0, 359),
    // Tenths of m/s, as the series' descriptor has them.
    code(531, 0, "V", nullptr, "x3.1|m/s|888.8|8|4|0000|03e8|7fff|7", store_16, 1, 24, 2, 0, 100),
    code(532, 0, "S", nullptr, "x3|klx|888|21|4|d8f1|270f|7fff|7", store_16, 0, 20, 1, -9999, 9999),
    code(532, 648, "S", "S HI", "x3.1|klx|888.8|21|4|d8f1|270f|7fff|7", store_16, 1, 20, 1, -9999, 9999),
    code(532, 0, "S", nullptr, "x3|Wm2|888|20|4|d8f1|270f|7fff|7", store_16, 0, 21, 2, -9999, 9999),
    code(532, 648, "S", "S HI", "x3.1|Wm2|888.8|20|4|d8f1|270f|7fff|7", store_16, 1, 21, 2, -9999, 9999),
    code(532, 648, "S", "S HI", "x3.2|Wm2|888.88|20|4|d8f1|270f|7fff|7", store_16, 2, 21, 2, -9999, 9999),
    code(657, 0, "CO2 ppm", nullptr, "w4|ppm|8.8888|13|4|0000|2710|ffff|7", store_low_half, 0, 37, 0, 0, 10000),
    code(656, 0, "CO2", nullptr, "w1.4|%|8.8888|13|4|0000|2710|ffff|7", store_low_half, 4, UNITS_PERCENT, 4, 0, 1),
    code(532, 0, "S", nullptr, "x3|umol/sm2|888|33|4|d8f1|270f|7fff|7", store_16, 0, 22, 0, -9999, 9999),
    code(kTq237Motion, 0, "PIR", nullptr, "w3|s|888|10|4|0000|1c20|ffff|7", store_16_ffff, 0, 27, 0, 0, 7200),
    code(532, 0, "S", nullptr, "u4.3|lx|888888|29|4|0|0aba9500|ffffffff|7", store_32_ffffffff, 3, 33, 2, 0,
         180000),
    code(730, 0, "PERM", nullptr, "w3.1||8888|34|4|000a|03e7|ffff|7", store_low_half, 1, UNITS_NONE, 1, 1, 99),
    code(658, 0, "COND", nullptr, "w3.1|mS/m|8888|35|4|0000|07d0|ffff|7", store_low_half, 1, 38, 1, 0, 200),
    code(731, 0, "RH_MAT", nullptr, "w3.1|%|8888|36|4|0000|2f0f|ffff|7", store_low_half, 1, UNITS_PERCENT, 1, 0,
         999.9),
};

// The attached devices: one row per code range, its model text (a string
// number or a text) and the alarm kinds of its channels by code.
struct DeviceTypeRow {
    uint32_t first, last;
    unsigned name_id;
    const char *name;
};

// The ranges do not overlap, so the first match is the only one; types in the gaps, such as 5 to
// 9, get an empty name.
constexpr DeviceTypeRow k_device_types[] = {
    {0, 0, 572, nullptr},
    {1, 1, kTq237Input10V, nullptr},
    {2, 2, kTq237InputResistance, nullptr},
    {3, 3, kTq237InputTemperature, nullptr},
    {4, 4, kTq237InputBinary, nullptr},
    {10, 10, 0, "TQ-403"},
    {11, 11, 0, "TQ-403T"},
    {12, 12, 0, "TQ-403A"},
    {13, 13, 0, "TQ-403AT"},
    {14, 14, 0, "TQ-403T"},
    {15, 30, 0, "TQ-404"},
    {31, 31, 0, "TQ-408"},
    {32, 32, 0, "TQ-417"},
    {33, 36, 0, "TQ-603"},
    {37, 41, 0, "TQ-406"},
    {42, 45, 0, "TQ-502"},
    {46, 75, 0, "TQ-604"},
    {76, 110, 0, "TQ-410"},
    {111, 111, 0, "TQ-407"},
    {112, 113, 0, "TQ-407T"},
    {114, 114, 0, "TQ-428"},
    {250, 255, 0, "TQ306"},
};

using Kinds = std::array<int8_t, 8>;
// Marks an unused channel. The used ones stand without gaps at the front, so a reader can stop at
// the first negative entry.
constexpr int8_t N = -1;

// The TQ-410 family, codes 76..110: temperature (1), humidity (0),
// pressure (12 hPa, 13 Pa), lighting (19) and motion (18).
constexpr Kinds k_tq410[] = {
    {1, 0, 12, 19, 18, N, N, N}, {1, 0, 13, 19, 18, N, N, N}, {1, 0, 12, 19, N, N, N, N}, {1, 0, 13, 19, N, N, N, N},
    {1, 0, 12, 18, N, N, N, N},  {1, 0, 13, 18, N, N, N, N},  {1, 0, 12, N, N, N, N, N},  {1, 0, 13, N, N, N, N, N},
    {1, 0, 19, 18, N, N, N, N},  {1, 0, 19, N, N, N, N, N},   {1, 0, 18, N, N, N, N, N},  {1, 0, N, N, N, N, N, N},
    {1, 12, 19, 18, N, N, N, N}, {1, 13, 19, 18, N, N, N, N}, {1, 12, 19, N, N, N, N, N}, {1, 13, 19, N, N, N, N, N},
    {1, 12, 18, N, N, N, N, N},  {1, 13, 18, N, N, N, N, N},  {1, 12, N, N, N, N, N, N},  {1, 13, N, N, N, N, N, N},
    {1, 19, 18, N, N, N, N, N},  {1, 19, N, N, N, N, N, N},   {1, 18, N, N, N, N, N, N},  {1, N, N, N, N, N, N, N},
    {12, 19, 18, N, N, N, N, N}, {13, 19, 18, N, N, N, N, N}, {12, 19, N, N, N, N, N, N}, {13, 19, N, N, N, N, N, N},
    {12, 18, N, N, N, N, N, N},  {13, 18, N, N, N, N, N, N},  {12, N, N, N, N, N, N, N},  {13, N, N, N, N, N, N, N},
    {19, 18, N, N, N, N, N, N},  {19, N, N, N, N, N, N, N},   {18, N, N, N, N, N, N, N},
};
// Row i belongs to code 76 + i, so code 87 is row 11, temperature and humidity. The check catches
// a missing or extra row, not a swapped one.
static_assert(std::size(k_tq410) == 110 - 76 + 1);

// The TQ-604 family, codes 46..75.
Kinds tq604_kinds(uint32_t type) {
    if (type <= 48) return {21, N, N, N, N, N, N, N};
    if (type == 49) return {20, N, N, N, N, N, N, N};
    if (type == 50) return {22, N, N, N, N, N, N, N};
    if (type <= 65) {
        // Three rows of five from 51: 21 with 24, 24, 24, 23, 25.
        const uint32_t k = (type - 51) % 5;
        // Type 59 gives k = 8 % 5 = 3 and so the kinds 21 and 23; type 60 gives 4 and so 21 and
        // 25.
        return {21, static_cast<int8_t>(k < 3 ? 24 : k == 3 ? 23 : 25), N, N, N, N, N, N};
    }
    // Two rows of five remain: 66 to 70 start with 20 and 71 to 75 with 22. Type 69 has k = 3 and
    // yields 20 and 23.
    const int8_t first = type <= 70 ? 20 : 22;
    const uint32_t k = type - (type <= 70 ? 66 : 71);
    return {first, static_cast<int8_t>(k < 3 ? 24 : k == 3 ? 23 : 25), N, N, N, N, N, N};
}

Kinds device_kinds(uint32_t type) {
    Kinds none = {N, N, N, N, N, N, N, N};
    switch (type) {
    case 1: return {9, N, N, N, N, N, N, N};
    case 2: return {10, N, N, N, N, N, N, N};
    case 3: return {1, N, N, N, N, N, N, N};
    case 4: return {11, N, N, N, N, N, N, N};
    case 10: case 12: return {0, 1, N, N, N, N, N, N};
    case 11: case 13: case 14: return {1, N, N, N, N, N, N, N};
    case 31: return {0, 1, 12, N, N, N, N, N};
    case 32: return {15, 14, N, N, N, N, N, N};
    case 33: case 34: return {20, N, N, N, N, N, N, N};
    case 35: case 36: return {21, N, N, N, N, N, N, N};
    case 37: return {12, N, N, N, N, N, N, N};
    case 38: case 39: return {13, N, N, N, N, N, N, N};
    case 40: case 41: return {12, 13, N, N, N, N, N, N};
    case 42: return {16, N, N, N, N, N, N, N};
    case 43: return {16, 1, N, N, N, N, N, N};
    case 44: return {17, N, N, N, N, N, N, N};
    case 45: return {17, 1, N, N, N, N, N, N};
    case 111: return {1, 2, 0, N, N, N, N, N};
    case 112: case 113: return {1, 2, N, N, N, N, N, N};
    case 114: return {26, 27, 28, 1, N, N, N, N};
    default: break;
    }
    // The TQ-404s: temperatures 1 .. n, n from 1 (codes 15 and 23) to 8.
    if ((type >= 15 && type <= 22) || (type >= 23 && type <= 30)) {
        // Both ranges run through the same counts: 15 and 23 give n = 1, 22 and 30 give n = 8,
        // which just fills the array. none is only a buffer here, filled with the kinds 1 to n.
        const uint32_t n = type - (type <= 22 ? 14 : 22);
        for (uint32_t j = 0; j < n; j++) none[j] = static_cast<int8_t>(j + 1);
        return none;
    }
    if (type >= 46 && type <= 75) return tq604_kinds(type);
    if (type >= 76 && type <= 110) return k_tq410[type - 76];
    return none;
}

int64_t power_of_ten(int n) {
    int64_t p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

}  // namespace

const KindTable k_tq237_channels{k_tq237_kinds, 0};
const KindTable k_tq423_alarm_kinds{k_tq423_alarm_list, 0};
const KindTable k_tq423_codes{k_tq423_code_list, 1};

int Tq423ChannelKind(uint32_t type, int channel) {
    // The array has eight places, so k_tq423_input_channels must not exceed eight for this test to
    // keep the index in range.
    if (channel < 0 || channel >= k_tq423_input_channels) return -1;
    return device_kinds(type)[static_cast<size_t>(channel)];
}

wxString Tq423DeviceModelName(uint32_t type, unsigned serial, bool with_serial) {
    for (const DeviceTypeRow &row : k_device_types) {
        if (type < row.first || type > row.last) continue;
        const wxString name = row.name != nullptr ? Tr(row.name) : LoadString(row.name_id);
        if (with_serial && type >= 10 && type <= 114) return wxString::Format("%s nr %u", name, serial);
        return name;
    }
    return wxString();
}

wxString Tq423InputTypeText(int64_t setting) {
    // These are setting numbers, not the device types of k_device_types, though 1 to 4 use the
    // same texts: 10 is the TQ306 here and a TQ-403 there.
    switch (setting) {
    case 0: return LoadString(kTq237InputOff);
    case 1: return LoadString(kTq237Input10V);
    case 2: return LoadString(kTq237InputResistance);
    case 3: return LoadString(kTq237InputTemperature);
    case 4: return LoadString(kTq237InputBinary);
    case 10: return LoadString(kTq237InputTq306);
    default: return wxString();
    }
}

wxString Tq423ChannelName(uint32_t type, uint32_t code, int input, int channel, bool short_form, bool lower_first,
                          bool with_input, bool hi) {
    wxString name = wxString::Format(LoadString(kTq237Measurement), channel + 1);
    // Code 0 keeps the numbered measurement name set above. The 24 is the length of
    // k_tq423_code_list and has to move with it: the lookup below uses the result of Find without
    // a null test.
    if (code > 24) {
        name = "?";
    } else if (code != 0) {
        const ChannelKind &kind = *k_tq423_codes.Find(static_cast<int>(code));
        // hi has an effect only on kinds with an alternate name: code 6 becomes T HI, code 3 stays
        // T.
        const bool alternate = hi && kind.name_alt != 0;
        if (short_form) name = Tr(alternate ? kind.short_alt : kind.short_name);
        else name = LoadString(alternate ? kind.name_alt : kind.name);
        // A device of several alike channels numbers them.
        const bool numbered = (type >= 15 && type <= 30) || (type >= 51 && type <= 75) ||
                              (type >= 111 && type <= 113 && (code == 3 || code == 6));
        // Type 111 has two temperatures and a humidity: code 3 on channel 1 gets the short name
        // T2, while humidity on channel 2 stays RH.
        if (numbered) name += wxString::Format(short_form ? "%d" : " %d", channel + 1);
    }
    if (with_input) name = wxString::Format(LoadString(kTq237Input), input + 1) + ", " + name;
    // Runs after the input prefix is added, so with with_input it is the prefix that loses its
    // capital, not the quantity's name.
    if (lower_first && !short_form && !name.empty()) name[0] = wxString(name[0]).Lower()[0];
    return name;
}

wxString KindUnitText(const ChannelKind &kind) {
    return FromCp1250(units_symbol(static_cast<units_code_t>(kind.unit)));
}

wxString KindScaledText(const KindTable &table, int64_t code, int32_t value, bool with_unit) {
    // A code outside 32 bits or below the table's first is no kind at all.
    const ChannelKind *kind = code < table.first || code > INT32_MAX ? nullptr : table.Find(static_cast<int>(code));
    // Without a kind the decimals are not known, so the raw value is not shown at all, and the
    // unit is left out even when it was asked for.
    if (kind == nullptr) return "?";
    const wxString number = FormatUnitValue(value, static_cast<int8_t>(kind->decimals), 0, false, false);
    return with_unit ? number + KindUnitText(*kind) : number;
}

int64_t KindLowest(const ChannelKind &kind) {
    // Rounding is needed because limits such as 0.04 or 99.9 have no exact binary form, and a
    // plain cast could land one too low. With two decimals 0.04 becomes 4.
    return std::llround(kind.threshold_min * static_cast<double>(power_of_ten(kind.decimals)));
}

int64_t KindHighest(const ChannelKind &kind) {
    return std::llround(kind.threshold_max * static_cast<double>(power_of_ten(kind.decimals)));
}

wxString KindBoundText(const ChannelKind &kind, int64_t scaled) {
    const int64_t scale = power_of_ten(kind.decimals);
    const uint64_t magnitude = static_cast<uint64_t>(scaled < 0 ? -scaled : scaled);
    // The sign is written apart, since the whole part of a value such as -50 with two decimals is
    // 0 and would lose it: the result is -0,5.
    wxString text = wxString::Format("%s%llu", scaled < 0 ? "-" : "",
                                     static_cast<unsigned long long>(magnitude / static_cast<uint64_t>(scale)));
    std::string fraction = std::to_string(magnitude % static_cast<uint64_t>(scale));
    // Puts back the zeros that to_string drops: with two decimals 4 leaves the fraction "4",
    // padded to "04", so the text is 0,04 and not 0,4. Taking the minimum keeps the subtraction
    // from wrapping when decimals is 0, where the fraction is still one digit long.
    fraction.insert(0, static_cast<size_t>(kind.decimals) - std::min(fraction.size(), size_t(kind.decimals)), '0');
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    if (!fraction.empty()) text << "," << fraction;
    return text;
}

uint32_t KindStoredCell(const ChannelKind &kind, int32_t delivered) {
    return kind.store != nullptr ? kind.store(delivered) : store_16(delivered);
}
