/*
 * Turns a TQ-241 status record into the cells of its window and lays that window out.
 * Tq241ViewCells starts from the common frame cells, returns them alone when no data are to be
 * shown, and otherwise adds the probe and type texts, seven measurement rows and seven statistics.
 * Values go to the row helpers as the record holds them, with a scale that tells how to print
 * them. The layout places the same control ids, and k_tq241_view joins it to the cell function.
 */
#include "qvxcwin/devices/meters/MeterViews.h"

#include "qvxcwin/devices/common/UnitTexts.h"
#include "qvxcwin/devices/meters/MeterViewCells.h"
#include "qvxcwin/devices/meters/MeterModels.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"

using namespace meter_view;

namespace {

constexpr int k_tq241_top[] = {kTq241Type, kTq241ProbeType, kTq241State, kTq241DateTime, kTq241ResetTime};
// Value controls only, without captions and the memory unit. The dew point and the wet bulb have
// just a value, while the T2 dew point difference has thresholds too; the layout leaves blanks to
// match.
constexpr int k_tq241_displays[] = {kTq241Type, kTq241ProbeType, kTq241State, kTq241DateTime, kTq241ResetTime,
                                    kTq241Memory, kTq241Interval, kTq241Overwrite, kTq241LogGroup, kTq241T1Value,
                                    kTq241T1Low, kTq241T1High, kTq241T1Min, kTq241T1Max, kTq241T1Average, kTq241T2Value,
                                    kTq241T2Low, kTq241T2High, kTq241T2Min, kTq241T2Max, kTq241T1T2Value, kTq241T1T2Low,
                                    kTq241T1T2High, kTq241HumidityValue, kTq241HumidityLow, kTq241HumidityHigh,
                                    kTq241HumidityMin, kTq241HumidityMax, kTq241DewPointValue, kTq241T2DewPointValue,
                                    kTq241T2DewPointLow, kTq241T2DewPointHigh, kTq241WetBulbValue};
constexpr int k_tq241_status_captions[] = {kTq241MemoryCaption, kTq241IntervalCaption, kTq241OverwriteCaption,
                                           kTq241LogGroupCaption};
constexpr MeterFrameIds k_tq241_frame{.top = k_tq241_top, .displays = k_tq241_displays, .state = kTq241State,
                                      .date_time = kTq241DateTime, .reset_time = kTq241ResetTime,
                                      .memory_fill = kTq241Memory, .memory_unit = kTq241MemoryUnit,
                                      .interval = kTq241Interval, .overwrite = kTq241Overwrite, .group = kTq241LogGroup,
                                      .status_captions = k_tq241_status_captions, .overwrite_on = kTq241OverwriteOn,
                                      .overwrite_off = kTq241OverwriteOff, .version_message = kTq241VersionMessage};

}  // namespace

