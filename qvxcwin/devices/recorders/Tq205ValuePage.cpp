/*
 * Turns a status record into what the value page shows: the numbering of its controls, a view per
 * channel, the text of each status row and the list of graph series. The functions keep no state
 * and do not call one another; each reads the record afresh and returns a new result. They are
 * tied together by the control numbers, which the panel table, the status rows and the graph plan
 * have to share. Differences between the two models arrive as page rules, so the code does not ask
 * which model it serves.
 */
#include "qvxcwin/devices/recorders/Tq205ValuePage.h"

#include <algorithm>
#include <cstring>

#include "qvxcwin/controls/TextFormat.h"
#include "qvxcwin/devices/common/StatusValues.h"
#include "qvxcwin/res/Cp1250.h"

// With these rules the acceleration and light gauges get ranges worked out from the thresholds,
// and threshold lines can be drawn for a channel whose curve is off.
const Tq205PageRules k_tq205_page_rules = {.dialog = 654,
                                          .acc_range_from_high = true,
                                          .light_unsigned_span = true,
                                          .lines_need_series = false,
                                          .separator_after_control = true};
// Here the gauges keep the range that KindChannelCell gives them, and threshold lines appear only
// together with the channel's curve.
const Tq205PageRules k_tq226_page_rules = {.dialog = 640,
                                          .acc_range_from_high = false,
                                          .light_unsigned_span = false,
                                          .lines_need_series = true,
                                          .separator_after_control = false};

namespace {

// Status record places.
constexpr size_t k_alarm_low = offsetof(tq205_status_head_t, a19_even),
                 k_alarm_high = offsetof(tq205_status_head_t, a19_odd),
                 k_memory_empty = offsetof(tq205_status_head_t, memory_empty),
                 k_mission_active = offsetof(tq205_status_head_t, a23_bit2), k_values = offsetof(tq205_status_head_t, value),
                 k_marker = k_tq205_memory + offsetof(tq205_memory_summary_t, samples),
                 k_usage = k_tq205_memory + offsetof(tq205_memory_summary_t, fill);
// Settings block places.
constexpr size_t k_low_enable = 7, k_high_enable = 15, k_interval = 23, k_low = 36, k_high = 52,
                 k_mission_name = 68, k_mission_name_size = 64;

// The divisor that turns a whole-number level into units: with 2 decimals a level of 2150 is
// 21.50. Any count other than 2 or 3 is taken as one decimal.
double scale_of(int decimals) { return decimals == 3 ? 1000.0 : decimals == 2 ? 100.0 : 10.0; }

int16_t s16(const Tq205Status &status, size_t offset) { return static_cast<int16_t>(status.U16(offset)); }

}  // namespace

// The number ranges must stay in step with the functions below. Graph boxes 59 to 66 and line
// boxes from 83 are the ones Tq205GraphPlan asks about, one per channel. The 24 channel rows from
// 25 end at 48, so 49 is the first case of Tq205StatusRow, and pie row 51 is the memory fill
// there.
ValuePageTable Tq205PanelTable(const Tq205PageRules &rules) {
    return {.graph_first = 59,
            .graph_last = 66,
            .gauge_first = 1,
            .row_first = 25,
            .lines_first = 83,
            .channels = k_tq205_channels,
            .channel_rows = 24,
            .pie_rows = {51},
            .separator_after_control = rules.separator_after_control};
}

