// Every threshold and limit of the recorders, one chain: a value typed in
// its dialog, the block the dialog gives, that block through the request's
// stream into the status the recorder reports, the window's display of it
// and the dialog opened again. The bytes of the blocks are checked against
// their layouts, written out here by hand.
#include <gtest/gtest.h>

#include <array>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>
#include <tuple>

#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/controls/tests/format_options_helper.h"
#include "qvxcwin/devices/common/tests/value_chain.h"
#include "qvxcwin/devices/recorders/Tq205MissionForm.h"
#include "qvxcwin/devices/recorders/Tq205TreeRows.h"
#include "qvxcwin/devices/recorders/Tq212MissionForm.h"
#include "qvxcwin/devices/recorders/Tq212ServiceForms.h"
#include "qvxcwin/devices/recorders/Tq212StatusForm.h"
#include "qvxcwin/devices/recorders/Tq212Status.h"
#include "qvxcwin/devices/recorders/Tq237AlarmForm.h"
#include "qvxcwin/devices/recorders/Tq237SettingsForm.h"
#include "qvxcwin/devices/recorders/Tq237TreeRows.h"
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
                              bool acceleration_low, const std::array<unsigned, 6> &refusals) {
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
        const unsigned refusal = refusals[static_cast<size_t>(r.channel)];
        if (r.low) m.fields.push_back({.name = n + " low", .edit = low, .cell = low, .min = r.min, .max = r.max,
                                       .decimals = r.decimals, .inside = r.inside, .refusal = refusal});
        m.fields.push_back({.name = n + " high", .edit = high, .cell = high, .min = r.min, .max = r.max,
                            .decimals = r.decimals, .inside = r.inside, .refusal = refusal});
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
    m.fields = {{"t min", M::kTempMin, M::kTempMin, -400, 850, 1, M::kTempMax, 850, 1, {}, 12},
                {"t max", M::kTempMax, M::kTempMax, -400, 850, 1, M::kTempMin, -400, 1, {}, 12},
                {"rh min", M::kHumMin, M::kHumMin, 0, 1000, 1, M::kHumMax, 1000, 1, {}, 507},
                {"rh max", M::kHumMax, M::kHumMax, 0, 1000, 1, M::kHumMin, 0, 1, {}, 507}};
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
    // The dialog takes any number and keeps its low 16 bits: no edge to
    // refuse.
    m.fields = {{.name = "clock correction", .edit = C::kClockCorrection, .max = 65535},
                {.name = "battery sensitivity", .edit = C::kSensitivity, .max = 65535},
                {.name = "battery minimum", .edit = C::kBatteryMin, .max = 65535}};
    for (ChainField &f : m.fields) f.below_refused = f.above_refused = false;
    m.set = [](const tq212_config_t &held, const TypedTexts &typed) -> std::variant<tq212_config_t, FormError> {
        C form(held, 0);
        type_into(form, typed);
        if (std::optional<FormError> e = form.Commit()) return *e;
        return ThroughTheStream(form.Config(), marshal_tq212_config);
    };
    m.reopen = [](const tq212_config_t &c, int edit) { return C(c, 0).Text(edit); };
    return m;
}

// ---- TQ-237 and TQ-423: the alarm rows by kind, the settings' limits ----
struct Tq237Device {
    const Tq237Model *model = nullptr;
    std::vector<uint8_t> bytes{};
    Tq237Status Status() const { return Tq237Status(*model, bytes); }
};

Tq237Device tq237_device(const Tq237Model &model) {
    Tq237Device d{&model, std::vector<uint8_t>(model.size, 0)};
    d.bytes[model.valid] = 1;
    d.bytes[10] = 60;  // the interval, s
    return d;
}

// An alarm row's edit and display, numbered by its kind and direction.
constexpr int k_alarm_ids = 1000;
int alarm_id(int kind, bool upper) { return k_alarm_ids + 2 * kind + (upper ? 1 : 0); }

struct KindRange {
    int kind;
    int64_t min, max;
    int decimals;
};

