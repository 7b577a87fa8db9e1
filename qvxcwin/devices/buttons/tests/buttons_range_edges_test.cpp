// The ends of the button loggers' mission ranges other than the thresholds
// (their chain checks those): each end typed exactly is taken, one step
// beyond either end is refused with the field's own message, focusing the
// field the message names.
#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "common/cfg_tree.h"
#include "qvxcwin/controls/tests/format_options_helper.h"
#include "qvxcwin/devices/buttons/ButtonMission.h"
#include "qvxcwin/testing/ManualClock.h"
#include "qvxcwin/testing/ScriptedPrompt.h"

namespace {

using F = ButtonMissionForm;
constexpr int64_t k_now = 1767225600;  // 2026-01-01 00:00 UTC
using Texts = std::vector<std::pair<int, const char *>>;

struct Edge {
    const char *form;
    const ButtonModel *model;
    int field;
    const char *min, *max, *below, *above;
    unsigned message;
    int focus;  // the field the refusal names
    // The other texts of the case (the seconds' companions at 0), and the
    // start mode (-1: as loaded).
    Texts others{};
    int start_mode = -1;
};

// The dialog over a logger with valid thresholds and an empty client
// configuration, the case's texts typed, OK; a question before a short
// interval is answered Yes.
std::optional<FormError> apply(const Edge &e, const char *text) {
    ScriptedPrompt prompt;
    prompt.AnswerMessage(wxID_YES);
    F form(*e.model, k_now);
    form.m_descriptionRoom = 20;
    cfg_tree_t config;
    cfg_zero(&config);
    EXPECT_EQ(0, cfg_init(&config));
    form.Load(&config, ButtonStatus{});
    cfg_free(&config);
    if (e.start_mode >= 0) form.SetValue(F::kStartMode, e.start_mode);
    for (const auto &[field, other] : e.others) form.SetText(field, other);
    form.SetText(e.field, text);
    return form.Apply(k_now);
}

const Texts k_seconds_only = {{F::kDays, "0"}, {F::kHours, "0"}, {F::kMinutes, "0"}};
const Texts k_an_hour = {{F::kDays, "0"}, {F::kHours, "1"}, {F::kMinutes, "0"}, {F::kSeconds, "0"}};

}  // namespace

TEST(ButtonRangeEdges, EachEndIsTakenAndOneStepBeyondIsRefusedWithTheFieldsMessage) {
    TestFormatOptions options(',');
    ManualClock clock(k_now * 1000);
    const Edge edges[] = {
        {"ZI-211 mission", &k_tq211_model, F::kInterval, "1", "255", "0", "256", 1024, F::kInterval},
        {"DS1921 mission", &k_ds1921_model, F::kInterval, "1", "255", "0", "256", 1426, F::kInterval},
        {"DS1922 mission", &k_ds1922_model, F::kSeconds, "1", "86400", "0", "86401", 1783, F::kDays, k_seconds_only},
        {"DS1923 mission", &k_ds1923_model, F::kSeconds, "1", "86400", "0", "86401", 1780, F::kDays, k_seconds_only},
        {"ZI-211 mission", &k_tq211_model, F::kStartDelay, "0", "65535", "-1", "65536", 1025, F::kStartDelay, {}, 1},
        {"DS1921 mission", &k_ds1921_model, F::kStartDelay, "0", "65535", "-1", "65536", 1427, F::kStartDelay, {}, 1},
        {"DS1922 mission", &k_ds1922_model, F::kStartDelay, "0", "65535", "-1", "65536", 1427, F::kStartDelay,
         k_an_hour, 1},
        {"DS1923 mission", &k_ds1923_model, F::kStartDelay, "0", "65535", "-1", "65536", 1427, F::kStartDelay,
         k_an_hour, 1},
    };
    for (const Edge &e : edges) {
        for (const char *text : {e.min, e.max}) {
            SCOPED_TRACE(std::string(e.form) + " " + std::to_string(e.field) + " = " + text);
            const std::optional<FormError> refused = apply(e, text);
            EXPECT_FALSE(refused) << refused->Text().utf8_string();
        }
        for (const char *text : {e.below, e.above}) {
            SCOPED_TRACE(std::string(e.form) + " " + std::to_string(e.field) + " = " + text);
            const std::optional<FormError> refused = apply(e, text);
            ASSERT_TRUE(refused) << "taken";
            EXPECT_EQ(e.message, refused->message_id) << refused->Text().utf8_string();
            EXPECT_EQ(e.focus, refused->field);
        }
    }
}
