// The TQ-211 and DS1921 mission start without a display: OK's checks in
// order, the start delay on the logger's clock, the description room, the
// remembered values and the settings record.
#include <gtest/gtest.h>

#include <string>

#include "common/cfg_tree.h"
#include "qvxcwin/devices/buttons/ButtonMission.h"
#include "qvxcwin/res/StringTable.h"

namespace {

using F = ButtonMissionForm;

constexpr int64_t k_now = 1800000000;  // a whole minute

class MissionForm : public ::testing::Test {
protected:
    void SetUp() override {
        cfg_zero(&config);
        ASSERT_EQ(0, cfg_init(&config));
    }
    void TearDown() override { cfg_free(&config); }

    // A form as the start command fills it: remembered values, the device's
    // thresholds and a description room of 20.
    F Form(const ButtonModel &model) {
        F form(model, k_now);
        form.m_descriptionRoom = 20;
        ButtonStatus status;
        status.t.low = -15;
        status.t.high = 305;
        form.Load(&config, status);
        return form;
    }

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
    ASSERT_FALSE(form.Apply(k_now).has_value());
    EXPECT_EQ(0u, form.m_startDelay);
    EXPECT_EQ(1u, form.m_sampleRate);
}

TEST_F(MissionForm, ChecksInOrder) {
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
    form.SetValue(F::kStartMode, 2);
    form.ModesChanged();
    EXPECT_TRUE(form.GetEnables().start_pickers);
    form.SetValue(F::kStartKey, 1);
    form.ModesChanged();
    EXPECT_EQ(0, form.Value(F::kStartMode));
    EXPECT_FALSE(form.GetEnables().start_at_time);
    ASSERT_FALSE(form.Apply(k_now).has_value());
    EXPECT_EQ(1, form.Tq211Settings().start_on_alarm);
}

TEST_F(MissionForm, DescriptionRoom) {
    F form = Form(k_ds1921_model);
    bool enabled = false;
    uint32_t limit = 0;
    EXPECT_EQ(wxString::Format(LoadString(1431), 20), form.RoomText(enabled, limit));
    EXPECT_TRUE(enabled);
    EXPECT_EQ(20u, limit);
    form.SetText(F::kDescription, "abc");
    EXPECT_EQ(wxString::Format(LoadString(1431), 17), form.RoomText(enabled, limit));
    form.m_descriptionRoom = 0;
    EXPECT_EQ(LoadString(1430), form.RoomText(enabled, limit));
    EXPECT_FALSE(enabled);
    F zi = Form(k_tq211_model);
    zi.m_descriptionRoom = 0;
    EXPECT_EQ(LoadString(1028), zi.RoomText(enabled, limit));
}

TEST_F(MissionForm, RememberedValuesAndTheRecords) {
    {
        F form = Form(k_tq211_model);
        form.SetValue(F::kRollover, 0);
        form.SetText(F::kInterval, "10");
        form.SetValue(F::kStartMode, 1);
        form.SetText(F::kStartDelay, "30");
        form.SetText(F::kLow, "-5,5");  // a comma is a decimal mark too
        form.SetText(F::kHigh, "25.0");
        form.SetText(F::kDescription, "Transport");
        ASSERT_FALSE(form.Apply(k_now).has_value());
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
    EXPECT_EQ(0, cfg_get_int(&config, "ZI-211", "rollover", -1));
    EXPECT_EQ(10, cfg_get_int(&config, "ZI-211", "sample_rate", -1));
    EXPECT_EQ(30, cfg_get_int(&config, "ZI-211", "start_delay", -1));
    EXPECT_EQ(1, cfg_get_int(&config, "ZI-211", "start_mode", -1));
    EXPECT_EQ(-55, cfg_get_int(&config, "ZI-211", "threshold_t_low", 0));
    EXPECT_EQ(nullptr, cfg_get(&config, "ZI-211", "start_time"));
    F again = Form(k_tq211_model);
    EXPECT_EQ(wxString("-5.5"), again.Text(F::kLow));
    EXPECT_EQ(wxString("30"), again.Text(F::kStartDelay));

    // A set time is remembered (and the delay is not) in the DS1921's section.
    F kapsel = Form(k_ds1921_model);
    kapsel.SetValue(F::kStartMode, 2);
    kapsel.m_startTime = k_now + 3600;
    kapsel.SetText(F::kDescription, std::string(30, 'd'));
    ASSERT_FALSE(kapsel.Apply(k_now).has_value());
    kapsel.Store(&config);
    EXPECT_STREQ(std::to_string(k_now + 3600).c_str(), cfg_get(&config, "KAPSEL_21", "start_time"));
    EXPECT_EQ(0, cfg_get_int(&config, "KAPSEL_21", "start_delay", 0));
    const kapsel_ds1921_mission_settings_t r = kapsel.Ds1921Settings();
    EXPECT_EQ(60u, r.start_delay_min);
    EXPECT_EQ(1, r.rollover);
    EXPECT_EQ(20u, kapsel.m_description.size());  // cut to the room the name leaves
    F later = Form(k_ds1921_model);
    EXPECT_EQ(k_now + 3600, later.m_startTime);
}

}  // namespace
