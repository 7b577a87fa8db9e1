// The "Pomiary" page of the TQ-205 and TQ-226 worked out without a window:
// gauge ranges and texts by channel kind, the state rows, the panel's
// composition from a device's windows, and the graph's series and span.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <tuple>
#include <vector>

#include "common/bbuf.h"
#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/controls/FormatOptions.h"
#include "qvxcwin/controls/tests/format_options_helper.h"
#include "qvxcwin/controls/TextFormat.h"
#include "qvxcwin/devices/recorders/CDeviceTQ205.h"
#include "qvxcwin/devices/recorders/Tq205ValuePage.h"
#include "qvxcwin/devices/recorders/tests/tq205_test_util.h"
#include "qvxcwin/testing/TempFolder.h"

namespace {

wxString U(const char *text) { return wxString::FromUTF8(text); }

// A number text with the options' decimal separator in place of ','.
wxString D(const char *text) {
    wxString out = U(text);
    out.Replace(",", wxString(GetFormatOptions().DecimalSeparator()));
    return out;
}

constexpr size_t k_set = 136;

// Channel c of kind with value v, thresholds lo/hi and their enables.
void PutChannel(Tq205Record &r, size_t c, int16_t v, int16_t lo, int16_t hi, bool le, bool he) {
    PutU16(r, 80 + 2 * c, static_cast<uint16_t>(v));
    PutU16(r, k_set + 36 + 2 * c, static_cast<uint16_t>(lo));
    PutU16(r, k_set + 52 + 2 * c, static_cast<uint16_t>(hi));
    r[k_set + 7 + c] = le;
    r[k_set + 15 + c] = he;
}

Tq205ChannelView Channel(const Tq205PageRules &rules, const Tq205Model &model, uint8_t kind, int16_t v, int16_t lo,
                         int16_t hi, bool le, bool he) {
    Tq205Record r = ValidRecord({kind});
    PutChannel(r, 0, v, lo, hi, le, he);
    return Tq205ChannelValue(rules, Tq205Status(model, r), 0);
}

}  // namespace

TEST(Tq205ValuePage, GaugeRangesByKindAndThresholds) {
    const struct {
        bool tq226;
        uint8_t kind;
        int16_t lo, hi;
        bool le, he;
        double min, max;
    } cases[] = {
        // Temperature: half the span beyond each threshold, unlimited.
        {false, 1, 2000, 3000, true, true, 15, 35},
        {false, 1, 2000, 3000, true, false, -10, 50},
        {false, 1, 2000, 3000, false, true, -10, 50},
        {true, 1, 2000, 3000, true, true, 15, 35},
        {false, 2, -300, 100, true, true, -50, 30},
        {true, 2, 600, 700, true, true, 55, 75},
        // Humidity 2.0 .. 12.0: -3 is limited to 0.
        {false, 3, 20, 120, true, true, 0, 17},
        {true, 3, 20, 120, true, true, 0, 17},
        {true, 3, 800, 950, true, true, 72.5, 100},
        {false, 3, 20, 120, false, false, 0, 100},
        {false, 4, 9000, 11000, true, true, 800, 1200},
        {true, 4, 100, 19000, true, true, 0, 2000},
        {true, 4, 100, 19000, false, true, 0, 2000},
        // Acceleration: the TQ-205 from 0 to 1.5 x the upper threshold, at
        // most 200, the lower one not looked at; the TQ-226 around both.
        {false, 6, 0, 100, false, true, 0, 15},
        {false, 7, -50, 2000, true, true, 0, 200},
        {false, 8, -50, 100, true, false, 0, 200},
        {true, 6, -50, 50, true, true, -10, 10},
        {true, 7, -1500, 1500, true, true, -200, 200},
        {true, 8, 0, 100, false, true, -200, 200},
    };
    for (const auto &c : cases) {
        const Tq205ChannelView v = Channel(c.tq226 ? k_tq226_page_rules : k_tq205_page_rules,
                                           c.tq226 ? k_tq226_model : k_tq205_model, c.kind, 0, c.lo, c.hi, c.le, c.he);
        SCOPED_TRACE(testing::Message() << (c.tq226 ? "TQ-226" : "TQ-205") << " kind " << int{c.kind} << " " << c.lo
                                        << ".." << c.hi);
        EXPECT_DOUBLE_EQ(c.min, v.min);
        EXPECT_DOUBLE_EQ(c.max, v.max);
    }
}

