#include "qvxcwin/devices/meters/MeterViews.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "qvxcwin/app/DocTemplates.h"
#include "qvxcwin/controls/CStaticTextDisplay.h"
#include "qvxcwin/controls/TextFormat.h"
#include "qvxcwin/devices/meters/CDeviceMeter.h"
#include "qvxcwin/devices/meters/MeterModels.h"
#include "qvxcwin/res/StringTable.h"

namespace {

const wxString k_celsius = wxString::FromUTF8("°C");
const wxString k_percent = "%";
const MeterRowFormat k_humidity{.scale = MeterScale::kTenths, .threshold_scale = MeterScale::kTenths,
                                .unit = k_percent};

// The cell of an id, made once: later steps of a refresh change it.
FormCell &cell_of(std::vector<FormCell> &cells, int id) {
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

void set_text(std::vector<FormCell> &cells, int id, const wxString &text, bool alarm = false) {
    FormCell &c = cell_of(cells, id);
    c.text = text;
    c.keep_text = false;
    c.enabled = true;
    c.alarm = alarm;
}

void disable(std::vector<FormCell> &cells, int id) {
    FormCell &c = cell_of(cells, id);
    c.text.clear();
    c.keep_text = false;
    c.enabled = false;
    c.alarm = false;
}

int32_t round_tenth(int32_t value) { return value >= 0 ? (value + 5) / 10 : (value - 5) / 10; }

}  // namespace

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
    case MeterScale::kHundredthsTruncated:
        // Integer division drops the digit toward zero before the sign is taken.
        text = FixedPointText(prefix, value / 10, unit, false, false);
        break;
    }
    if (unit.empty() && text.EndsWith(" ")) text.RemoveLast();
    return text;
}

