// What the ZO-421V's device window shows of its status record: plain cells
// over a copy of the record, which the tests call without a display.
#pragma once

#include <vector>

#include "qvxcwin/devices/framework/CViewDeviceForm.h"
#include "qvxcwin/devices/loggers/Tq421aStatus.h"

enum Tq421aControl : int {
    kTq421aGroupLogger = 1898, kTq421aSerial = 1899, kTq421aBattery = 1900, kTq421aFullMode = 1909,
    kTq421aFullLabel = 1910, kTq421aGroupMeasures = 1911, kTq421aState = 1912, kTq421aMissionGroup = 1913,
    kTq421aName = 1914, kTq421aInterval = 1915, kTq421aIntervalLabel = 1916, kTq421aIntervalUnit = 1917,
    kTq421aFill = 1918, kTq421aVersion = 1919, kTq421aGroupStatus = 1920, kTq421aClock = 1921,
    kTq421aDescription = 1922, kTq421aDescriptionLabel = 1923, kTq421aFillLabel = 1924, kTq421aFillUnit = 1925,
    kTq421aDeviceA = 1926, kTq421aDeviceB = 1927,
};

// The controls of a measurement row: caption, value, lower and upper
// threshold, of channel 0 (A) or 1 (B).
struct Tq421aRowIds {
    int caption, value, lower, upper;
};
Tq421aRowIds Tq421aRowControls(int channel, int row);

// The name's and the description's line length in characters.
constexpr int k_tq421a_text_line = 40;

// The window's cells: usable means communicating with a compatible
// version.
std::vector<FormCell> Tq421aStatusCells(const Tq421aStatus &s, bool usable);

extern const FormWindow k_tq421a_status_window;
