#include "qvxcwin/devices/meters/MeterViews.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "qvxcwin/controls/CStaticTextDisplay.h"
#include "qvxcwin/controls/TextFormat.h"
#include "qvxcwin/devices/meters/CDeviceMeter.h"
#include "qvxcwin/devices/meters/MeterModels.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"

namespace {

// The frame's values that every meter's status carries alike.
template <typename Status, typename Body, typename Reset>
MeterFrameValues frame_values(const Status &s, const Body &b, Reset reset_time, bool err_clock,
                              std::span<const MeterWarning> warnings) {
    return {.warnings = warnings, .time_offset = -b.clock.difference, .device_time = b.clock.time,
            .reset_time = reset_time, .err_clock = err_clock, .logging = b.log_settings.logging_on != 0,
            .overwrite = b.log_settings.overwrite != 0, .memory_fill = b.log_settings.memory_fill,
            .interval = b.log_settings.interval, .group = b.log_settings.group, .charging = s.panel_mode.on != 0};
}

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
    case MeterScale::kWhole:
        text = prefix + wxString::Format("%d", static_cast<int>(value));
        if (!unit.empty()) text << ' ' << unit;
        break;
    }
    if (unit.empty() && text.EndsWith(" ")) text.RemoveLast();
    return text;
}

void AddMeterRow(std::vector<FormCell> &cells, const MeterRowIds &ids, const MeterRowValues &row, bool alarms_active,
                 const MeterRowFormat &f) {
    const int others[] = {ids.low, ids.high, ids.min, ids.max, ids.average};
    if (ids.unit != 0) enable(cells, ids.unit, row.shown);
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
    enable(cells, k_meter_mode_button, state.communicating && !state.pending && !state.mode_blocked);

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

    set_text(cells, ids.state, LoadString(v.logging ? 1168 : 1166));
    cell_of(cells, ids.state).colour = v.logging ? wxColour(0, 128, 0) : wxColour(255, 0, 0);

    for (int id : ids.status_captions) enable(cells, id, true);
    cell_of(cells, ids.memory_unit) = {.id = ids.memory_unit, .text = k_percent};
    // A point whatever the separator option says.
    set_text(cells, ids.memory_fill, blank + FormatFixedPoint(static_cast<int32_t>(v.memory_fill), 1, nullptr, 0));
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
            text = Tr("Niewłaściwa sonda");
        else if (p.version >= 1 && p.version <= 4)
            text = wxString::Format("TQ-23%d nr %u", p.version + 1, unsigned{p.serial});
        set_text(cells, 2416, text);
        set_text(cells, 2425, date);
        return wrong;
    }
    set_text(cells, 2416, panel == 'A' ? Tr("Sonda wbudowana") : Tr("Brak sondy"));
    if (panel == 'A')
        set_text(cells, 2425, wxString::Format("%04d-%02d", int{s.date.year}, int{s.date.month}));
    else
        disable(cells, 2425);
    return false;
}

// The status's temperatures in hundredths: the record holds thousandths
// whatever the firmware (the server scales the old firmware's hundredths).
int32_t tq231_hundredths(int32_t raw) { return round_tenth(raw); }

}  // namespace

