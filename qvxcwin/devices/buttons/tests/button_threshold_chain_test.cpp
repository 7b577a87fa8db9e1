// Every mission threshold of the button loggers, one chain: a value typed
// in the mission dialog, the settings record the start request sends,
// that record through the request's stream into the status the logger
// reports (read as the program reads it), the device window's display of
// it and the dialog opened again over the status.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <utility>

#include "common/cfg_tree.h"
#include "qvxcwin/controls/tests/format_options_helper.h"
#include "qvxcwin/devices/buttons/ButtonMission.h"
#include "qvxcwin/devices/buttons/ButtonView.h"
#include "qvxcwin/devices/common/tests/value_chain.h"
#include "qvxcwin/testing/ManualClock.h"
#include "qvxcwin/testing/ScriptedPrompt.h"

namespace {

using F = ButtonMissionForm;
// In seconds; the manual clock takes milliseconds, so the tests multiply by 1000 to put both at
// the same instant.
constexpr int64_t k_now = 1767225600;  // 2026-01-01 00:00 UTC

// An empty client configuration: the dialog takes the logger's thresholds.
struct EmptyConfig {
    // The tree is zeroed before cfg_init, and the destructor frees it at the end of the scope that
    // declares it.
    EmptyConfig() {
        cfg_zero(&tree);
        EXPECT_EQ(0, cfg_init(&tree));
    }
    ~EmptyConfig() { cfg_free(&tree); }
    cfg_tree_t tree{};
};

// What the chain hands from step to step: the model, pointed to and not owned, and the status last
// reported. mission_form dereferences the model, so it must be set first.
struct ButtonDevice {
    const ButtonModel *model = nullptr;
    ButtonStatus status{};
};

std::unique_ptr<F> mission_form(const ButtonDevice &d) {
    auto form = std::make_unique<F>(*d.model, k_now);
    form->m_descriptionRoom = 20;
    // The configuration dies when this function returns while the form lives on, so the form must
    // not reach back into the tree afterwards.
    EmptyConfig config;
    form->Load(&config.tree, d.status);
    // An hour's interval in the save-battery mode asks nothing.
    if (form->Seconds()) form->SetText(F::kHours, "1");
    return form;
}

// The status record the logger reports with the thresholds of the record
// sent, as the program reads it.
template <typename Status, typename Fill>
ButtonStatus reported(const ButtonModel &model, int (*marshal)(bbuf_t *, marshal_mode_t, Status *), Fill fill) {
    // make_unique value-initialises the record, so a plain field that fill leaves alone goes out
    // as zero.
    auto record = std::make_unique<Status>();
    fill(record->block);
    // Decoding starts from the marshalled bytes, not from the struct, so the marshaller and the
    // model's decoder have to agree on the layout.
    std::optional<ButtonStatus> s = model.decode(StreamBytes(*record, marshal));
    // ASSERT needs a function returning void, so a failed decode is recorded here and value_or
    // then supplies a default status instead of dereferencing an empty optional.
    EXPECT_TRUE(s.has_value());
    return s.value_or(ButtonStatus{});
}

// Plays the logger's part: the form's settings go through the stream, and the thresholds that come
// out are copied into a status record of the same model. A threshold field added to a settings
// record must be copied here too, or the reported status will lack it.
ButtonStatus sent_and_reported(const ButtonModel &model, const F &form) {
    switch (model.kind) {
    case ButtonKind::kTq211: {
        const tq211_mission_settings_t r = ThroughTheStream(form.Tq211Settings(), marshal_tq211_mission_settings);
        return reported(model, marshal_tq211_status, [&](auto &b) {
            b.low_threshold = r.low_threshold;
            b.high_threshold = r.high_threshold;
        });
    }
    case ButtonKind::kDs1921: {
        const kapsel_ds1921_mission_settings_t r =
            ThroughTheStream(form.Ds1921Settings(), marshal_kapsel_ds1921_mission_settings);
        return reported(model, marshal_kapsel_ds1921_status, [&](auto &b) {
            b.low_threshold = r.low_threshold;
            b.high_threshold = r.high_threshold;
        });
    }
    case ButtonKind::kDs1922: {
        const kapsel_ds1922_mission_settings_t r =
            ThroughTheStream(form.Ds1922Settings(), marshal_kapsel_ds1922_mission_settings);
        return reported(model, marshal_kapsel_ds1922_status, [&](auto &b) {
            b.low_threshold = r.low_threshold;
            b.high_threshold = r.high_threshold;
            // The enable flags travel beside the thresholds; left out, they would stay zero in the
            // reported record.
            b.low_alarm_enable = r.low_alarm_enable;
            b.high_alarm_enable = r.high_alarm_enable;
        });
    }
    case ButtonKind::kDs1923: {
        const kapsel_ds1923_mission_settings_t r =
            ThroughTheStream(form.Ds1923Settings(), marshal_kapsel_ds1923_mission_settings);
        return reported(model, marshal_kapsel_ds1923_status, [&](auto &b) {
            b.low_temperature = r.low_temperature;
            b.high_temperature = r.high_temperature;
            b.low_humidity = r.low_humidity;
            b.high_humidity = r.high_humidity;
            b.low_temperature_enable = r.low_temperature_enable;
            b.high_temperature_enable = r.high_temperature_enable;
            b.low_humidity_enable = r.low_humidity_enable;
            b.high_humidity_enable = r.high_humidity_enable;
            b.temperature_logging = r.temperature_logging;
            b.humidity_logging = r.humidity_logging;
        });
    }
    }
    // Reached only when the kind matches none of the cases, since each of the four returns.
    return ButtonStatus{};
}

// The thresholds in tenths: -40,0 to 85,0 °C, 0 to 100 %.
ChainModel<ButtonDevice> button(const char *name, const ButtonModel &model) {
    ChainModel<ButtonDevice> m{.name = name, .held = {&model, {}}};
    const ButtonViewIds &ids = ButtonViewIdsOf(model.kind);
    // Starting limits of 10,0 to 30,0 °C and 10,0 to 90,0 %, low below high and inside the ranges
    // of the fields.
    m.held.status.t.low = 100;
    m.held.status.t.high = 300;
    m.held.status.rh.low = 100;
    m.held.status.rh.high = 900;
    // Each row also names the opposite limit and a value at the far end of its range: 850 for the
    // high beside t low, -400 for the low beside t high. No value in the range can then cross it.
    m.fields = {{"t low", F::kLow, ids.low, -400, 850, 1, F::kHigh, 850, 1},
                {"t high", F::kHigh, ids.high, -400, 850, 1, F::kLow, -400, 1}};
    if (model.kind == ButtonKind::kDs1923)
        m.fields.insert(m.fields.end(), {{"rh low", F::kRhLow, ids.rh_low, 0, 1000, 1, F::kRhHigh, 1000, 1},
                                         {"rh high", F::kRhHigh, ids.rh_high, 0, 1000, 1, F::kRhLow, 0, 1}});
    // Opens a form over the held status, types the texts and applies them. A refusal comes back as
    // the FormError; otherwise the result is a new device with the same model and the status
    // reported for the sent settings. The held device is not changed.
    m.set = [](const ButtonDevice &held, const TypedTexts &typed) -> std::variant<ButtonDevice, FormError> {
        std::unique_ptr<F> form = mission_form(held);
        for (const auto &[edit, text] : typed) form->SetText(edit, text);
        if (std::optional<FormError> e = form->Apply(k_now)) return *e;
        return ButtonDevice{held.model, sent_and_reported(*held.model, *form)};
    };
    m.window = [](const ButtonDevice &d) { return ButtonViewCells(*d.model, d.status, true, 0); };
    // A fresh form is built from the status, so the text read comes from the reported values and
    // not from what was typed earlier.
    m.reopen = [](const ButtonDevice &d, int edit) { return mission_form(d)->Text(edit); };
    return m;
}

}  // namespace

