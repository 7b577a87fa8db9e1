// A family's kind table read by the shared functions: names numbered within
// their groups, value and threshold texts, typed thresholds.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "qvxcwin/controls/tests/format_options_helper.h"
#include "qvxcwin/devices/common/ChannelKinds.h"
#include "qvxcwin/res/StringTable.h"

namespace {

int32_t doubled(int16_t raw) { return raw * 2; }
int16_t halved(int32_t level) { return static_cast<int16_t>(level / 2); }

// Kinds 3 and 4: two temperatures named together, a humidity with an
// alternate name, a level stored halved.
constexpr std::array k_kinds{
    ChannelKind{.name = 608, .short_name = "T", .name_group = 1, .decimals = 1, .unit = 1, .thresholds = true,
                .threshold_min = -20, .threshold_max = 50},
    ChannelKind{.name = 608, .short_name = "T", .name_group = 1, .decimals = 2, .unit = 1},
    ChannelKind{.name = 609, .name_alt = 626, .short_name = "RH", .short_alt = "RHx", .name_group = 2,
                .decimals = 1, .unit = 4},
    ChannelKind{.short_name = "L", .name_group = 3, .level = doubled, .decimals = 3, .encode = halved,
                .thresholds = true, .threshold_min = 0.05, .threshold_max = 60, .threshold_decimals = 3},
};
const KindTable k_table{k_kinds, 3};

}  // namespace

TEST(ChannelKinds, CodesFromTheTablesFirst) {
    EXPECT_EQ(nullptr, k_table.Find(2));
    EXPECT_EQ(&k_kinds[0], k_table.Find(3));
    EXPECT_EQ(&k_kinds[3], k_table.Find(6));
    EXPECT_EQ(nullptr, k_table.Find(7));
    EXPECT_EQ(nullptr, k_table.Find(-1));
}

TEST(ChannelKinds, NamesAreNumberedWithinTheirGroup) {
    const std::vector<uint8_t> kinds = {3, 5, 4, 0, 6};
    auto name = [&](int ch, bool alt, bool shrt, bool lower = false) {
        return KindChannelName(k_table, kinds, ch, alt, shrt, lower, 617);
    };
    EXPECT_EQ(wxString("T1"), name(0, false, true));
    EXPECT_EQ(wxString("Temperatura 2"), name(2, false, false));
    EXPECT_EQ(wxString("temperatura 2"), name(2, false, false, true));
    EXPECT_EQ(wxString::FromUTF8("Wilgotność"), name(1, false, false));
    EXPECT_EQ(wxString("RHx"), name(1, true, true));
    EXPECT_EQ(LoadString(626), name(1, true, false));
    // No long name: the short one in both forms; an unknown kind: the
    // unknown name with the channel's number.
    EXPECT_EQ(wxString("L"), name(4, false, false));
    EXPECT_EQ(LoadString(617) + " 4", name(3, false, false));
    EXPECT_EQ(LoadString(617) + "4", name(3, false, true));
    EXPECT_EQ(wxString(), name(9, false, false));
}

TEST(ChannelKinds, ValueAndEpisodeTexts) {
    TestFormatOptions comma{','};
    EXPECT_EQ(wxString::FromUTF8("-12,5°C"), KindValueText(k_kinds[0], -125));
    EXPECT_EQ(wxString::FromUTF8("0,07°C"), KindValueText(k_kinds[1], 7));
    EXPECT_EQ(wxString("2,468"), KindValueText(k_kinds[3], 1234));
    // Episode texts keep the point whatever the options say.
    EXPECT_EQ("< -12.5", KindThresholdText(k_kinds[0], true, -125));
    EXPECT_EQ("> 0.07", KindThresholdText(k_kinds[1], false, 7));
    EXPECT_EQ("> -0.05", KindThresholdText(k_kinds[1], false, -5));
    EXPECT_EQ("< 2.468", KindThresholdText(k_kinds[3], true, 2468));
    ChannelKind raw = k_kinds[0];
    raw.threshold_decimals = 0;
    EXPECT_EQ("< -125", KindThresholdText(raw, true, -125));
}

TEST(ChannelKinds, TypedThresholdsAreReadStrictlyAndKeptInTheirRange) {
    const struct {
        int kind;
        const char *text;
        std::optional<int16_t> stored;
    } cases[] = {
        {0, "-20", -200},  {0, "50", 500},     {0, "50,01", {}},  {0, "12,25", 123}, {0, "-12.25", -123},
        {0, "12x", {}},    {0, "abc", {}},     {0, "1e1", {}},    {0, "", {}},
        // The encoded kind: tested in whole stored units, then encoded.
        {3, "0,05", 25},   {3, "0,0495", 25},  {3, "0,049", {}},  {3, "60", 30000}, {3, "-1", {}},
        // A kind without thresholds takes none.
        {1, "1", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.stored, KindParseThreshold(k_kinds[static_cast<size_t>(c.kind)], wxString::FromUTF8(c.text)));
    }
}