std::vector<FormCell> Tq231ViewCells(const tq231_status_t &s, const MeterViewState &state) {
    const tq231_status_body_t &b = s.body;
    const tq231_values_t &v = b.values;
    const MeterWarning warnings[] = {{b.flags[0] != 0, 254}, {b.flags[1] != 0, 255}, {b.flags[2] != 0, 256},
                                     {b.flags[3] != 0, 257}, {b.flags[4] != 0, 258}, {b.flags[5] != 0, 259}};
    const MeterFrameValues frame = frame_values(s, b, v.reset_time, b.flags[5] != 0, warnings);
    std::vector<FormCell> cells = MeterFrameCells(k_tq231_frame, frame, state);
    if (!MeterShowsData(state, frame.charging)) return cells;

    const bool wrong = tq231_probe(cells, s);
    set_text(cells, 2397, wxString::Format(s.version.precision != 0 ? "TQ-231%cP %d.%d nr %d" : "TQ-231%c %d.%d nr %d",
                                           s.version.variant, int{s.version.major}, int{s.version.minor},
                                           int{b.serial}));

    const MeterScale scale =
        Tq231MeterStatus(s).high_resolution ? MeterScale::kHundredths : MeterScale::kHundredthsTruncated;
    const tq231_alarms_t &a = b.alarms;
    auto t = [](int32_t raw) { return tq231_hundredths(raw); };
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
    const MeterFrameValues frame = frame_values(s, b, v.reset_time, b.flags[TQ241_CLOCK_ERROR] != 0, warnings);
    std::vector<FormCell> cells = MeterFrameCells(k_tq241_frame, frame, state);
    if (!MeterShowsData(state, frame.charging)) return cells;

    const char panel = s.version.variant;
    const bool external = b.flags[TQ241_PROBE_CONNECTED] != 0;
    set_text(cells, 2482, panel != 'P' ? Tr("Sonda wbudowana") : external ? Tr("Zewn. sonda TQ-242") : Tr("Brak zewn. sondy"));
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
        set_text(cells, 2519, Tr("Brak sondy"));
        disable(cells, 2520);
        disable(cells, 2566);
        return false;
    }
    if (f.probe_type_valid == 0) {
        set_text(cells, 2519, Tr("Niewłaściwa sonda"));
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
    const MeterFrameValues frame = frame_values(s, b, b.values.reset_time, f.clock_error != 0, warnings);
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

// ---- TQ-246 and TQ-251v2 ----

namespace {

// A row's numbers: the formats of the TQ-246's pages and the TQ-251v2's grid.
enum class Format : uint8_t { kA, kB, kC, kD, kE, kF };

struct GridRow {
    MeterRowIds ids;
    Format format;
};

// The formats with the unit beside the row: every text ends in a blank,
// but the whole numbers.
MeterRowFormat row_format(Format f, bool high_resolution, bool temperature_thresholds_tenths) {
    const MeterScale fine = high_resolution ? MeterScale::kHundredths : MeterScale::kHundredthsRounded;
    const MeterScale rounded = MeterScale::kHundredthsRounded;
    switch (f) {
    case Format::kA:
        return {.scale = fine, .threshold_scale = temperature_thresholds_tenths ? MeterScale::kTenths : rounded,
                .trailing_blank = true};
    case Format::kB:
        return {.scale = rounded, .threshold_scale = rounded, .trailing_blank = true};
    case Format::kC:
        return {.scale = MeterScale::kTenths, .threshold_scale = MeterScale::kTenths, .trailing_blank = true};
    case Format::kD:
        return {.scale = MeterScale::kHundredths, .threshold_scale = MeterScale::kHundredths, .trailing_blank = true};
    case Format::kE:
        return {.scale = MeterScale::kWhole, .threshold_scale = MeterScale::kWhole};
    case Format::kF:
        return {.scale = fine, .threshold_scale = fine, .trailing_blank = true};
    }
    return {.scale = MeterScale::kTenths, .threshold_scale = MeterScale::kTenths};
}

// One channel's readings and alarm flags as the status record holds them.
struct ChannelReading {
    bool present, in_alarm;
    int32_t value, min, average, max;
    int32_t low, high;
    bool low_flag, high_flag;
};

// The rows of a grid in ascending channel order: a channel in alarm shows
// its fault and mutes the threshold alarms of itself and of every later
// channel of the grid.
template <typename Reading>
void add_channel_rows(std::vector<FormCell> &cells, std::span<const int> channels, const GridRow *rows,
                      Reading reading, bool alarms_active, bool high_resolution, bool thresholds_tenths) {
    bool fault_seen = false;
    for (int ch : channels) {
        const ChannelReading r = reading(ch);
        if (r.present && r.in_alarm) fault_seen = true;
        const MeterRowValues row{.shown = r.present, .error = r.in_alarm, .value = r.value, .low = r.low,
                                 .high = r.high, .min = r.min, .max = r.max, .average = r.average,
                                 .low_alarm = r.low_flag && !fault_seen, .high_alarm = r.high_flag && !fault_seen};
        AddMeterRow(cells, rows[ch].ids, row, alarms_active,
                    row_format(rows[ch].format, high_resolution, thresholds_tenths));
    }
}

// A row's controls this far up (the TQ-246's pages).
constexpr GridRow page_row(int caption, int unit, int value, int low, int high, int min, int max, int average,
                           Format f) {
    auto up = [](int id) { return id != 0 ? id + k_tq246_page_ids : 0; };
    return {{.caption = up(caption), .value = up(value), .low = up(low), .high = up(high), .min = up(min),
             .max = up(max), .average = up(average), .unit = up(unit)},
            f};
}

constexpr GridRow k_tq246_rows[TQ246_CHANNELS] = {
    page_row(2612, 2687, 2579, 2580, 2581, 2582, 2583, 2584, Format::kA),
    page_row(2613, 2688, 2585, 2586, 2587, 2588, 2589, 2590, Format::kA),
    page_row(2614, 2689, 2591, 2592, 2593, 2594, 2595, 2596, Format::kA),
    page_row(2618, 2691, 2607, 2616, 2617, 2621, 2622, 2623, Format::kC),
    page_row(2615, 2690, 2597, 2598, 2599, 2600, 2601, 2602, Format::kC),
    page_row(2627, 2692, 2624, 2625, 2626, 2628, 2629, 2630, Format::kB),
    page_row(2634, 2693, 2631, 2632, 2633, 2635, 2636, 2637, Format::kB),
    page_row(2662, 2697, 2659, 2660, 2661, 2663, 2664, 2665, Format::kA),
    page_row(2669, 2698, 2666, 2667, 2668, 2670, 2671, 2672, Format::kA),
    page_row(2676, 2699, 2673, 2674, 2675, 2677, 2678, 2679, Format::kA),
    page_row(2683, 2700, 2680, 2681, 2682, 2684, 2685, 2686, Format::kA),
    page_row(2641, 2694, 2638, 2639, 2640, 2642, 2643, 2644, Format::kA),
    page_row(2655, 2696, 2652, 2653, 2654, 2656, 2657, 2658, Format::kA),
    page_row(2648, 2695, 2645, 2646, 2647, 2649, 2650, 2651, Format::kA),
    page_row(2704, 2715, 2707, 0, 0, 2712, 2713, 2714, Format::kD),  // flow: no thresholds
};
// The channels of each page, in the order they are worked through.
constexpr int k_tq246_primary[] = {0, 1, 2, 3, 4, 5, 6, 11, 12, 13};
constexpr int k_tq246_meteo[] = {7, 8, 9, 10, 14};

// Flags of the TQ-246 status by place.
enum : int {
    k_246_clock = 5,
    k_246_t2 = 9,
    k_246_t3 = 10,
    k_246_blocked = 16,
    k_246_alarm = 17,
    k_246_history = 18,
    k_246_battery = 19,
    k_246_battery_valid = 20,
};

constexpr int k_tq246_top[] = {2576, 2580, 2581, 2619, 2570, 2575};
constexpr int k_tq246_displays[] = {2571, 2572, 2573, 2574, 2576, 2580, 2581, 2578,
                                    2701, 2705, 2706, 2619, 2622, 2570, 2575, 2579};
constexpr int k_tq246_status_captions[] = {2608, 2609, 2610, 2611};
constexpr MeterFrameIds k_tq246_frame{.top = k_tq246_top, .displays = k_tq246_displays, .state = 2619,
                                      .date_time = 2570, .reset_time = 2575, .memory_fill = 2571,
                                      .memory_unit = 2620, .interval = 2572, .overwrite = 2573, .group = 2574,
                                      .status_captions = k_tq246_status_captions, .overwrite_on = 333,
                                      .overwrite_off = 334, .version_message = 1919};

wxString date_text(unsigned year, unsigned month) {
    return wxString::Format("%04d-%02d", static_cast<int>(year), static_cast<int>(month));
}

// The alarm history: red when an alarm has occurred, green otherwise.
void alarm_history(std::vector<FormCell> &cells, int id, bool occurred, unsigned yes, unsigned no) {
    set_text(cells, id, LoadString(occurred ? yes : no));
    cell_of(cells, id).colour = occurred ? wxColour(255, 0, 0) : wxColour(0, 128, 0);
}

// The battery level: in alarm when empty.
void battery(std::vector<FormCell> &cells, int id, int percent) {
    set_text(cells, id, wxString::Format("%d", percent), percent == 0);
}

// Whole pages are cleared while no data are shown.
void clear_rows(std::vector<FormCell> &cells, const GridRow *rows, size_t count) {
    for (size_t ch = 0; ch < count; ++ch)
        for (int id : {rows[ch].ids.value, rows[ch].ids.low, rows[ch].ids.high, rows[ch].ids.min, rows[ch].ids.max,
                       rows[ch].ids.average})
            if (id != 0) disable(cells, id);
}

}  // namespace

std::vector<FormCell> Tq246ViewCells(const tq246_status_t &s, const MeterViewState &state) {
    const tq246_status_body_t &b = s.body;
    const uint8_t *f = b.flags;
    const MeterWarning warnings[] = {
        {f[0] != 0, 254},  {f[1] != 0, 277},  {f[2] != 0, 256},  {f[3] != 0, 257}, {f[5] != 0, 259},
        {f[4] != 0, 296},  {f[6] != 0, 297},  {f[7] != 0, 292},  {f[8] != 0, 295}, {f[13] != 0, 336},
        {f[14] != 0, 337}, {f[15] != 0, 338}, {f[11] != 0, 237}, {f[12] != 0, 238}};
    const MeterFrameValues frame = frame_values(s, b, b.values.reset_time, f[k_246_clock] != 0, warnings);
    std::vector<FormCell> cells = MeterFrameCells(k_tq246_frame, frame, state);
    if (!MeterShowsData(state, frame.charging)) {
        clear_rows(cells, k_tq246_rows, TQ246_CHANNELS);
        return cells;
    }
    const MeterStatus shared = Tq246MeterStatus(s);

    // The probes: each by its own flags.
    const struct {
        bool ok;
        const tq246_probe_settings_t &probe;
        int name_caption, date_caption, name, date;
    } probes[] = {{f[k_246_t2] != 0 && b.probe1.present != 0, b.probe1, 2710, 2709, 2578, 2701},
                  {f[k_246_t3] != 0 && b.probe2.present != 0, b.probe2, 2702, 2703, 2705, 2706}};
    for (const auto &p : probes) {
        enable(cells, p.name_caption, p.ok);
        enable(cells, p.date_caption, p.ok);
        if (!p.ok) {
            enable(cells, p.name, false);
            enable(cells, p.date, false);
            continue;
        }
        set_text(cells, p.name,
                 wxString::Format("%s nr %d", Tq246ProbeTypeName(p.probe.kind), static_cast<int>(p.probe.serial)));
        set_text(cells, p.date, date_text(p.probe.year, p.probe.month));
    }

    const uint16_t fw = s.version.firmware;
    set_text(cells, 2576,
             wxString::Format("%s %d.%03d nr %d", MeterOptionTypeText("TQ-246", shared), fw / 1000, fw % 1000,
                              static_cast<int>(s.version.serial)));
    const bool th = shared.has_thermometer || shared.has_hygrometer;
    enable(cells, 2931, th);
    set_text(cells, 2580, th ? date_text(s.version.date3.year, s.version.date3.month) : wxString());
    enable(cells, 2904, shared.has_barometer);
    set_text(cells, 2581,
             shared.has_barometer ? date_text(s.version.date2.year, s.version.date2.month) : wxString());

    // The alarm history and the battery only while the meter vouches for them.
    const bool history = f[k_246_history] != 0;
    enable(cells, 2719, history);
    if (history)
        alarm_history(cells, 2622, f[k_246_alarm] != 0, 21, 22);
    else
        enable(cells, 2622, false);
    if (f[k_246_battery_valid] != 0)
        battery(cells, 2579, f[k_246_battery]);
    else
        enable(cells, 2579, false);

    const tq246_values_t &v = b.values;
    const tq246_alarms_t &a = b.alarms;
    auto reading = [&v, &a](int ch) {
        return ChannelReading{.present = v.present[ch] != 0, .in_alarm = v.error[ch] != 0, .value = v.value[ch][0],
                              .min = v.value[ch][1], .average = v.value[ch][2], .max = v.value[ch][3],
                              .low = a.lower[ch], .high = a.upper[ch], .low_flag = a.enable[ch] != 0,
                              .high_flag = a.second[ch] != 0};
    };
    // Each page has a fault-seen flag of its own.
    add_channel_rows(cells, k_tq246_primary, k_tq246_rows, reading, a.active != 0, shared.high_resolution, false);
    add_channel_rows(cells, k_tq246_meteo, k_tq246_rows, reading, a.active != 0, shared.high_resolution, false);
    return cells;
}

namespace {

constexpr GridRow grid_row(int caption, int unit, int value, int low, int high, int min, int max, int average,
                           Format f) {
    return {{.caption = caption, .value = value, .low = low, .high = high, .min = min, .max = max,
             .average = average, .unit = unit},
            f};
}

constexpr GridRow k_tq251v2_rows[TQ251V2_CHANNELS] = {
    grid_row(2562, 2583, 2559, 2560, 2561, 2563, 2564, 2565, Format::kC),
    grid_row(2533, 2773, 2500, 2504, 2508, 2512, 2514, 2516, Format::kA),
    grid_row(2534, 2589, 2501, 2525, 2526, 2527, 2528, 2529, Format::kD),
    grid_row(2548, 2774, 2545, 2546, 2547, 2549, 2550, 2551, Format::kD),
    grid_row(2530, 2775, 2503, 2507, 2511, 2513, 2515, 2531, Format::kC),
    grid_row(2536, 2581, 2505, 2509, 2532, 2537, 2538, 2539, Format::kB),
    grid_row(2541, 2582, 2506, 2510, 2540, 2542, 2543, 2544, Format::kB),
    grid_row(2553, 2584, 2517, 2518, 2552, 2554, 2555, 2556, Format::kC),
    grid_row(2558, 2585, 2519, 2520, 2557, 2566, 2570, 2571, Format::kD),
    grid_row(2573, 2586, 2521, 2522, 2572, 2574, 2575, 2576, Format::kE),
    grid_row(2578, 2588, 2523, 2524, 2577, 2579, 2580, 2587, Format::kF),
};
constexpr int k_tq251v2_channels[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

constexpr int k_tq251v2_top[] = {2731, 2736, 2747, 2723, 2730, 2722, 2728, 2729};
constexpr int k_tq251v2_displays[] = {2724, 2725, 2726, 2727, 2731, 2736, 2747, 2733,
                                      2734, 2735, 2723, 2730, 2722, 2728, 2729};
constexpr int k_tq251v2_status_captions[] = {2744, 2745, 2746};
constexpr MeterFrameIds k_tq251v2_frame{.top = k_tq251v2_top, .displays = k_tq251v2_displays, .state = 2723,
                                        .date_time = 2722, .reset_time = 2728, .memory_fill = 2724,
                                        .memory_unit = 2741, .interval = 2725, .overwrite = 2726, .group = 2727,
                                        .status_captions = k_tq251v2_status_captions, .overwrite_on = 360,
                                        .overwrite_off = 361, .version_message = 1921};

}  // namespace

std::vector<FormCell> Tq251v2ViewCells(const tq251v2_status_t &s, const MeterViewState &state) {
    const tq251v2_status_body_t &b = s.body;
    const uint8_t *f = b.flags.flag;
    const MeterWarning warnings[] = {
        {f[TQ251V2_MEMORY_ERROR] != 0, 254},          {f[TQ251V2_PRESSURE_SENSOR_ERROR] != 0, 277},
        {f[TQ251V2_LOW_VOLTAGE] != 0, 256},           {f[TQ251V2_PANEL_CALIBRATION_ERROR] != 0, 257},
        {f[TQ251V2_CLOCK_ERROR] != 0, 259},           {f[TQ251V2_PROBE_CALIBRATION_ERROR] != 0, 258},
        {f[TQ251V2_DAC_ERROR] != 0, 346},             {f[TQ251V2_HUMIDITY_SENSOR_ERROR] != 0, 292},
        {f[TQ251V2_PT100_ERROR] != 0, 345},           {f[TQ251V2_PT1000_ERROR] != 0, 295},
        {f[TQ251V2_BLUETOOTH_ERROR] != 0, 338}};
    const MeterFrameValues frame = frame_values(s, b, b.values.reset_time, f[TQ251V2_CLOCK_ERROR] != 0, warnings);
    std::vector<FormCell> cells = MeterFrameCells(k_tq251v2_frame, frame, state);
    if (!MeterShowsData(state, frame.charging)) {
        clear_rows(cells, k_tq251v2_rows, TQ251V2_CHANNELS);
        return cells;
    }
    const MeterStatus shared = Tq251v2MeterStatus(s);

    const tq251v2_probe_t &p = b.probe;
    const bool probe = shared.probe_connected && shared.probe_valid;
    const bool speed = probe && Tq251v2HasSpeedSensor(p.type);
    enable(cells, 2777, probe);
    enable(cells, 2776, probe);
    enable(cells, 2778, speed);
    if (probe) {
        const wxString name = Tq251v2ProbeTypeName(p.type);
        // Only 'K' and 'W' are sub-versions; a blank means none, and any
        // other byte (a probe never set up) would print as a stray glyph.
        const char variant = static_cast<char>(p.subversion);
        set_text(cells, 2733, variant == 'K' || variant == 'W'
                                  ? wxString::Format("%s%c nr %d", name, variant, static_cast<int>(p.serial))
                                  : wxString::Format("%s nr %d", name, static_cast<int>(p.serial)));
        set_text(cells, 2734, date_text(p.temperature_year, p.temperature_month));
        if (speed)
            set_text(cells, 2735, date_text(p.speed_year, p.speed_month));
        else
            cell_of(cells, 2735) = {.id = 2735, .enabled = false};
    } else {
        for (int id : {2733, 2734, 2735}) enable(cells, id, false);
    }

    const uint16_t fw = s.version.firmware;
    set_text(cells, 2731, wxString::Format("%s nr %d", MeterOptionTypeText("TQ-251", shared),
                                           static_cast<int>(s.version.serial)));
    set_text(cells, 2747, date_text(s.version.year2, s.version.month2));
    set_text(cells, 2736, wxString::Format("%d.%03d", fw / 1000, fw % 1000));
    alarm_history(cells, 2730, f[TQ251V2_ALARM_OCCURRED] != 0, 23, 24);
    battery(cells, 2729, b.flags.status);

    const tq251v2_values_t &v = b.values;
    const tq251v2_alarms_t &a = b.alarms;
    auto reading = [&v, &a](int ch) {
        return ChannelReading{.present = v.present[ch] != 0, .in_alarm = v.error[ch] != 0, .value = v.current[ch],
                              .min = v.min[ch], .average = v.average[ch], .max = v.max[ch], .low = a.low[ch],
                              .high = a.high[ch], .low_flag = a.low_triggered[ch] != 0,
                              .high_flag = a.high_triggered[ch] != 0};
    };
    add_channel_rows(cells, k_tq251v2_channels, k_tq251v2_rows, reading, a.active != 0, shared.high_resolution, true);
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
            label(N_("Nadpisywanie:"), i.overwrite_caption), display(i.overwrite, 1903), space(),
            label("Grupa pomiaru:", i.group_caption), display(i.log_group, 1905), space(),
            label(N_("Reset min/max/śr:"), 1020), display(i.reset_time, 10, 0, 20), space()};
}

constexpr std::array<FormItem, 3> mode_group(int id) {
    return {group(id, N_("Tryb pracy panelu"), 2),
            label(N_("Obecny tryb połączenia: komunikacja z urządzeniem"), k_meter_mode_text),
            button(k_meter_mode_button, N_("Zmień"))};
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
        group(2389, N_("Rejestrator TQ-231"), 2), label("Typ:"), display(2397, 1893, 0, 20),
        group(2424, N_("Sonda"), 2, true), label("Typ:"), display(2416, 61204, 0, 20),
        label(N_("Kalibracja:")), display(2425, 61205),
    },
    status_group({2398, 2396, 2393, 2403, 2402, 2404, 2415, 2414, 2411, 2410, 2413, 2412, 2432}),
    std::array{
        group(2395, "Pomiary", 7),
        space(), label("wynik"), label("alarm dolny"), label("alarm górny"), label("minimum"), label("maximum"),
        label(N_("średnia")),
        label("Temperatura 1", 2408), value(2399), lower(2400), upper(2401), value(2418), value(2420), value(2422),
        label("Temperatura 2", 2405), value(2388), lower(2391), upper(2392), value(2419), value(2421), space(),
        label(N_("Różnica T1-T2"), 2409), value(2394), lower(2406), upper(2407), space(), space(), space(),
        label("Wilgotność", 2430), value(2427), lower(2428), upper(2429), space(), space(), space(),
    },
    mode_group(2426));

