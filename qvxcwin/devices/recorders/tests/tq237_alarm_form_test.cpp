// The TQ-237 and TQ-423 alarm forms without a window: typed thresholds, the
// range of every kind with its message, the refusals in order, the marks
// of the attached device's kinds, the list's cells and buttons, and the
// alarm block request 10 sends.
#include <gtest/gtest.h>

#include "common/records/tq423_records.h"
#include "qvxcwin/controls/tests/format_options_helper.h"
#include "qvxcwin/devices/recorders/Tq237AlarmForm.h"
#include "qvxcwin/devices/recorders/tests/tq237_test_util.h"

namespace {

// Each test builds a status record in memory with Tq237Bytes, hands it to a form object and checks
// what the form shows, refuses and writes back. The form for one record is driven in a fixed
// order: fields are set, OnKindChanged follows a new kind, then come Validate and Commit, and
// Status is read last. The list form is edited row by row and read back as a block of bytes. The
// last tests turn alarm memory into history rows and follow the erase requests through callbacks
// that stand in for the user and the device.
wxString U(const char *text) { return wxString::FromUTF8(text); }

// The panel's message 666 and the hub's 552 are both expected in this wording. The bounds are
// compared as text, so their formatting counts as well as their values.
const char *const kRange = "Wartość wybranego progu alarmowego powinna zawierać się w przedziale <%s, %s>";

class Tq237AlarmFormTest : public ::testing::Test {
protected:
    // Lives as long as each test's fixture, because expected texts such as "25,50°C" need the
    // comma as decimal separator.
    TestFormatOptions options_{','};
};

// The range message as the Part words it, with its two bounds.
wxString range_text(const char *low, const char *high) { return wxString::Format(U(kRange), U(low), U(high)); }

// A scaled value as a user types it: the decimals with a comma.
wxString typed(int64_t scaled, int decimals) {
    // Without this case the format below would still print a fraction: 359 would come out as
    // "359,0".
    if (decimals == 0) return wxString::Format("%lld", static_cast<long long>(scaled));
    int64_t p = 1;
    for (int i = 0; i < decimals; i++) p *= 10;
    // The sign is taken off here and printed separately, since integer division would lose it: -1
    // with two decimals has a whole part of 0 and must read "-0,01".
    const int64_t a = scaled < 0 ? -scaled : scaled;
    // The fraction is padded with zeros to its full width. 4 with two decimals is "0,04"; unpadded
    // it would read "0,4", ten times as much.
    return wxString::Format("%s%lld,%0*lld", scaled < 0 ? "-" : "", static_cast<long long>(a / p), decimals,
                            static_cast<long long>(a % p));
}

TEST_F(Tq237AlarmFormTest, TypedThresholds) {
    struct Case {
        const char *text;
        int decimals;
        int64_t scaled;
    };
    // With 0 decimals the fraction is dropped (12,7 gives 12), while with decimals the surplus
    // digits round: -0,05 at one decimal gives -1. A comma and a point both separate. Text without
    // a leading number counts as 0, and letters after a number are ignored, so "7x" at one decimal
    // gives 70.
    const Case cases[] = {
        {"21,37", 2, 2137}, {"-5,5", 2, -550},  {"1200", 2, 120000}, {"0,03", 2, 3},   {"0.04", 2, 4},
        {"0,5", 4, 5000},   {"1,0001", 4, 10001}, {"0,9", 0, 0},     {"12,7", 0, 12},  {"100,1", 1, 1001},
        {"abc", 1, 0},      {"-0,05", 1, -1},   {"7x", 1, 70},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.scaled, Tq237ScaleThreshold(U(c.text), c.decimals));
    }
}

// Row 0 of a record of kind (and input) with the text typed: the first
// refusal, or none.
std::optional<FormError> try_threshold(const Tq237Model &model, int kind, const wxString &text, int input = 0) {
    Tq237Bytes b(model);
    // The arguments are row, kind, input, lower, threshold and an optional switch, which is on
    // when left out.
    b.Alarm(0, kind, input, false, 0);
    Tq237AlarmForm form(b.Status(), 0);
    // The text is replaced after the form has loaded the record, so the stored threshold of 0 is
    // not what gets validated.
    form.SetText(Tq237AlarmForm::kThreshold, text);
    return form.Validate();
}

