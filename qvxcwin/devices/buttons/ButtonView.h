// The button loggers' device windows: one form per model over its layout,
// and the cells worked out from a copy of the status by plain functions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qvxcwin/devices/framework/CViewDeviceForm.h"
#include "qvxcwin/devices/buttons/ButtonStatus.h"

// The value cells of a model's form (0: the form has none).
struct ButtonViewIds {
    int identity, rom, name, reader, status_group, battery, state, clock, lifetime, memory_use;
    int measure_group, temperature, low, high, humidity, rh_low, rh_high;
    int mission_group, description, start, duration, interval, memory_full, t_logging, rh_logging;
    int history_header, history_from, history_to, history_samples;
    int histogram_header, histogram_from, histogram_to, histogram_samples;
};

// The TQ-211 window's controls.
enum Tq211Control : int {
    kTq211Identity = 1565, kTq211Rom = 1127, kTq211Name = 1134, kTq211Reader = 1135,
    kTq211StatusGroup = 1570, kTq211Battery = 1566, kTq211State = 1567, kTq211Clock = 1568,
    kTq211Lifetime = 1569, kTq211MemoryUse = 1596, kTq211MeasureGroup = 1448, kTq211Temperature = 1130,
    kTq211Low = 1131, kTq211High = 1132, kTq211MissionGroup = 1572, kTq211Description = 1571,
    kTq211Start = 1575, kTq211Duration = 1579, kTq211Interval = 1583, kTq211MemoryFull = 1585,
    kTq211HistoryHeader = 1612, kTq211HistoryFrom = 1590, kTq211HistoryTo = 1594, kTq211HistorySamples = 1588,
    kTq211HistogramHeader = 1613, kTq211HistogramFrom = 1586, kTq211HistogramTo = 1592,
    kTq211HistogramSamples = 1581,
};

// The Kapsel windows' controls; the DS1921's histogram reuses the numbers
// of the DS1923's humidity cells and temperature logging.
enum KapselControl : int {
    kKapselIdentity = 1833, kKapselRom = 1834, kKapselName = 1835, kKapselReader = 1872,
    kKapselStatusGroup = 1856, kKapselBattery = 1836, kKapselState = 1837, kKapselClock = 1871,
    kKapselLifetime = 1838, kKapselMemoryUse = 1839, kKapselMeasureGroup = 1840, kKapselTemperature = 1841,
    kKapselLow = 1842, kKapselHigh = 1843, kKapselHumidity = 1850, kKapselRhLow = 1851, kKapselRhHigh = 1852,
    kKapselMissionGroup = 1844, kKapselDescription = 1845, kKapselStart = 1846, kKapselDuration = 1847,
    kKapselInterval = 1848, kKapselMemoryFull = 1849, kKapselTLogging = 1857, kKapselRhLogging = 1862,
    kKapselHistoryHeader = 1858, kKapselHistoryFrom = 1853, kKapselHistoryTo = 1854, kKapselHistorySamples = 1855,
    kKapselHistogramHeader = 1857, kKapselHistogramFrom = 1850, kKapselHistogramTo = 1851,
    kKapselHistogramSamples = 1852,
};

