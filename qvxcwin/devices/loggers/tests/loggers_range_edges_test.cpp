// The ends of the loggers' ranged numbers other than the thresholds (their
// chain checks those): intervals, measuring periods, the start delay and
// the mission's length.
// Each end typed exactly is taken into the record, one beyond either end
// is refused with the field's own message, focusing the field.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/devices/loggers/Tq217MeasureRate.h"
#include "qvxcwin/devices/loggers/Tq217MissionForm.h"
#include "qvxcwin/devices/loggers/Tq217Status.h"
#include "qvxcwin/devices/loggers/Tq224Forms.h"
#include "qvxcwin/devices/loggers/Tq224MissionForm.h"
#include "qvxcwin/devices/loggers/Tq421aDialogs.h"
#include "qvxcwin/testing/ManualClock.h"

namespace {

constexpr int64_t k_now = 1767261600;  // 2026-01-01 10:00:00 UTC

// A dialog's form as it opens, and the number OK stored of the field.
struct FormKind {
    const char *name;
    std::function<std::unique_ptr<FormModel>()> open;
    std::function<int64_t(const FormModel &, int field)> stored;
};

// The cast is to a reference, so a form of the wrong class throws std::bad_cast and fails the test
// instead of giving a null pointer.
template <class Form>
const Form &as(const FormModel &form) {
    return dynamic_cast<const Form &>(form);
}

// Validate and Commit take no field and run over the whole form, so the rest of the mission must
// be acceptable too. For that the high limits are set to 30,0 and 90,0.
std::unique_ptr<FormModel> tq217_mission() {
    Tq217Status s;
    s.r.head.variant = 1;
    s.r.block.t_high = 300;
    s.r.block.rh_high = 900;
    auto form = std::make_unique<Tq217MissionForm>(
        Tq217MissionSetup{.variant = 1, .high_resolution = true, .serial = 2170, .description_capacity = 256}, k_now);
    form->LoadRemembered(CConfigTree(), s.r.block);
    return form;
}

int64_t tq217_mission_stored(const FormModel &form, int field) {
    const tq217_settings_t s = as<Tq217MissionForm>(form).Settings();
    switch (field) {
    case Tq217MissionForm::kInterval: return s.rate_min;
    // The record holds the length as a number of intervals, so it is multiplied back to the
    // minutes that were typed: 65535 intervals of 10 minutes give 655350.
    case Tq217MissionForm::kDuration: return int64_t{s.stop_delay} * s.rate_min;  // minutes
    default: return s.start_delay;
    }
}

// One field with the texts of its two ends, the nearest text outside each end, and the message
// identifier of its refusal. The form kind is only pointed to and must outlive the table.
struct Edge {
    const FormKind *form;
    int field;
    const char *min, *max, *below, *above;
    unsigned message;
    // Set before the field (the start after a delay).
    std::function<void(FormModel &)> prepare{};
};

}  // namespace

