#include "qvxcwin/devices/recorders/Tq205ValuePage.h"

#include <algorithm>
#include <cstring>

#include "qvxcwin/controls/TextFormat.h"
#include "qvxcwin/res/Cp1250.h"

const Tq205PageRules k_tq205_page_rules = {654, true, true, false, true};
const Tq205PageRules k_tq226_page_rules = {640, false, false, true, false};

namespace {

// Status record places.
constexpr size_t k_alarm_low = 25, k_alarm_high = 33, k_memory_empty = 57, k_mission_active = 58,
                 k_values = 80, k_clock = 100, k_marker = 268, k_usage = 270, k_first_time = 272,
                 k_last_time = 276, k_range_valid = 280;
// Settings block places.
constexpr size_t k_low_enable = 7, k_high_enable = 15, k_interval = 23, k_low = 36, k_high = 52,
                 k_mission_name = 68, k_mission_name_size = 64;

constexpr int k_light = 5;

// The gauges of kinds 1..8 (their texts: Tq205KindValueText).
struct KindRule {
    int decimals;
    double lo, hi;  // the gauge without both thresholds
    bool clamp;     // a narrowed range stays within lo..hi
};

constexpr KindRule k_kinds[] = {
    {2, -10, 50, false},       // 1 temperature, 0.01 °C
    {1, -10, 50, false},       // 2 temperature, 0.1 °C
    {1, 0, 100, true},         // 3 humidity, 0.1 %
    {1, 0, 2000, true},        // 4 pressure, 0.1 hPa
    {3, 0.05, 208896, true},   // 5 light, 0.001 lx once decoded
    {1, -200, 200, true},      // 6..8 acceleration, 0.1 g
    {1, -200, 200, true},
    {1, -200, 200, true},
};

double scale_of(int decimals) { return decimals == 3 ? 1000.0 : decimals == 2 ? 100.0 : 10.0; }

int16_t s16(const Tq205Status &status, size_t offset) { return static_cast<int16_t>(status.U16(offset)); }

}  // namespace

ValuePageTable Tq205PanelTable(const Tq205PageRules &rules) {
    ValuePageTable table;
    table.graph_first = 59;
    table.graph_last = 66;
    table.pie_rows = {51};
    table.separator_after_control = rules.separator_after_control;
    return table;
}

Tq205ChannelView Tq205ChannelValue(const Tq205PageRules &rules, const Tq205Status &status, int channel) {
    Tq205ChannelView view;
    if (channel < 0 || channel >= k_tq205_channels) return view;
    const size_t c = static_cast<size_t>(channel);
    view.name = status.GetChannelName(channel, false, false);
    const int kind = status.Kinds()[c];
    const int16_t raw = s16(status, k_values + 2 * c);
    const bool le = status.Setting(k_low_enable + c) != 0, he = status.Setting(k_high_enable + c) != 0;
    view.low_alarm = le && status.Byte(k_alarm_low + c) != 0;
    view.high_alarm = he && status.Byte(k_alarm_high + c) != 0;
    if (kind < 1 || kind > status.Model().max_kind) return view;

    const Tq205Model &model = status.Model();
    if (kind == 9 || kind == 10) {
        // A raw converter value: a fraction of 2^15, or four counts a step.
        view.text = Tq205KindValueText(model, kind, raw, false);
        view.number = kind == 9 ? raw / 32768.0 : raw * 4.0;
        view.no_value = false;
        view.min = 0;
        view.max = kind == 9 ? 2 : 262140;
        return view;
    }
    if (kind > 8) return view;

    const KindRule &rule = k_kinds[kind - 1];
    const double scale = scale_of(rule.decimals);
    const int16_t raw_low = s16(status, k_tq205_settings_offset + k_low + 2 * c);
    const int16_t raw_high = s16(status, k_tq205_settings_offset + k_high + 2 * c);
    // Light codes read as thousandths of a lux.
    auto level = [kind](int16_t v) -> int32_t {
        return kind == k_light ? Tq205DecodeLightLevel(static_cast<uint16_t>(v)) : v;
    };
    const int32_t value = level(raw), low = level(raw_low), high = level(raw_high);

    view.text = Tq205KindValueText(model, kind, raw, false);
    view.number = value / scale;
    view.no_value = false;
    view.has_limits = true;
    view.low = {le, Tq205KindValueText(model, kind, raw_low, true), low / scale};
    view.high = {he, Tq205KindValueText(model, kind, raw_high, true), high / scale};

    view.min = rule.lo;
    view.max = rule.hi;
    const bool acceleration = kind >= 6;
    if (acceleration && rules.acc_range_from_high) {
        view.min = 0;
        view.max = he ? std::min(200.0, raw_high * 0.15) : 200.0;
    } else if (le && he) {
        double span = (high - low) / scale;
        if (kind == k_light && rules.light_unsigned_span)
            span = static_cast<uint32_t>(high - low) / scale;
        view.min = low / scale - span / 2;
        view.max = high / scale + span / 2;
        if (rule.clamp) {
            view.min = std::clamp(view.min, rule.lo, rule.hi);
            view.max = std::clamp(view.max, rule.lo, rule.hi);
        }
    }
    return view;
}

