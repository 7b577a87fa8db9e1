/*
 * Turns a TQ-251 status record into the cells of its window and defines the layout those cells
 * appear in. The constant tables at the top group the control ids, so that the shared meter
 * helpers can fill the common frame and the measurement grid. Tq251ViewCells builds the frame
 * first and returns it alone when no data is to be shown; otherwise it adds the probe lines, the
 * device line and one grid row per channel. The probe check has to come before the rows, because
 * its answer can hide them all. The window definition at the end ties the layout, the cell builder
 * and the click handler together.
 */
#include "qvxcwin/devices/meters/MeterViews.h"

#include "qvxcwin/devices/meters/MeterViewCells.h"
#include "qvxcwin/devices/meters/MeterModels.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"

using namespace meter_view;

namespace {

// These seven ids also close k_tq251_displays, so an id added here normally belongs in that list
// too.
constexpr int k_tq251_top[] = {kTq251Type, kTq251ProbeType, kTq251TemperatureCalibration, kTq251FlowCalibration,
                               kTq251State, kTq251DateTime, kTq251ResetTime};
// The grid by channel: humidity, temperature, internal temperature, dew
// point, pressure, flow, wet bulb.
constexpr MeterRowIds k_tq251_rows[TQ251_CHANNELS] = {{kTq251HumidityCaption, kTq251HumidityValue, kTq251HumidityLow,
                                                       kTq251HumidityHigh, kTq251HumidityMin, kTq251HumidityMax,
                                                       kTq251HumidityAverage},
                                                       {kTq251TemperatureCaption, kTq251TemperatureValue,
                                                        kTq251TemperatureLow, kTq251TemperatureHigh,
                                                        kTq251TemperatureMin, kTq251TemperatureMax,
                                                        kTq251TemperatureAverage},
                                                        {kTq251InternalTemperatureCaption,
                                                         kTq251InternalTemperatureValue, kTq251InternalTemperatureLow,
                                                         kTq251InternalTemperatureHigh, kTq251InternalTemperatureMin,
                                                         kTq251InternalTemperatureMax,
                                                         kTq251InternalTemperatureAverage},
                                                         {kTq251DewPointCaption, kTq251DewPointValue, kTq251DewPointLow,
                                                          kTq251DewPointHigh, kTq251DewPointMin, kTq251DewPointMax,
                                                          kTq251DewPointAverage},
                                                          {kTq251PressureCaption, kTq251PressureValue,
                                                           kTq251PressureLow, kTq251PressureHigh, kTq251PressureMin,
                                                           kTq251PressureMax, kTq251PressureAverage},
                                                           {kTq251FlowCaption, kTq251FlowValue, kTq251FlowLow,
                                                            kTq251FlowHigh, kTq251FlowMin, kTq251FlowMax,
                                                            kTq251FlowAverage},
                                                            {kTq251WetBulbCaption, kTq251WetBulbValue, kTq251WetBulbLow,
                                                             kTq251WetBulbHigh, kTq251WetBulbMin, kTq251WetBulbMax,
                                                             kTq251WetBulbAverage}, };
// Holds the four status fields, six numbers for each of the seven channels and the seven top
// fields, 4 + 42 + 7 = 53 ids. Captions and unit labels are left out. The list is written by hand
// and nothing checks it against k_tq251_rows, so a new channel has to be entered in both.
constexpr int k_tq251_displays[] = {kTq251Memory, kTq251Interval, kTq251Overwrite, kTq251LogGroup, kTq251HumidityValue,
                                    kTq251HumidityLow, kTq251HumidityHigh, kTq251HumidityMin, kTq251HumidityMax,
                                    kTq251HumidityAverage, kTq251TemperatureValue, kTq251TemperatureLow,
                                    kTq251TemperatureHigh, kTq251TemperatureMin, kTq251TemperatureMax,
                                    kTq251TemperatureAverage, kTq251InternalTemperatureValue,
                                    kTq251InternalTemperatureLow, kTq251InternalTemperatureHigh,
                                    kTq251InternalTemperatureMin, kTq251InternalTemperatureMax,
                                    kTq251InternalTemperatureAverage, kTq251DewPointValue, kTq251DewPointLow,
                                    kTq251DewPointHigh, kTq251DewPointMin, kTq251DewPointMax, kTq251DewPointAverage,
                                    kTq251PressureValue, kTq251PressureLow, kTq251PressureHigh, kTq251PressureMin,
                                    kTq251PressureMax, kTq251PressureAverage, kTq251FlowValue, kTq251FlowLow,
                                    kTq251FlowHigh, kTq251FlowMin, kTq251FlowMax, kTq251FlowAverage, kTq251WetBulbValue,
                                    kTq251WetBulbLow, kTq251WetBulbHigh, kTq251WetBulbMin, kTq251WetBulbMax,
                                    kTq251WetBulbAverage, kTq251Type, kTq251ProbeType, kTq251TemperatureCalibration,
                                    kTq251FlowCalibration, kTq251State, kTq251DateTime, kTq251ResetTime};
constexpr int k_tq251_status_captions[] = {kTq251MemoryCaption, kTq251IntervalCaption, kTq251OverwriteCaption,
                                           kTq251LogGroupCaption};
// Designated initializers must follow the order in which MeterFrameIds declares its members, and a
// member left out takes its default. Memory, interval, overwrite and group are named here one by
// one although they also stand in the displays list.
constexpr MeterFrameIds k_tq251_frame{.top = k_tq251_top, .displays = k_tq251_displays, .state = kTq251State,
                                      .date_time = kTq251DateTime, .reset_time = kTq251ResetTime,
                                      .memory_fill = kTq251Memory, .memory_unit = kTq251MemoryUnit,
                                      .interval = kTq251Interval, .overwrite = kTq251Overwrite, .group = kTq251LogGroup,
                                      .status_captions = k_tq251_status_captions, .overwrite_on = kTq251OverwriteOn,
                                      .overwrite_off = kTq251OverwriteOff, .version_message = kTq251VersionMessage,
                                      .leading_blank = true};

// The probe lines; answers whether no channel can be trusted.
bool tq251_probe(std::vector<FormCell> &cells, const tq251_status_t &s) {
    // The result is true for a probe of a wrong or unknown type and false for a usable or a
    // missing one. The caller turns true into hidden rows for every channel.
    const tq251_probe_t &p = s.body.probe;
    const tq251_flags_t &f = s.body.flags;
    // Absence is tested before the type, so a missing probe whose type flag is also clear reads as
    // missing and not as wrong. Either flag being zero is enough.
    if (p.present == 0 || f.probe_connected == 0) {
        set_text(cells, kTq251ProbeType, Tr("Brak sondy"));
        disable(cells, kTq251TemperatureCalibration);
        disable(cells, kTq251FlowCalibration);
        // False although there is no probe: the rows are not hidden as a group, and each channel
        // then depends on its own present flag.
        return false;
    }
    // Here a probe is attached but its type is not accepted. Both calibration dates are disabled,
    // and the true result hides every row, even those whose present flag is set.
    if (f.probe_type_valid == 0) {
        set_text(cells, kTq251ProbeType, Tr("Niewłaściwa sonda"));
        disable(cells, kTq251TemperatureCalibration);
        disable(cells, kTq251FlowCalibration);
        return true;
    }
    // The printed model number is one above the type code: type 1 gives TQ-252 and type 4 gives
    // TQ-255. A code outside 1 to 4 shows dashes in place of both model and serial number.
    const bool known = p.type >= 1 && p.type <= 4;
    set_text(cells, kTq251ProbeType, known ? wxString::Format("TQ-25%d nr %u", p.type + 1, unsigned{p.serial}) : "---");
    // Gives year and month only, so year 2023 and month 5 become "2023-05". There is no special
    // case for an unset date: zeros would print as "0000-00".
    auto date = [](const tq251_date_t &d) { return wxString::Format("%04d-%02d", int{d.year}, int{d.month}); };
    // Written for an unknown type as well, since the function does not return early for it; only
    // the flow date depends on the code, types 2 and 4 being TQ-253 and TQ-255.
    set_text(cells, kTq251TemperatureCalibration, date(p.temperature_calibration));
    // Only the flow probes carry a flow calibration.
    if (p.type == 2 || p.type == 4)
        set_text(cells, kTq251FlowCalibration, date(p.flow_calibration));
    else
        disable(cells, kTq251FlowCalibration);
    // An unknown code has the same effect on the rows as a wrong probe, even though the device's
    // own flag accepted the type.
    return !known;
}

}  // namespace

