// The TQ-211 and DS1921 mission start without a display: OK's checks in
// order, the start delay on the logger's clock, the description room, the
// remembered values and the settings record.
#include <gtest/gtest.h>

#include <string>

#include "common/cfg_tree.h"
#include "qvxcwin/devices/buttons/ButtonMission.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/testing/ScriptedPrompt.h"

namespace {

using F = ButtonMissionForm;

// 1800000000 is 60 * 30000000, so k_now + 60 is the next whole minute and the start times below
// come out as exact minute counts.
constexpr int64_t k_now = 1800000000;  // a whole minute

// Runs the form with no dialog: a test sets values and texts by field, calls Apply as OK would,
// then looks at the error, the numeric members or the settings record.
class MissionForm : public ::testing::Test {
protected:
    // A fatal failure here skips the test body, but TearDown still runs.
    void SetUp() override {
        cfg_zero(&config);
        ASSERT_EQ(0, cfg_init(&config));
    }
    void TearDown() override { cfg_free(&config); }

    // A form as the start command fills it: remembered values, the device's
    // thresholds and a description room of 20.
    F Form(const ButtonModel &model, bool alarms = true) {
        // Thresholds are in tenths of a degree: -15 is -1.5 and 305 is 30.5. With alarms false the
        // logger's thresholds are not taken over and the form shows its defaults instead, as the
        // DS1923 test below relies on.
        F form(model, k_now);
        form.m_descriptionRoom = 20;
        ButtonStatus status;
        status.t.low = -15;
        status.t.high = 305;
        status.t.low_enabled = status.t.high_enabled = alarms;
        status.rh.low_enabled = status.rh.high_enabled = alarms;
        form.Load(&config, status);
        return form;
    }

    // Shared by all forms of one test, so what one form stores the next one loads. A new test
    // starts with an empty tree.
    cfg_tree_t config{};
};

TEST_F(MissionForm, DefaultsAndTheDevicesThresholds) {
    F form = Form(k_tq211_model);
    EXPECT_EQ(1, form.Value(F::kRollover));
    EXPECT_EQ(wxString("1"), form.Text(F::kInterval));
    EXPECT_EQ(wxString("0"), form.Text(F::kStartDelay));
    EXPECT_EQ(0, form.Value(F::kStartMode));
    EXPECT_EQ(0, form.Value(F::kStartKey));
    EXPECT_EQ(wxString("-1.5"), form.Text(F::kLow));
    EXPECT_EQ(wxString("30.5"), form.Text(F::kHigh));
    EXPECT_EQ(k_now + 60, form.m_startTime);  // the next whole minute
    // Apply returns an empty optional when all is accepted, and by then has turned the texts into
    // the numeric members checked next.
    ASSERT_FALSE(form.Apply(k_now).has_value());
    EXPECT_EQ(0u, form.m_startDelay);
    EXPECT_EQ(1u, form.m_sampleRate);
}

TEST_F(MissionForm, ChecksInOrder) {
    // Message 0 means accepted. The rows pin both ends of the ranges: an interval of 255 passes
    // while 0 and 256 do not, and a low threshold of -40.0 passes while -40.1 and 85.1 do not. A
    // bad interval has a message of its own per model, 1024 or 1426, and text that is no number
    // gets the same one as a number out of range.
    const struct {
        const ButtonModel *model;
        const char *description, *interval, *low;
        unsigned message;
    } cases[] = {
        {&k_tq211_model, "", "1", "0.0", 0},
        {&k_tq211_model, "rejs", "255", "-40.0", 0},
        {&k_ds1921_model, "50%", "1", "0.0", 273},
        {&k_tq211_model, "", "0", "0.0", 1024},
        {&k_tq211_model, "", "256", "0.0", 1024},
        {&k_ds1921_model, "", "256", "0.0", 1426},
        {&k_ds1921_model, "", "x", "0.0", 1426},
        {&k_tq211_model, "", "1", "-40.1", FormModel::k_range_message},
        {&k_tq211_model, "", "1", "85.1", FormModel::k_range_message},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.description << " " << c.interval << " " << c.low);
        // A new form for each row, so that no text is left over from the row before.
        F form = Form(*c.model);
        form.SetText(F::kDescription, c.description);
        form.SetText(F::kInterval, c.interval);
        form.SetText(F::kLow, c.low);
        const auto error = form.Apply(k_now);
        EXPECT_EQ(c.message, error ? error->message_id : 0u);
        if (c.message == 273) {
            EXPECT_EQ(wxICON_ERROR, error->icon);
        }
    }
}

