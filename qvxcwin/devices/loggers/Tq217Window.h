// What the TQ-217's device window shows of its status record: plain cells
// over a copy of the record, which the tests call without a display.
#pragma once

#include <vector>

#include "qvxcwin/devices/framework/CViewDeviceForm.h"
#include "qvxcwin/devices/loggers/Tq217Status.h"

enum Tq217Control : int {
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
// The name's and the description's line length in characters.
constexpr int k_tq217_text_line = 40;

// The window's cells: usable means communicating with a compatible
// version. The clock's error is the window's own reading of the clock.
std::vector<FormCell> Tq217StatusCells(const Tq217Status &s, bool usable);

extern const FormWindow k_tq217_status_window;
