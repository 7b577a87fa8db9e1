// The meter windows' cells out of status records, without a display: the
// value texts under both decimal separators, the rows and their threshold
// alarms, the probe and status lines, the warnings, and the frame's states
// of the panel-mode switch.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "qvxcwin/controls/tests/format_options_helper.h"
#include "qvxcwin/devices/common/tests/form_cells.h"
#include "qvxcwin/devices/meters/MeterViews.h"

namespace {

// The literals are UTF-8. Texts with Polish letters or a degree sign go through here, because a
// plain conversion from char would depend on the locale.
wxString U(const char *text) { return wxString::FromUTF8(text); }

// Returns the first cell of that id, or null. The pointer leads into the vector passed in, so with
// a temporary vector it may be used only within the same expression, as in find(Tq231ViewCells(s,
// k_live), id)->text.
const FormCell *find(const std::vector<FormCell> &cells, int id) {
    for (const FormCell &c : cells)
        if (c.id == id) return &c;
    return nullptr;
}

// A shown display: its text, or "<off>" when disabled.
wxString shown(const std::vector<FormCell> &cells, int id) {
    const FormCell *c = find(cells, id);
    if (c == nullptr) return "<none>";
    return c->enabled ? c->text : wxString("<off>");
}

// A missing cell counts as not alarming. An EXPECT_FALSE on this therefore does not prove that the
// cell exists; CellsFillControlsOfTheirOwnLayout checks ids the other way, from cells to layout.
bool alarm(const std::vector<FormCell> &cells, int id) {
    const FormCell *c = find(cells, id);
    return c != nullptr && c->alarm;
}

// Linked, with nothing pending, blocked or incompatible: the state in which data is shown. Tests
// that need another state copy it or build their own.
const MeterViewState k_live{.communicating = true};

// A text written with the comma, under another separator.
wxString with_separator(char separator, const char *text) {
    // Replaces each comma in the text, so expected texts passed here may use the comma only as a
    // decimal separator.
    wxString t = U(text);
    t.Replace(",", wxString(separator));
    return t;
}

TEST(MeterValueText, ScalesUnderBothSeparators) {
    // The two ways to one decimal differ in the last digit and in the sign. Truncated, 2349 gives
    // 23,4 and -5 gives 0,0 without a minus. Rounded, halves go away from zero: 2345 gives 23,5
    // and -5 gives -0,1, while -4 gives 0,0. At two decimals nothing is lost, and tenths only get
    // their separator.
    struct Case {
        char separator;
        int32_t value;
        MeterScale scale;
        const char *unit, *text;
    } cases[] = {
        {',', -5, MeterScale::kHundredthsTruncated, "°C", "0,0 °C"},
        {',', 2349, MeterScale::kHundredthsTruncated, "°C", "23,4 °C"},
        {',', -5, MeterScale::kHundredths, "°C", "-0,05 °C"},
        {',', 2349, MeterScale::kHundredths, "°C", "23,49 °C"},
        {',', 2345, MeterScale::kHundredths, "°C", "23,45 °C"},
        {',', 553, MeterScale::kTenths, "%", "55,3 %"},
        {',', 2345, MeterScale::kHundredthsRounded, "°C", "23,5 °C"},
        {',', 2344, MeterScale::kHundredthsRounded, "°C", "23,4 °C"},
        {',', -5, MeterScale::kHundredthsRounded, "°C", "-0,1 °C"},
        {',', -4, MeterScale::kHundredthsRounded, "°C", "0,0 °C"},
        {'.', 2345, MeterScale::kHundredths, "°C", "23.45 °C"},
        {'.', -1234, MeterScale::kHundredthsTruncated, "°C", "-12.3 °C"},
        {'.', 553, MeterScale::kTenths, "%", "55.3 %"},
    };
    for (const Case &c : cases) {
        // Must stand before MeterValueText is called, since the separator comes from these options
        // and not from an argument.
        TestFormatOptions options(c.separator);
        EXPECT_EQ(U(c.text), MeterValueText(c.value, c.scale, U(c.unit))) << c.value << " " << c.separator;
    }
}

// An old-firmware TQ-231E with a TQ-233 probe: every row and statistic
// present, alarming on. The record counts thousandths of a degree
// whatever the firmware (the server scales the old one's hundredths).
tq231_status_t tq231() {
    // A zeroed record with the fields below filled in. Tests take a copy and change the one or two
    // fields they are about, so a new value here can move the expected texts of many tests.
    tq231_status_t s{};
    s.version = {.minor = 2, .major = 1, .variant = 'E', .vs = 10, .precision = 0};
    s.body.serial = 345;
    tq231_values_t &v = s.body.values;
    // Thousandths: 23,45 °C. At one decimal the window cuts it to 23,4; rounding would give 23,5,
    // so this value tells the two apart. The difference of 11450 below does the same with 11,4.
    v.t1 = 23450;
    v.t2 = 12000;
    v.t1_t2 = 11450;
    v.rh = 553;
    // ProbesAndHiddenRows clears second_probe alone, so there the T2 and T1-T2 rows have to go off
    // although the t2_present flags stay set.
    v.t2_present1 = v.second_probe = v.t2_present2 = v.t2_present3 = v.t2_present4 = 1;
    v.humidity_kind1 = v.humidity_kind2 = v.rh_read = 1;
    // -50 is -0,05 °C: it reads 0,0 at one decimal and -0,05 at high resolution.
    v.t1_min = -50;
    v.t1_max = 30000;
    v.t1_mean = 20000;
    v.t2_min = 10000;
    v.t2_max = 15000;
    s.body.flags[6] = 1;  // probe connected
    s.body.probe = {.version = 2, .year = 2024, .month = 3, .serial = 77, .present = 1};
    // The temperature limits are thousandths like the values, the humidity limits tenths of a
    // percent: 10000 reads 10,0 °C and 100 reads 10,0 %.
    s.body.alarms = {.active = 1, .t1_lower = 10000, .t2_lower = 0, .t1_t2_lower = 0, .t1_upper = 40000,
                     .t2_upper = 40000, .t1_t2_upper = 40000, .rh_lower = 100, .rh_upper = 900};
    // 59 s is the longest interval shown in seconds alone, and a fill of 553 is 55,3 percent.
    s.body.log_settings = {.interval = 59, .memory_fill = 553, .group = 3, .logging_on = 1, .overwrite = 1, .sound = 0};
    // The panel's own calibration date. It is shown for a built-in probe; with an external one the
    // probe's date, 2024-03, takes its place.
    s.date = {2023, 11};
    return s;
}

TEST(Tq231View, StatusAndRowsUnderBothSeparators) {
    for (char separator : {',', '.'}) {
        TestFormatOptions options(separator);
        // Built after the options are set in each pass, because the cells already hold finished
        // texts.
        const auto cells = Tq231ViewCells(tq231(), k_live);
        auto sep = [separator](const char *text) { return with_separator(separator, text); };
        EXPECT_EQ("TQ-231E 1.2 nr 345", shown(cells, 2397));
        EXPECT_EQ("TQ-233 nr 77", shown(cells, 2416));
        EXPECT_EQ("2024-03", shown(cells, 2425));
        EXPECT_EQ(U("trwa rejestracja"), shown(cells, 2393));
        // Green while logging; StatusLinesWarningsAndClock checks the red of the other state.
        EXPECT_EQ(wxColour(0, 128, 0), find(cells, 2393)->colour);
        EXPECT_EQ(sep("55,3"), shown(cells, 2402));
        EXPECT_EQ("59 s", shown(cells, 2414));
        EXPECT_EQ(U("włączone"), shown(cells, 2410));
        EXPECT_EQ("3", shown(cells, 2412));
        EXPECT_EQ(sep("23,4 °C"), shown(cells, 2399));
        EXPECT_EQ(sep("10,0 °C"), shown(cells, 2400));
        EXPECT_EQ(sep("40,0 °C"), shown(cells, 2401));
        // The minimum of -50 is cut toward zero and loses its sign, so no "-0,0" appears.
        EXPECT_EQ(sep("0,0 °C"), shown(cells, 2418));
        EXPECT_EQ(sep("30,0 °C"), shown(cells, 2420));
        EXPECT_EQ(sep("20,0 °C"), shown(cells, 2422));
        EXPECT_EQ(sep("12,0 °C"), shown(cells, 2388));
        EXPECT_EQ(sep("11,4 °C"), shown(cells, 2394));
        EXPECT_EQ(sep("55,3 %"), shown(cells, 2427));
        EXPECT_EQ(sep("10,0 %"), shown(cells, 2428));
        EXPECT_EQ(sep("90,0 %"), shown(cells, 2429));
        EXPECT_EQ(sep("10,0 °C"), shown(cells, 2419));
        EXPECT_EQ(sep("15,0 °C"), shown(cells, 2421));
        EXPECT_EQ(U("Tryb połączenia: komunikacja z panelem"), find(cells, kMeterModeText)->text);
        EXPECT_TRUE(find(cells, kMeterModeButton)->enabled);
        // flags[6], the connected probe, is set in this record but is no warning; the alert text
        // is made from other flags.
        EXPECT_EQ("", find(cells, k_form_alert)->text);
    }
}

TEST(Tq231View, HighResolutionAndNewFirmware) {
    TestFormatOptions options(',');
    tq231_status_t s = tq231();
    // This flag switches the temperatures to two decimals.
    s.body.flags[7] = 1;
    s.body.values.t1 = -50;
    EXPECT_EQ(U("-0,05 °C"), shown(Tq231ViewCells(s, k_live), 2399));
    // New firmware: thousandths too.
    s.version.vs = 20;
    // At two decimals the value is rounded, 23456 to 23,46, but at one decimal it is cut, to 23,4
    // and not 23,5. The firmware number changes neither.
    s.body.values.t1 = 23456;
    EXPECT_EQ(U("23,46 °C"), shown(Tq231ViewCells(s, k_live), 2399));
    s.body.flags[7] = 0;
    EXPECT_EQ(U("23,4 °C"), shown(Tq231ViewCells(s, k_live), 2399));
}

TEST(Tq231View, ThresholdAlarmsCompareStoredValues) {
    TestFormatOptions options(',');
    // The limits are 10000 and 40000, and a value equal to a limit raises no alarm. 40001 does,
    // although at one decimal it reads 40,0 just like the limit: the stored numbers are compared,
    // not the texts. A faulty T1 silences both of its limits, and with alarming off the limits are
    // not shown at all.
    struct Case {
        int32_t t1;
        uint8_t error, active;
        bool lower, upper, shown;
    } cases[] = {
        {10000, 0, 1, false, false, true}, {9999, 0, 1, true, false, true}, {40001, 0, 1, false, true, true},
        {9999, 1, 1, false, false, true},  {40001, 1, 1, false, false, true}, {9999, 0, 0, false, false, false},
    };
    for (const Case &c : cases) {
        tq231_status_t s = tq231();
        s.body.values.t1 = c.t1;
        s.body.values.t1_invalid = c.error;
        s.body.alarms.active = c.active;
        const auto cells = Tq231ViewCells(s, k_live);
        EXPECT_EQ(c.lower, alarm(cells, 2400)) << c.t1;
        EXPECT_EQ(c.upper, alarm(cells, 2401)) << c.t1;
        // Whether a limit is shown depends on the alarming switch alone; a fault of the value
        // leaves it in view.
        EXPECT_EQ(c.shown, find(cells, 2400)->enabled) << c.t1;
        EXPECT_EQ(c.error != 0, alarm(cells, 2399));
        // Its statistics share the row's fault.
        EXPECT_EQ(c.error != 0, alarm(cells, 2422));
    }
}

TEST(Tq231View, ProbesAndHiddenRows) {
    TestFormatOptions options(',');
    // No second temperature: T2 and T1-T2 go together, whatever t_diff holds.
    tq231_status_t s = tq231();
    // The other presence flags and the stored T2 values stay as they were; this one flag must be
    // enough to take both rows away.
    s.body.values.second_probe = 0;
    auto cells = Tq231ViewCells(s, k_live);
    for (int id : {2388, 2391, 2392, 2394, 2406, 2407}) EXPECT_EQ("<off>", shown(cells, id)) << id;
    EXPECT_FALSE(find(cells, 2405)->enabled);
    EXPECT_FALSE(find(cells, 2409)->enabled);
    EXPECT_TRUE(find(cells, 2408)->enabled);

    // A probe the panel cannot take: no row and no statistic, its date still shown.
    s = tq231();
    // The variant and the probe version have to be changed together: it is the pair that does not
    // fit. All values go off then, T1 and humidity included.
    s.version.variant = 'D';
    s.body.probe.version = 3;
    cells = Tq231ViewCells(s, k_live);
    EXPECT_EQ(U("Niewłaściwa sonda"), shown(cells, 2416));
    EXPECT_EQ("2024-03", shown(cells, 2425));
    for (int id : {2399, 2400, 2418, 2420, 2422, 2388, 2419, 2421, 2394, 2427}) EXPECT_EQ("<off>", shown(cells, id));

    s = tq231();
    // Version 0 has no name to show, yet unlike the unsuitable probe above it leaves the values in
    // place.
    s.body.probe.version = 0;
    cells = Tq231ViewCells(s, k_live);
    EXPECT_EQ("---", shown(cells, 2416));
    EXPECT_EQ(U("23,4 °C"), shown(cells, 2399));

    // A built-in probe shows the panel's calibration.
    s = tq231();
    s.version.variant = 'A';
    // With no probe reported, "Sonda wbudowana" can come only from the panel's variant. The same
    // record with variant 'C' reads as no probe and shows no date.
    s.body.probe.present = 0;
    cells = Tq231ViewCells(s, k_live);
    EXPECT_EQ("Sonda wbudowana", shown(cells, 2416));
    EXPECT_EQ("2023-11", shown(cells, 2425));
    s.version.variant = 'C';
    cells = Tq231ViewCells(s, k_live);
    EXPECT_EQ("Brak sondy", shown(cells, 2416));
    EXPECT_EQ("<off>", shown(cells, 2425));

    s = tq231();
    // Adds a P after the variant letter, so E becomes EP.
    s.version.precision = 1;
    EXPECT_EQ("TQ-231EP 1.2 nr 345", shown(Tq231ViewCells(s, k_live), 2397));
}

TEST(Tq231View, StatusLinesWarningsAndClock) {
    TestFormatOptions options(',');
    // Below 60 s the interval is given in seconds, from there on in minutes with two-digit
    // seconds. Minutes are not carried over into hours: 3600 s stays 60 min 00 s.
    struct Interval {
        uint16_t seconds;
        const char *text;
    } intervals[] = {{59, "59 s"}, {60, "1 min 00 s"}, {3599, "59 min 59 s"}, {3600, "60 min 00 s"}};
    for (const Interval &i : intervals) {
        tq231_status_t s = tq231();
        s.body.log_settings.interval = i.seconds;
        EXPECT_EQ(i.text, shown(Tq231ViewCells(s, k_live), 2414));
    }
    // The caption gives the meter's error as seen from the computer, so the sign turns round: -5
    // means the meter is 5 s ahead and reads +5 s.
    struct Offset {
        int32_t difference;  // computer minus meter
        const char *caption;
    } offsets[] = {{0, "Czas (0 s)"}, {-5, "Czas (+5 s)"}, {2, "Czas (-2 s)"}};
    for (const Offset &o : offsets) {
        tq231_status_t s = tq231();
        s.body.clock.difference = o.difference;
        EXPECT_EQ(o.caption, find(Tq231ViewCells(s, k_live), kMeterClockCaption)->text);
    }

    tq231_status_t s = tq231();
    // Flags 0 to 5 each add one warning, in flag order. The texts bring their own trailing space,
    // which is why the expected string ends with one.
    for (int f = 0; f < 6; ++f) s.body.flags[f] = 1;
    // Logging and overwriting are turned off as well, for the red status and the "wyłączone"
    // checked at the end.
    s.body.log_settings.logging_on = 0;
    s.body.log_settings.overwrite = 0;
    auto cells = Tq231ViewCells(s, k_live);
    EXPECT_EQ(U("Błąd pamięci rejestracji. Błąd układu U6. Niskie napięcie zasilania. Błąd kalibracji panelu. "
                "Błąd kalibracji sondy. Błąd ustawienia zegara. "),
              find(cells, k_form_alert)->text);
    EXPECT_TRUE(alarm(cells, 2396));
    EXPECT_TRUE(alarm(cells, 2432));
    EXPECT_EQ(U("rejestracja wyłączona"), shown(cells, 2393));
    EXPECT_EQ(wxColour(255, 0, 0), find(cells, 2393)->colour);
    EXPECT_EQ(U("wyłączone"), shown(cells, 2410));
}

// The panel-mode switch through its states: communication, charging, a
// change outstanding, no link, an incompatible version.
TEST(MeterViewFrame, PanelModeCycle) {
    TestFormatOptions options(',');
    // charging goes into the record, the rest of the state comes from the window. A pending change
    // disables the button and hides the data, but a charging text stays. An incompatible version
    // hides the data too and leaves the button enabled, so the user can still switch. Without a
    // link even the mode text is disabled.
    struct Case {
        const char *name;
        MeterViewState state;
        uint8_t charging;
        bool button, data;
        const char *mode_text;
        int bold;
        bool mode_enabled;
    } cases[] = {
        {"communication", k_live, 0, true, true, "Tryb połączenia: komunikacja z panelem", 0, true},
        {"charging", k_live, 1, true, false, "Tryb połączenia: ładowanie baterii", 1, true},
        {"pending", {.communicating = true, .pending = true}, 0, false, false, "Tryb połączenia:", 0, true},
        {"pending charging", {.communicating = true, .pending = true}, 1, false, false,
         "Tryb połączenia: ładowanie baterii", 1, true},
        {"no link", {}, 0, false, false, "Tryb połączenia:", 0, false},
        {"incompatible", {.communicating = true, .incompatible = true}, 0, true, false,
         "Tryb połączenia:", 0, true},
    };
    for (const Case &c : cases) {
        tq231_status_t s = tq231();
        s.panel_mode.on = c.charging;
        const auto cells = Tq231ViewCells(s, c.state);
        EXPECT_EQ(c.button, find(cells, kMeterModeButton)->enabled) << c.name;
        EXPECT_EQ(U(c.mode_text), find(cells, kMeterModeText)->text) << c.name;
        EXPECT_EQ(c.bold, find(cells, kMeterModeText)->bold) << c.name;
        EXPECT_EQ(c.mode_enabled, find(cells, kMeterModeText)->enabled) << c.name;
        // A sample from different parts of the window: the name, the logging state, the memory
        // fill, T1 and humidity. They must go on and off together.
        for (int id : {2397, 2393, 2402, 2399, 2427}) EXPECT_EQ(c.data, find(cells, id)->enabled) << c.name << id;
        EXPECT_EQ(c.data, find(cells, 2404)->enabled) << c.name;
        const FormCell *message = find(cells, k_form_message);
        // The message cell is not just disabled in the other states, it is absent, so finding it
        // at all is the test.
        EXPECT_EQ(c.state.incompatible, message != nullptr) << c.name;
    }
    const auto cells = Tq231ViewCells(tq231(), {.communicating = true, .incompatible = true});
    EXPECT_TRUE(find(cells, k_form_message)->text.StartsWith(U("Nieprawidłowa wersja TQ-231.\n")));
    // A zeroed record is enough, since the message follows from the state and not from the data.
    // Only its first line is compared.
    const auto tq241 = Tq241ViewCells(tq241_status_t{}, {.communicating = true, .incompatible = true});
    EXPECT_TRUE(find(tq241, k_form_message)->text.StartsWith(U("Nieprawidłowa wersja TQ-241.\n")));
}

// The TQ-241 counterpart of tq231(), with temperatures in hundredths where that one has
// thousandths, and rounded for display instead of cut.
tq241_status_t tq241() {
    tq241_status_t s{};
    s.version = {.minor = 2, .major = 1, .variant = 'P', .vs = 5};
    s.body.serial = 7;
    tq241_values_t &v = s.body.values;
    // 2345 and 2344 lie on either side of the rounding step and read 23,5 and 23,4. The wet bulb
    // of -5 and the minimum of -4 do the same near zero: -0,1 and 0,0.
    v.t1 = 2345;
    v.t2 = 2344;
    v.t1_t2 = 1;
    v.rh = 553;
    v.dew_point = 1234;
    v.wet_bulb = -5;
    v.t2_dew_point = 1110;
    v.t1_min = -4;
    v.t1_max = 3000;
    v.t1_mean = 2000;
    v.t2_min = 1000;
    v.t2_max = 1500;
    v.rh_min = 300;
    v.rh_max = 700;
    // The minimum and maximum of T2 have flags of their own, apart from t2_present, so a test can
    // take the rows away and keep the statistics.
    v.t2_present = v.t2_min_shown = v.t2_max_shown = v.rh_shown = 1;
    v.t2_dew_point_shown = v.wet_bulb_shown = v.dew_point_shown = 1;
    s.body.flags[TQ241_PROBE_CONNECTED] = 1;
    // Chosen against the values above: T1 at 2345 is over 2000, humidity at 553 over 500, T2 less
    // dew point at 1110 over 1000, and T2 at 2344 stands exactly on its lower limit, which must
    // not alarm.
    s.body.alarms = {.active = 1, .t1_lower = 1000, .t2_lower = 2344, .t1_t2_lower = 0, .t1_upper = 2000,
                     .t2_upper = 4000, .t1_t2_upper = 100, .rh_lower = 100, .rh_upper = 500,
                     .t2_dew_point_lower = 0, .t2_dew_point_upper = 1000};
    s.body.log_settings = {.interval = 3600, .memory_fill = 0, .group = 1, .logging_on = 0, .overwrite = 0, .sound = 0};
    return s;
}

TEST(Tq241View, RowsRoundingAndProbe) {
    for (char separator : {',', '.'}) {
        TestFormatOptions options(separator);
        auto sep = [separator](const char *text) { return with_separator(separator, text); };
        tq241_status_t s = tq241();
        auto cells = Tq241ViewCells(s, k_live);
        EXPECT_EQ("TQ-241P 1.2 nr 7", shown(cells, 2480));
        EXPECT_EQ("Zewn. sonda TQ-242", shown(cells, 2482));
        EXPECT_EQ(sep("23,5 °C"), shown(cells, 2449));
        EXPECT_EQ(sep("23,4 °C"), shown(cells, 2444));
        EXPECT_EQ(sep("0,0 °C"), shown(cells, 2452));
        EXPECT_EQ(sep("-0,1 °C"), shown(cells, 2495));
        EXPECT_EQ(sep("12,3 °C"), shown(cells, 2491));
        EXPECT_EQ(sep("55,3 %"), shown(cells, 2458));
        EXPECT_EQ(sep("30,0 %"), shown(cells, 2485));
        EXPECT_EQ(sep("11,1 °C"), shown(cells, 2487));
        EXPECT_EQ(sep("10,0 °C"), shown(cells, 2489));
        // A full hour stays in minutes here too.
        EXPECT_EQ("60 min 00 s", shown(cells, 2467));
        EXPECT_EQ(U("wyłączone"), shown(cells, 2468));
        // Raw comparisons: T1 above its upper threshold, T2 on its lower
        // one, RH above, T2-Tpr above.
        EXPECT_TRUE(alarm(cells, 2451));
        EXPECT_FALSE(alarm(cells, 2450));
        EXPECT_FALSE(alarm(cells, 2445));
        EXPECT_TRUE(alarm(cells, 2460));
        EXPECT_TRUE(alarm(cells, 2489));

        // High resolution: two decimals, but the dew point, the wet bulb and
        // T2-Tpr stay rounded to one.
        s.body.resolution = 1;
        cells = Tq241ViewCells(s, k_live);
        EXPECT_EQ(sep("23,45 °C"), shown(cells, 2449));
        EXPECT_EQ(sep("12,3 °C"), shown(cells, 2491));
        EXPECT_EQ(sep("11,1 °C"), shown(cells, 2487));
    }
    TestFormatOptions options(',');
    tq241_status_t s = tq241();
    // With variant 'P' this flag alone decides between the external probe and none.
    s.body.flags[TQ241_PROBE_CONNECTED] = 0;
    EXPECT_EQ("Brak zewn. sondy", shown(Tq241ViewCells(s, k_live), 2482));
    for (char panel : {'A', 'H'}) {
        s.version.variant = panel;
        // Set again on purpose: for these two panels the text must say built-in even though an
        // external probe is flagged.
        s.body.flags[TQ241_PROBE_CONNECTED] = 1;
        EXPECT_EQ("Sonda wbudowana", shown(Tq241ViewCells(s, k_live), 2482));
    }

    // T2 absent with its minimum present: the rows go, the minimum stays.
    s = tq241();
    // t2_min_shown is still 1, so the minimum of 1000 remains on display as 10,0.
    s.body.values.t2_present = 0;
    auto cells = Tq241ViewCells(s, k_live);
    for (int id : {2444, 2445, 2446, 2455, 2456, 2457}) EXPECT_EQ("<off>", shown(cells, id)) << id;
    EXPECT_EQ(U("10,0 °C"), shown(cells, 2447));
    // RH absent takes its minimum and maximum along.
    s.body.values.rh_shown = 0;
    cells = Tq241ViewCells(s, k_live);
    for (int id : {2458, 2459, 2460, 2485, 2486}) EXPECT_EQ("<off>", shown(cells, id)) << id;
    // T1 has no presence flag.
    EXPECT_EQ(U("23,5 °C"), shown(cells, 2449));

    // No probe-calibration warning on the TQ-241.
    s = tq241();
    // The same run of warnings as on the TQ-231, less the one about the probe's calibration.
    for (int f = 0; f <= TQ241_CLOCK_ERROR; ++f) s.body.flags[f] = 1;
    EXPECT_EQ(U("Błąd pamięci rejestracji. Błąd układu U6. Niskie napięcie zasilania. Błąd kalibracji panelu. "
                "Błąd ustawienia zegara. "),
              find(Tq241ViewCells(s, k_live), k_form_alert)->text);
}

// A TQ-251 with the TQ-253 flow probe, every channel present, alarming on.
tq251_status_t tq251() {
    tq251_status_t s{};
    s.version = {.minor = 4, .major = 2, .variant = 'A', .vs = 1};
    s.body.serial = 12;
    tq251_values_t &v = s.body.values;
    // The scale depends on the channel: the first is in tenths, the second is the temperature in
    // hundredths, the fifth the pressure in tenths, the sixth has two decimals. So 553 reads 55,3,
    // 10132 reads 1013,2 and 5 reads 0,05.
    const int32_t current[TQ251_CHANNELS] = {553, 2349, 215, 120, 10132, 5, 180};
    for (size_t ch = 0; ch < TQ251_CHANNELS; ++ch) {
        v.current[ch] = current[ch];
        // One unit below the value, and the maximum one above, so a statistic shown in the wrong
        // cell gives a different text: 55,2, 55,3 and 55,4 for the first channel.
        v.min[ch] = current[ch] - 1;
        v.max[ch] = current[ch] + 1;
        v.average[ch] = current[ch];
        v.present[ch] = 1;
        // One raw number for all channels brings out their scales: 234 reads 23,4 as a temperature
        // limit and 2,34 on the sixth channel.
        s.body.alarms.low[ch] = 234;
        s.body.alarms.high[ch] = 300;
    }
    s.body.alarms.active = 1;
    s.body.flags.probe_connected = s.body.flags.probe_type_valid = 1;
    // Two calibration dates that differ, so that swapping the cells 2520 and 2566 would be
    // noticed.
    s.body.probe = {.type = 2, .temperature_calibration = {2024, 5}, .flow_calibration = {2025, 1}, .serial = 9,
                    .present = 1};
    s.body.log_settings.interval = 59;
    s.body.log_settings.memory_fill = 553;
    s.body.log_settings.overwrite = 1;
    s.body.log_settings.group = 3;
    return s;
}

TEST(Tq251View, ChannelsUnderBothSeparators) {
    for (char separator : {',', '.'}) {
        TestFormatOptions options(separator);
        auto sep = [separator](const char *text) { return with_separator(separator, text); };
        tq251_status_t s = tq251();
        auto cells = Tq251ViewCells(s, k_live);
        EXPECT_EQ("TQ-251A 2.4 nr 12", shown(cells, 2517));
        EXPECT_EQ("TQ-253 nr 9", shown(cells, 2519));
        EXPECT_EQ("2024-05", shown(cells, 2520));
        EXPECT_EQ("2025-01", shown(cells, 2566));
        // Texts of this window's values begin with a space, and it is part of what is compared.
        EXPECT_EQ(sep(" 55,3"), shown(cells, 2495));
        EXPECT_EQ(" 59 s", shown(cells, 2496));
        EXPECT_EQ(U(" włączone"), shown(cells, 2497));
        EXPECT_EQ(" 3", shown(cells, 2498));
        EXPECT_TRUE(shown(cells, 2494).StartsWith(" "));
        EXPECT_EQ(sep(" 55,3"), shown(cells, 2503));
        // 2349 is cut to 23,4 here; rounding would give 23,5.
        EXPECT_EQ(sep(" 23,4"), shown(cells, 2500));
        // The temperature's thresholds are tenths whatever the resolution.
        EXPECT_EQ(sep(" 23,4"), shown(cells, 2504));
        EXPECT_EQ(sep(" 30,0"), shown(cells, 2508));
        EXPECT_EQ(sep(" 1013,2"), shown(cells, 2559));
        EXPECT_EQ(sep(" 0,05"), shown(cells, 2545));
        EXPECT_EQ(sep(" 2,34"), shown(cells, 2546));
        // Minimum, average and maximum go with the row.
        EXPECT_EQ(sep(" 55,2"), shown(cells, 2513));
        EXPECT_EQ(sep(" 55,4"), shown(cells, 2515));
        EXPECT_EQ(sep(" 55,3"), shown(cells, 2531));
        // Affects the temperature and its statistics, 23,49 and 23,48 for the minimum, but leaves
        // its limits at one decimal.
        s.body.flags.resolution_001 = 1;
        cells = Tq251ViewCells(s, k_live);
        EXPECT_EQ(sep(" 23,49"), shown(cells, 2500));
        EXPECT_EQ(sep(" 23,48"), shown(cells, 2512));
        EXPECT_EQ(sep(" 23,4"), shown(cells, 2504));
    }
}

TEST(Tq251View, AlarmsFromTheMetersFlagsPerChannel) {
    TestFormatOptions options(',');
    tq251_status_t s = tq251();
    // The first channel gets a fault and both of its alarm flags. The value and its minimum must
    // turn to alarm and the two limits must not.
    s.body.values.error[0] = 1;
    s.body.alarms.low_triggered[0] = s.body.alarms.high_triggered[0] = 1;
    s.body.alarms.low_triggered[1] = 1;
    s.body.alarms.high_triggered[5] = 1;
    auto cells = Tq251ViewCells(s, k_live);
    // A fault on channel 0 mutes its own thresholds only.
    EXPECT_TRUE(alarm(cells, 2503));
    EXPECT_TRUE(alarm(cells, 2513));
    EXPECT_FALSE(alarm(cells, 2507));
    EXPECT_FALSE(alarm(cells, 2511));
    // The second channel still alarms after the fault of the first. On the TQ-246 and TQ-251v2 a
    // fault silences later channels as well, so these checks cannot be copied from one meter to
    // another.
    EXPECT_TRUE(alarm(cells, 2504));
    EXPECT_FALSE(alarm(cells, 2508));
    EXPECT_TRUE(alarm(cells, 2547));
    // The flags decide, not the values: the pressure is far above its limits.
    EXPECT_FALSE(alarm(cells, 2561));
    // Turns the limits off with the triggered flags still set: the switch goes before the flags.
    s.body.alarms.active = 0;
    cells = Tq251ViewCells(s, k_live);
    for (int id : {2507, 2511, 2504, 2508, 2547}) EXPECT_EQ("<off>", shown(cells, id)) << id;
    // Takes away the whole pressure row: value, limits, statistics and the cell 2562.
    s.body.values.present[4] = 0;
    cells = Tq251ViewCells(s, k_live);
    for (int id : {2559, 2560, 2561, 2563, 2564, 2565}) EXPECT_EQ("<off>", shown(cells, id)) << id;
    EXPECT_FALSE(find(cells, 2562)->enabled);
}

TEST(Tq251View, Probes) {
    TestFormatOptions options(',');
    tq251_status_t s = tq251();
    // A probe type without a name gives dashes, as on the TQ-231, but here the values go off with
    // it.
    s.body.probe.type = 5;
    auto cells = Tq251ViewCells(s, k_live);
    EXPECT_EQ("---", shown(cells, 2519));
    for (const int id : {2503, 2500, 2552, 2505, 2559, 2545, 2506, 2513, 2531}) EXPECT_EQ("<off>", shown(cells, id));

    s = tq251();
    // This type has no flow calibration, so its cell is both disabled and emptied; the record
    // still carries the 2025 date, which must not come through.
    s.body.probe.type = 3;
    cells = Tq251ViewCells(s, k_live);
    EXPECT_EQ("TQ-254 nr 9", shown(cells, 2519));
    EXPECT_EQ("<off>", shown(cells, 2566));
    EXPECT_EQ("", find(cells, 2566)->text);

    s = tq251();
    // An invalid type is a matter of this flag, while type itself still says 2. The warning for it
    // comes last in the alert text.
    s.body.flags.probe_type_valid = 0;
    cells = Tq251ViewCells(s, k_live);
    EXPECT_EQ(U("Niewłaściwa sonda"), shown(cells, 2519));
    EXPECT_EQ("<off>", shown(cells, 2520));
    EXPECT_EQ("<off>", shown(cells, 2500));
    EXPECT_TRUE(find(cells, k_form_alert)->text.EndsWith(U("Niewłaściwy typ sondy. ")));

    s = tq251();
    // Having no probe is not a fault: the temperature stays in view, and only what belongs to the
    // probe goes off.
    s.body.probe.present = 0;
    cells = Tq251ViewCells(s, k_live);
    EXPECT_EQ("Brak sondy", shown(cells, 2519));
    EXPECT_EQ("<off>", shown(cells, 2566));
    EXPECT_EQ(U(" 23,4"), shown(cells, 2500));

    s = tq251();
    s.body.flags.memory_error = s.body.flags.pressure_sensor_error = s.body.flags.humidity_sensor_error = 1;
    s.body.flags.clock_error = 1;
    EXPECT_EQ(U("Błąd pamięci rejestracji. Błąd czujnika ciśnienia Błąd czujnika wilgotności Błąd ustawienia "
                "zegara. "),
              find(Tq251ViewCells(s, k_live), k_form_alert)->text);
    // The incompatible message of this window speaks of the device and does not give the model,
    // unlike those of the TQ-231 and TQ-241.
    const auto off = Tq251ViewCells(s, {.communicating = true, .incompatible = true});
    EXPECT_TRUE(find(off, k_form_message)->text.StartsWith(U("Nieprawidłowa wersja urządzenia.\n")));
    EXPECT_FALSE(find(off, 2534)->enabled);
}

}  // namespace

