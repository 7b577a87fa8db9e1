// The meters' panel and probe service settings without a window: what
// each model's form shows, which inputs it refuses with which message (in
// the order OK checks them), and the record it gives back.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "qvxcwin/devices/meters/MeterService.h"
#include "qvxcwin/devices/meters/tests/meter_alarms_test_util.h"
#include "qvxcwin/testing/ManualClock.h"

namespace {

// The expected texts hold Polish letters as UTF-8 literals; FromUTF8 decodes them the same way
// under every locale, where a plain conversion from char would follow the current one.
wxString U(const char *text) { return wxString::FromUTF8(text); }

// OK on the form: its checks, then its commit; the message of a refusal,
// empty when it passed.
wxString Ok(MeterServiceForm &form) {
    // Commit runs only when Validate found nothing, so after a refusal by Validate the caller can
    // still expect the record it put in.
    std::optional<FormError> error = form.Validate();
    if (!error) error = form.Commit();
    return error ? error->Text() : wxString();
}

// A record that passes every check as it stands, so a test that edits one field gets a message
// about that field alone. The correction is negative to show that the sign survives, and the
// firmware numbers are nonzero so that their clearing can be seen.
tq241_service_settings_t tq241_settings() {
    return {.version = {.minor = 7, .major = 3, .variant = 'H', .vs = 12}, .date = {2015, 6}, .serial = 812,
            .clock_correction = -12};
}

// These texts are compared whole with what the form returns, so a change of wording in the form
// has to be made here too.
const char *const k_year = "Należy podać właściwy rok dla panelu";
const char *const k_month = "Należy podać właściwy miesiąc dla panelu";
const char *const k_serial = "Należy podać właściwy numer seryjny panelu";
const char *const k_shift = "Należy podać przesunięcie zegara z zakresu <-256; 255>";
// The TQ-246 uses this one message twice: for the panel's curve (field 2663) and for the probe's
// NTC characteristic (field 2304).
const char *const k_curve = "Należy podać charakterystykę z zakresu <0; 255>";

}  // namespace

// Reads the fields straight after construction, with no OK in between, so it covers only the way
// from record to form.
TEST(MeterPanelServiceForm, ShowsTheRecordAsItCame) {
    MeterServiceForm form(k_tq241_panel_service, RecordBytes(tq241_settings()));
    EXPECT_EQ("812", form.Text(2303));
    EXPECT_EQ("2015", form.Text(2422));
    EXPECT_EQ("6", form.Text(2423));
    EXPECT_EQ("-12", form.Text(2304));
    // The value is the zero-based position of the chosen radio button: 'H' gives 1 here, and the
    // order test below stores 'P' for 2.
    EXPECT_EQ(1, form.Value(2418));  // 'H'
}

