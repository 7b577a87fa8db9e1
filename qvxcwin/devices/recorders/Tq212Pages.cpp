/*
 * Describes to the shared sheet code what the TQ-212 window shows on its tree page and its values
 * page. The tables hold functions that turn a status copy into texts, cells and graph series, and
 * k_tq212_sheet joins the tables at the end. copy_status is the way in from a device, and
 * graph_log leads to its live log. The control ids in Tq212RowCell, Tq212GraphPlan and
 * k_tq212_page depend on each other and have to change together.
 */
#include "qvxcwin/devices/recorders/Tq212Pages.h"

#include <array>

#include "common/cstr.h"
#include "qvxcwin/controls/TextFormat.h"
#include "qvxcwin/devices/recorders/CDeviceTQ212.h"
#include "qvxcwin/devices/recorders/RecorderIds.h"
#include "qvxcwin/devices/recorders/Tq212LogReadout.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/StringTable.h"

namespace {

using S = Tq212Status;
using V = TreeValue;
using C = TreeCaption;

// Indexed by channel, T at 0 and RH at 1. The descriptors are the same texts that
// Tq212LogReadout.cpp gives these two series.
constexpr std::array k_kinds{
    ChannelKind{.name = 461, .short_name = "T", .name_group = 1, .descriptor = "x3.1|\xB0" "C|888.8|6|4|fe70|0352|7fff|7",
                .decimals = 1, .unit = 1, .thresholds = true},
    ChannelKind{.name = 462, .short_name = "RH", .name_group = 2, .descriptor = "w3.1|%|888.8|5|4|0000|03e8|7fff|7",
                .decimals = 1, .unit = 4, .gauge_min = 0, .gauge_max = 100, .gauge_clamp = true, .thresholds = true},
};

// Any number but 1 falls back to T, so the array is not indexed outside its bounds.
const ChannelKind &kind_of(int channel) { return k_kinds[channel == 1 ? 1 : 0]; }

wxString value_text(int channel, int16_t raw) { return KindValueText(kind_of(channel), raw); }

// A measurement error counts as an alarm too, so the tree shows the value in red even when neither
// threshold is crossed.
bool channel_alarm(const S &s, int ch) { return s.IsBelowLow(ch) || s.IsAboveHigh(ch) || s.HasMeasurementError(ch); }

// ---- The tree page ----

constexpr auto Text = TreeText;
constexpr auto Int = TreeInt;
constexpr auto Fixed = TreeFixed;
constexpr auto OnOff = TreeOnOff;
constexpr auto DateTime = TreeDateTime;
constexpr auto OneLine = TreeOneLine;

bool Present(const S &s, int ch) { return s.IsChannelPresent(ch); }
uint16_t Options(const S &s) { return s.SettingsFlags(); }

// The leading number is the depth in the tree, so a row belongs to the nearest shallower row above
// it, and moving a row can change its group. Group rows have no value function. Rows about
// channels name Present as their condition and use the channel number, which the other rows
// ignore.
const TreeRowDef<S> k_tree_rows[] = {
    {0, C::kParam, 459, [](const S &s, int) {
         V v = Text(OneLine(s.DeviceName()));
         v.image = s.HasThresholdAlarm() ? 2 : 1;
         return v;
     }},
    {0, C::kParam, 460, [](const S &s, int) { return Text(OneLine(s.Description())); }},
    {0, C::kParam, 28, [](const S &s, int) { return Int(s.SerialNumber()); }},
    {0, C::kChannel, 0, [](const S &s, int ch) {
         V v = Text(value_text(ch, s.Value(ch)));
         v.red = channel_alarm(s, ch);
         return v;
     }, Present, false, nullptr, false},
    {0, C::kParam, 58, [](const S &s, int) { return Fixed(s.Battery(), 2, "V"); }},
    {0, C::kParam, 29, [](const S &s, int) { return DateTime(s.DeviceClock()); }},
    {0, C::kParam, 457, [](const S &s, int) { return DateTime(s.CalibrationTime()); }},
    {0, C::kParam, 411, [](const S &s, int) { return Text(s.GetStartText()); }},
    {0, C::kParam, 410, [](const S &s, int) { return Text(s.GetPlannedEndText()); }},
    {0, C::kParam, 388, [](const S &s, int) {
         V v = Text(OneLine(s.GetRemarksText()));
         v.red = !v.text.empty();
         return v;
     }},

    {0, C::kGroup, 30, nullptr, nullptr, false, nullptr, false},
    {1, C::kGroup, 32, nullptr, nullptr, false, nullptr, false},
    {2, C::kParam, 34, [](const S &s, int) { return Fixed(s.Interval(), 0, "min"); }},
    {2, C::kParam, 67, [](const S &s, int) { return OnOff((Options(s) & 0x0002) != 0); }},
    {2, C::kParam, 69, [](const S &s, int) { return OnOff((Options(s) & 0x0001) != 0); }},
    {2, C::kParam, 72, [](const S &s, int) { return Int(s.StartDelay()); }},
    {2, C::kParam, 73, [](const S &s, int) { return Int(s.Settings().stop_count); }},
    {1, C::kGroup, 36, nullptr, nullptr, false, nullptr, false},
    {2, C::kParam, 458, [](const S &s, int) { return Text(s.GetLatchText()); }},
    {2, C::kChannelText, 40, [](const S &s, int ch) { return Text(value_text(ch, s.HighThreshold(ch))); }, Present,
     true},
    {2, C::kChannelText, 41, [](const S &s, int ch) { return Text(value_text(ch, s.LowThreshold(ch))); }, Present},

    {0, C::kGroup, 31, nullptr, nullptr, false, nullptr, false},
    {1, C::kGroup, kRecorderInfoGroup, nullptr, nullptr, false, nullptr, false},
    {2, C::kParam, kRecorderDeviceType, [](const S &s, int) { return Text(wxString::Format("TQ-212 nr %u", unsigned{s.SerialNumber()})); }},
    {2, C::kParam, kRecorderFirmwareVersion, [](const S &s, int) {
         const uint8_t *v = s.Record().version_b;
         return Text(wxString::Format("%d.%d.%d", v[0], v[1], v[2]));
     }},
    {1, C::kGroup, kRecorderAlarmsGroup, nullptr, nullptr, false, nullptr, false},
    {2, C::kChannelText, 40, [](const S &s, int ch) { return OnOff(s.IsAboveHigh(ch)); }, Present, true},
    {2, C::kChannelText, 41, [](const S &s, int ch) { return OnOff(s.IsBelowLow(ch)); }, Present},
    {1, C::kGroup, 37, nullptr, nullptr, false, nullptr, false},
    {2, C::kParam, 44, [](const S &s, int) { return Int(s.IsMemoryErased() ? 1 : 0); }},
    {2, C::kParam, 45, [](const S &s, int) { return Int(s.IsMissionActive() ? 1 : 0); }},
    {2, C::kParam, 48, [](const S &s, int) { return Int(s.StateWord() & 0x1000); }},
};

// ---- The values page ----

std::optional<S> copy_status(CDeviceGeneric &device) {
    // Gives nothing for a device of another class and passes on an empty result of CopyStatus, so
    // callers have to check.
    auto *recorder = dynamic_cast<CDeviceTQ212 *>(&device);
    return recorder != nullptr ? recorder->CopyStatus() : std::nullopt;
}

std::shared_ptr<CLogData> graph_log(CDeviceGeneric &device) {
    auto *recorder = dynamic_cast<CDeviceTQ212 *>(&device);
    return recorder != nullptr ? recorder->Live().Shared() : nullptr;
}

}  // namespace

