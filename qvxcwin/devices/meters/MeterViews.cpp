/*
 * Turns a meter's status values and link state into a list of form cells, each giving one
 * control's text, enabled state, alarm and similar marks. The frame function starts a fresh list
 * with the identity displays, the mode button and either the status group or the blanked no-data
 * form. Row and statistic functions then add measurements to that list, writing their numbers
 * through one formatter. All of them reach a cell by its id, so a later write to the same id
 * changes the earlier cell. Nothing is kept between refreshes here; the mode button's handler
 * alone acts on the device.
 */
#include "qvxcwin/devices/meters/MeterViews.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "qvxcwin/controls/CStaticTextDisplay.h"
#include "qvxcwin/controls/TextFormat.h"
#include "qvxcwin/devices/common/StatusColours.h"
#include "qvxcwin/devices/meters/MeterViewCells.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"

namespace meter_view {

// The cell of an id, made once: later steps of a refresh change it.
FormCell &cell_of(std::vector<FormCell> &cells, int id) {
    // The returned reference points into the vector, and a later push_back can move the elements.
    // Finish with one cell before asking for the next.
    auto it = std::find_if(cells.begin(), cells.end(), [id](const FormCell &c) { return c.id == id; });
    if (it != cells.end()) return *it;
    cells.push_back({.id = id});
    return cells.back();
}

// A control's enabled state alone, its text kept.
void enable(std::vector<FormCell> &cells, int id, bool enabled) {
    FormCell &c = cell_of(cells, id);
    c.enabled = enabled;
    c.keep_text = true;
}

// Clears the keep_text mark an earlier enable may have left on the same cell, and enables the
// control again after a disable.
void set_text(std::vector<FormCell> &cells, int id, const wxString &text, bool alarm) {
    FormCell &c = cell_of(cells, id);
    c.text = text;
    c.keep_text = false;
    c.enabled = true;
    c.alarm = alarm;
}

// Unlike enable with false, which greys a control and keeps its text, this also empties the text
// and drops the alarm.
void disable(std::vector<FormCell> &cells, int id) {
    FormCell &c = cell_of(cells, id);
    c.text.clear();
    c.keep_text = false;
    c.enabled = false;
    c.alarm = false;
}

// N_("Zmień"): the panel to the other mode; the button waits for the next
// refresh, which frees it once the meter reports the change.
bool change_panel_mode(CDeviceGeneric &device, int) {
    auto &meter = static_cast<CDeviceMeter &>(device);
    // The new mode is the opposite of the one last reported, so without a status there is nothing
    // to invert and no command goes out.
    if (const std::optional<MeterStatus> status = meter.Status()) meter.SetPanelMode(!status->charging_mode);
    return false;
}

}  // namespace meter_view

using namespace meter_view;

wxString MeterValueText(int32_t value, MeterScale scale, const wxString &unit, bool leading_blank) {
    const wxString prefix = leading_blank ? " " : "";
    wxString text;
    switch (scale) {
    case MeterScale::kTenths:
        text = FixedPointText(prefix, value, unit, false, false);
        break;
    case MeterScale::kHundredths:
        text = FixedPointText(prefix, value, unit, true, true);
        break;
    case MeterScale::kHundredthsRounded:
        text = FixedPointText(prefix, value, unit, true, false);
        break;
    // For example 1239 becomes 123 and is written with one decimal as 12 and 3 tenths, where the
    // rounded scale gives 12 and 4 tenths.
    case MeterScale::kHundredthsTruncated:
        // Integer division drops the digit toward zero before the sign is taken.
        text = FixedPointText(prefix, value / 10, unit, false, false);
        break;
    case MeterScale::kWhole:
        text = prefix + wxString::Format("%d", static_cast<int>(value));
        if (!unit.empty()) text << ' ' << unit;
        break;
    }
    // Without a unit the text must end in its last digit, as a row with trailing_blank adds its
    // own blank afterwards.
    if (unit.empty() && text.EndsWith(" ")) text.RemoveLast();
    return text;
}

void AddMeterRow(std::vector<FormCell> &cells, const MeterRowIds &ids, const MeterRowValues &row, bool alarms_active,
                 const MeterRowFormat &f) {
    const int others[] = {ids.low, ids.high, ids.min, ids.max, ids.average};
    if (ids.unit != 0) enable(cells, ids.unit, row.shown);
    // An absent row keeps its caption, greyed, but loses its numbers, so no old reading stays on
    // view.
    if (!row.shown) {
        enable(cells, ids.caption, false);
        disable(cells, ids.value);
        for (int id : others)
            if (id != 0) disable(cells, id);
        return;
    }
    auto text = [&f](int32_t value, MeterScale scale) {
        wxString t = MeterValueText(value, scale, f.unit, f.leading_blank);
        if (f.trailing_blank) t << ' ';
        return t;
    };
    enable(cells, ids.caption, true);
    set_text(cells, ids.value, text(row.value, f.scale), row.error);
    const std::pair<int, int32_t> statistics[] = {{ids.min, row.min}, {ids.max, row.max}, {ids.average, row.average}};
    for (const auto &[id, value] : statistics)
        if (id != 0) set_text(cells, id, text(value, f.scale), row.error);
    // The low id stands for both thresholds: a row has the pair or neither, as the high id is not
    // tested from here on.
    if (ids.low == 0) return;
    if (!alarms_active) {
        disable(cells, ids.low);
        disable(cells, ids.high);
        return;
    }
    // A flag of 0 or 1 overrides the comparison. With -1 the raw numbers are compared strictly:
    // against a high threshold of 250, 250 is quiet and 251 alarms. Value and thresholds must
    // therefore share one raw unit, even where their written scales differ.
    const bool low = row.low_alarm >= 0 ? row.low_alarm != 0 : row.value < row.low;
    const bool high = row.high_alarm >= 0 ? row.high_alarm != 0 : row.value > row.high;
    // In a fault the value itself carries the alarm, and the thresholds are still written but stay
    // quiet.
    set_text(cells, ids.low, text(row.low, f.threshold_scale), !row.error && low);
    set_text(cells, ids.high, text(row.high, f.threshold_scale), !row.error && high);
}