TEST_F(MissionForm, StartDelayOnTheLoggersClock) {
    // Mode 1 takes the delay as typed, up to 65535 minutes. Mode 2 derives it from the set time:
    // (start - now + offset) / 60, so 300 s ahead with an offset of 600 s gives 900 / 60 = 15. A
    // start that is not ahead of now gets 1428, and one second past 65535 minutes gets 1429.
    const struct {
        int mode;
        const char *delay;
        int64_t start, offset;
        unsigned message;
        uint32_t minutes;
    } cases[] = {
        {1, "65535", 0, 0, 0, 65535},
        {1, "65536", 0, 0, 1427, 0},
        {1, "0", 0, 0, 0, 0},
        {2, "", k_now + 60, 0, 0, 1},
        {2, "", k_now, 0, 1428, 0},
        {2, "", k_now + 65535 * 60, 0, 0, 65535},
        {2, "", k_now + 65535 * 60 + 1, 0, 1429, 0},
        // The logger 10 minutes behind: 5 minutes ahead of the computer
        // are 15 on the logger.
        {2, "", k_now + 300, 600, 0, 15},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.delay << " " << c.start - k_now);
        F form = Form(k_ds1921_model);
        form.SetValue(F::kStartMode, c.mode);
        form.SetText(F::kStartDelay, c.delay);
        form.m_startTime = c.start;
        form.m_clockOffset = c.offset;
        const auto error = form.Apply(k_now);
        // This message is handed over as finished text with its value filled in, not as an id, so
        // only the part before the first placeholder can be compared.
        if (c.message == 1429) {
            ASSERT_TRUE(error.has_value());
            EXPECT_TRUE(error->text.StartsWith(LoadString(1429).BeforeFirst('%')));
            continue;
        }
        EXPECT_EQ(c.message, error ? error->message_id : 0u);
        if (!error) {
            EXPECT_EQ(c.minutes, form.m_startDelay);
        }
    }
}

TEST_F(MissionForm, TheKeyRulesOutTheSetTime) {
    F form = Form(k_tq211_model);
    // SetValue only stores the value. ModesChanged applies the rules between the fields, so it has
    // to follow each change for GetEnables to be checked.
    form.SetValue(F::kStartMode, 2);
    form.ModesChanged();
    EXPECT_TRUE(form.GetEnables().start_pickers);
    form.SetValue(F::kStartKey, 1);
    form.ModesChanged();
    // The key does not just disable the set time: a mode 2 already chosen falls back to 0, an
    // immediate start.
    EXPECT_EQ(0, form.Value(F::kStartMode));
    EXPECT_FALSE(form.GetEnables().start_at_time);
    ASSERT_FALSE(form.Apply(k_now).has_value());
    EXPECT_EQ(1, form.Tq211Settings().start_on_alarm);
}

TEST_F(MissionForm, DescriptionRoom) {
    F form = Form(k_ds1921_model);
    bool enabled = false;
    uint32_t limit = 0;
    // RoomText returns the label and fills both arguments: whether the label is enabled and how
    // many characters the field may take.
    EXPECT_EQ(wxString::Format(LoadString(1431), 20), form.RoomText(enabled, limit));
    EXPECT_TRUE(enabled);
    EXPECT_EQ(20u, limit);
    form.SetText(F::kDescription, "abc");
    EXPECT_EQ(wxString::Format(LoadString(1431), 17), form.RoomText(enabled, limit));
    form.m_descriptionRoom = 0;
    EXPECT_EQ(LoadString(1430), form.RoomText(enabled, limit));
    EXPECT_FALSE(enabled);
    // The TQ-211 has its own text for no room, 1028 where the DS1921 has 1430.
    F zi = Form(k_tq211_model);
    zi.m_descriptionRoom = 0;
    EXPECT_EQ(LoadString(1028), zi.RoomText(enabled, limit));
}

