// The TQ-224's value forms and the loggers' name form without a display:
// ranges, messages, stored bytes, the chain rule, the name's counters and
// refusals.
#include <gtest/gtest.h>

#include <cstring>

#include "qvxcwin/devices/loggers/LoggerName.h"
#include "qvxcwin/devices/loggers/Tq224Forms.h"
#include "qvxcwin/res/StringTable.h"

namespace {

using A = Tq224AlarmsForm;
using S = Tq224SettingsForm;
using N = LoggerNameForm;

tq224_alarms_t some_alarms() {
    tq224_alarms_t a{};
    a.temp_alarm[0] = 1;
    a.input_alarm[3] = 1;
    a.lower[0] = -125;
    a.upper[0] = 300;
    return a;
}

}  // namespace

TEST(Tq224AlarmsFormTest, ThresholdsAreTenthsTruncatedTowardZero) {
    A form(some_alarms());
    EXPECT_EQ(1, form.Value(A::k_temperature[0]));
    EXPECT_EQ(0, form.Value(A::k_temperature[1]));
    EXPECT_EQ(1, form.Value(A::k_input[3]));
    const struct {
        const char *text;
        int16_t stored;
    } cases[] = {{"12,5", 125}, {"12.5", 125}, {"-0,04", 0}, {"550", 5500}, {"-200", -2000}, {"", 0}, {"1.99", 19}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        form.SetText(A::k_upper[2], c.text);
        ASSERT_FALSE(form.Validate().has_value());
        ASSERT_FALSE(form.Commit().has_value());
        EXPECT_EQ(c.stored, form.Alarms().upper[2]);
    }
    // Untouched values stay exactly.
    EXPECT_EQ(-125, form.Alarms().lower[0]);
    EXPECT_EQ(1, form.Alarms().input_alarm[3]);
}

TEST(Tq224AlarmsFormTest, OutOfRangeIsRefusedWithItsMessageAndField) {
    for (const char *bad : {"550.1", "7000", "-200.1", "abc"}) {
        SCOPED_TRACE(bad);
        A form(some_alarms());
        // A channel whose alarm is off is checked all the same.
        form.SetText(A::k_lower[3], bad);
        std::optional<FormError> error = form.Validate();
        if (!error) error = form.Commit();
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(5255u, error->message_id);
        // The message names no channel: the refusal names the edit.
        EXPECT_EQ(wxString::FromUTF8("Temperatura 4 - alarm dolny:\n") + LoadString(5255), error->Text());
        EXPECT_EQ(A::k_lower[3], error->field);
    }
}

TEST(Tq224DescFormTest, TextsArePaddedAndCutToTheirFields) {
    tq224_desc_t d{};
    snprintf(d.input[1], 9, "%s", "Drzwi");
    Tq224DescForm form(d);
    EXPECT_EQ(wxString("Drzwi"), form.Text(Tq224DescForm::Input(1)));
    form.SetText(Tq224DescForm::Temperature(0), "abc");
    form.SetText(Tq224DescForm::Active(0), "OTWARTE");
    form.SetText(Tq224DescForm::Inactive(2), wxString::FromUTF8(" żó"));
    ASSERT_FALSE(form.Commit().has_value());
    EXPECT_EQ(0, memcmp(form.m_desc.temp[0], "abc     \0", 9));
    EXPECT_EQ(0, memcmp(form.m_desc.temp[1], "        \0", 9));
    EXPECT_EQ(0, memcmp(form.m_desc.input[1], "Drzwi   \0", 9));
    EXPECT_EQ(0, memcmp(form.m_desc.active[0], "OTWA\0", 5));
    // Leading blanks stay; CP1250 bytes.
    EXPECT_EQ(0, memcmp(form.m_desc.inactive[2], " \xBF\xF3 \0", 5));
}

TEST(Tq224SettingsFormTest, TheChainRuleKeepsAnUnbrokenRun) {
    tq224_settings_t s{};
    s.measure_period = 10;
    s.channels.temp_measured[0] = s.channels.temp_measured[2] = 1;
    s.channels.input_measured[0] = s.channels.input_measured[1] = s.channels.input_measured[2] = 1;
    S form(s);
    // T3 without T2 opens cleared.
    EXPECT_EQ(1, form.Value(S::k_temperature[0]));
    EXPECT_EQ(0, form.Value(S::k_temperature[2]));
    // Clearing input 2 clears and disables 3 and 4.
    form.SetValue(S::k_input[1], 0);
    EXPECT_EQ((std::array<bool, 4>{true, true, false, false}), form.Chain(S::k_input));
    EXPECT_EQ(0, form.Value(S::k_input[2]));
    // Setting it again enables input 3 only.
    form.SetValue(S::k_input[1], 1);
    EXPECT_EQ((std::array<bool, 4>{true, true, true, false}), form.Chain(S::k_input));
    ASSERT_FALSE(form.Commit().has_value());
    EXPECT_EQ((std::vector<uint8_t>{1, 0, 0, 0}),
              std::vector<uint8_t>(form.m_settings.channels.temp_measured, form.m_settings.channels.temp_measured + 4));
    EXPECT_EQ((std::vector<uint8_t>{1, 1, 0, 0}),
              std::vector<uint8_t>(form.m_settings.channels.input_measured, form.m_settings.channels.input_measured + 4));
}

