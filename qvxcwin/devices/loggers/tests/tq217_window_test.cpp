// What the TQ-217's device window shows of a status record, without a
// display: clock, state and countdown, the mission's timing and memory use,
// and the measurements by variant.
#include <gtest/gtest.h>

#include "qvxcwin/controls/tests/format_options_helper.h"
#include "qvxcwin/devices/common/tests/form_cells.h"
#include "qvxcwin/devices/loggers/LoggerFamily.h"
#include "common/time_calendar.h"
#include "qvxcwin/devices/loggers/Tq217LogRestore.h"
#include "qvxcwin/devices/loggers/Tq217MeasureRate.h"
#include "qvxcwin/devices/loggers/Tq217Window.h"
#include "qvxcwin/res/StringTable.h"

namespace {

// A humidity logger with a finished mission of 10 samples every 5 min.
Tq217Status Record() {
    // The baseline that the tests below alter one field at a time. The head is variant 1, hardware
    // 3, software 2, which the version cell prints as H3S2. Temperatures are in tenths of a
    // degree, so 215 is 21.5 °C and -50 is -5.0 °C.
    Tq217Status s;
    s.r.head = {1, 3, 2};
    s.r.device_time = 1767225600;  // 2026-01-01 00:00 UTC
    s.r.block.mission_start = 1767200000;
    s.r.block.record_count = 10;
    s.r.block.rate_min = 5;
    s.r.block.serial_number = 2170;
    s.r.block.t_low = -50;
    s.r.block.t_high = 300;
    s.r.block.temperature = 215;
    return s;
}

FormCell Cell(const std::vector<FormCell> &cells, int id) {
    const FormCell *found = ShownCell(cells, id);
    EXPECT_NE(nullptr, found) << id;
    return found != nullptr ? *found : FormCell{.id = -100};
}

// Decoded explicitly as UTF-8, since a plain narrow string would be converted by the current
// locale, and the degree sign is not ASCII.
wxString celsius() { return wxString::FromUTF8("\u00B0C"); }

}  // namespace

TEST(Tq217Window, AClockNeverSetIsInAlarm) {
    Tq217Status s = Record();
    EXPECT_FALSE(Cell(Tq217StatusCells(s, true), kTq217Clock).alarm);
    s.r.device_time = 0;
    const FormCell clock = Cell(Tq217StatusCells(s, true), kTq217Clock);
    EXPECT_TRUE(clock.alarm);
    EXPECT_TRUE(clock.text.EndsWith(" "));
}

TEST(Tq217Window, StatesAndTheStartCountdown) {
    Tq217Status s = Record();
    s.r.block.logging = 1;
    s.r.block.record_count = 0;
    s.r.block.start_delay = 0;
    // 59 seconds into a minute, so one second is left to the next whole minute. The countdown is
    // that second plus the delay in minutes: a delay of 1 gives 60 + 1 = 61 s, shown as "1 min
    // 01", and a delay of 60 gives 3601 s, shown as "1 h 00 min 01".
    s.r.device_time = 1767225600 + 59;
    const struct {
        int32_t delay;
        const char *text;
    } cases[] = {{0, "start za 1 sekund"}, {1, "start za 1 min 01 sekund"}, {60, "start za 1 h 00 min 01 sekund"}};
    for (const auto &c : cases) {
        s.r.block.start_delay = c.delay;
        const auto cells = Tq217StatusCells(s, true);
        EXPECT_EQ(wxString::FromUTF8(c.text), Cell(cells, kTq217State).text);
        EXPECT_EQ(LoadString(1167), Cell(cells, kTq217MissionGroup).text);
        // No timing before the first sample; the mission part is shown.
        EXPECT_FALSE(Cell(cells, kTq217Start).enabled);
        EXPECT_TRUE(Cell(cells, kTq217Interval).enabled);
    }
    // Logging off with records held is the finished mission: the state and the group caption both
    // change, though the start delay of the last case is still in the record.
    s.r.block.logging = 0;
    s.r.block.record_count = 10;
    const auto kept = Tq217StatusCells(s, true);
    EXPECT_EQ(LoadString(1166), Cell(kept, kTq217State).text);
    EXPECT_EQ(LoadString(1165), Cell(kept, kTq217MissionGroup).text);
}

