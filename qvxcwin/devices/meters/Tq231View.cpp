/*
 * Turns a TQ-231 status record into the cells of its window and lays that window out.
 * Tq231ViewCells takes the common cells from MeterFrameCells, stops there when MeterShowsData says
 * no, and otherwise adds the probe line, the type, the measurement rows and the statistics. The
 * probe line has to come before the rows, because its answer hides the measurements of a probe the
 * panel cannot take. The control ids link a cell to its place in the layout, and k_tq231_view
 * joins the two halves.
 */
#include "qvxcwin/devices/meters/MeterViews.h"

#include "qvxcwin/devices/common/UnitTexts.h"
#include "qvxcwin/devices/meters/MeterViewCells.h"
#include "qvxcwin/devices/meters/MeterModels.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"

using namespace meter_view;

namespace {

constexpr int k_tq231_top[] = {kTq231Type, kTq231ProbeType, kTq231ProbeCalibration, kTq231State, kTq231DateTime,
                               kTq231ResetTime};
// The controls that carry a value, without the captions and the memory unit. T2 has no average
// here, and the T1-T2 difference and the humidity have no statistics, which matches the blank
// places in the layout.
constexpr int k_tq231_displays[] = {kTq231Type, kTq231ProbeType, kTq231ProbeCalibration, kTq231State, kTq231DateTime,
                                    kTq231ResetTime, kTq231Memory, kTq231Interval, kTq231Overwrite, kTq231LogGroup,
                                    kTq231T1Value, kTq231T1Low, kTq231T1High, kTq231T1Min, kTq231T1Max, kTq231T1Average,
                                    kTq231T2Value, kTq231T2Low, kTq231T2High, kTq231T2Min, kTq231T2Max, kTq231T1T2Value,
                                    kTq231T1T2Low, kTq231T1T2High, kTq231HumidityValue, kTq231HumidityLow,
                                    kTq231HumidityHigh};
constexpr int k_tq231_status_captions[] = {kTq231MemoryCaption, kTq231IntervalCaption, kTq231OverwriteCaption,
                                           kTq231LogGroupCaption};
constexpr MeterFrameIds k_tq231_frame{.top = k_tq231_top, .displays = k_tq231_displays, .state = kTq231State,
                                      .date_time = kTq231DateTime, .reset_time = kTq231ResetTime,
                                      .memory_fill = kTq231Memory, .memory_unit = kTq231MemoryUnit,
                                      .interval = kTq231Interval, .overwrite = kTq231Overwrite, .group = kTq231LogGroup,
                                      .status_captions = k_tq231_status_captions, .overwrite_on = kTq231OverwriteOn,
                                      .overwrite_off = kTq231OverwriteOff, .version_message = kTq231VersionMessage};

// Divides by ten and rounds halves away from zero. The sign decides which way the 5 goes because
// integer division cuts towards zero: -21456 gives -21461 / 10 = -2146, while adding 5 would give
// -2145. The value must lie at least 5 inside the int32_t limits, or the sum overflows.
int32_t round_tenth(int32_t value) { return value >= 0 ? (value + 5) / 10 : (value - 5) / 10; }

// The probe line; answers whether the probe is one the panel cannot take.
bool tq231_probe(std::vector<FormCell> &cells, const tq231_status_t &s) {
    const tq231_probe_settings_t &p = s.body.probe;
    const char panel = s.version.variant;
    const wxString date = wxString::Format("%04d-%02d", int{p.year}, int{p.month});
    // Both conditions are needed: a connected probe whose settings are not present is treated like
    // a missing one.
    if (Tq231MeterStatus(s).probe_connected && p.present != 0) {
        // Panels C and D refuse probe versions 2 to 4 but take version 1. A version outside 1 to 4
        // is not refused: it shows as dashes and the measurements stay.
        const bool wrong = (panel == 'C' || panel == 'D') && p.version >= 2 && p.version <= 4;
        wxString text = "---";
        if (wrong)
            text = Tr("Niewłaściwa sonda");
        else if (p.version >= 1 && p.version <= 4)
            text = wxString::Format("TQ-23%d nr %u", p.version + 1, unsigned{p.serial});
        // The number is the version plus one, so version 1 reads TQ-232 and version 4 reads
        // TQ-235. The calibration date is shown even for a refused probe.
        set_text(cells, kTq231ProbeType, text);
        set_text(cells, kTq231ProbeCalibration, date);
        return wrong;
    }
    // Panel A falls back to its built-in probe, whose date is taken from s.date and not from the
    // probe settings.
    set_text(cells, kTq231ProbeType, panel == 'A' ? Tr("Sonda wbudowana") : Tr("Brak sondy"));
    if (panel == 'A')
        set_text(cells, kTq231ProbeCalibration, wxString::Format("%04d-%02d", int{s.date.year}, int{s.date.month}));
    else
        disable(cells, kTq231ProbeCalibration);
    // A missing probe is not a wrong one, so the record's own flags go on deciding which rows are
    // shown.
    return false;
}

// The status's temperatures in hundredths: the record holds thousandths
// whatever the firmware (the server scales the old firmware's hundredths).
int32_t tq231_hundredths(int32_t raw) { return round_tenth(raw); }

}  // namespace

