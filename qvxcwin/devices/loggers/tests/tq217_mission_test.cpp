// The TQ-217's mission start form without a display: what OK makes of the
// fields (the settings record or the exact refusal), the start key's rule
// over the modes, the description's counter and the remembered choices.
#include <gtest/gtest.h>

#include <functional>

#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/controls/FormatOptions.h"
#include "qvxcwin/controls/tests/format_options_helper.h"
#include "qvxcwin/devices/loggers/Tq217MissionForm.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/testing/ManualClock.h"

namespace {

using F = Tq217MissionForm;
// Times in the cases are this plus seconds. As it lies on a full minute, adding 60 gives the next
// full minute and whole-minute offsets give whole delays.
constexpr int64_t k_now = 1767261600;  // 2026-01-01 10:00:00 UTC, a full minute

// The defaults describe a humidity logger with high resolution, room for 256 characters and a
// clock in step, so a case names just what it varies. A positive offset means that the device's
// clock is behind.
Tq217MissionSetup setup(int32_t variant = 1, bool high = true, int capacity = 256, int64_t offset = 0) {
    return {.variant = variant, .high_resolution = high, .serial = 2170, .clock_offset = offset,
            .description_capacity = capacity};
}

// Thresholds as the logger holds them, in tenths: -5.0 to 30.0 degrees and 20.0 to 80.0 percent.
// The other fields are zero.
tq217_status_block_t current() {
    tq217_status_block_t b{};
    b.t_low = -50;
    b.t_high = 300;
    b.rh_low = 200;
    b.rh_high = 800;
    return b;
}

// Builds the expected range refusal from limits written with a dot. The dot gives way to the
// separator in force, so "-40.0" becomes "-40,0" where that is a comma, and the comparison holds
// under either setting.
wxString range(const char *min, const char *max) {
    wxString a(min), b(max);
    a.Replace(".", wxString(GetFormatOptions().DecimalSeparator()));
    b.Replace(".", wxString(GetFormatOptions().DecimalSeparator()));
    return wxString::Format(LoadString(5134), a, b);
}

}  // namespace

