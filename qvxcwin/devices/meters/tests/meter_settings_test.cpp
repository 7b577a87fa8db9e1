// The meters' user settings dialogs without a window: what each shows of
// the record it gets, what OK stores, and the message of the first entry
// it refuses, in the order each dialog checks its groups.
#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "qvxcwin/controls/tests/format_options_helper.h"
#include "qvxcwin/devices/meters/MeterModels.h"
#include "qvxcwin/devices/meters/MeterSettings.h"

namespace {

// The records' layouts the cases below are written in.
static_assert(sizeof(Tq231PanelRecord) == 3);
// The cases write these records as raw bytes, so a changed size or offset would quietly make them
// test something else; here it stops the build. The Auto-Stop time fills bytes 4 and 5, low byte
// first.
static_assert(sizeof(Tq251PanelRecord) == 6 && offsetof(Tq251PanelRecord, auto_stop) == 4);
static_assert(sizeof(tq231_psychro_t) == 4 && offsetof(tq231_psychro_t, constant) == 2);
static_assert(sizeof(tq246_settings_t) == 6);
// Both values take four bytes, low byte first: 0x94, 0x27, 0, 0 is 10132, that is 1013.2 hPa.
static_assert(sizeof(tq251v2_settings_t) == 16 && offsetof(tq251v2_settings_t, sea_level_pressure) == 8 &&
              offsetof(tq251v2_settings_t, cross_section) == 12);

using F = MeterSettingsForm;

const char *const k_power = "Okres wyłączania powinien zawierać się w przedziale <1; 30> minut";
const char *const k_backlight = "Okres wyłączania podświetlania LCD powinien zawierać się w przedziale <1; 30> minut";
const char *const k_auto_stop = "Czas Auto-Stop powinien zawierać się w przedziale od 1 do 17:59:59";
const char *const k_resolution = "Należy wybrać ustawienia rozdzielczości";
const char *const k_pressure = "Wartość ciśnienia n.p.m powinna zawierać się w przedziale <500.0; 1100.0> hPa";
const char *const k_duct = "Przekrój kanału powinien zawierać się w przedziale <0.0000; 2.0000> m2";

// One run of a dialog: the record it opens with, the entries made, and either the refusal or the
// record stored. Fields that are not listed keep what the record gave them.
struct Case {
    const char *what;
    const MeterSettingsTable &table;
    std::vector<uint8_t> record;  // as the device gave it
    std::map<int, long> values;   // check boxes, radio groups, the picker's seconds
    std::map<int, std::string> texts;
    const char *refusal;          // nullptr: OK stores the record below
    std::vector<uint8_t> stored;
};

// Values are applied before texts, and each map goes by field number, not by the order in which a
// case lists its entries.
void Check(const Case &c) {
    SCOPED_TRACE(c.what);
    MeterSettingsForm form(c.table, c.record);
    for (const auto &[field, value] : c.values) form.SetValue(field, value);
    for (const auto &[field, text] : c.texts) form.SetText(field, wxString::FromUTF8(text));
    // Here Commit does both the checking and the storing; these forms need no separate Validate
    // call before it.
    const std::optional<FormError> error = form.Commit();
    if (c.refusal != nullptr) {
        // The fatal checks guard the access to the optional that follows. They leave only this
        // function, so the remaining cases of the calling test still run.
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(wxString::FromUTF8(c.refusal), error->Text());
        // A refusal must leave the record exactly as it came, which is why the refused cases give
        // no stored bytes.
        EXPECT_EQ(c.record, form.Record());
    } else {
        ASSERT_FALSE(error.has_value()) << error->Text();
        EXPECT_EQ(c.stored, form.Record());
    }
}

}  // namespace