std::vector<FormCell> Tq231ViewCells(const tq231_status_t &s, const MeterViewState &state) {
    const tq231_status_body_t &b = s.body;
    const tq231_values_t &v = b.values;
    // Flag 5 is used twice: as the clock warning here and as the clock argument of frame_values
    // below.
    const MeterWarning warnings[] = {{b.flags[0] != 0, kMeterMemoryError}, {b.flags[1] != 0, kMeterCircuitError},
                                     {b.flags[2] != 0, kMeterLowVoltage},
                                     {b.flags[3] != 0, kMeterPanelCalibrationError},
                                     {b.flags[4] != 0, kMeterProbeCalibrationError},
                                     {b.flags[5] != 0, kMeterClockError}};
    const MeterFrameValues frame = frame_values(s, b, v.reset_time, b.flags[5] != 0, warnings);
    std::vector<FormCell> cells = MeterFrameCells(k_tq231_frame, frame, state);
    if (!MeterShowsData(state, frame.charging)) return cells;

    const bool wrong = tq231_probe(cells, s);
    // A non-zero precision adds a P after the variant: variant C, version 2.5, serial 123 reads
    // "TQ-231C 2.5 nr 123" or "TQ-231CP 2.5 nr 123".
    set_text(cells, kTq231Type,
             wxString::Format(s.version.precision != 0 ? "TQ-231%cP %d.%d nr %d" : "TQ-231%c %d.%d nr %d",
                                           s.version.variant, int{s.version.major}, int{s.version.minor},
                                           int{b.serial}));

    // Both scales start from hundredths, since t() has converted the raw value by then; the
    // resolution decides only how it is displayed.
    const MeterScale scale =
        Tq231MeterStatus(s).high_resolution ? MeterScale::kHundredths : MeterScale::kHundredthsTruncated;
    const tq231_alarms_t &a = b.alarms;
    auto t = [](int32_t raw) { return tq231_hundredths(raw); };
    const MeterRowFormat celsius{.scale = scale, .threshold_scale = scale, .unit = wxString::FromUTF8(k_celsius)};
    // The alarms must use the raw numbers: a value of 21464 against an upper limit of 21461 is an
    // alarm, yet both round to 2146 and would look equal. A value equal to its limit raises none.
    auto add = [&](const MeterRowIds &ids, bool shown, bool error, int32_t value, int32_t low, int32_t high) {
        // Thresholds compare with the values as the meter stores them.
        const MeterRowValues r{.shown = shown && !wrong, .error = error, .value = t(value), .low = t(low),
                               .high = t(high), .low_alarm = value < low, .high_alarm = value > high};
        AddMeterRow(cells, ids, r, a.active != 0, celsius);
    };
    const bool t2_shown = v.second_probe != 0;
    // The T1 row is switched by t2_present1, whatever that name suggests.
    add({kTq231T1Caption, kTq231T1Value, kTq231T1Low, kTq231T1High}, v.t2_present1 != 0, v.t1_invalid != 0, v.t1,
        a.t1_lower, a.t1_upper);
    add({kTq231T2Caption, kTq231T2Value, kTq231T2Low, kTq231T2High}, t2_shown, v.t2_invalid != 0, v.t2, a.t2_lower,
        a.t2_upper);
    // The difference needs both temperatures, so one invalid reading is enough to mark it as an
    // error.
    add({kTq231T1T2Caption, kTq231T1T2Value, kTq231T1T2Low, kTq231T1T2High}, t2_shown,
        v.t1_invalid != 0 || v.t2_invalid != 0, v.t1_t2, a.t1_t2_lower,
        a.t1_t2_upper);
    // Humidity is in tenths already.
    {
        // Built by hand because add() would divide the value by ten again: 453 already stands for
        // 45.3 %.
        MeterRowValues r{.shown = v.rh_read != 0 && !wrong, .error = v.humidity_invalid != 0, .value = v.rh,
                         .low = a.rh_lower, .high = a.rh_upper};
        AddMeterRow(cells, {kTq231HumidityCaption, kTq231HumidityValue, kTq231HumidityLow, kTq231HumidityHigh}, r,
                    a.active != 0, k_humidity);
    }
    // Statistics follow the same rounding and the same wrong-probe rule as the rows, but have no
    // thresholds.
    auto stat = [&](int id, bool shown, bool error, int32_t value) {
        AddMeterStatistic(cells, id, shown && !wrong, error, t(value), scale, celsius.unit);
    };
    // Each T1 statistic has a presence flag of its own, apart from the row's, while the error flag
    // is shared with the row.
    stat(kTq231T1Average, v.t2_present2 != 0, v.t1_invalid != 0, v.t1_mean);
    stat(kTq231T1Min, v.t2_present3 != 0, v.t1_invalid != 0, v.t1_min);
    stat(kTq231T1Max, v.t2_present4 != 0, v.t1_invalid != 0, v.t1_max);
    // The T2 minimum and maximum are switched by humidity_kind1 and humidity_kind2, not by
    // second_probe, which governs the T2 row.
    stat(kTq231T2Min, v.humidity_kind1 != 0, v.t2_invalid != 0, v.t2_min);
    stat(kTq231T2Max, v.humidity_kind2 != 0, v.t2_invalid != 0, v.t2_max);
    return cells;
}