TEST(Tq205ValuePage, LightRangesFromDecodedThresholds) {
    // 20 lx and 100 lx: codes of 400 x 50 and 2000 x 50 thousandths.
    const int16_t lo = static_cast<int16_t>(Tq205EncodeLightLevel(20000));
    const int16_t hi = static_cast<int16_t>(Tq205EncodeLightLevel(100000));
    ASSERT_EQ(20000, Tq205DecodeLightLevel(static_cast<uint16_t>(lo)));
    ASSERT_EQ(100000, Tq205DecodeLightLevel(static_cast<uint16_t>(hi)));
    for (const Tq205PageRules *rules : {&k_tq205_page_rules, &k_tq226_page_rules}) {
        const Tq205ChannelView v = Channel(*rules, k_tq205_model, 5, hi, lo, hi, true, true);
        EXPECT_DOUBLE_EQ(0.05, v.min);  // -20 is limited
        EXPECT_DOUBLE_EQ(140, v.max);
        EXPECT_EQ(D("100,000Lux"), v.text);
        EXPECT_DOUBLE_EQ(100, v.number);
        EXPECT_EQ(D("20,000Lux"), v.low.text);
        EXPECT_DOUBLE_EQ(20, v.low.value);
        const Tq205ChannelView one = Channel(*rules, k_tq205_model, 5, hi, lo, hi, true, false);
        EXPECT_DOUBLE_EQ(0.05, one.min);
        EXPECT_DOUBLE_EQ(208896, one.max);
    }
    // Upper below lower: the TQ-205's unsigned span gives the whole scale.
    const Tq205ChannelView swapped = Channel(k_tq205_page_rules, k_tq205_model, 5, hi, hi, lo, true, true);
    EXPECT_DOUBLE_EQ(0.05, swapped.min);
    EXPECT_DOUBLE_EQ(208896, swapped.max);
}

TEST(Tq205ValuePage, ValueTextsLimitsAndAlarms) {
    // 21.50 °C with thresholds 20.00 and 30.00, the low alarm active.
    Tq205Record r = ValidRecord({1, 3, 9, 10, 11});
    PutChannel(r, 0, 2150, 2000, 3000, true, true);
    PutChannel(r, 1, 455, 300, 600, false, true);
    PutChannel(r, 2, 16384, 0, 0, true, true);
    PutChannel(r, 3, 100, 0, 0, false, false);
    PutChannel(r, 4, 5, 0, 0, false, false);
    r[25 + 0] = 1;  // low alarm of T
    r[25 + 1] = 1;  // low alarm of RH, whose low threshold is off
    r[33 + 1] = 1;  // high alarm of RH
    const Tq205Status s205(k_tq205_model, r), s226(k_tq226_model, r);

    const Tq205ChannelView t = Tq205ChannelValue(k_tq205_page_rules, s205, 0);
    EXPECT_EQ(D("21,50°C"), t.text);
    EXPECT_DOUBLE_EQ(21.5, t.number);
    EXPECT_FALSE(t.no_value);
    EXPECT_EQ(U("Temperatura"), t.name);
    ASSERT_TRUE(t.has_limits);
    EXPECT_EQ(D("20,00°C"), t.low.text);
    EXPECT_DOUBLE_EQ(30, t.high.value);
    EXPECT_TRUE(t.low_alarm);
    EXPECT_FALSE(t.high_alarm);
    EXPECT_TRUE(t.row_alarm());

    const Tq205ChannelView rh = Tq205ChannelValue(k_tq226_page_rules, s226, 1);
    EXPECT_EQ(D("45,5%"), rh.text);
    EXPECT_FALSE(rh.low.enabled);
    EXPECT_FALSE(rh.low_alarm);  // its threshold is off
    EXPECT_TRUE(rh.high_alarm);

    // Converter values: the TQ-205 only, without limits.
    const Tq205ChannelView k9 = Tq205ChannelValue(k_tq205_page_rules, s205, 2);
    EXPECT_EQ(D("0,50000"), k9.text);
    EXPECT_DOUBLE_EQ(0.5, k9.number);
    EXPECT_FALSE(k9.has_limits);
    EXPECT_DOUBLE_EQ(2, k9.max);
    const Tq205ChannelView k10 = Tq205ChannelValue(k_tq205_page_rules, s205, 3);
    EXPECT_EQ(U("400"), k10.text);
    EXPECT_DOUBLE_EQ(262140, k10.max);
    // Kinds the model does not know: no value, an empty range.
    for (const auto &[rules, status, ch] : {std::tuple{&k_tq226_page_rules, &s226, 2},
                                           std::tuple{&k_tq226_page_rules, &s226, 3},
                                           std::tuple{&k_tq205_page_rules, &s205, 4}}) {
        const Tq205ChannelView v = Tq205ChannelValue(*rules, *status, ch);
        EXPECT_TRUE(v.no_value) << ch;
        EXPECT_TRUE(v.text.empty());
        EXPECT_FALSE(v.has_limits);
        EXPECT_DOUBLE_EQ(0, v.min);
        EXPECT_DOUBLE_EQ(0, v.max);
    }
}

