// Every threshold and level of every logger, one chain: a value typed in
// its dialog, the record the dialog gives, that record through the
// request's stream into the status the logger reports, the device window's
// display of it and the dialog opened again over the status. The ranges
// are the loggers' own (in tenths, hundredths or whole units as each
// record counts).
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/controls/tests/format_options_helper.h"
#include "qvxcwin/devices/common/tests/value_chain.h"
#include "qvxcwin/devices/loggers/Tq217MissionForm.h"
#include "qvxcwin/devices/loggers/Tq217Window.h"
#include "qvxcwin/devices/loggers/Tq224Forms.h"
#include "qvxcwin/devices/loggers/Tq224Status.h"
#include "qvxcwin/devices/loggers/Tq414Alarms.h"
#include "qvxcwin/devices/loggers/Tq414Status.h"
#include "qvxcwin/devices/loggers/Tq421aAlarms.h"
#include "qvxcwin/devices/loggers/Tq421aWindow.h"
#include "qvxcwin/testing/ManualClock.h"

namespace {

// Seconds since 1970. The mission form takes it as it stands, while ManualClock is given it times
// 1000, in milliseconds.
constexpr int64_t k_now = 1767261600;  // 2026-01-01 10:00:00 UTC

// Works for each dialog's form, since only SetText is needed. The texts go in one by one in list
// order, and nothing is judged until the caller commits the form.
template <class Form>
void type_into(Form &form, const TypedTexts &typed) {
    for (const auto &[edit, text] : typed) form.SetText(edit, text);
}

// ---- TQ-217: the mission's thresholds, in tenths ----
Tq217MissionSetup tq217_setup(const Tq217Status &s) {
    return {.variant = s.Variant(), .high_resolution = true, .serial = 2170, .description_capacity = 256};
}

// Both the typing step and the reopening step build their form here, so they start from the same
// conditions. The configuration tree is empty and the time is fixed, which leaves the status as
// the only thing that can differ between two forms.
Tq217MissionForm tq217_form(const Tq217Status &s) {
    Tq217MissionForm form(tq217_setup(s), k_now);
    form.LoadRemembered(CConfigTree(), s.r.block);
    return form;
}

// Builds the chain for one variant, with t_min and t_max in tenths: -400 and 850 stand for -40,0
// and 85,0. The held status starts with its limits at the ends of the range, so a form opened over
// it has a low limit below its high one.
ChainModel<Tq217Status> tq217(int32_t variant, int64_t t_min, int64_t t_max) {
    using F = Tq217MissionForm;
    ChainModel<Tq217Status> m;
    m.name = "TQ-217 variant " + std::to_string(variant);
    m.held.r.head.variant = variant;
    m.held.r.head.hardware_version = 2;
    m.held.r.head.software_version = 9;
    m.held.r.block.t_low = static_cast<int32_t>(t_min);
    m.held.r.block.t_high = static_cast<int32_t>(t_max);
    m.held.r.block.rh_high = 999;
    // Each row also names the opposite limit's edit and a value for it: a low goes with the high
    // at t_max, a high with the low at t_min. Whatever is tried inside the range, the pair cannot
    // cross. With -400 to 850, a low of 850 still meets a high of 850.
    m.fields = {{"t low", F::kTempLow, kTq217TLow, t_min, t_max, 1, F::kTempHigh, t_max, 1},
                {"t high", F::kTempHigh, kTq217THigh, t_min, t_max, 1, F::kTempLow, t_min, 1}};
    // Humidity rows are added for variants 1 and 2 alone. Their range ends at 999, which is 99,9
    // in tenths.
    if (variant == 1 || variant == 2)
        m.fields.insert(m.fields.end(), {{"rh low", F::kHumLow, kTq217RhLow, 0, 999, 1, F::kHumHigh, 999, 1},
                                         {"rh high", F::kHumHigh, kTq217RhHigh, 0, 999, 1, F::kHumLow, 0, 1}});
    // One pass from typing to a new status. A refusal by Commit comes back as the variant's
    // FormError. Otherwise the settings are marshalled and read back, so what lands in the status
    // has been through the wire layout and not just copied from the form.
    m.set = [](const Tq217Status &held, const TypedTexts &typed) -> std::variant<Tq217Status, FormError> {
        Tq217MissionForm form = tq217_form(held);
        type_into(form, typed);
        if (std::optional<FormError> e = form.Commit()) return *e;
        const tq217_settings_t sent = ThroughTheStream(form.Settings(), marshal_tq217_settings);
        // Starts from the held status, so whatever is not copied below keeps its value. The start
        // and stop delays of the sent record are not carried over, and a chain that is to cover
        // them must copy them here.
        Tq217Status after = held;
        after.r.block.t_low = sent.t_low;
        after.r.block.t_high = sent.t_high;
        after.r.block.rh_low = sent.rh_low;
        after.r.block.rh_high = sent.rh_high;
        after.r.block.high_resolution = sent.high_resolution;
        after.r.block.rate_min = sent.rate_min;
        return after;
    };
    m.window = [](const Tq217Status &s) { return Tq217StatusCells(s, true); };
    // Opens a new form over the resulting status. The text compared therefore comes from the
    // status and not from the edit it was typed into.
    m.reopen = [](const Tq217Status &s, int edit) { return tq217_form(s).Text(edit); };
    return m;
}

// ---- TQ-224: four temperature channels' alarms, in tenths ----
ChainModel<Tq224Status> tq224() {
    using A = Tq224AlarmsForm;
    ChainModel<Tq224Status> m;
    m.name = "TQ-224";
    // The message identifier expected when a value is refused. The models of TQ-414 and ZO-421V
    // set their own, while the one of TQ-217 leaves the member at its default.
    m.refusal = 5255;  // "Wpisz poprawną wartość alarmu" after the field's name
    tq224_config_t &c = m.held.r.body.config;
    for (int i = 0; i < 4; i++) {
        // The flags are set in the held status because form and window are both built from it:
        // each of the four channels counts as measured and has its alarm switched on.
        c.channels.temp_measured[i] = 1;
        c.alarms.temp_alarm[i] = 1;
        // The window's cells go in threes per channel: value, lower, upper. For i = 2 the value is
        // at kTq224T1Value + 6, its limits at + 7 and + 8, and the row is named T3. Inserting a
        // cell into that enumeration would shift the limits looked up here.
        const int cell = kTq224T1Value + 3 * i;
        const std::string n = "T" + std::to_string(i + 1);
        m.fields.push_back({n + " low", A::k_lower[i], cell + 1, -2000, 5500, 1});
        m.fields.push_back({n + " high", A::k_upper[i], cell + 2, -2000, 5500, 1});
    }
    m.set = [](const Tq224Status &held, const TypedTexts &typed) -> std::variant<Tq224Status, FormError> {
        // The form opens over the held alarms, so edits that are not typed into keep the held
        // values and are sent along with the rest.
        A form(held.Config().alarms);
        type_into(form, typed);
        if (std::optional<FormError> e = form.Commit()) return *e;
        Tq224Status after = held;
        // The alarms are one record here, so the whole of it is replaced. Fields added to it later
        // follow without a change to this line, provided marshal_tq224_alarms carries them.
        after.r.body.config.alarms = ThroughTheStream(form.Alarms(), marshal_tq224_alarms);
        return after;
    };
    m.window = [](const Tq224Status &s) { return Tq224StatusCells(s, true); };
    m.reopen = [](const Tq224Status &s, int edit) { return A(s.Config().alarms).Text(edit); };
    return m;
}

// ---- TQ-414: alarms and the dehumidifier's levels, in tenths ----
ChainModel<Tq414Status> tq414() {
    using A = Tq414AlarmsForm;
    ChainModel<Tq414Status> m;
    m.name = "TQ-414";
    m.refusal = 5269;
    // Temperatures run from -200,0 to 550,0 and the percentages from 0,0 to 100,0. The limits sit
    // one and two cells after the measured value, as for TQ-224. The three levels give 0 as their
    // cell.
    m.fields = {
        {"t low", A::kTempLow, kTq414Temperature + 1, -2000, 5500, 1},
        {"t high", A::kTempHigh, kTq414Temperature + 2, -2000, 5500, 1},
        {"rh low", A::kHumLow, kTq414Humidity + 1, 0, 1000, 1},
        {"rh high", A::kHumHigh, kTq414Humidity + 2, 0, 1000, 1},
        // The window shows no levels.
        {"dehumidifier off", A::kDehumOffLevel, 0, 0, 1000, 1},
        {"dehumidifier on", A::kDehumOnLevel, 0, 0, 1000, 1},
        {"purge block", A::kPurgeBlockLevel, 0, 0, 1000, 1},
    };
    m.set = [](const Tq414Status &held, const TypedTexts &typed) -> std::variant<Tq414Status, FormError> {
        A form(held.Config().alarms);
        type_into(form, typed);
        if (std::optional<FormError> e = form.Commit()) return *e;
        Tq414Status after = held;
        after.r.body.config.alarms = ThroughTheStream(form.Alarms(), marshal_tq414_alarms);
        return after;
    };
    m.window = [](const Tq414Status &s) { return Tq414StatusCells(s, true); };
    m.reopen = [](const Tq414Status &s, int edit) { return A(s.Config().alarms).Text(edit); };
    return m;
}

// ---- ZO-421V: the threshold rows of the probe types on either channel ----
struct Tq421aRowRange {
    int row;
    int64_t min, max;
    int decimals;
};

// Puts the probe type on one channel and 0xFF on the other, so a row that reaches the wrong
// channel meets a different type there. Channel 0 is A and 1 is B, both for the type bytes and for
// the lookups of edits and cells.
ChainModel<Tq421aStatus> tq421a(int type, std::initializer_list<Tq421aRowRange> rows, int channel = 0) {
    ChainModel<Tq421aStatus> m;
    m.name = "ZO-421V type " + std::to_string(type) + (channel == 0 ? " A" : " B");
    m.refusal = 5241;
    m.held.r.config.type_a = static_cast<uint8_t>(channel == 0 ? type : 0xFF);
    m.held.r.config.type_b = static_cast<uint8_t>(channel == 1 ? type : 0xFF);
    for (const Tq421aRowRange &r : rows) {
        // The dialog's edits and the window's cells are looked up by the same channel and row.
        // This ties a typed text to the cell where it must appear again.
        const Tq421aAlarmsForm::RowIds ids = Tq421aAlarmsForm::Ids(channel, r.row);
        const Tq421aRowIds cells = Tq421aRowControls(channel, r.row);
        const std::string n = "row " + std::to_string(r.row);
        m.fields.push_back({n + " low", ids.low, cells.lower, r.min, r.max, r.decimals});
        m.fields.push_back({n + " high", ids.high, cells.upper, r.min, r.max, r.decimals});
    }
    m.set = [](const Tq421aStatus &held, const TypedTexts &typed) -> std::variant<Tq421aStatus, FormError> {
        Tq421aAlarmsForm form(held.Setup());
        type_into(form, typed);
        if (std::optional<FormError> e = form.Commit()) return *e;
        const tq421a_alarms_t sent = ThroughTheStream(form.Setup(), marshal_tq421a_alarms);
        Tq421aStatus after = held;
        tq421a_config_t &c = after.r.config;
        // Only thresholds and flags are taken from the sent record, for both channels, so a value
        // that strays to the other channel shows up in the status too. Types, interval and serial
        // stay as held. The sizes are those of the destination arrays.
        memcpy(c.alarm_low_a, sent.alarm_low_a, sizeof c.alarm_low_a);
        memcpy(c.alarm_high_a, sent.alarm_high_a, sizeof c.alarm_high_a);
        memcpy(c.alarm_low_b, sent.alarm_low_b, sizeof c.alarm_low_b);
        memcpy(c.alarm_high_b, sent.alarm_high_b, sizeof c.alarm_high_b);
        memcpy(c.alarm_flag_a, sent.alarm_flag_a, sizeof c.alarm_flag_a);
        memcpy(c.alarm_flag_b, sent.alarm_flag_b, sizeof c.alarm_flag_b);
        return after;
    };
    m.window = [](const Tq421aStatus &s) { return Tq421aStatusCells(s, true); };
    m.reopen = [](const Tq421aStatus &s, int edit) { return Tq421aAlarmsForm(s.Setup()).Text(edit); };
    return m;
}

}  // namespace