// Every range is tested on the whole number typed, before it is narrowed
// into its field; a text that is not a number is refused.
TEST(MeterPanelServiceForm, RangesAndTheirMessages) {
    // Several refused numbers would look valid once narrowed: 67536 is 65536 + 2000 and would
    // become the year 2000, 257 would become month 1 in a byte, and 65541 would become the serial
    // number 5. The limits themselves are accepted, and so are spaces around a number (" 77 "
    // stores 77). In refused rows the last column is only a filler that is not compared.
    const struct {
        int field;
        const char *text;
        const char *message;  // null: accepted
        int64_t stored;
    } cases[] = {
        {2422, "2000", nullptr, 2000}, {2422, "2064", nullptr, 2064}, {2422, "1999", k_year, 0},
        {2422, "2065", k_year, 0},     {2422, "67536", k_year, 0},   {2422, "", k_year, 0},
        {2423, "1", nullptr, 1},       {2423, "12", nullptr, 12},    {2423, "0", k_month, 0},
        {2423, "13", k_month, 0},      {2423, "257", k_month, 0},    {2303, "0", nullptr, 0},
        {2303, "9999", nullptr, 9999}, {2303, "10000", k_serial, 0}, {2303, "65541", k_serial, 0},
        {2303, "12a", k_serial, 0},    {2303, " 77 ", nullptr, 77},  {2304, "-256", nullptr, -256},
        {2304, "255", nullptr, 255},   {2304, "-257", k_shift, 0},   {2304, "256", k_shift, 0},
        {2304, "1,5", k_shift, 0},
    };
    for (const auto &c : cases) {
        // Each row gets a new form on a valid record, so one row's text cannot cause or hide the
        // message of the next.
        MeterServiceForm form(k_tq241_panel_service, RecordBytes(tq241_settings()));
        form.SetText(c.field, U(c.text));
        EXPECT_EQ(c.message != nullptr ? U(c.message) : wxString(), Ok(form)) << c.field << " " << c.text;
        // The whole record is compared, not just the edited field, so a form that had stored some
        // fields before it refused would fail here.
        if (c.message != nullptr) {
            // A refusal keeps the record as it came.
            EXPECT_EQ(RecordBytes(tq241_settings()), form.Record()) << c.field << " " << c.text;
            continue;
        }
        const auto s = RecordOf<tq241_service_settings_t>(form);
        // Picks the record's field behind the control id, widened to one type for the comparison.
        // The last branch takes any other id as the clock correction, so rows for a new field need
        // a branch of their own.
        const int64_t stored = c.field == 2422   ? s.date.year
                               : c.field == 2423 ? s.date.month
                               : c.field == 2303 ? s.serial
                                                 : s.clock_correction;
        EXPECT_EQ(c.stored, stored) << c.field << " " << c.text;
    }
}

// All five entries are wrong at the start. Each pass expects the message of the first one still
// wrong and then repairs only that one, so the sequence of messages proves the order of the
// checks.
TEST(MeterPanelServiceForm, TheChecksComeInTheirOrder) {
    MeterServiceForm form(k_tq241_panel_service, RecordBytes(tq241_settings()));
    // -1 means that no radio button of the group is chosen.
    form.SetValue(2418, -1);
    form.SetText(2422, "1");
    form.SetText(2423, "0");
    form.SetText(2303, "-1");
    form.SetText(2304, "999");
    // This list and the fixes below run in parallel: the fix at index i has to cure the message at
    // index i, otherwise the next pass sees the same message again.
    const char *const order[] = {"Należy wybrać typ panelu", k_year, k_month, k_serial, k_shift};
    const std::pair<int, const char *> fixes[] = {{2418, "2"}, {2422, "2020"}, {2423, "5"}, {2303, "1"}, {2304, "3"}};
    for (size_t i = 0; i < std::size(order); ++i) {
        EXPECT_EQ(U(order[i]), Ok(form)) << i;
        // The panel type is a radio group and is set by number; the "2" beside it in the table
        // only fills the text column.
        if (fixes[i].first == 2418) {
            form.SetValue(2418, 2);
        } else {
            form.SetText(fixes[i].first, fixes[i].second);
        }
    }
    // The fifth fix was made at the end of the loop, so this is the first OK with nothing left to
    // refuse.
    EXPECT_EQ(wxString(), Ok(form));
    const auto s = RecordOf<tq241_service_settings_t>(form);
    EXPECT_EQ('P', s.version.variant);
    EXPECT_EQ(2020, s.date.year);
    EXPECT_EQ(5, s.date.month);
    EXPECT_EQ(1, s.serial);
    EXPECT_EQ(3, s.clock_correction);
}

// The firmware bytes go back as 0 whatever the meter reported; the
// revision goes back as it came.
TEST(MeterPanelServiceForm, TheFirmwareGoesAsZero) {
    // Both tables are run on the same record type, so the rule is checked for the TQ-241 and the
    // TQ-251 alike.
    for (const MeterServiceTable *table : {&k_tq241_panel_service, &k_tq251_panel_service}) {
        MeterServiceForm form(*table, RecordBytes(tq241_settings()));
        // Nothing was edited: an OK on an untouched form is enough to turn firmware 3.7 into 0.0,
        // so the record sent differs from the one read.
        ASSERT_EQ(wxString(), Ok(form));
        const auto s = RecordOf<tq241_service_settings_t>(form);
        EXPECT_EQ(0, s.version.minor);
        EXPECT_EQ(0, s.version.major);
        EXPECT_EQ(12, s.version.vs);
        EXPECT_EQ('H', s.version.variant);
    }
}