// The windows' texts: the state line, the durations and the tooltips.
enum ButtonViewText : unsigned {
    kTq211BatteryOk = 1163, kTq211BatteryLow = 1164, kTq211LastMission = 1165, kTq211LoggingOff = 1166,
    kTq211CurrentMission = 1167, kTq211Logging = 1168, kTq211KeyWait = 1169,
    kTq211StartInSeconds = 1170, kTq211StartInMinutes = 1171, kTq211StartInHours = 1172,
    kTq211Overwrite = 1174, kTq211StopWhenFull = 1175, kTq211MemoryFullAlarm = 1173, kTq211DescriptionText = 1176,
    kKapselBatteryOk = 1377, kKapselPowerFault = 1378, kKapselLastMission = 1379, kKapselLoggingOff = 1380,
    kKapselCurrentMission = 1381, kKapselLogging = 1383,
    kKapselStartInSeconds = 1385, kKapselStartInMinutes = 1386, kKapselStartInHours = 1387,
    kKapselOverwrite = 1402, kKapselStopWhenFull = 1403, kKapselMemoryFullAlarm = 1388, kKapselDescriptionText = 1406,
    kKapselStartDue = 1782,       // "Oczekiwanie na start misji"
    kKapselAlarmWait = 1759,      // "Oczekiwanie na alarm"
    kKapsel21HTitle = 1786, kKapsel21ZTitle = 1787, kKapsel21GTitle = 1788,
    kButtonLoggingHighRes = 1765, kButtonLoggingLowRes = 1766, kButtonLoggingOff = 1767,
    // Durations in seconds: "%u sek" up to "%ud %02uh %02umin %02usek".
    kButtonDurationSeconds = 1760, kButtonDurationMinutes = 1761, kButtonDurationHours = 1762,
    kButtonDurationDays = 1763,
    kButtonIntervalSeconds = 1764, kButtonIntervalMinutes = 1777, kButtonIntervalHours = 1778,
    kButtonIntervalDays = 1779,
    kKapselHumidityTip = 1751, kKapselRhLowTip = 1752, kKapselRhLowAlarmTip = 1753, kKapselRhHighTip = 1754,
    kKapselRhHighAlarmTip = 1755, kKapselTLoggingTip = 1756, kKapselRhLoggingTip = 1757,
    kTq211RomTip = 1217, kTq211NameTip = 1216, kTq211ReaderTip = 1568,
    kTq211BatteryTip = 1218, kTq211StateTip = 1219, kTq211ClockTip = 1220,
    kTq211LifetimeTip = 1221, kTq211MemoryUseTip = 1238, kTq211TemperatureTip = 1222,
    kTq211LowTip = 1223, kTq211LowAlarmTip = 1224, kTq211HighTip = 1225,
    kTq211HighAlarmTip = 1226, kTq211DescriptionTip = 1227, kTq211StartTip = 1228,
    kTq211DurationTip = 1229, kTq211IntervalTip = 1230, kTq211MemoryFullTip = 1231,
    kTq211FromTip = 1235, kTq211ToTip = 1236, kTq211SamplesTip = 1237,
    kTq211HistogramFromTip = 1232, kTq211HistogramToTip = 1233, kTq211HistogramSamplesTip = 1234,
    kKapselRomTip = 1304, kKapselNameTip = 1303, kKapselReaderTip = 1569,
    kKapselBatteryTip = 1326, kKapselStateTip = 1327, kKapselClockTip = 1328,
    kKapselLifetimeTip = 1356, kKapselMemoryUseTip = 1374, kKapselTemperatureTip = 1357,
    kKapselLowTip = 1358, kKapselLowAlarmTip = 1359, kKapselHighTip = 1360,
    kKapselHighAlarmTip = 1361, kKapselDescriptionTip = 1362, kKapselStartTip = 1363,
    kKapselDurationTip = 1364, kKapselIntervalTip = 1365, kKapselMemoryFullTip = 1366,
    kKapselFromTip = 1371, kKapselToTip = 1372, kKapselSamplesTip = 1373,
    kKapselHistogramFromTip = 1367, kKapselHistogramToTip = 1369, kKapselHistogramSamplesTip = 1370,
    kTq211WindowCaption = 5150,   // "%s - status rejestratora"
    kKapselWindowCaption = 5167,
};

// A value cell's caption is its own control: the cell's id and this.
constexpr int k_button_caption = 10000;

// Texts and colours of the state line's cells (string ids).
struct ButtonViewTexts {
    unsigned ok, battery_flag, last_caption, off, current_caption, logging, key_wait;
    unsigned countdown[3];
    unsigned overwrite, stop, full, description_tooltip;
    unsigned start_due;  // the DS1922's "Oczekiwanie na start misji"
};

const ButtonViewIds &ButtonViewIdsOf(ButtonKind kind);
const ButtonViewTexts &ButtonViewTextsOf(ButtonKind kind);

// "start za ..." of the seconds to the start.
wxString ButtonCountdownText(const ButtonViewTexts &texts, uint32_t seconds);
// Durations: minutes ("%u h %02u min ") or seconds by the four messages.
wxString ButtonMinutesText(uint32_t minutes);
wxString ButtonSecondsText(uint32_t seconds, const unsigned (&messages)[4]);
// "50.0 % " of the history memory, or "PEŁNA " (alarm) past its capacity.
wxString ButtonMemoryUseText(uint32_t samples, uint32_t capacity, bool &full);
// "-0.5 °C" of tenths or hundredths.
wxString ButtonValueText(int32_t value, bool hundredths, const char *unit, bool sign = true);

// Every cell of the model's form for the status; name_chars is the name
// cell's width in characters (0: no wrapping).
std::vector<FormCell> ButtonViewCells(const ButtonModel &model, const ButtonStatus &status, bool communicating,
                                      int name_chars);

extern const FormWindow k_tq211_form;
extern const FormWindow k_ds1921_form;
extern const FormWindow k_ds1922_form;
extern const FormWindow k_ds1923_form;
