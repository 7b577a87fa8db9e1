// The TQ-237 and TQ-423 value and tree pages worked out from status
// records without a window: gauges, rows, the graph's series, the layout
// key, and the tree's rows.
#include <gtest/gtest.h>

#include <algorithm>

#include "qvxcwin/controls/tests/format_options_helper.h"
#include "qvxcwin/devices/recorders/Tq237TreeRows.h"
#include "qvxcwin/devices/recorders/Tq237ValuePage.h"
#include "qvxcwin/devices/recorders/tests/tq237_test_util.h"

namespace {

// Each test writes bytes at fixed offsets into a made-up status record, decodes it with Status(),
// and compares what the value page and tree functions work out from it. The setters change the
// record in place and can be chained, so an expectation depends on all the writes above it and the
// steps of a test cannot be reordered. Single channels and rows are checked first, then the graph
// plan and layout key, and last the whole tree through the helpers shown() and group_rows().
// Expected texts are Polish UTF-8 with a decimal comma.
wxString U(const char *text) { return wxString::FromUTF8(text); }

// The format options live as long as the test body, because texts such as "-12,3°C" are expected
// with the comma they set.
class Tq237PagesTest : public ::testing::Test {
protected:
    TestFormatOptions options_{','};
};

TEST_F(Tq237PagesTest, TemperatureGaugeWithBothThresholds) {
    Tq237Bytes b(k_tq237_model);
    // Channel 0 counts in hundredths: -1234 is -12.34. The default text shows only tenths, while
    // number keeps the full value.
    b.U8(84, 1).U8(336, 1).U32(344, static_cast<uint32_t>(-1234));
    // Every one of the 15 alarm rows is first disabled and pointed at channel 255, so only the
    // rows set afterwards can supply a threshold.
    for (int row = 0; row < 15; row++) b.Alarm(row, 255, 0, false, 0, false);
    // Row 0 is the lower threshold, 1000 hundredths or 10 degrees, and row 1 the upper, 3000 or 30
    // degrees. With both enabled the gauge runs from 0 to 40, 10 beyond each threshold.
    b.Alarm(0, 0, 0, true, 1000).Alarm(1, 0, 0, false, 3000);
    ValueChannelCell cell = Tq237ChannelValue(b.Status(), 0);
    EXPECT_EQ(U("Temperatura 1"), cell.name);
    EXPECT_EQ(U("-12,3°C"), cell.text);
    EXPECT_DOUBLE_EQ(-12.34, cell.number);
    EXPECT_FALSE(cell.no_value);
    EXPECT_DOUBLE_EQ(0, cell.min);
    EXPECT_DOUBLE_EQ(40, cell.max);
    ASSERT_TRUE(cell.has_limits);
    EXPECT_TRUE(cell.low.enabled);
    EXPECT_EQ(U("10,00°C"), cell.low.text);
    EXPECT_DOUBLE_EQ(10, cell.low.value);
    EXPECT_EQ(U("30,00°C"), cell.high.text);
    // High resolution shows the hundredths.
    b.U8(14, 1);
    EXPECT_EQ(U("-12,34°C"), Tq237ChannelValue(b.Status(), 0).text);
    // Only a lower threshold: its mark and the default range.
    b.U8(88 + 12 + 9, 0);
    // The byte just cleared is at offset 109: the alarm rows start at 88 and take 12 bytes each,
    // so this is byte 9 of row 1, its enabled flag.
    cell = Tq237ChannelValue(b.Status(), 0);
    EXPECT_TRUE(cell.low.enabled);
    EXPECT_FALSE(cell.high.enabled);
    EXPECT_DOUBLE_EQ(-200, cell.min);
    EXPECT_DOUBLE_EQ(1200, cell.max);
}

TEST_F(Tq237PagesTest, ChannelAlarmsAndInvalidValues) {
    Tq237Bytes b(k_tq237_model);
    // Channel 2's flags are single bytes at a base plus 2, and its value is a 32-bit word at 344 +
    // 2 * 4. Humidity counts in tenths, so 455 is 45,5%, unlike the hundredths of a temperature.
    b.U8(336 + 2, 1).U32(344 + 8, 455).U8(324 + 2, 1).U8(332 + 2, 1).U8(340 + 2, 1);
    const ValueChannelCell cell = Tq237ChannelValue(b.Status(), 2);
    EXPECT_EQ(U("45,5%"), cell.text);
    // The text stays filled in although no_value is set, so the flag has to be checked; a
    // non-empty text does not mean a valid value.
    EXPECT_TRUE(cell.no_value);
    EXPECT_TRUE(cell.low_alarm);
    EXPECT_FALSE(cell.high_alarm);
    EXPECT_TRUE(cell.row_alarm());
    EXPECT_DOUBLE_EQ(0, cell.min);
    EXPECT_DOUBLE_EQ(100, cell.max);
}

TEST_F(Tq237PagesTest, HubChannelsByValueType) {
    Tq237Bytes b(k_tq423_model);
    // The hub keeps a 32-bit device type for each input from 504, and for each channel a 32-bit
    // value from 524 and a value type from 620. Channel 0 has type 6, hundredths of a degree (2150
    // is 21,50°C), channel 1 the unknown type 25, and channel 2 type 2, where 12345 is 123,45kOhm.
    b.U32(504, 16).U32(620, 6).U32(524, 2150).U32(620 + 4, 25).U32(620 + 8, 2).U32(524 + 8, 12345);
    const Tq237Status s = b.Status();
    ValueChannelCell cell = Tq237ChannelValue(s, 0);
    EXPECT_EQ(U("Wejście 1, Temperatura 1"), cell.name);
    EXPECT_EQ(U("21,50°C"), cell.text);
    EXPECT_DOUBLE_EQ(21.5, cell.number);
    EXPECT_DOUBLE_EQ(-200, cell.min);
    EXPECT_DOUBLE_EQ(550, cell.max);
    // A value type the tables do not know: no value, no range.
    cell = Tq237ChannelValue(s, 1);
    EXPECT_TRUE(cell.no_value);
    EXPECT_EQ(wxString(), cell.text);
    EXPECT_FALSE(cell.has_limits);
    EXPECT_DOUBLE_EQ(0, cell.max);
    EXPECT_EQ(U("123,45kOhm"), Tq237ChannelValue(s, 2).text);
    // Presence on the hub goes with the value type: channel 0 was given one, channel 3 was not.
    EXPECT_TRUE(s.IsChannelPresent(0));
    EXPECT_FALSE(s.IsChannelPresent(3));
}

TEST_F(Tq237PagesTest, SingleRows) {
    Tq237Bytes b(k_tq237_model);
    // Worked values: 5400 s becomes "1 h 30 min", and 456 tenths of a percent become "45,6%".
    b.U16(434, 1234).U16(268, 57).U16(278, 456).U8(8, 1).U16(10, 5400).U8(12, 1).Text(16, "100% sesji");
    const Tq237Status s = b.Status();
    EXPECT_EQ(U("TQ-237 nr 1234"), Tq237StatusRow(s, 55).text);
    EXPECT_EQ(U("57%"), Tq237StatusRow(s, 112).text);
    EXPECT_DOUBLE_EQ(57, Tq237StatusRow(s, 112).number);
    EXPECT_EQ(U("45,6%, interwał: 1 h 30 min, z nadpisywaniem"), Tq237StatusRow(s, 111).text);
    // The number holds whole percents, so 45.6 is cut to 45 while the text keeps the tenth.
    EXPECT_DOUBLE_EQ(45, Tq237StatusRow(s, 111).number);
    // The session name contains a percent sign and must come out unchanged, which fails if the
    // name is ever used as a format string.
    EXPECT_EQ(U("100% sesji"), Tq237StatusRow(s, 49).text);
    EXPECT_EQ(U("trwa rejestracja"), Tq237StatusRow(s, 54).text);
    // Row 108 has no value on the panel, but on the hub below the same row number gives the state
    // of input 1.
    EXPECT_TRUE(Tq237StatusRow(s, 108).no_value);
    EXPECT_TRUE(Tq237StatusRow(s, 51).no_value);
    Tq237Bytes h(k_tq423_model);
    // Input 2's device type is at 508, after input 1's at 504. Type 251 reads as a missing probe
    // and raises the alarm; input 1, left unset, is merely switched off and does not.
    h.U16(826, 1234).U32(508, 251);
    EXPECT_EQ(U("TQ-423 nr 1234"), Tq237StatusRow(h.Status(), 55).text);
    EXPECT_EQ(U("brak sondy"), Tq237StatusRow(h.Status(), 109).text);
    EXPECT_TRUE(Tq237StatusRow(h.Status(), 109).alarm);
    EXPECT_EQ(U("wyłączona"), Tq237StatusRow(h.Status(), 108).text);
    EXPECT_FALSE(Tq237StatusRow(h.Status(), 108).alarm);
}

TEST_F(Tq237PagesTest, GraphSeries) {
    Tq237Bytes b(k_tq237_model);
    // Ids 59 and 61 stand for channels 0 and 2, as the graph ids run on from 59 in channel order.
    // Channels that are not taken give no series.
    const auto taken = [](uint32_t id) { return id == 59 || id == 61; };
    using G = ValueGraphSeries;
    // A panel temperature yields two series, the HI name and the plain one, since a log may hold
    // the channel under either. Humidity has a single name.
    EXPECT_EQ((std::vector<G>{{0, 0, "T1 HI"}, {0, 0, "T1", true}, {2, 0, "RH", true}}),
              Tq237GraphPlan(b.Status(), taken));
    Tq237Bytes h(k_tq423_model);
    h.U32(504, 16).U32(620, 6).U32(624, 6);
    // Channel 1 has a value type but is not taken, so it is left out. Channel 2 is taken without a
    // value type and gets the general name "Pomiar 3".
    EXPECT_EQ((std::vector<G>{{0, 0, U("Wejście 1, T1")}, {2, 0, U("Wejście 1, Pomiar 3")}}),
              Tq237GraphPlan(h.Status(), taken));
    // The span: the cached records, or the last hour.
    b.U32(476, 1000).U32(480, 1000);
    // First and last record are both at 1000, yet the span ends 60 s after the last one.
    EXPECT_EQ(1060, Tq237GraphTimeSpan(b.Status(), 5000).to);
    b.U32(476, 0).U32(480, 0);
    // With no cached records the span starts an hour before the given time: 5000 - 3600 = 1400.
    EXPECT_EQ(1400, Tq237GraphTimeSpan(b.Status(), 5000).from);
}

TEST_F(Tq237PagesTest, LayoutKeyFollowsChangeWordAndChannelSet) {
    Tq237Bytes b(k_tq237_model);
    // The key is stored before the record is changed, because the setters below alter the same
    // bytes.
    const uint32_t key = Tq237LayoutKey(b.Status());
    // The word at 278 is a live reading, so a change in it must leave the key, and with it the
    // layout, alone.
    EXPECT_EQ(key, Tq237LayoutKey(b.U16(278, 5).Status()));
    EXPECT_NE(key, Tq237LayoutKey(b.U8(336 + 3, 1).Status()));
    // Channel 3 is now part of the record, so a new base key is needed to show that the word at
    // 430 alone changes it.
    const uint32_t with_p = Tq237LayoutKey(b.Status());
    EXPECT_NE(with_p, Tq237LayoutKey(b.U16(430, 1).Status()));
    Tq237Bytes h(k_tq423_model);
    const uint32_t hub_key = Tq237LayoutKey(h.Status());
    EXPECT_NE(hub_key, Tq237LayoutKey(h.U32(512, 16).Status()));
    // Counting from id 59, the hub's 24 channels end at 82 and the panel's 4 at 62.
    EXPECT_EQ(Tq237PanelTable(k_tq423_model).graph_last, 82u);
    EXPECT_EQ(Tq237PanelTable(k_tq237_model).graph_last, 62u);
}

std::vector<wxString> shown(const Tq237Status &s) {
    std::vector<wxString> out;
    for (const TreeRowInfo &row : BuildTreeRows(Tq237Tree(), s)) out.push_back(row.Shown());
    return out;
}

// The rows between a group's caption and the next group.
std::vector<std::pair<wxString, wxString>> group_rows(const Tq237Status &s, unsigned group) {
    std::vector<std::pair<wxString, wxString>> out;
    const std::vector<TreeRowInfo> rows = BuildTreeRows(Tq237Tree(), s);
    auto it = std::find_if(rows.begin(), rows.end(), [&](const TreeRowInfo &r) { return r.group && r.text == group; });
    // A missing group and a group without rows both give an empty list, so an empty result cannot
    // tell them apart.
    if (it == rows.end()) return out;
    const int level = it->level;
    // Rows belong to the group as long as their level is deeper than its caption; the first row at
    // the same or a higher level ends it.
    for (++it; it != rows.end() && it->level > level; ++it) out.emplace_back(it->Shown(), TreeRowValue(Tq237Tree(), *it, s).text);
    return out;
}

TEST_F(Tq237PagesTest, TreeAlarmRowsKeepTheirRecordNumbers) {
    Tq237Bytes b(k_tq237_model);
    for (int row = 0; row < 15; row++) b.Alarm(row, 255, 0, false, 0, false);
    b.U8(84, 1).Alarm(0, 0, 0, false, 3000).Alarm(1, 1, 0, true, 500, false).Alarm(2, 2, 0, true, 300);
    using R = std::pair<wxString, wxString>;
    // The second alarm row is disabled and left out, but the third keeps its number 3, so the
    // number shown is the place in the record and not in the list.
    EXPECT_EQ((std::vector<R>{{U("1: Temperatura 1:"), U("> 30,00°C")},
                              {U("3: Wilgotność:"), U("< 30,0%")},
                              {U("alarmowanie aktywne:"), U("1 - włączone")},
                              {U("dźwiękowa sygnalizacja alarmowania:"), U("0 - wyłączone")}}),
              group_rows(b.Status(), 36));
    // No enabled alarms: the two settings only.
    b.Alarm(0, 0, 0, false, 3000, false).Alarm(2, 2, 0, true, 300, false);
    EXPECT_EQ(2u, group_rows(b.Status(), 36).size());
}

TEST_F(Tq237PagesTest, TreeOfTheHub) {
    Tq237Bytes b(k_tq423_model);
    // On the hub the alarm's arguments 1 and 0 name the first measurement of input 1, while on the
    // panel 0 in the first place is already "Temperatura 1".
    b.U16(832, 1890).U8(96, 1).Alarm(0, 1, 0, false, 100).U32(504, 16).U32(620, 6).U32(624, 6);
    b.U16(826, 42).U16(516, 1234).U32(524, 2150).U32(528, 2250);
    // Firmware 1.890 shows no alarm group rows at all.
    EXPECT_TRUE(group_rows(b.Status(), 36).empty());
    b.U16(832, 1891);
    using R = std::pair<wxString, wxString>;
    EXPECT_EQ((std::vector<R>{{U("1: Wejście 1, Temperatura 1:"), U("> 1,00°C")},
                              {U("alarmowanie aktywne:"), U("1 - włączone")},
                              {U("dźwiękowa sygnalizacja alarmowania:"), U("0 - wyłączone")}}),
              group_rows(b.Status(), 36));
    const std::vector<wxString> rows = shown(b.Status());
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ(U("nazwa misji:"), rows[0]);
    EXPECT_EQ(U("numer seryjny:"), rows[1]);
    EXPECT_EQ(U("Wejście 1:"), rows[2]);
    EXPECT_EQ(U("napięcie baterii:"), rows[3]);
    const auto tree = BuildTreeRows(Tq237Tree(), b.Status());
    // Index 2 is the row of input 1, as in the captions above, because both lists are built from
    // the same record. Inputs 2 and 3 have no device and add no row in between.
    EXPECT_EQ(U("TQ-404 nr 1234: T1: 21,50, T2: 22,50°C"), TreeRowValue(Tq237Tree(), tree[2], b.Status()).text);
    // The panel's own rows are not there.
    EXPECT_EQ(rows.end(), std::find(rows.begin(), rows.end(), U("prąd baterii:")));
    EXPECT_EQ(rows.end(), std::find(rows.begin(), rows.end(), U("sonda:")));
    // Alarm states of the channels that are there, three each.
    EXPECT_EQ((std::vector<R>{{U("wejście 1, Temperatura 1 - próg górny:"), U("0 - wyłączone")},
                              {U("wejście 1, Temperatura 1 - próg dolny:"), U("0 - wyłączone")},
                              {U("wejście 1, Temperatura 1 - błąd pomiaru:"), U("0 - wyłączone")},
                              {U("wejście 1, Temperatura 2 - próg górny:"), U("0 - wyłączone")},
                              {U("wejście 1, Temperatura 2 - próg dolny:"), U("0 - wyłączone")},
                              {U("wejście 1, Temperatura 2 - błąd pomiaru:"), U("0 - wyłączone")}}),
              group_rows(b.Status(), 57637));
    EXPECT_EQ(8u, group_rows(b.Status(), 38).size());
    // Another device on an input: other rows, so the page builds anew.
    const auto before = BuildTreeRows(Tq237Tree(), b.Status());
    // The rows are compared as a whole; type 10 on input 2 is enough to make them differ.
    EXPECT_NE(before, BuildTreeRows(Tq237Tree(), b.U32(508, 10).Status()));
}

TEST_F(Tq237PagesTest, TreeOfThePanel) {
    Tq237Bytes b(k_tq237_model);
    // The current is a signed 16-bit word, hence the cast of -12. 367 hundredths give 3,67 V and
    // 215 tenths 21,5 °C.
    b.Text(16, "a\r\nb").U16(274, static_cast<uint16_t>(-12)).U16(270, 367).U16(276, 215).U8(285, 4).U16(286, 99);
    b.U8(433, 1).U16(444, 1023).U8(417, 1);
    const auto rows = BuildTreeRows(Tq237Tree(), b.Status());
    auto value = [&](const char *name) {
        for (const TreeRowInfo &row : rows)
            if (row.Shown() == U(name)) return TreeRowValue(Tq237Tree(), row, b.Status());
        return TreeValue{"<none>"};
    };
    // The line break in the session name is shown as one space, which keeps the tree row on a
    // single line.
    EXPECT_EQ(U("a b"), value("nazwa misji:").text);
    EXPECT_EQ(1, value("nazwa misji:").image);
    EXPECT_EQ(U("-12 mA"), value("prąd baterii:").text);
    // Scaled values in the options' decimal form.
    EXPECT_EQ(U("3,67 V"), value("napięcie baterii:").text);
    EXPECT_EQ(U("21,5 °C"), value("temperatura wewnętrzna:").text);
    EXPECT_EQ(U("TQ-232TK nr 99"), value("sonda:").text);
    EXPECT_EQ(U("TQ-237H"), value("typ urządzenia:").text);
    // The version word counts in thousandths and the remainder is padded: 1023 is "1.023", not
    // "1.23".
    EXPECT_EQ(U("1.023"), value("wersja oprogramowania:").text);
    EXPECT_EQ(U("Słaba bateria."), value("Uwagi:").text);
    EXPECT_TRUE(value("Uwagi:").red);
    EXPECT_EQ(U("1"), value("zbyt niska wartość napięcia baterii:").text);
    EXPECT_EQ(15u, group_rows(b.Status(), 38).size());
    // Three alarm states for each of the panel's four channels make 12 rows.
    EXPECT_EQ(12u, group_rows(b.Status(), 57637).size());
    // A channel in error: the state image of an alarm.
    b.U8(340 + 1, 1);
    const auto errored = BuildTreeRows(Tq237Tree(), b.Status());
    EXPECT_EQ(2, TreeRowValue(Tq237Tree(), errored[0], b.Status()).image);
    // A record that is not valid has no rows.
    b.U8(468, 0);
    EXPECT_TRUE(BuildTreeRows(Tq237Tree(), b.Status()).empty());
}

}  // namespace