constexpr auto k_tq241_layout = join(
    std::array{
        group(2443, N_("Rejestrator TQ-241"), 2), label("Typ:"), display(2480, 1893, 0, 20),
        group(2479, N_("Sonda"), 2, true), label("Typ:"), display(2482, 61204, 0, 20),
    },
    status_group({2478, 2466, 2465, 2475, 2484, 2471, 2472, 2467, 2473, 2468, 2474, 2469, 2470}),
    std::array{
        group(2477, "Pomiary", 7),
        space(), label("wynik"), label("alarm dolny"), label("alarm górny"), label("minimum"), label("maximum"),
        label(N_("średnia")),
        label("Temperatura 1", 2464), value(2449), lower(2450), upper(2451), value(2452), value(2453), value(2454),
        label("Temperatura 2", 2463), value(2444), lower(2445), upper(2446), value(2447), value(2448), space(),
        label(N_("Różnica T1-T2"), 2462), value(2455), lower(2456), upper(2457), space(), space(), space(),
        label("Wilgotność", 2461), value(2458), lower(2459), upper(2460), value(2485), value(2486), space(),
        label(N_("T. punktu rosy"), 2494), value(2491), space(), space(), space(), space(), space(),
        label(N_("Różnica T2-Tpr"), 2490), value(2487), lower(2488), upper(2489), space(), space(), space(),
        label(N_("T. ter. mokrego"), 2496), value(2495), space(), space(), space(), space(), space(),
    },
    mode_group(2476));

