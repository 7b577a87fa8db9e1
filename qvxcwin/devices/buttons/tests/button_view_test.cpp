// The cells of the button loggers' device windows, worked out from a
// status without a display.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/time_calendar.h"
#include "qvxcwin/controls/TextFormat.h"
#include "qvxcwin/controls/tests/format_options_helper.h"
#include "qvxcwin/devices/buttons/ButtonView.h"
#include "qvxcwin/devices/common/tests/form_cells.h"
#include "qvxcwin/res/StringTable.h"

namespace {

// Gives the first cell with the id, or null when the view made none. The pointer goes into the
// vector passed in, so when the argument is a ButtonViewCells call it holds only until the end of
// that full expression.
const FormCell *find(const std::vector<FormCell> &cells, int id) {
    for (const FormCell &c : cells)
        if (c.id == id) return &c;
    return nullptr;
}

std::string text(const std::vector<FormCell> &cells, int id) {
    const FormCell *c = find(cells, id);
    return c != nullptr ? std::string(c->text.utf8_str()) : "<none>";
}

const ButtonViewIds &zi = ButtonViewIdsOf(ButtonKind::kTq211);
const ButtonViewIds &ks = ButtonViewIdsOf(ButtonKind::kDs1922);

// A mission with a fixed start and a clock 100000000 seconds later; other members keep their
// defaults. The unit of rate is the model's: 10 means ten minutes for k_tq211_model but ten
// seconds for k_ds1922_model.
ButtonStatus ended(uint32_t samples, uint32_t rate, bool rollover) {
    ButtonStatus s;
    s.sample_rate = rate;
    s.mission_samples = samples;
    s.mission_start = 1700000000;
    s.rollover = rollover;
    s.clock = 1800000000;
    return s;
}

TEST(ButtonView, IdentityAndMeasurements) {
    ButtonStatus s = ended(5, 1, false);
    // The first byte is shown first and the other six in reverse order: 21, then 00 00 00 1a c3
    // 08. The cell ends in a space.
    s.rom = {0x21, 0x08, 0xc3, 0x1a, 0x00, 0x00, 0x00};
    // These are tenths of a degree. The value -5 has a whole part of zero, so it checks that the
    // sign is not lost: "-0.5".
    s.t = {.value = -5, .low = -400, .high = 253};
    s.t.high_occurred = true;
    const auto cells = ButtonViewCells(k_tq211_model, s, true, 40);
    EXPECT_EQ("210000001ac308 ", text(cells, zi.rom));
    EXPECT_EQ("-0.5 °C", text(cells, zi.temperature));
    EXPECT_EQ("-40.0 °C", text(cells, zi.low));
    EXPECT_EQ("25.3 °C", text(cells, zi.high));
    EXPECT_TRUE(find(cells, zi.high)->alarm);
    EXPECT_FALSE(find(cells, zi.low)->alarm);
    EXPECT_EQ("ok", text(cells, zi.battery));
    // The name wraps at the cell's width; a width of 0 wraps nothing.
    s.name = std::string(50, 'n');
    EXPECT_EQ(std::string(40, 'n') + "\n" + std::string(10, 'n'),
              text(ButtonViewCells(k_tq211_model, s, true, 40), zi.name));
    EXPECT_EQ(std::string(50, 'n'), text(ButtonViewCells(k_tq211_model, s, true, 0), zi.name));
    // The DS1921's identity by its chip.
    for (const auto &[variant, title] : {std::pair{946u, 1787u}, {1266u, 1786u}, {65535u, 1788u}}) {
        s.variant = variant;
        EXPECT_EQ(LoadString(title), find(ButtonViewCells(k_ds1921_model, s, true, 40), 1833)->text);
    }
    // A variant that is none of the three above yields no cell at all, rather than an empty one.
    s.variant = 1;
    EXPECT_EQ(nullptr, find(ButtonViewCells(k_ds1921_model, s, true, 40), 1833));
}

TEST(ButtonView, WithoutTheLinkEveryValueIsAnEmptyBox) {
    const auto cells = ButtonViewCells(k_tq211_model, ended(5, 1, false), false, 40);
    for (int id : {zi.rom, zi.name, zi.battery, zi.state, zi.clock, zi.temperature, zi.low, zi.description,
                   zi.history_from, zi.histogram_samples, zi.memory_use}) {
        // The ASSERT stops the test here, because the next line dereferences the pointer. Disabled
        // is thus told apart from absent.
        ASSERT_NE(nullptr, find(cells, id)) << id;
        EXPECT_FALSE(find(cells, id)->enabled) << id;
    }
    // Captions and groups keep what they had.
    EXPECT_EQ(nullptr, find(cells, zi.mission_group));
    EXPECT_EQ(nullptr, find(cells, zi.start + k_button_caption));
}

TEST(ButtonView, HistoryMemoryUseOfTheTwoThousandSamples) {
    // The share is taken of 2048 samples and shown with one decimal: 1 of 2048 is 0.049 % and
    // shows as 0.0, 3 of 2048 is 0.146 % and shows as 0.1. Exactly 2048 is still "100.0 %" without
    // an alarm; only the 2049th sample turns the cell to full, while the kept count stays at 2048.
    const struct {
        uint32_t samples;
        const char *use;
        bool full;
        const char *kept;
    } cases[] = {{1024, "50.0 % ", false, "1024 "}, {2048, "100.0 % ", false, "2048 "}, {1, "0.0 % ", false, "1 "},
                 {3, "0.1 % ", false, "3 "},        {2049, "PEŁNA ", true, "2048 "}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.samples);
        const auto cells = ButtonViewCells(k_tq211_model, ended(c.samples, 10, false), true, 40);
        EXPECT_EQ(c.use, text(cells, zi.memory_use));
        EXPECT_EQ(c.full, find(cells, zi.memory_use)->alarm);
        EXPECT_EQ(c.kept, text(cells, zi.history_samples));
    }
}

