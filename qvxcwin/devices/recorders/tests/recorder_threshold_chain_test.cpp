// Every threshold and limit of the recorders, one chain: a value typed in
// its dialog, the block the dialog gives, that block through the request's
// stream into the status the recorder reports, the window's display of it
// and the dialog opened again. The bytes of the blocks are checked against
// their layouts, written out here by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>

#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/controls/tests/format_options_helper.h"
#include "qvxcwin/devices/common/tests/value_chain.h"
#include "qvxcwin/devices/recorders/Tq205MissionForm.h"
#include "qvxcwin/devices/recorders/Tq205TreeRows.h"
#include "qvxcwin/devices/recorders/Tq212MissionForm.h"
#include "qvxcwin/devices/recorders/Tq212ServiceForms.h"
#include "qvxcwin/devices/recorders/Tq212StatusForm.h"
#include "qvxcwin/devices/recorders/Tq212Status.h"
#include "qvxcwin/testing/ManualClock.h"

namespace {

constexpr int64_t k_now = 1767225600;  // 2026-01-01 00:00 UTC

template <class Form>
void type_into(Form &form, const TypedTexts &typed) {
    for (const auto &[edit, text] : typed) form.SetText(edit, text);
}

// ---- TQ-205 and TQ-226: the mission block's thresholds by channel kind ----
struct Tq205Device {
    const Tq205Model *model;
    Tq205Record bytes;
    Tq205Status Status() const { return Tq205Status(*model, bytes); }
};

using F205 = Tq205MissionForm;

// The channels' kinds: 0.01 °C, 0.1 °C, humidity, pressure, light,
// acceleration (X, as the one maximum).
constexpr uint8_t k_tq205_kinds[] = {1, 2, 3, 4, 5, 6};

// The mission dialog over the device, as the device class opens it.
std::unique_ptr<F205> tq205_form(const Tq205Device &d) {
    auto form = std::make_unique<F205>(*d.model, k_now);
    memcpy(form->m_settings.data(), d.Status().Settings(), form->m_settings.size());
    form->m_status = d.bytes;
    form->LoadRemembered(CConfigTree());
    form->ToFields();
    return form;
}

// The block as the request's stream carries it.
std::vector<uint8_t> tq205_sent(const F205 &form,
                                int (*marshal)(bbuf_t *, marshal_mode_t, tq205_settings_t *)) {
    return StreamBytes(FromStream(std::vector<uint8_t>(form.m_settings.begin(), form.m_settings.end()), marshal),
                       marshal);
}

// The tree page's threshold row of a channel: 41 the lower, 40 the upper.
wxString tq205_tree_text(const Tq205Status &s, unsigned row_text, int channel) {
    for (const Tq205TreeRow &row : Tq205BuildTreeRows(s))
        if (row.text == row_text && row.channel == channel) return Tq205RowValue(row, s).text;
    return wxString();
}

// Cells of the tree's threshold rows, numbered as the edits they show.
std::vector<FormCell> tq205_cells(const Tq205Device &d) {
    const Tq205Status s = d.Status();
    std::vector<FormCell> cells;
    for (int ch = 0; ch < 8; ch++) {
        cells.push_back({.id = F205::k_low_edits[ch], .text = tq205_tree_text(s, 41, ch)});
        cells.push_back({.id = F205::k_high_edits[ch], .text = tq205_tree_text(s, 40, ch)});
    }
    return cells;
}

ChainModel<Tq205Device> tq205(const char *name, const Tq205Model &model,
                              int (*marshal)(bbuf_t *, marshal_mode_t, tq205_settings_t *), int64_t light_min,
                              bool acceleration_low) {
    ChainModel<Tq205Device> m{.name = name, .held = {&model, {}}};
    size_t ch = 0;
    for (uint8_t kind : k_tq205_kinds) m.held.bytes[16 + ch++] = kind;
    m.held.bytes[134] = 1;  // valid
    m.held.bytes[k_tq205_settings_offset + 23] = 10;
    // The light's thresholds at 0,05 lx (code 1), which both models take.
    m.held.bytes[k_tq205_settings_offset + 36 + 8] = 1;
    m.held.bytes[k_tq205_settings_offset + 52 + 8] = 1;
    // Ranges in the stored units of each kind; light in thousandths of a
    // lux (the block holds its code).
    // Inside the light's range, a level its codes hold: 69632 lx.
    const struct {
        int channel;
        int64_t min, max;
        int decimals;
        bool low = true;
        std::optional<int64_t> inside{};
    } rows[] = {{0, -10000, 26000, 2},
                {1, -2000, 5500, 1},
                {2, 0, 1000, 1},
                {3, 0, 20000, 1},
                {4, light_min, 208896000, 3, true, 69632000},
                {5, -2000, 2000, 1, acceleration_low}};
    for (const auto &r : rows) {
        const int low = F205::k_low_edits[r.channel], high = F205::k_high_edits[r.channel];
        const std::string n = "channel " + std::to_string(r.channel);
        if (r.low) m.fields.push_back({.name = n + " low", .edit = low, .cell = low, .min = r.min, .max = r.max,
                                       .decimals = r.decimals, .inside = r.inside});
        m.fields.push_back({.name = n + " high", .edit = high, .cell = high, .min = r.min, .max = r.max,
                            .decimals = r.decimals, .inside = r.inside});
    }
    m.set = [marshal](const Tq205Device &held, const TypedTexts &typed) -> std::variant<Tq205Device, FormError> {
        std::unique_ptr<F205> form = tq205_form(held);
        for (int ch = 0; ch < 8; ch++) {
            form->SetValue(F205::k_low_checks[ch], 1);
            form->SetValue(F205::k_high_checks[ch], 1);
        }
        type_into(*form, typed);
        if (std::optional<FormError> e = form->Apply(k_now)) return *e;
        const std::vector<uint8_t> sent = tq205_sent(*form, marshal);
        Tq205Device after = held;
        EXPECT_EQ(k_tq205_settings_size, sent.size());
        memcpy(after.bytes.data() + k_tq205_settings_offset, sent.data(), std::min(sent.size(), k_tq205_settings_size));
        return after;
    };
    m.window = tq205_cells;
    m.reopen = [](const Tq205Device &d, int edit) { return tq205_form(d)->Text(edit); };
    return m;
}

// ---- TQ-212: the mission's thresholds, in tenths ----
// The dialog takes its thresholds from the remembered settings of the last
// mission; the status window shows the device's.
struct Tq212Device {
    Tq212Status status;
    std::shared_ptr<CConfigTree> config;
};

Tq212MissionForm tq212_form(const Tq212Device &d) {
    Tq212MissionForm form(k_now);
    form.m_humidityPresent = d.status.HasHumidity();
    form.LoadRemembered(*d.config);
    form.ToFields();
    return form;
}

ChainModel<Tq212Device> tq212() {
    using M = Tq212MissionForm;
    ChainModel<Tq212Device> m{.name = "TQ-212", .held = {{}, std::make_shared<CConfigTree>()}};
    tq212_status_t r{};
    r.generation = 1021;
    r.version_b[0] = 1;
    r.state[0] = 0x0001;  // humidity
    r.state[1] = 0x0001;  // erased
    m.held.status = Tq212Status(r);
    // The window's displays have the numbers of the dialog's edits.
    m.fields = {{"t min", M::kTempMin, M::kTempMin, -400, 850, 1, M::kTempMax, 850, 1},
                {"t max", M::kTempMax, M::kTempMax, -400, 850, 1, M::kTempMin, -400, 1},
                {"rh min", M::kHumMin, M::kHumMin, 0, 1000, 1, M::kHumMax, 1000, 1},
                {"rh max", M::kHumMax, M::kHumMax, 0, 1000, 1, M::kHumMin, 0, 1}};
    m.set = [](const Tq212Device &held, const TypedTexts &typed) -> std::variant<Tq212Device, FormError> {
        M form = tq212_form(held);
        type_into(form, typed);
        if (std::optional<FormError> e = form.Apply(k_now)) return *e;
        form.StoreRemembered(*held.config);
        Tq212Device after = held;
        after.status.Record().settings = ThroughTheStream(form.Settings(), marshal_tq212_settings);
        return after;
    };
    m.window = [](const Tq212Device &d) { return Tq212FormCells(d.status, true); };
    m.reopen = [](const Tq212Device &d, int edit) { return tq212_form(d).Text(edit); };
    return m;
}

// ---- TQ-212: the configuration's limits, whole 16-bit numbers ----
ChainModel<tq212_config_t> tq212_config() {
    using C = Tq212ConfigForm;
    ChainModel<tq212_config_t> m{.name = "TQ-212 configuration", .held = {0x0001, 32767, 32768, 270}};
    m.fields = {{"clock correction", C::kClockCorrection, 0, 0, 65535, 0},
                {"battery sensitivity", C::kSensitivity, 0, 0, 65535, 0},
                {"battery minimum", C::kBatteryMin, 0, 0, 65535, 0}};
    m.set = [](const tq212_config_t &held, const TypedTexts &typed) -> std::variant<tq212_config_t, FormError> {
        C form(held, 0);
        type_into(form, typed);
        if (std::optional<FormError> e = form.Commit()) return *e;
        return ThroughTheStream(form.Config(), marshal_tq212_config);
    };
    m.reopen = [](const tq212_config_t &c, int edit) { return C(c, 0).Text(edit); };
    return m;
}

}  // namespace