TEST_F(MissionForm, RememberedValuesAndTheRecords) {
    {
        // The first form lives in its own scope, so the values found further down can only have
        // come through the settings tree.
        F form = Form(k_tq211_model);
        form.SetValue(F::kRollover, 0);
        form.SetText(F::kInterval, "10");
        form.SetValue(F::kStartMode, 1);
        form.SetText(F::kStartDelay, "30");
        form.SetText(F::kLow, "-5,5");  // a comma is a decimal mark too
        form.SetText(F::kHigh, "25.0");
        form.SetText(F::kDescription, "Transport");
        ASSERT_FALSE(form.Apply(k_now).has_value());
        // Store comes after a successful Apply, which is what turns "-5,5" into the -55 tenths
        // that are written.
        form.Store(&config);
        const tq211_mission_settings_t r = form.Tq211Settings();
        EXPECT_EQ(0, r.start_on_alarm);
        EXPECT_EQ(0, r.rollover);
        EXPECT_EQ(10u, r.sample_rate_min);
        EXPECT_EQ(30u, r.start_delay_min);
        EXPECT_EQ(-55, r.low_threshold);
        EXPECT_EQ(250, r.high_threshold);
        EXPECT_EQ(1, r.v25_flags[0]);
        EXPECT_EQ("Transport", form.m_description);
    }
    // The fallback of -1 differs from the expected value, so a key that was not written fails the
    // check.
    EXPECT_EQ(0, cfg_get_int(&config, "ZI-211", "rollover", -1));
    EXPECT_EQ(10, cfg_get_int(&config, "ZI-211", "sample_rate", -1));
    EXPECT_EQ(30, cfg_get_int(&config, "ZI-211", "start_delay", -1));
    EXPECT_EQ(1, cfg_get_int(&config, "ZI-211", "start_mode", -1));
    EXPECT_EQ(-55, cfg_get_int(&config, "ZI-211", "threshold_t_low", 0));
    // Mode 1 remembers the delay and writes no start time; mode 2, below, does the reverse.
    EXPECT_EQ(nullptr, cfg_get(&config, "ZI-211", "start_time"));
    F again = Form(k_tq211_model);
    // The remembered threshold wins: the status that Form passes to Load still says -1.5 with the
    // alarm on.
    EXPECT_EQ(wxString("-5.5"), again.Text(F::kLow));
    EXPECT_EQ(wxString("30"), again.Text(F::kStartDelay));

    // A set time is remembered (and the delay is not) in the DS1921's section.
    F kapsel = Form(k_ds1921_model);
    kapsel.SetValue(F::kStartMode, 2);
    kapsel.m_startTime = k_now + 3600;
    // A description longer than the room is accepted and cut, 30 characters to 20, not refused.
    kapsel.SetText(F::kDescription, std::string(30, 'd'));
    ASSERT_FALSE(kapsel.Apply(k_now).has_value());
    kapsel.Store(&config);
    EXPECT_STREQ(std::to_string(k_now + 3600).c_str(), cfg_get(&config, "KAPSEL_21", "start_time"));
    EXPECT_EQ(0, cfg_get_int(&config, "KAPSEL_21", "start_delay", 0));
    const kapsel_ds1921_mission_settings_t r = kapsel.Ds1921Settings();
    // 3600 s ahead is 60 minutes on a logger whose clock offset is 0.
    EXPECT_EQ(60u, r.start_delay_min);
    EXPECT_EQ(1, r.rollover);
    EXPECT_EQ(20u, kapsel.m_description.size());  // cut to the room the name leaves
    F later = Form(k_ds1921_model);
    EXPECT_EQ(k_now + 3600, later.m_startTime);
}