TEST_F(Tq237AlarmFormTest, PanelKindsAtTheirBounds) {
    struct Case {
        int kind;
        const char *text;
        const char *low, *high;  // the message's bounds; null: accepted
    };
    // Each refused value lies one smallest step outside its range: 0,01 for kinds 0 and 1, 0,1 for
    // kinds 2 and 3.
    const Case cases[] = {
        {0, "1200", nullptr, nullptr},    {0, "1200,01", "-200", "1200"}, {0, "-200", nullptr, nullptr},
        {1, "-200,01", "-200", "1200"},   {2, "100", nullptr, nullptr},   {2, "100,1", "0", "100"},
        {3, "499,9", "500", "1100"},      {3, "500", nullptr, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.text);
        const std::optional<FormError> error = try_threshold(k_tq237_model, c.kind, U(c.text));
        if (c.low == nullptr) {
            EXPECT_FALSE(error.has_value()) << (error ? error->Text() : wxString());
            continue;
        }
        // This has to be an ASSERT: going on after a failure would dereference an empty optional.
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(666u, error->message_id);
        EXPECT_EQ(range_text(c.low, c.high), error->Text());
        EXPECT_EQ(0, error->icon);
        EXPECT_EQ(Tq237AlarmForm::kThreshold, error->field);
    }
}

TEST_F(Tq237AlarmFormTest, AllHubKindsAtTheirBounds) {
    struct Case {
        int kind, decimals;
        int64_t lowest, highest;
        const char *low, *high;
    };
    // lowest and highest are scaled by ten to the power of decimals; low and high are the same
    // bounds as the message prints them, without trailing zeros. For kind 19, 4 and 18000000 at
    // two decimals are "0,04" and "180000".
    const Case cases[] = {
        {0, 1, 0, 1000, "0", "100"},          {1, 2, -20000, 55000, "-200", "550"},
        {2, 2, -20000, 55000, "-200", "550"}, {3, 2, -20000, 55000, "-200", "550"},
        {4, 2, -20000, 55000, "-200", "550"}, {5, 2, -20000, 55000, "-200", "550"},
        {6, 2, -20000, 55000, "-200", "550"}, {7, 2, -20000, 55000, "-200", "550"},
        {8, 2, -20000, 55000, "-200", "550"}, {9, 2, 0, 1200, "0", "12"},
        {10, 2, 0, 50000, "0", "500"},        {11, 0, 0, 1, "0", "1"},
        {12, 1, 2000, 12000, "200", "1200"},  {13, 1, -30000, 30000, "-3000", "3000"},
        {14, 2, 0, 10000, "0", "100"},        {15, 0, 0, 359, "0", "359"},
        {16, 0, 0, 10000, "0", "10000"},      {17, 4, 0, 10000, "0", "1"},
        {18, 0, 3, 7200, "3", "7200"},        {19, 2, 4, 18000000, "0,04", "180000"},
        {20, 1, -99990, 99990, "-9999", "9999"}, {21, 2, -999900, 999900, "-9999", "9999"},
        {22, 0, -9999, 9999, "-9999", "9999"},   {23, 1, -99990, 99990, "-9999", "9999"},
        {24, 2, -999900, 999900, "-9999", "9999"}, {25, 0, -9999, 9999, "-9999", "9999"},
        {26, 1, 10, 999, "1", "99,9"},        {27, 1, 0, 2000, "0", "200"},
        {28, 1, 0, 9999, "0", "999,9"},
    };
    // The loop tests only what the table holds, so a dropped row would otherwise go unnoticed. The
    // kinds run from 0 to 28, which makes 29 the first one beyond them.
    ASSERT_EQ(29u, std::size(cases));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        for (const int64_t ok : {c.lowest, c.highest}) {
            const std::optional<FormError> error = try_threshold(k_tq423_model, c.kind, typed(ok, c.decimals));
            EXPECT_FALSE(error.has_value()) << typed(ok, c.decimals) << ": " << (error ? error->Text() : wxString());
        }
        // One unit of the last decimal outside either bound: kind 18 is tried at 2 and 7201, kind
        // 9 at "-0,01" and "12,01".
        for (const int64_t bad : {c.lowest - 1, c.highest + 1}) {
            const std::optional<FormError> error = try_threshold(k_tq423_model, c.kind, typed(bad, c.decimals));
            ASSERT_TRUE(error.has_value()) << typed(bad, c.decimals);
            EXPECT_EQ(552u, error->message_id);
            EXPECT_EQ(range_text(c.low, c.high), error->Text());
        }
    }
    // A record of a kind beyond the table opens with no kind chosen.
    const std::optional<FormError> error = try_threshold(k_tq423_model, 29, "5");
    // The record's input 0 is valid, so the refusal for a missing input (519) does not come up and
    // the missing kind is reported.
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(522u, error->message_id);
}