// Builds the complete cell list from one status record and the view state. It changes neither
// argument and keeps nothing between calls.
std::vector<FormCell> Tq251ViewCells(const tq251_status_t &s, const MeterViewState &state) {
    const tq251_status_body_t &b = s.body;
    const tq251_flags_t &f = b.flags;
    // Each entry pairs a condition with its message. The flags are errors when set, except
    // probe_type_valid, which is a fault when it is zero, hence the reversed test in the last
    // entry.
    const MeterWarning warnings[] = {{f.memory_error != 0, kMeterMemoryError},
                                     {f.pressure_sensor_error != 0, kMeterPressureSensorError},
                                     {f.humidity_sensor_error != 0, kMeterHumiditySensorError},
                                     {f.low_voltage != 0, kMeterLowVoltage},
                                     {f.panel_calibration_error != 0, kMeterPanelCalibrationError},
                                     {f.probe_calibration_error != 0, kMeterProbeCalibrationError},
                                     {f.clock_error != 0, kMeterClockError},
                                     {f.probe_type_valid == 0, kMeterProbeTypeError}};
    // The clock error is passed on its own as well as inside the warnings. The result also carries
    // the charging state, which the test below needs, so the frame values must be worked out
    // before it.
    const MeterFrameValues frame = frame_values(s, b, b.values.reset_time, f.clock_error != 0, warnings);
    std::vector<FormCell> cells = MeterFrameCells(k_tq251_frame, frame, state);
    // On this path the device line, the probe lines and the rows are not filled in; the caller
    // gets just the cells of the frame.
    if (!MeterShowsData(state, frame.charging)) return cells;

    // Must run before the loop, which reads the answer for every row.
    const bool wrong = tq251_probe(cells, s);
    // Variant A, version 2.1 and serial 1234 give "TQ-251A 2.1 nr 1234". The braces around int
    // refuse a narrowing conversion, so a field widened beyond int stops the build instead of
    // printing a wrong number.
    set_text(cells, kTq251Type, wxString::Format("TQ-251%c %d.%d nr %d", s.version.variant, int{s.version.major},
                                           int{s.version.minor}, int{b.serial}));

    const tq251_values_t &v = b.values;
    const tq251_alarms_t &a = b.alarms;
    // The units stand beside the rows; the temperature's thresholds are tenths.
    const MeterRowFormat tenths{.scale = MeterScale::kTenths, .threshold_scale = MeterScale::kTenths,
                                .leading_blank = true};
    // The resolution flag selects only how the readings are scaled; the alarm thresholds stay in
    // tenths either way. This format serves channel 1 alone, as the internal, dew point and wet
    // bulb temperatures use the tenths format.
    const MeterRowFormat temperature{
        .scale = f.resolution_001 != 0 ? MeterScale::kHundredths : MeterScale::kHundredthsTruncated,
        .threshold_scale = MeterScale::kTenths, .leading_blank = true};
    // Unlike the temperature, flow has its thresholds in hundredths too.
    const MeterRowFormat flow{.scale = MeterScale::kHundredths, .threshold_scale = MeterScale::kHundredths,
                              .leading_blank = true};
    // The channel number indexes the device's arrays and k_tq251_rows alike, so the order of that
    // table must match the order of the record.
    for (size_t ch = 0; ch < TQ251_CHANNELS; ++ch) {
        // A wrong probe clears only the shown flag; the numbers, the error and the alarm flags are
        // still copied from the record.
        const MeterRowValues row{.shown = v.present[ch] != 0 && !wrong, .error = v.error[ch] != 0,
                                 .value = v.current[ch], .low = a.low[ch], .high = a.high[ch], .min = v.min[ch],
                                 .max = v.max[ch], .average = v.average[ch], .low_alarm = a.low_triggered[ch] != 0,
                                 .high_alarm = a.high_triggered[ch] != 0};
        // Channel 1 is temperature and channel 5 is flow, by the order of k_tq251_rows; moving a
        // row there means changing these numbers. The active flag is common to all channels, while
        // the low and high triggers belong to each row.
        AddMeterRow(cells, k_tq251_rows[ch], row, a.active != 0, ch == 1 ? temperature : ch == 5 ? flow : tenths);
    }
    return cells;
}