TEST(Tq224SettingsFormTest, PeriodOptionsAndTheInvertedReportBox) {
    tq224_settings_t s{};
    s.measure_period = 10;
    s.report[2] = 1;
    s.start_sync = 1;
    s.keyboard_lock = 1;
    s.channels.input_level[1] = 1;
    S form(s);
    EXPECT_EQ(0, form.Value(S::kReport1 + 2));  // byte 7 = 1: the box cleared
    EXPECT_EQ(1, form.Value(S::kSync));
    EXPECT_EQ(1, form.Value(S::kKeypad));
    EXPECT_EQ(1, form.Value(S::Polarity(1)));
    for (const char *bad : {"0", "256", "abc", ""}) {
        form.SetText(S::kPeriod, bad);
        const std::optional<FormError> e = form.Validate();
        ASSERT_TRUE(e.has_value()) << bad;
        EXPECT_EQ(1653u, e->message_id);
        EXPECT_EQ(S::kPeriod, e->field);
    }
    for (const char *good : {"1", "255", "12abc"}) EXPECT_FALSE((form.SetText(S::kPeriod, good), form.Validate())) << good;
    form.SetValue(S::kBuzzer, 0);
    form.SetValue(S::kOverwrite, 1);
    ASSERT_FALSE(form.Commit().has_value());
    const tq224_settings_t &o = form.m_settings;
    EXPECT_EQ(12, o.measure_period);
    EXPECT_EQ(1, o.buzzer);
    EXPECT_EQ(1, o.overwrite);
    EXPECT_EQ(1, o.report[2]);  // left cleared: still 1
    EXPECT_EQ(1, o.start_sync);
    EXPECT_EQ(1, o.keyboard_lock);
    EXPECT_EQ(1, o.channels.input_level[1]);
}

TEST(LoggerNameFormTest, CountersOfTheModels) {
    const struct {
        const LoggerNameRules *rules;
        int capacity;
        const char *name;
        int count, remaining;
    } cases[] = {
        {&k_tq212_name, 246, "", 0, 246},          {&k_tq212_name, 246, "Magazyn", 7, 238},
        {&k_tq421a_name, 256, "Magazyn", 7, 248},  {&k_tq224_name, 254, "", 0, 254},
        {&k_tq224_name, 254, "Magazyn", 7, 247},   {&k_tq414_name, 254, "Hala\r\nA", 7, 247},
        {&k_tq217_name, 64, "Hala\nA", 6, 57},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        N form(*c.rules, c.name, c.capacity);
        EXPECT_EQ(c.count, form.NameLength());
        EXPECT_EQ(c.remaining, form.Remaining());
    }
    // 245 and 246 characters on a TQ-212 leave nothing: the question
    // without room.
    for (int n : {245, 246}) {
        N form(k_tq212_name, std::string(static_cast<size_t>(n), 'a'), 246);
        EXPECT_EQ(0, form.Remaining()) << n;
        EXPECT_EQ(wxString::Format(LoadString(1819), wxString(static_cast<size_t>(n), 'a')), form.Question());
    }
    N with_room(k_tq212_name, "Magazyn", 246);
    EXPECT_EQ(wxString::Format(LoadString(1820), "Magazyn", 7u, 238u), with_room.Question());
    // The TQ-224 asks one question, with the name only.
    N tq224(k_tq224_name, "Hala", 254);
    EXPECT_EQ(wxString::FromUTF8("Wprowadzona nazwa panelu:\nHala\nCzy na pewno chcesz ustawić podaną nazwę ?"),
              tq224.Question());
    // Polish letters count as the device's single bytes.
    N polish(k_tq224_name, "\xB3\xF3\xBF", 254);
    EXPECT_EQ(wxString::FromUTF8("łóż"), polish.Text(N::kName));
    EXPECT_EQ(3, polish.NameLength());
}

TEST(LoggerNameFormTest, RefusalsAndWhatGoesToTheDevice) {
    N form(k_tq224_name, "", 254);
    std::optional<FormError> e = form.Validate();
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(1650u, e->message_id);
    form.SetText(N::kName, "100%");
    e = form.Validate();
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(273u, e->message_id);
    EXPECT_EQ(wxICON_ERROR, e->icon);
    form.SetText(N::kName, "Hala");
    EXPECT_FALSE(form.Validate().has_value());
    EXPECT_EQ("Hala", form.Result());

    // The TQ-212 appends CR LF unless there; the TQ-217 shows LF as CR LF
    // and sends LF only.
    N tq212(k_tq212_name, "Hala", 246);
    EXPECT_EQ("Hala\r\n", tq212.Result());
    tq212.SetText(N::kName, "Hala\r\n");
    EXPECT_EQ("Hala\r\n", tq212.Result());
    N tq217(k_tq217_name, "Hala\nA", 64);
    EXPECT_EQ(wxString("Hala\nA"), tq217.Text(N::kName));
    // A line end in the edit is the CR LF of the others.
    N tq224_lines(k_tq224_name, "Hala\r\nA", 254);
    EXPECT_EQ(wxString("Hala\nA"), tq224_lines.Text(N::kName));
    EXPECT_EQ(7, tq224_lines.NameLength());
    EXPECT_EQ("Hala\r\nA", tq224_lines.Result());
    EXPECT_EQ("Hala\nA", tq217.Result());
    EXPECT_EQ(1197u, N(k_tq217_name, "", 64).Validate()->message_id);
}

TEST(LoggerNameFormTest, LinesOf24Characters) {
    const wxString full(24, 'a');
    // 24 characters on the last line: the next is refused.
    EXPECT_TRUE(N::LineFull(full, 24, 24));
    EXPECT_FALSE(N::LineFull(wxString(23, 'a'), 23, 24));
    // A line followed by another takes a 25th before the rule refuses.
    EXPECT_FALSE(N::LineFull(full + "\r\nb", 10, 24));
    EXPECT_TRUE(N::LineFull(wxString(25, 'a') + "\r\nb", 10, 24));
    // The caret on the second line counts that line only.
    EXPECT_FALSE(N::LineFull(full + "\r\nb", 27, 24));
    // Models without lines.
    EXPECT_FALSE(N::LineFull(wxString(300, 'a'), 300, 0));
}