TEST(Tq217Window, TimingAndMemoryUse) {
    Tq217Status s = Record();
    auto cells = Tq217StatusCells(s, true);
    // Ten samples span nine intervals, so the duration is 9 x 5 = 45 min and not 50.
    EXPECT_EQ("45 min ", Cell(cells, kTq217Duration).text);
    EXPECT_EQ(LoadString(1180), Cell(cells, kTq217End).text);
    EXPECT_EQ("10 ", Cell(cells, kTq217CountHeld).text);
    // 10 of 21504 is 0.0465 %: 0.05 rounded.
    EXPECT_EQ("0.05 % ", Cell(cells, kTq217MemoryUse).text);

    // More samples than memory: full, and the memory holds its capacity.
    s.r.block.record_count = 30000;
    // With rollover the two counts part: the count held stops at 21504 while the count since the
    // start goes on to 30000. The duration follows the samples held: 21503 x 5 = 107515 min, which
    // is 74 days (106560 min) and 955 min, or 15 h 55 min.
    s.r.block.rollover = 1;
    cells = Tq217StatusCells(s, true);
    EXPECT_EQ(LoadString(1173), Cell(cells, kTq217MemoryUse).text);
    EXPECT_TRUE(Cell(cells, kTq217MemoryUse).alarm);
    EXPECT_EQ("21504 ", Cell(cells, kTq217CountHeld).text);
    EXPECT_EQ("30000 ", Cell(cells, kTq217CountSince).text);
    EXPECT_EQ("74 d 15 h 55 min ", Cell(cells, kTq217Duration).text);  // 21503 x 5 min

    // Settings kept without a sample: the timing part stays blank.
    s.r.block.record_count = 0;
    s.r.block.start_key = 1;
    cells = Tq217StatusCells(s, true);
    // The cells must still be in the list with empty text. Cell() reports a cell left out as a
    // failure, so blanking is told apart from omission here.
    for (int id : {kTq217Start, kTq217Duration, kTq217LastSince, kTq217CountHeld, kTq217MemoryUse})
        EXPECT_TRUE(Cell(cells, id).text.empty()) << id;

    // A start time never set.
    s = Record();
    // A small non-zero time, 100 s after the epoch, counts as never set too, so the check is not
    // merely against zero. The fresh record brings back the ten samples, without which the timing
    // part would be blank instead of in alarm.
    s.r.block.mission_start = 100;
    cells = Tq217StatusCells(s, true);
    for (int id : {kTq217Start, kTq217FirstSince, kTq217FirstHeld}) {
        EXPECT_EQ(LoadString(11), Cell(cells, id).text) << id;
        EXPECT_TRUE(Cell(cells, id).alarm) << id;
    }
}