// TQ-231: from revision 20 the letters 'A' and 'D' and the precision mark;
// below it 'A', 'C', 'E' with the mark as it came.
TEST(MeterPanelServiceForm, TheTq231sLettersByRevision) {
    // In the first row 'C' has no radio button from revision 20 on, so nothing is selected and OK
    // refuses; choosing button 1 with the mark set then stores 'D' and 1. In the third row 'E' is
    // button 2 of the older table; button 1 stores 'C', and the mark stays 1 although the box was
    // set to 0.
    const struct {
        const MeterServiceTable &table;
        char letter;
        uint8_t precision;
        long shown;         // the radio the letter selects, -1 none
        long chosen;        // the radio then chosen
        long mark;          // the precision box then
        char stored_letter;
        uint8_t stored_precision;
    } cases[] = {
        {k_tq231r20_panel_service, 'C', 0, -1, 1, 1, 'D', 1},
        {k_tq231r20_panel_service, 'D', 1, 1, 0, 0, 'A', 0},
        {k_tq231_panel_service, 'E', 1, 2, 1, 0, 'C', 1},
        {k_tq231_panel_service, 'D', 0, -1, 2, 1, 'E', 0},
    };
    for (const auto &c : cases) {
        // The revision is 20 even in the rows for older panels: the letters follow the table
        // handed to the form, not this byte.
        tq231_service_settings_t in{.version = {.minor = 1, .major = 2, .variant = c.letter, .vs = 20,
                                                .precision = c.precision},
                                    .date = {2020, 1}, .serial = 5, .clock_correction = 0};
        MeterServiceForm form(c.table, RecordBytes(in));
        EXPECT_EQ(c.shown, form.Value(2418)) << c.letter;
        // An unknown letter is not replaced by a default; the user has to choose. The same form is
        // then used further, so a refusal must leave it usable.
        if (c.shown < 0) {
            EXPECT_EQ(U("Należy wybrać typ panelu"), Ok(form)) << c.letter;
        }
        form.SetValue(2418, c.chosen);
        // Set for both tables on purpose. With the older one the value must not reach the record,
        // which the stored precision below confirms.
        form.SetValue(2489, c.mark);
        ASSERT_EQ(wxString(), Ok(form)) << c.letter;
        const auto out = RecordOf<tq231_service_settings_t>(form);
        EXPECT_EQ(c.stored_letter, out.version.variant) << c.letter;
        EXPECT_EQ(c.stored_precision, out.version.precision) << c.letter;
        EXPECT_EQ(0, out.version.minor + out.version.major);
        EXPECT_EQ(20, out.version.vs);
    }
}

