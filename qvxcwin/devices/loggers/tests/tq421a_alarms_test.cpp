// The ZO-421V's alarm thresholds without a display: the rows of each
// device type, and the form that reads the edits into the setup record.
#include <gtest/gtest.h>

#include "qvxcwin/devices/loggers/Tq421aAlarms.h"
#include "qvxcwin/res/StringTable.h"

namespace {

using R = Tq421aAlarmRow;
using F = Tq421aAlarmsForm;

// Value-initialising the record leaves every threshold and flag at 0, so a test sets just the
// fields it is about. The types are narrowed to the record's 8 bits, which still hold 255.
tq421a_alarms_t SetupOf(int type_a, int type_b) {
    tq421a_alarms_t s{};
    s.type_a = static_cast<uint8_t>(type_a);
    s.type_b = static_cast<uint8_t>(type_b);
    s.serial = 421;
    return s;
}

}  // namespace

// Checks the row table by type number alone, with no form involved. Row 0 is compared in full for
// each type that has rows, and the checks after the loop pick out later rows whose form, range,
// caption or counter differs from it.
TEST(Tq421aAlarmRows, RowsOfEachType) {
    struct Case {
        int type;
        int used;  // rows 0 .. used - 1
        // First row that is a switch rather than a threshold. Rows run from 0 to 7, so 8 means the
        // type has no switches. Type 8 has 4 rows with switches from 2, so rows 2 and 3 are
        // switches. Type 9 has them on rows 4 to 7.
        int switches_from;
        const char *caption0;
        R::Form form0;
        // Limits are in stored units, not in what the user reads: with kTenths, -2000 and 5500
        // stand for -200.0 and 550.0, while with kInteger 360 is simply 360.
        int32_t min0, max0;
    };
    const Case cases[] = {
        {0, 1, 8, "Temperatura1", R::kTenths, -2000, 5500},
        {7, 8, 8, "Temperatura1", R::kTenths, -2000, 5500},
        {34, 3, 8, "Temperatura1", R::kTenths, -2000, 5500},
        {8, 4, 2, "Temperatura1", R::kTenths, -2000, 5500},
        {9, 8, 4, "Temperatura1", R::kTenths, -2000, 5500},
        {16, 2, 8, "Wilgotność", R::kTenths, 0, 1000},
        {144, 2, 8, "Wilgotność", R::kTenths, 0, 1000},
        {17, 1, 8, "Temperatura", R::kTenths, -2000, 5500},
        {18, 2, 8, "Kierunek", R::kInteger, 0, 360},
        {19, 1, 8, "Promieniowanie", R::kInteger, 0, 10000},
        // 0 ... 65535 and -99999 ... 99999 end where the record's 16 bits do.
        {20, 1, 8, "Promieniowanie", R::kTenths, 0, 32767},
        {21, 1, 8, "Promieniowanie", R::kTenths, 0, 32767},
        {40, 3, 8, "Wilgotność", R::kTenths, 0, 1000},
        {44, 1, 8, "Ciśnienie", R::kTenths, -32768, 32767},
        {45, 1, 8, "Ciśnienie", R::kTenths, -32768, 32767},
        {46, 1, 8, "Ciśnienie", R::kInteger, -9999, 9999},
        {47, 1, 8, "Ciśnienie", R::kInteger, -9999, 9999},
        {-1, 0, 8, "", R::kTenths, -1000, 1000},
        {41, 0, 8, "", R::kTenths, -1000, 1000},
        {255, 0, 8, "", R::kTenths, -1000, 1000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        const Tq421aAlarmRows rows = Tq421aAlarmRowsOf(c.type);
        for (int i = 0; i < 8; i++) {
            EXPECT_EQ(i < c.used, rows[i].used) << i;
            // Both conditions are needed. Row 5 of type 8 lies past switches_from but is not used,
            // and an unused row must not be marked as a switch.
            EXPECT_EQ(i < c.used && i >= c.switches_from, rows[i].is_switch) << i;
        }
        // Types without rows, such as -1, 41 and 255, stop here, so the caption, form and limits
        // given for them in the table are not compared.
        if (c.used == 0) continue;
        // A counter other than 0 means that the caption is a format string which takes the number,
        // as in "Temperatura1". With a counter of 0 the string is used as it stands, as in
        // "Temperatura".
        const wxString caption = rows[0].counter != 0 ? wxString::Format(LoadString(rows[0].caption), rows[0].counter)
                                                      : LoadString(rows[0].caption);
        EXPECT_EQ(wxString::FromUTF8(c.caption0), caption);
        EXPECT_EQ(c.form0, rows[0].form);
        EXPECT_EQ(c.min0, rows[0].min);
        EXPECT_EQ(c.max0, rows[0].max);
    }
    // The rows after the first that differ.
    EXPECT_EQ(R::kHundredths, Tq421aAlarmRowsOf(144)[1].form);
    // In hundredths, so the limit is -200.00, the same temperature that -2000 stands for in a row
    // of tenths.
    EXPECT_EQ(-20000, Tq421aAlarmRowsOf(144)[1].min);
    EXPECT_EQ(R::kTenths, Tq421aAlarmRowsOf(18)[1].form);
    EXPECT_EQ(1000, Tq421aAlarmRowsOf(18)[1].max);
    EXPECT_EQ(5234u, Tq421aAlarmRowsOf(40)[1].caption);
    EXPECT_EQ(20000, Tq421aAlarmRowsOf(40)[2].max);
    EXPECT_EQ(-100, Tq421aAlarmRowsOf(9)[4].min);
    EXPECT_EQ(4, Tq421aAlarmRowsOf(9)[7].counter);
    EXPECT_EQ(5240u, Tq421aAlarmRowsOf(8)[3].caption);
}

// Covers the path from record to text and back. Channel A has type 2, whose first three rows are
// temperatures in tenths, and channel B has type 18, with a direction in whole degrees on row 0
// and tenths on row 1.
TEST(Tq421aAlarmsForm, EditsAreReadTruncatedAndChecked) {
    tq421a_alarms_t s = SetupOf(2, 18);
    s.alarm_low_a[0] = -125;
    s.alarm_high_b[0] = 270;
    s.alarm_low_a[5] = 33;  // a row the type does not use
    F form(s);
    // The stored -125 is shown with one decimal and a dot, while 270 on the integer row is shown
    // unscaled. The 33 on row 5 is not shown at all, because type 2 does not use that row.
    EXPECT_EQ(wxString("-12.5"), form.Text(F::Ids(0, 0).low));
    EXPECT_EQ(wxString("270"), form.Text(F::Ids(1, 0).high));
    EXPECT_EQ(wxString(), form.Text(F::Ids(0, 5).low));
    EXPECT_TRUE(form.EditsEnabled(0, 2));
    EXPECT_FALSE(form.EditsEnabled(0, 3));
    const struct {
        int field;
        const char *text;
        int32_t stored;  // or refused
        bool refused;
    } cases[] = {
        {F::Ids(0, 0).low, "12,34", 123, false},
        {F::Ids(0, 0).low, "12.34", 123, false},
        {F::Ids(0, 0).low, "-0,05", 0, false},
        {F::Ids(0, 0).high, "550", 5500, false},
        {F::Ids(0, 0).high, "5500", 0, true},
        {F::Ids(1, 0).low, "12.7", 12, false},
        {F::Ids(1, 0).low, "361", 0, true},
        {F::Ids(1, 0).low, "abc", 0, true},
        {F::Ids(1, 1).high, "100,0", 1000, false},
    };
    // Comma and dot both work as the decimal sign, and surplus digits are cut, not rounded:
    // "12,34" gives 123 and "-0,05" gives 0. The limit applies after scaling, so "550" is stored
    // as 5500, but "5500" would be 55000 and is refused.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // A new form for each case keeps an edit or a refusal from carrying over into the next
        // one.
        F f(s);
        f.SetText(c.field, wxString::FromUTF8(c.text));
        const std::optional<FormError> error = f.Commit();
        if (c.refused) {
            ASSERT_TRUE(error.has_value());
            EXPECT_EQ(5241u, error->message_id);
            EXPECT_EQ(c.field, error->field);
            // Named by its channel, row and side.
            const int channel = c.field == F::Ids(0, 0).low || c.field == F::Ids(0, 0).high ? 0 : 1;
            const wxString side = wxString::FromUTF8(c.field == F::Ids(channel, 0).low ? " - alarm dolny" : " - alarm górny");
            EXPECT_EQ(wxString::FromUTF8(channel == 0 ? "Kanał A, " : "Kanał B, ") +
                          Tq421aAlarmRowCaption(Tq421aAlarmRowsOf(f.Type(channel))[0]) + side,
                      error->field_name);
            // Nothing taken.
            EXPECT_EQ(-125, f.Setup().alarm_low_a[0]);
            continue;
        }
        ASSERT_FALSE(error.has_value());
        const tq421a_alarms_t &out = f.Setup();
        // The last branch stands for the one remaining field in the table, the upper threshold of
        // row 1 on channel B. A case for another field needs its own branch here.
        const int16_t got = c.field == F::Ids(0, 0).low    ? out.alarm_low_a[0]
                            : c.field == F::Ids(0, 0).high ? out.alarm_high_a[0]
                            : c.field == F::Ids(1, 0).low  ? out.alarm_low_b[0]
                                                           : out.alarm_high_b[1];
        EXPECT_EQ(c.stored, got);
        // A row the type does not use goes back as 0.
        EXPECT_EQ(0, out.alarm_low_a[5]);
    }
    // A lower threshold above the upper one is taken.
    F f(s);
    // The two edits become 300 and 200. Each is checked against the range of its row but not
    // against the other.
    f.SetText(F::Ids(0, 1).low, "30");
    f.SetText(F::Ids(0, 1).high, "20");
    ASSERT_FALSE(f.Commit().has_value());
    EXPECT_EQ(300, f.Setup().alarm_low_a[1]);
}