TEST_F(MissionForm, SecondsModelsDefaultsAndRecords) {
    F form = Form(k_ds1923_model, false);  // the logger's alarms are off
    EXPECT_EQ(wxString("10.0"), form.Text(F::kLow));
    EXPECT_EQ(wxString("30.0"), form.Text(F::kHigh));
    EXPECT_EQ(wxString("10.0"), form.Text(F::kRhLow));
    EXPECT_EQ(wxString("90.0"), form.Text(F::kRhHigh));
    for (int field : {F::kSaveBattery, F::kTLogging, F::kRhLogging, F::kTLowAlarm, F::kTHighAlarm, F::kRhLowAlarm,
                      F::kRhHighAlarm})
        EXPECT_EQ(1, form.Value(field)) << field;
    for (int field : {F::kStartOnAlarm, F::kTHiRes, F::kRhHiRes}) EXPECT_EQ(0, form.Value(field)) << field;
    // Save-battery mode, on by default, takes the remembered second away.
    EXPECT_EQ(wxString("0"), form.Text(F::kSeconds));
    EXPECT_EQ(wxString("0"), form.Text(F::kDays));
    // With its alarms on, the logger's own thresholds.
    EXPECT_EQ(wxString("-1.5"), Form(k_ds1923_model).Text(F::kLow));

    form.SetText(F::kHours, "2");
    form.SetText(F::kSeconds, "0");
    // High resolution is set while save-battery mode is still on. No ChecksChanged runs in
    // between, so it is not cleared, and Apply sees the final values.
    form.SetText(F::kRhHigh, "95,5");
    form.SetValue(F::kRhHiRes, 1);
    form.SetValue(F::kSaveBattery, 0);
    ScriptedPrompt prompt;
    // The answer must be queued before Apply, which asks its question while it runs and refuses
    // the form unless the answer is yes.
    prompt.AnswerMessage(wxID_YES);  // 1781: no save-battery mode
    ASSERT_FALSE(form.Apply(k_now).has_value());
    EXPECT_EQ(LoadString(1781), prompt.Messages().at(0));
    const kapsel_ds1923_mission_settings_t r = form.Ds1923Settings();
    // 2 hours are 2 * 3600 = 7200 s, stored as one number and split into fields again on the next
    // load.
    EXPECT_EQ(7200u, r.interval_s);
    EXPECT_EQ(955, r.high_humidity);
    EXPECT_EQ(1, r.humidity_format16);
    EXPECT_EQ(1, r.temperature_logging);
    EXPECT_EQ(1, r.low_humidity_enable);
    form.Store(&config);
    EXPECT_EQ(7200, cfg_get_int(&config, "KAPSEL_23", "sample_rate", 0));
    EXPECT_EQ(0, cfg_get_int(&config, "KAPSEL_23", "save_battery", -1));
    EXPECT_EQ(955, cfg_get_int(&config, "KAPSEL_23", "threshold_rh_high", 0));
    F again = Form(k_ds1923_model);
    EXPECT_EQ(wxString("2"), again.Text(F::kHours));
    EXPECT_EQ(0, again.Value(F::kSaveBattery));

    // The DS1922: its save-battery mode is on at every start, unremembered.
    F ds1922 = Form(k_ds1922_model, false);
    // One hour with save-battery mode on raises no question, so no prompt is set up here.
    ds1922.SetText(F::kHours, "1");
    ds1922.SetText(F::kSeconds, "0");
    ASSERT_FALSE(ds1922.Apply(k_now).has_value());
    const kapsel_ds1922_mission_settings_t t = ds1922.Ds1922Settings();
    EXPECT_EQ(3600u, t.interval_s);
    EXPECT_EQ(1, t.temperature_logging);
    // The default of 10.0 degrees in tenths, as the logger's alarms are off.
    EXPECT_EQ(100, t.low_threshold);
    ds1922.Store(&config);
    EXPECT_EQ(nullptr, cfg_get(&config, "KAPSEL_22", "save_battery"));
}

