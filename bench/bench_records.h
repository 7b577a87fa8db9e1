// Reading a record series of a data set in chunks, as a baseline must.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "qvxcwin/logdata/CLogData.h"

// Calls fn(cell) for every record of the entry in stored order.
template <class Fn>
void for_each_record(CLogData &log, const qdb_entry_t *entry, Fn fn) {
    std::vector<qdm_cell_t> chunk(8192);
    for (uint32_t at = 0; at < entry->count; at += static_cast<uint32_t>(chunk.size())) {
        const uint32_t n = std::min<uint32_t>(entry->count - at, static_cast<uint32_t>(chunk.size()));
        if (qdm_record_read_cells(&log, entry, at, n, chunk.data()) != 0) std::exit(1);
        for (uint32_t i = 0; i < n; i++) fn(chunk[i]);
    }
}

// What a pass over an x3.1 series keeps for its statistics: sum, count,
// minimum, maximum and how often each raw value occurs, so that the MKT's
// exponential is taken once per distinct value.
struct RecordStats {
    int64_t sum = 0;
    int64_t count = 0;
    int minimum = INT32_MAX;
    int maximum = INT32_MIN;
    std::vector<uint32_t> seen = std::vector<uint32_t>(0x10000);

    void Add(uint32_t raw, int v) {
        sum += v;
        count++;
        minimum = std::min(minimum, v);
        maximum = std::max(maximum, v);
        seen[raw & 0xFFFF]++;
    }
    // The mean kinetic temperature in degrees (E/R of 10000 K).
    double Mkt() const {
        double sum_e = 0;
        for (uint32_t raw = 0; raw < seen.size(); raw++)
            if (seen[raw] != 0) sum_e += seen[raw] * std::exp(-10000.0 / (static_cast<int16_t>(raw) / 10.0 + 273.15));
        return -10000.0 / std::log(sum_e / static_cast<double>(count)) - 273.15;
    }
};
