// The ZO-421V's channel kinds and device types: rows the read-out and the
// dialogs depend on, every descriptor byte for byte, the list order.
#include <gtest/gtest.h>

#include <string>

#include "qvxcwin/devices/loggers/Tq421aKinds.h"
#include "qvxcwin/res/StringTable.h"

namespace {

using V = Tq421aValueClass;

// The kind is dereferenced unchecked, so the code must have a row: 0 to 105. Returning a
// std::string makes the comparisons go by content.
std::string Name(int code) { return LoadStringUtf8(Tq421aFindKind(code)->name); }

TEST(Tq421aKindsTest, EveryDescriptorByteForByte) {
    // The comparison is literal, including the case of the hex digits, which differs between
    // entries. "\xB0" and "C" are separate literals because C is a hex digit and would otherwise
    // be read as part of the escape.
    const char *const expected[16] = {
        "x3.1|\xB0" "C|888.8|6|4|f830|157c|7fff|7",
        "b3| |888|12|4|00|64|ff|7",
        "x3.1|%|888.8|5|4|0000|03e8|7fff|7",
        "s3.1|\xB0" "C|888.8|6|4|fffff830|0000157c|7fffffff|7",
        "s3.1|kJ/kg|888.8|23|4|FFF0BDC0|000F4240|7FFFFFFF|7",
        "s3.2|g/kg|888.8|22|4|00000000|00989680|7FFFFFFF|7",
        "x3.1|m/s|888.8|8|4|0000|03e8|7fff|7",
        "x3|\xB0|888|9|4|0000|03e8|7fff|7",
        "w3.1|W/m2|888.8|20|4|0000|2710|7fff|7",
        "w3.1|klx|888.8|21|4|0000|2710|7fff|7",
        "x5|umol/sm2|88888|14|4|0000|2710|7fff|7",
        "x4.1|hPa|8888.8|18|4|0000|4e20|7fff|7",
        "x4.1|Pa|8888.8|16|4|8001|7ffe|7fff|7",
        "x4|hPa|8888|19|4|0000|07D0|7fff|7",
        "x4|Pa|8888|17|4|d8f1|270f|7fff|7",
        "s3.2|\xB0" "C|888.88|6|4|ffffb1e0|0000d6d8|7fffffff|7",
    };
    // The trace counts from D1 as the rows below do, so index 0 is reported as D1.
    for (int d = 0; d < 16; d++) EXPECT_STREQ(expected[d], k_tq421a_descriptors[d]) << "D" << d + 1;
}

TEST(Tq421aKindsTest, RowsByKind) {
    struct Row {
        int code;
        const char *name;
        int descriptor;  // 1-16
        V value_class;
        // The row within its channel. The read-out takes limits from the same position, with
        // channel B eight slots further on: kind 95 has 1 here and uses slot 9 on B.
        int sub_channel;
    };
    // Sub-channels need not follow the order of the codes: TQ408 T is kind 95 but row 1, and RH is
    // kind 96 but row 0. Kinds 101 to 104 share name and row and differ only in the descriptor;
    // 105 repeats the name and row of 84 as a 32-bit kind.
    const Row rows[] = {
        // The TQ-404 with two-state inputs: named as the device and its rows
        // are, never by internal codes ("TQ404_X4_OZ4 On/Off1").
        {0, "TQ404 T1", 1, V::kWord, 0},              {3, "TQ404 T4", 1, V::kWord, 3},
        {4, "TQ404 Włącznik1", 2, V::kSwitch, 4},     {7, "TQ404 Włącznik4", 2, V::kSwitch, 7},
        {8, "TQ404 T1", 1, V::kWord, 0},              {9, "TQ404 T2", 1, V::kWord, 1},
        {10, "TQ404 Włącznik1", 2, V::kSwitch, 2},    {11, "TQ404 Włącznik2", 2, V::kSwitch, 3},
        {12, "TQ404 T1", 1, V::kWord, 0},             {13, "TQ404 T1", 1, V::kWord, 0},
        {14, "TQ404 T2", 1, V::kWord, 1},             {17, "TQ404 T3", 1, V::kWord, 2},
        {18, "TQ404 T1", 1, V::kWord, 0},             {39, "TQ404 T7", 1, V::kWord, 6},
        {40, "TQ404 T1", 1, V::kWord, 0},             {47, "TQ404 T8", 1, V::kWord, 7},
        {48, "TQ404E T1", 1, V::kWord, 0},            {53, "TQ404E T3", 1, V::kWord, 2},
        {57, "TQ404E T4", 1, V::kWord, 3},            {62, "TQ404E T5", 1, V::kWord, 4},
        {68, "TQ404E T6", 1, V::kWord, 5},            {75, "TQ404E T7", 1, V::kWord, 6},
        {76, "TQ404E T1", 1, V::kWord, 0},            {83, "TQ404E T8", 1, V::kWord, 7},
        {84, "TQ403 T", 1, V::kWord, 1},              {85, "TQ403 RH", 3, V::kWord, 0},
        {86, "TQ403 DP", 4, V::kLong, 2},             {87, "TQ403 ENT", 5, V::kLong, 3},
        {88, "TQ403 WM", 6, V::kLong, 4},             {89, "TQ403T T", 1, V::kWord, 0},
        {90, "TQ417 V", 7, V::kWord, 0},              {91, "TQ417 D", 8, V::kWord, 1},
        {92, "TQ603 W/m2", 9, V::kWord, 0},           {93, "TQ603 klx", 10, V::kWord, 0},
        {94, "TQ604 PR", 11, V::kWord, 0},            {95, "TQ408 T", 1, V::kWord, 1},
        {96, "TQ408 RH", 3, V::kWord, 0},             {97, "TQ408 P", 12, V::kWord, 2},
        {98, "TQ408 DP", 4, V::kLong, 3},             {99, "TQ408 ENT", 5, V::kLong, 4},
        {100, "TQ408 WM", 6, V::kLong, 5},            {101, "TQ409 P", 12, V::kWord, 0},
        {102, "TQ409 P", 13, V::kWord, 0},            {103, "TQ409 P", 14, V::kWord, 0},
        {104, "TQ409 P", 15, V::kWord, 0},            {105, "TQ403 T", 16, V::kLong, 1},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.code);
        const Tq421aKind *kind = Tq421aFindKind(r.code);
        // Must stop the test here, since Name and the checks below dereference the kind.
        ASSERT_NE(nullptr, kind);
        EXPECT_EQ(r.name, Name(r.code));
        // Descriptor numbers start at 1, so 16 for kind 105 reads entry 15.
        EXPECT_EQ(k_tq421a_descriptors[r.descriptor - 1], kind->descriptor);
        EXPECT_EQ(r.value_class, kind->value_class);
        EXPECT_EQ(r.sub_channel, kind->sub_channel);
    }
    // The last row is 105; a code on either side of the table gives null, not a neighbouring row.
    EXPECT_EQ(nullptr, Tq421aFindKind(106));
    EXPECT_EQ(nullptr, Tq421aFindKind(-1));
    // Kinds 91 and 94 have limits in whole units: a stored 270 for the wind direction reads ">
    // 270". Kind 90 has a decimal place, so its limits are in tenths.
    EXPECT_TRUE(Tq421aWholeLimits(91));
    EXPECT_TRUE(Tq421aWholeLimits(94));
    EXPECT_FALSE(Tq421aWholeLimits(90));
}