TEST(Tq205ValuePage, StateRows) {
    // Dates in the fixed form, local time.
    TestFormatOptions fixed(',', 2);
    Tq205Record r = ValidRecord({1});
    PutU16(r, 14, 4711);
    PutU32(r, 100, 1767225600);
    std::memcpy(&r[k_set + 68], "Ch\xB3odnia", 9);  // CP1250
    r[k_set + 23] = 5;
    r[57] = 1;  // memory empty, no mission
    const Tq205Status empty(k_tq205_model, r);
    EXPECT_EQ(U("Chłodnia"), Tq205StatusRow(empty, 49).text);
    EXPECT_EQ(U("2026.01.01 01:00"), Tq205StatusRow(empty, 50).text);
    EXPECT_EQ(U("TQ-205 nr 4711"), Tq205StatusRow(empty, 55).text);
    EXPECT_EQ(U("TQ-226 nr 4711"), Tq205StatusRow(Tq205Status(k_tq226_model, r), 55).text);
    // Row 56 stays empty while the memory is empty and no mission runs.
    EXPECT_EQ(wxString(), Tq205StatusRow(empty, 56).text);
    // Memory use: nothing without a valid range.
    const Tq205RowView none = Tq205StatusRow(empty, 51);
    EXPECT_TRUE(none.text.empty());
    EXPECT_FALSE(none.no_value);
    EXPECT_DOUBLE_EQ(0, none.number);
    // An unknown single row has no value.
    EXPECT_TRUE(Tq205StatusRow(empty, 99).no_value);

    r[58] = 1;  // a mission runs
    r[280] = 1;
    PutU16(r, 268, 1);  // one record: "0,01 %" whatever the usage says
    PutU16(r, 270, 1234);
    const Tq205Status running(k_tq226_model, r);
    EXPECT_EQ(U("5 min"), Tq205StatusRow(running, 56).text);
    const Tq205RowView one = Tq205StatusRow(running, 51);
    EXPECT_EQ(U("0,01 %"), one.text);
    EXPECT_DOUBLE_EQ(12.34, one.number);
    PutU16(r, 268, 500);
    PutU16(r, 270, 705);
    EXPECT_EQ(U("7,05 %"), Tq205StatusRow(Tq205Status(k_tq226_model, r), 51).text);
    // The memory use follows the separator the user chose.
    fixed.separator = '.';
    EXPECT_EQ(U("7.05 %"), Tq205StatusRow(Tq205Status(k_tq226_model, r), 51).text);
    PutU16(r, 268, 1);
    EXPECT_EQ(U("0.01 %"), Tq205StatusRow(Tq205Status(k_tq226_model, r), 51).text);
    fixed.separator = ',';
    PutU16(r, 268, 500);

    // Remarks in the alarm colour when there are any, a line each.
    PutU16(r, 2, 2);  // current firmware: no remark
    const Tq205RowView quiet = Tq205StatusRow(Tq205Status(k_tq226_model, r), 52);
    EXPECT_EQ(wxString(), quiet.text);
    EXPECT_FALSE(quiet.alarm);
    PutU16(r, 2, 0);  // firmware 0.0.0, but the built-in image is a placeholder: no offer
    r[25] = 1;        // a low alarm now, with the low alarm on
    r[k_set + 7] = 1;
    const Tq205Status alarm(k_tq226_model, r);
    const Tq205RowView loud = Tq205StatusRow(alarm, 52);
    EXPECT_EQ(U("Temperatura - Alarm dolny."), loud.text);
    EXPECT_TRUE(loud.alarm);

    // The state rows as the user reads them (dates in the fixed form): a
    // planned start, then the recording whose first sample came before
    // the set start and whose last one after the set stop.
    PutU32(r, 108, 1514764800);  // start 2018-01-01 01:00
    PutU32(r, 272, 1514761200);  // first sample 00:00
    PutU32(r, 112, 1514779200);  // stop 05:00
    PutU32(r, 276, 1514782800);  // last sample 06:00
    const Tq205Status planned(k_tq226_model, r);
    EXPECT_EQ(U("Zaplanowany start: 2018.01.01 00:00"), Tq205StatusRow(planned, 54).text);
    EXPECT_EQ(U("2018.01.01 00:00"), Tq205StatusRow(planned, 57).text);
    EXPECT_EQ(U("Od 2018.01.01 00:00 do 2018.01.01 06:00"), Tq205StatusRow(planned, 53).text);
    r[57] = 0;  // the memory holds data
    for (const Tq205Model *model : {&k_tq226_model, &k_tq205_model}) {
        const Tq205Status recording(*model, r);
        EXPECT_EQ(U("trwa rejestracja"), Tq205StatusRow(recording, 54).text);
        EXPECT_EQ(U("Od 2018.01.01 00:00 do 2018.01.01 06:00"), Tq205StatusRow(recording, 53).text);
        EXPECT_EQ(U("2018.01.01 00:00"), Tq205StatusRow(recording, 57).text);
        EXPECT_EQ(U("2018.01.01 06:00"), Tq205StatusRow(recording, 58).text);
    }
    // Without a stop time the end is the stop condition.
    PutU32(r, 112, 0);
    EXPECT_EQ(U("nieokreślony - do zapełnienia pamięci"), Tq205StatusRow(Tq205Status(k_tq226_model, r), 58).text);
    r[58] = 0;  // stopped: the last sample ends it
    EXPECT_EQ(U("rejestracja wyłączona"), Tq205StatusRow(Tq205Status(k_tq226_model, r), 54).text);
    EXPECT_EQ(U("2018.01.01 06:00"), Tq205StatusRow(Tq205Status(k_tq226_model, r), 58).text);
}