TEST(ButtonThresholdChain, EveryMissionThresholdReachesTheLoggerAndComesBackAsTyped) {
    TestFormatOptions options(',');
    ManualClock clock(k_now * 1000);
    ScriptedPrompt prompt;
    ExpectEveryValueKept(button("ZI-211", k_tq211_model));
    ExpectEveryValueKept(button("DS1921", k_ds1921_model));
    ExpectEveryValueKept(button("DS1922", k_ds1922_model));
    ExpectEveryValueKept(button("DS1923", k_ds1923_model));
    // The whole chain must run without a question, which is why mission_form sets the interval to
    // one hour.
    EXPECT_TRUE(prompt.Messages().empty());
}

// The settings records' bytes as their layouts place the thresholds: the
// ZI-211's and DS1921's raw blocks at 12 and 16 (signed 32 bits); the
// DS1922's 18 bytes (the rollover, five flags, the two 32-bit times) at 14
// and 16, the DS1923's 26 bytes (the rollover, nine flags, the times) at
// 18 and 20, its humidity at 22 and 24, signed 16 bits.
TEST(ButtonThresholdChain, SettingsCarryTheThresholdsWhereTheirLayoutsPlaceThem) {
    TestFormatOptions options(',');
    ManualClock clock(k_now * 1000);
    ScriptedPrompt prompt;
    // Types the texts into a form over a default status and expects Apply to accept them; an error
    // in the optional would mean a refusal.
    auto typed = [](const ButtonModel &model, std::initializer_list<std::pair<int, const char *>> texts) {
        std::unique_ptr<F> form = mission_form({&model, {}});
        for (const auto &[edit, text] : texts) form->SetText(edit, wxString::FromUTF8(text));
        EXPECT_FALSE(form->Apply(k_now));
        return form;
    };
    // A range past the end gives an empty vector, so a record that is too short fails the
    // comparison instead of being read out of bounds.
    auto at = [](const std::vector<uint8_t> &bytes, size_t offset, size_t count) {
        return offset + count <= bytes.size() ? std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                                                                     bytes.begin() + static_cast<std::ptrdiff_t>(offset + count))
                                              : std::vector<uint8_t>();
    };
    {
        auto form = typed(k_tq211_model, {{F::kLow, "-40,0"}, {F::kHigh, "85,0"}});
        const std::vector<uint8_t> sent = StreamBytes(form->Tq211Settings(), marshal_tq211_mission_settings);
        EXPECT_EQ(32u, sent.size());
        // Tenths, low byte first: -40,0 is -400, or 0xFFFFFE70, and 85,0 is 850, or 0x0352.
        EXPECT_EQ((std::vector<uint8_t>{0x70, 0xFE, 0xFF, 0xFF, 0x52, 0x03, 0x00, 0x00}), at(sent, 12, 8));
    }
    {
        auto form = typed(k_ds1921_model, {{F::kLow, "-0,5"}, {F::kHigh, "18,5"}});
        const std::vector<uint8_t> sent = StreamBytes(form->Ds1921Settings(), marshal_kapsel_ds1921_mission_settings);
        EXPECT_EQ(20u, sent.size());
        // -0,5 is -5, whose sign fills the upper three bytes with FF, and 18,5 is 185, or 0xB9.
        // The eight bytes end the 20-byte record.
        EXPECT_EQ((std::vector<uint8_t>{0xFB, 0xFF, 0xFF, 0xFF, 0xB9, 0x00, 0x00, 0x00}), at(sent, 12, 8));
    }
    {
        auto form = typed(k_ds1922_model, {{F::kLow, "-40,0"}, {F::kHigh, "85,0"}});
        const std::vector<uint8_t> sent = StreamBytes(form->Ds1922Settings(), marshal_kapsel_ds1922_mission_settings);
        EXPECT_EQ(18u, sent.size());
        // The same -400 and 850 as for the ZI-211, now in two bytes apiece: 0xFE70 and 0x0352.
        EXPECT_EQ((std::vector<uint8_t>{0x70, 0xFE, 0x52, 0x03}), at(sent, 14, 4));
    }
    {
        auto form = typed(k_ds1923_model, {{F::kLow, "18,5"}, {F::kHigh, "85,0"}, {F::kRhLow, "0,0"}, {F::kRhHigh, "100,0"}});
        const std::vector<uint8_t> sent = StreamBytes(form->Ds1923Settings(), marshal_kapsel_ds1923_mission_settings);
        EXPECT_EQ(26u, sent.size());
        // Four different values, 185, 850, 0 and 1000 (0x03E8), so swapping any two of the fields
        // would show.
        EXPECT_EQ((std::vector<uint8_t>{0xB9, 0x00, 0x52, 0x03, 0x00, 0x00, 0xE8, 0x03}), at(sent, 18, 8));
    }
}