// The first row typed over as the alarm dialog edits it, then the list's
// block as request 10 sends it.
ChainModel<Tq237Device> tq237_alarms(const char *name, const Tq237Model &model, unsigned refusal,
                                     std::initializer_list<KindRange> kinds) {
    ChainModel<Tq237Device> m{.name = name, .held = tq237_device(model), .refusal = refusal};
    for (const KindRange &k : kinds)
        for (bool upper : {false, true})
            m.fields.push_back({.name = "kind " + std::to_string(k.kind) + (upper ? " upper" : " lower"),
                                .edit = alarm_id(k.kind, upper), .cell = alarm_id(k.kind, upper), .min = k.min,
                                .max = k.max, .decimals = k.decimals, .refused_field = Tq237AlarmForm::kThreshold});
    m.set = [](const Tq237Device &held, const TypedTexts &typed) -> std::variant<Tq237Device, FormError> {
        const Tq237Status s = held.Status();
        Tq237AlarmsForm list(s);
        Tq237AlarmForm row(s, 0);
        const int id = typed.front().first - k_alarm_ids;
        row.SetValue(Tq237AlarmForm::kEnabled, 1);
        if (row.HasInputs()) row.SetValue(Tq237AlarmForm::kInput, 0);
        row.SetValue(Tq237AlarmForm::kKind, id / 2);
        row.OnKindChanged();
        row.SetValue(Tq237AlarmForm::kDirection, id % 2);
        row.SetText(Tq237AlarmForm::kThreshold, typed.front().second);
        if (std::optional<FormError> e = row.Validate()) return *e;
        if (std::optional<FormError> e = row.Commit()) return *e;
        list.Take(row);
        list.SetValue(Tq237AlarmsForm::kAlarming, 1);
        if (std::optional<FormError> e = list.Commit()) return *e;
        const std::vector<uint8_t> block = list.Block();
        Tq237Device after = held;
        std::copy(block.begin(), block.end(), after.bytes.begin() + static_cast<std::ptrdiff_t>(held.model->alarms_on));
        return after;
    };
    // The list's condition column: "< 18,50 °C" under the row's kind.
    m.window = [](const Tq237Device &d) {
        const Tq237Status s = d.Status();
        wxString condition = Tq237AlarmsForm(s).Cells(0).cells[4];
        condition.Remove(0, 2);
        return std::vector<FormCell>{{.id = alarm_id(s.AlarmKind(0), !s.AlarmLower(0)), .text = condition}};
    };
    m.reopen = [](const Tq237Device &d, int) { return Tq237AlarmForm(d.Status(), 0).Text(Tq237AlarmForm::kThreshold); };
    return m;
}

// The tree page's row of a setting.
wxString tq237_tree_text(const Tq237Status &s, unsigned text) {
    for (const TreeRowInfo &row : BuildTreeRows(Tq237Tree(), s))
        if (!row.group && row.text == text) return TreeRowValue(Tq237Tree(), row, s).text;
    return wxString();
}

// The refusals of the switch-off times and the group, shown without a
// focus.
struct Tq237SettingsRefusals {
    unsigned logger_off, backlight_off, group;
};