void AddMeterStatistic(std::vector<FormCell> &cells, int id, bool shown, bool error, int32_t value, MeterScale scale,
                       const wxString &unit) {
    if (shown)
        set_text(cells, id, MeterValueText(value, scale, unit), error);
    else
        disable(cells, id);
}

// The frame and the model's rows must pass the same charging flag, or measurements would be added
// to a blanked form.
bool MeterShowsData(const MeterViewState &state, bool charging) {
    return state.communicating && !state.incompatible && !charging && !state.pending;
}

std::vector<FormCell> MeterFrameCells(const MeterFrameIds &ids, const MeterFrameValues &v,
                                      const MeterViewState &state) {
    std::vector<FormCell> cells;
    // Charging and a pending mode change play no part here, so the identity displays stay enabled
    // while the measurements are blanked.
    const bool trusted = state.communicating && !state.incompatible;
    for (int id : ids.top) enable(cells, id, trusted);
    enable(cells, kMeterModeButton, state.communicating && !state.pending && !state.mode_blocked);

    if (!MeterShowsData(state, v.charging)) {
        if (state.incompatible) cell_of(cells, k_form_message).text = LoadString(ids.version_message);
        for (int id : ids.displays) disable(cells, id);
        // Comes after the loop, so the percent sign survives, greyed, even if the displays list
        // names this control too.
        cell_of(cells, ids.memory_unit) = {.id = ids.memory_unit, .text = k_percent, .enabled = false};
        // The charging flag counts only while the link is up; otherwise the mode text falls back
        // to the neutral one and is disabled.
        const bool charging = state.communicating && v.charging;
        cell_of(cells, kMeterModeText) = {.id = kMeterModeText,
                                          .text = LoadString(charging ? kMeterModeCharging : kMeterModeNone),
                                             .enabled = state.communicating, .bold = charging ? 1 : 0};
        return cells;
    }

    wxString warning;
    // Texts of the set flags are joined in list order, so the order of the warnings is the order
    // on screen.
    for (const MeterWarning &w : v.warnings)
        if (w.set) warning << LoadString(w.text) << ' ';
    cell_of(cells, k_form_alert).text = warning;

    // The caption keeps its text while no data are shown.
    cell_of(cells, kMeterClockCaption).text =
        wxString::Format(v.time_offset > 0 ? Tr("Czas (+%d s)") : Tr("Czas (%d s)"), static_cast<int>(v.time_offset));
    const wxString blank = ids.leading_blank ? " " : "";
    wxString time;
    FormatDateTimeMinutes(time, v.device_time);
    set_text(cells, ids.date_time, blank + time + " ", v.err_clock);
    // Statistics never reset keep a zero time: no value, not 1970.
    if (v.reset_time != 0) {
        FormatDateTimeMinutes(time, v.reset_time);
        set_text(cells, ids.reset_time, blank + time + " ", v.err_clock);
    } else {
        set_text(cells, ids.reset_time, wxString(), v.err_clock);
    }

    set_text(cells, ids.state, LoadString(v.logging ? kMeterRecordingOn : kMeterRecordingOff));
    // set_text leaves the colour alone, so it is put on the cell directly.
    cell_of(cells, ids.state).colour = v.logging ? k_green : k_red;

    for (int id : ids.status_captions) enable(cells, id, true);
    cell_of(cells, ids.memory_unit) = {.id = ids.memory_unit, .text = k_percent};
    // A point whatever the separator option says.
    set_text(cells, ids.memory_fill, blank + FormatFixedPoint(static_cast<int32_t>(v.memory_fill), 1, nullptr, 0));
    // 45 gives "45 s", 90 gives "1 min 30 s" and 3600 gives "60 min 00 s", as minutes are not
    // carried into hours.
    set_text(cells, ids.interval,
             blank + (v.interval < 60 ? wxString::Format("%u s", unsigned{v.interval})
                                      : wxString::Format("%d min %02d s", v.interval / 60, v.interval % 60)));
    set_text(cells, ids.overwrite, blank + LoadString(v.overwrite ? ids.overwrite_on : ids.overwrite_off));
    set_text(cells, ids.group, blank + wxString::Format("%u", unsigned{v.group}));

    // Bold is set to 0 explicitly, the counterpart of the 1 written while charging.
    cell_of(cells, kMeterModeText) = {.id = kMeterModeText, .text = LoadString(kMeterModePanel), .bold = 0};
    return cells;
}