TEST(LoggerThresholdChain, EveryThresholdReachesTheLoggerAndComesBackAsTyped) {
    // The comma is the decimal sign for the whole test, as in the texts "85,0" used below. The
    // object has to outlive the forms and the window's cells, which write and read numbers under
    // it.
    TestFormatOptions options(',');
    ManualClock clock(k_now * 1000);
    // The TQ-217's ranges by variant.
    ExpectEveryValueKept(tq217(1, -400, 850));
    ExpectEveryValueKept(tq217(2, -400, 850));
    ExpectEveryValueKept(tq217(3, -999, 1999));
    ExpectEveryValueKept(tq217(4, -1000, 2000));
    ExpectEveryValueKept(tq217(5, -2000, 5500));
    ExpectEveryValueKept(tq217(6, -800, 3800));
    ExpectEveryValueKept(tq224());
    ExpectEveryValueKept(tq414());
}

// The ZO-421V's rows by probe type, bounded by the record's signed 16 bits.
TEST(LoggerThresholdChain, EveryZo421vAlarmRowReachesTheLoggerAndComesBackAsTyped) {
    // No clock is set in this test, because Tq421aAlarmsForm is built from a setup alone and takes
    // no time.
    TestFormatOptions options(',');
    ExpectEveryValueKept(tq421a(7, {{0, -2000, 5500, 1}, {7, -2000, 5500, 1}}));
    ExpectEveryValueKept(tq421a(9, {{0, -2000, 5500, 1}, {3, -2000, 5500, 1}}));
    ExpectEveryValueKept(tq421a(16, {{0, 0, 1000, 1}, {1, -2000, 5500, 1}}));
    // Row 1 counts hundredths here, so its upper end is the record's limit and not a
    // temperature's: 327,67 is 32767, while 550,00 would need 55000 and does not fit signed 16
    // bits.
    ExpectEveryValueKept(tq421a(144, {{0, 0, 1000, 1}, {1, -20000, 32767, 2}}));
    ExpectEveryValueKept(tq421a(17, {{0, -2000, 5500, 1}}));
    ExpectEveryValueKept(tq421a(18, {{0, 0, 360, 0}, {1, 0, 1000, 1}}));
    ExpectEveryValueKept(tq421a(19, {{0, 0, 10000, 0}}));
    ExpectEveryValueKept(tq421a(20, {{0, 0, 32767, 1}}));
    ExpectEveryValueKept(tq421a(21, {{0, 0, 32767, 1}}));
    ExpectEveryValueKept(tq421a(40, {{0, 0, 1000, 1}, {1, -2000, 5500, 1}, {2, 0, 20000, 1}}));
    // The full signed range, from -3276,8 to 3276,7 in tenths. It covers a negative end that has
    // no positive counterpart in 16 bits.
    ExpectEveryValueKept(tq421a(44, {{0, -32768, 32767, 1}}));
    ExpectEveryValueKept(tq421a(47, {{0, -9999, 9999, 0}}));
    // The last two calls use channel B, so its edits, cells and arrays are covered as well.
    ExpectEveryValueKept(tq421a(39, {{0, -2000, 5500, 1}, {7, -2000, 5500, 1}}, 1));
    ExpectEveryValueKept(tq421a(40, {{0, 0, 1000, 1}, {1, -2000, 5500, 1}, {2, 0, 20000, 1}}, 1));
}