// Runs a table of edits through the same steps: a fresh form is loaded from an empty configuration
// and the logger's block, edited, put through the mode rules and committed. A case with a message
// expects that refusal; a case with an empty message expects success and has its settings record
// compared field by field.
TEST(Tq217Mission, OkGivesTheSettingsRecordOrTheExactRefusal) {
    ManualClock clock(k_now * 1000);
    // Valid for an interval of 10 minutes, which the cases using it set first: 1 to 65535
    // intervals make 10 to 655350 minutes.
    const wxString duration_range = wxString::FromUTF8(
        "Niepoprawna wartość czasu trwania rejestracji\n\nDopuszczalny zakres tego parametru to 10-655350 minut");
    const struct {
        const char *name;
        Tq217MissionSetup setup;
        std::function<void(F &)> edit;
        // Either the refusal's text and field, or the record.
        wxString message;
        // Zero on success, and also for refusals about a set start or stop time, which are tied to
        // no text field.
        int field;
        // In order: low and high temperature, low and high humidity, start delay, stop delay,
        // rollover, start key, interval in minutes, high resolution. Refusals leave it empty, as
        // it is then not compared.
        tq217_settings_t want;
    } cases[] = {
        {"the defaults", setup(), [](F &) {}, "", 0, {-50, 300, 200, 800, 0, 0, 1, 0, 1, 0}},
        {"interval 0", setup(), [](F &f) { f.SetText(F::kInterval, "0"); },
         wxString::FromUTF8("Niepoprawna wartość okresu rejestracji danych\n\nDopuszczalny zakres to 1-255 minut"),
         F::kInterval, {}},
        {"interval 256", setup(), [](F &f) { f.SetText(F::kInterval, "256"); },
         wxString::FromUTF8("Niepoprawna wartość okresu rejestracji danych\n\nDopuszczalny zakres to 1-255 minut"),
         F::kInterval, {}},
        {"interval 255, overwrite off, by key, high resolution", setup(),
         [](F &f) {
             f.SetText(F::kInterval, "255");
             f.SetValue(F::kRollover, 0);
             f.SetValue(F::kStartKey, 1);
             f.SetValue(F::kHighResolution, 1);
         },
         "", 0, {-50, 300, 200, 800, 0, 0, 0, 1, 255, 1}},
        {"high resolution the device lacks", setup(1, false), [](F &f) { f.SetValue(F::kHighResolution, 1); }, "", 0,
         {-50, 300, 200, 800, 0, 0, 1, 0, 1, 0}},
        {"thresholds typed", setup(),
         [](F &f) {
             // Both the comma and the dot are accepted as separators, and whole numbers too. The
             // record holds tenths: "-40" gives -400, "85,0" gives 850 and "99.9" gives 999.
             f.SetText(F::kTempLow, "-40");
             f.SetText(F::kTempHigh, "85,0");
             f.SetText(F::kHumLow, "0");
             f.SetText(F::kHumHigh, "99.9");
         },
         "", 0, {-400, 850, 0, 999, 0, 0, 1, 0, 1, 0}},
        {"temperature above the variant's range", setup(), [](F &f) { f.SetText(F::kTempHigh, "85.1"); },
         range("-40.0", "85.0"), F::kTempHigh, {}},
        {"the TE's wider range", setup(5), [](F &f) { f.SetText(F::kTempHigh, "550"); }, "", 0,
         {-50, 550 * 10, 0, 999, 0, 0, 1, 0, 1, 0}},
        {"humidity hidden on a T: kept as it came", setup(3),
         [](F &f) {
             // Variant 3 does not read these fields, so neither text is refused. The record gets
             // the full span of 0 to 999, not the 200 and 800 of the logger's block.
             f.SetText(F::kHumLow, "abc");
             f.SetText(F::kHumHigh, "");
         },
         "", 0, {-50, 300, 0, 999, 0, 0, 1, 0, 1, 0}},
        {"delay at its longest", setup(),
         [](F &f) {
             // The typed delay counts in start mode 1. 65535 minutes is the longest accepted.
             f.SetValue(F::kStartMode, 1);
             f.SetText(F::kStartDelay, "65535");
         },
         "", 0, {-50, 300, 200, 800, 65535, 0, 1, 0, 1, 0}},
        {"delay 0", setup(),
         [](F &f) {
             // Zero is a valid delay and gives the same record as starting without one.
             f.SetValue(F::kStartMode, 1);
             f.SetText(F::kStartDelay, "0");
         },
         "", 0, {-50, 300, 200, 800, 0, 0, 1, 0, 1, 0}},
        {"delay too long", setup(),
         [](F &f) {
             // One minute over the limit has to be refused, not wrapped round to 0.
             f.SetValue(F::kStartMode, 1);
             f.SetText(F::kStartDelay, "65536");
         },
         wxString::FromUTF8("Niepoprawna wartość czasu opóźnienia startu rejestracji\n\nDopuszczalny zakres tego "
                            "parametru to 0-65535 minut"),
         F::kStartDelay, {}},
        {"start at the latest", setup(),
         [](F &f) {
             f.SetValue(F::kStartMode, 2);
             // 65535 minutes of 60 seconds are 3932100 seconds, so this start lies exactly on the
             // limit.
             f.m_startTime = k_now + 3932100;
         },
         "", 0, {-50, 300, 200, 800, 65535, 0, 1, 0, 1, 0}},
        {"start a second later", setup(),
         [](F &f) {
             f.SetValue(F::kStartMode, 2);
             // A single second more is already refused; it is not rounded down to 65535 minutes.
             f.m_startTime = k_now + 3932101;
         },
         wxString::FromUTF8("Czas startu przekracza dopuszczalne opóźnienie !\n\nW chwili obecnej najpóźniejszy "
                            "dopuszczalny czas startu to\n"),
         0, {}},
        {"start now", setup(),
         [](F &f) {
             f.SetValue(F::kStartMode, 2);
             // A set start has to lie after the present moment, so equality is refused as too
             // early.
             f.m_startTime = k_now;
         },
         wxString::FromUTF8("Czas startu wcześniejszy niż czas aktualny !"), 0, {}},
        {"the device two minutes behind", setup(1, true, 256, 120),
         [](F &f) {
             f.SetValue(F::kStartMode, 2);
             // The delay runs on the device's clock: 60 seconds ahead plus the 120 it is behind
             // make 180 seconds, or 3 minutes.
             f.m_startTime = k_now + 60;
         },
         "", 0, {-50, 300, 200, 800, 3, 0, 1, 0, 1, 0}},
        {"duration at its longest", setup(),
         [](F &f) {
             f.SetText(F::kInterval, "10");
             f.SetValue(F::kStopMode, 1);
             // 655350 / 10 = 65535 intervals, the largest stop delay.
             f.SetText(F::kDuration, "655350");
         },
         "", 0, {-50, 300, 200, 800, 0, 65535, 1, 0, 10, 0}},
        {"duration in part of an interval", setup(),
         [](F &f) {
             f.SetText(F::kInterval, "10");
             f.SetValue(F::kStopMode, 1);
             // 25 / 10 leaves 2 whole intervals; the remaining 5 minutes are dropped.
             f.SetText(F::kDuration, "25");
         },
         "", 0, {-50, 300, 200, 800, 0, 2, 1, 0, 10, 0}},
        {"duration too long", setup(),
         [](F &f) {
             f.SetText(F::kInterval, "10");
             f.SetValue(F::kStopMode, 1);
             // Division would drop the extra minute and give 65535 again, so the limit has to be
             // checked in minutes, before converting.
             f.SetText(F::kDuration, "655351");
         },
         duration_range, F::kDuration, {}},
        {"duration under one interval", setup(),
         [](F &f) {
             f.SetText(F::kInterval, "10");
             f.SetValue(F::kStopMode, 1);
             // Less than one interval would come out as a stop delay of 0, which is what the
             // record holds when no stop is set.
             f.SetText(F::kDuration, "9");
         },
         duration_range, F::kDuration, {}},
        {"duration 0", setup(),
         [](F &f) {
             f.SetText(F::kInterval, "10");
             f.SetValue(F::kStopMode, 1);
             // Zero is refused here and does not stand for a mission without an end; stop mode 0
             // is used for that.
             f.SetText(F::kDuration, "0");
         },
         duration_range, F::kDuration, {}},
        {"end after a delayed start", setup(),
         [](F &f) {
             f.SetText(F::kInterval, "5");
             f.SetValue(F::kStartMode, 1);
             f.SetText(F::kStartDelay, "10");
             f.SetValue(F::kStopMode, 2);
             // The end is counted from the delayed start, not from now: 3600 seconds are 60
             // minutes, or 12 intervals of 5. Counted from now it would be 70 minutes and 14
             // intervals.
             f.m_stopTime = k_now + 600 + 3600;
         },
         "", 0, {-50, 300, 200, 800, 10, 12, 1, 0, 5, 0}},
        {"end at the start", setup(),
         [](F &f) {
             f.SetValue(F::kStopMode, 2);
             // With no delay the mission starts now, so an end at this moment leaves it no length
             // and is refused as too early.
             f.m_stopTime = k_now;
         },
         wxString::FromUTF8("Czas zakończenia rejestracji wcześniejszy niż czas startu !"), 0, {}},
        {"end within the first interval", setup(),
         [](F &f) {
             f.SetText(F::kInterval, "10");
             f.SetValue(F::kStopMode, 2);
             // 540 seconds are 9 minutes, short of one interval of 10. The end is after the start,
             // so the refusal is the one about the range.
             f.m_stopTime = k_now + 540;
         },
         wxString::FromUTF8("Czas zakończenia rejestracji jest poza dopuszczalnym zakresem !\n\nW chwili obecnej "
                            "najpóźniejszy dopuszczalny czas zatrzymania to\n"),
         0, {}},
        {"end beyond the longest", setup(),
         [](F &f) {
             f.SetValue(F::kStopMode, 2);
             // The interval stays at 1 minute, which puts the longest mission at 65535 * 60 =
             // 3932100 seconds; this is one second more.
             f.m_stopTime = k_now + 3932101;
         },
         wxString::FromUTF8("Czas zakończenia rejestracji jest poza dopuszczalnym zakresem !\n\nW chwili obecnej "
                            "najpóźniejszy dopuszczalny czas zatrzymania to\n"),
         0, {}},
        {"a percent sign in the description", setup(), [](F &f) { f.SetText(F::kDescription, "50% RH"); },
         wxString::FromUTF8("W nazwie nie może występować znak \"%\""), F::kDescription, {}},
        {"a description without room for it", setup(1, true, 0), [](F &f) { f.SetText(F::kDescription, "x"); },
         wxString::FromUTF8("Brak miejsca na wpisanie informacji o misji"), F::kDescription, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CConfigTree config;
        F form(c.setup, k_now);
        // Has to come before the edit, because loading fills the fields and would overwrite what
        // the case typed.
        form.LoadRemembered(config, current());
        c.edit(form);
        // Setting a value does not apply the rules between the start key and the modes; this call
        // does.
        form.OnModeChanged();
        const std::optional<FormError> error = form.Commit();
        if (!c.message.empty()) {
            ASSERT_TRUE(error.has_value());
            // Messages that end in a moment are compared up to it.
            EXPECT_TRUE(error->Message().StartsWith(c.message)) << error->Text();
            // The field tells the caller where the refusal belongs, so it is checked along with
            // the text.
            EXPECT_EQ(c.field, error->field);
            continue;
        }
        ASSERT_FALSE(error.has_value()) << error->Text();
        const tq217_settings_t s = form.Settings();
        EXPECT_EQ(c.want.t_low, s.t_low);
        EXPECT_EQ(c.want.t_high, s.t_high);
        EXPECT_EQ(c.want.rh_low, s.rh_low);
        EXPECT_EQ(c.want.rh_high, s.rh_high);
        EXPECT_EQ(c.want.start_delay, s.start_delay);
        EXPECT_EQ(c.want.stop_delay, s.stop_delay);
        EXPECT_EQ(c.want.rollover, s.rollover);
        EXPECT_EQ(c.want.start_key, s.start_key);
        EXPECT_EQ(c.want.rate_min, s.rate_min);
        EXPECT_EQ(c.want.high_resolution, s.high_resolution);
    }
}

TEST(Tq217Mission, ThresholdsTheLoggerHoldsOutOfRangeAreShownAndRefusedByName) {
    ManualClock clock(k_now * 1000);
    // Fixes the comma as separator, which the expected "-201,0" depends on.
    TestFormatOptions options(',');
    tq217_status_block_t held = current();
    // Both thresholds lie far below variant 1's lower limit of -40.0, so the order in which they
    // are refused can be seen.
    held.t_low = held.t_high = -2010;  // -201,0 °C
    CConfigTree config;
    F form(setup(), k_now);
    form.LoadRemembered(config, held);
    EXPECT_EQ(wxString("-201,0"), form.Text(F::kTempLow));
    std::optional<FormError> error = form.Commit();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(F::kTempLow, error->field);
    EXPECT_TRUE(error->Text().StartsWith(wxString::FromUTF8("Temperatura: min:\n"))) << error->Text();
    // Commit stops at the first bad field. Once the low threshold is mended, the next call gets as
    // far as the high one.
    form.SetText(F::kTempLow, "-10");
    error = form.Commit();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(F::kTempHigh, error->field);
    EXPECT_TRUE(error->Text().StartsWith(wxString::FromUTF8("Temperatura: max:\n"))) << error->Text();
}

TEST(Tq217Mission, TheStartKeyRulesOutTheSetTimes) {
    F form(setup(), k_now);
    form.SetValue(F::kStartMode, 2);
    form.SetValue(F::kStopMode, 2);
    // Without the key, mode 2 enables the pickers on both sides. This fixes the starting state
    // that the key then has to undo.
    form.OnModeChanged();
    EXPECT_TRUE(form.GetEnables().start_pickers);
    EXPECT_TRUE(form.GetEnables().stop_pickers);
    form.SetValue(F::kStartKey, 1);
    // The key puts a mode of 2 back to 0 on both sides, besides disabling the choice, so no set
    // time stays selected behind a disabled button.
    form.OnModeChanged();
    EXPECT_EQ(0, form.Value(F::kStartMode));
    EXPECT_EQ(0, form.Value(F::kStopMode));
    EXPECT_FALSE(form.GetEnables().start_at_time);
    EXPECT_FALSE(form.GetEnables().stop_at_time);
    EXPECT_FALSE(form.GetEnables().start_pickers);
    // The delay and the duration stay open to a mission by key.
    form.SetValue(F::kStartMode, 1);
    form.SetValue(F::kStopMode, 1);
    form.OnModeChanged();
    EXPECT_TRUE(form.GetEnables().start_delay);
    EXPECT_TRUE(form.GetEnables().duration);
}

TEST(Tq217Mission, TheDescriptionCounterCountsALineBreakOnce) {
    F form(setup(1, true, 10), k_now);
    EXPECT_EQ(wxString::FromUTF8("Ilość znaków możliwych do wpisania: 10"), form.DescriptionLeft());
    form.SetText(F::kDescription, "\r\n\r\n");
    // Four characters but two line breaks, so 10 - 2 = 8 are left.
    EXPECT_EQ(wxString::FromUTF8("Ilość znaków możliwych do wpisania: 8"), form.DescriptionLeft());
    // The limit applies to the text with its carriage returns: the capacity of 10 plus the 2 that
    // are not counted.
    EXPECT_EQ(12, form.DescriptionLimit());
    EXPECT_TRUE(form.DescriptionLeftEnabled());
    // Stored without the carriage returns.
    form.SetText(F::kDescription, wxString::FromUTF8("Łódź\r\nB"));
    ASSERT_FALSE(form.Commit().has_value());
    // The bytes are Windows-1250. The literal is split after \xF3 because the d that follows is a
    // hex digit and would be read as part of the escape.
    EXPECT_EQ(std::string("\xA3\xF3" "d\x9F\nB"), form.m_description);

    F full(setup(1, true, 0), k_now);
    EXPECT_EQ(wxString::FromUTF8("Brak miejsca na wpisanie informacji o misji"), full.DescriptionLeft());
    EXPECT_FALSE(full.DescriptionLeftEnabled());
    EXPECT_EQ(0, full.DescriptionLimit());
}

TEST(Tq217Mission, TheChoicesAreRememberedForTheNextMission) {
    ManualClock clock(k_now * 1000);
    CConfigTree config;
    // Thresholds are kept in tenths, and stop_delay in samples rather than minutes.
    const struct {
        const char *key;
        int32_t value;
    } remembered[] = {{"rollover", 0}, {"t_hi_res", 1},  {"sample_rate", 15},         {"start_delay", 30},
                      {"start_mode", 1}, {"stop_delay", 8}, {"stop_mode", 1},       {"start_key", 1},
                      {"threshold_t_low", -100}, {"threshold_t_high", 250}, {"threshold_rh_low", 100},
                      {"threshold_rh_high", 900}};
    for (const auto &r : remembered) config.SetInt("TQ-217", r.key, r.value);
    // A start time that has passed gives way to the next minute.
    cfg_set(config.tree(), "TQ-217", "start_time", std::to_string(k_now - 600).c_str());
    // Set times are stored as decimal text, unlike the integers above. This one is still ahead, so
    // it is loaded unchanged.
    cfg_set(config.tree(), "TQ-217", "stop_time", std::to_string(k_now + 7200).c_str());
    F form(setup(), k_now);
    form.LoadRemembered(config, current());
    EXPECT_EQ(wxString("15"), form.Text(F::kInterval));
    EXPECT_EQ(wxString("30"), form.Text(F::kStartDelay));
    EXPECT_EQ(wxString("120"), form.Text(F::kDuration));  // 8 samples of 15 minutes
    EXPECT_EQ(1, form.Value(F::kStartMode));
    EXPECT_EQ(1, form.Value(F::kStartKey));
    EXPECT_EQ(0, form.Value(F::kRollover));
    EXPECT_EQ(1, form.Value(F::kHighResolution));
    EXPECT_EQ(k_now + 60, form.m_startTime);
    EXPECT_EQ(k_now + 7200, form.m_stopTime);
    ASSERT_FALSE(form.Commit().has_value());
    const tq217_settings_t s = form.Settings();
    // Remembered thresholds take precedence over the logger's own, which are -50 and 800 here.
    EXPECT_EQ(-100, s.t_low);
    EXPECT_EQ(900, s.rh_high);
    EXPECT_EQ(30, s.start_delay);
    EXPECT_EQ(8, s.stop_delay);

    // Without high resolution the remembered choice is not taken.
    F plain(setup(1, false), k_now);
    plain.LoadRemembered(config, current());
    EXPECT_EQ(0, plain.Value(F::kHighResolution));

    // Set times are written only in their modes, delays only in theirs.
    CConfigTree next;
    // The key has to be cleared first, since it rules out the set start time chosen on the next
    // line.
    form.SetValue(F::kStartKey, 0);
    form.SetValue(F::kStartMode, 2);
    form.m_startTime = k_now + 3600;
    form.SetValue(F::kStopMode, 0);
    ASSERT_FALSE(form.Commit().has_value());
    // The target starts empty, so a default coming back below shows that the key was not written.
    form.StoreRemembered(next);
    EXPECT_EQ(2, next.GetInt("TQ-217", "start_mode", -1));
    EXPECT_EQ(0, next.GetInt("TQ-217", "stop_mode", -1));
    EXPECT_EQ(-1, next.GetInt("TQ-217", "start_delay", -1));
    EXPECT_EQ(-1, next.GetInt("TQ-217", "stop_delay", -1));
    EXPECT_STREQ(std::to_string(k_now + 3600).c_str(), next.GetStringAt("start_time", "TQ-217", nullptr));
    EXPECT_EQ(nullptr, next.GetStringAt("stop_time", "TQ-217", nullptr));
    EXPECT_EQ(15, next.GetInt("TQ-217", "sample_rate", -1));
    EXPECT_EQ(-100, next.GetInt("TQ-217", "threshold_t_low", 0));
    EXPECT_EQ(1, next.GetInt("TQ-217", "t_hi_res", -1));
}