namespace {

// Offset of the ids on the value pages. The same number is used twice in this window: 2579 is the
// battery on the form and P + 2579 is T1 on a page, so leaving out P would test another cell.
constexpr int P = k_tq246_page_ids;

// A TQ-246 with thermometer, barometer and Bluetooth, both probes, every
// channel present, alarming on, at tenths.
tq246_status_t tq246() {
    tq246_status_t s{};
    s.version.serial = 4321;
    // Shown with a point before the last three digits, 12.345, whatever separator is chosen. The
    // three options set below give the letters TPB after the model.
    s.version.firmware = 12345;
    s.version.thermometer = 1;
    s.version.barometer = 1;
    s.version.bluetooth = 1;
    s.version.date2 = {2023, 5};  // pressure
    s.version.date3 = {2022, 3};  // temperature and humidity
    tq246_status_body_t &b = s.body;
    // Values are indexed by channel and then by kind: 0 is the current value, 1 the minimum, 2 the
    // average, 3 the maximum.
    for (uint32_t ch = 0; ch < TQ246_CHANNELS; ++ch) b.values.present[ch] = 1;
    b.values.value[0][0] = 2345;   // T1
    b.values.value[0][1] = -5;     // its minimum
    b.values.value[0][2] = 2000;   // average
    b.values.value[0][3] = 3004;   // maximum
    b.values.value[3][0] = 10132;  // pressure, tenths
    b.values.value[4][0] = 553;    // RH
    b.values.value[5][0] = 1234;   // dew point, hundredths
    b.values.value[14][0] = 5;     // flow, hundredths
    b.alarms.active = 1;
    b.alarms.lower[0] = 2345;  // hundredths, shown rounded
    b.alarms.upper[0] = -1234;
    b.flags[9] = b.flags[10] = 1;  // both probes connected
    // Kind 2 has a name, "Czarna kula". Kind 7 in the second probe has none and is printed as
    // 0x07.
    b.probe1 = {.kind = 2, .serial = 101, .ntc = 0, .year = 2024, .month = 1, .present = 1};
    b.probe2 = {.kind = 7, .serial = 200, .ntc = 0, .year = 2024, .month = 2, .present = 1};
    b.flags[18] = 1;  // alarm history valid
    b.flags[20] = 1;  // battery valid
    // The battery's level is flags[19] and its validity flags[20], so a level of 0 is a reading of
    // its own and not a missing one.
    b.flags[19] = 80;
    b.log_settings.interval = 3600;
    b.log_settings.memory_fill = 553;
    b.log_settings.group = 2;
    b.log_settings.logging_on = 1;
    b.log_settings.overwrite = 1;
    s.panel_mode = {0, 3};
    return s;
}

TEST(Tq246View, PagesAndStatusUnderBothSeparators) {
    // Each row names one cell, its separator and its text. Both limits are rounded like the value:
    // 2345 gives 23,5 and -1234 gives -12,3. The maximum of 3004 reads 30,0.
    const struct {
        char separator;
        int id;
        const char *text;
    } cases[] = {
        // A: values at tenths rounded, thresholds rounded.
        {',', P + 2579, "23,5 "}, {',', P + 2582, "-0,1 "}, {',', P + 2584, "20,0 "}, {',', P + 2583, "30,0 "},
        {',', P + 2580, "23,5 "}, {',', P + 2581, "-12,3 "},
        // C: tenths; B: hundredths rounded; D: two decimals.
        {',', P + 2607, "1013,2 "}, {',', P + 2597, "55,3 "}, {',', P + 2624, "12,3 "}, {',', P + 2707, "0,05 "},
        {'.', P + 2579, "23.5 "}, {'.', P + 2607, "1013.2 "}, {'.', P + 2707, "0.05 "},
        // The form: type with its options, calibrations, probes, status.
        {',', 2576, "TQ-246TPB 12.345 nr 4321"}, {',', 2580, "2022-03"}, {',', 2581, "2023-05"},
        {',', 2578, "Czarna kula nr 101"}, {',', 2701, "2024-01"}, {',', 2705, "0x07 nr 200"},
        {',', 2571, "55,3"}, {',', 2572, "60 min 00 s"}, {',', 2573, "włączone"}, {',', 2574, "2"},
        {',', 2619, "trwa rejestracja"}, {',', 2622, "brak"}, {',', 2579, "80"},
    };
    for (const auto &c : cases) {
        // The cells are built anew for each row, after its separator is set.
        TestFormatOptions options(c.separator);
        const std::vector<FormCell> cells = Tq246ViewCells(tq246(), k_live);
        EXPECT_EQ(U(c.text), shown(cells, c.id)) << c.id << " " << c.separator;
    }
}

TEST(Tq246View, HighResolutionKeepsThresholdsAtOneDecimal) {
    TestFormatOptions options(',');
    tq246_status_t s = tq246();
    // T1 and its minimum gain a decimal, while the limit stays at 23,5 although it is stored in
    // hundredths like the value.
    s.body.settings.resolution = 1;
    const std::vector<FormCell> cells = Tq246ViewCells(s, k_live);
    EXPECT_EQ(U("23,45 "), shown(cells, P + 2579));
    EXPECT_EQ(U("-0,05 "), shown(cells, P + 2582));
    EXPECT_EQ(U("23,5 "), shown(cells, P + 2580));
    EXPECT_EQ(U("12,3 "), shown(cells, P + 2624));  // B stays rounded
    EXPECT_EQ(U("0,05 "), shown(cells, P + 2707));  // D whatever the resolution
}

TEST(Tq246View, AFaultMutesTheThresholdAlarmsOfLaterChannelsOfItsPage) {
    tq246_status_t s = tq246();
    // Set for all channels, so that it is the faults below that tell the silenced limits from the
    // others. No separator is set in this test, because it reads alarm marks and "<off>" but no
    // numbers.
    for (uint32_t ch = 0; ch < TQ246_CHANNELS; ++ch) s.body.alarms.enable[ch] = 1;
    // Two faults on different pages: the silencing must run on in channel order within a page and
    // stop at its end.
    s.body.values.error[4] = 1;  // RH fault
    s.body.values.error[7] = 1;  // natural wet bulb fault (the other page)
    const std::vector<FormCell> cells = Tq246ViewCells(s, k_live);
    // Before RH in channel order: the pressure (3) and T1 keep their alarms,
    // although the pressure row stands below RH.
    EXPECT_TRUE(alarm(cells, P + 2580));
    EXPECT_TRUE(alarm(cells, P + 2616));
    // RH and every later channel of its page are muted.
    for (int id : {2598, 2625, 2632, 2639, 2653, 2646}) EXPECT_FALSE(alarm(cells, P + id)) << id;
    EXPECT_TRUE(alarm(cells, P + 2597));  // the fault itself
    EXPECT_TRUE(alarm(cells, P + 2600));  // and its statistics
    // The other page: channel 7 mutes 8 to 10, not the first page.
    for (int id : {2660, 2667, 2674, 2681}) EXPECT_FALSE(alarm(cells, P + id)) << id;
    // Alarming off: every threshold display is off, values still shown.
    s.body.alarms.active = 0;
    const std::vector<FormCell> off = Tq246ViewCells(s, k_live);
    for (int id : {2580, 2581, 2616, 2660}) EXPECT_EQ("<off>", shown(off, P + id)) << id;
    // The switch concerns the limits alone; T1 itself is still shown.
    EXPECT_NE("<off>", shown(off, P + 2579));
}

TEST(Tq246View, AbsentChannelsProbesBatteryAndHistory) {
    tq246_status_t s = tq246();
    s.body.values.present[2] = 0;   // T3
    s.body.flags[9] = 1;
    // Connected but without valid data counts as not there: the probe's name cell goes off. T3 has
    // flags of its own and is not affected.
    s.body.probe1.present = 0;      // T2 connected, not valid
    s.body.flags[18] = 0;           // no alarm history
    // The level drops to 0 while flags[20] still says it is valid, so the cell shows "0" as an
    // alarm. Clearing that flag at the end disables it instead.
    s.body.flags[19] = 0;           // an empty battery
    s.version.thermometer = 0;
    const std::vector<FormCell> cells = Tq246ViewCells(s, k_live);
    for (int id : {2591, 2592, 2593, 2594, 2595, 2596}) EXPECT_EQ("<off>", shown(cells, P + id)) << id;
    EXPECT_FALSE(find(cells, P + 2614)->enabled);  // caption
    EXPECT_FALSE(find(cells, P + 2689)->enabled);  // unit
    EXPECT_FALSE(find(cells, 2710)->enabled);
    EXPECT_FALSE(find(cells, 2578)->enabled);
    EXPECT_TRUE(find(cells, 2702)->enabled);  // T3 by its own flags
    EXPECT_FALSE(find(cells, 2719)->enabled);
    EXPECT_FALSE(find(cells, 2622)->enabled);
    // Disabled without losing its text: keep_text marks cells that are greyed but not blanked.
    EXPECT_TRUE(find(cells, 2622)->keep_text);
    EXPECT_EQ("0", shown(cells, 2579));
    EXPECT_TRUE(alarm(cells, 2579));
    EXPECT_FALSE(find(cells, 2931)->enabled);
    // Empty but enabled, since a disabled cell would give "<off>" here. With no thermometer there
    // is no date to show.
    EXPECT_EQ("", shown(cells, 2580));
    s.body.flags[20] = 0;
    EXPECT_FALSE(find(Tq246ViewCells(s, k_live), 2579)->enabled);
}

TEST(Tq246View, OverBluetoothTheSwitchStaysOffWithTheDataShown) {
    tq246_status_t s = tq246();
    MeterViewState state = k_live;
    // Blocks the switch and nothing else; unlike a pending change it leaves the data in view.
    state.mode_blocked = true;
    std::vector<FormCell> cells = Tq246ViewCells(s, state);
    EXPECT_FALSE(find(cells, kMeterModeButton)->enabled);
    EXPECT_NE("<off>", shown(cells, P + 2579));
    // Charging: no data; the pages are cleared.
    s.panel_mode.on = 1;
    // Back to the plain live state on purpose, so the button is enabled again and the missing data
    // is due to charging alone.
    cells = Tq246ViewCells(s, k_live);
    EXPECT_TRUE(find(cells, kMeterModeButton)->enabled);
    for (int id : {2579, 2707, 2659}) EXPECT_EQ("<off>", shown(cells, P + id)) << id;
    // The form's own cells, without the offset. 2579 appears in both loops and means a different
    // cell in each.
    for (int id : {2576, 2578, 2622, 2579, 2571}) EXPECT_EQ("<off>", shown(cells, id)) << id;
    EXPECT_EQ(U("Tryb połączenia: ładowanie baterii"), find(cells, kMeterModeText)->text);
}

TEST(Tq246View, WarningsInTheirOrder) {
    tq246_status_t s = tq246();
    // The flags are raised in falling order, 12, 5, 1, while the text must come out by flag
    // number: pressure sensor, clock, T3.
    s.body.flags[12] = 1;  // T3 non-standard
    s.body.flags[5] = 1;   // clock
    s.body.flags[1] = 1;   // pressure sensor
    const std::vector<FormCell> cells = Tq246ViewCells(s, k_live);
    EXPECT_EQ(U("Błąd czujnika ciśnienia Błąd ustawienia zegara. Nietypowa sonda T3 "), find(cells, k_form_alert)->text);
    EXPECT_TRUE(alarm(cells, 2570));
}

// A TQ-251v2 with a TQ-253 'K' probe, every channel present, alarming on.
tq251v2_status_t tq251v2() {
    tq251v2_status_t s{};
    s.version.serial = 77;
    // Read as 2.005, in a cell of its own and not next to the model as on the TQ-246.
    s.version.firmware = 2005;
    s.version.bluetooth = 1;
    s.version.year2 = 2023;
    s.version.month2 = 5;
    tq251v2_status_body_t &b = s.body;
    for (uint32_t ch = 0; ch < TQ251V2_CHANNELS; ++ch) b.values.present[ch] = 1;
    // Scales by channel: 0 and 7 are tenths, 1, 5 and 10 hundredths, 9 whole numbers. So 10132
    // reads 1013,2, 1204 reads 120,4, 1999 rounds to 20,0 and -12 stays as it is.
    b.values.current[0] = 10132;
    b.values.current[1] = 2345;
    b.values.current[7] = 1204;
    b.values.current[9] = -12;
    b.values.current[10] = 1999;
    b.values.current[5] = 1234;
    b.alarms.active = 1;
    // Limits need not share the scale of their value. 205 is 20,5 for the temperature, whose value
    // is in hundredths, while 2345 on channel 10 is in hundredths and reads 23,5.
    b.alarms.low[1] = 205;    // tenths
    b.alarms.low[10] = 2345;  // hundredths, by the resolution
    b.alarms.low[9] = -100;
    b.flags.flag[TQ251V2_PROBE_CONNECTED] = 1;
    b.probe = {.serial = 9, .type = 2, .subversion = 'K', .temperature_year = 2024, .temperature_month = 1,
               .speed_year = 2024, .speed_month = 6, .present = 1};
    b.flags.status = 55;
    return s;
}

TEST(Tq251v2View, GridAndStatusUnderBothSeparators) {
    // Ids belong to a window: 2517 is a measured value here and the device's name on the TQ-251.
    const struct {
        char separator;
        int id;
        const char *text;
    } cases[] = {
        {',', 2559, "1013,2 "}, {',', 2500, "23,5 "}, {',', 2504, "20,5 "}, {',', 2517, "120,4 "},
        {',', 2521, "-12"},     {',', 2522, "-100"},  {',', 2523, "20,0 "}, {',', 2524, "23,5 "},
        {',', 2505, "12,3 "},   {'.', 2559, "1013.2 "}, {'.', 2517, "120.4 "}, {'.', 2521, "-12"},
        {',', 2731, "TQ-251B nr 77"}, {',', 2736, "2.005"}, {',', 2747, "2023-05"},
        {',', 2733, "TQ-253K nr 9"}, {',', 2734, "2024-01"}, {',', 2735, "2024-06"},
        {',', 2730, "brak"}, {',', 2729, "55"},
    };
    for (const auto &c : cases) {
        TestFormatOptions options(c.separator);
        EXPECT_EQ(U(c.text), shown(Tq251v2ViewCells(tq251v2(), k_live), c.id)) << c.id << " " << c.separator;
    }
    // At hundredths the apparent temperature's thresholds follow, the
    // temperature's stay tenths.
    TestFormatOptions options(',');
    tq251v2_status_t s = tq251v2();
    // The value and the limit of channel 10 hold 2345 in hundredths and can show 23,45. The
    // temperature's limit is stored in tenths and has no second decimal to show.
    s.body.settings.resolution = 1;
    const std::vector<FormCell> fine = Tq251v2ViewCells(s, k_live);
    EXPECT_EQ(U("23,45 "), shown(fine, 2500));
    EXPECT_EQ(U("20,5 "), shown(fine, 2504));
    EXPECT_EQ(U("23,45 "), shown(fine, 2524));
}

TEST(Tq251v2View, ProbesAndTheAlarmHistory) {
    tq251v2_status_t s = tq251v2();
    s.body.probe.type = 1;
    // A blank stands for no sub-version, so the name is followed directly by "nr".
    s.body.probe.subversion = ' ';
    s.body.flags.flag[TQ251V2_ALARM_OCCURRED] = 1;
    std::vector<FormCell> cells = Tq251v2ViewCells(s, k_live);
    EXPECT_EQ("TQ-252 nr 9", shown(cells, 2733));
    // Bytes that are no sub-version print nothing rather than a glyph.
    for (uint8_t stray : {uint8_t{0}, uint8_t{2}, uint8_t{'k'}, uint8_t{0xFF}}) {
        // A lower-case 'k' is rejected as well, although 'K' is valid. 'W' below shows that a
        // proper letter is still printed.
        s.body.probe.subversion = stray;
        EXPECT_EQ("TQ-252 nr 9", shown(Tq251v2ViewCells(s, k_live), 2733)) << int{stray};
    }
    s.body.probe.subversion = 'W';
    EXPECT_EQ("TQ-252W nr 9", shown(Tq251v2ViewCells(s, k_live), 2733));
    s.body.probe.subversion = ' ';
    // Still the cells built before the loop. This probe has no speed calibration, so the date of
    // 2024-06 in the record stays hidden.
    EXPECT_EQ("<off>", shown(cells, 2735));
    EXPECT_FALSE(find(cells, 2778)->enabled);
    EXPECT_EQ(U("wystąpił alarm"), shown(cells, 2730));
    EXPECT_EQ(wxColour(255, 0, 0), find(cells, 2730)->colour);
    s.body.probe.present = 0;
    cells = Tq251v2ViewCells(s, k_live);
    for (int id : {2777, 2776, 2778, 2733}) EXPECT_FALSE(find(cells, id)->enabled) << id;
    // A fault mutes the threshold alarms of its channel and the later ones.
    s = tq251v2();
    for (uint32_t ch = 0; ch < TQ251V2_CHANNELS; ++ch) s.body.alarms.low_triggered[ch] = 1;
    // Limits of earlier channels keep their alarms and later ones lose them, in channel order as
    // on a page of the TQ-246.
    s.body.values.error[3] = 1;
    cells = Tq251v2ViewCells(s, k_live);
    EXPECT_TRUE(alarm(cells, 2560));
    EXPECT_TRUE(alarm(cells, 2525));
    for (int id : {2546, 2507, 2524}) EXPECT_FALSE(alarm(cells, id)) << id;
}

}  // namespace