TEST(RecorderThresholdChain, EveryThresholdReachesTheRecorderAndComesBackAsTyped) {
    TestFormatOptions options(',');
    ManualClock clock(k_now * 1000);
    // The TQ-226 takes no light below 0,05 lx, and lower thresholds of
    // acceleration.
    ExpectEveryValueKept(tq205("TQ-205", k_tq205_model, marshal_tq205_mission_settings, 0, false));
    ExpectEveryValueKept(tq205("TQ-226", k_tq226_model, marshal_tq226_mission_settings, 50, true));
    ExpectEveryValueKept(tq212());
    ExpectEveryValueKept(tq212_config());
}

// The blocks' bytes as their layouts place the values typed.
TEST(RecorderThresholdChain, BlocksCarryTheValuesWhereTheirLayoutsPlaceThem) {
    TestFormatOptions options(',');
    ManualClock clock(k_now * 1000);
    // The TQ-205's and TQ-226's mission block: lower thresholds at 36 + 2
    // channel, upper ones at 52 + 2 channel, signed 16 bits; a light
    // threshold is its light code (mantissa's high nibble in bits 8-11,
    // low nibble in bits 0-3, exponent in bits 12-15; 50 mlx a step).
    const struct {
        const char *model;
        int channel;
        bool upper;
        const char *typed;
        size_t offset;
        uint8_t b0, b1;
    } mission[] = {
        {"TQ-205", 0, false, "-100,00", 36, 0xF0, 0xD8}, {"TQ-205", 0, true, "260,00", 52, 0x90, 0x65},
        {"TQ-205", 0, true, "18,5", 52, 0x3A, 0x07},     {"TQ-205", 1, false, "-200,0", 38, 0x30, 0xF8},
        {"TQ-205", 1, true, "550,0", 54, 0x7C, 0x15},    {"TQ-205", 2, true, "100,0", 56, 0xE8, 0x03},
        {"TQ-205", 3, true, "2000,0", 58, 0x20, 0x4E},   {"TQ-205", 4, true, "208896", 60, 0x0F, 0xEF},
        {"TQ-205", 5, true, "-200,0", 62, 0x30, 0xF8},   {"TQ-226", 5, false, "200,0", 46, 0xD0, 0x07},
        {"TQ-226", 4, false, "0,05", 44, 0x01, 0x00},    {"TQ-226", 1, true, "18,5", 54, 0xB9, 0x00},
    };
    for (const auto &c : mission) {
        SCOPED_TRACE(std::string(c.model) + " " + c.typed);
        const bool tq226 = std::string(c.model) == "TQ-226";
        ChainModel<Tq205Device> m = tq226 ? tq205("TQ-226", k_tq226_model, marshal_tq226_mission_settings, 50, true)
                                          : tq205("TQ-205", k_tq205_model, marshal_tq205_mission_settings, 0, false);
        const int edit = (c.upper ? F205::k_high_edits : F205::k_low_edits)[c.channel];
        std::variant<Tq205Device, FormError> after = m.set(m.held, {{edit, wxString::FromUTF8(c.typed)}});
        ASSERT_TRUE(std::holds_alternative<Tq205Device>(after)) << std::get<FormError>(after).Text();
        const uint8_t *block = std::get<Tq205Device>(after).bytes.data() + k_tq205_settings_offset;
        EXPECT_EQ(c.b0, block[c.offset]);
        EXPECT_EQ(c.b1, block[c.offset + 1]);
    }

    // The TQ-212's settings block: lower temperature, lower humidity, upper
    // temperature, upper humidity at 20, 22, 24, 26, signed tenths.
    {
        using M = Tq212MissionForm;
        ChainModel<Tq212Device> m = tq212();
        M form = tq212_form(m.held);
        type_into(form, {{M::kTempMin, "-40,0"}, {M::kTempMax, "85,0"}, {M::kHumMin, "0,5"}, {M::kHumMax, "100,0"}});
        ASSERT_FALSE(form.Apply(k_now));
        const std::vector<uint8_t> sent = StreamBytes(form.Settings(), marshal_tq212_settings);
        ASSERT_EQ(32u, sent.size());
        EXPECT_EQ((std::vector<uint8_t>{0x70, 0xFE, 0x05, 0x00, 0x52, 0x03, 0xE8, 0x03}),
                  std::vector<uint8_t>(sent.begin() + 20, sent.begin() + 28));
    }
    // The TQ-212's configuration: the word, the clock's correction, the
    // battery's sensitivity and minimum, unsigned 16 bits each.
    {
        using C = Tq212ConfigForm;
        C form(tq212_config_t{0x0001, 0, 0, 0}, 0);
        type_into(form, {{C::kClockCorrection, "65535"}, {C::kSensitivity, "32768"}, {C::kBatteryMin, "270"}});
        ASSERT_FALSE(form.Commit());
        EXPECT_EQ((std::vector<uint8_t>{0x01, 0x00, 0xFF, 0xFF, 0x00, 0x80, 0x0E, 0x01}),
                  StreamBytes(form.Config(), marshal_tq212_config));
    }
}