TEST(Tq217Window, MeasurementsByVariant) {
    Tq217Status s = Record();
    // This value is a code and not a reading: the cell shows a text from the string table, in
    // alarm, where a number would stand.
    s.r.block.humidity = 32766;
    s.r.block.mixing_ratio = -1234;
    // The measured 21.5 °C is well above the threshold of -5.0 °C, so the alarm on the low
    // threshold comes from the device's own flag and not from comparing the two values.
    s.r.block.s3_bit2 = 1;  // temperature below its low threshold
    auto cells = Tq217StatusCells(s, true);
    EXPECT_EQ(LoadString(1179), Cell(cells, kTq217Humidity).text);
    EXPECT_TRUE(Cell(cells, kTq217Humidity).alarm);
    EXPECT_EQ(LoggerTenths(215, celsius()), Cell(cells, kTq217Temperature).text);
    EXPECT_TRUE(Cell(cells, kTq217TLow).alarm);
    EXPECT_FALSE(Cell(cells, kTq217THigh).alarm);
    EXPECT_EQ(LoggerTenths(-50, celsius()), Cell(cells, kTq217TLow).text);
    // The ratio is in hundredths, -1234 being -12 and 34 hundredths. Start and end are checked
    // apart, which leaves the decimal separator open.
    EXPECT_TRUE(Cell(cells, kTq217MixingRatio).text.StartsWith("-12"));
    EXPECT_TRUE(Cell(cells, kTq217MixingRatio).text.EndsWith("34 g/kg"));

    // Variant 5: above its range, and no humidity rows.
    s.r.head.variant = 5;
    // Another code in place of a reading: for variant 5 it becomes "> " and the upper limit, 5500
    // tenths or 550.0 °C. The code 32765 further down gives "< " and the lower limit, -200.0 °C.
    s.r.block.temperature = 32764;
    cells = Tq217StatusCells(s, true);
    EXPECT_EQ(LoggerTenths(5500, celsius(), "> "), Cell(cells, kTq217Temperature).text);
    EXPECT_TRUE(Cell(cells, kTq217Temperature).alarm);
    EXPECT_EQ("TQ217TE H3S2", Cell(cells, kTq217Version).text);
    for (int id : {kTq217Humidity, kTq217HumidityLabel, kTq217Enthalpy}) {
        EXPECT_FALSE(Cell(cells, id).enabled) << id;
        EXPECT_EQ(0, Cell(cells, id).shown) << id;
    }
    // A variant the program does not know leaves the rows as they are.
    s.r.head.variant = 7;
    // Hiding a row takes a cell with shown at 0, whereas a row without a cell is not touched. That
    // is why the humidity cell has to be absent here.
    for (const FormCell &c : Tq217StatusCells(s, true)) EXPECT_NE(kTq217Humidity, c.id);
    s.r.head.variant = 1;
    // Showing is explicit as well: a row hidden under variant 5 would otherwise stay hidden when a
    // humidity logger follows.
    for (int id : {kTq217Humidity, kTq217HumidityLabel, kTq217Enthalpy})
        EXPECT_EQ(1, Cell(Tq217StatusCells(s, true), id).shown) << id;
    s.r.head.variant = 5;
    s.r.block.temperature = 32765;
    EXPECT_EQ(LoggerTenths(-2000, celsius(), "< "), Cell(Tq217StatusCells(s, true), kTq217Temperature).text);
}

// Greying, showing or hiding a row never blanks its caption ("Okres
// pomiaru:", the humidity rows').
TEST(Tq217Window, CaptionsKeepTheirText) {
    // In turn: period and humidity both present, software too old for the period, a variant
    // without humidity, the link lost, and an unknown variant.
    const struct {
        uint8_t variant, software;
        bool usable;
    } cases[] = {{1, 6, true}, {1, 5, true}, {5, 6, true}, {1, 6, false}, {7, 6, true}};
    for (const auto &c : cases) {
        // The casts make the trace print numbers; a uint8_t would be streamed as a character.
        SCOPED_TRACE(testing::Message() << int(c.variant) << "/" << int(c.software) << "/" << c.usable);
        Tq217Status s = Record();
        s.r.block.interval_s = 120;
        s.r.head.hardware_version = 1;
        s.r.head.variant = c.variant;
        s.r.head.software_version = c.software;
        ExpectCaptionsKept(k_tq217_status_window.layout, Tq217StatusCells(s, c.usable));
    }
}

TEST(Tq217Window, TheMeasuringPeriodOnlyWhereTheDeviceHasIt) {
    Tq217Status s = Record();
    s.r.block.interval_s = 120;
    // Hardware 1 with software 6 has the period and software 5 does not, so the two halves of the
    // test sit on either side of that limit.
    s.r.head.hardware_version = 1;
    s.r.head.software_version = 6;
    EXPECT_EQ("120 sec ", Cell(Tq217StatusCells(s, true), kTq217Period).text);
    EXPECT_EQ(1, Cell(Tq217StatusCells(s, true), kTq217Period).shown);
    s.r.head.software_version = 5;
    for (int id : {kTq217Period, kTq217PeriodLabel}) {
        EXPECT_FALSE(Cell(Tq217StatusCells(s, true), id).enabled) << id;
        EXPECT_EQ(0, Cell(Tq217StatusCells(s, true), id).shown) << id;
    }
    // Without the link nothing is live: the period hidden, the humidity
    // rows in sight but greyed.
    s.r.head.software_version = 6;
    const auto offline = Tq217StatusCells(s, false);
    for (const FormCell &c : offline) EXPECT_FALSE(c.enabled) << c.id;
    EXPECT_EQ(0, Cell(offline, kTq217Period).shown);
    EXPECT_EQ(0, Cell(offline, kTq217PeriodLabel).shown);
    EXPECT_EQ(1, Cell(offline, kTq217Humidity).shown);
    EXPECT_EQ(1, Cell(offline, kTq217EnthalpyLabel).shown);
}