// Greying or hiding a row never blanks its caption.
TEST(MeterViews, CaptionsKeepTheirText) {
    // Live, no link, a pending change and an incompatible version: the ways in which a window
    // comes to grey its rows.
    const MeterViewState states[] = {k_live, {}, {.communicating = true, .pending = true},
                                     {.communicating = true, .incompatible = true}};
    for (const MeterViewState &state : states) {
        ExpectCaptionsKept(k_tq231_view.layout, Tq231ViewCells(tq231(), state));
        // Zeroed records mark the channels as absent, so from here on rows hidden for lack of data
        // are covered too, even in the live state.
        ExpectCaptionsKept(k_tq241_view.layout, Tq241ViewCells(tq241_status_t{}, state));
        ExpectCaptionsKept(k_tq251_view.layout, Tq251ViewCells(tq251_status_t{}, state));
        ExpectCaptionsKept(k_tq246_view.layout, Tq246ViewCells(tq246_status_t{}, state));
        ExpectCaptionsKept(k_tq251v2_view.layout, Tq251v2ViewCells(tq251v2_status_t{}, state));
    }
}

// Every number the Status windows show follows the options' separator.
TEST(MeterViews, NumbersFollowTheOptionsSeparator) {
    TestFormatOptions options(',', 0);
    // Returns the texts that still have a decimal point. Comparing with an empty list makes a
    // failure print them.
    EXPECT_EQ(std::vector<std::string>{}, PointDecimals([] { return Tq231ViewCells(tq231(), k_live); }));
    EXPECT_EQ(std::vector<std::string>{}, PointDecimals([] { return Tq241ViewCells(tq241(), k_live); }));
    EXPECT_EQ(std::vector<std::string>{}, PointDecimals([] { return Tq251ViewCells(tq251(), k_live); }));
    EXPECT_EQ(std::vector<std::string>{}, PointDecimals([] { return Tq246ViewCells(tq246(), k_live); }));
    // The firmware reads 2.005 under either separator, so its cell is exempt.
    EXPECT_EQ(std::vector<std::string>{}, PointDecimals([] { return Tq251v2ViewCells(tq251v2(), k_live); }, {2736}));  // 2736: firmware
}