TEST(Tq205ValuePage, GraphSpanAndSeries) {
    Tq205Record r = ValidRecord({1, 3});
    const int64_t now = 1767225600;
    EXPECT_EQ(now - 3600, Tq205GraphTimeSpan(Tq205Status(k_tq205_model, r), now).from);
    EXPECT_EQ(now, Tq205GraphTimeSpan(Tq205Status(k_tq205_model, r), now).to);
    PutU32(r, 272, 1000);
    PutU32(r, 276, 1000);
    const Tq205GraphSpan equal = Tq205GraphTimeSpan(Tq205Status(k_tq205_model, r), now);
    EXPECT_EQ(1000, equal.from);
    EXPECT_EQ(1060, equal.to);

    // Both thresholds of T on; RH's curve not selected, its lines are.
    r[k_set + 7] = r[k_set + 15] = 1;
    r[k_set + 8] = 1;
    const std::set<uint32_t> selected = {59, 83, 84};
    auto taken = [&](uint32_t id) { return selected.count(id) != 0; };
    const Tq205Status s(k_tq205_model, r);
    const std::vector<Tq205GraphSeries> tq226 = Tq205GraphPlan(k_tq226_page_rules, s, taken);
    const std::vector<Tq205GraphSeries> expected = {
        {0, 0, "T"}, {0, 1, U("T - alarm dolny")}, {0, 1, U("T - alarm górny")}};
    EXPECT_EQ(expected, tq226);
    // The TQ-205 adds a channel's lines without its curve.
    std::vector<Tq205GraphSeries> tq205 = expected;
    tq205.push_back({1, 1, U("RH - alarm dolny")});
    EXPECT_EQ(tq205, Tq205GraphPlan(k_tq205_page_rules, s, taken));
}

TEST(Tq205ValuePage, SeparatorRuleOfEachModel) {
    // Only threshold-line windows before the rows: no control before the
    // first row.
    const DeviceWindowRow table[] = {{83, 2, 1}, {49, 1, 1}, {50, 1, 1}, {0, 0, 0}};
    auto all = [](uint32_t) { return true; };
    using E = ValuePanelEntry;
    EXPECT_EQ((std::vector<E>{{E::Row, 49}, {E::Separator, 0}, {E::Row, 50}}),
              PlanValuePanel(table, Tq205PanelTable(k_tq205_page_rules), all));
    EXPECT_EQ((std::vector<E>{{E::Separator, 0}, {E::Row, 49}, {E::Separator, 0}, {E::Row, 50}}),
              PlanValuePanel(table, Tq205PanelTable(k_tq226_page_rules), all));
    EXPECT_EQ(std::vector<uint32_t>{51}, Tq205PanelTable(k_tq205_page_rules).pie_rows);
}

