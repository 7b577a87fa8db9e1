// What the analysis dialogs choose from: the record series of a data set,
// their time range, the pair of series lists, fixed-point fields.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "qvxcwin/logdata/CLogData.h"

// The names of the data set's record series, in directory order.
std::vector<std::string> RecordSeriesNames(CLogData &log);
// The first and last record time over every record series; nullopt when
// there is no record.
std::optional<std::pair<int64_t, int64_t>> AvailableRange(CLogData &log);

// The "available" and "selected" lists of the series dialogs.
struct SeriesChoice {
    std::vector<std::string> available;
    std::vector<std::string> selected;

    void MoveToSelected(size_t row);
    void MoveToAvailable(size_t row);
    void MoveAllToSelected();
};

// A fixed-point number typed at so many decimals: digits with an optional
// leading '-' and at most one decimal separator; empty is 0; extra
// fraction digits are cut toward zero. False (and *value unchanged) for
// anything else or a value beyond 32 bits.
bool ParseFixedPointText(const std::string &text, int decimals, char separator, int32_t *value);

// The time range of the pickers and the preset in force.
struct TimeRangeChoice {
    int preset = 0;
    int64_t from = 0;
    int64_t to = 0;
};