constexpr auto k_tq251_layout = join(
    std::array{
        group(2523, N_("Rejestrator TQ-251"), 2), label("Typ:"), display(2517, 1893, 0, 20),
        group(2524, N_("Sonda"), 2, true), label("Typ:"), display(2519, 61204, 0, 20),
        label(N_("Kalibracja temperatury:")), display(2520, 61205), label(N_("Kalibracja przepływu:")), display(2566, 61205),
    },
    status_group({2521, 2494, 2535, 2527, 2495, 2534, 2522, 2496, 2528, 2497, 2529, 2498, 2499}),
    std::array{
        group(2525, "Pomiary", 8),
        space(), label("wynik"), label("alarm dolny"), label("alarm górny"), label("minimum"), label(N_("średnia")),
        label("maximum"), space(),
        label("Ciśnienie", 2562), value(2559), lower(2560), upper(2561), value(2563), value(2565), value(2564),
        label("hPa", 2573),
        label(N_("Temp. wewnętrzna"), 2555), value(2552), lower(2553), upper(2554), value(2556), value(2558), value(2557),
        label("°C", 2570),
        label("Temperatura", 2533), value(2500), lower(2504), upper(2508), value(2512), value(2516), value(2514),
        label("°C", 2568),
        label(N_("Przepływ"), 2548), value(2545), lower(2546), upper(2547), value(2549), value(2551), value(2550),
        label("m/s", 2569),
        label("Wilgotność", 2530), value(2503), lower(2507), upper(2511), value(2513), value(2531), value(2515),
        label("%", 2567),
        label(N_("Temp. punktu rosy"), 2536), value(2505), lower(2509), upper(2532), value(2537), value(2539), value(2538),
        label("°C", 2571),
        label("Termometr mokry", 2541), value(2506), lower(2510), upper(2540), value(2542), value(2544), value(2543),
        label("°C", 2572),
    },
    mode_group(2526));