void AddMeterRow(std::vector<FormCell> &cells, const MeterRowIds &ids, const MeterRowValues &row, bool alarms_active,
                 const MeterRowFormat &f) {
    const int others[] = {ids.low, ids.high, ids.min, ids.max, ids.average};
    if (!row.shown) {
        enable(cells, ids.caption, false);
        disable(cells, ids.value);
        for (int id : others)
            if (id != 0) disable(cells, id);
        return;
    }
    auto text = [&f](int32_t value, MeterScale scale) { return MeterValueText(value, scale, f.unit, f.leading_blank); };
    enable(cells, ids.caption, true);
    set_text(cells, ids.value, text(row.value, f.scale), row.error);
    const std::pair<int, int32_t> statistics[] = {{ids.min, row.min}, {ids.max, row.max}, {ids.average, row.average}};
    for (const auto &[id, value] : statistics)
        if (id != 0) set_text(cells, id, text(value, f.scale), row.error);
    if (ids.low == 0) return;
    if (!alarms_active) {
        disable(cells, ids.low);
        disable(cells, ids.high);
        return;
    }
    const bool low = row.low_alarm >= 0 ? row.low_alarm != 0 : row.value < row.low;
    const bool high = row.high_alarm >= 0 ? row.high_alarm != 0 : row.value > row.high;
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

bool MeterShowsData(const MeterViewState &state, bool charging) {
    return state.communicating && !state.incompatible && !charging && !state.pending;
}

std::vector<FormCell> MeterFrameCells(const MeterFrameIds &ids, const MeterFrameValues &v,
                                      const MeterViewState &state) {
    std::vector<FormCell> cells;
    const bool trusted = state.communicating && !state.incompatible;
    for (int id : ids.top) enable(cells, id, trusted);
    enable(cells, k_meter_mode_button, state.communicating && !state.pending);

    if (!MeterShowsData(state, v.charging)) {
        if (state.incompatible) cell_of(cells, k_form_message).text = LoadString(ids.version_message);
        for (int id : ids.displays) disable(cells, id);
        cell_of(cells, ids.memory_unit) = {.id = ids.memory_unit, .text = k_percent, .enabled = false};
        const bool charging = state.communicating && v.charging;
        cell_of(cells, k_meter_mode_text) = {.id = k_meter_mode_text, .text = LoadString(charging ? 25 : 26),
                                             .enabled = state.communicating, .bold = charging ? 1 : 0};
        return cells;
    }

    wxString warning;
    for (const MeterWarning &w : v.warnings)
        if (w.set) warning << LoadString(w.text) << ' ';
    cell_of(cells, k_form_alert).text = warning;

    // The caption keeps its text while no data are shown.
    cell_of(cells, k_meter_clock_caption).text =
        wxString::Format(v.time_offset > 0 ? "Czas (+%d s)" : "Czas (%d s)", static_cast<int>(v.time_offset));
    const wxString blank = ids.leading_blank ? " " : "";
    wxString time;
    FormatDateTimeMinutes(time, v.device_time);
    set_text(cells, ids.date_time, blank + time + " ", v.err_clock);
    FormatDateTimeMinutes(time, v.reset_time);
    set_text(cells, ids.reset_time, blank + time + " ", v.err_clock);

    set_text(cells, ids.state, LoadString(v.logging ? 1168 : 1166));
    cell_of(cells, ids.state).colour = v.logging ? wxColour(0, 128, 0) : wxColour(255, 0, 0);

    for (int id : ids.status_captions) enable(cells, id, true);
    cell_of(cells, ids.memory_unit) = {.id = ids.memory_unit, .text = k_percent};
    // A point whatever the separator option says.
    set_text(cells, ids.memory_fill, blank + wxString::Format("%.01f", v.memory_fill / 10.0));
    set_text(cells, ids.interval,
             blank + (v.interval < 60 ? wxString::Format("%u s", unsigned{v.interval})
                                      : wxString::Format("%d min %02d s", v.interval / 60, v.interval % 60)));
    set_text(cells, ids.overwrite, blank + LoadString(v.overwrite ? ids.overwrite_on : ids.overwrite_off));
    set_text(cells, ids.group, blank + wxString::Format("%u", unsigned{v.group}));

    cell_of(cells, k_meter_mode_text) = {.id = k_meter_mode_text, .text = LoadString(27), .bold = 0};
    return cells;
}

// ---- TQ-231 ----

namespace {

constexpr int k_tq231_top[] = {2397, 2416, 2425, 2393, 2396, 2432};
constexpr int k_tq231_displays[] = {2397, 2416, 2425, 2393, 2396, 2432, 2402, 2414, 2410, 2412, 2399, 2400, 2401,
                                    2418, 2420, 2422, 2388, 2391, 2392, 2419, 2421, 2394, 2406, 2407, 2427, 2428, 2429};
constexpr int k_tq231_status_captions[] = {2403, 2415, 2411, 2413};
constexpr MeterFrameIds k_tq231_frame{.top = k_tq231_top, .displays = k_tq231_displays, .state = 2393,
                                      .date_time = 2396, .reset_time = 2432, .memory_fill = 2402,
                                      .memory_unit = 2404, .interval = 2414, .overwrite = 2410, .group = 2412,
                                      .status_captions = k_tq231_status_captions, .overwrite_on = 323,
                                      .overwrite_off = 324, .version_message = 1888};

// The probe line; answers whether the probe is one the panel cannot take.
bool tq231_probe(std::vector<FormCell> &cells, const tq231_status_t &s) {
    const tq231_probe_settings_t &p = s.body.probe;
    const char panel = s.version.variant;
    const wxString date = wxString::Format("%04d-%02d", int{p.year}, int{p.month});
    if (Tq231MeterStatus(s).probe_connected && p.present != 0) {
        const bool wrong = (panel == 'C' || panel == 'D') && p.version >= 2 && p.version <= 4;
        wxString text = "---";
        if (wrong)
            text = wxString::FromUTF8("Niewłaściwa sonda");
        else if (p.version >= 1 && p.version <= 4)
            text = wxString::Format("TQ-23%d nr %u", p.version + 1, unsigned{p.serial});
        set_text(cells, 2416, text);
        set_text(cells, 2425, date);
        return wrong;
    }
    set_text(cells, 2416, panel == 'A' ? "Sonda wbudowana" : "Brak sondy");
    if (panel == 'A')
        set_text(cells, 2425, wxString::Format("%04d-%02d", int{s.date.year}, int{s.date.month}));
    else
        disable(cells, 2425);
    return false;
}

// The status's temperatures in hundredths: new firmware reports thousandths.
int32_t tq231_hundredths(const tq231_status_t &s, int32_t raw) {
    return Tq231OldFirmware(Tq231MeterStatus(s)) ? raw : round_tenth(raw);
}

}  // namespace

std::vector<FormCell> Tq231ViewCells(const tq231_status_t &s, const MeterViewState &state) {
    const tq231_status_body_t &b = s.body;
    const tq231_values_t &v = b.values;
    const MeterWarning warnings[] = {{b.flags[0] != 0, 254}, {b.flags[1] != 0, 255}, {b.flags[2] != 0, 256},
                                     {b.flags[3] != 0, 257}, {b.flags[4] != 0, 258}, {b.flags[5] != 0, 259}};
    const MeterFrameValues frame{.warnings = warnings, .time_offset = -b.clock.difference,
                                 .device_time = b.clock.time, .reset_time = v.reset_time,
                                 .err_clock = b.flags[5] != 0, .logging = b.log_settings.logging_on != 0,
                                 .overwrite = b.log_settings.overwrite != 0, .memory_fill = b.log_settings.memory_fill,
                                 .interval = b.log_settings.interval, .group = b.log_settings.group,
                                 .charging = s.panel_mode.on != 0};
    std::vector<FormCell> cells = MeterFrameCells(k_tq231_frame, frame, state);
    if (!MeterShowsData(state, frame.charging)) return cells;

    const bool wrong = tq231_probe(cells, s);
    set_text(cells, 2397, wxString::Format(s.version.precision != 0 ? "TQ-231%cP %d.%d nr %d" : "TQ-231%c %d.%d nr %d",
                                           s.version.variant, int{s.version.major}, int{s.version.minor},
                                           int{b.serial}));

    const MeterScale scale =
        Tq231MeterStatus(s).high_resolution ? MeterScale::kHundredths : MeterScale::kHundredthsTruncated;
    const tq231_alarms_t &a = b.alarms;
    auto t = [&s](int32_t raw) { return tq231_hundredths(s, raw); };
    const MeterRowFormat celsius{.scale = scale, .threshold_scale = scale, .unit = k_celsius};
    auto add = [&](const MeterRowIds &ids, bool shown, bool error, int32_t value, int32_t low, int32_t high) {
        // Thresholds compare with the values as the meter stores them.
        const MeterRowValues r{.shown = shown && !wrong, .error = error, .value = t(value), .low = t(low),
                               .high = t(high), .low_alarm = value < low, .high_alarm = value > high};
        AddMeterRow(cells, ids, r, a.active != 0, celsius);
    };
    const bool t2_shown = v.second_probe != 0;
    add({2408, 2399, 2400, 2401}, v.t2_present1 != 0, v.t1_invalid != 0, v.t1, a.t1_lower, a.t1_upper);
    add({2405, 2388, 2391, 2392}, t2_shown, v.t2_invalid != 0, v.t2, a.t2_lower, a.t2_upper);
    add({2409, 2394, 2406, 2407}, t2_shown, v.t1_invalid != 0 || v.t2_invalid != 0, v.t1_t2, a.t1_t2_lower,
        a.t1_t2_upper);
    // Humidity is in tenths already.
    {
        MeterRowValues r{.shown = v.rh_read != 0 && !wrong, .error = v.humidity_invalid != 0, .value = v.rh,
                         .low = a.rh_lower, .high = a.rh_upper};
        AddMeterRow(cells, {2430, 2427, 2428, 2429}, r, a.active != 0, k_humidity);
    }
    auto stat = [&](int id, bool shown, bool error, int32_t value) {
        AddMeterStatistic(cells, id, shown && !wrong, error, t(value), scale, k_celsius);
    };
    stat(2422, v.t2_present2 != 0, v.t1_invalid != 0, v.t1_mean);
    stat(2418, v.t2_present3 != 0, v.t1_invalid != 0, v.t1_min);
    stat(2420, v.t2_present4 != 0, v.t1_invalid != 0, v.t1_max);
    stat(2419, v.humidity_kind1 != 0, v.t2_invalid != 0, v.t2_min);
    stat(2421, v.humidity_kind2 != 0, v.t2_invalid != 0, v.t2_max);
    return cells;
}

// ---- TQ-241 ----

namespace {

constexpr int k_tq241_top[] = {2480, 2482, 2465, 2466, 2470};
constexpr int k_tq241_displays[] = {2480, 2482, 2465, 2466, 2470, 2484, 2467, 2468, 2469, 2449, 2450, 2451,
                                    2452, 2453, 2454, 2444, 2445, 2446, 2447, 2448, 2455, 2456, 2457, 2458,
                                    2459, 2460, 2485, 2486, 2491, 2487, 2488, 2489, 2495};
constexpr int k_tq241_status_captions[] = {2475, 2472, 2473, 2474};
constexpr MeterFrameIds k_tq241_frame{.top = k_tq241_top, .displays = k_tq241_displays, .state = 2465,
                                      .date_time = 2466, .reset_time = 2470, .memory_fill = 2484,
                                      .memory_unit = 2471, .interval = 2467, .overwrite = 2468, .group = 2469,
                                      .status_captions = k_tq241_status_captions, .overwrite_on = 325,
                                      .overwrite_off = 326, .version_message = 1913};

}  // namespace

std::vector<FormCell> Tq241ViewCells(const tq241_status_t &s, const MeterViewState &state) {
    const tq241_status_body_t &b = s.body;
    const tq241_values_t &v = b.values;
    const MeterWarning warnings[] = {{b.flags[TQ241_MEMORY_ERROR] != 0, 254},
                                     {b.flags[TQ241_CIRCUIT_ERROR] != 0, 255},
                                     {b.flags[TQ241_LOW_VOLTAGE] != 0, 256},
                                     {b.flags[TQ241_CALIBRATION_ERROR] != 0, 257},
                                     {b.flags[TQ241_CLOCK_ERROR] != 0, 259}};
    const MeterFrameValues frame{.warnings = warnings, .time_offset = -b.clock.difference,
                                 .device_time = b.clock.time, .reset_time = v.reset_time,
                                 .err_clock = b.flags[TQ241_CLOCK_ERROR] != 0,
                                 .logging = b.log_settings.logging_on != 0,
                                 .overwrite = b.log_settings.overwrite != 0, .memory_fill = b.log_settings.memory_fill,
                                 .interval = b.log_settings.interval, .group = b.log_settings.group,
                                 .charging = s.panel_mode.on != 0};
    std::vector<FormCell> cells = MeterFrameCells(k_tq241_frame, frame, state);
    if (!MeterShowsData(state, frame.charging)) return cells;

    const char panel = s.version.variant;
    const bool external = b.flags[TQ241_PROBE_CONNECTED] != 0;
    set_text(cells, 2482, panel != 'P' ? "Sonda wbudowana" : external ? "Zewn. sonda TQ-242" : "Brak zewn. sondy");
    set_text(cells, 2480, wxString::Format("TQ-241%c %d.%d nr %d", panel, int{s.version.major},
                                           int{s.version.minor}, int{b.serial}));

    const MeterScale temp = b.resolution != 0 ? MeterScale::kHundredths : MeterScale::kHundredthsRounded;
    const MeterScale rounded = MeterScale::kHundredthsRounded;
    const tq241_alarms_t &a = b.alarms;
    const bool alarms = a.active != 0;
    const bool t1_error = v.t1_invalid != 0, t2_error = v.t2_invalid != 0, rh_error = v.rh_invalid != 0;
    const bool t2 = v.t2_present != 0, rh = v.rh_shown != 0;
    const MeterRowFormat celsius{.scale = temp, .threshold_scale = temp, .unit = k_celsius};
    const MeterRowFormat dew{.scale = rounded, .threshold_scale = rounded, .unit = k_celsius};
    AddMeterRow(cells, {2464, 2449, 2450, 2451}, {true, t1_error, v.t1, a.t1_lower, a.t1_upper}, alarms, celsius);
    AddMeterRow(cells, {2463, 2444, 2445, 2446}, {t2, t2_error, v.t2, a.t2_lower, a.t2_upper}, alarms, celsius);
    AddMeterRow(cells, {2462, 2455, 2456, 2457}, {t2, t1_error || t2_error, v.t1_t2, a.t1_t2_lower, a.t1_t2_upper},
                alarms, celsius);
    AddMeterRow(cells, {2461, 2458, 2459, 2460}, {rh, rh_error, v.rh, a.rh_lower, a.rh_upper}, alarms, k_humidity);
    AddMeterRow(cells, {2494, 2491}, {v.dew_point_shown != 0, v.dew_point_invalid != 0, v.dew_point}, alarms, dew);
    AddMeterRow(cells, {2490, 2487, 2488, 2489},
                {v.t2_dew_point_shown != 0, v.t2_dew_point_invalid != 0, v.t2_dew_point, a.t2_dew_point_lower,
                 a.t2_dew_point_upper},
                alarms, dew);
    AddMeterRow(cells, {2496, 2495}, {v.wet_bulb_shown != 0, v.wet_bulb_invalid != 0, v.wet_bulb}, alarms, dew);
    AddMeterStatistic(cells, 2454, true, t1_error, v.t1_mean, temp, k_celsius);
    AddMeterStatistic(cells, 2452, true, t1_error, v.t1_min, temp, k_celsius);
    AddMeterStatistic(cells, 2453, true, t1_error, v.t1_max, temp, k_celsius);
    AddMeterStatistic(cells, 2447, v.t2_min_shown != 0, t2_error, v.t2_min, temp, k_celsius);
    AddMeterStatistic(cells, 2448, v.t2_max_shown != 0, t2_error, v.t2_max, temp, k_celsius);
    AddMeterStatistic(cells, 2485, rh, rh_error, v.rh_min, MeterScale::kTenths, k_percent);
    AddMeterStatistic(cells, 2486, rh, rh_error, v.rh_max, MeterScale::kTenths, k_percent);
    return cells;
}

// ---- TQ-251 ----

namespace {

constexpr int k_tq251_top[] = {2517, 2519, 2520, 2566, 2535, 2494, 2499};
// The grid by channel: humidity, temperature, internal temperature, dew
// point, pressure, flow, wet bulb.
constexpr MeterRowIds k_tq251_rows[TQ251_CHANNELS] = {
    {2530, 2503, 2507, 2511, 2513, 2515, 2531}, {2533, 2500, 2504, 2508, 2512, 2514, 2516},
    {2555, 2552, 2553, 2554, 2556, 2557, 2558}, {2536, 2505, 2509, 2532, 2537, 2538, 2539},
    {2562, 2559, 2560, 2561, 2563, 2564, 2565}, {2548, 2545, 2546, 2547, 2549, 2550, 2551},
    {2541, 2506, 2510, 2540, 2542, 2543, 2544},
};
constexpr int k_tq251_displays[] = {
    2495, 2496, 2497, 2498, 2503, 2507, 2511, 2513, 2515, 2531, 2500, 2504, 2508, 2512, 2514, 2516, 2552,
    2553, 2554, 2556, 2557, 2558, 2505, 2509, 2532, 2537, 2538, 2539, 2559, 2560, 2561, 2563, 2564, 2565,
    2545, 2546, 2547, 2549, 2550, 2551, 2506, 2510, 2540, 2542, 2543, 2544, 2517, 2519, 2520, 2566, 2535,
    2494, 2499};
constexpr int k_tq251_status_captions[] = {2527, 2522, 2528, 2529};
constexpr MeterFrameIds k_tq251_frame{.top = k_tq251_top, .displays = k_tq251_displays, .state = 2535,
                                      .date_time = 2494, .reset_time = 2499, .memory_fill = 2495,
                                      .memory_unit = 2534, .interval = 2496, .overwrite = 2497, .group = 2498,
                                      .status_captions = k_tq251_status_captions, .overwrite_on = 331,
                                      .overwrite_off = 332, .version_message = 1916, .leading_blank = true};

// The probe lines; answers whether no channel can be trusted.
bool tq251_probe(std::vector<FormCell> &cells, const tq251_status_t &s) {
    const tq251_probe_t &p = s.body.probe;
    const tq251_flags_t &f = s.body.flags;
    if (p.present == 0 || f.probe_connected == 0) {
        set_text(cells, 2519, "Brak sondy");
        disable(cells, 2520);
        disable(cells, 2566);
        return false;
    }
    if (f.probe_type_valid == 0) {
        set_text(cells, 2519, wxString::FromUTF8("Niewłaściwa sonda"));
        disable(cells, 2520);
        disable(cells, 2566);
        return true;
    }
    const bool known = p.type >= 1 && p.type <= 4;
    set_text(cells, 2519, known ? wxString::Format("TQ-25%d nr %u", p.type + 1, unsigned{p.serial}) : "---");
    auto date = [](const tq251_date_t &d) { return wxString::Format("%04d-%02d", int{d.year}, int{d.month}); };
    set_text(cells, 2520, date(p.temperature_calibration));
    // Only the flow probes carry a flow calibration.
    if (p.type == 2 || p.type == 4)
        set_text(cells, 2566, date(p.flow_calibration));
    else
        disable(cells, 2566);
    return !known;
}

}  // namespace

std::vector<FormCell> Tq251ViewCells(const tq251_status_t &s, const MeterViewState &state) {
    const tq251_status_body_t &b = s.body;
    const tq251_flags_t &f = b.flags;
    const MeterWarning warnings[] = {{f.memory_error != 0, 254},           {f.pressure_sensor_error != 0, 277},
                                     {f.humidity_sensor_error != 0, 292},  {f.low_voltage != 0, 256},
                                     {f.panel_calibration_error != 0, 257}, {f.probe_calibration_error != 0, 258},
                                     {f.clock_error != 0, 259},            {f.probe_type_valid == 0, 293}};
    const MeterFrameValues frame{.warnings = warnings, .time_offset = -b.clock.difference,
                                 .device_time = b.clock.time, .reset_time = b.values.reset_time,
                                 .err_clock = f.clock_error != 0, .logging = b.log_settings.logging_on != 0,
                                 .overwrite = b.log_settings.overwrite != 0, .memory_fill = b.log_settings.memory_fill,
                                 .interval = b.log_settings.interval, .group = b.log_settings.group,
                                 .charging = s.panel_mode.on != 0};
    std::vector<FormCell> cells = MeterFrameCells(k_tq251_frame, frame, state);
    if (!MeterShowsData(state, frame.charging)) return cells;

    const bool wrong = tq251_probe(cells, s);
    set_text(cells, 2517, wxString::Format("TQ-251%c %d.%d nr %d", s.version.variant, int{s.version.major},
                                           int{s.version.minor}, int{b.serial}));

    const tq251_values_t &v = b.values;
    const tq251_alarms_t &a = b.alarms;
    // The units stand beside the rows; the temperature's thresholds are tenths.
    const MeterRowFormat tenths{.scale = MeterScale::kTenths, .threshold_scale = MeterScale::kTenths,
                                .leading_blank = true};
    const MeterRowFormat temperature{
        .scale = f.resolution_001 != 0 ? MeterScale::kHundredths : MeterScale::kHundredthsTruncated,
        .threshold_scale = MeterScale::kTenths, .leading_blank = true};
    const MeterRowFormat flow{.scale = MeterScale::kHundredths, .threshold_scale = MeterScale::kHundredths,
                              .leading_blank = true};
    for (size_t ch = 0; ch < TQ251_CHANNELS; ++ch) {
        const MeterRowValues row{.shown = v.present[ch] != 0 && !wrong, .error = v.error[ch] != 0,
                                 .value = v.current[ch], .low = a.low[ch], .high = a.high[ch], .min = v.min[ch],
                                 .max = v.max[ch], .average = v.average[ch], .low_alarm = a.low_triggered[ch] != 0,
                                 .high_alarm = a.high_triggered[ch] != 0};
        AddMeterRow(cells, k_tq251_rows[ch], row, a.active != 0, ch == 1 ? temperature : ch == 5 ? flow : tenths);
    }
    return cells;
}

// ---- The windows ----

namespace {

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
constexpr FormItem value(int id) { return display(id, 1898, 1899, 9); }
constexpr FormItem lower(int id) { return display(id, 1900, 1901, 9); }
constexpr FormItem upper(int id) { return display(id, 1914, 1915, 9); }

constexpr FormItem button(int id, const char *text) { return {.kind = K::kButton, .id = id, .text = text}; }

// The status group of every meter: two fields a line, so that the whole
// form fits the window.
struct StatusGroupIds {
    int group, date_time, state, memory_caption, memory, memory_unit, interval_caption, interval;
    int overwrite_caption, overwrite, group_caption, log_group, reset_time;
};
constexpr std::array<FormItem, 22> status_group(const StatusGroupIds &i) {
    return {group(i.group, "Status", 6),
            label("Data i czas:", k_meter_clock_caption), display(i.date_time, 1896, 1897, 20), space(),
            label("Aktualny stan:"), display(i.state, 1895, 0, 20), space(),
            label("Zapełnienie pamięci:", i.memory_caption), display(i.memory, 1902), label("%", i.memory_unit),
            label("Interwał rejestracji:", i.interval_caption), display(i.interval, 1904), space(),
            label("Nadpisywanie:", i.overwrite_caption), display(i.overwrite, 1903), space(),
            label("Grupa pomiaru:", i.group_caption), display(i.log_group, 1905), space(),
            label("Reset min/max/śr:", 1020), display(i.reset_time, 10, 0, 20), space()};
}

constexpr std::array<FormItem, 3> mode_group(int id) {
    return {group(id, "Tryb pracy panelu", 2),
            label("Obecny tryb połączenia: komunikacja z urządzeniem", k_meter_mode_text),
            button(k_meter_mode_button, "Zmień")};
}

// The pieces of a layout, one after another.
template <size_t... N>
constexpr std::array<FormItem, (N + ...)> join(const std::array<FormItem, N> &...parts) {
    std::array<FormItem, (N + ...)> out{};
    size_t n = 0;
    ((std::copy(parts.begin(), parts.end(), out.begin() + n), n += N), ...);
    return out;
}

constexpr auto k_tq231_layout = join(
    std::array{
        group(2389, "Rejestrator TQ-231", 2), label("Typ:"), display(2397, 1893, 0, 20),
        group(2424, "Sonda", 2, true), label("Typ:"), display(2416, 61204, 0, 20),
        label("Kalibracja:"), display(2425, 61205),
    },
    status_group({2398, 2396, 2393, 2403, 2402, 2404, 2415, 2414, 2411, 2410, 2413, 2412, 2432}),
    std::array{
        group(2395, "Pomiary", 7),
        space(), label("wynik"), label("alarm dolny"), label("alarm górny"), label("minimum"), label("maximum"),
        label("średnia"),
        label("Temperatura 1", 2408), value(2399), lower(2400), upper(2401), value(2418), value(2420), value(2422),
        label("Temperatura 2", 2405), value(2388), lower(2391), upper(2392), value(2419), value(2421), space(),
        label("Różnica T1-T2", 2409), value(2394), lower(2406), upper(2407), space(), space(), space(),
        label("Wilgotność", 2430), value(2427), lower(2428), upper(2429), space(), space(), space(),
    },
    mode_group(2426));

constexpr auto k_tq241_layout = join(
    std::array{
        group(2443, "Rejestrator TQ-241", 2), label("Typ:"), display(2480, 1893, 0, 20),
        group(2479, "Sonda", 2, true), label("Typ:"), display(2482, 61204, 0, 20),
    },
    status_group({2478, 2466, 2465, 2475, 2484, 2471, 2472, 2467, 2473, 2468, 2474, 2469, 2470}),
    std::array{
        group(2477, "Pomiary", 7),
        space(), label("wynik"), label("alarm dolny"), label("alarm górny"), label("minimum"), label("maximum"),
        label("średnia"),
        label("Temperatura 1", 2464), value(2449), lower(2450), upper(2451), value(2452), value(2453), value(2454),
        label("Temperatura 2", 2463), value(2444), lower(2445), upper(2446), value(2447), value(2448), space(),
        label("Różnica T1-T2", 2462), value(2455), lower(2456), upper(2457), space(), space(), space(),
        label("Wilgotność", 2461), value(2458), lower(2459), upper(2460), value(2485), value(2486), space(),
        label("T. punktu rosy", 2494), value(2491), space(), space(), space(), space(), space(),
        label("Różnica T2-Tpr", 2490), value(2487), lower(2488), upper(2489), space(), space(), space(),
        label("T. ter. mokrego", 2496), value(2495), space(), space(), space(), space(), space(),
    },
    mode_group(2476));

constexpr auto k_tq251_layout = join(
    std::array{
        group(2523, "Rejestrator TQ-251", 2), label("Typ:"), display(2517, 1893, 0, 20),
        group(2524, "Sonda", 2, true), label("Typ:"), display(2519, 61204, 0, 20),
        label("Kalibracja temperatury:"), display(2520, 61205), label("Kalibracja przepływu:"), display(2566, 61205),
    },
    status_group({2521, 2494, 2535, 2527, 2495, 2534, 2522, 2496, 2528, 2497, 2529, 2498, 2499}),
    std::array{
        group(2525, "Pomiary", 8),
        space(), label("wynik"), label("alarm dolny"), label("alarm górny"), label("minimum"), label("średnia"),
        label("maximum"), space(),
        label("Ciśnienie", 2562), value(2559), lower(2560), upper(2561), value(2563), value(2565), value(2564),
        label("hPa", 2573),
        label("Temp. wewnętrzna", 2555), value(2552), lower(2553), upper(2554), value(2556), value(2558), value(2557),
        label("°C", 2570),
        label("Temperatura", 2533), value(2500), lower(2504), upper(2508), value(2512), value(2516), value(2514),
        label("°C", 2568),
        label("Przepływ", 2548), value(2545), lower(2546), upper(2547), value(2549), value(2551), value(2550),
        label("m/s", 2569),
        label("Wilgotność", 2530), value(2503), lower(2507), upper(2511), value(2513), value(2531), value(2515),
        label("%", 2567),
        label("Temp. punktu rosy", 2536), value(2505), lower(2509), upper(2532), value(2537), value(2539), value(2538),
        label("°C", 2571),
        label("Termometr mokry", 2541), value(2506), lower(2510), upper(2540), value(2542), value(2544), value(2543),
        label("°C", 2572),
    },
    mode_group(2526));

// The refresh of a meter window: the status copied once, the panel-mode
// switch's sequence number taken while the switch is free.
template <typename T, int (*Marshal)(bbuf_t *, marshal_mode_t, T *),
          std::vector<FormCell> (*Cells)(const T &, const MeterViewState &)>
std::vector<FormCell> window_cells(CDeviceGeneric &device, bool communicating) {
    auto &meter = static_cast<CDeviceMeter &>(device);
    MeterViewState state{.communicating = communicating, .incompatible = device.IsVersionIncompatible()};
    const std::optional<T> status = meter.CopyStatusAs(Marshal);
    state.pending = meter.IsPanelModePending();
    if (!status) state.communicating = false;
    if (state.communicating && !state.pending) meter.m_modeSequence = status->panel_mode.counter;
    return Cells(status ? *status : T{}, state);
}

// "Zmień": the panel to the other mode; the button waits for the next
// refresh, which frees it once the meter reports the change.
bool change_panel_mode(CDeviceGeneric &device, int) {
    auto &meter = static_cast<CDeviceMeter &>(device);
    if (const std::optional<MeterStatus> status = meter.Status()) meter.SetPanelMode(!status->charging_mode);
    return false;
}

}  // namespace

const FormWindow k_tq231_view{.layout = k_tq231_layout,
                              .cells = window_cells<tq231_status_t, marshal_tq231_status, Tq231ViewCells>,
                              .caption = 5198, .click = change_panel_mode};
const FormWindow k_tq241_view{.layout = k_tq241_layout,
                              .cells = window_cells<tq241_status_t, marshal_tq241_status, Tq241ViewCells>,
                              .caption = 5199, .click = change_panel_mode};
const FormWindow k_tq251_view{.layout = k_tq251_layout,
                              .cells = window_cells<tq251_status_t, marshal_tq251_status, Tq251ViewCells>,
                              .caption = 5200, .click = change_panel_mode};

namespace {

const struct MeterViewFactories {
    MeterViewFactories() {
        SetViewFactories("CViewTQ231Data", nullptr, MakeFormView<k_tq231_view>);
        SetViewFactories("CViewTQ241Data", nullptr, MakeFormView<k_tq241_view>);
        SetViewFactories("CViewTQ251Data", nullptr, MakeFormView<k_tq251_view>);
    }
} k_factories;

}  // namespace