// Fills the view in stages, and an early return leaves the rest at its defaults: a channel out of
// range gets an empty view, an unknown kind only its name and alarms, and a kind without
// thresholds its value and the kind's fixed gauge range.
Tq205ChannelView Tq205ChannelValue(const Tq205PageRules &rules, const Tq205Status &status, int channel) {
    Tq205ChannelView view;
    if (channel < 0 || channel >= k_tq205_channels) return view;
    const size_t c = static_cast<size_t>(channel);
    view.name = status.GetChannelName(channel, false, false);
    const int code = status.Kinds()[c];
    const int16_t raw = s16(status, k_values + 2 * c);
    // An alarm byte counts only while that alarm is switched on in the settings; a byte set for a
    // disabled alarm is ignored.
    const bool le = status.Setting(k_low_enable + c) != 0, he = status.Setting(k_high_enable + c) != 0;
    view.low_alarm = le && status.Byte(k_alarm_low + c) != 0;
    view.high_alarm = he && status.Byte(k_alarm_high + c) != 0;
    const ChannelKind *kind = status.Model().kinds->Find(code);
    if (kind == nullptr) return view;
    if (!kind->thresholds) {
        // A raw converter value: a fraction of 2^15, or four counts a step.
        view.text = KindValueText(*kind, raw);
        view.no_value = false;
        // A raw 16384 of kind 9 gives 0.5; a raw 100 of another such kind gives 400.
        view.number = code == 9 ? raw / double{1 << 15} : raw * 4.0;
        view.min = kind->gauge_min;
        view.max = kind->gauge_max;
        return view;
    }
    const ChannelReading reading{
        .raw = raw,
        .low = s16(status, k_tq205_settings_offset + k_low + 2 * c),
        .high = s16(status, k_tq205_settings_offset + k_high + 2 * c),
        .low_on = le,
        .high_on = he,
        .low_now = status.Byte(k_alarm_low + c) != 0,
        .high_now = status.Byte(k_alarm_high + c) != 0,
    };
    // This replaces the whole view, which is why the name is passed in again and why the alarm
    // bytes and switches travel in the reading: what was set above is lost. The gauge range has to
    // be adjusted after this call.
    view = KindChannelCell(*kind, view.name, reading);
    const bool acceleration = code >= 6;
    if (acceleration && rules.acc_range_from_high) {
        view.min = 0;
        // An upper threshold of 1000 gives a gauge up to 150; from 1334 on, or with the upper
        // alarm off, it ends at 200.
        view.max = he ? std::min(200.0, reading.high * 0.15) : 200.0;
    } else if (le && he && kind->encode != nullptr && rules.light_unsigned_span) {
        // The light's span as an unsigned difference: an upper threshold
        // below the lower one gives the whole scale.
        const double scale = scale_of(kind->decimals);
        // Half the span is added on each side. Levels 100 and 300 at scale 10 give a span of 20
        // and a gauge from 0 to 40, before clamping to the kind's limits. With 300 and 200 the
        // difference wraps to 4294967196, so both ends run far out and clamp to the full scale.
        const int32_t low = KindLevel(*kind, reading.low), high = KindLevel(*kind, reading.high);
        const double span = static_cast<uint32_t>(high - low) / scale;
        view.min = std::clamp(low / scale - span / 2, kind->gauge_min, kind->gauge_max);
        view.max = std::clamp(high / scale + span / 2, kind->gauge_min, kind->gauge_max);
    }
    return view;
}

Tq205RowView Tq205StatusRow(const Tq205Status &status, uint32_t id) {
    Tq205RowView row;
    switch (id) {
    case 49: {
        // The length is capped at the field's 64 bytes, so a name that fills it without a closing
        // NUL does not run on past the field.
        const char *name = reinterpret_cast<const char *>(status.Settings() + k_mission_name);
        row.text = FromCp1250(name, strnlen(name, k_mission_name_size));
        break;
    }
    case 50: FormatDateTimeMinutes(row.text, status.DeviceClock()); break;
    case 51:
        // Without a valid log range the fill row stays blank.
        if (status.Byte(k_tq205_range_valid) != 0) {
            const unsigned usage = status.U16(k_usage);
            // One sample in memory shows as the smallest fill there is.
            const unsigned shown = status.U16(k_marker) == 1 ? 1u : usage;
            // The fill is kept in hundredths of a percent: 2550 is 25.50 in the text and 25.5 for
            // the pie. The single-sample rule touches the text alone, so a fill of 0 with one
            // sample reads 0.01 while the number stays 0.
            row.text = FormatFixedPoint(static_cast<int32_t>(shown), 2, "%", 0);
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
    // The interval is left blank only when the memory is empty and no mission is active; a mission
    // that has stored nothing yet still shows it.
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
    return LogGraphSpan(status.S32(k_tq205_first_time), status.S32(k_tq205_last_time), now);
}

// Lists the series channel by channel: the curve (0), then the lower and upper threshold lines
// (1), each only if its alarm is switched on. For channel 2 the boxes asked about are 61 and 85.
std::vector<Tq205GraphSeries> Tq205GraphPlan(const Tq205PageRules &rules, const Tq205Status &status,
                                             const std::function<bool(uint32_t)> &taken) {
    std::vector<Tq205GraphSeries> plan;
    for (int ch = 0; ch < k_tq205_channels; ch++) {
        const uint32_t c = static_cast<uint32_t>(ch);
        const wxString name = status.GetChannelName(ch, true, false);
        const bool curve = taken(59 + c);
        if (curve) plan.push_back({ch, 0, name});
        // Skips the threshold lines along with the curve, before the lines box is even asked
        // about.
        if (rules.lines_need_series && !curve) continue;
        const bool lines = taken(83 + c);
        if (lines && status.Setting(k_low_enable + c) != 0)
            plan.push_back({ch, 1, Tq205EventText(name, true, false, false)});
        if (lines && status.Setting(k_high_enable + c) != 0)
            plan.push_back({ch, 1, Tq205EventText(name, false, true, false)});
    }
    return plan;
}