Tq205RowView Tq205StatusRow(const Tq205Status &status, uint32_t id) {
    Tq205RowView row;
    switch (id) {
    case 49: {
        const char *name = reinterpret_cast<const char *>(status.Settings() + k_mission_name);
        row.text = FromCp1250(name, strnlen(name, k_mission_name_size));
        break;
    }
    case 50: FormatDateTimeMinutes(row.text, status.DeviceClock()); break;
    case 51:
        if (status.Byte(k_range_valid) != 0) {
            const unsigned usage = status.U16(k_usage);
            row.text = status.U16(k_marker) == 1 ? wxString("0,01 %")
                                                 : wxString::Format("%u,%02u %%", usage / 100, usage % 100);
            row.number = usage / 100.0;
        }
        break;
    case 52:
        status.GetStatusMessages(row.text);
        row.alarm = !row.text.empty();
        break;
    case 53: row.text = status.GetLogRangeText(); break;
    case 54: row.text = status.GetMemoryStateText(); break;
    case 55:
        row.text = wxString::Format("%s nr %u", status.Model().dash_text, unsigned{status.SerialNumber()});
        break;
    case 56:
        if (status.Byte(k_memory_empty) == 0 || status.Byte(k_mission_active) != 0)
            row.text = wxString::Format("%u min", unsigned{status.Setting(k_interval)});
        break;
    case 57: row.text = status.GetMissionStartText(); break;
    case 58: row.text = status.GetMissionStopText(); break;
    default: row.no_value = true; break;
    }
    return row;
}

Tq205GraphSpan Tq205GraphTimeSpan(const Tq205Status &status, int64_t now) {
    const int32_t first = status.S32(k_first_time), last = status.S32(k_last_time);
    Tq205GraphSpan span{first > 0 ? first : now - 3600, last > 0 ? last : now};
    if (span.to == span.from) span.to = span.from + 60;
    return span;
}

std::vector<Tq205GraphSeries> Tq205GraphPlan(const Tq205PageRules &rules, const Tq205Status &status,
                                             const std::function<bool(uint32_t)> &taken) {
    std::vector<Tq205GraphSeries> plan;
    for (int ch = 0; ch < k_tq205_channels; ch++) {
        const uint32_t c = static_cast<uint32_t>(ch);
        const wxString name = status.GetChannelName(ch, true, false);
        const bool curve = taken(59 + c);
        if (curve) plan.push_back({ch, 0, name});
        if (rules.lines_need_series && !curve) continue;
        const bool lines = taken(83 + c);
        if (lines && status.Setting(k_low_enable + c) != 0)
            plan.push_back({ch, 1, Tq205EventText(name, true, false, false)});
        if (lines && status.Setting(k_high_enable + c) != 0)
            plan.push_back({ch, 1, Tq205EventText(name, false, true, false)});
    }
    return plan;
}