TEST_F(Tq237AlarmFormTest, PanelRecordWithoutAChannel) {
    Tq237Bytes b(k_tq237_model);
    b.Alarm(0, 7, 0, true, 1234);
    Tq237AlarmForm form(b.Status(), 0);
    // The panel's kinds end at 3, so kind 7 selects nothing. The stored 1234 is then shown as "?"
    // and has no unit.
    EXPECT_EQ(-1, form.Value(Tq237AlarmForm::kKind));
    EXPECT_EQ(U("?"), form.Text(Tq237AlarmForm::kThreshold));
    EXPECT_EQ(wxString(), form.UnitText());
    // Direction 0 means lower, as the record was built; choosing 1 further down makes AlarmLower
    // false.
    EXPECT_EQ(0, form.Value(Tq237AlarmForm::kDirection));
    EXPECT_EQ((std::vector<wxString>{U("Temperatura 1"), U("Temperatura 2"), U("Wilgotność"), U("Ciśnienie")}),
              form.KindItems());
    // The "?" is not empty text, so it is the missing kind that is refused here.
    std::optional<FormError> error = form.Validate();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(702u, error->message_id);
    EXPECT_EQ(Tq237AlarmForm::kKind, error->field);
    // Kind 255 leaves the value empty; an empty value is refused first.
    b.Alarm(0, 255, 0, true, 0);
    Tq237AlarmForm empty(b.Status(), 0);
    EXPECT_EQ(wxString(), empty.Text(Tq237AlarmForm::kThreshold));
    empty.SetValue(Tq237AlarmForm::kKind, 2);
    empty.OnKindChanged();
    EXPECT_EQ(U("%"), empty.UnitText());
    error = empty.Validate();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(704u, error->message_id);
    EXPECT_EQ(U("Należy podać wartość progu alarmowego"), error->Text());
    // Typed and committed: the record takes kind, direction, value, switch.
    empty.SetText(Tq237AlarmForm::kThreshold, "45,5");
    empty.SetValue(Tq237AlarmForm::kDirection, 1);
    empty.SetValue(Tq237AlarmForm::kEnabled, 1);
    ASSERT_FALSE(empty.Validate().has_value());
    ASSERT_FALSE(empty.Commit().has_value());
    const Tq237Status s = empty.Status();
    EXPECT_EQ(2, s.AlarmKind(0));
    EXPECT_FALSE(s.AlarmLower(0));
    // Humidity has one decimal, so 45,5 is stored as 455.
    EXPECT_EQ(455, s.AlarmThreshold(0));
    EXPECT_TRUE(s.AlarmEnabled(0));
}

TEST_F(Tq237AlarmFormTest, HubRefusalsInOrderAndInputMarks) {
    Tq237Bytes b(k_tq423_model);
    // A TQ-403 (RH, T) on input 1, a resistance input on input 2.
    b.U32(504, 10).U32(508, 2).Alarm(0, 35, 3, false, 5);
    // Input 3 and kind 35 both lie outside what the form offers, so neither is selected. Inputs
    // count from 0, which makes the input 1 of the comment above index 0.
    Tq237AlarmForm form(b.Status(), 0);
    EXPECT_EQ(-1, form.Value(Tq237AlarmForm::kKind));
    EXPECT_EQ(-1, form.Value(Tq237AlarmForm::kInput));
    EXPECT_EQ(U("?"), form.Text(Tq237AlarmForm::kThreshold));
    std::optional<FormError> error = form.Validate();
    ASSERT_TRUE(error.has_value());
    // With input and kind both missing the input is refused first; the kind is reported once an
    // input is chosen.
    EXPECT_EQ(519u, error->message_id);
    form.SetValue(Tq237AlarmForm::kInput, 0);
    error = form.Validate();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(522u, error->message_id);
    std::vector<wxString> items = form.KindItems();
    // The chosen input changes only the marks. The list keeps its 29 items and their order, so an
    // item's index is also the kind number that Commit stores.
    ASSERT_EQ(29u, items.size());
    EXPECT_EQ(U("Wilgotność (aktualne wejście)"), items[0]);
    EXPECT_EQ(U("Temperatura 1 (aktualne wejście)"), items[1]);
    // The device on this input measures a single temperature, so the second one stays unmarked.
    EXPECT_EQ(U("Temperatura 2"), items[2]);
    EXPECT_EQ(U("Rezystancja"), items[10]);
    form.SetValue(Tq237AlarmForm::kInput, 1);
    items = form.KindItems();
    EXPECT_EQ(U("Wilgotność"), items[0]);
    EXPECT_EQ(U("Rezystancja (aktualne wejście)"), items[10]);
    form.SetValue(Tq237AlarmForm::kKind, 10);
    form.OnKindChanged();
    EXPECT_EQ(U("kOhm"), form.UnitText());
    form.SetText(Tq237AlarmForm::kThreshold, "");
    error = form.Validate();
    ASSERT_TRUE(error.has_value());
    // The hub has message numbers of its own: 551 for an empty value where the panel gives 704,
    // and 522 for a missing kind where the panel gives 702.
    EXPECT_EQ(551u, error->message_id);
    form.SetText(Tq237AlarmForm::kThreshold, "123,456");
    ASSERT_FALSE(form.Validate().has_value());
    ASSERT_FALSE(form.Commit().has_value());
    EXPECT_EQ(10, form.Status().AlarmKind(0));
    EXPECT_EQ(1, form.Status().AlarmInput(0));
    // Kind 10 keeps two decimals and the third one rounds: 123,456 becomes 12346.
    EXPECT_EQ(12346, form.Status().AlarmThreshold(0));
}

