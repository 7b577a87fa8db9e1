// What the TQ-414's device window shows of a status record, and its
// thresholds form: plain functions, without a display.
#include <gtest/gtest.h>

#include <cstdio>

#include "qvxcwin/controls/FormatOptions.h"
#include "qvxcwin/devices/loggers/Tq414Alarms.h"
#include "qvxcwin/devices/loggers/Tq414Status.h"
#include "qvxcwin/devices/loggers/tests/logger_cells_fixture.h"
#include "qvxcwin/res/StringTable.h"

namespace {

// Fills one status record with known values, then reads back the cells the window would show for
// it: text, colour, tooltip, alarm mark and enabled state. Each status test changes the record or
// usable and asks again by id, so the lookups have to follow the current record. The form tests
// need no record: they put texts into a thresholds form, run Validate and then Commit, and compare
// the resulting tenths or the error.
class Tq414Cells : public LoggerCellsTest<Tq414Status, Tq414StatusCells> {
protected:
    void SetUp() override {
        LoggerCellsTest::SetUp();
        s.r.major = 3;
        s.r.minor = 2;
        s.r.build = 1;
        s.r.body.serial = 414;
        tq414_config_t &c = s.r.body.config;
        c.measured[0] = 455;  // humidity
        c.measured[1] = -5;   // temperature
        // Temperature low and high come first, then humidity low and high, all in tenths: 400
        // shows as "40,0 %". The lower temperature limit equals the measured -5 on purpose, so the
        // start state sits exactly on a threshold without being in alarm.
        c.alarms.a[0] = -5;
        c.alarms.a[1] = 300;
        c.alarms.a[2] = 400;
        c.alarms.a[3] = 800;
        c.memory_fill = 123;
        c.state_948[1] = 1;  // recording
    }
};

}  // namespace

TEST_F(Tq414Cells, IdentityStateAndValuesInTenths) {
    // The line break must not reach the tooltip: CR and LF come out as spaces, three in all
    // between the two words.
    snprintf(s.r.ident.text, sizeof s.r.ident.text, "%s", "Magazyn\r\nB");
    EXPECT_EQ(wxString("414"), TextOf(kTq414Serial));
    EXPECT_EQ(wxString("3.2.1"), TextOf(kTq414Version));
    EXPECT_EQ(wxString::Format(LoadString(1719), "Magazyn   B"), Find(kTq414Name)->tooltip);
    EXPECT_EQ(wxString("trwa rejestracja"), TextOf(kTq414State));
    EXPECT_EQ(wxColour(0, 128, 0), Find(kTq414State)->colour);
    EXPECT_EQ(wxString::FromUTF8("-0,5 °C"), TextOf(kTq414Temperature));
    EXPECT_EQ(wxString("45,5 %"), TextOf(kTq414Humidity));
    EXPECT_EQ(wxString("40,0 %"), TextOf(kTq414Humidity + 1));
    EXPECT_EQ(wxString("80,0 %"), TextOf(kTq414Humidity + 2));
    EXPECT_EQ(wxString::FromUTF8("Wyłączony"), TextOf(kTq414Dehumidifier));
    // The record changes after the first lookup, so this also proves that TextOf does not answer
    // from stale cells.
    s.r.body.config.flag_911 = 1;
    EXPECT_EQ(wxString::FromUTF8("Włączony"), TextOf(kTq414Dehumidifier));
    EXPECT_EQ(wxString(""), TextOf(k_form_alert));
    s.r.body.config.flags_910[5] = 1;  // clock
    s.r.body.config.flag_952 = 1;      // EEPROM
    // Messages of several faults are joined in a fixed order, and each ends in two spaces, the
    // last one included.
    EXPECT_EQ(wxString::FromUTF8("Błąd ustawień zegara.  Błąd odczytu/zapisu z EEPROM.  "), TextOf(k_form_alert));
    EXPECT_TRUE(AlarmOf(kTq414Clock));
}

TEST_F(Tq414Cells, AValueEqualToAThresholdIsNotInAlarm) {
    // Both comparisons are strict. With limits -5 and 300, the values -5 and 300 raise nothing,
    // while -6 marks the lower row and 301 the upper.
    const struct {
        int16_t temperature;
        bool low, high;
    } cases[] = {{-5, false, false}, {-6, true, false}, {300, false, false}, {301, false, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.temperature);
        s.r.body.config.measured[1] = c.temperature;
        EXPECT_EQ(c.low, AlarmOf(kTq414Temperature + 1));
        EXPECT_EQ(c.high, AlarmOf(kTq414Temperature + 2));
        // An exceeded limit marks the threshold's row, not the row of the measured value, which is
        // marked for faults only.
        EXPECT_FALSE(AlarmOf(kTq414Temperature));
    }
}