TEST(ButtonView, HistoryHistogramAndDurationOfAMission) {
    const int64_t t = 1700000000;
    // Formats the expected times with the same FormatDateTime options as the clock in use, plus
    // the space that ends these cells.
    auto when = [](int64_t time) {
        wxString s;
        FormatDateTime(s, time, true);
        return std::string(s.utf8_str()) + " ";
    };
    // Of 3000 samples the last 2048 are kept, so the history runs from index 952 (3000 - 2048) to
    // 2999, each 600 seconds apart. The histogram counts the whole mission and starts at index 0.
    // The duration spans only the kept samples: 2047 intervals of 10 minutes are 20470 minutes, or
    // 14 days, 5 hours and 10 minutes.
    auto cells = ButtonViewCells(k_tq211_model, ended(3000, 10, true), true, 40);
    EXPECT_EQ(when(t + 952 * 600), text(cells, zi.history_from));
    EXPECT_EQ(when(t + 2999 * 600), text(cells, zi.history_to));
    EXPECT_EQ(when(t), text(cells, zi.histogram_from));
    EXPECT_EQ(when(t + 2999 * 600), text(cells, zi.histogram_to));
    EXPECT_EQ("3000 ", text(cells, zi.histogram_samples));
    EXPECT_EQ("14 d 05 h 10 min ", text(cells, zi.duration));
    EXPECT_EQ("10 min ", text(cells, zi.interval));
    EXPECT_EQ("NADPISYWANIE ", text(cells, zi.memory_full));

    // With 500 samples nothing has been overwritten, so history and histogram both start at the
    // mission start. The duration is 499 intervals, 4990 minutes.
    cells = ButtonViewCells(k_tq211_model, ended(500, 10, false), true, 40);
    EXPECT_EQ(when(t), text(cells, zi.history_from));
    EXPECT_EQ(when(t + 499 * 600), text(cells, zi.history_to));
    EXPECT_EQ(when(t + 499 * 600), text(cells, zi.histogram_to));
    EXPECT_EQ("3 d 11 h 10 min ", text(cells, zi.duration));
    EXPECT_EQ("ZATRZYMANIE ", text(cells, zi.memory_full));

    ButtonStatus none = ended(5, 1, false);
    none.mission_start = -1;
    EXPECT_EQ("????.??.?? ??:??:?? ", text(ButtonViewCells(k_tq211_model, none, true, 40), zi.start));
}