TEST(MeterSettingsForm, PowerOffAndResolution) {
    TestFormatOptions options(',');
    // The bytes are the power-off flag, its minutes and the resolution. 257 would pass as 1 if it
    // were cut to a byte first. Minutes already out of range in the record, such as 45, are
    // refused even without an edit. With power-off unchecked the minutes are not checked, so "99"
    // passes, and they are stored as 0: {1, 10, 1} becomes {0, 0, 1}.
    const Case cases[] = {
        {"untouched", k_tq231_settings_table, {1, 10, 1}, {}, {}, nullptr, {1, 10, 1}},
        {"switched on, empty", k_tq231_settings_table, {0, 0, 0}, {{F::k_first_check, 1}}, {}, k_power, {}},
        {"30", k_tq231_settings_table, {0, 0, 0}, {{F::k_first_check, 1}}, {{F::k_minutes, "30"}}, nullptr, {1, 30, 0}},
        {"31", k_tq231_settings_table, {1, 10, 0}, {}, {{F::k_minutes, "31"}}, k_power, {}},
        {"257", k_tq231_settings_table, {1, 10, 0}, {}, {{F::k_minutes, "257"}}, k_power, {}},
        {"0", k_tq231_settings_table, {1, 10, 0}, {}, {{F::k_minutes, "0"}}, k_power, {}},
        {"not a number", k_tq231_settings_table, {1, 10, 0}, {}, {{F::k_minutes, "12abc"}}, k_power, {}},
        {"held out of range", k_tq241_turn_off_table, {1, 45}, {}, {}, k_power, {}},
        {"switched off", k_tq231_settings_table, {1, 10, 1}, {{F::k_first_check, 0}}, {{F::k_minutes, "99"}},
         nullptr, {0, 0, 1}},
        {"0.01 to 0.1", k_tq231_settings_table, {0, 0, 1}, {{2486, 0}}, {}, nullptr, {0, 0, 0}},
        {"no resolution", k_tq231_settings_table, {0, 0, 1}, {{2486, -1}}, {}, k_resolution, {}},
        {"power-off before resolution", k_tq231_settings_table, {1, 10, 1}, {{2486, -1}}, {{F::k_minutes, ""}},
         k_power, {}},
        {"TQ-231 old panels", k_tq231_turn_off_table, {0, 0}, {{F::k_first_check, 1}}, {{F::k_minutes, " 5 "}},
         nullptr, {1, 5}},
        {"TQ-241 no option", k_tq241_resolution_table, {0}, {{2485, -1}}, {}, "Należy wybrać jedną z opcji", {}},
        {"TQ-241 0.01", k_tq241_resolution_table, {0}, {{2485, 1}}, {}, nullptr, {1}},
    };
    for (const Case &c : cases) Check(c);
}

TEST(MeterSettingsForm, Tq246Backlight) {
    TestFormatOptions options(',');
    // The bytes are power-off flag and minutes, resolution, backlight flag and minutes, and last
    // the option that tells whether the panel has a backlight. The groups are checked in the order
    // power-off, backlight, resolution, so with several wrong entries the earliest group gives the
    // message.
    const Case cases[] = {
        {"untouched", k_tq246_settings_table, {1, 10, 1, 1, 5, 1}, {}, {}, nullptr, {1, 10, 1, 1, 5, 1}},
        {"31", k_tq246_settings_table, {1, 10, 1, 1, 5, 1}, {}, {{F::k_backlight_minutes, "31"}}, k_backlight, {}},
        {"power-off first", k_tq246_settings_table, {1, 10, 1, 1, 5, 1}, {},
         {{F::k_minutes, "31"}, {F::k_backlight_minutes, "31"}}, k_power, {}},
        {"backlight before resolution", k_tq246_settings_table, {0, 0, 1, 0, 0, 1},
         {{F::k_second_check, 1}, {2486, -1}}, {}, k_backlight, {}},
        {"switched on", k_tq246_settings_table, {0, 0, 0, 0, 0, 1}, {{F::k_second_check, 1}},
         {{F::k_backlight_minutes, "30"}}, nullptr, {0, 0, 0, 1, 30, 1}},
        {"switched off", k_tq246_settings_table, {0, 0, 0, 1, 7, 1}, {{F::k_second_check, 0}}, {}, nullptr,
         {0, 0, 0, 0, 0, 1}},
        // Without the option the backlight goes as switched off, whatever
        // the controls say.
        {"no backlight option", k_tq246_settings_table, {1, 10, 0, 1, 5, 0}, {{F::k_second_check, 1}},
         {{F::k_backlight_minutes, "99"}}, nullptr, {1, 10, 0, 0, 0, 0}},
    };
    for (const Case &c : cases) Check(c);
}