// The window's layout.

namespace {

// The measurement group is eight columns wide: caption, result, low alarm, high alarm, minimum,
// average, maximum and unit. Every line must supply exactly eight entries, with blanks at both
// ends of the heading, or all later entries shift. The average stands before the maximum here but
// after it in k_tq251_rows, and the channels also come in another order; this does no harm because
// cells are matched by id.
constexpr auto k_tq251_layout = join(
    std::array{
        group(kTq251PanelGroup, N_("Rejestrator TQ-251"), 2), label("Typ:"), display(kTq251Type, kMeterTypeTip, 0, 20),
        group(kTq251ProbeGroup, N_("Sonda"), 2, true), label("Typ:"), display(kTq251ProbeType, kMeterProbeTip, 0, 20),
        label(N_("Kalibracja temperatury:")), display(kTq251TemperatureCalibration, kMeterProbeCalibrationTip),
        label(N_("Kalibracja przepływu:")), display(kTq251FlowCalibration, kMeterProbeCalibrationTip),
    },
    status_group({kTq251StatusGroup, kTq251DateTime, kTq251State, kTq251MemoryCaption, kTq251Memory, kTq251MemoryUnit,
                  kTq251IntervalCaption, kTq251Interval, kTq251OverwriteCaption, kTq251Overwrite, kTq251LogGroupCaption,
                  kTq251LogGroup, kTq251ResetTime}),
    std::array{
        group(kTq251MeasureGroup, "Pomiary", 8),
        space(), label("wynik"), label("alarm dolny"), label("alarm górny"), label("minimum"), label(N_("średnia")),
        label("maximum"), space(),
        label("Ciśnienie", kTq251PressureCaption), value(kTq251PressureValue), lower(kTq251PressureLow),
        upper(kTq251PressureHigh), value(kTq251PressureMin), value(kTq251PressureAverage), value(kTq251PressureMax),
        label("hPa", kTq251PressureUnit),
        label(N_("Temp. wewnętrzna"), kTq251InternalTemperatureCaption), value(kTq251InternalTemperatureValue),
        lower(kTq251InternalTemperatureLow), upper(kTq251InternalTemperatureHigh), value(kTq251InternalTemperatureMin),
        value(kTq251InternalTemperatureAverage), value(kTq251InternalTemperatureMax),
        label("°C", kTq251InternalTemperatureUnit),
        label("Temperatura", kTq251TemperatureCaption), value(kTq251TemperatureValue), lower(kTq251TemperatureLow),
        upper(kTq251TemperatureHigh), value(kTq251TemperatureMin), value(kTq251TemperatureAverage),
        value(kTq251TemperatureMax),
        label("°C", kTq251TemperatureUnit),
        label(N_("Przepływ"), kTq251FlowCaption), value(kTq251FlowValue), lower(kTq251FlowLow), upper(kTq251FlowHigh),
        value(kTq251FlowMin), value(kTq251FlowAverage), value(kTq251FlowMax),
        label("m/s", kTq251FlowUnit),
        label("Wilgotność", kTq251HumidityCaption), value(kTq251HumidityValue), lower(kTq251HumidityLow),
        upper(kTq251HumidityHigh), value(kTq251HumidityMin), value(kTq251HumidityAverage), value(kTq251HumidityMax),
        label("%", kTq251HumidityUnit),
        label(N_("Temp. punktu rosy"), kTq251DewPointCaption), value(kTq251DewPointValue), lower(kTq251DewPointLow),
        upper(kTq251DewPointHigh), value(kTq251DewPointMin), value(kTq251DewPointAverage), value(kTq251DewPointMax),
        label("°C", kTq251DewPointUnit),
        label("Termometr mokry", kTq251WetBulbCaption), value(kTq251WetBulbValue), lower(kTq251WetBulbLow),
        upper(kTq251WetBulbHigh), value(kTq251WetBulbMin), value(kTq251WetBulbAverage), value(kTq251WetBulbMax),
        label("°C", kTq251WetBulbUnit),
    },
    mode_group(kTq251ModeGroup));

}  // namespace

// The record type, its marshalling function and the cell builder are template arguments, so they
// must agree with each other at compile time.
const FormWindow k_tq251_view{.layout = k_tq251_layout,
                              .cells = window_cells<tq251_status_t, marshal_tq251_status, Tq251ViewCells, Tq251MeterStatus>,
                              .caption = kTq251WindowCaption, .click = change_panel_mode};