// A value display of a grid without tooltips.
constexpr FormItem cell(int id) { return display(id, 0, 0, 9); }
constexpr FormItem page(const char *text, int columns) { return {.kind = K::kPage, .text = text, .columns = columns}; }
constexpr int up(int id) { return id + k_tq246_page_ids; }
// A row of a TQ-246 page: caption, value, thresholds, minimum, maximum,
// average, unit.
constexpr std::array<FormItem, 8> page_line(const char *caption, int caption_id, std::array<int, 6> ids,
                                            const char *unit, int unit_id) {
    return {label(caption, up(caption_id)), value(up(ids[0])), lower(up(ids[1])), upper(up(ids[2])),
            value(up(ids[3])), value(up(ids[4])), value(up(ids[5])), label(unit, up(unit_id))};
}
constexpr std::array<FormItem, 8> page_heads() {
    return {space(), label("wynik"), label("alarm dolny"), label("alarm górny"),
            label("minimum"), label("maximum"), label(N_("średnia")), space()};
}

constexpr auto k_tq246_layout = join(
    std::array{
        group(2603, N_("Rejestrator TQ-246"), 2), label("Opis:"), display(2576, 1893, 0, 24),
        label(N_("Kalibracja T/RH:"), 2931), display(2580, 1924), label(N_("Kalibracja ciśnienia:"), 2904),
        display(2581, 1923),
        group(2604, N_("Sondy T2 oraz T3"), 2, true), label(N_("Opis T2:"), 2710), display(2578, 61204, 0, 20),
        label(N_("Kalibracja T2:"), 2709), display(2701, 61205), label(N_("Opis T3:"), 2702), display(2705, 61204, 0, 20),
        label(N_("Kalibracja T3:"), 2703), display(2706, 61205),
    },
    status_group({2605, 2570, 2619, 2608, 2571, 2620, 2609, 2572, 2610, 2573, 2611, 2574, 2575}),
    std::array{label(N_("Historia alamów:"), 2719), display(2622, 1920, 0, 20), space(), label("Bateria:"),
               display(2579, 0), label("%")},
    std::array{page(N_("Pomiary podstawowe"), 8)}, page_heads(),
    page_line("Temperatura 1", 2612, {2579, 2580, 2581, 2582, 2583, 2584}, "°C", 2687),
    page_line("Temperatura 2", 2613, {2585, 2586, 2587, 2588, 2589, 2590}, "°C", 2688),
    page_line("Temperatura 3", 2614, {2591, 2592, 2593, 2594, 2595, 2596}, "°C", 2689),
    page_line("Wilgotność", 2615, {2597, 2598, 2599, 2600, 2601, 2602}, "%", 2690),
    page_line("Ciśnienie", 2618, {2607, 2616, 2617, 2621, 2622, 2623}, "hPa", 2691),
    page_line(N_("T punktu rosy"), 2627, {2624, 2625, 2626, 2628, 2629, 2630}, "°C", 2692),
    page_line(N_("T term. mokrego"), 2634, {2631, 2632, 2633, 2635, 2636, 2637}, "°C", 2693),
    page_line("T2 - T1", 2641, {2638, 2639, 2640, 2642, 2643, 2644}, "°C", 2694),
    page_line("T2 - T3", 2648, {2645, 2646, 2647, 2649, 2650, 2651}, "°C", 2695),
    page_line("T2 - Tpr", 2655, {2652, 2653, 2654, 2656, 2657, 2658}, "°C", 2696),
    std::array{page(N_("Pomiary komfortu cieplnego"), 8)}, page_heads(),
    page_line(N_("T wilg. naturalna"), 2662, {2659, 2660, 2661, 2663, 2664, 2665}, "°C", 2697),
    page_line(N_("T czarnej kuli"), 2669, {2666, 2667, 2668, 2670, 2671, 2672}, "°C", 2698),
    page_line("WBGT", 2676, {2673, 2674, 2675, 2677, 2678, 2679}, "°C", 2699),
    page_line("WBGTs", 2683, {2680, 2681, 2682, 2684, 2685, 2686}, "°C", 2700),
    // The flow has no thresholds.
    std::array{label(N_("Przepływ"), up(2704)), value(up(2707)), space(), space(), value(up(2712)), value(up(2713)),
               value(up(2714)), label("m/s", up(2715))},
    mode_group(2712));

