/*
 * Turns the status records of the TQ-246 and the TQ-251v2 into window cells and lays both windows
 * out. Measurements are driven by tables: a GridRow gives the controls and number format of a
 * channel, a small lambda reads that channel from the record, and add_channel_rows joins them.
 * Both cell functions build the frame first and, when no data are to be shown, clear the
 * measurement rows and return. A sensor fault mutes threshold alarms from its channel onwards, so
 * the channel order affects what is shown. The TQ-246 spreads its channels over two pages, the
 * TQ-251v2 has a single grid.
 */
#include "qvxcwin/devices/meters/MeterViews.h"

#include "qvxcwin/devices/common/StatusColours.h"
#include "qvxcwin/devices/meters/MeterViewCells.h"
#include "qvxcwin/devices/meters/MeterModels.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"

using namespace meter_view;

namespace {

// A row's numbers: the formats of the TQ-246's pages and the TQ-251v2's grid.
enum class Format : uint8_t { kA, kB, kC, kD, kE, kF };

// Joins the controls of a channel to the way its numbers are printed. The tables of these rows are
// indexed by channel number, so the position of an entry is part of its meaning.
struct GridRow {
    MeterRowIds ids;
    Format format;
};

// The formats with the unit beside the row: every text ends in a blank,
// but the whole numbers.
MeterRowFormat row_format(Format f, bool high_resolution, bool temperature_thresholds_tenths) {
    // The scale that follows the meter's resolution. Only kA and kF use it; the other formats look
    // the same at either resolution.
    const MeterScale fine = high_resolution ? MeterScale::kHundredths : MeterScale::kHundredthsRounded;
    const MeterScale rounded = MeterScale::kHundredthsRounded;
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // out a new format missing here. The return after the switch serves values outside the
    // enumeration.
    switch (f) {
    // The thresholds do not follow the resolution of the value. They are read as tenths for the
    // TQ-251v2, which passes true, and as hundredths to be rounded for the TQ-246: 25 degrees is
    // 250 in the first case and 2500 in the second.
    case Format::kA:
        return {.scale = fine, .threshold_scale = temperature_thresholds_tenths ? MeterScale::kTenths : rounded,
                .trailing_blank = true};
    // Rounded whatever the resolution; used for the dew point and the wet bulb of both meters.
    case Format::kB:
        return {.scale = rounded, .threshold_scale = rounded, .trailing_blank = true};
    // For channels held in tenths: pressure and humidity on both meters, and the air density of
    // the TQ-251v2.
    case Format::kC:
        return {.scale = MeterScale::kTenths, .threshold_scale = MeterScale::kTenths, .trailing_blank = true};
    // Keeps both decimals even at low resolution; used for the flow of both meters and for the
    // speed and absolute humidity of the TQ-251v2.
    case Format::kD:
        return {.scale = MeterScale::kHundredths, .threshold_scale = MeterScale::kHundredths, .trailing_blank = true};
    // Whole numbers, used for the altitude. This is the one enumerator without the trailing blank.
    case Format::kE:
        return {.scale = MeterScale::kWhole, .threshold_scale = MeterScale::kWhole};
    // Differs from kA in the thresholds, which follow the resolution and ignore
    // temperature_thresholds_tenths. The feels-like temperature uses it, so its limits are not
    // taken as tenths although the grid passes true.
    case Format::kF:
        return {.scale = fine, .threshold_scale = fine, .trailing_blank = true};
    }
    return {.scale = MeterScale::kTenths, .threshold_scale = MeterScale::kTenths};
}

// One channel's readings and alarm flags as the status record holds them.
struct ChannelReading {
    // in_alarm is filled from the record's error entry for the channel: it means a sensor fault
    // and not a crossed threshold, which low_flag and high_flag report.
    bool present, in_alarm;
    int32_t value, min, average, max;
    int32_t low, high;
    // Taken from the record as the meter reports them; the readings are not compared with the
    // limits here.
    bool low_flag, high_flag;
};

// The rows of a grid in ascending channel order: a channel in alarm shows
// its fault and mutes the threshold alarms of itself and of every later
// channel of the grid.
template <typename Reading>
void add_channel_rows(std::vector<FormCell> &cells, std::span<const int> channels, const GridRow *rows,
                      Reading reading, bool alarms_active, bool high_resolution, bool thresholds_tenths) {
    // Lives for one call, so a fault carries over to later channels of the same list and not to
    // another list.
    bool fault_seen = false;
    // The order of the list decides what is muted. With channels 0, 1, 2 and a fault on 1, channel
    // 0 keeps its threshold alarms while 1 and 2 lose theirs.
    for (int ch : channels) {
        const ChannelReading r = reading(ch);
        // Has to come before the row is built, so that the faulty channel mutes its own alarms
        // too. A channel that is not present does not count, even if its error entry is set.
        if (r.present && r.in_alarm) fault_seen = true;
        // Muting touches the two threshold alarms only: later channels still show their values,
        // limits and statistics.
        const MeterRowValues row{.shown = r.present, .error = r.in_alarm, .value = r.value, .low = r.low,
                                 .high = r.high, .min = r.min, .max = r.max, .average = r.average,
                                 .low_alarm = r.low_flag && !fault_seen, .high_alarm = r.high_flag && !fault_seen};
        // The table is indexed by the channel number and not by the position in the list, which
        // lets a list such as 7, 8, 9, 10, 14 share one table with the other page.
        AddMeterRow(cells, rows[ch].ids, row, alarms_active,
                    row_format(rows[ch].format, high_resolution, thresholds_tenths));
    }
}

// A row's controls this far up (the TQ-246's pages).
constexpr GridRow page_row(int caption, int unit, int value, int low, int high, int min, int max, int average,
                           Format f) {
    // Zero means that the row has no such control and must stay zero. If it were shifted, the
    // flow's missing thresholds would turn into the id k_tq246_page_ids, and later tests for zero
    // would let it through.
    auto up = [](int id) { return id != 0 ? id + k_tq246_page_ids : 0; };
    // The parameters take the unit second, while the structure holds it last; the named members
    // keep the ids from being mixed up.
    return {{.caption = up(caption), .value = up(value), .low = up(low), .high = up(high), .min = up(min),
             .max = up(max), .average = up(average), .unit = up(unit)},
            f};
}

// An entry's place is the channel number used for the arrays of the status record: 0 to 2 are T1
// to T3, 3 is the pressure, 4 the humidity, and so on to 14 for the flow. Moving an entry would
// show one channel's readings in another's controls, so the order here is fixed by the record and
// not by the look of the pages.
constexpr GridRow k_tq246_rows[TQ246_CHANNELS] = {
    page_row(kTq246PageT1Caption, kTq246PageT1Unit, kTq246PageT1Value, kTq246PageT1Low, kTq246PageT1High,
             kTq246PageT1Min, kTq246PageT1Max, kTq246PageT1Average, Format::kA),
    page_row(kTq246PageT2Caption, kTq246PageT2Unit, kTq246PageT2Value, kTq246PageT2Low, kTq246PageT2High,
             kTq246PageT2Min, kTq246PageT2Max, kTq246PageT2Average, Format::kA),
    page_row(kTq246PageT3Caption, kTq246PageT3Unit, kTq246PageT3Value, kTq246PageT3Low, kTq246PageT3High,
             kTq246PageT3Min, kTq246PageT3Max, kTq246PageT3Average, Format::kA),
    page_row(kTq246PagePressureCaption, kTq246PagePressureUnit, kTq246PagePressureValue, kTq246PagePressureLow,
             kTq246PagePressureHigh, kTq246PagePressureMin, kTq246PagePressureMax, kTq246PagePressureAverage,
             Format::kC),
    page_row(kTq246PageHumidityCaption, kTq246PageHumidityUnit, kTq246PageHumidityValue, kTq246PageHumidityLow,
             kTq246PageHumidityHigh, kTq246PageHumidityMin, kTq246PageHumidityMax, kTq246PageHumidityAverage,
             Format::kC),
    page_row(kTq246PageDewPointCaption, kTq246PageDewPointUnit, kTq246PageDewPointValue, kTq246PageDewPointLow,
             kTq246PageDewPointHigh, kTq246PageDewPointMin, kTq246PageDewPointMax, kTq246PageDewPointAverage,
             Format::kB),
    page_row(kTq246PageWetBulbCaption, kTq246PageWetBulbUnit, kTq246PageWetBulbValue, kTq246PageWetBulbLow,
             kTq246PageWetBulbHigh, kTq246PageWetBulbMin, kTq246PageWetBulbMax, kTq246PageWetBulbAverage, Format::kB),
    page_row(kTq246PageNaturalWetBulbCaption, kTq246PageNaturalWetBulbUnit, kTq246PageNaturalWetBulbValue,
             kTq246PageNaturalWetBulbLow, kTq246PageNaturalWetBulbHigh, kTq246PageNaturalWetBulbMin,
             kTq246PageNaturalWetBulbMax, kTq246PageNaturalWetBulbAverage, Format::kA),
    page_row(kTq246PageBlackGlobeCaption, kTq246PageBlackGlobeUnit, kTq246PageBlackGlobeValue, kTq246PageBlackGlobeLow,
             kTq246PageBlackGlobeHigh, kTq246PageBlackGlobeMin, kTq246PageBlackGlobeMax, kTq246PageBlackGlobeAverage,
             Format::kA),
    page_row(kTq246PageWbgtCaption, kTq246PageWbgtUnit, kTq246PageWbgtValue, kTq246PageWbgtLow, kTq246PageWbgtHigh,
             kTq246PageWbgtMin, kTq246PageWbgtMax, kTq246PageWbgtAverage, Format::kA),
    page_row(kTq246PageWbgtsCaption, kTq246PageWbgtsUnit, kTq246PageWbgtsValue, kTq246PageWbgtsLow, kTq246PageWbgtsHigh,
             kTq246PageWbgtsMin, kTq246PageWbgtsMax, kTq246PageWbgtsAverage, Format::kA),
    page_row(kTq246PageT2T1Caption, kTq246PageT2T1Unit, kTq246PageT2T1Value, kTq246PageT2T1Low, kTq246PageT2T1High,
             kTq246PageT2T1Min, kTq246PageT2T1Max, kTq246PageT2T1Average, Format::kA),
    page_row(kTq246PageT2DewPointCaption, kTq246PageT2DewPointUnit, kTq246PageT2DewPointValue, kTq246PageT2DewPointLow,
             kTq246PageT2DewPointHigh, kTq246PageT2DewPointMin, kTq246PageT2DewPointMax, kTq246PageT2DewPointAverage,
             Format::kA),
    page_row(kTq246PageT2T3Caption, kTq246PageT2T3Unit, kTq246PageT2T3Value, kTq246PageT2T3Low, kTq246PageT2T3High,
             kTq246PageT2T3Min, kTq246PageT2T3Max, kTq246PageT2T3Average, Format::kA),
    page_row(kTq246PageFlowCaption, kTq246PageFlowUnit, kTq246PageFlowValue, 0, 0, kTq246PageFlowMin, kTq246PageFlowMax,
             kTq246PageFlowAverage, Format::kD),  // flow: no thresholds
};
// The channels of each page, in the order they are worked through.
constexpr int k_tq246_primary[] = {0, 1, 2, 3, 4, 5, 6, 11, 12, 13};
// Together with the primary list this covers channels 0 to 14, each exactly once. A channel in
// neither list would get no row, and one in both would be written twice.
constexpr int k_tq246_meteo[] = {7, 8, 9, 10, 14};

// Flags of the TQ-246 status by place.
enum : int {
    // Also appears as the plain index 5 in the warning list of Tq246ViewCells; the two must stay
    // the same.
    k_246_clock = 5,
    // Tells whether the T2 probe may be shown, together with the present field of its settings.
    k_246_t2 = 9,
    k_246_t3 = 10,
    k_246_blocked = 16,
    // Meaningful only while k_246_history is set; it picks between the two alarm history texts.
    k_246_alarm = 17,
    k_246_history = 18,
    // Unlike its neighbours this entry is a number and not a yes or no: it holds the battery
    // percentage, to be read only while k_246_battery_valid is set.
    k_246_battery = 19,
    k_246_battery_valid = 20,
};

// Battery and alarm history are not among these, in contrast to the TQ-251v2, because here each of
// them depends on a validity flag.
constexpr int k_tq246_top[] = {kTq246Description, kTq246TrhCalibration, kTq246PressureCalibration, kTq246State,
                               kTq246DateTime, kTq246ResetTime};
// The measurement controls of the two pages are not listed, so the frame does not know them
// through this array; clear_rows deals with them when there are no data.
constexpr int k_tq246_displays[] = {kTq246Memory, kTq246Interval, kTq246Overwrite, kTq246LogGroup, kTq246Description,
                                    kTq246TrhCalibration, kTq246PressureCalibration, kTq246T2Name, kTq246T2Calibration,
                                    kTq246T3Name, kTq246T3Calibration, kTq246State, kTq246AlarmHistory, kTq246DateTime,
                                    kTq246ResetTime, kTq246Battery};
constexpr int k_tq246_status_captions[] = {kTq246MemoryCaption, kTq246IntervalCaption, kTq246OverwriteCaption,
                                           kTq246LogGroupCaption};
// Gives the frame code the control and string ids of this window, so that the same code can serve
// the other meters.
constexpr MeterFrameIds k_tq246_frame{.top = k_tq246_top, .displays = k_tq246_displays, .state = kTq246State,
                                      .date_time = kTq246DateTime, .reset_time = kTq246ResetTime,
                                      .memory_fill = kTq246Memory, .memory_unit = kTq246MemoryUnit,
                                      .interval = kTq246Interval, .overwrite = kTq246Overwrite, .group = kTq246LogGroup,
                                      .status_captions = k_tq246_status_captions, .overwrite_on = kTq246OverwriteOn,
                                      .overwrite_off = kTq246OverwriteOff, .version_message = kTq246VersionMessage};

// A firmware number is major * 1000 + minor.
constexpr int k_firmware_minors = 1000;

// Pads the month to two digits: 2023 and 5 give 2023-05. The numbers are not checked, so an unset
// date of zeros prints as 0000-00.
wxString date_text(unsigned year, unsigned month) {
    return wxString::Format("%04d-%02d", static_cast<int>(year), static_cast<int>(month));
}

// The alarm history: red when an alarm has occurred, green otherwise.
void alarm_history(std::vector<FormCell> &cells, int id, bool occurred, unsigned yes, unsigned no) {
    // yes and no are string table ids, not texts; the choice is made before loading, so just one
    // string is fetched.
    set_text(cells, id, LoadString(occurred ? yes : no));
    // Changes the cell whose text has just been set, so both refer to the same id.
    cell_of(cells, id).colour = occurred ? k_red : k_green;
}

// The battery level: in alarm when empty.
void battery(std::vector<FormCell> &cells, int id, int percent) {
    // The last argument marks the cell as in alarm, which happens at exactly 0; 1 % is still shown
    // as normal.
    set_text(cells, id, wxString::Format("%d", percent), percent == 0);
}

// Whole pages are cleared while no data are shown.
void clear_rows(std::vector<FormCell> &cells, const GridRow *rows, size_t count) {
    // Disables value, threshold and statistic controls but leaves captions and units alone. The
    // test for zero skips controls a row does not have, such as the flow's thresholds.
    for (size_t ch = 0; ch < count; ++ch)
        for (int id : {rows[ch].ids.value, rows[ch].ids.low, rows[ch].ids.high, rows[ch].ids.min, rows[ch].ids.max,
                       rows[ch].ids.average})
            if (id != 0) disable(cells, id);
}

}  // namespace