TEST_F(MissionForm, SecondsModelsIntervalAndBatteryQuestion) {
    // The interval may run from 1 s to one day: 86400 s passes, while 0 and 86401 s get 1783. Text
    // that is no number, or a number too large, gets 1780. The question comes when the interval is
    // under an hour (59:59 is 3599 s) or save-battery mode is off, and after the range check, so
    // the refused intervals ask nothing.
    const struct {
        const ButtonModel *model;
        const char *days, *hours, *minutes, *seconds;
        int save_battery;
        int answer;  // 0: no question
        unsigned message;
        bool passes;
    } cases[] = {
        {&k_ds1922_model, "0", "0", "0", "1", 1, wxID_YES, 0, true},
        {&k_ds1922_model, "1", "0", "0", "0", 1, 0, 0, true},
        {&k_ds1922_model, "0", "1", "0", "0", 1, 0, 0, true},  // save battery and an hour: no question
        {&k_ds1922_model, "0", "0", "59", "59", 1, wxID_NO, 0, false},
        {&k_ds1922_model, "0", "1", "0", "0", 0, wxID_NO, 0, false},
        {&k_ds1922_model, "0", "0", "0", "0", 1, 0, 1783, false},
        {&k_ds1922_model, "1", "0", "0", "1", 1, 0, 1783, false},
        {&k_ds1923_model, "99999999999", "0", "0", "0", 1, 0, 1780, false},
        {&k_ds1923_model, "0", "0", "0", "x", 1, 0, 1780, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.days << " " << c.hours << " " << c.minutes << " " << c.seconds);
        F form = Form(*c.model);
        form.SetText(F::kDays, c.days);
        form.SetText(F::kHours, c.hours);
        form.SetText(F::kMinutes, c.minutes);
        form.SetText(F::kSeconds, c.seconds);
        form.SetValue(F::kSaveBattery, c.save_battery);
        ScriptedPrompt prompt;
        if (c.answer != 0) prompt.AnswerMessage(c.answer);
        const auto error = form.Apply(k_now);
        EXPECT_EQ(c.passes, !error.has_value());
        // Answering no also returns an error, with message id 0: the form is not accepted, but
        // there is nothing more to tell the user.
        if (error) {
            EXPECT_EQ(c.message, error->message_id);
        }
        // Exactly one question where an answer is given, and none elsewhere.
        EXPECT_EQ(c.answer != 0 ? 1u : 0u, prompt.Messages().size());
    }
}

TEST_F(MissionForm, SaveBatteryAlarmsAndLogging) {
    F form = Form(k_ds1923_model);
    form.SetValue(F::kSaveBattery, 0);
    form.SetValue(F::kTHiRes, 1);
    form.SetText(F::kSeconds, "30");
    // ChecksChanged does two things: it corrects values that the checks rule out, and returns
    // which controls are to be enabled.
    F::Switches w = form.ChecksChanged();
    EXPECT_TRUE(w.t_hi_res);
    EXPECT_TRUE(w.seconds);
    form.SetValue(F::kSaveBattery, 1);
    w = form.ChecksChanged();
    EXPECT_FALSE(w.t_hi_res);
    EXPECT_FALSE(w.rh_hi_res);
    EXPECT_FALSE(w.seconds);
    EXPECT_EQ(0, form.Value(F::kTHiRes));
    EXPECT_EQ(wxString("0"), form.Text(F::kSeconds));
    form.SetValue(F::kSaveBattery, 0);
    // Switching the mode off enables the controls again but does not bring back the 30 seconds it
    // had cleared.
    w = form.ChecksChanged();
    EXPECT_TRUE(w.t_hi_res);
    EXPECT_EQ(wxString("0"), form.Text(F::kSeconds));  // values stay as they are
    // The alarms switch their thresholds; logging its resolution.
    form.SetValue(F::kRhLowAlarm, 0);
    form.SetValue(F::kRhLogging, 0);
    w = form.ChecksChanged();
    EXPECT_FALSE(w.rh_low);
    EXPECT_TRUE(w.rh_high);
    // Save-battery mode is off at this point, so it is the humidity logging that rules out the
    // resolution.
    EXPECT_FALSE(w.rh_hi_res);
    // Neither quantity logged: refused after every other check passed.
    form.SetValue(F::kTLogging, 0);
    // Save-battery mode and an interval of an hour keep the battery question away, as this test
    // has no prompt to answer it.
    form.SetValue(F::kSaveBattery, 1);
    form.SetText(F::kHours, "1");
    EXPECT_EQ(1758u, form.Apply(k_now)->message_id);
    // Both quantities are still not logged, yet the humidity above 100.0 is what gets reported:
    // the range check comes first.
    form.SetText(F::kRhLow, "100.1");
    EXPECT_EQ(FormModel::k_range_message, form.Apply(k_now)->message_id);
}

}  // namespace
