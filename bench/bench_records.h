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

// The bytes of records as a series of 6-byte records stores them: the
// time (32 bits) and the value (16 bits), little-endian.
inline std::vector<uint8_t> stored_bytes(const std::vector<qdm_cell_t> &cells) {
    std::vector<uint8_t> raw(cells.size() * 6);
    for (size_t i = 0; i < cells.size(); i++) {
        uint8_t *p = raw.data() + i * 6;
        for (int b = 0; b < 4; b++) p[b] = static_cast<uint8_t>(cells[i].time >> (8 * b));
        p[4] = static_cast<uint8_t>(cells[i].value);
        p[5] = static_cast<uint8_t>(cells[i].value >> 8);
    }
    return raw;
}

// One record of such bytes decoded by hand.
inline qdm_cell_t stored_record(const uint8_t *p) {
    return {p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24, static_cast<uint32_t>(p[4] | p[5] << 8)};
}

// Calls fn(cell) for every record of such bytes: a baseline that reads
// through the data set's own reader hides its cost.
template <class Fn>
void for_each_stored(const std::vector<uint8_t> &raw, Fn fn) {
    for (size_t at = 0; at + 6 <= raw.size(); at += 6) fn(stored_record(raw.data() + at));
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
