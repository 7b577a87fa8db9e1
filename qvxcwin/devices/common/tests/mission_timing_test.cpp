// The mission timing that recorders, loggers and button loggers share:
// modes and the controls they enable, start by key, and the delay and
// duration OK works out or refuses.
#include <gtest/gtest.h>

#include <string>

#include "qvxcwin/devices/common/MissionTiming.h"
#include "qvxcwin/res/StringTable.h"

namespace {

// The ids start at 1 because the tables below use field 0 for a refusal that names no control.
enum { kStart = 1, kStop = 2, kDelay = 3, kDuration = 4 };
constexpr MissionTimingFields k_fields{kStart, kStop, kDelay, kDuration};
// The message ids differ from one another, so a case that expects one also proves which rule
// refused. The wait is in seconds: 3600 allows a set start up to 60 minutes ahead.
constexpr MissionTimingRules k_rules{.start_delay_message = 621, .start_past_message = 1989,
                                     .start_late_message = 1990, .duration_message = 620,
                                     .stop_before_start_message = 1992, .max_start_wait = 3600};
// Half a minute past a full one, so that rounding to the minute shows in the results.
constexpr int64_t k_now = 1767225630;  // 00:00:30

// What one Apply call gave, in a form the tables can spell out: message 0 means accepted, and only
// then are delay and duration compared, both in minutes.
struct Outcome {
    unsigned message = 0;
    int field = 0;
    uint32_t delay = 0, duration = 0;
};

Outcome Apply(MissionTiming &timing, FormModel &form, int64_t device_now) {
    Outcome out;
    if (auto e = timing.Apply(form, k_fields, k_rules, device_now, out.delay, out.duration)) {
        out.message = e->message_id;
        out.field = e->field;
        // Without this, a refusal that carries its own text and message id 0 would look like an
        // acceptance.
        if (e->message_id == 0) out.message = 1;  // a text of its own
    }
    return out;
}

// A case's modes and edits, read as a click on a mode reads them.
void Fill(MissionTiming &timing, FormModel &form, int start, int stop, const char *delay, const char *duration) {
    form.SetValue(kStart, start);
    form.SetValue(kStop, stop);
    form.SetText(kDelay, delay);
    form.SetText(kDuration, duration);
    // The form must hold the modes before this call, since it takes them from there; false means
    // the mission is not started by key.
    timing.ReadModes(form, k_fields, false);
}

}  // namespace

TEST(MissionTiming, ModesEnableTheirControlsAndAKeyRulesOutSetTimes) {
    MissionTiming timing(k_now);
    // The constructor moves to the next full minute: 1767225630 - 30 + 60 = 1767225660.
    EXPECT_EQ(k_now - 30 + 60, timing.m_initialMoment);
    EXPECT_EQ(timing.m_initialMoment, timing.m_startTime);
    FormModel form;
    form.SetValue(kStart, 1);
    form.SetValue(kStop, 2);
    timing.ReadModes(form, k_fields, false);
    EXPECT_TRUE(timing.GetEnables().start_delay);
    EXPECT_FALSE(timing.GetEnables().start_pickers);
    EXPECT_TRUE(timing.GetEnables().stop_pickers);
    form.SetValue(kStart, 2);
    // The form still asks for a set start and a set end, yet with a start by key both modes fall
    // back to 0, and the start's 0 is written back to the form.
    timing.ReadModes(form, k_fields, true);
    EXPECT_EQ(0, timing.m_startMode);
    EXPECT_EQ(0, timing.m_stopMode);
    EXPECT_EQ(0, form.Value(kStart));
    EXPECT_FALSE(timing.GetEnables().start_at_time);
    EXPECT_FALSE(timing.GetEnables().stop_pickers);
    // A remembered moment counts only when it has not passed.
    int64_t moment = timing.m_initialMoment;
    // k_now lies 30 seconds before the initial moment, so it counts as passed and the moment stays
    // as it was.
    timing.Remember(k_now, moment);
    EXPECT_EQ(timing.m_initialMoment, moment);
    timing.Remember(k_now + 7200, moment);
    EXPECT_EQ(k_now + 7200, moment);
}