TEST(Tq421aKindsTest, EachProbeGroupCountsItsProbesFromT1) {
    // A group of n probes starts where the group of n - 1 ends.
    for (const int first : {12, 48}) {
        // The code runs on through all eight groups and is never reset. From 12, the groups are
        // 12, then 13-14, then 15-17, so kind 17 is the third probe of three and is named T3.
        int code = first;
        for (int probes = 1; probes <= 8; probes++)
            for (int p = 0; p < probes; p++, code++) {
                SCOPED_TRACE(code);
                EXPECT_EQ(p, Tq421aFindKind(code)->sub_channel);
                EXPECT_EQ((first == 12 ? "TQ404 T" : "TQ404E T") + std::to_string(p + 1), Name(code));
            }
        // 1 + 2 + ... + 8 = 36 codes. The TQ404 groups thus end at 48, where the TQ404E groups
        // begin, and those end at 84, the first TQ403 kind.
        EXPECT_EQ(first + 36, code);
    }
}

TEST(Tq421aKindsTest, EveryKindHasANameAndOnlyTheListedOnesAreNotWords) {
    for (int code = 0; code < k_tq421a_kind_count; code++) {
        SCOPED_TRACE(code);
        const Tq421aKind *kind = Tq421aFindKind(code);
        ASSERT_NE(nullptr, kind);
        EXPECT_NE(nullptr, LoadStringUtf8(kind->name));
        // 8 and 9 are left out on purpose: they are the two temperatures of the group whose inputs
        // are 10 and 11.
        const bool is_switch = (code >= 4 && code <= 7) || code == 10 || code == 11;
        const bool is_long = (code >= 86 && code <= 88) || (code >= 98 && code <= 100) || code == 105;
        // The class decides how a sample is stored: -130 becomes 0xFF7E in a 16-bit series, while
        // a 32-bit kind keeps the whole value.
        EXPECT_EQ(is_switch ? V::kSwitch : is_long ? V::kLong : V::kWord, kind->value_class);
    }
}