// A row of the TQ-251v2's grid: caption, value, thresholds, minimum,
// average, maximum, unit.
constexpr std::array<FormItem, 8> grid_line(const char *caption, int caption_id, std::array<int, 6> ids,
                                            const char *unit, int unit_id) {
    return {label(caption, caption_id), cell(ids[0]), cell(ids[1]), cell(ids[2]),
            cell(ids[3]),               cell(ids[4]), cell(ids[5]), label(unit, unit_id)};
}

constexpr auto k_tq251v2_layout = join(
    std::array{
        group(2737, N_("Rejestrator TQ-251v2"), 2), label("Opis:"), display(2731, 1893, 0, 20), label("Firmware:"),
        display(2736, 1922), label(N_("Kalibr. ciś.:")), display(2747, 1923),
        group(2738, N_("Sonda"), 2, true), label("Opis:", 2777), display(2733, 61204, 0, 20),
        label(N_("Kalibracja T/RH:"), 2776), display(2734, 61205), label(N_("Kalibracja prędkości:"), 2778),
        display(2735, 61205),
    },
    status_group({2721, 2722, 2723, 2743, 2724, 2741, 2744, 2725, 2745, 2726, 2746, 2727, 2728}),
    std::array{label(N_("Historia alamów:"), 2719), display(2730, 1920, 0, 20), space(), label("Bateria:"),
               display(2729, 0), label("%")},
    std::array{group(wxID_ANY, "Pomiary", 8), space(), label("wynik"), label("alarm dolny"), label("alarm górny"),
               label("minimum"), label(N_("średnia")), label("maximum"), space()},
    grid_line("Ciśnienie", 2562, {2559, 2560, 2561, 2563, 2565, 2564}, "hPa", 2583),
    grid_line("Temperatura", 2533, {2500, 2504, 2508, 2512, 2516, 2514}, "°C", 2773),
    grid_line("Prędkość", 2534, {2501, 2525, 2526, 2527, 2529, 2528}, "m/s", 2589),
    grid_line(N_("Przepływ"), 2548, {2545, 2546, 2547, 2549, 2551, 2550}, "m3/h", 2774),
    grid_line("Wilgotność", 2530, {2503, 2507, 2511, 2513, 2531, 2515}, "%", 2775),
    grid_line(N_("Temp. punktu rosy"), 2536, {2505, 2509, 2532, 2537, 2539, 2538}, "°C", 2581),
    grid_line("Termometr mokry", 2541, {2506, 2510, 2540, 2542, 2544, 2543}, "°C", 2582),
    grid_line(N_("Gęstość powietrza"), 2553, {2517, 2518, 2552, 2554, 2556, 2555}, "g/m3", 2584),
    grid_line(N_("Wilg. bezwzględna"), 2558, {2519, 2520, 2557, 2566, 2571, 2570}, "g/kg", 2585),
    grid_line(N_("Wysokość"), 2573, {2521, 2522, 2572, 2574, 2576, 2575}, "m", 2586),
    grid_line(N_("T. odczuwalna"), 2578, {2523, 2524, 2577, 2579, 2587, 2580}, "°C", 2588),
    mode_group(2742));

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
bool change_panel_mode(CDeviceGeneric &device, int) {
    auto &meter = static_cast<CDeviceMeter &>(device);
    if (const std::optional<MeterStatus> status = meter.Status()) meter.SetPanelMode(!status->charging_mode);
    return false;
}

}  // namespace