TEST(ButtonView, StatesCaptionsAndCountdowns) {
    const int64_t noon45 = time_make_utc(2026, 1, 1, 12, 0, 45);
    const int64_t noon = time_make_utc(2026, 1, 1, 12, 0, 0);
    // For k_tq211_model the countdown is the delay in minutes plus the rest of the running minute:
    // at 12:00:45 a delay of 2 gives 2 min 15 s, and on a whole minute a delay of 0 gives 60 s.
    // For k_ds1922_model the running minute is part of the delay, so 1 at 12:00:30 gives 30 s. The
    // history rows need samples; the mission rows need samples, a running mission or a start by
    // key.
    const struct {
        const ButtonModel *model;
        bool running, key, waiting;
        uint32_t samples, delay;
        int64_t clock;
        const char *state;
        unsigned colour;  // 0xRRGGBB
        bool history, mission;
    } cases[] = {
        {&k_tq211_model, false, false, false, 0, 0, noon, "rejestracja wyłączona", 0xFF0000, false, false},
        {&k_tq211_model, false, false, false, 5, 0, noon, "rejestracja wyłączona", 0xFF0000, true, true},
        {&k_tq211_model, true, false, false, 5, 0, noon, "trwa rejestracja", 0x008000, true, true},
        {&k_tq211_model, false, true, false, 0, 0, noon, "oczekiwanie na start przyciskiem", 0x0000FF, false, true},
        {&k_tq211_model, true, false, false, 0, 0, noon45, "start za 15 sekund", 0x0000FF, false, true},
        {&k_tq211_model, true, false, false, 0, 2, noon45, "start za 2 min 15 sekund", 0x0000FF, false, true},
        {&k_tq211_model, true, false, false, 0, 70, noon45, "start za 1 h 10 min 15 sekund", 0x0000FF, false, true},
        {&k_tq211_model, true, false, false, 0, 0, noon, "start za 60 sekund", 0x0000FF, false, true},
        {&k_ds1921_model, true, false, false, 0, 2, noon45, "start za 2 min 15 sekund", 0x0000FF, false, true},
        {&k_ds1922_model, true, false, false, 0, 0, noon45, "Oczekiwanie na start misji", 0x0000FF, false, true},
        {&k_ds1922_model, true, false, false, 0, 1, noon + 30, "start za 30 sekund", 0x0000FF, false, true},
        {&k_ds1923_model, true, false, true, 0, 1, noon, "Oczekiwanie na alarm", 0x0000FF, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.state);
        ButtonStatus s = ended(c.samples, 1, false);
        s.running = c.running;
        s.start_on_key = c.key;
        s.waiting_for_alarm = c.waiting;
        s.start_delay = c.delay;
        s.clock = c.clock;
        s.capacity = 8192;
        const ButtonViewIds &id = ButtonViewIdsOf(c.model->kind);
        const auto cells = ButtonViewCells(*c.model, s, true, 40);
        EXPECT_EQ(c.state, text(cells, id.state));
        const wxColour colour = find(cells, id.state)->colour;
        // Packs the colour as 0xRRGGBB to match the table. The casts widen the 8-bit parts before
        // the shifts.
        EXPECT_EQ(c.colour, unsigned(colour.Red()) << 16 | unsigned(colour.Green()) << 8 | colour.Blue());
        EXPECT_EQ(c.running || c.key ? "Aktualna rejestracja" : "Ostatnia rejestracja", text(cells, id.mission_group));
        EXPECT_EQ(c.mission, find(cells, id.mission_group)->enabled);
        EXPECT_EQ(c.history, find(cells, id.history_from)->enabled);
        EXPECT_EQ(c.history, find(cells, id.history_header)->enabled);
        EXPECT_EQ(c.history, find(cells, id.start + k_button_caption)->enabled);
        EXPECT_EQ(c.mission, find(cells, id.interval)->enabled);
    }
    // The DS1921 at a whole minute without a delay keeps its state text.
    ButtonStatus s = ended(0, 1, false);
    s.running = true;
    s.clock = noon;
    EXPECT_EQ(nullptr, find(ButtonViewCells(k_ds1921_model, s, true, 40), ks.state));
}

TEST(ButtonView, SecondsModelsIntervalsDurationsAndMemory) {
    // The largest unit that is not zero comes without padding and the smaller ones follow with two
    // digits, zeros included: 3661 seconds are 1 h, 01 min and 01 s.
    const struct {
        uint32_t rate;
        const char *interval;
    } intervals[] = {{59, "59 sek "}, {60, "1min 00sek"}, {3661, "1h 01min 01sek"}, {86400, "1d 00h 00min 00sek"}};
    for (const auto &c : intervals) {
        ButtonStatus s = ended(2, c.rate, false);
        s.capacity = 8192;
        EXPECT_EQ(c.interval, text(ButtonViewCells(k_ds1922_model, s, true, 40), ks.interval));
    }
    ButtonStatus s = ended(2, 10, false);
    s.capacity = 8192;
    EXPECT_EQ("10 sek", text(ButtonViewCells(k_ds1922_model, s, true, 40), ks.duration));

    // One sample more than the capacity drops index 0, so the history runs from index 1 to 8192.
    // Unlike with k_tq211_model, the duration still counts from the first sample of the mission:
    // 8192 intervals of 600 seconds are 4915200 seconds, or 56 days, 21 hours and 20 minutes. With
    // the 8191 intervals of the kept samples it would end in 10 minutes.
    s = ended(8193, 600, true);
    s.capacity = 8192;
    auto cells = ButtonViewCells(k_ds1922_model, s, true, 40);
    EXPECT_EQ("56d 21h 20min 00sek", text(cells, ks.duration));
    wxString from, to;
    FormatDateTime(from, 1700000000 + 600, true);
    FormatDateTime(to, 1700000000 + 8192 * 600, true);
    EXPECT_EQ(std::string(from.utf8_str()) + " ", text(cells, ks.history_from));
    EXPECT_EQ(std::string(to.utf8_str()) + " ", text(cells, ks.history_to));
    EXPECT_EQ("PEŁNA ", text(cells, ks.memory_use));
    s.mission_samples = 8192;
    EXPECT_EQ("100.0 % ", text(ButtonViewCells(k_ds1922_model, s, true, 40), ks.memory_use));
    // The memory size comes from the status here, not from a constant: 1024 of 4096 is a quarter.
    s.capacity = 4096;
    s.mission_samples = 1024;
    EXPECT_EQ("25.0 % ", text(ButtonViewCells(k_ds1922_model, s, true, 40), ks.memory_use));
    // A memory that reports no capacity is full with its first sample.
    s.capacity = 0;
    EXPECT_EQ("PEŁNA ", text(ButtonViewCells(k_ds1922_model, s, true, 40), ks.memory_use));
}