TEST_F(Tq237AlarmFormTest, ListCellsAndButtons) {
    Tq237Bytes b(k_tq237_model);
    // All rows start with kind 255 and switched off, so the rows not set again below, such as row
    // 0, count as uninitialised.
    for (int row = 0; row < 15; row++) b.Alarm(row, 255, 0, false, 0, false);
    b.U8(84, 1).Alarm(1, 0, 0, false, 2550).Alarm(2, 2, 0, true, 300, false);
    Tq237AlarmsForm form(b.Status());
    ASSERT_EQ(15, form.Rows());
    using Cells = std::array<wxString, 5>;
    Tq237AlarmsForm::RowCells row = form.Cells(0);
    EXPECT_EQ((Cells{"1", U("niezainicjowany"), "", "", ""}), row.cells);
    // Image 0 belongs to a row that is on, image 1 to one that is off or uninitialised.
    EXPECT_EQ(1, row.image);
    row = form.Cells(1);
    EXPECT_EQ((Cells{"2", U("włączony"), "", U("Temperatura 1"), U("> 25,50°C")}), row.cells);
    EXPECT_EQ(0, row.image);
    row = form.Cells(2);
    EXPECT_EQ((Cells{"3", U("wyłączony"), "", U("Wilgotność"), U("< 30,0%")}), row.cells);
    EXPECT_EQ(1, row.image);
    EXPECT_EQ(U("15"), form.Cells(14).cells[0]);

    using B = Tq237AlarmsForm::Buttons;
    EXPECT_EQ((B{}), form.ButtonsFor(-1));
    // The second flag is set for a row that is off and the third for one that is on; the first is
    // set for both.
    EXPECT_EQ((B{true, false, true}), form.ButtonsFor(1));
    EXPECT_EQ((B{true, true, false}), form.ButtonsFor(2));
    // The change shows in the buttons and cells at once, before any Commit.
    form.SetEnabled(1, false);
    EXPECT_EQ((B{true, true, false}), form.ButtonsFor(1));
    EXPECT_EQ(U("wyłączony"), form.Cells(1).cells[1]);
    // Alarming off: no buttons; the records keep their values.
    form.SetValue(Tq237AlarmsForm::kAlarming, 0);
    EXPECT_EQ((B{}), form.ButtonsFor(2));
    form.SetValue(Tq237AlarmsForm::kSound, 1);
    ASSERT_FALSE(form.Commit().has_value());
    const std::vector<uint8_t> block = form.Block();
    // Four leading bytes and 15 rows of 12 make 184. Thresholds are stored low byte first, so
    // 2550, which is 0x09F6, appears below as F6 09.
    ASSERT_EQ(184u, block.size());
    // The first byte is the alarming switch, just turned off, and the second the sound, just
    // turned on.
    EXPECT_EQ(0, block[0]);
    EXPECT_EQ(1, block[1]);
    // Row 2 (bytes 4 + 12): kind 0, threshold 2550, upper, off.
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0, 0xF6, 0x09, 0, 0, 0, 0}),
              std::vector<uint8_t>(block.begin() + 16, block.begin() + 26));
}

