// What the ZO-421V's device window shows of its status record: plain cells
// over a copy of the record, which the tests call without a display.
#pragma once

#include <vector>

#include "qvxcwin/devices/framework/CViewDeviceForm.h"
#include "qvxcwin/devices/loggers/Tq421aStatus.h"

// The ZO-421V window's controls (the measurement grid's: Tq421aRowControls).
enum Tq421aControl : int {
    kTq421aGroupLogger = 1898, kTq421aSerial = 1899, kTq421aBattery = 1900, kTq421aFullMode = 1909,
    kTq421aFullLabel = 1910, kTq421aGroupMeasures = 1911, kTq421aState = 1912, kTq421aMissionGroup = 1913,
    kTq421aName = 1914, kTq421aInterval = 1915, kTq421aIntervalLabel = 1916, kTq421aIntervalUnit = 1917,
    kTq421aFill = 1918, kTq421aVersion = 1919, kTq421aGroupStatus = 1920, kTq421aClock = 1921,
    kTq421aDescription = 1922, kTq421aDescriptionLabel = 1923, kTq421aFillLabel = 1924, kTq421aFillUnit = 1925,
    kTq421aDeviceA = 1926, kTq421aDeviceB = 1927,
};

// The ZO-421V window's texts.
enum Tq421aWindowText : unsigned {
    kTq421aMeasureError = 1444,      // "BŁ.POM."
    kTq421aCalibrationError = 1445,  // "BŁ.KAL."
    kTq421aNameTextTip = 1448,       // "Nazwa: %s"
    kTq421aWindowCaption = 1475,     // "%s - status rejestratora"
    kTq421aIncompatible = 1530,      // "Nieprawidłowa wersja ZO-421V. ..."
    kTq421aSwitchOpen = 1543, kTq421aSwitchClosed = 1544,
    // The device's faults: "Błąd zapisu do RTC.", ...
    kTq421aRtcWriteErrorText = 1546, kTq421aRtcReadErrorText = 1547, kTq421aRtcPowerErrorText = 1548,
    kTq421aEepromWriteErrorText = 1549, kTq421aEepromReadErrorText = 1550, kTq421aCpuTestErrorText = 1551,
    kTq421aIicErrorText = 1552,
    // Tooltips of the displays, each with its alarm one after it where it has one.
    kTq421aNameTip = 1487, kTq421aSerialTip = 1488, kTq421aVersionTip = 1489, kTq421aBatteryTip = 1490,
    kTq421aStateTip = 1491, kTq421aClockTip = 1492, kTq421aClockAlarmTip = 1493, kTq421aValueTip = 1496,
    kTq421aValueAlarmTip = 1497, kTq421aLowerTip = 1500, kTq421aLowerAlarmTip = 1501, kTq421aUpperTip = 1502,
    kTq421aUpperAlarmTip = 1503, kTq421aDescriptionTip = 1508, kTq421aFullModeTip = 1514,
    kTq421aIntervalTip = 1545, kTq421aFillTip = 1595,
};

// The controls of a measurement row: caption, value, lower and upper
// threshold, of channel 0 (A) or 1 (B).
struct Tq421aRowIds {
    int caption, value, lower, upper;
};
// The measurement grid's controls by channel and row.
inline constexpr Tq421aRowIds k_tq421a_row_controls[2][8] = {
    {{2040, 1966, 1967, 1968}, {2041, 1901, 1902, 1903}, {2042, 1948, 1949, 1950}, {2043, 1951, 1952, 1953},
     {2045, 1954, 1955, 1956}, {2046, 1957, 1958, 1959}, {2047, 1960, 1961, 1962}, {2048, 1963, 1964, 1965}},
    {{2049, 1987, 1988, 1989}, {2050, 1904, 1905, 1906}, {2051, 1969, 1970, 1971}, {2052, 1972, 1973, 1974},
     {2053, 1975, 1976, 1977}, {2054, 1978, 1979, 1980}, {2055, 1981, 1982, 1983}, {2056, 1984, 1985, 1986}},
};
Tq421aRowIds Tq421aRowControls(int channel, int row);

// The name's and the description's line length in characters.
constexpr int k_tq421a_text_line = 40;

// The window's cells: usable means communicating with a compatible
// version.
std::vector<FormCell> Tq421aStatusCells(const Tq421aStatus &s, bool usable);

extern const FormWindow k_tq421a_status_window;
