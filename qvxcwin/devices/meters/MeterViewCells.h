// What the meters' window files share: the steps that fill a refresh's
// cells, the pieces of the layouts and the refresh itself. The view files
// alone include it.
#pragma once

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <vector>

#include "qvxcwin/devices/meters/CDeviceMeter.h"
#include "qvxcwin/devices/meters/MeterViews.h"
#include "qvxcwin/res/Translation.h"

namespace meter_view {

// The frame's values that every meter's status carries alike.
template <typename Status, typename Body, typename Reset>
MeterFrameValues frame_values(const Status &s, const Body &b, Reset reset_time, bool err_clock,
                              std::span<const MeterWarning> warnings) {
    return {.warnings = warnings, .time_offset = -b.clock.difference, .device_time = b.clock.time,
            .reset_time = reset_time, .err_clock = err_clock, .logging = b.log_settings.logging_on != 0,
            .overwrite = b.log_settings.overwrite != 0, .memory_fill = b.log_settings.memory_fill,
            .interval = b.log_settings.interval, .group = b.log_settings.group, .charging = s.panel_mode.on != 0};
}

inline const wxString k_percent = "%";
inline const MeterRowFormat k_humidity{.scale = MeterScale::kTenths, .threshold_scale = MeterScale::kTenths,
                                       .unit = k_percent};

// The cell of an id, made once: later steps of a refresh change it.
FormCell &cell_of(std::vector<FormCell> &cells, int id);
// A control's enabled state alone, its text kept.
void enable(std::vector<FormCell> &cells, int id, bool enabled);
void set_text(std::vector<FormCell> &cells, int id, const wxString &text, bool alarm = false);
void disable(std::vector<FormCell> &cells, int id);

using K = FormItem::Kind;

constexpr FormItem group(int id, const char *text, int columns, bool beside = false) {
    return {.kind = K::kGroup, .id = id, .text = text, .columns = columns, .beside = beside};
}
constexpr FormItem label(const char *text, int id = wxID_ANY) { return {.kind = K::kLabel, .id = id, .text = text}; }
constexpr FormItem display(int id, unsigned tooltip, unsigned alarm_tooltip = 0, int width = 12) {
    return {.kind = K::kDisplay, .id = id, .width = width, .tooltip = tooltip, .alarm_tooltip = alarm_tooltip};
}
constexpr FormItem space() { return {.kind = K::kSpace}; }
// Value and statistic displays, lower and upper thresholds.
constexpr FormItem value(int id) { return display(id, kMeterValueTip, kMeterValueErrorTip, 9); }
constexpr FormItem lower(int id) { return display(id, kMeterLowTip, kMeterLowAlarmTip, 9); }
constexpr FormItem upper(int id) { return display(id, kMeterHighTip, kMeterHighAlarmTip, 9); }

constexpr FormItem button(int id, const char *text) { return {.kind = K::kButton, .id = id, .text = text}; }

// The status group of every meter: two fields a line, so that the whole
// form fits the window.
struct StatusGroupIds {
    int group, date_time, state, memory_caption, memory, memory_unit, interval_caption, interval;
    int overwrite_caption, overwrite, group_caption, log_group, reset_time;
};
constexpr std::array<FormItem, 22> status_group(const StatusGroupIds &i) {
    return {group(i.group, "Status", 6),
            label("Data i czas:", kMeterClockCaption), display(i.date_time, kMeterClockTip, kMeterClockErrorTip, 20),
            space(),
            label("Aktualny stan:"), display(i.state, kMeterStateTip, 0, 20), space(),
            label("Zapełnienie pamięci:", i.memory_caption), display(i.memory, kMeterMemoryTip),
            label("%", i.memory_unit),
            label("Interwał rejestracji:", i.interval_caption), display(i.interval, kMeterIntervalTip), space(),
            label(N_("Nadpisywanie:"), i.overwrite_caption), display(i.overwrite, kMeterOverwriteTip), space(),
            label("Grupa pomiaru:", i.group_caption), display(i.log_group, kMeterGroupTip), space(),
            label(N_("Reset min/max/śr:"), kMeterResetCaption), display(i.reset_time, kMeterResetTimeTip, 0, 20),
            space()};
}

constexpr std::array<FormItem, 3> mode_group(int id) {
    return {group(id, N_("Tryb pracy panelu"), 2),
            label(N_("Obecny tryb połączenia: komunikacja z urządzeniem"), kMeterModeText),
            button(kMeterModeButton, N_("Zmień"))};
}

// The pieces of a layout, one after another.
template <size_t... N>
constexpr std::array<FormItem, (N + ...)> join(const std::array<FormItem, N> &...parts) {
    std::array<FormItem, (N + ...)> out{};
    size_t n = 0;
    ((std::copy(parts.begin(), parts.end(), out.begin() + n), n += N), ...);
    return out;
}

// The refresh of a meter window: the status copied once, the panel-mode
// switch's sequence number taken while the switch is free.
// A panel reached over Bluetooth keeps its mode: the switch stays off.
template <typename T, int (*Marshal)(bbuf_t *, marshal_mode_t, T *),
          std::vector<FormCell> (*Cells)(const T &, const MeterViewState &), MeterStatus (*Shared)(const T &)>
std::vector<FormCell> window_cells(CDeviceGeneric &device, bool communicating) {
    auto &meter = static_cast<CDeviceMeter &>(device);
    MeterViewState state{.communicating = communicating, .incompatible = device.IsVersionIncompatible()};
    const std::optional<T> status = meter.CopyStatusAs(Marshal);
    state.pending = meter.IsPanelModePending();
    if (!status) state.communicating = false;
    state.mode_blocked = status && Shared(*status).mode_change_blocked;
    if (state.communicating && !state.pending && !state.mode_blocked) meter.m_modeSequence = status->panel_mode.counter;
    return Cells(status ? *status : T{}, state);
}

// N_("Zmień"): the panel to the other mode; the button waits for the next
// refresh, which frees it once the meter reports the change.
bool change_panel_mode(CDeviceGeneric &device, int);

}  // namespace meter_view