const FormWindow k_tq231_view{.layout = k_tq231_layout,
                              .cells = window_cells<tq231_status_t, marshal_tq231_status, Tq231ViewCells, Tq231MeterStatus>,
                              .caption = 5198, .click = change_panel_mode};
const FormWindow k_tq241_view{.layout = k_tq241_layout,
                              .cells = window_cells<tq241_status_t, marshal_tq241_status, Tq241ViewCells, Tq241MeterStatus>,
                              .caption = 5199, .click = change_panel_mode};
const FormWindow k_tq251_view{.layout = k_tq251_layout,
                              .cells = window_cells<tq251_status_t, marshal_tq251_status, Tq251ViewCells, Tq251MeterStatus>,
                              .caption = 5200, .click = change_panel_mode};

const FormWindow k_tq246_view{.layout = k_tq246_layout,
                              .cells = window_cells<tq246_status_t, marshal_tq246_status, Tq246ViewCells,
                                                    Tq246MeterStatus>,
                              .caption = 5201, .click = change_panel_mode};
const FormWindow k_tq251v2_view{.layout = k_tq251v2_layout,
                                .cells = window_cells<tq251v2_status_t, marshal_tq251v2_status, Tq251v2ViewCells,
                                                      Tq251v2MeterStatus>,
                                .caption = 5202, .click = change_panel_mode};