// Statistics never reset (a zero time) show no reset time, not 1970.
TEST(MeterViews, AResetTimeNeverSetShowsNoValue) {
    TestFormatOptions options(',', 2);
    tq231_status_t t = tq231();
    tq241_status_t p = tq241();
    // Zero stands for never reset. The other time is midnight UTC on 1 January 2026.
    for (int32_t when : {0, 1767225600}) {
        SCOPED_TRACE(when);
        t.body.values.reset_time = when;
        p.body.values.reset_time = when;
        const wxString t_text = ShownCell(Tq231ViewCells(t, k_live), 2432)->text;
        const wxString p_text = ShownCell(Tq241ViewCells(p, k_live), 2470)->text;
        // A blank cell may still hold spaces, so they are stripped before the text is called
        // empty.
        EXPECT_EQ(when == 0, t_text.Strip(wxString::both).empty()) << t_text;
        EXPECT_EQ(when == 0, p_text.Strip(wxString::both).empty()) << p_text;
        EXPECT_EQ(when != 0, t_text.Contains("2026.01.01")) << t_text;
    }
}

// Each window's controls have ids of their own, and every cell its
// function fills (data shown or not) is a control of the window's layout:
// the layouts and the cell functions name the same controls.
TEST(MeterViews, CellsFillControlsOfTheirOwnLayout) {
    // The layout is held by reference and the cells come from lambdas without captures, which
    // convert to plain function pointers. Each one ties a window to its filled record.
    struct Window {
        const char *name;
        const FormWindow &window;
        std::vector<FormCell> (*cells)(const MeterViewState &);
    } windows[] = {
        {"TQ-231", k_tq231_view, [](const MeterViewState &s) { return Tq231ViewCells(tq231(), s); }},
        {"TQ-241", k_tq241_view, [](const MeterViewState &s) { return Tq241ViewCells(tq241(), s); }},
        {"TQ-251", k_tq251_view, [](const MeterViewState &s) { return Tq251ViewCells(tq251(), s); }},
        {"TQ-246", k_tq246_view, [](const MeterViewState &s) { return Tq246ViewCells(tq246(), s); }},
        {"TQ-251v2", k_tq251v2_view, [](const MeterViewState &s) { return Tq251v2ViewCells(tq251v2(), s); }},
    };
    // Data shown, no link and incompatible; the last adds the message cell, which the others lack.
    const MeterViewState states[] = {k_live, {}, {.communicating = true, .incompatible = true}};
    for (const Window &w : windows) {
        SCOPED_TRACE(w.name);
        // A new set for each window, since different windows may use the same number.
        std::set<int> ids;
        for (const FormItem &item : w.window.layout) {
            // Items without an id of their own share wxID_ANY and may repeat; no cell can address
            // them.
            if (item.id != wxID_ANY) {
                // insert reports false for an id already in the set, which means two controls of
                // one window would answer to it.
                EXPECT_TRUE(ids.insert(item.id).second) << "twice: " << item.id;
            }
        }
        for (const MeterViewState &state : states) {
            for (const FormCell &cell : w.cells(state)) {
                // Cells with a negative id are not looked up among the layout's controls.
                if (cell.id >= 0) {
                    EXPECT_EQ(1u, ids.count(cell.id)) << "no control: " << cell.id;
                }
            }
        }
    }
}