namespace {

// A TQ-226 over a readout context of its own, with a window selection.
class Composition : public ::testing::Test {
protected:
    class Device : public CDeviceTQ205 {
    public:
        explicit Device(qvxc_device_t *context) : CDeviceTQ205(context, nullptr, k_tq226_model) {}
        // The table's defaults, and more windows the user chose.
        explicit Device(qvxc_device_t *context, std::set<uint32_t> more) : Device(context) {
            enabled = std::move(more);
            for (const DeviceWindowRow *row = GetWindowTable(); row->window != 0; row++)
                if (row->default_enable) enabled.insert(row->window);
        }
        int GetWindowEnable(uint32_t window) const override { return enabled.count(window) != 0 ? 1 : 0; }
        std::set<uint32_t> enabled;
    };
    void SetUp() override {
        GetClientConfig().Load(folder.path());
        std::memset(&context, 0, sizeof context);
        ASSERT_EQ(0, qvxc_device_open(&context, 1, "rejestrator", "TQ226", "1"));
        qvxc_device_lock(&context);
        context.link_state = 0;
        qvxc_device_unlock(&context);
    }
    void TearDown() override { qvxc_device_close(&context); }
    void SetRecord(const Tq205Record &r) {
        bbuf_t stream;
        bbuf_zero(&stream);
        ASSERT_EQ(0, bbuf_set(&stream, r.data(), static_cast<uint32_t>(r.size())));
        bbuf_rewind(&stream);
        qvxc_device_lock(&context);
        EXPECT_EQ(0, context.status_marshal(&stream, MARSHAL_READ, context.status));
        qvxc_device_unlock(&context);
        bbuf_free(&stream);
    }
    std::vector<ValuePanelEntry> Plan(Device &device) {
        return PlanValuePanel(device.GetWindowTable(), Tq205PanelTable(k_tq226_page_rules), [&](uint32_t id) {
            return device.GetWindowEnable(id) != 0 && device.IsWindowPresent(id, 0);
        });
    }

    TempFolder folder;
    qvxc_device_t context;
};

}  // namespace

TEST_F(Composition, ControlsByChannelKind) {
    using E = ValuePanelEntry;
    // T and RH, pressure, light, three axes and a kind the model does not
    // know.
    Tq205Record r = ValidRecord({1, 3, 4, 5, 6, 7, 8, 12});
    const std::vector<E> rows = {{E::Separator, 0}, {E::Row, 49}, {E::Separator, 0}, {E::Row, 52},
                                 {E::Separator, 0}, {E::Row, 50}, {E::Separator, 0}, {E::Row, 56},
                                 {E::Separator, 0}, {E::Row, 54}, {E::Separator, 0}, {E::Row, 57},
                                 {E::Separator, 0}, {E::Row, 58}, {E::Separator, 0}, {E::Row, 51}};
    const struct {
        bool acc_one_param;
        std::vector<uint32_t> gauges;
    } cases[] = {
        {false, {1, 2, 3, 4, 5, 6, 7, 8}},
        // Only the maximum is logged: the Y and Z axes go.
        {true, {1, 2, 3, 4, 5, 8}},
    };
    for (const auto &c : cases) {
        r[k_set + 5] = c.acc_one_param;
        SetRecord(r);
        Device device(&context, {});
        std::vector<E> expected;
        for (uint32_t g : c.gauges) expected.push_back({E::Gauge, g});
        expected.push_back({E::Graph, 59});
        expected.insert(expected.end(), rows.begin(), rows.end());
        EXPECT_EQ(expected, Plan(device)) << c.acc_one_param;
    }

    // Channel rows and the type row when selected; channels without a kind
    // have none.
    r = ValidRecord({1, 0, 3});
    SetRecord(r);
    Device device(&context, {25, 26, 27, 55});
    const std::vector<E> plan = Plan(device);
    const std::vector<E> head = {{E::Gauge, 1}, {E::Gauge, 3}, {E::Graph, 59}, {E::Separator, 0}, {E::Row, 25},
                                 {E::Separator, 0}, {E::Row, 27}, {E::Separator, 0}, {E::Row, 55}};
    ASSERT_GE(plan.size(), head.size());
    EXPECT_EQ(head, std::vector<E>(plan.begin(), plan.begin() + static_cast<long>(head.size())));

    // A record not valid yet shows nothing.
    r[134] = 0;
    SetRecord(r);
    EXPECT_TRUE(Plan(device).empty());
}
