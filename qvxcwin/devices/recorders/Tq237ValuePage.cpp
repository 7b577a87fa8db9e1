/*
 * Turns a recorder's status record into cells with text, number, range and alarm flags, which a
 * panel can show without knowing the record's layout. Tq237PanelTable lays out the window ids, and
 * Tq237StatusRow and Tq237GraphPlan rely on the same numbering, so these have to change together.
 * For a channel, Tq237ChannelValue asks the model for the channel's kind, scales the raw value by
 * it and lets add_limits mark the alarm thresholds and narrow the gauge. The functions keep no
 * state between calls, and Tq237LayoutKey condenses what decides the layout into one number to
 * compare.
 */
#include "qvxcwin/devices/recorders/Tq237ValuePage.h"

#include <algorithm>
#include <cmath>

#include "qvxcwin/controls/CStaticTextDisplay.h"
#include "qvxcwin/controls/TextFormat.h"
#include "qvxcwin/res/StringTable.h"

namespace {

// Gives 1 for zero or a negative n, so the result can serve as a divisor. An int64_t holds powers
// up to n = 18.
int64_t power_of_ten(int n) {
    int64_t p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

wxString unit_value(int32_t value, int decimals, const ChannelKind &kind) {
    return FormatUnitValue(value, static_cast<int8_t>(decimals), kind.unit, false, kind.unit != 0);
}

// The thresholds a gauge marks: the innermost of each side, and the range
// narrowed around the outermost ones.
void add_limits(const Tq237Status &status, int channel, const ChannelKind &kind, ValueChannelCell &cell) {
    // A negative threshold_decimals means that thresholds have the same decimals as the values.
    const int decimals = kind.threshold_decimals >= 0 ? kind.threshold_decimals : kind.decimals;
    const double scale = static_cast<double>(power_of_ten(decimals));
    // A negative row stands for "no such alarm" and gives an unset limit. Otherwise text and
    // number come from the same threshold: 250 with one decimal is placed at 25.0.
    auto mark = [&](int row) {
        if (row < 0) return ValueLimit{};
        const int32_t threshold = status.AlarmThreshold(row);
        return ValueLimit{true, unit_value(threshold, decimals, kind), threshold / scale};
    };
    const int low = status.FindAlarm(channel, false, true), high = status.FindAlarm(channel, true, true);
    cell.has_limits = true;
    cell.low = mark(low);
    cell.high = mark(high);
    // The range is narrowed only when both sides have an alarm. With one side or none, the cell
    // keeps the min and max its caller has already set.
    if (low < 0 || high < 0) return;
    const int64_t lo = status.AlarmThreshold(status.FindAlarm(channel, false, false));
    const int64_t hi = status.AlarmThreshold(status.FindAlarm(channel, true, false));
    const ChannelKind *alarm_kind = status.Model().alarm_kinds->Find(status.AlarmKind(high));
    // This scale comes from the kind in the innermost high alarm's record, unlike the marks above,
    // which use the channel's kind. An unknown kind counts as whole units.
    const int64_t k = alarm_kind != nullptr ? power_of_ten(alarm_kind->decimals) : 1;
    double from = 0, to = 0;
    // Half the distance between the thresholds is added on each side. In whole units it is cut to
    // an integer: 10 and 25 give a half of 7 and the range 3 to 32.
    if (k == 1) {
        // Whole units: the half span is a whole number too.
        from = static_cast<double>(lo - (hi - lo) / 2);
        to = static_cast<double>(hi + (hi - lo) / 2);
    } else {
        // With k = 10, thresholds 100 and 300 give a half of 200 / 20 = 10 and the range 0 to 40.
        const double kd = static_cast<double>(k), half = static_cast<double>(hi - lo) / (2 * kd);
        from = static_cast<double>(lo) / kd - half;
        to = static_cast<double>(hi) / kd + half;
    }
    // The kind's own gauge stays the outer bound, so thresholds can narrow the range but not widen
    // it.
    cell.min = std::max(kind.gauge_min, from);
    cell.max = std::min(kind.gauge_max, to);
}

wxString date_minutes(int64_t time) {
    wxString out;
    FormatDateTimeMinutes(out, time);
    return out;
}

}  // namespace

ValuePageTable Tq237PanelTable(const Tq237Model &model) {
    // With 24 channels the gauges take ids 1 to 24, the rows 25 to 48 and the graph series 59 to
    // 82. That leaves 49 to 55 and 108 to 112 free for the single rows.
    const auto channels = static_cast<uint32_t>(model.channels);
    return {.graph_first = 59,
            .graph_last = 59 + channels - 1,
            .gauge_first = 1,
            .row_first = 25,
            .lines_first = 0,
            .channels = model.channels,
            .channel_rows = channels,
            .pie_rows = {111, 112},
            .separator_after_control = false};
}

uint32_t Tq237LayoutKey(const Tq237Status &status) {
    const Tq237Model &model = status.Model();
    // FNV-1a over the change word, the channel set and the valid flag.
    uint32_t key = 2166136261u;
    // The 32-bit product is meant to wrap. The result depends on the order of the bytes, and as a
    // hash it can in rare cases be equal for different layouts.
    auto mix = [&key](uint8_t byte) { key = (key ^ byte) * 16777619u; };
    mix(status.Byte(model.change_word));
    mix(status.Byte(model.change_word + 1));
    for (size_t k = 0; k < model.channel_set_size; k++) mix(status.Byte(model.channel_set + k));
    // Mixed in last, the flag always changes the key when the other bytes are the same.
    mix(status.IsValid() ? 1 : 0);
    return key;
}

// Fills the cell in stages and returns early. A channel out of range gives an empty cell, while
// one of unknown kind still has its name and alarm flags.
ValueChannelCell Tq237ChannelValue(const Tq237Status &status, int channel) {
    ValueChannelCell cell;
    const Tq237Model &model = status.Model();
    if (channel < 0 || channel >= model.channels) return cell;
    cell.name = status.GetChannelName(channel, false, false, true, false);
    cell.low_alarm = status.Field(model.low_alarm, channel) != 0;
    cell.high_alarm = status.Field(model.high_alarm, channel) != 0;
    cell.error_alarm = status.Field(model.error, channel) != 0;
    bool alternate = false;
    const ChannelKind *kind = model.channel_kind(status, channel, &alternate);
    // A quantity the tables do not know shows nothing.
    if (kind == nullptr) return cell;
    const auto raw = static_cast<int32_t>(status.Field(model.value, channel));
    // The flag does not stop the work: number, text and limits are filled in as well, so a reader
    // of the cell must look at no_value first.
    cell.no_value = status.Field(model.invalid, channel) != 0;
    // The number keeps the full resolution even where the text below is rounded.
    cell.number = raw / static_cast<double>(power_of_ten(kind->decimals));
    // Adding or subtracting 5 before the truncating division rounds halves away from zero: with
    // two decimals 2346 becomes 235, shown as 23.5, and -2346 becomes -235. The 64-bit sum cannot
    // overflow near the ends of int32_t.
    if (kind->descriptor_alt != nullptr && !alternate) {
        // Hundredths shown as tenths outside the high resolution.
        const int32_t tenths = static_cast<int32_t>(raw >= 0 ? (int64_t{raw} + 5) / 10 : (int64_t{raw} - 5) / 10);
        cell.text = unit_value(tenths, kind->decimals - 1, *kind);
    } else {
        cell.text = unit_value(raw, kind->decimals, *kind);
    }
    // Must come before add_limits, which replaces these bounds only if both alarm sides exist.
    cell.min = kind->gauge_min;
    cell.max = kind->gauge_max;
    add_limits(status, channel, *kind, cell);
    return cell;
}

ValueRowCell Tq237StatusRow(const Tq237Status &status, uint32_t id) {
    ValueRowCell row;
    const Tq237Model &model = status.Model();
    switch (id) {
    case 49: row.text = status.Session(); break;
    case 50: row.text = date_minutes(status.DeviceClock()); break;
    case 52:
        status.GetStatusMessages(row.text);
        row.alarm = !row.text.empty();
        break;
    case 53: row.text = status.GetLogRangeText(); break;
    case 54: row.text = status.GetMemoryStateText(); break;
    case 55: row.text = wxString::Format(LoadString(model.serial_text), unsigned{status.SerialNumber()}); break;
    case 111:
        row.text = status.GetMemoryText();
        row.number = status.Records() / 10;
        break;
    case 112: {
        const unsigned charge = status.U16(model.battery_charge);
        row.text = wxString::Format("%u%%", charge);
        row.number = charge;
        break;
    }
    default:
        // With three inputs this covers 108 to 110, just below the pie row 111. A model without
        // inputs has an empty range, and these ids end up without a value.
        if (id >= 108 && id < 108 + static_cast<uint32_t>(model.inputs)) {
            bool fault = false;
            row.text = Tq423InputStateText(status, static_cast<int>(id - 108), &fault);
            row.alarm = fault;
        } else {
            row.no_value = true;
        }
        break;
    }
    return row;
}

ValueGraphSpan Tq237GraphTimeSpan(const Tq237Status &status, int64_t now) {
    return LogGraphSpan(status.FirstTime(), status.LastTime(), now);
}

std::vector<ValueGraphSeries> Tq237GraphPlan(const Tq237Status &status, const std::function<bool(uint32_t)> &taken) {
    std::vector<ValueGraphSeries> plan;
    const Tq237Model &model = status.Model();
    // The hub's series carry their input; a TQ-237 temperature may be in
    // the log under its high-resolution name, its plain name or both.
    const bool with_input = model.inputs > 0;
    for (int ch = 0; ch < model.channels; ch++) {
        if (!taken(59 + static_cast<uint32_t>(ch))) continue;
        const wxString plain = status.GetChannelName(ch, true, false, with_input, false);
        if (!with_input) {
            // The last argument asks for the high-resolution name. It gets its own series, ahead
            // of the plain one, only if the names differ; otherwise the same name would be planned
            // twice.
            const wxString hi = status.GetChannelName(ch, true, false, false, true);
            if (hi != plain) plan.push_back({ch, 0, hi});
        }
        plan.push_back({ch, 0, plain, !with_input});
    }
    return plan;
}