TEST(MeterPanelServiceForm, TheTq246sOptionsAndCurve) {
    tq246_service_settings_t in{};
    // The three dates and the numbers all differ, so a field written to the wrong place shows up
    // in the comparisons below.
    in.version = {.serial = 4321, .panel_calibration = {2019, 3}, .date2 = {2018, 2}, .date3 = {2017, 1},
                  .model = 246, .barometer = 1, .thermometer = 1, .hygrometer = 1, .bluetooth = 0,
                  .humidity_characteristic = 3, .further = 0xBEEF, .firmware = 12345};
    in.clock_correction = 7;
    const char *const alone = "Opcja Bluetooth nie może wystąpić samodzielnie";
    const char *const implies = "Zaznaczenie higrometru implikuje zaznaczenie termometru";
    // The flags stand for thermometer, hygrometer, barometer and Bluetooth, in that order.
    // Bluetooth needs company: with the thermometer or the barometer it passes, by itself it is
    // refused. The hygrometer needs the thermometer, and hygrometer with Bluetooth gets the
    // hygrometer's message. No option at all is accepted.
    const struct {
        bool t, h, p, b;
        const char *message;
    } cases[] = {
        {true, false, false, true, nullptr}, {false, false, true, true, nullptr}, {false, false, false, true, alone},
        {false, true, false, false, implies}, {false, true, false, true, implies}, {true, true, true, true, nullptr},
        {false, false, false, false, nullptr},
    };
    for (const auto &c : cases) {
        MeterServiceForm form(k_tq246_panel_service, RecordBytes(in));
        EXPECT_EQ(1, form.Value(2319));
        EXPECT_EQ(0, form.Value(2320));
        EXPECT_EQ("3", form.Text(2663));
        // All four boxes are set in every row, because the record starts with three options on and
        // would otherwise leak into the combination under test.
        form.SetValue(2319, c.t);
        form.SetValue(2318, c.h);
        form.SetValue(2662, c.p);
        form.SetValue(2320, c.b);
        EXPECT_EQ(c.message != nullptr ? U(c.message) : wxString(), Ok(form));
        // A refused row has no new record to look at.
        if (c.message != nullptr) continue;
        const auto out = RecordOf<tq246_service_settings_t>(form);
        EXPECT_EQ(c.t, out.version.thermometer);
        EXPECT_EQ(c.h, out.version.hygrometer);
        EXPECT_EQ(c.p, out.version.barometer);
        EXPECT_EQ(c.b, out.version.bluetooth);
        // The head's fields without a control go back as read.
        EXPECT_EQ(12345, out.version.firmware);
        EXPECT_EQ(0xBEEF, out.version.further);
        EXPECT_EQ(246, out.version.model);
        EXPECT_EQ(2018, out.version.date2.year);
        EXPECT_EQ(1, out.version.date3.month);
        EXPECT_EQ(7, out.clock_correction);
    }
    // An empty message means accepted, as Ok returns an empty string then. 256 is the first number
    // that no longer fits a byte and would be cut to 0. The pairs decay to const char *, so
    // literals of different lengths can share one list.
    for (const auto &[text, message] : {std::pair{"255", ""}, std::pair{"0", ""}, std::pair{"256", k_curve},
                                        std::pair{"-1", k_curve}}) {
        MeterServiceForm form(k_tq246_panel_service, RecordBytes(in));
        form.SetText(2663, text);
        EXPECT_EQ(U(message), Ok(form)) << text;
    }
}

TEST(MeterPanelServiceForm, TheTq251v2sBluetooth) {
    tq251v2_service_settings_t in{};
    // Panel year, second year and firmware are three different numbers, so the checks below tell
    // apart an edit of the panel year from one that hit its neighbours.
    in.version = {.serial = 77, .panel_year = 2021, .panel_month = 9, .year2 = 2020, .month2 = 4, .model = 251,
                  .bluetooth = 1, .firmware = 2005, .generation = 2};
    MeterServiceForm form(k_tq251v2_panel_service, RecordBytes(in));
    EXPECT_EQ(1, form.Value(2320));
    form.SetValue(2320, 0);
    form.SetText(2422, "2024");
    ASSERT_EQ(wxString(), Ok(form));
    const auto out = RecordOf<tq251v2_service_settings_t>(form);
    EXPECT_EQ(0, out.version.bluetooth);
    EXPECT_EQ(2024, out.version.panel_year);
    // Unlike the TQ-241's firmware bytes, which go back as 0, this record's firmware number has to
    // survive OK.
    EXPECT_EQ(2005, out.version.firmware);
    EXPECT_EQ(2, out.version.generation);
    EXPECT_EQ(2020, out.version.year2);
}