// The records' streams as their layouts place the values typed.
TEST(LoggerThresholdChain, RecordsCarryTheValuesWhereTheirLayoutsPlaceThem) {
    TestFormatOptions options(',');
    ManualClock clock(k_now * 1000);
    // Cuts a slice out of a stream. If the slice would pass the end the result is empty, so a
    // stream that is too short fails the comparison instead of being read out of bounds.
    auto at = [](const std::vector<uint8_t> &bytes, size_t offset, size_t count) {
        return offset + count <= bytes.size()
                   ? std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                                          bytes.begin() + static_cast<std::ptrdiff_t>(offset + count))
                   : std::vector<uint8_t>();
    };
    // TQ-217: ten signed 32-bit values, the thresholds first (t low, t
    // high, rh low, rh high).
    {
        using F = Tq217MissionForm;
        Tq217Status held;
        held.r.head.variant = 1;
        Tq217MissionForm form = tq217_form(held);
        type_into(form, {{F::kTempLow, "-40,0"}, {F::kTempHigh, "85,0"}, {F::kHumLow, "0,5"}, {F::kHumHigh, "99,9"}});
        // Commit gives an error or nothing, so false means accepted. It has to come before
        // Settings(), which is read for the committed values.
        ASSERT_FALSE(form.Commit());
        const std::vector<uint8_t> sent = StreamBytes(form.Settings(), marshal_tq217_settings);
        EXPECT_EQ(40u, sent.size());
        // -40,0 is -400, or FFFFFE70, and goes out low byte first as 70 FE FF FF. 85,0 is 850
        // (0352), 0,5 is 5 and 99,9 is 999 (03E7).
        EXPECT_EQ((std::vector<uint8_t>{0x70, 0xFE, 0xFF, 0xFF, 0x52, 0x03, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0xE7,
                                        0x03, 0x00, 0x00}),
                  at(sent, 0, 16));
    }
    // TQ-224: per channel its input flag, its temperature flag, its lower
    // and upper threshold (signed 16 bits): channel 3 from byte 18.
    {
        using A = Tq224AlarmsForm;
        A form(tq224_alarms_t{});
        type_into(form, {{A::k_lower[3], "-200,0"}, {A::k_upper[3], "550,0"}});
        ASSERT_FALSE(form.Commit());
        const std::vector<uint8_t> sent = StreamBytes(form.Alarms(), marshal_tq224_alarms);
        EXPECT_EQ(24u, sent.size());
        // Six bytes per channel put index 3 at byte 18, and its two flags move the thresholds to
        // byte 20. -200,0 is -2000 (F830) and 550,0 is 5500 (157C). All four channels take 24
        // bytes.
        EXPECT_EQ((std::vector<uint8_t>{0x30, 0xF8, 0x7C, 0x15}), at(sent, 20, 4));
    }
    // TQ-414: the record's values in the order of its bytes 4, 6, 0, 2, 8,
    // 10, 12 (humidity's alarms before temperature's).
    {
        using A = Tq414AlarmsForm;
        A form(tq414_alarms_t{});
        type_into(form, {{A::kTempLow, "-200,0"}, {A::kTempHigh, "550,0"}, {A::kHumLow, "0,5"}, {A::kHumHigh, "100,0"},
                         {A::kDehumOffLevel, "45,0"}, {A::kDehumOnLevel, "55,0"}, {A::kPurgeBlockLevel, "90,0"}});
        ASSERT_FALSE(form.Commit());
        // Compares the whole stream, so its length of 14 bytes is checked too. The seven typed
        // numbers differ from each other, so two fields changing places would show: 45,0 is 450
        // (01C2), 55,0 is 550 (0226) and 90,0 is 900 (0384).
        EXPECT_EQ((std::vector<uint8_t>{0x05, 0x00, 0xE8, 0x03, 0x30, 0xF8, 0x7C, 0x15, 0xC2, 0x01, 0x26, 0x02, 0x84,
                                        0x03}),
                  StreamBytes(form.Alarms(), marshal_tq414_alarms));
    }
    // ZO-421V: eight flags, interval and types, the 16-bit serial, then per
    // row (10 bytes from 13) channel A's lower and upper, channel B's
    // lower and upper (signed 16 bits) and the two flags.
    {
        // The two types count differently, so the same -200 degrees becomes -20000 on channel A in
        // hundredths and -2000 on channel B in tenths. Using row 1 on A and row 0 on B also tells
        // rows and channels apart.
        tq421a_alarms_t setup{};
        setup.type_a = 144;
        setup.type_b = 17;
        Tq421aAlarmsForm form(setup);
        const Tq421aAlarmsForm::RowIds a1 = Tq421aAlarmsForm::Ids(0, 1), b0 = Tq421aAlarmsForm::Ids(1, 0);
        type_into(form, {{a1.low, "-200,00"}, {a1.high, "327,67"}, {b0.low, "-200,0"}, {b0.high, "550,0"}});
        ASSERT_FALSE(form.Commit());
        const std::vector<uint8_t> sent = StreamBytes(form.Setup(), marshal_tq421a_alarms);
        // Row 0 starts at 8 + 1 + 2 + 2 = 13. Channel A's pair was not typed and stays zero, and
        // channel B's follows it.
        EXPECT_EQ((std::vector<uint8_t>{0x00, 0x00, 0x00, 0x00, 0x30, 0xF8, 0x7C, 0x15}), at(sent, 13, 8));
        // Row 1 starts ten bytes later, at 23. -20000 is B1E0 and 32767 is 7FFF, and this time
        // channel B's pair is the one left at zero.
        EXPECT_EQ((std::vector<uint8_t>{0xE0, 0xB1, 0xFF, 0x7F, 0x00, 0x00, 0x00, 0x00}), at(sent, 23, 8));
    }
}