TEST(LoggerRangeEdges, EachEndIsTakenAndOneBeyondIsRefusedWithTheFieldsMessage) {
    ManualClock clock(k_now * 1000);
    const FormKind tq217{"TQ-217 mission", tq217_mission, tq217_mission_stored};
    const FormKind tq217_period{"TQ-217 measuring period", [] { return std::make_unique<Tq217MeasureRateForm>(120); },
                                [](const FormModel &f, int) { return int64_t{as<Tq217MeasureRateForm>(f).Period()}; }};
    const FormKind tq224_mission{"TQ-224 mission",
                                 [] {
                                     tq224_mission_start_t m{};
                                     // 10 is neither end of the range, so a 1 or 255 found in the
                                     // record afterwards comes from the typed text and not from
                                     // the opening value.
                                     m.interval = 10;
                                     return std::make_unique<Tq224MissionForm>(m);
                                 },
                                 [](const FormModel &f, int) {
                                     return int64_t{as<Tq224MissionForm>(f).m_mission.interval};
                                 }};
    const FormKind tq224_settings{"TQ-224 settings",
                                  [] {
                                      tq224_settings_t s{};
                                      s.measure_period = 10;
                                      return std::make_unique<Tq224SettingsForm>(s);
                                  },
                                  [](const FormModel &f, int) {
                                      return int64_t{as<Tq224SettingsForm>(f).m_settings.measure_period};
                                  }};
    const FormKind zo421v_mission{"ZO-421V mission",
                                  [] { return std::make_unique<Tq421aMissionForm>(Tq421aMissionChoice{}, 32); },
                                  [](const FormModel &f, int) {
                                      return int64_t{as<Tq421aMissionForm>(f).m_choice.interval};
                                  }};
    // The mode is set first and OnModeChanged called after it, so that the call finds the new mode
    // in place.
    const auto after_delay = [](FormModel &f) {
        f.SetValue(Tq217MissionForm::kStartMode, 1);
        dynamic_cast<Tq217MissionForm &>(f).OnModeChanged();
    };
    // A length of whole intervals of 10 minutes, up to 65535 of them.
    const auto ending_after = [](FormModel &f) {
        f.SetText(Tq217MissionForm::kInterval, "10");
        f.SetValue(Tq217MissionForm::kStopMode, 1);
        dynamic_cast<Tq217MissionForm &>(f).OnModeChanged();
    };
    // The neighbours are one unit away, also where the record counts in larger steps: 9 and 655351
    // minutes are refused though intervals are 10 minutes long. The two rows with a last entry
    // need their mode switched on before the field is typed.
    const Edge edges[] = {
        {&tq217, Tq217MissionForm::kInterval, "1", "255", "0", "256", 1200},
        {&tq217, Tq217MissionForm::kStartDelay, "0", "65535", "-1", "65536", 1201, after_delay},
        {&tq217, Tq217MissionForm::kDuration, "10", "655350", "9", "655351", 1204, ending_after},
        {&tq217_period, Tq217MeasureRateForm::kPeriod, "30", "2550", "29", "2551", 1196},
        {&tq224_mission, Tq224MissionForm::kInterval, "1", "255", "0", "256", 1630},
        {&tq224_settings, Tq224SettingsForm::kPeriod, "1", "255", "0", "256", 1653},
        {&zo421v_mission, Tq421aMissionForm::kInterval, "1", "255", "0", "256", 1466},
    };
    for (const Edge &e : edges) {
        // Opens, prepares, types and confirms in that order, so that preparing cannot overwrite
        // the text under test. Commit runs only when Validate has no objection, and an error of
        // either is returned. The form goes back with it, because the caller still reads the
        // stored number from it.
        auto ok = [&e](const char *text) {
            std::unique_ptr<FormModel> form = e.form->open();
            if (e.prepare) e.prepare(*form);
            form->SetText(e.field, text);
            std::optional<FormError> error = form->Validate();
            if (!error) error = form->Commit();
            return std::pair{std::move(form), error};
        };
        for (const char *text : {e.min, e.max}) {
            SCOPED_TRACE(std::string(e.form->name) + " " + std::to_string(e.field) + " = " + text);
            const auto [form, refused] = ok(text);
            // The assertion stops the test here, since after a refusal there is no stored number
            // worth comparing.
            ASSERT_FALSE(refused) << refused->Text().utf8_string();
            EXPECT_EQ(std::stoll(text), e.form->stored(*form, e.field));
        }
        for (const char *text : {e.below, e.above}) {
            SCOPED_TRACE(std::string(e.form->name) + " " + std::to_string(e.field) + " = " + text);
            const auto [form, refused] = ok(text);
            // Without an error there is no message or field to look at, so this has to hold before
            // the optional is read below.
            ASSERT_TRUE(refused) << "taken";
            EXPECT_EQ(e.message, refused->message_id) << refused->Text().utf8_string();
            EXPECT_EQ(e.field, refused->field);
        }
    }
}
