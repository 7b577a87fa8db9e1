/*
 * Holds the constant tables that turn a sample's kind code into its name, descriptor, value class
 * and sub-channel, and a device type's code into its list position and back. A kind's code is its
 * index in an array filled at compile time, while a device type's position is its index in a
 * hand-ordered list. The lookups answer null or -1 for what the tables lack, and callers have to
 * test for that.
 */
#include "qvxcwin/devices/loggers/Tq421aKinds.h"

#include <array>

#include "qvxcwin/res/ProgramStrings.h"

namespace {

using V = Tq421aValueClass;

// "\xB0" is the degree sign in CP1250, the log files' code page.
constexpr const char *D1 = "x3.1|\xB0" "C|888.8|6|4|f830|157c|7fff|7";
constexpr const char *D2 = "b3| |888|12|4|00|64|ff|7";
constexpr const char *D3 = "x3.1|%|888.8|5|4|0000|03e8|7fff|7";
// The literal is split after the degree sign because a hex escape takes in every hex digit that
// follows, and the C would be one.
constexpr const char *D4 = "s3.1|\xB0" "C|888.8|6|4|fffff830|0000157c|7fffffff|7";
constexpr const char *D5 = "s3.1|kJ/kg|888.8|23|4|FFF0BDC0|000F4240|7FFFFFFF|7";
constexpr const char *D6 = "s3.2|g/kg|888.8|22|4|00000000|00989680|7FFFFFFF|7";
constexpr const char *D7 = "x3.1|m/s|888.8|8|4|0000|03e8|7fff|7";
constexpr const char *D8 = "x3|\xB0|888|9|4|0000|03e8|7fff|7";
constexpr const char *D9 = "w3.1|W/m2|888.8|20|4|0000|2710|7fff|7";
constexpr const char *D10 = "w3.1|klx|888.8|21|4|0000|2710|7fff|7";
constexpr const char *D11 = "x5|umol/sm2|88888|14|4|0000|2710|7fff|7";
constexpr const char *D12 = "x4.1|hPa|8888.8|18|4|0000|4e20|7fff|7";
constexpr const char *D13 = "x4.1|Pa|8888.8|16|4|8001|7ffe|7fff|7";
constexpr const char *D14 = "x4|hPa|8888|19|4|0000|07D0|7fff|7";
constexpr const char *D15 = "x4|Pa|8888|17|4|d8f1|270f|7fff|7";
constexpr const char *D16 = "s3.2|\xB0" "C|888.88|6|4|ffffb1e0|0000d6d8|7fffffff|7";

// The probe names T1 to T8 of the TQ-404 and the TQ-404E.
constexpr unsigned k_tq404_names[8] = {117, 118, 119, 120, 121, 122, 123, 124};
// The TQ-404 with two-state inputs: its probes keep their TQ-404 names and
// its inputs are named as its rows ("Włącznik1"), not by internal codes
// such as "TQ404_X4_OZ4 On/Off1".
constexpr unsigned k_tq404_switch_names[4] = {k_string_tq404_switch1, k_string_tq404_switch2,
                                              k_string_tq404_switch3, k_string_tq404_switch4};
// The numbers have gaps (134, 137, 139), so they are listed rather than counted up from the first.
constexpr unsigned k_tq404e_names[8] = {132, 133, 134, 137, 139, 140, 141, 142};

// Groups of one to eight probes, each holding its probes T1 ... Tn.
constexpr void probe_groups(std::array<Tq421aKind, k_tq421a_kind_count> &t, int first, const unsigned (&names)[8]) {
    // A group of n probes takes n codes, so the eight groups fill 1 + 2 + ... + 8 = 36 rows.
    // Starting at 12, the group of three begins at 12 + 1 + 2 = 15 and holds codes 15, 16 and 17
    // with sub-channels 0, 1 and 2.
    int code = first;
    for (int probes = 1; probes <= 8; probes++)
        for (int p = 0; p < probes; p++) t[static_cast<size_t>(code++)] = {names[p], D1, V::kWord, p};
}

constexpr std::array<Tq421aKind, k_tq421a_kind_count> make_kinds() {
    // The steps below fill all 106 rows; a row left out would keep a null descriptor. An index
    // beyond the array stops the compilation, as the table is a constant expression.
    std::array<Tq421aKind, k_tq421a_kind_count> t{};
    // Four probes take codes and sub-channels 0 to 3, four inputs 4 to 7: i = 2 gives probe code 2
    // and input code 6.
    for (int i = 0; i < 4; i++) {
        t[static_cast<size_t>(i)] = {k_tq404_names[i], D1, V::kWord, i};
        t[static_cast<size_t>(4 + i)] = {k_tq404_switch_names[i], D2, V::kSwitch, 4 + i};
    }
    t[8] = {k_tq404_names[0], D1, V::kWord, 0};
    t[9] = {k_tq404_names[1], D1, V::kWord, 1};
    t[10] = {k_tq404_switch_names[0], D2, V::kSwitch, 2};
    // With only two probes, the inputs follow at sub-channels 2 and 3 instead of 4 and 5.
    t[11] = {k_tq404_switch_names[1], D2, V::kSwitch, 3};
    // The two runs meet without a gap: 12 to 47, then 48 to 83.
    probe_groups(t, 12, k_tq404_names);
    probe_groups(t, 48, k_tq404e_names);
    // Sub-channels do not follow code order: 84 is sub-channel 1 and 85 is 0. They choose the
    // alarm slot, so they must not be renumbered to match.
    t[84] = {125, D1, V::kWord, 1};
    t[85] = {126, D3, V::kWord, 0};
    t[86] = {195, D4, V::kLong, 2};
    t[87] = {197, D5, V::kLong, 3};
    t[88] = {196, D6, V::kLong, 4};
    t[89] = {127, D1, V::kWord, 0};
    t[90] = {130, D7, V::kWord, 0};
    t[91] = {129, D8, V::kWord, 1};
    t[92] = {187, D9, V::kWord, 0};
    t[93] = {188, D10, V::kWord, 0};
    t[94] = {131, D11, V::kWord, 0};
    t[95] = {170, D1, V::kWord, 1};
    t[96] = {171, D3, V::kWord, 0};
    t[97] = {172, D12, V::kWord, 2};
    // Code 97 takes sub-channel 2, which moves the three long kinds to 3, 4 and 5, one further
    // than in rows 86 to 88.
    t[98] = {198, D4, V::kLong, 3};
    t[99] = {200, D5, V::kLong, 4};
    t[100] = {199, D6, V::kLong, 5};
    // Codes 101 to 104 share name and sub-channel and differ only in their descriptors.
    t[101] = {173, D12, V::kWord, 0};
    t[102] = {173, D13, V::kWord, 0};
    t[103] = {173, D14, V::kWord, 0};
    t[104] = {173, D15, V::kWord, 0};
    // Same name and sub-channel as code 84, but held as a 32-bit value.
    t[105] = {125, D16, V::kLong, 1};
    return t;
}

constexpr std::array<Tq421aKind, k_tq421a_kind_count> k_kinds = make_kinds();

// The order is that of the lists, not of the codes: 16 follows 39. Moving a row changes positions,
// never codes.
constexpr Tq421aDeviceType k_types[] = {
    {0, kTq421aType404x1},
    {1, kTq421aType404x2},
    {2, kTq421aType404x3},
    {3, kTq421aType404x4},
    {4, kTq421aType404x5},
    {5, kTq421aType404x6},
    {6, kTq421aType404x7},
    {7, kTq421aType404x8},
    {8, kTq421aType404x2Switches},
    {9, kTq421aType404x4Switches},
    {32, kTq421aType404Ex1},
    {33, kTq421aType404Ex2},
    {34, kTq421aType404Ex3},
    {35, kTq421aType404Ex4},
    {36, kTq421aType404Ex5},
    {37, kTq421aType404Ex6},
    {38, kTq421aType404Ex7},
    {39, kTq421aType404Ex8},
    {16, kTq421aType403},
    {17, kTq421aType403T},
    {144, kTq421aType403Hi},
    {40, kTq421aType408},
    {44, kTq421aType409HpaTenths},
    {45, kTq421aType409PaTenths},
    {46, kTq421aType409Hpa},
    {47, kTq421aType409Pa},
    {18, kTq421aType417},
    {20, kTq421aType603Wm2},
    {21, kTq421aType603Klx},
    {19, kTq421aType604},
    {k_tq421a_no_device, kTq421aNoDeviceText},
};

}  // namespace

// The index is one less than the number in the name: D1 is at 0.
const char *const k_tq421a_descriptors[16] = {D1, D2, D3, D4, D5, D6, D7, D8, D9, D10, D11, D12, D13, D14, D15, D16};

// The pointer leads into a static table, so it stays valid and is not to be freed.
const Tq421aKind *Tq421aFindKind(int code) {
    if (code < 0 || code >= k_tq421a_kind_count) return nullptr;
    return &k_kinds[static_cast<size_t>(code)];
}

std::span<const Tq421aDeviceType> Tq421aDeviceTypes() { return k_types; }

// Code 16 gives 18, and code 10, which has no row, gives -1.
int Tq421aTypePosition(int code) {
    for (size_t i = 0; i < std::size(k_types); i++)
        if (k_types[i].code == code) return static_cast<int>(i);
    return -1;
}

// -1 cannot be mistaken for a code, since codes are unsigned bytes.
int Tq421aTypeCode(int position) {
    if (position < 0 || position >= static_cast<int>(std::size(k_types))) return -1;
    return k_types[static_cast<size_t>(position)].code;
}