// The edge is the signed 16-bit field: in tenths 3276.7 is 32767 and fits, while 3276.8 is 32768
// and does not. On the negative side -3276.8 is -32768 and still fits for type 44, whereas type 20
// starts at 0 and refuses even -0.1.
TEST(Tq421aAlarmsForm, SixteenBitBoundsOfTheWideTypes) {
    const struct {
        int type;
        const char *text;
        bool refused;
    } cases[] = {{20, "3276.7", false}, {20, "3276.8", true}, {21, "6553.5", true}, {20, "-0.1", true},
                 {44, "-3276.8", false}, {44, "3276.8", true}, {45, "-9999.9", true}, {46, "-9999", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + c.text);
        // Type 255 has no rows, so channel B cannot cause a refusal and the result depends on the
        // edit in channel A alone.
        F f(SetupOf(c.type, 255));
        f.SetText(F::Ids(0, 0).low, c.text);
        const std::optional<FormError> error = f.Commit();
        EXPECT_EQ(c.refused, error.has_value());
        if (error) {
            EXPECT_EQ(5241u, error->message_id);
        }
    }
}

// A switch row keeps its contact in the lower threshold and its on/off state in the flag. The open
// radio reads 0 for open, 1 for closed and -1 on a row that is no switch, and the radios are
// enabled only while the box is checked.
TEST(Tq421aAlarmsForm, SwitchRowsTakeTheirContactAndFlag) {
    tq421a_alarms_t s = SetupOf(8, 9);
    s.alarm_low_a[2] = 0;   // closed
    s.alarm_low_a[3] = 10;  // open
    s.alarm_flag_a[2] = 1;
    s.alarm_low_b[4] = 1;
    s.alarm_flag_b[4] = 1;
    s.alarm_high_b[5] = 77;
    F form(s);
    EXPECT_EQ(1, form.Value(F::Ids(0, 2).open));  // "Zamknięty"
    EXPECT_EQ(0, form.Value(F::Ids(0, 3).open));  // "Otwarty"
    EXPECT_EQ(1, form.Value(F::Ids(0, 2).check));
    EXPECT_EQ(0, form.Value(F::Ids(0, 3).check));
    EXPECT_TRUE(form.RadiosEnabled(0, 2));
    EXPECT_FALSE(form.RadiosEnabled(0, 3));
    EXPECT_FALSE(form.SwitchEnabled(0, 4));
    EXPECT_FALSE(form.EditsEnabled(0, 2));
    EXPECT_EQ(-1, form.Value(F::Ids(0, 4).open));
    // The user clears input 1 of B and sets input 2 of A to open.
    form.SetValue(F::Ids(1, 4).check, 0);
    form.SetValue(F::Ids(0, 2).open, 0);
    ASSERT_FALSE(form.Commit().has_value());
    const tq421a_alarms_t &out = form.Setup();
    EXPECT_EQ(10, out.alarm_low_a[2]);
    EXPECT_EQ(10, out.alarm_low_a[3]);
    EXPECT_EQ(1, out.alarm_flag_a[2]);
    EXPECT_EQ(0, out.alarm_flag_a[3]);
    // Type 8 has no inputs on rows 4-7: they go back closed.
    for (int i = 4; i < 8; i++) EXPECT_EQ(-10, out.alarm_low_a[i]) << i;
    // The cleared box keeps the contact its radios show.
    EXPECT_EQ(0, out.alarm_flag_b[4]);
    // The contact was loaded as 1, which is read as open, and goes back as 10. Commit writes only
    // 10 for open and -10 for closed, so the 0 loaded for row 5 returns as -10.
    EXPECT_EQ(10, out.alarm_low_b[4]);
    EXPECT_EQ(-10, out.alarm_low_b[5]);
    EXPECT_EQ(0, out.alarm_high_b[5]);
    // Rows 0 and 1 never carry a switch flag.
    EXPECT_EQ(0, out.alarm_flag_a[0]);
    EXPECT_EQ(0, out.alarm_flag_b[1]);
}