// "Ustaw bieżącą datę": the local date's year and month, nothing else.
TEST(MeterPanelServiceForm, TheCurrentDate) {
    // The clock is not passed on, yet MeterServiceToday depends on it, so it has to exist before
    // that call. The 13 hours keep the local month the same in every time zone: at midnight UTC,
    // zones to the west would still be in December 2025.
    ManualClock clock{int64_t{1767225600} * 1000 + 13 * 3600 * 1000};  // 2026-01-01 13:00 UTC
    const auto [year, month] = MeterServiceToday();
    EXPECT_EQ(2026, year);
    EXPECT_EQ(1, month);
    MeterServiceForm form(k_tq241_panel_service, RecordBytes(tq241_settings()));
    // Typed but not confirmed. Setting the date must not reload the form from its record, which
    // would bring back 812.
    form.SetText(2303, "99");
    form.SetDate(year, month);
    EXPECT_EQ("2026", form.Text(2422));
    EXPECT_EQ("1", form.Text(2423));
    EXPECT_EQ("99", form.Text(2303));
    EXPECT_EQ("-12", form.Text(2304));
}

TEST(MeterProbeServiceForm, SerialNumbersAndTypes) {
    const char *const serial = "Należy podać właściwy numer seryjny sondy";
    const struct {
        const char *text;
        const char *message;
    } cases[] = {{"0", nullptr}, {"9999", nullptr}, {"10000", serial}, {"65541", serial}, {"-1", serial},
                 {"x", serial}};
    for (const auto &c : cases) {
        // The serial number and both calibration dates start with values of their own, so the
        // checks can tell an edit from what was kept.
        tq251_probe_t in{.type = 3, .temperature_calibration = {2022, 5}, .flow_calibration = {2021, 4}, .serial = 17,
                         .present = 1};
        MeterServiceForm form(k_tq251_probe_service, RecordBytes(in));
        // The stored type counts from 1 and the radio group from 0: type 3 shows as button 2, and
        // button 3, chosen below, is stored as 4.
        EXPECT_EQ(2, form.Value(2418));
        EXPECT_EQ("2022", form.Text(2545));
        EXPECT_EQ("4", form.Text(2426));
        form.SetText(2303, c.text);
        form.SetValue(2418, 3);
        // The calibration dates are shown only: what is typed there is not read.
        form.SetText(2545, "1");
        EXPECT_EQ(c.message != nullptr ? U(c.message) : wxString(), Ok(form)) << c.text;
        if (c.message != nullptr) continue;
        const auto out = RecordOf<tq251_probe_t>(form);
        EXPECT_EQ(4, out.type);
        EXPECT_EQ(wxAtoi(c.text), out.serial);
        // Still the year from the record, although "1" was typed into its field above.
        EXPECT_EQ(2022, out.temperature_calibration.year);
        EXPECT_EQ(2021, out.flow_calibration.year);
        EXPECT_EQ(1, out.present);
    }
}

// Each record carries a type or version that no button stands for: 0 on the TQ-231 and the first
// TQ-251 v2 row, 5 on the TQ-251, 4 on the TQ-246. In the last row the version 2 is good and the
// subversion 0 is not, as "none" is stored as a space.
TEST(MeterProbeServiceForm, NoChoiceIsRefusedByModel) {
    const struct {
        const MeterServiceTable &table;
        // Kept as bytes, since the rows use different record structures.
        std::vector<uint8_t> record;
        const char *message;
    } cases[] = {
        {k_tq231_probe_service, RecordBytes(tq231_probe_settings_t{0, 2020, 1, 5, 1}), "Należy wybrać typ sondy"},
        {k_tq251_probe_service, RecordBytes(tq251_probe_t{5, {2020, 1}, {2020, 1}, 5, 1}), "Należy wybrać typ sondy"},
        {k_tq246_probe_service, RecordBytes(tq246_probe_settings_t{4, 5, 1, 2020, 1, 1}),
         "Należy wybrać wersję sondy"},
        {k_tq251v2_probe_service, RecordBytes(tq251v2_probe_t{5, 0, ' ', 2020, 1, 2020, 1, 1}),
         "Należy wybrać wersję sondy"},
        {k_tq251v2_probe_service, RecordBytes(tq251v2_probe_t{5, 2, 0, 2020, 1, 2020, 1, 1}),
         "Należy wybrać podwersję sondy"},
    };
    for (const auto &c : cases) {
        // Nothing is chosen before OK, so the refusal comes from the record itself, and that
        // record must come out unchanged.
        MeterServiceForm form(c.table, c.record);
        EXPECT_EQ(U(c.message), Ok(form)) << c.message;
        EXPECT_EQ(c.record, form.Record());
    }
}