TEST(Tq217MeasureRate, ThePeriodTakes30To2550Seconds) {
    // Both limits and their nearest neighbours outside. The device holds the period in tens of
    // seconds (the site test finds 600 s stored as 60), so 2550 s is 255, the most one byte can
    // take.
    const struct {
        const char *text;
        bool ok;
        uint32_t period;
    } cases[] = {{"30", true, 30}, {"2550", true, 2550}, {"29", false, 0}, {"2551", false, 0}, {"abc", false, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        Tq217MeasureRateForm form(120);
        EXPECT_EQ(wxString("120"), form.Text(Tq217MeasureRateForm::kPeriod));
        form.SetText(Tq217MeasureRateForm::kPeriod, c.text);
        // Either step may refuse the text, and Commit runs only once Validate has passed, so the
        // test accepts the error from whichever gives it.
        std::optional<FormError> error = form.Validate();
        if (!error) error = form.Commit();
        EXPECT_EQ(!c.ok, error.has_value());
        if (c.ok) {
            EXPECT_EQ(c.period, form.Period());
        } else {
            EXPECT_EQ(1196u, error->message_id);
            EXPECT_EQ(wxICON_ERROR, error->icon);
            EXPECT_EQ(wxString::FromUTF8("Niewłaściwa wartość odstępu pomiędzy pomiarami\nWprowadź wartość z zakresu "
                                         "30-2550 sekund"),
                      error->Text());
            // The device's period stays as it was.
            EXPECT_EQ(120u, form.Period());
        }
    }
}

TEST(Tq217LogRestore, IntervalRecordsAndTheEndOfLogging) {
    // Record numbers are typed from 1 and kept from 0, so "5" and "3" become 4 and 2, with the
    // reversed order preserved. An empty field and "0" both give -1, meaning no record named. The
    // intervals 1 and 255 are the accepted limits, 0 and 256 the first values refused.
    const struct {
        const char *interval, *first, *last;
        bool ok;
        int32_t first_record, last_record;
    } cases[] = {
        {"10", "5", "3", true, 4, 2},  // asked in that order
        {"1", "", "0", true, -1, -1},
        {"255", "1", "", true, 0, -1},
        {"0", "", "", false, 0, 0},
        {"256", "", "", false, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.interval);
        Tq217RestoreForm form;
        EXPECT_EQ(wxString("10"), form.Text(Tq217RestoreForm::kInterval));
        form.SetText(Tq217RestoreForm::kInterval, c.interval);
        form.SetText(Tq217RestoreForm::kFirst, c.first);
        form.SetText(Tq217RestoreForm::kLast, c.last);
        // 2026-03-01 14:30:45 local: the seconds are dropped.
        form.SetEnd(wxDateTime(1, wxDateTime::Mar, 2026, 14, 30, 45));
        const std::optional<FormError> error = form.Commit();
        EXPECT_EQ(!c.ok, error.has_value());
        if (!c.ok) {
            EXPECT_EQ(1200u, error->message_id);
            EXPECT_EQ(wxString::FromUTF8("Niepoprawna wartość okresu rejestracji danych\n\nDopuszczalny zakres to 1-255 minut"),
                      error->Text());
            continue;
        }
        EXPECT_EQ(c.first_record, form.m_values.first);
        EXPECT_EQ(c.last_record, form.m_values.last);
        // The typed end is taken as local time and stored as epoch seconds on a whole minute. The
        // month is counted from 1 here, while wxDateTime takes its own enumerator.
        EXPECT_EQ(static_cast<uint32_t>(time_make_local(2026, 3, 1, 14, 30, 0)), form.m_values.end_time);
    }
}

// Every number of the window follows the options' separator, in every
// variant's layout.
TEST(Tq217Window, NumbersFollowTheOptionsSeparator) {
    // Stays in scope for the whole loop, so each variant is formatted with the comma.
    TestFormatOptions options(',', 0);
    for (uint8_t variant : {1, 4, 5, 7}) {
        SCOPED_TRACE(int{variant});
        Tq217Status s = Record();
        s.r.head.variant = variant;
        s.r.block.humidity = 455;
        // Comparing with an empty list, and not just its size, makes a failure print the offending
        // texts.
        EXPECT_EQ(std::vector<std::string>{}, PointDecimals([&] { return Tq217StatusCells(s, true); }, {kTq217Version}));
    }
}