TEST(Tq421aKindsTest, DeviceTypesInListOrder) {
    // The order is that of the selection list, not of the codes: 19 comes after 21, and 144 stands
    // between 17 and 40. Moving an entry changes which type a list position stands for.
    const int codes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 32, 33, 34, 35, 36, 37,
                         38, 39, 16, 17, 144, 40, 44, 45, 46, 47, 18, 20, 21, 19, 255};
    // Checked first, because the loop takes its bounds from the table above.
    ASSERT_EQ(std::size(codes), Tq421aDeviceTypes().size());
    for (size_t i = 0; i < std::size(codes); i++) {
        // Both directions are checked for each entry, so code and position must be exact inverses:
        // 40 gives 21 and 21 gives 40.
        EXPECT_EQ(static_cast<int>(i), Tq421aTypePosition(codes[i]));
        EXPECT_EQ(codes[i], Tq421aTypeCode(static_cast<int>(i)));
    }
    struct Text {
        int code;
        const char *text;
    };
    const Text texts[] = {
        {0, "TQ-404 z 1 sondą"}, {9, "TQ-404 z 4 sondami i 4 kanałami O/Z"}, {39, "TQ-404E z 8 sondami"},
        {144, "TQ-403HI"}, {44, "TQ-409 hPa z rozdzielczością 0.1 hPa"}, {47, "TQ-409 Pa z rozdzielczością 1 Pa"},
        {18, "TQ-417 lub TQ-418"}, {19, "TQ-604 PAR LITE"}, {255, "Brak urządzenia"},
    };
    // The position is used as an index after a cast to size_t, so a code added to these texts has
    // to be in the list; -1 would become a huge index.
    for (const Text &t : texts)
        EXPECT_STREQ(t.text, LoadStringUtf8(Tq421aDeviceTypes()[static_cast<size_t>(Tq421aTypePosition(t.code))].text));
    // Unlisted codes and positions outside the list give -1. The 31 entries take positions 0 to
    // 30, so 31 is the first one past the end.
    EXPECT_EQ(-1, Tq421aTypePosition(41));
    EXPECT_EQ(-1, Tq421aTypeCode(31));
    EXPECT_EQ(-1, Tq421aTypeCode(-1));
}

}  // namespace