const KindTable k_tq212_kinds{k_kinds};

ValueChannelCell Tq212ChannelCell(const S &s, int ch) {
    // The channel number is tested before it reaches the status; an absent channel gives an empty
    // cell.
    if ((ch != 0 && ch != 1) || !s.IsChannelPresent(ch)) return {};
    const int16_t raw = s.Value(ch);
    // Both thresholds are passed as switched on, and whether one is crossed is asked of the status
    // instead of being worked out from raw here.
    ValueChannelCell cell = KindChannelCell(kind_of(ch), S::GetChannelName(ch, false, false),
                                            {.raw = raw,
                                             .low = s.LowThreshold(ch),
                                             .high = s.HighThreshold(ch),
                                             .low_on = true,
                                             .high_on = true,
                                             .low_now = s.IsBelowLow(ch),
                                             .high_now = s.IsAboveHigh(ch)});
    // Comes after KindChannelCell because it replaces the text made there. It applies to T only;
    // RH keeps its text.
    if (const wxString out_of_range = Tq212OutOfRangeText(raw); ch == 0 && !out_of_range.empty()) {
        cell.text = out_of_range;
        cell.no_value = true;
    }
    return cell;
}

ValueRowCell Tq212RowCell(const S &s, uint32_t id) {
    ValueRowCell row;
    switch (id) {
    case 49: row.text = s.Description(); break;
    case 50: FormatDateTime(row.text, s.DeviceClock(), true); break;
    case 51:
        row.text = s.GetMemoryUsageText();
        // LogFill counts in tenths, so 425 gives 42.5 for the pie. A negative log word leaves the
        // number unset, while the text is filled either way.
        if (s.LogWord() >= 0) row.number = s.LogFill() / 10.0;
        break;
    case 52:
        row.text = s.GetRemarksText();
        row.alarm = !row.text.empty();
        break;
    case 53:
        // With a log word of 0, row 51 still gets its number but this row stays empty.
        if (s.LogWord() >= 1) row.text = s.GetFirstRecordTimeText() + " - " + s.GetLastRecordTimeText();
        break;
    case 54: row.text = s.GetStartText(); break;
    case 55: row.text = wxString::Format("TQ-212 nr %u", unsigned{s.SerialNumber()}); break;
    case 56:
        if (s.IsMissionActive())
            row.text = s.GetIntervalText() + ", " + s.GetWhenFullText();
        break;
    case 58: row.text = s.GetPlannedEndText(); break;
    case 107: row.text = s.DeviceName(); break;
    // Marks an id that has no case, which tells it apart from a known row whose text is empty,
    // such as 56 with no mission active.
    default: row.no_value = true; break;
    }
    return row;
}