TEST_F(Tq237AlarmFormTest, HubListFillsEveryCell) {
    Tq237Bytes b(k_tq423_model);
    b.U8(96, 1).Alarm(0, 255, 0, false, 5).Alarm(1, 1, 2, true, -550).Alarm(2, 3, 3, false, 100);
    Tq237AlarmsForm form(b.Status());
    ASSERT_EQ(18, form.Rows());
    using Cells = std::array<wxString, 5>;
    // Unlike the panel, the hub names an unknown kind by its number and shows "?" for a threshold
    // it cannot scale.
    EXPECT_EQ((Cells{"1", U("niezainicjowany"), U("Wejście: 1"), U("Alarm 255"), U("> ?")}), form.Cells(0).cells);
    EXPECT_EQ((Cells{"2", U("włączony"), U("Wejście: 3"), U("Temperatura 1"), U("< -5,50°C")}), form.Cells(1).cells);
    // The record is switched on and its kind is known, but input 3 does not exist, and that alone
    // makes the row uninitialised.
    EXPECT_EQ((Cells{"3", U("niezainicjowany"), "---", U("Temperatura 3"), U("> 1,00°C")}), form.Cells(2).cells);
    // Four leading bytes and 18 rows of 16 make 292.
    EXPECT_EQ(292u, form.Block().size());
}

TEST_F(Tq237AlarmFormTest, HistoryRows) {
    // A lower humidity event: its minimum 12,5 and its threshold 20,0.
    tq237_alarm_memory_t panel{};
    // The count is deliberately larger than the memory: no more than 15 events may come out here,
    // and 18 for the hub.
    panel.count = 40;
    for (auto &e : panel.entry) e = {1, 2, 200, 1714972089, 1714975689, 125};
    const std::vector<Tq237AlarmEvent> events = k_tq237_model.alarm_events(&panel);
    ASSERT_EQ(15u, events.size());
    const auto rows = Tq237HistoryRows(k_tq237_model, events);
    ASSERT_EQ(15u, rows.size());
    EXPECT_EQ(U("1"), rows[0][0]);
    EXPECT_EQ(wxString(), rows[0][1]);
    EXPECT_EQ(U("Wilgotność"), rows[0][2]);
    EXPECT_EQ(U("12,5%"), rows[0][3]);
    EXPECT_EQ(U("< 20,0%"), rows[0][4]);
    EXPECT_FALSE(rows[0][5].empty());
    // The two times are 3600 seconds apart, so their texts must differ.
    EXPECT_NE(rows[0][5], rows[0][6]);
    EXPECT_EQ(U("15"), rows[14][0]);

    tq423_alarm_memory_t hub{};
    hub.count = 40;
    for (auto &e : hub.entry) e = {1, 5, 0, 2550, 1, 1714972089, 1714975689, 2600};
    const auto hub_rows = Tq237HistoryRows(k_tq423_model, k_tq423_model.alarm_events(&hub));
    ASSERT_EQ(18u, hub_rows.size());
    EXPECT_EQ(U("---"), hub_rows[0][1]);
    EXPECT_EQ(U("Temperatura 1"), hub_rows[0][2]);
    EXPECT_EQ(U("26,00°C"), hub_rows[0][3]);
    EXPECT_EQ(U("> 25,50°C"), hub_rows[0][4]);
    // The entries stay filled, so an empty result shows that the count decides and not their
    // contents.
    hub.count = 0;
    EXPECT_TRUE(Tq237HistoryRows(k_tq423_model, k_tq423_model.alarm_events(&hub)).empty());
}

TEST_F(Tq237AlarmFormTest, HistoryEraseThenReadAgain) {
    std::vector<uint32_t> sent;
    // Makes a sender that notes each request code and answers ok. The inner lambda copies ok,
    // because the parameter is gone by the time it runs, but refers to sent, so that the test sees
    // the codes.
    auto request = [&sent](bool ok) {
        return [&sent, ok](uint32_t code) {
            sent.push_back(code);
            return ok;
        };
    };
    // "Nie": nothing goes to the device.
    EXPECT_FALSE(Tq237EraseAlarmHistory([] { return false; }, request(true)));
    // The sender would have succeeded, so only the user's answer can have stopped the request.
    EXPECT_TRUE(sent.empty());
    // The erase, then the read.
    EXPECT_TRUE(Tq237EraseAlarmHistory([] { return true; }, request(true)));
    // The order matters: a read sent before the erase would bring back the events about to be
    // deleted.
    EXPECT_EQ((std::vector<uint32_t>{12, 11}), sent);
    // A failed erase is not followed by a read.
    sent.clear();
    EXPECT_FALSE(Tq237EraseAlarmHistory([] { return true; }, request(false)));
    EXPECT_EQ((std::vector<uint32_t>{12}), sent);
}

}  // namespace