// The rows are filled by position, so the order of the values matters: shown, error, value, low,
// high. The threshold alarm fields are not set here, unlike in the TQ-231 and TQ-246 rows.
std::vector<FormCell> Tq241ViewCells(const tq241_status_t &s, const MeterViewState &state) {
    const tq241_status_body_t &b = s.body;
    const tq241_values_t &v = b.values;
    // The entries pair a flag of the record with its message. TQ241_PROBE_CONNECTED is left out
    // because it is a state and not a fault; it only picks the probe text below.
    const MeterWarning warnings[] = {{b.flags[TQ241_MEMORY_ERROR] != 0, kMeterMemoryError},
                                     {b.flags[TQ241_CIRCUIT_ERROR] != 0, kMeterCircuitError},
                                     {b.flags[TQ241_LOW_VOLTAGE] != 0, kMeterLowVoltage},
                                     {b.flags[TQ241_CALIBRATION_ERROR] != 0, kMeterPanelCalibrationError},
                                     {b.flags[TQ241_CLOCK_ERROR] != 0, kMeterClockError}};
    // The clock error goes in separately as well as among the warnings, beside the reset time.
    const MeterFrameValues frame = frame_values(s, b, v.reset_time, b.flags[TQ241_CLOCK_ERROR] != 0, warnings);
    std::vector<FormCell> cells = MeterFrameCells(k_tq241_frame, frame, state);
    // Leaves before the probe, type and measurement cells are written, so the frame's cells stand
    // as they are.
    if (!MeterShowsData(state, frame.charging)) return cells;

    const char panel = s.version.variant;
    const bool external = b.flags[TQ241_PROBE_CONNECTED] != 0;
    // Only variant P looks at the external probe flag. For any other variant the text is the
    // built-in probe, even if that flag is set.
    set_text(cells, kTq241ProbeType,
             panel != 'P' ? Tr("Sonda wbudowana") : external ? Tr("Zewn. sonda TQ-242") : Tr("Brak zewn. sondy"));
    // Variant P, version 1.4, serial 207 reads "TQ-241P 1.4 nr 207".
    set_text(cells, kTq241Type, wxString::Format("TQ-241%c %d.%d nr %d", panel, int{s.version.major},
                                           int{s.version.minor}, int{b.serial}));

    // The resolution changes the scale alone; the number passed on is the same in both cases.
    const MeterScale temp = b.resolution != 0 ? MeterScale::kHundredths : MeterScale::kHundredthsRounded;
    // The dew point, the T2 dew point difference and the wet bulb use this scale whatever the
    // resolution, by way of the format dew.
    const MeterScale rounded = MeterScale::kHundredthsRounded;
    const tq241_alarms_t &a = b.alarms;
    const bool alarms = a.active != 0;
    // Read once because several cells depend on them: an invalid T1 marks its own row, the T1-T2
    // difference and the three T1 statistics.
    const bool t1_error = v.t1_invalid != 0, t2_error = v.t2_invalid != 0, rh_error = v.rh_invalid != 0;
    const bool t2 = v.t2_present != 0, rh = v.rh_shown != 0;
    // Thresholds are printed on the same scale as the value, so a reading and its limits can be
    // compared by eye.
    const MeterRowFormat celsius{.scale = temp, .threshold_scale = temp, .unit = wxString::FromUTF8(k_celsius)};
    const MeterRowFormat dew{.scale = rounded, .threshold_scale = rounded, .unit = celsius.unit};
    // T1 is shown unconditionally; the other rows depend on a flag of the record.
    AddMeterRow(cells, {kTq241T1Caption, kTq241T1Value, kTq241T1Low, kTq241T1High},
                {true, t1_error, v.t1, a.t1_lower, a.t1_upper}, alarms, celsius);
    AddMeterRow(cells, {kTq241T2Caption, kTq241T2Value, kTq241T2Low, kTq241T2High},
                {t2, t2_error, v.t2, a.t2_lower, a.t2_upper}, alarms, celsius);
    // Shown together with T2, and in error as soon as either of the two temperatures is.
    AddMeterRow(cells, {kTq241T1T2Caption, kTq241T1T2Value, kTq241T1T2Low, kTq241T1T2High},
                {t2, t1_error || t2_error, v.t1_t2, a.t1_t2_lower, a.t1_t2_upper},
                alarms, celsius);
    // Humidity brings a format of its own, k_humidity, so the temperature resolution has no effect
    // on it.
    AddMeterRow(cells, {kTq241HumidityCaption, kTq241HumidityValue, kTq241HumidityLow, kTq241HumidityHigh},
                {rh, rh_error, v.rh, a.rh_lower, a.rh_upper}, alarms, k_humidity);
    // Two ids and three values are enough for a row without thresholds; the controls left out have
    // no place in the layout either.
    AddMeterRow(cells, {kTq241DewPointCaption, kTq241DewPointValue},
                {v.dew_point_shown != 0, v.dew_point_invalid != 0, v.dew_point}, alarms, dew);
    // Has its own shown and invalid flags, so it can be hidden or in error independently of the T2
    // and dew point rows.
    AddMeterRow(cells, {kTq241T2DewPointCaption, kTq241T2DewPointValue, kTq241T2DewPointLow, kTq241T2DewPointHigh},
                {v.t2_dew_point_shown != 0, v.t2_dew_point_invalid != 0, v.t2_dew_point, a.t2_dew_point_lower,
                 a.t2_dew_point_upper},
                alarms, dew);
    // Like the dew point row, this one has no threshold controls, and its flags are its own.
    AddMeterRow(cells, {kTq241WetBulbCaption, kTq241WetBulbValue},
                {v.wet_bulb_shown != 0, v.wet_bulb_invalid != 0, v.wet_bulb}, alarms, dew);
    // The T1 statistics are shown unconditionally, like the row, and share its error flag.
    AddMeterStatistic(cells, kTq241T1Average, true, t1_error, v.t1_mean, temp, celsius.unit);
    AddMeterStatistic(cells, kTq241T1Min, true, t1_error, v.t1_min, temp, celsius.unit);
    AddMeterStatistic(cells, kTq241T1Max, true, t1_error, v.t1_max, temp, celsius.unit);
    // Minimum and maximum of T2 each have a shown flag, apart from t2_present: the row may be
    // visible while a statistic is not.
    AddMeterStatistic(cells, kTq241T2Min, v.t2_min_shown != 0, t2_error, v.t2_min, temp, celsius.unit);
    AddMeterStatistic(cells, kTq241T2Max, v.t2_max_shown != 0, t2_error, v.t2_max, temp, celsius.unit);
    // Humidity statistics are given in tenths, so 453 prints as 45.3, and they appear and fail
    // together with the humidity row.
    AddMeterStatistic(cells, kTq241HumidityMin, rh, rh_error, v.rh_min, MeterScale::kTenths, k_percent);
    AddMeterStatistic(cells, kTq241HumidityMax, rh, rh_error, v.rh_max, MeterScale::kTenths, k_percent);
    return cells;
}

