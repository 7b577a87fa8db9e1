#include "qvxcwin/devices/meters/MeterViews.h"

#include "qvxcwin/devices/meters/MeterViewCells.h"
#include "qvxcwin/devices/meters/MeterModels.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"

using namespace meter_view;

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

// The window's layout.

namespace {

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

}  // namespace

const FormWindow k_tq251_view{.layout = k_tq251_layout,
                              .cells = window_cells<tq251_status_t, marshal_tq251_status, Tq251ViewCells, Tq251MeterStatus>,
                              .caption = 5200, .click = change_panel_mode};