TEST(MeterSettingsForm, Tq251AutoStop) {
    TestFormatOptions options(',');
    // Power-off and Auto-Stop both off; the cases below switch on just what they test.
    const std::vector<uint8_t> off{0, 0, 0, 0, 0, 0};
    // The time is held in seconds: 17:59:59 is 17 * 3600 + 59 * 60 + 59 = 64799, or 0xFD1F, stored
    // as 0x1F, 0xFD. 20:00:00 is 72000, which in two bytes would wrap to 6464 and look valid, so
    // the limit must be tested on the full number. There is no separate flag: a stored 0 means
    // off, and so 00:00:00 with the box checked is refused.
    const Case cases[] = {
        {"17:59:59", k_tq251_settings_table, off, {{F::k_second_check, 1}, {F::k_auto_stop, 64799}}, {}, nullptr,
         {0, 0, 0, 0, 0x1F, 0xFD}},
        {"18:00:00", k_tq251_settings_table, off, {{F::k_second_check, 1}, {F::k_auto_stop, 64800}}, {}, k_auto_stop,
         {}},
        {"20:00:00", k_tq251_settings_table, off, {{F::k_second_check, 1}, {F::k_auto_stop, 72000}}, {}, k_auto_stop,
         {}},
        {"00:00:00", k_tq251_settings_table, off, {{F::k_second_check, 1}}, {}, k_auto_stop, {}},
        {"switched off", k_tq251_settings_table, {0, 0, 1, 0, 0x58, 0x02}, {{F::k_second_check, 0}}, {}, nullptr,
         {0, 0, 1, 0, 0, 0}},
        {"power-off first", k_tq251_settings_table, off,
         {{F::k_first_check, 1}, {F::k_second_check, 1}, {2486, -1}}, {}, k_power, {}},
        {"Auto-Stop before resolution", k_tq251_settings_table, off, {{F::k_second_check, 1}, {2486, -1}}, {},
         k_auto_stop, {}},
    };
    for (const Case &c : cases) Check(c);
}

TEST(MeterSettingsForm, Tq251v2PressureAndCrossSection) {
    TestFormatOptions options(',');
    // 1013.2 hPa, 0.0250 m2; bytes 5 to 7 are the device's own and go back
    // as they came.
    const std::vector<uint8_t> r{1, 10, 1, 0, 0, 7, 8, 9, 0x94, 0x27, 0, 0, 0xFA, 0, 0, 0};
    // Builds the expected record by changing only the two numbers, so the comparison also covers
    // the bytes that must come back untouched.
    const auto with = [&r](uint32_t pressure, uint32_t duct) {
        std::vector<uint8_t> out = r;
        // Pressure is kept in tenths of a hectopascal and the cross-section in ten-thousandths of
        // a square metre, so 1013.3 is 10133 and 2 is 20000.
        RecordSet(out, 8, RecordWidth::kU32, pressure);
        RecordSet(out, 12, RecordWidth::kU32, duct);
        return out;
    };
    // Point and comma are both read as the decimal sign, whatever the format options say. The
    // limits are close: 500 is stored as 5000 while 499,9 is refused, and 2 passes while 2,0001
    // does not. With several wrong entries the messages come in the order backlight, resolution,
    // pressure, cross-section.
    const Case cases[] = {
        {"untouched", k_tq251v2_settings_table, r, {}, {}, nullptr, r},
        {"point", k_tq251v2_settings_table, r, {}, {{F::k_pressure, "1013.3"}}, nullptr, with(10133, 250)},
        {"comma", k_tq251v2_settings_table, r, {}, {{F::k_pressure, "1013,3"}}, nullptr, with(10133, 250)},
        // More decimals than the field holds: refused, not rounded.
        {"two decimals", k_tq251v2_settings_table, r, {}, {{F::k_pressure, "1013,25"}}, k_pressure, {}},
        {"lowest", k_tq251v2_settings_table, r, {}, {{F::k_pressure, "500"}}, nullptr, with(5000, 250)},
        {"below", k_tq251v2_settings_table, r, {}, {{F::k_pressure, "499,9"}}, k_pressure, {}},
        {"above", k_tq251v2_settings_table, r, {}, {{F::k_pressure, "1100,1"}}, k_pressure, {}},
        {"2", k_tq251v2_settings_table, r, {}, {{F::k_duct, "2"}}, nullptr, with(10132, 20000)},
        {"2,0001", k_tq251v2_settings_table, r, {}, {{F::k_duct, "2,0001"}}, k_duct, {}},
        {"negative", k_tq251v2_settings_table, r, {}, {{F::k_duct, "-0,5"}}, k_duct, {}},
        {"resolution before pressure", k_tq251v2_settings_table, r, {{2486, -1}}, {{F::k_pressure, "1"}},
         k_resolution, {}},
        {"pressure before cross-section", k_tq251v2_settings_table, r, {},
         {{F::k_pressure, "1"}, {F::k_duct, "3"}}, k_pressure, {}},
        {"backlight before resolution", k_tq251v2_settings_table, r, {{F::k_second_check, 1}, {2486, -1}}, {},
         k_backlight, {}},
    };
    for (const Case &c : cases) Check(c);
}

