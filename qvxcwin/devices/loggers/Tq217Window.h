// What the TQ-217's device window shows of its status record: plain cells
// over a copy of the record, which the tests call without a display.
#pragma once

#include <vector>

#include "qvxcwin/devices/framework/CViewDeviceForm.h"
#include "qvxcwin/devices/loggers/Tq217Status.h"

// The TQ-217 window's controls.
enum Tq217Control : int {
    kTq217GroupMeasures = 1484, kTq217GroupLogger = 1485, kTq217GroupStatus = 1525,
    kTq217HistogramLabel = 1614, kTq217HistoryLabel = 1621,
    kTq217Name = 1470, kTq217Serial = 1471, kTq217Battery = 1472, kTq217State = 1473, kTq217Lifetime = 1475,
    kTq217Temperature = 1476, kTq217TLow = 1477, kTq217THigh = 1478, kTq217Start = 1479, kTq217Interval = 1481,
    kTq217FullMode = 1482, kTq217MissionGroup = 1483, kTq217HiRes = 1487, kTq217Humidity = 1490,
    kTq217RhLow = 1491, kTq217RhHigh = 1492, kTq217Version = 1493, kTq217Description = 1494,
    kTq217DewPoint = 1497, kTq217Period = 1498, kTq217End = 1499, kTq217Duration = 1500, kTq217Planned = 1503,
    kTq217MixingRatio = 1505, kTq217Enthalpy = 1506, kTq217Clock = 1531,
    kTq217FirstSince = 1616, kTq217LastSince = 1618, kTq217CountSince = 1619,
    kTq217FirstHeld = 1623, kTq217LastHeld = 1625, kTq217CountHeld = 1627, kTq217MemoryUse = 1628,
    kTq217PeriodLabel = 1633,
    kTq217HumidityLabel = 1693, kTq217DewPointLabel = 1694, kTq217MixingLabel = 1695, kTq217EnthalpyLabel = 1696,
};

// The TQ-217 window's texts.
enum Tq217WindowText : unsigned {
    kTq217StartTimeError = 11,  // "Błąd czasu startu misji!"
    kTq217No = 13, kTq217Yes = 57649,
    kTq217StartInSeconds = 1170, kTq217StartInMinutes = 1171, kTq217StartInHours = 1172,  // "start za %u sekund"
    kTq217MemoryFull = 1173,       // "PEŁNA"
    kTq217BatteryVeryWeak = 1177,  // "bardzo słaba"
    kTq217MeasureError = 1178,     // "BŁ.POM."
    kTq217CalibrationError = 1179, // "BŁ.KAL."
    kTq217EndUnknown = 1180,       // "nieokreślony"
    kTq217UntilStopped = 1181,     // "do zatrzymania"
    kTq217NameTextTip = 1182,         // "Nazwa: %s"
    kTq217KeyWait = 1169,          // "oczekiwanie na start przyciskiem"
    kTq217WindowCaption = 1209,    // "%s - status rejestratora"
    kTq217Incompatible = 1424,     // "Wersja tego rejestratora TQ-217 nie jest poprawna ..."
    // Tooltips of the displays, each with its alarm one after it where it has one.
    kTq217HiResTip = 282, kTq217NameTip = 1239, kTq217SerialTip = 1240, kTq217VersionTip = 1241,
    kTq217BatteryTip = 1242, kTq217StateTip = 1243, kTq217ClockTip = 1244, kTq217ClockAlarmTip = 1245,
    kTq217LifetimeTip = 1246, kTq217PeriodTip = 1247, kTq217TemperatureTip = 1248, kTq217TemperatureAlarmTip = 1249,
    kTq217HumidityTip = 1250, kTq217HumidityAlarmTip = 1251, kTq217TLowTip = 1252, kTq217TLowAlarmTip = 1253,
    kTq217THighTip = 1254, kTq217THighAlarmTip = 1255, kTq217RhLowTip = 1256, kTq217RhLowAlarmTip = 1257,
    kTq217RhHighTip = 1258, kTq217RhHighAlarmTip = 1259, kTq217DescriptionTip = 1260, kTq217StartTip = 1261,
    kTq217EndTip = 1262, kTq217DurationTip = 1263, kTq217PlannedTip = 1264, kTq217IntervalTip = 1265,
    kTq217FullModeTip = 1266, kTq217MemoryUseTip = 1273, kTq217DewPointTip = 1792, kTq217DewPointAlarmTip = 1793,
    kTq217MixingRatioTip = 1794, kTq217MixingRatioAlarmTip = 1795, kTq217EnthalpyTip = 1796,
    kTq217EnthalpyAlarmTip = 1797,
};

// The device's codes in place of a measurement.
enum Tq217Reading : int32_t {
    k_tq217_above_range = 32764, k_tq217_below_range = 32765, k_tq217_calibration_error = 32766,
    k_tq217_measure_error = 32767,
};

// The name's and the description's line length in characters.
constexpr int k_tq217_text_line = 40;

// The window's cells: usable means communicating with a compatible
// version. The clock's error is the window's own reading of the clock.
std::vector<FormCell> Tq217StatusCells(const Tq217Status &s, bool usable);

extern const FormWindow k_tq217_status_window;