// The window's layout.

namespace {

// The measurement group has 7 columns and is filled in reading order, so a line must supply
// exactly seven items. The space() entries stand in for missing statistics; dropping one would
// shift everything after it.
constexpr auto k_tq231_layout = join(
    std::array{
        group(kTq231PanelGroup, N_("Rejestrator TQ-231"), 2), label("Typ:"), display(kTq231Type, kMeterTypeTip, 0, 20),
        group(kTq231ProbeGroup, N_("Sonda"), 2, true), label("Typ:"), display(kTq231ProbeType, kMeterProbeTip, 0, 20),
        label(N_("Kalibracja:")), display(kTq231ProbeCalibration, kMeterProbeCalibrationTip),
    },
    status_group({kTq231StatusGroup, kTq231DateTime, kTq231State, kTq231MemoryCaption, kTq231Memory, kTq231MemoryUnit,
                  kTq231IntervalCaption, kTq231Interval, kTq231OverwriteCaption, kTq231Overwrite, kTq231LogGroupCaption,
                  kTq231LogGroup, kTq231ResetTime}),
    std::array{
        group(kTq231MeasureGroup, "Pomiary", 7),
        space(), label("wynik"), label("alarm dolny"), label("alarm górny"), label("minimum"), label("maximum"),
        label(N_("średnia")),
        label("Temperatura 1", kTq231T1Caption), value(kTq231T1Value), lower(kTq231T1Low), upper(kTq231T1High),
        value(kTq231T1Min), value(kTq231T1Max), value(kTq231T1Average),
        label("Temperatura 2", kTq231T2Caption), value(kTq231T2Value), lower(kTq231T2Low), upper(kTq231T2High),
        value(kTq231T2Min), value(kTq231T2Max), space(),
        label(N_("Różnica T1-T2"), kTq231T1T2Caption), value(kTq231T1T2Value), lower(kTq231T1T2Low),
        upper(kTq231T1T2High), space(), space(), space(),
        label("Wilgotność", kTq231HumidityCaption), value(kTq231HumidityValue), lower(kTq231HumidityLow),
        upper(kTq231HumidityHigh), space(), space(), space(),
    },
    mode_group(kTq231ModeGroup));

}  // namespace

const FormWindow k_tq231_view{.layout = k_tq231_layout,
                              .cells = window_cells<tq231_status_t, marshal_tq231_status, Tq231ViewCells, Tq231MeterStatus>,
                              .caption = kTq231WindowCaption, .click = change_panel_mode};