ChainModel<Tq237Device> tq237_settings(const char *name, const Tq237Model &model,
                                       const Tq237SettingsRefusals &refusals) {
    using S = Tq237SettingsForm;
    ChainModel<Tq237Device> m{.name = name, .held = tq237_device(model)};
    // A switch-off time of 0 is off: its box shows it, not its text (and
    // 0 typed is taken as off).
    m.fields = {{.name = "logger off", .edit = S::kAutoOffMinutes, .cell = 59398, .min = 1, .max = 60,
                 .refusal = refusals.logger_off, .refused_field = 0, .below_refused = false},
                {.name = "backlight off", .edit = S::kBacklightMinutes, .cell = 59399, .min = 1, .max = 60,
                 .refusal = refusals.backlight_off, .refused_field = 0, .below_refused = false},
                {.name = "interval", .edit = S::kInterval, .cell = 34, .min = 1, .max = 65535,
                 .refusal_text = "Interwał rejestracji powinien zawierać się w przedziale <00:00:01; 18:12:15>"},
                {.name = "group", .edit = S::kGroup, .cell = 561, .min = 0, .max = 255, .refusal = refusals.group,
                 .refused_field = 0}};
    m.set = [](const Tq237Device &held, const TypedTexts &typed) -> std::variant<Tq237Device, FormError> {
        S form(held.Status());
        form.SetValue(S::kAutoOff, 1);
        form.SetValue(S::kBacklight, 1);
        for (const auto &[edit, text] : typed) {
            // The interval is a time picker's seconds.
            if (edit == S::kInterval) form.SetValue(edit, static_cast<long>(LeadingWhole(text)));
            else form.SetText(edit, text);
        }
        if (std::optional<FormError> e = form.Validate()) return *e;
        if (std::optional<FormError> e = form.Commit()) return *e;
        const std::vector<uint8_t> sent = form.Settings();
        Tq237Device after = held;
        std::copy(sent.begin(), sent.end(), after.bytes.begin() + 8);
        return after;
    };
    m.window = [](const Tq237Device &d) {
        const Tq237Status s = d.Status();
        std::vector<FormCell> cells;
        for (const auto &[id, text] : {std::pair{S::kAutoOffMinutes, 59398u}, std::pair{S::kBacklightMinutes, 59399u},
                                       std::pair{S::kInterval, 34u}, std::pair{S::kGroup, 561u}})
            cells.push_back({.id = static_cast<int>(text), .text = tq237_tree_text(s, text)});
        return cells;
    };
    m.reopen = [](const Tq237Device &d, int edit) {
        const S form(d.Status());
        return edit == S::kInterval ? wxString::Format("%ld", form.Value(edit)) : form.Text(edit);
    };
    return m;
}

}  // namespace