// The window's layout.

namespace {

// Lines of the measurement group are seven items long, as many as its columns: caption, value, two
// thresholds, minimum, maximum, average. The dew point and wet bulb lines therefore carry five
// space() items each. A control added to a line has to replace a space(), or the lines below it
// slip sideways.
constexpr auto k_tq241_layout = join(
    std::array{
        group(kTq241PanelGroup, N_("Rejestrator TQ-241"), 2), label("Typ:"), display(kTq241Type, kMeterTypeTip, 0, 20),
        group(kTq241ProbeGroup, N_("Sonda"), 2, true), label("Typ:"), display(kTq241ProbeType, kMeterProbeTip, 0, 20),
    },
    status_group({kTq241StatusGroup, kTq241DateTime, kTq241State, kTq241MemoryCaption, kTq241Memory, kTq241MemoryUnit,
                  kTq241IntervalCaption, kTq241Interval, kTq241OverwriteCaption, kTq241Overwrite, kTq241LogGroupCaption,
                  kTq241LogGroup, kTq241ResetTime}),
    std::array{
        group(kTq241MeasureGroup, "Pomiary", 7),
        space(), label("wynik"), label("alarm dolny"), label("alarm górny"), label("minimum"), label("maximum"),
        label(N_("średnia")),
        label("Temperatura 1", kTq241T1Caption), value(kTq241T1Value), lower(kTq241T1Low), upper(kTq241T1High),
        value(kTq241T1Min), value(kTq241T1Max), value(kTq241T1Average),
        label("Temperatura 2", kTq241T2Caption), value(kTq241T2Value), lower(kTq241T2Low), upper(kTq241T2High),
        value(kTq241T2Min), value(kTq241T2Max), space(),
        label(N_("Różnica T1-T2"), kTq241T1T2Caption), value(kTq241T1T2Value), lower(kTq241T1T2Low),
        upper(kTq241T1T2High), space(), space(), space(),
        label("Wilgotność", kTq241HumidityCaption), value(kTq241HumidityValue), lower(kTq241HumidityLow),
        upper(kTq241HumidityHigh), value(kTq241HumidityMin), value(kTq241HumidityMax), space(),
        label(N_("T. punktu rosy"), kTq241DewPointCaption), value(kTq241DewPointValue), space(), space(), space(),
        space(), space(),
        label(N_("Różnica T2-Tpr"), kTq241T2DewPointCaption), value(kTq241T2DewPointValue), lower(kTq241T2DewPointLow),
        upper(kTq241T2DewPointHigh), space(), space(), space(),
        label(N_("T. ter. mokrego"), kTq241WetBulbCaption), value(kTq241WetBulbValue), space(), space(), space(),
        space(), space(),
    },
    mode_group(kTq241ModeGroup));

}  // namespace

// The template arguments name the record type, its marshalling function, the cell function and the
// function that derives the shared meter status; they must belong to the same model.
const FormWindow k_tq241_view{.layout = k_tq241_layout,
                              .cells = window_cells<tq241_status_t, marshal_tq241_status, Tq241ViewCells, Tq241MeterStatus>,
                              .caption = kTq241WindowCaption, .click = change_panel_mode};