TEST(MeterSettingsForm, PsychrometerConstantIsCheckedEvenWhenOff) {
    TestFormatOptions options(',');
    // The constant is two bytes, low byte first: 0xC2, 0x01 is 450, 0xF4, 0x01 is 500 and 0x84,
    // 0x03 is 900. 450 is refused even with the box off. Switching off keeps the 500, unlike the
    // power-off minutes, which go to 0.
    const Case cases[] = {
        {"off with 450", k_tq231_psychro_table, {0, 0, 0xC2, 0x01}, {}, {}, "Błąd ustawień psychrometru", {}},
        {"on with 900", k_tq231_psychro_table, {0, 0, 0xC2, 0x01}, {{F::k_first_check, 1}}, {{F::k_constant, "900"}},
         nullptr, {1, 0, 0x84, 0x03}},
        {"901", k_tq231_psychro_table, {1, 0, 0x84, 0x03}, {}, {{F::k_constant, "901"}},
         "Błąd ustawień psychrometru", {}},
        {"switched off keeps the constant", k_tq231_psychro_table, {1, 0, 0xF4, 0x01}, {{F::k_first_check, 0}}, {},
         nullptr, {0, 0, 0xF4, 0x01}},
    };
    for (const Case &c : cases) Check(c);
    // Run outside the table of cases because Check compares only the message, not the field that
    // the error points to.
    MeterSettingsForm form(k_tq231_psychro_table, {0, 0, 0xC2, 0x01});
    const std::optional<FormError> error = form.Commit();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(F::k_constant, error->field);  // only this dialog moves the focus
}

// What the dialogs show of their records before anything is typed.
TEST(MeterSettingsForm, WhatTheFieldsShow) {
    TestFormatOptions options(',');
    // The record holds 25 minutes with the flag off; the field must not show that leftover number.
    MeterSettingsForm tq231(k_tq231_settings_table, {0, 25, 1});
    EXPECT_EQ(0, tq231.Value(F::k_first_check));
    EXPECT_TRUE(tq231.Text(F::k_minutes).empty());  // switched off: empty
    EXPECT_FALSE(tq231.ControlEnabled(F::k_minutes));
    EXPECT_EQ(1, tq231.Value(2486));

    // The record says that the backlight is on for 5 minutes, but its last byte says there is no
    // such option; the option wins, so the box is clear and both controls are disabled.
    MeterSettingsForm tq246(k_tq246_settings_table, {1, 12, 0, 1, 5, 0});
    EXPECT_EQ(wxString("12"), tq246.Text(F::k_minutes));
    EXPECT_TRUE(tq246.ControlEnabled(F::k_minutes));
    EXPECT_EQ(0, tq246.Value(F::k_second_check));  // no backlight option
    EXPECT_FALSE(tq246.ControlEnabled(F::k_second_check));
    EXPECT_FALSE(tq246.ControlEnabled(F::k_backlight_minutes));
    EXPECT_EQ(0, tq246.Value(2486));

    MeterSettingsForm tq251(k_tq251_settings_table, {0, 0, 0, 0, 0x1F, 0xFD});
    // The check box has no byte of its own in the record; it is on because the stored time is not
    // 0.
    EXPECT_EQ(1, tq251.Value(F::k_second_check));
    EXPECT_EQ(64799, tq251.Value(F::k_auto_stop));
    EXPECT_TRUE(tq251.ControlEnabled(F::k_auto_stop));

    MeterSettingsForm tq251v2(k_tq251v2_settings_table,
                              {0, 0, 0, 0, 0, 0, 0, 0, 0x94, 0x27, 0, 0, 0xFA, 0, 0, 0});
    EXPECT_EQ(wxString("1013,2"), tq251v2.Text(F::k_pressure));
    // All four decimals are shown, trailing zero included: 250 ten-thousandths read as 0,0250.
    EXPECT_EQ(wxString("0,0250"), tq251v2.Text(F::k_duct));

    MeterSettingsForm psychro(k_tq231_psychro_table, {0, 0, 0xC2, 0x01});
    // The constant stays visible while its control is disabled, unlike the minutes above, because
    // OK checks and stores it even when the correction is off.
    EXPECT_EQ(wxString("450"), psychro.Text(F::k_constant));
    EXPECT_FALSE(psychro.ControlEnabled(F::k_constant));
    EXPECT_EQ(wxString::FromUTF8("miernik - Automatyczne wyłączanie"),
              MeterSettingsCaption(k_tq241_turn_off_table, "miernik"));
}