TEST(RecorderThresholdChain, EveryThresholdReachesTheRecorderAndComesBackAsTyped) {
    TestFormatOptions options(',');
    ManualClock clock(k_now * 1000);
    // The TQ-226 takes no light below 0,05 lx, and lower thresholds of
    // acceleration.
    ExpectEveryValueKept(
        tq205("TQ-205", k_tq205_model, marshal_tq205_mission_settings, 0, false, {640, 641, 642, 643, 644, 625}));
    ExpectEveryValueKept(
        tq205("TQ-226", k_tq226_model, marshal_tq226_mission_settings, 50, true, {79, 80, 81, 82, 83, 396}));
    ExpectEveryValueKept(tq212());
    ExpectEveryValueKept(tq212_config());
    // The kinds' ranges in their scaled units.
    ExpectEveryValueKept(tq237_alarms("TQ-237", k_tq237_model, 666,
                                      {{0, -20000, 120000, 2},
                                       {1, -20000, 120000, 2},
                                       {2, 0, 1000, 1},
                                       {3, 5000, 11000, 1}}));
    ExpectEveryValueKept(tq237_alarms("TQ-423", k_tq423_model, 552,
                                      {{0, 0, 1000, 1},          {1, -20000, 55000, 2},   {8, -20000, 55000, 2},
                                       {9, 0, 1200, 2},          {10, 0, 50000, 2},       {11, 0, 1, 0},
                                       {12, 2000, 12000, 1},     {13, -30000, 30000, 1},  {14, 0, 10000, 2},
                                       {15, 0, 359, 0},          {16, 0, 10000, 0},       {17, 0, 10000, 4},
                                       {18, 3, 7200, 0},         {19, 4, 18000000, 2},    {20, -99990, 99990, 1},
                                       {21, -999900, 999900, 2}, {22, -9999, 9999, 0},    {23, -99990, 99990, 1},
                                       {24, -999900, 999900, 2}, {25, -9999, 9999, 0},    {26, 10, 999, 1},
                                       {27, 0, 2000, 1},         {28, 0, 9999, 1}}));
    ExpectEveryValueKept(tq237_settings("TQ-237", k_tq237_model, {673, 674, 676}));
    ExpectEveryValueKept(tq237_settings("TQ-423", k_tq423_model, {545, 546, 548}));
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
        ChainModel<Tq205Device> m =
            tq226 ? tq205("TQ-226", k_tq226_model, marshal_tq226_mission_settings, 50, true, {})
                  : tq205("TQ-205", k_tq205_model, marshal_tq205_mission_settings, 0, false, {});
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
    // The TQ-237's and TQ-423's alarm block (request 10), from the
    // alarms-active byte: the TQ-237's first row at 4 {kind 32 bits,
    // threshold signed 32 bits, direction (lower: nonzero), enabled}, the
    // TQ-423's at 4 {kind 32 bits, input, direction, 2 bytes, threshold
    // signed 32 bits, enabled}.
    const struct {
        const Tq237Model &model;
        int kind;
        bool upper;
        const char *typed;
        std::vector<uint8_t> row;
    } alarms[] = {
        {k_tq237_model, 0, false, "1200,00", {0, 0, 0, 0, 0xC0, 0xD4, 0x01, 0x00, 1, 1}},
        {k_tq237_model, 3, true, "500,0", {3, 0, 0, 0, 0x88, 0x13, 0x00, 0x00, 0, 1}},
        {k_tq423_model, 19, true, "0,04", {19, 0, 0, 0, 0, 0, 0, 0, 0x04, 0x00, 0x00, 0x00, 1}},
        {k_tq423_model, 13, false, "-3000,0", {13, 0, 0, 0, 0, 1, 0, 0, 0xD0, 0x8A, 0xFF, 0xFF, 1}},
    };
    for (const auto &c : alarms) {
        SCOPED_TRACE(std::string(c.model.embedded_name) + " " + c.typed);
        ChainModel<Tq237Device> m = tq237_alarms("", c.model, 0, {});
        std::variant<Tq237Device, FormError> after = m.set(m.held, {{alarm_id(c.kind, c.upper), wxString(c.typed)}});
        ASSERT_TRUE(std::holds_alternative<Tq237Device>(after)) << std::get<FormError>(after).Text();
        const auto block = std::get<Tq237Device>(after).bytes.begin() + static_cast<std::ptrdiff_t>(c.model.alarms_on);
        EXPECT_EQ(1, block[0]) << "alarms active";
        EXPECT_EQ(c.row, std::vector<uint8_t>(block + 4, block + 4 + static_cast<std::ptrdiff_t>(c.row.size())));
    }
    // Their settings block (request 3, from record byte 8): the interval
    // at 2 (16 bits), the group at 7 (the TQ-423's at 6), the switch-off
    // times at 72 and 73 (the TQ-423's at 84 and 85).
    for (const auto &[model, group, off] : {std::tuple{&k_tq237_model, 7, 72}, std::tuple{&k_tq423_model, 6, 84}}) {
        SCOPED_TRACE(model->embedded_name);
        using S = Tq237SettingsForm;
        S form(tq237_device(*model).Status());
        form.SetValue(S::kAutoOff, 1);
        form.SetText(S::kAutoOffMinutes, "60");
        form.SetValue(S::kBacklight, 1);
        form.SetText(S::kBacklightMinutes, "1");
        form.SetValue(S::kInterval, 65535);
        form.SetText(S::kGroup, "255");
        ASSERT_FALSE(form.Validate());
        ASSERT_FALSE(form.Commit());
        const std::vector<uint8_t> sent = form.Settings();
        ASSERT_LT(static_cast<size_t>(off + 1), sent.size());
        EXPECT_EQ(0xFF, sent[2]);
        EXPECT_EQ(0xFF, sent[3]);
        EXPECT_EQ(0xFF, sent[static_cast<size_t>(group)]);
        EXPECT_EQ(60, sent[static_cast<size_t>(off)]);
        EXPECT_EQ(1, sent[static_cast<size_t>(off) + 1]);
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