TEST(MissionTiming, OkWorksOutTheMinutesOrRefusesInOrder) {
    const struct {
        const char *name;
        // Start modes: 0 now, 1 after a typed delay, 2 at a set time. Stop modes: 0 none, 1 after
        // a typed duration, 2 at a set time. Text typed for a mode not chosen is ignored, as "abc"
        // and "x" in the first case show.
        int start, stop;
        const char *delay, *duration;
        // Seconds. A start equal to now is already refused as passed. With a delay of 10 minutes
        // the mission starts at 600, so an end at 1800 gives (1800 - 600) / 60 = 20 minutes.
        int64_t start_at, stop_at;  // from now
        Outcome want;
    } cases[] = {
        {"now, none", 0, 0, "abc", "x", 0, 0, {}},
        {"delay", 1, 0, "15", "", 0, 0, {.delay = 15}},
        {"delay 0", 1, 0, "0", "", 0, 0, {.message = 621, .field = kDelay}},
        {"delay garbage", 1, 0, "5abc", "", 0, 0, {.message = 621, .field = kDelay}},
        {"delay past 32 bits", 1, 0, "4294967296", "", 0, 0, {.message = 621, .field = kDelay}},
        {"duration", 0, 1, "", "90", 0, 0, {.duration = 90}},
        {"duration decimal", 0, 1, "", "1,5", 0, 0, {.message = 620, .field = kDuration}},
        {"start passed", 2, 0, "", "", 0, 0, {.message = 1989}},
        {"start at the latest", 2, 0, "", "", 3600, 0, {.delay = 60}},
        {"start too late", 2, 0, "", "", 3660, 0, {.message = 1}},
        {"end at a set time after a delay", 1, 2, "10", "", 0, 600 + 1200, {.delay = 10, .duration = 20}},
        {"end at the start", 2, 2, "", "", 600, 600, {.message = 1992}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MissionTiming timing(k_now);
        FormModel form;
        Fill(timing, form, c.start, c.stop, c.delay, c.duration);
        // These replace the moment the constructor chose; they matter only to the modes that use a
        // set time.
        timing.m_startTime = k_now + c.start_at;
        timing.m_stopTime = k_now + c.stop_at;
        const Outcome got = Apply(timing, form, k_now);
        EXPECT_EQ(c.want.message, got.message);
        EXPECT_EQ(c.want.field, got.field);
        if (c.want.message == 0) {
            EXPECT_EQ(c.want.delay, got.delay);
            EXPECT_EQ(c.want.duration, got.duration);
        }
    }
}

TEST(MissionTiming, AModelsDelayBoundsAreItsOwn) {
    // A device that counts the delay in 16 bits and takes none at all.
    MissionTimingRules rules = k_rules;
    // Under k_rules a delay of 0 is refused; lowering the minimum is what lets "0" through here.
    rules.min_start_delay = 0;
    rules.max_start_delay = 65535;
    const struct {
        const char *delay;
        bool taken;
    } cases[] = {{"0", true}, {"65535", true}, {"65536", false}, {"-1", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.delay);
        MissionTiming timing(k_now);
        FormModel form;
        Fill(timing, form, 1, 0, c.delay, "");
        // 7 is no case's answer, so "0" passes only if Apply really writes the delay.
        uint32_t delay = 7, duration = 7;
        const auto error = timing.Apply(form, k_fields, rules, k_now, delay, duration);
        EXPECT_EQ(c.taken, !error.has_value());
        if (c.taken) {
            EXPECT_EQ(std::stoul(c.delay), delay);
        } else {
            EXPECT_EQ(kDelay, error->field);
        }
    }
}

TEST(MissionTiming, AModelsDurationBoundsHoldForTypedAndSetEnds) {
    // A device that counts 100 intervals of 10 minutes at most, and no
    // mission shorter than one interval.
    MissionTimingRules rules = k_rules;
    rules.duration_message = 1204;
    rules.min_duration = 10;
    // In minutes, as min_duration is: 100 intervals of 10.
    rules.max_duration = 1000;
    rules.stop_late_message = 1206;
    // Makes the refusal's text name the bounds set above, which the cases look for as "10-1000".
    rules.range_in_messages = true;
    const struct {
        const char *name;
        int start, stop;
        const char *duration;
        // Seconds, and the bounds are held to the second: 60001 is refused although it still makes
        // 1000 whole minutes, and 599 falls one second short of 10 minutes.
        int64_t start_at, stop_at;  // from now
        Outcome want;
        const char *text;  // the refusal's text, when it names its range
    } cases[] = {
        {"shortest typed", 0, 1, "10", 0, 0, {.duration = 10}, ""},
        {"longest typed", 0, 1, "1000", 0, 0, {.duration = 1000}, ""},
        {"typed under one interval", 0, 1, "9", 0, 0, {.message = 1204, .field = kDuration}, "10-1000"},
        {"typed 0", 0, 1, "0", 0, 0, {.message = 1204, .field = kDuration}, "10-1000"},
        {"typed too long", 0, 1, "1001", 0, 0, {.message = 1204, .field = kDuration}, "10-1000"},
        {"set end at the longest", 2, 2, "", 600, 600 + 60000, {.delay = 10, .duration = 1000}, ""},
        {"set end a second later", 2, 2, "", 600, 600 + 60001, {.message = 1}, ""},
        {"set end under one interval", 2, 2, "", 600, 600 + 599, {.message = 1}, ""},
        {"set end at one interval", 0, 2, "", 0, 600, {.duration = 10}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MissionTiming timing(k_now);
        FormModel form;
        Fill(timing, form, c.start, c.stop, "", c.duration);
        timing.m_startTime = k_now + c.start_at;
        timing.m_stopTime = k_now + c.stop_at;
        uint32_t delay = 0, duration = 0;
        const auto error = timing.Apply(form, k_fields, rules, k_now, delay, duration);
        if (c.want.message == 0) {
            // The text is read only when this fails, and then there is an error to read it from.
            ASSERT_FALSE(error.has_value()) << error->Text();
            EXPECT_EQ(c.want.delay, delay);
            EXPECT_EQ(c.want.duration, duration);
            continue;
        }
        // Ends the test here if nothing was refused, since the checks below read through the
        // error.
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(c.want.field, error->field);
        if (c.want.message == 1) {
            // A set end outside the bounds is refused with a text of its own and no message id;
            // only the text's opening words are compared.
            EXPECT_EQ(0u, error->message_id);
            EXPECT_TRUE(error->text.StartsWith(wxString::FromUTF8("Czas zakończenia rejestracji jest poza")))
                << error->text;
        } else {
            EXPECT_EQ(c.want.message, error->message_id);
            EXPECT_NE(wxNOT_FOUND, error->Text().Find(c.text)) << error->Text();
        }
    }
}