// Builds the window in a fixed order: frame, probes, description and calibration dates, history
// and battery, then the channels. The steps after the frame change or add cells in the vector the
// frame returned, so the frame has to come first.
std::vector<FormCell> Tq246ViewCells(const tq246_status_t &s, const MeterViewState &state) {
    const tq246_status_body_t &b = s.body;
    const uint8_t *f = b.flags;
    // The entries do not run in flag order: 5 stands before 4, and 11 and 12 come last. Flags 9
    // and 10 are absent because they report the probes and are not faults. When adding an entry,
    // check the flag number against its message and not against its place.
    const MeterWarning warnings[] = {
        {f[0] != 0, kMeterMemoryError},           {f[1] != 0, kMeterPressureSensorError},
        {f[2] != 0, kMeterLowVoltage},            {f[3] != 0, kMeterPanelCalibrationError},
        {f[5] != 0, kMeterClockError},            {f[4] != 0, kMeterT2CalibrationError},
        {f[6] != 0, kMeterT3CalibrationError},    {f[7] != 0, kMeterHumiditySensorError},
        {f[8] != 0, kMeterPt1000Error},           {f[13] != 0, kMeterNtc2Error},
        {f[14] != 0, kMeterNtc3Error},            {f[15] != 0, kMeterBluetoothError},
        {f[11] != 0, kMeterUnusualT2Probe},       {f[12] != 0, kMeterUnusualT3Probe}};
    // The clock flag is passed on its own as well as in the warnings, since frame_values takes it
    // next to the reset time.
    const MeterFrameValues frame = frame_values(s, b, b.values.reset_time, f[k_246_clock] != 0, warnings);
    std::vector<FormCell> cells = MeterFrameCells(k_tq246_frame, frame, state);
    // The channel rows lie outside the frame's displays, so without this step the early return
    // would leave them out of the cells altogether.
    if (!MeterShowsData(state, frame.charging)) {
        clear_rows(cells, k_tq246_rows, TQ246_CHANNELS);
        return cells;
    }
    // The shared status supplies the fitted sensors, the option text and the resolution; it is
    // derived only once data are going to be shown.
    const MeterStatus shared = Tq246MeterStatus(s);

    // The probes: each by its own flags.
    const struct {
        // True only when the connection flag and the settings' own present field agree; otherwise
        // name and date are not read.
        bool ok;
        // Refers to the settings inside the record and copies nothing, which is fine because the
        // table does not outlive this call.
        const tq246_probe_settings_t &probe;
        int name_caption, date_caption, name, date;
    } probes[] = {{f[k_246_t2] != 0 && b.probe1.present != 0, b.probe1, kTq246T2NameCaption, kTq246T2CalibrationCaption,
                   kTq246T2Name, kTq246T2Calibration},
                  {f[k_246_t3] != 0 && b.probe2.present != 0, b.probe2, kTq246T3NameCaption, kTq246T3CalibrationCaption,
                   kTq246T3Name, kTq246T3Calibration}};
    // T2 and T3 are handled alike but independently, so one can be greyed out while the other
    // shows its name and date.
    for (const auto &p : probes) {
        enable(cells, p.name_caption, p.ok);
        enable(cells, p.date_caption, p.ok);
        // The captions have been disabled just above; here the two displays follow, and continue
        // keeps the absent probe's kind and serial from being formatted.
        if (!p.ok) {
            enable(cells, p.name, false);
            enable(cells, p.date, false);
            continue;
        }
        set_text(cells, p.name,
                 wxString::Format("%s nr %d", Tq246ProbeTypeName(p.probe.kind), static_cast<int>(p.probe.serial)));
        // The date belongs to the probe itself; the panel's own calibration dates are set further
        // down.
        set_text(cells, p.date, date_text(p.probe.year, p.probe.month));
    }

    // One number holds both parts: 1023 is major 1, minor 23.
    const uint16_t fw = s.version.firmware;
    // The minor part needs its three digits, as 1005 has to read 1.005 and not 1.5, which would be
    // mistaken for 1.500.
    set_text(cells, kTq246Description,
             wxString::Format("%s %d.%03d nr %d", MeterOptionTypeText("TQ-246", shared), fw / k_firmware_minors,
                              fw % k_firmware_minors, static_cast<int>(s.version.serial)));
    // Temperature and humidity share one calibration date, so either sensor is enough to show it.
    const bool th = shared.has_thermometer || shared.has_hygrometer;
    enable(cells, kTq246TrhCalibrationCaption, th);
    // Without such a sensor the text is set to an empty string, and the date in the record is not
    // shown.
    set_text(cells, kTq246TrhCalibration, th ? date_text(s.version.date3.year, s.version.date3.month) : wxString());
    enable(cells, kTq246PressureCalibrationCaption, shared.has_barometer);
    // Same pattern as above, with date2 for the barometer where date3 served temperature and
    // humidity.
    set_text(cells, kTq246PressureCalibration,
             shared.has_barometer ? date_text(s.version.date2.year, s.version.date2.month) : wxString());

    // The alarm history and the battery only while the meter vouches for them.
    const bool history = f[k_246_history] != 0;
    enable(cells, kTq246AlarmHistoryCaption, history);
    // Without this test an unset alarm flag would show as a green "no alarm", although the meter
    // has said nothing about its history.
    if (history)
        alarm_history(cells, kTq246AlarmHistory, f[k_246_alarm] != 0, kTq246AlarmOccurred, kTq246NoAlarm);
    else
        enable(cells, kTq246AlarmHistory, false);
    // A valid 0 and an unknown level must look different: the first is shown as 0 and in alarm,
    // the second only disables the display.
    if (f[k_246_battery_valid] != 0)
        battery(cells, kTq246Battery, f[k_246_battery]);
    else
        enable(cells, kTq246Battery, false);

    const tq246_values_t &v = b.values;
    const tq246_alarms_t &a = b.alarms;
    // Adapts the record to add_channel_rows, which knows nothing of its layout. It refers to v and
    // a, so it must be used while the record is alive, as it is here.
    auto reading = [&v, &a](int ch) {
        // The second index runs value, minimum, average, maximum, so the average comes before the
        // maximum, the reverse of the order on the page. In the alarm record, enable feeds the low
        // flag and second the high flag, whatever their names suggest.
        return ChannelReading{.present = v.present[ch] != 0, .in_alarm = v.error[ch] != 0, .value = v.value[ch][0],
                              .min = v.value[ch][1], .average = v.value[ch][2], .max = v.value[ch][3],
                              .low = a.lower[ch], .high = a.upper[ch], .low_flag = a.enable[ch] != 0,
                              .high_flag = a.second[ch] != 0};
    };
    // Each page has a fault-seen flag of its own.
    add_channel_rows(cells, k_tq246_primary, k_tq246_rows, reading, a.active != 0, shared.high_resolution, false);
    // Because the flag starts afresh, a fault on T1 does not mute the WBGT alarms. Within this
    // page a natural wet bulb fault, channel 7, mutes the whole page. The final false keeps kA
    // thresholds in hundredths.
    add_channel_rows(cells, k_tq246_meteo, k_tq246_rows, reading, a.active != 0, shared.high_resolution, false);
    return cells;
}

