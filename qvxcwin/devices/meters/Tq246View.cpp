#include "qvxcwin/devices/meters/MeterViews.h"

#include "qvxcwin/devices/meters/MeterViewCells.h"
#include "qvxcwin/devices/meters/MeterModels.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"

using namespace meter_view;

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

// The window's layout.

namespace {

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

}  // namespace

const FormWindow k_tq246_view{.layout = k_tq246_layout,
                              .cells = window_cells<tq246_status_t, marshal_tq246_status, Tq246ViewCells,
                                                    Tq246MeterStatus>,
                              .caption = 5201, .click = change_panel_mode};
const FormWindow k_tq251v2_view{.layout = k_tq251v2_layout,
                                .cells = window_cells<tq251v2_status_t, marshal_tq251v2_status, Tq251v2ViewCells,
                                                      Tq251v2MeterStatus>,
                                .caption = 5202, .click = change_panel_mode};