// Each row stores one subversion and chooses the next, so a form that merely gave its record back
// would fail. The buttons 0, 1 and 2 stand for a space, 'K' and 'W'.
TEST(MeterProbeServiceForm, TheTq251v2sSubversion) {
    const struct {
        uint8_t stored;
        long shown;
        long chosen;
        uint8_t out;
    } cases[] = {{' ', 0, 1, 'K'}, {'K', 1, 2, 'W'}, {'W', 2, 0, ' '}};
    for (const auto &c : cases) {
        tq251v2_probe_t in{.serial = 5, .type = 4, .subversion = c.stored, .temperature_year = 2020,
                           .temperature_month = 2, .speed_year = 2019, .speed_month = 3, .present = 1};
        MeterServiceForm form(k_tq251v2_probe_service, RecordBytes(in));
        EXPECT_EQ(3, form.Value(2418));
        EXPECT_EQ(c.shown, form.Value(2419));
        form.SetValue(2419, c.chosen);
        ASSERT_EQ(wxString(), Ok(form));
        const auto out = RecordOf<tq251v2_probe_t>(form);
        EXPECT_EQ(c.out, out.subversion);
        EXPECT_EQ(4, out.type);
        EXPECT_EQ(2019, out.speed_year);
        EXPECT_EQ(3, out.speed_month);
    }
}

// The NTC characteristic is one byte on the meter: a wider number is
// refused rather than cut to its low eight bits.
TEST(MeterProbeServiceForm, TheTq246sNtcCharacteristic) {
    const tq246_probe_settings_t in{.kind = 2, .serial = 300, .ntc = 7, .year = 2023, .month = 4, .present = 1};
    // 300 is 256 + 44, so a cut to eight bits would store 44; the refusal must leave the 7 that
    // the record came with.
    for (const auto &[text, message, stored] :
         {std::tuple{"255", "", 255}, std::tuple{"0", "", 0}, std::tuple{"300", k_curve, 7}}) {
        MeterServiceForm form(k_tq246_probe_service, RecordBytes(in));
        EXPECT_EQ("7", form.Text(2304));
        form.SetText(2304, text);
        EXPECT_EQ(U(message), Ok(form)) << text;
        // Read after a refusal as well, which is why the row with 300 has a stored value too.
        const auto out = RecordOf<tq246_probe_settings_t>(form);
        EXPECT_EQ(stored, out.ntc) << text;
        EXPECT_EQ(2, out.kind);
        EXPECT_EQ(2023, out.year);
    }
    // The suffix is appended as it is given, so the caller supplies the space before "T3"; without
    // a suffix the title ends with the word for the panel or the probe.
    EXPECT_EQ(U("miernik - Ustawienia serwisowe sondy T3"), MeterServiceTitle(k_tq246_probe_service, "miernik", " T3"));
    EXPECT_EQ(U("miernik - Ustawienia serwisowe panelu"), MeterServiceTitle(k_tq246_panel_service, "miernik"));
}

// A TQ-235 probe on old firmware keeps its type though its radio is greyed.
TEST(MeterProbeServiceForm, ATq235StaysSelected) {
    const tq231_probe_settings_t in{.version = 4, .year = 2020, .month = 1, .serial = 9, .present = 1};
    // The form is not told the firmware revision; only the dialog gets that. Type 4 is therefore
    // button 3 here whatever the firmware, and an OK without edits has to keep it.
    MeterServiceForm form(k_tq231_probe_service, RecordBytes(in));
    EXPECT_EQ(3, form.Value(2418));
    ASSERT_EQ(wxString(), Ok(form));
    EXPECT_EQ(4, RecordOf<tq231_probe_settings_t>(form).version);
}
