#include "qvxcwin/devices/meters/MeterViews.h"

#include "qvxcwin/devices/meters/MeterViewCells.h"
#include "qvxcwin/devices/meters/MeterModels.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"

using namespace meter_view;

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

// The window's layout.

namespace {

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

}  // namespace

const FormWindow k_tq241_view{.layout = k_tq241_layout,
                              .cells = window_cells<tq241_status_t, marshal_tq241_status, Tq241ViewCells, Tq241MeterStatus>,
                              .caption = 5199, .click = change_panel_mode};