TEST(ButtonView, ResolutionLoggingAndSwitchedThresholds) {
    ButtonStatus s = ended(2, 10, false);
    s.capacity = 8192;
    // With hi_res the measured value is in hundredths, so 2537 is 25.37.
    s.t = {.logging = true, .hi_res = true, .low_enabled = false, .high_enabled = true, .value = 2537, .low = 100,
           .high = 300};
    auto cells = ButtonViewCells(k_ds1922_model, s, true, 40);
    EXPECT_EQ("25.37 °C", text(cells, ks.temperature));
    EXPECT_EQ("włączona - wysoka rozdz.", text(cells, ks.t_logging));
    EXPECT_FALSE(find(cells, ks.low)->enabled);  // an empty box while its alarm is off
    EXPECT_TRUE(find(cells, ks.high)->enabled);
    EXPECT_EQ("30.0 °C", text(cells, ks.high));  // thresholds stay in tenths
    s.t.value = -5;
    EXPECT_EQ("-0.05 °C", text(ButtonViewCells(k_ds1922_model, s, true, 40), ks.temperature));
    // Without hi_res the same member is in tenths, so 253 is 25.3. With logging off the text names
    // no resolution.
    s.t.hi_res = false;
    s.t.value = 253;
    s.t.logging = false;
    cells = ButtonViewCells(k_ds1922_model, s, true, 40);
    EXPECT_EQ("25.3 °C", text(cells, ks.temperature));
    EXPECT_EQ("wyłączona", text(cells, ks.t_logging));

    const ButtonViewIds &d23 = ButtonViewIdsOf(ButtonKind::kDs1923);
    // Humidity is in tenths too, and a reading below zero is shown as it is, not raised to 0.
    s.rh = {.logging = true, .hi_res = false, .value = -12, .low = 100, .high = 905};
    cells = ButtonViewCells(k_ds1923_model, s, true, 40);
    EXPECT_EQ("-1.2 %", text(cells, d23.humidity));
    EXPECT_EQ("90.5 %", text(cells, d23.rh_high));
    EXPECT_EQ("włączona - niska rozdz.", text(cells, d23.rh_logging));
}

}  // namespace

// Greying or hiding a row never blanks its caption.
TEST(ButtonView, CaptionsKeepTheirText) {
    const struct {
        const ButtonModel &model;
        const FormWindow &form;
    } models[] = {{k_tq211_model, k_tq211_form}, {k_ds1921_model, k_ds1921_form},
                  {k_ds1922_model, k_ds1922_form}, {k_ds1923_model, k_ds1923_form}};
    // Each model is paired with its own form and goes through six cases: three statuses, from a
    // mission that overwrote samples to a blank record, each with and without the link.
    for (const auto &m : models)
        for (bool communicating : {true, false})
            for (const ButtonStatus &s : {ended(5, 1, false), ended(3000, 10, true), ButtonStatus{}})
                ExpectCaptionsKept(m.form.layout, ButtonViewCells(m.model, s, communicating, 40));
}

// Every number of the windows follows the options' separator.
TEST(ButtonView, NumbersFollowTheOptionsSeparator) {
    TestFormatOptions options(',', 0);
    for (const ButtonModel *model : {&k_tq211_model, &k_ds1921_model, &k_ds1922_model, &k_ds1923_model}) {
        // The values 253 and 455 have a digit after the separator, so a number written with a
        // fixed point would show up in the list compared with the empty one.
        ButtonStatus s = ended(3000, 10, true);
        s.t.value = 253;
        s.rh = {.logging = true, .hi_res = false, .value = 455, .low = 100, .high = 905};
        EXPECT_EQ(std::vector<std::string>{}, PointDecimals([&] { return ButtonViewCells(*model, s, true, 40); }));
    }
}