TEST_F(Tq414Cells, FaultsStandForTheValueAndLeaveTheThresholdsUnmarked) {
    // Both values lie outside their limits, so a threshold row would be marked if the fault did
    // not suppress it. Without this the test would pass for the wrong reason.
    s.r.body.config.measured[1] = -100;  // below the lower threshold
    s.r.body.config.measured[0] = 900;   // above the upper one
    const struct {
        int flag;
        const char *temperature;
        const char *humidity;
    } cases[] = {
        {1, "BŁ.POM.", nullptr},      // temperature error: its row only
        {0, nullptr, "BŁ.POM."},      // humidity error
        {3, "BŁ.REK.", "BŁ.REK."},    // record error: both rows
        {4, "BR.DANYCH", "BR.DANYCH"},  // no data: both rows
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.flag);
        // Flags of the case before must go, or its fault would still show in this one.
        for (uint8_t &f : s.r.body.config.flags_910) f = 0;
        s.r.body.config.flags_910[c.flag] = 1;
        const struct {
            int first;
            const char *fault;
        } rows[] = {{kTq414Temperature, c.temperature}, {kTq414Humidity, c.humidity}};
        for (const auto &row : rows) {
            if (row.fault != nullptr) {
                EXPECT_EQ(wxString::FromUTF8(row.fault), TextOf(row.first));
                EXPECT_TRUE(AlarmOf(row.first));
                // The two rows after a value's id are its lower and upper threshold.
                EXPECT_FALSE(AlarmOf(row.first + 1) || AlarmOf(row.first + 2));
            } else {
                // The quantity without a fault keeps its normal alarm: -100 is below -5, and 900
                // is above 800.
                EXPECT_FALSE(AlarmOf(row.first));
                EXPECT_TRUE(AlarmOf(row.first + 1) || AlarmOf(row.first + 2));
            }
        }
    }
}

TEST_F(Tq414Cells, TheMemoryFillOnlyWithDataOrARegistration) {
    // The fill is enabled when the memory is not empty, or when a registration runs or is pending.
    // An empty memory alone disables it, and a pending start is enough to enable it again.
    const struct {
        uint8_t empty, recording, pending;
        bool enabled;
    } cases[] = {{1, 0, 0, false}, {0, 0, 0, true}, {1, 0, 1, true}, {0, 1, 0, true}};
    for (const auto &c : cases) {
        s.r.body.config.state_948[0] = c.empty;
        s.r.body.config.state_948[1] = c.recording;
        s.r.body.config.state_948[2] = c.pending;
        for (int id : {kTq414Fill, kTq414FillLabel, kTq414FillUnit}) EXPECT_EQ(c.enabled, Find(id)->enabled) << id;
        if (c.enabled) {
            // 123 tenths without a unit, since the unit has its own cell.
            EXPECT_EQ(wxString("12,3"), TextOf(kTq414Fill));
        }
        // A pending registration counts as not recording here: the state stays red until recording
        // is set.
        if (!c.recording) {
            EXPECT_EQ(wxColour(255, 0, 0), Find(kTq414State)->colour);
        }
    }
}

TEST_F(Tq414Cells, WithoutCommunicationTheDisplaysAreDisabled) {
    usable = false;
    const int ids[] = {kTq414Version, kTq414Serial, kTq414Name, kTq414State, kTq414Clock, kTq414Fill, kTq414Dehumidifier,
                       kTq414Temperature, kTq414Temperature + 2, kTq414Humidity, kTq414Humidity + 1};
    for (int id : ids) {
        // A missing cell has to end the test here, because the next line dereferences it.
        ASSERT_NE(nullptr, Find(id)) << id;
        EXPECT_FALSE(Find(id)->enabled) << id;
    }
    EXPECT_EQ(nullptr, Find(kTq414TemperatureCaption));
}

