// What the analysis dialogs choose from: the record series of a data set
// and their time range.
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

// The time range of the pickers and the preset in force.
struct TimeRangeChoice {
    int preset = 0;
    int64_t from = 0;
    int64_t to = 0;
};
