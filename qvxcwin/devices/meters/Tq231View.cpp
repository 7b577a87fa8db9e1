#include "qvxcwin/devices/meters/MeterViews.h"

#include "qvxcwin/devices/meters/MeterViewCells.h"
#include "qvxcwin/devices/meters/MeterModels.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"

using namespace meter_view;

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

int32_t round_tenth(int32_t value) { return value >= 0 ? (value + 5) / 10 : (value - 5) / 10; }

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

// The window's layout.

namespace {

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

}  // namespace

const FormWindow k_tq231_view{.layout = k_tq231_layout,
                              .cells = window_cells<tq231_status_t, marshal_tq231_status, Tq231ViewCells, Tq231MeterStatus>,
                              .caption = 5198, .click = change_panel_mode};