TEST(Tq414AlarmsForm, InputsGiveTheStoredValueOrTheMessage) {
    using A = Tq414AlarmsForm;
    // Point and comma are both accepted, and limits are inclusive: -200.0 to 550.0 for
    // temperature, 0 to 100.0 for humidity. Digits past the tenths do not count, so 100.04 gives
    // 1000 and -0.05 gives 0. An empty text is 0. 6553.6 would be 65536 tenths, which wraps to 0
    // in 16 bits, so the range must be checked before narrowing.
    const struct {
        int field;
        const char *text;
        int16_t stored;  // or refused when the message is set
        bool refused;
    } cases[] = {
        {A::kTempLow, "-200.0", -2000, false},   {A::kTempHigh, "550,0", 5500, false},
        {A::kTempLow, "550.1", 0, true},         {A::kTempHigh, "-200.1", 0, true},
        {A::kHumLow, "45,5", 455, false},        {A::kHumHigh, "45.5", 455, false},
        {A::kDehumOffLevel, "100.04", 1000, false}, {A::kDehumOnLevel, "-0.1", 0, true},
        {A::kPurgeBlockLevel, "", 0, false},     {A::kTempLow, "6553.6", 0, true},
        {A::kHumHigh, "100.1", 0, true},         {A::kTempHigh, "-0.05", 0, false},
        {A::kHumLow, "abc", 0, true},
    };
    tq414_alarms_t start{};
    // Distinct non-zero values 10 to 70 reveal a write to the wrong place, and make the 0 from an
    // empty text a visible change.
    for (int i = 0; i < 7; i++) start.a[i] = static_cast<int16_t>(10 * (i + 1));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        A form(start);
        form.SetText(c.field, c.text);
        std::optional<FormError> error = form.Validate();
        // Commit runs only after Validate passes. The case does not care which of the two refuses.
        if (!error) error = form.Commit();
        if (c.refused) {
            ASSERT_TRUE(error.has_value());
            EXPECT_EQ(5269u, error->message_id);
            EXPECT_EQ(LoadString(5269), error->Message());
            EXPECT_EQ(error->field_name + ":\n" + LoadString(5269), error->Text());
            EXPECT_FALSE(error->field_name.empty());
            EXPECT_EQ(c.field, error->field);
            continue;
        }
        ASSERT_FALSE(error.has_value());
        const tq414_alarms_t a = form.Alarms();
        // Field ids follow the order of the stored values, so the distance from kTempLow is the
        // index. Renumbering the ids would break this.
        EXPECT_EQ(c.stored, a.a[c.field - A::kTempLow]);
        // The others stay exactly.
        for (int i = 0; i < 7; i++)
            if (i != c.field - A::kTempLow) {
                EXPECT_EQ(start.a[i], a.a[i]) << i;
            }
    }
}

// A lower limit above the upper one, here 30 over 10, is accepted and stored as typed. Only each
// value's own range counts.
TEST(Tq414AlarmsForm, TheOrderOfTheValuesIsNotChecked) {
    using A = Tq414AlarmsForm;
    tq414_alarms_t start{};
    A form(start);
    EXPECT_EQ(wxString("0.0"), form.Text(A::kTempLow));
    form.SetText(A::kTempLow, "30");
    form.SetText(A::kTempHigh, "10");
    form.SetText(A::kDehumOffLevel, "20");
    form.SetText(A::kDehumOnLevel, "60");
    ASSERT_FALSE(form.Validate().has_value());
    ASSERT_FALSE(form.Commit().has_value());
    // A whole number is still stored in tenths: "30" becomes 300.
    EXPECT_EQ(300, form.Alarms().a[0]);
    EXPECT_EQ(100, form.Alarms().a[1]);
    EXPECT_EQ(200, form.Alarms().a[4]);
    EXPECT_EQ(600, form.Alarms().a[5]);
}

TEST_F(Tq414Cells, RowCaptionsKeepTheirText) {
    for (bool u : {true, false}) {
        usable = u;
        // The result is dropped: the call is there to bring cells up to date with usable before
        // they are compared with the layout.
        Find(kTq414Temperature);
        ExpectCaptionsKept(k_tq414_status_window.layout, cells);
    }
}

// Every number of the window follows the options' separator.
TEST_F(Tq414Cells, NumbersFollowTheOptionsSeparator) {
    // The version is exempt because its points are not decimal separators, as in 3.2.1.
    EXPECT_EQ(std::vector<std::string>{}, PointDecimals([this] { return Tq414StatusCells(s, true); }, {kTq414Version}));
}