ValueGraphSpan Tq212GraphSpan(const S &s, int64_t now) {
    return LogGraphSpan(s.FirstRecordTime(), s.LastRecordTime(), now);
}

// Window 59 + ch asks for the curve and 83 + ch for its two threshold lines: 59 and 83 belong to
// T, 60 and 84 to RH. Lines follow only their own curve, so with 83 taken but not 59, T adds
// nothing. The status is not used; whether a channel is there is left to taken.
std::vector<ValueGraphSeries> Tq212GraphPlan(const S &, const std::function<bool(uint32_t)> &taken) {
    std::vector<ValueGraphSeries> plan;
    for (int ch = 0; ch < k_tq212_channels; ch++) {
        const auto c = static_cast<uint32_t>(ch);
        if (!taken(59 + c)) continue;
        plan.push_back({ch, 0, S::GetChannelName(ch, true, false)});
        if (!taken(83 + c)) continue;
        plan.push_back({ch, 1, S::GetChannelEventText(ch, true, false, false)});
        plan.push_back({ch, 1, S::GetChannelEventText(ch, false, true, false)});
    }
    return plan;
}

// The graph range 59 to 66 and the rows from 25 have eight places each, while channels sets how
// many this device uses. 59 and 83 are the bases Tq212GraphPlan adds the channel to, and 51 is the
// row for which Tq212RowCell sets a number.
const ValuePageTable k_tq212_page{.graph_first = 59,
                                  .graph_last = 66,
                                  .gauge_first = 1,
                                  .row_first = 25,
                                  .lines_first = 83,
                                  .channels = k_tq212_channels,
                                  .channel_rows = 8,
                                  .pie_rows = {51}};

// layout_key puts the humidity flag in bit 16: serial 1234 gives 0x04D2 without the channel and
// 0x104D2 with it, so switching the channel changes the key of the same device. graph_key is the
// time of the last record, so it stays equal until that time changes.
const StatusValuesTable<Tq212Status> k_tq212_values{
    .copy = copy_status,
    // Another device on the path, or the humidity channel switched.
    .layout_key = [](const S &s) -> uint32_t { return s.SerialNumber() | (s.HasHumidity() ? 0x10000u : 0u); },
    .has_channel = [](const S &s, int ch) { return s.IsChannelPresent(ch); },
    .channel = Tq212ChannelCell,
    .row = Tq212RowCell,
    .graph_log = graph_log,
    .graph_key = [](const S &s) -> int64_t { return s.LastRecordTime(); },
    .graph_span = Tq212GraphSpan,
    .graph_plan = Tq212GraphPlan,
    // The progress of the server's copy of the log memory.
    .note = [](const S &s) { return s.GetReadProgressText(); },
};

// lower_first is handed through from the tree, where the channel cells pass a fixed false.
const StatusTreeTable<Tq212Status> k_tq212_tree{
    .rows = k_tree_rows,
    .channels = k_tq212_channels,
    .channel_name = [](const S &, int ch, bool lower_first) { return S::GetChannelName(ch, false, lower_first); },
};

// Stands last because it is built from the three tables above, which have to be initialized first.
const SheetWindow<Tq212Status> k_tq212_sheet{
    .values = k_tq212_values, .page = k_tq212_page, .tree = k_tq212_tree, .copy = copy_status};