namespace {

// Like page_row but without the shift, because these controls carry their final ids. The
// parameters keep the same order, with the unit in second place.
constexpr GridRow grid_row(int caption, int unit, int value, int low, int high, int min, int max, int average,
                           Format f) {
    return {{.caption = caption, .value = value, .low = low, .high = high, .min = min, .max = max,
             .average = average, .unit = unit},
            f};
}

// Indexed by the channel number of the TQ-251v2 record, from 0 for the pressure to 10 for the
// feels-like temperature. The numbering differs from the TQ-246, where 0 is T1 and 3 the pressure,
// so the two tables cannot be swapped.
constexpr GridRow k_tq251v2_rows[TQ251V2_CHANNELS] = {
    grid_row(kTq251v2PressureCaption, kTq251v2PressureUnit, kTq251v2PressureValue, kTq251v2PressureLow,
             kTq251v2PressureHigh, kTq251v2PressureMin, kTq251v2PressureMax, kTq251v2PressureAverage, Format::kC),
    grid_row(kTq251v2TemperatureCaption, kTq251v2TemperatureUnit, kTq251v2TemperatureValue, kTq251v2TemperatureLow,
             kTq251v2TemperatureHigh, kTq251v2TemperatureMin, kTq251v2TemperatureMax, kTq251v2TemperatureAverage,
             Format::kA),
    grid_row(kTq251v2SpeedCaption, kTq251v2SpeedUnit, kTq251v2SpeedValue, kTq251v2SpeedLow, kTq251v2SpeedHigh,
             kTq251v2SpeedMin, kTq251v2SpeedMax, kTq251v2SpeedAverage, Format::kD),
    grid_row(kTq251v2FlowCaption, kTq251v2FlowUnit, kTq251v2FlowValue, kTq251v2FlowLow, kTq251v2FlowHigh,
             kTq251v2FlowMin, kTq251v2FlowMax, kTq251v2FlowAverage, Format::kD),
    grid_row(kTq251v2HumidityCaption, kTq251v2HumidityUnit, kTq251v2HumidityValue, kTq251v2HumidityLow,
             kTq251v2HumidityHigh, kTq251v2HumidityMin, kTq251v2HumidityMax, kTq251v2HumidityAverage, Format::kC),
    grid_row(kTq251v2DewPointCaption, kTq251v2DewPointUnit, kTq251v2DewPointValue, kTq251v2DewPointLow,
             kTq251v2DewPointHigh, kTq251v2DewPointMin, kTq251v2DewPointMax, kTq251v2DewPointAverage, Format::kB),
    grid_row(kTq251v2WetBulbCaption, kTq251v2WetBulbUnit, kTq251v2WetBulbValue, kTq251v2WetBulbLow, kTq251v2WetBulbHigh,
             kTq251v2WetBulbMin, kTq251v2WetBulbMax, kTq251v2WetBulbAverage, Format::kB),
    grid_row(kTq251v2AirDensityCaption, kTq251v2AirDensityUnit, kTq251v2AirDensityValue, kTq251v2AirDensityLow,
             kTq251v2AirDensityHigh, kTq251v2AirDensityMin, kTq251v2AirDensityMax, kTq251v2AirDensityAverage,
             Format::kC),
    grid_row(kTq251v2AbsoluteHumidityCaption, kTq251v2AbsoluteHumidityUnit, kTq251v2AbsoluteHumidityValue,
             kTq251v2AbsoluteHumidityLow, kTq251v2AbsoluteHumidityHigh, kTq251v2AbsoluteHumidityMin,
             kTq251v2AbsoluteHumidityMax, kTq251v2AbsoluteHumidityAverage, Format::kD),
    grid_row(kTq251v2AltitudeCaption, kTq251v2AltitudeUnit, kTq251v2AltitudeValue, kTq251v2AltitudeLow,
             kTq251v2AltitudeHigh, kTq251v2AltitudeMin, kTq251v2AltitudeMax, kTq251v2AltitudeAverage, Format::kE),
    grid_row(kTq251v2FeelsLikeCaption, kTq251v2FeelsLikeUnit, kTq251v2FeelsLikeValue, kTq251v2FeelsLikeLow,
             kTq251v2FeelsLikeHigh, kTq251v2FeelsLikeMin, kTq251v2FeelsLikeMax, kTq251v2FeelsLikeAverage, Format::kF),
};
// One ascending list, so muting reaches across the whole grid: a pressure fault, channel 0, mutes
// the threshold alarms of all eleven channels, while a fault on channel 10 mutes just its own.
constexpr int k_tq251v2_channels[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

constexpr int k_tq251v2_top[] = {kTq251v2Description, kTq251v2Firmware, kTq251v2PressureCalibration, kTq251v2State,
                                 kTq251v2AlarmHistory, kTq251v2DateTime, kTq251v2ResetTime, kTq251v2Battery};
// The grid's own controls are missing here as on the TQ-246, so they too are left to clear_rows.
constexpr int k_tq251v2_displays[] = {kTq251v2Memory, kTq251v2Interval, kTq251v2Overwrite, kTq251v2LogGroup,
                                      kTq251v2Description, kTq251v2Firmware, kTq251v2PressureCalibration, kTq251v2Probe,
                                      kTq251v2TrhCalibration, kTq251v2SpeedCalibration, kTq251v2State,
                                      kTq251v2AlarmHistory, kTq251v2DateTime, kTq251v2ResetTime, kTq251v2Battery};
// Three captions only: the memory caption is in the layout but not in this list, unlike on the
// other meters.
constexpr int k_tq251v2_status_captions[] = {kTq251v2IntervalCaption, kTq251v2OverwriteCaption,
                                             kTq251v2LogGroupCaption};
constexpr MeterFrameIds k_tq251v2_frame{.top = k_tq251v2_top, .displays = k_tq251v2_displays, .state = kTq251v2State,
                                        .date_time = kTq251v2DateTime, .reset_time = kTq251v2ResetTime,
                                        .memory_fill = kTq251v2Memory, .memory_unit = kTq251v2MemoryUnit,
                                        .interval = kTq251v2Interval, .overwrite = kTq251v2Overwrite,
                                        .group = kTq251v2LogGroup, .status_captions = k_tq251v2_status_captions,
                                        .overwrite_on = kTq251v2OverwriteOn, .overwrite_off = kTq251v2OverwriteOff,
                                        .version_message = kTq251v2VersionMessage};

}  // namespace

// Follows the same course as Tq246ViewCells: frame, early return with cleared rows, probe, panel
// data, then the channels. The differences are a single probe, a separate firmware display and a
// single grid.
std::vector<FormCell> Tq251v2ViewCells(const tq251v2_status_t &s, const MeterViewState &state) {
    const tq251v2_status_body_t &b = s.body;
    // Shortens the flag array only. The battery level lies beside it in b.flags.status and is
    // reached through b.
    const uint8_t *f = b.flags.flag;
    // Places are named here, so the pairs can be checked by reading them. TQ251V2_ALARM_OCCURRED
    // is not a warning; it feeds the alarm history.
    const MeterWarning warnings[] = {
        {f[TQ251V2_MEMORY_ERROR] != 0, kMeterMemoryError},
        {f[TQ251V2_PRESSURE_SENSOR_ERROR] != 0, kMeterPressureSensorError},
        {f[TQ251V2_LOW_VOLTAGE] != 0, kMeterLowVoltage},
        {f[TQ251V2_PANEL_CALIBRATION_ERROR] != 0, kMeterPanelCalibrationError},
        {f[TQ251V2_CLOCK_ERROR] != 0, kMeterClockError},
        {f[TQ251V2_PROBE_CALIBRATION_ERROR] != 0, kMeterProbeCalibrationError},
        {f[TQ251V2_DAC_ERROR] != 0, kMeterDacError},
        {f[TQ251V2_HUMIDITY_SENSOR_ERROR] != 0, kMeterHumiditySensorError},
        {f[TQ251V2_PT100_ERROR] != 0, kMeterPt100Error},
        {f[TQ251V2_PT1000_ERROR] != 0, kMeterPt1000Error},
        {f[TQ251V2_BLUETOOTH_ERROR] != 0, kMeterBluetoothError}};
    const MeterFrameValues frame = frame_values(s, b, b.values.reset_time, f[TQ251V2_CLOCK_ERROR] != 0, warnings);
    std::vector<FormCell> cells = MeterFrameCells(k_tq251v2_frame, frame, state);
    // The grid has to be disabled here, as the frame's list of displays does not include it.
    if (!MeterShowsData(state, frame.charging)) {
        clear_rows(cells, k_tq251v2_rows, TQ251V2_CHANNELS);
        return cells;
    }
    const MeterStatus shared = Tq251v2MeterStatus(s);

    const tq251v2_probe_t &p = b.probe;
    // A probe that is connected but not valid is treated as absent, so its type, serial and dates
    // are not shown.
    const bool probe = shared.probe_connected && shared.probe_valid;
    // Depends on probe as well, so the type is not consulted for an absent or invalid probe.
    const bool speed = probe && Tq251v2HasSpeedSensor(p.type);
    // Captions follow their displays: the speed caption may be grey while the other two are
    // active, when the probe has no speed sensor.
    enable(cells, kTq251v2ProbeCaption, probe);
    enable(cells, kTq251v2TrhCalibrationCaption, probe);
    enable(cells, kTq251v2SpeedCalibrationCaption, speed);
    if (probe) {
        const wxString name = Tq251v2ProbeTypeName(p.type);
        // Only 'K' and 'W' are sub-versions; a blank means none, and any
        // other byte (a probe never set up) would print as a stray glyph.
        const char variant = static_cast<char>(p.subversion);
        // With serial 57, sub-version K gives the type name, K and "nr 57"; with a blank or any
        // other byte the letter is left out.
        set_text(cells, kTq251v2Probe, variant == 'K' || variant == 'W'
                                  ? wxString::Format("%s%c nr %d", name, variant, static_cast<int>(p.serial))
                                  : wxString::Format("%s nr %d", name, static_cast<int>(p.serial)));
        set_text(cells, kTq251v2TrhCalibration, date_text(p.temperature_year, p.temperature_month));
        // Without a speed sensor the whole cell is replaced: apart from the id and the disabled
        // state its members return to their defaults, so nothing set earlier by the frame remains
        // in it.
        if (speed)
            set_text(cells, kTq251v2SpeedCalibration, date_text(p.speed_year, p.speed_month));
        else
            cell_of(cells, kTq251v2SpeedCalibration) = {.id = kTq251v2SpeedCalibration, .enabled = false};
    } else {
        // Without a probe the three displays are disabled together, matching the captions handled
        // above.
        for (int id : {kTq251v2Probe, kTq251v2TrhCalibration, kTq251v2SpeedCalibration}) enable(cells, id, false);
    }

    const uint16_t fw = s.version.firmware;
    // The firmware is not part of this text, in contrast to the TQ-246, because it has a display
    // of its own.
    set_text(cells, kTq251v2Description, wxString::Format("%s nr %d", MeterOptionTypeText("TQ-251", shared),
                                           static_cast<int>(s.version.serial)));
    // Shown without a condition: this code does not ask whether a barometer is fitted, as the
    // TQ-246 does.
    set_text(cells, kTq251v2PressureCalibration, date_text(s.version.year2, s.version.month2));
    // Split as on the TQ-246: 2007 reads 2.007, and the zeros keep it apart from 2.700.
    set_text(cells, kTq251v2Firmware, wxString::Format("%d.%03d", fw / k_firmware_minors, fw % k_firmware_minors));
    // No validity flag is consulted for the history or for the battery on this meter, so both are
    // shown whenever data are.
    alarm_history(cells, kTq251v2AlarmHistory, f[TQ251V2_ALARM_OCCURRED] != 0, kTq251v2AlarmOccurred, kTq251v2NoAlarm);
    battery(cells, kTq251v2Battery, b.flags.status);

    const tq251v2_values_t &v = b.values;
    const tq251v2_alarms_t &a = b.alarms;
    // The same adapter as for the TQ-246, but this record keeps a separate array for each quantity
    // instead of one array with four places per channel.
    auto reading = [&v, &a](int ch) {
        // low_flag and high_flag come from the triggered arrays, so the meter decides on the alarm
        // and the limits are only displayed.
        return ChannelReading{.present = v.present[ch] != 0, .in_alarm = v.error[ch] != 0, .value = v.current[ch],
                              .min = v.min[ch], .average = v.average[ch], .max = v.max[ch], .low = a.low[ch],
                              .high = a.high[ch], .low_flag = a.low_triggered[ch] != 0,
                              .high_flag = a.high_triggered[ch] != 0};
    };
    // The final true makes kA thresholds count as tenths. In this grid that concerns the
    // temperature alone, the one row with that format.
    add_channel_rows(cells, k_tq251v2_channels, k_tq251v2_rows, reading, a.active != 0, shared.high_resolution, true);
    return cells;
}

// The window's layout.

namespace {

// A value display of a grid without tooltips.
constexpr FormItem cell(int id) { return display(id, 0, 0, 9); }
// Starts a new page; the items after it belong to its columns until the next page or group.
constexpr FormItem page(const char *text, int columns) { return {.kind = K::kPage, .text = text, .columns = columns}; }
// Shifts without a test for zero, unlike the helper inside page_row, so it must be given real ids.
// The flow line is therefore written out with space() in place of its thresholds.
constexpr int up(int id) { return id + k_tq246_page_ids; }
// A row of a TQ-246 page: caption, value, thresholds, minimum, maximum,
// average, unit.
constexpr std::array<FormItem, 8> page_line(const char *caption, int caption_id, std::array<int, 6> ids,
                                            const char *unit, int unit_id) {
    // The six ids are taken by position: value, low, high, minimum, maximum, average. They are
    // plain integers, so a swapped pair would compile and show a figure under the wrong heading.
    return {label(caption, up(caption_id)), value(up(ids[0])), lower(up(ids[1])), upper(up(ids[2])),
            value(up(ids[3])), value(up(ids[4])), value(up(ids[5])), label(unit, up(unit_id))};
}
// Eight items to match page_line: the first and last are blank because the caption and the unit
// have no heading. Used for both pages, so a change in the order must be made here and in
// page_line together.
constexpr std::array<FormItem, 8> page_heads() {
    return {space(), label("wynik"), label("alarm dolny"), label("alarm górny"),
            label("minimum"), label("maximum"), label(N_("średnia")), space()};
}

// The lines follow the wish of the page and not the channel numbers: humidity stands before
// pressure, although it is channel 4 and pressure channel 3. That is allowed because cells find
// their controls by id. The alarm history and battery items come straight after status_group and
// so continue its columns, and the two pages follow with eight items a line.
constexpr auto k_tq246_layout = join(
    std::array{
        group(kTq246PanelGroup, N_("Rejestrator TQ-246"), 2), label("Opis:"),
        display(kTq246Description, kMeterTypeTip, 0, 24),
        label(N_("Kalibracja T/RH:"), kTq246TrhCalibrationCaption),
        display(kTq246TrhCalibration, kMeterTemperatureCalibrationTip),
        label(N_("Kalibracja ciśnienia:"), kTq246PressureCalibrationCaption),
        display(kTq246PressureCalibration, kMeterPressureCalibrationTip),
        group(kTq246ProbesGroup, N_("Sondy T2 oraz T3"), 2, true), label(N_("Opis T2:"), kTq246T2NameCaption),
        display(kTq246T2Name, kMeterProbeTip, 0, 20),
        label(N_("Kalibracja T2:"), kTq246T2CalibrationCaption),
        display(kTq246T2Calibration, kMeterProbeCalibrationTip), label(N_("Opis T3:"), kTq246T3NameCaption),
        display(kTq246T3Name, kMeterProbeTip, 0, 20),
        label(N_("Kalibracja T3:"), kTq246T3CalibrationCaption),
        display(kTq246T3Calibration, kMeterProbeCalibrationTip),
    },
    status_group({kTq246StatusGroup, kTq246DateTime, kTq246State, kTq246MemoryCaption, kTq246Memory, kTq246MemoryUnit,
                  kTq246IntervalCaption, kTq246Interval, kTq246OverwriteCaption, kTq246Overwrite, kTq246LogGroupCaption,
                  kTq246LogGroup, kTq246ResetTime}),
    std::array{label(N_("Historia alamów:"), kTq246AlarmHistoryCaption),
               display(kTq246AlarmHistory, kMeterAlarmHistoryTip, 0, 20), space(), label("Bateria:"),
               display(kTq246Battery, 0), label("%")},
    std::array{page(N_("Pomiary podstawowe"), 8)}, page_heads(),
    page_line("Temperatura 1", kTq246PageT1Caption,
              {kTq246PageT1Value, kTq246PageT1Low, kTq246PageT1High, kTq246PageT1Min, kTq246PageT1Max,
               kTq246PageT1Average}, "°C", kTq246PageT1Unit),
    page_line("Temperatura 2", kTq246PageT2Caption,
              {kTq246PageT2Value, kTq246PageT2Low, kTq246PageT2High, kTq246PageT2Min, kTq246PageT2Max,
               kTq246PageT2Average}, "°C", kTq246PageT2Unit),
    page_line("Temperatura 3", kTq246PageT3Caption,
              {kTq246PageT3Value, kTq246PageT3Low, kTq246PageT3High, kTq246PageT3Min, kTq246PageT3Max,
               kTq246PageT3Average}, "°C", kTq246PageT3Unit),
    page_line("Wilgotność", kTq246PageHumidityCaption,
              {kTq246PageHumidityValue, kTq246PageHumidityLow, kTq246PageHumidityHigh, kTq246PageHumidityMin,
               kTq246PageHumidityMax, kTq246PageHumidityAverage}, "%", kTq246PageHumidityUnit),
    page_line("Ciśnienie", kTq246PagePressureCaption,
              {kTq246PagePressureValue, kTq246PagePressureLow, kTq246PagePressureHigh, kTq246PagePressureMin,
               kTq246PagePressureMax, kTq246PagePressureAverage}, "hPa", kTq246PagePressureUnit),
    page_line(N_("T punktu rosy"), kTq246PageDewPointCaption,
              {kTq246PageDewPointValue, kTq246PageDewPointLow, kTq246PageDewPointHigh, kTq246PageDewPointMin,
               kTq246PageDewPointMax, kTq246PageDewPointAverage}, "°C", kTq246PageDewPointUnit),
    page_line(N_("T term. mokrego"), kTq246PageWetBulbCaption,
              {kTq246PageWetBulbValue, kTq246PageWetBulbLow, kTq246PageWetBulbHigh, kTq246PageWetBulbMin,
               kTq246PageWetBulbMax, kTq246PageWetBulbAverage}, "°C", kTq246PageWetBulbUnit),
    page_line("T2 - T1", kTq246PageT2T1Caption,
              {kTq246PageT2T1Value, kTq246PageT2T1Low, kTq246PageT2T1High, kTq246PageT2T1Min, kTq246PageT2T1Max,
               kTq246PageT2T1Average}, "°C", kTq246PageT2T1Unit),
    page_line("T2 - T3", kTq246PageT2T3Caption,
              {kTq246PageT2T3Value, kTq246PageT2T3Low, kTq246PageT2T3High, kTq246PageT2T3Min, kTq246PageT2T3Max,
               kTq246PageT2T3Average}, "°C", kTq246PageT2T3Unit),
    page_line("T2 - Tpr", kTq246PageT2DewPointCaption,
              {kTq246PageT2DewPointValue, kTq246PageT2DewPointLow, kTq246PageT2DewPointHigh, kTq246PageT2DewPointMin,
               kTq246PageT2DewPointMax, kTq246PageT2DewPointAverage}, "°C", kTq246PageT2DewPointUnit),
    std::array{page(N_("Pomiary komfortu cieplnego"), 8)}, page_heads(),
    page_line(N_("T wilg. naturalna"), kTq246PageNaturalWetBulbCaption,
              {kTq246PageNaturalWetBulbValue, kTq246PageNaturalWetBulbLow, kTq246PageNaturalWetBulbHigh,
               kTq246PageNaturalWetBulbMin, kTq246PageNaturalWetBulbMax, kTq246PageNaturalWetBulbAverage}, "°C",
               kTq246PageNaturalWetBulbUnit),
    page_line(N_("T czarnej kuli"), kTq246PageBlackGlobeCaption,
              {kTq246PageBlackGlobeValue, kTq246PageBlackGlobeLow, kTq246PageBlackGlobeHigh, kTq246PageBlackGlobeMin,
               kTq246PageBlackGlobeMax, kTq246PageBlackGlobeAverage}, "°C", kTq246PageBlackGlobeUnit),
    page_line("WBGT", kTq246PageWbgtCaption,
              {kTq246PageWbgtValue, kTq246PageWbgtLow, kTq246PageWbgtHigh, kTq246PageWbgtMin, kTq246PageWbgtMax,
               kTq246PageWbgtAverage}, "°C", kTq246PageWbgtUnit),
    page_line("WBGTs", kTq246PageWbgtsCaption,
              {kTq246PageWbgtsValue, kTq246PageWbgtsLow, kTq246PageWbgtsHigh, kTq246PageWbgtsMin, kTq246PageWbgtsMax,
               kTq246PageWbgtsAverage}, "°C", kTq246PageWbgtsUnit),
    // The flow has no thresholds.
    std::array{label(N_("Przepływ"), up(kTq246PageFlowCaption)), value(up(kTq246PageFlowValue)), space(), space(),
               value(up(kTq246PageFlowMin)), value(up(kTq246PageFlowMax)),
               value(up(kTq246PageFlowAverage)), label("m/s", up(kTq246PageFlowUnit))},
    mode_group(kTq246ModeGroup));

// A row of the TQ-251v2's grid: caption, value, thresholds, minimum,
// average, maximum, unit.
constexpr std::array<FormItem, 8> grid_line(const char *caption, int caption_id, std::array<int, 6> ids,
                                            const char *unit, int unit_id) {
    // Thresholds use the same plain cell() as the readings, where page_line has lower() and
    // upper(). Here the fourth to sixth ids are minimum, average, maximum, so a list of ids cannot
    // be carried over from page_line unchanged.
    return {label(caption, caption_id), cell(ids[0]), cell(ids[1]), cell(ids[2]),
            cell(ids[3]),               cell(ids[4]), cell(ids[5]), label(unit, unit_id)};
}

// The heading line and the id lists both put the average before the maximum, unlike the TQ-246
// pages; if one is changed, the other has to follow. The grid lines are in channel order. The
// measurement group has wxID_ANY for its id, so it cannot be addressed by a fixed id as the groups
// above it can.
constexpr auto k_tq251v2_layout = join(
    std::array{
        group(kTq251v2PanelGroup, N_("Rejestrator TQ-251v2"), 2), label("Opis:"),
        display(kTq251v2Description, kMeterTypeTip, 0, 20), label("Firmware:"),
        display(kTq251v2Firmware, kMeterFirmwareTip), label(N_("Kalibr. ciś.:")),
        display(kTq251v2PressureCalibration, kMeterPressureCalibrationTip),
        group(kTq251v2ProbeGroup, N_("Sonda"), 2, true), label("Opis:", kTq251v2ProbeCaption),
        display(kTq251v2Probe, kMeterProbeTip, 0, 20),
        label(N_("Kalibracja T/RH:"), kTq251v2TrhCalibrationCaption),
        display(kTq251v2TrhCalibration, kMeterProbeCalibrationTip),
        label(N_("Kalibracja prędkości:"), kTq251v2SpeedCalibrationCaption),
        display(kTq251v2SpeedCalibration, kMeterProbeCalibrationTip),
    },
    status_group({kTq251v2StatusGroup, kTq251v2DateTime, kTq251v2State, kTq251v2MemoryCaption, kTq251v2Memory,
                  kTq251v2MemoryUnit, kTq251v2IntervalCaption, kTq251v2Interval, kTq251v2OverwriteCaption,
                  kTq251v2Overwrite, kTq251v2LogGroupCaption, kTq251v2LogGroup, kTq251v2ResetTime}),
    std::array{label(N_("Historia alamów:"), kTq251v2AlarmHistoryCaption),
               display(kTq251v2AlarmHistory, kMeterAlarmHistoryTip, 0, 20), space(), label("Bateria:"),
               display(kTq251v2Battery, 0), label("%")},
    std::array{group(wxID_ANY, "Pomiary", 8), space(), label("wynik"), label("alarm dolny"), label("alarm górny"),
               label("minimum"), label(N_("średnia")), label("maximum"), space()},
    grid_line("Ciśnienie", kTq251v2PressureCaption,
              {kTq251v2PressureValue, kTq251v2PressureLow, kTq251v2PressureHigh, kTq251v2PressureMin,
               kTq251v2PressureAverage, kTq251v2PressureMax}, "hPa", kTq251v2PressureUnit),
    grid_line("Temperatura", kTq251v2TemperatureCaption,
              {kTq251v2TemperatureValue, kTq251v2TemperatureLow, kTq251v2TemperatureHigh, kTq251v2TemperatureMin,
               kTq251v2TemperatureAverage, kTq251v2TemperatureMax}, "°C", kTq251v2TemperatureUnit),
    grid_line("Prędkość", kTq251v2SpeedCaption,
              {kTq251v2SpeedValue, kTq251v2SpeedLow, kTq251v2SpeedHigh, kTq251v2SpeedMin, kTq251v2SpeedAverage,
               kTq251v2SpeedMax}, "m/s", kTq251v2SpeedUnit),
    grid_line(N_("Przepływ"), kTq251v2FlowCaption,
              {kTq251v2FlowValue, kTq251v2FlowLow, kTq251v2FlowHigh, kTq251v2FlowMin, kTq251v2FlowAverage,
               kTq251v2FlowMax}, "m3/h", kTq251v2FlowUnit),
    grid_line("Wilgotność", kTq251v2HumidityCaption,
              {kTq251v2HumidityValue, kTq251v2HumidityLow, kTq251v2HumidityHigh, kTq251v2HumidityMin,
               kTq251v2HumidityAverage, kTq251v2HumidityMax}, "%", kTq251v2HumidityUnit),
    grid_line(N_("Temp. punktu rosy"), kTq251v2DewPointCaption,
              {kTq251v2DewPointValue, kTq251v2DewPointLow, kTq251v2DewPointHigh, kTq251v2DewPointMin,
               kTq251v2DewPointAverage, kTq251v2DewPointMax}, "°C", kTq251v2DewPointUnit),
    grid_line("Termometr mokry", kTq251v2WetBulbCaption,
              {kTq251v2WetBulbValue, kTq251v2WetBulbLow, kTq251v2WetBulbHigh, kTq251v2WetBulbMin,
               kTq251v2WetBulbAverage, kTq251v2WetBulbMax}, "°C", kTq251v2WetBulbUnit),
    grid_line(N_("Gęstość powietrza"), kTq251v2AirDensityCaption,
              {kTq251v2AirDensityValue, kTq251v2AirDensityLow, kTq251v2AirDensityHigh, kTq251v2AirDensityMin,
               kTq251v2AirDensityAverage, kTq251v2AirDensityMax}, "g/m3", kTq251v2AirDensityUnit),
    grid_line(N_("Wilg. bezwzględna"), kTq251v2AbsoluteHumidityCaption,
              {kTq251v2AbsoluteHumidityValue, kTq251v2AbsoluteHumidityLow, kTq251v2AbsoluteHumidityHigh,
               kTq251v2AbsoluteHumidityMin, kTq251v2AbsoluteHumidityAverage, kTq251v2AbsoluteHumidityMax}, "g/kg",
               kTq251v2AbsoluteHumidityUnit),
    grid_line(N_("Wysokość"), kTq251v2AltitudeCaption,
              {kTq251v2AltitudeValue, kTq251v2AltitudeLow, kTq251v2AltitudeHigh, kTq251v2AltitudeMin,
               kTq251v2AltitudeAverage, kTq251v2AltitudeMax}, "m", kTq251v2AltitudeUnit),
    grid_line(N_("T. odczuwalna"), kTq251v2FeelsLikeCaption,
              {kTq251v2FeelsLikeValue, kTq251v2FeelsLikeLow, kTq251v2FeelsLikeHigh, kTq251v2FeelsLikeMin,
               kTq251v2FeelsLikeAverage, kTq251v2FeelsLikeMax}, "°C", kTq251v2FeelsLikeUnit),
    mode_group(kTq251v2ModeGroup));

}  // namespace

// Pairs the layout with the cells of the same model. The template takes the record type, its
// marshalling function, the cell function and the shared status function, which have to match one
// another.
const FormWindow k_tq246_view{.layout = k_tq246_layout,
                              .cells = window_cells<tq246_status_t, marshal_tq246_status, Tq246ViewCells,
                                                    Tq246MeterStatus>,
                              .caption = kTq246WindowCaption, .click = change_panel_mode};
// Uses the same template and the same click handler as the TQ-246; the model's own behaviour lies
// in the layout, the caption and the template arguments.
const FormWindow k_tq251v2_view{.layout = k_tq251v2_layout,
                                .cells = window_cells<tq251v2_status_t, marshal_tq251v2_status, Tq251v2ViewCells,
                                                      Tq251v2MeterStatus>,
                                .caption = kTq251v2WindowCaption, .click = change_panel_mode};
