// Statistics of record series: over a time range (minimum, maximum, mean and
// the mean kinetic temperature), and over fixed calendar periods as new
// derived series.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "qvxcwin/logdata/CLogData.h"

// Value cells of the series' type letter (float bits for f channels).
struct SeriesStatistics {
    uint32_t mean = 0;
    uint32_t minimum = 0;
    uint32_t maximum = 0;
    uint32_t mkt = 0;
};

// Over the valid records with from <= t <= to. False when none counted
// (*out is left as it was).
bool ComputeSeriesStatistics(CLogData &log, const qdb_entry_t *entry, const qdm_descriptor_t &descriptor,
                             int64_t from, int64_t to, SeriesStatistics *out, bool with_mkt,
                             const LogDataOptions &options);
// The same over cells in memory (all the records of a series, in stored
// order) that chunks(fn) hands to fn a part at a time.
using SeriesCellChunks = std::function<void(const std::function<void(const qdm_cell_t *, uint32_t)> &)>;
bool ComputeSeriesStatistics(const SeriesCellChunks &chunks, const qdm_descriptor_t &descriptor, int64_t from,
                             int64_t to, SeriesStatistics *out, bool with_mkt, const LogDataOptions &options);

// A series' statistics counted once over a range (a report's table), which
// a graph of the same series, range and constants takes instead of a pass
// of its own.
struct CountedSeriesStatistics {
    std::string name;
    int64_t from = 0;
    int64_t to = 0;
    bool with_mkt = false;
    double energy = 0;  // the MKT's activation energy and gas constant
    double gas = 0;
    bool counted = false;  // false: no valid record in the range
    SeriesStatistics figures;
};
// Counts them over an entry of the data set, kept with its name, the range
// and the constants.
CountedSeriesStatistics CountSeriesStatistics(CLogData &log, const qdb_entry_t *entry,
                                              const qdm_descriptor_t &descriptor, int64_t from, int64_t to,
                                              bool with_mkt, const LogDataOptions &options);

// "Min:%s Maks:%s Śr:%s MKT:%s %s" (string 206) with MKT, else string 19.
std::string FormatSeriesStatistics(const char *type, const char *unit, const SeriesStatistics &stats, bool with_mkt,
                                   const LogDataOptions &options);

// A fixed-point value at d decimals: 5 at 2 gives "0,05", -5 "-0,05".
std::string FormatFixedDecimals(int32_t value, int decimals, char separator);

enum StatisticsPeriod { kPeriodHour = 0, kPeriod6Hours = 1, kPeriod12Hours = 2, kPeriodDay = 3, kPeriodMonth = 4 };

struct PeriodStatisticsRequest {
    std::vector<std::string> series;  // record entries of the log
    int64_t from = 0;
    int64_t to = QDM_TIME_MAX;
    bool amplitude = false;
    bool minimum = false;
    bool maximum = false;
    bool average = false;
    int period = kPeriodHour;
};

// Appends to the log, per named series and chosen statistic, one point per
// calendar period ("t 1h min", "t d avg" ...). The point's time is the
// period's middle (1 h: minute 30; 6 h: 03, 09, 15, 21; day: 12:00; month:
// the 15th, 00:00), kept within the range.
void ComputePeriodStatistics(CLogData &log, const PeriodStatisticsRequest &request);

// The descriptor of a derived series: letter s, raw integer limits and the
// marker 7fffffff; for the mean letter f with the limits in units.
qdm_descriptor_t DerivedDescriptor(const qdm_descriptor_t &source, bool mean);
