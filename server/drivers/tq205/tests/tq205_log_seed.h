// A full log memory that has wrapped, seeded into the TQ205 simulator, and
// the samples a complete read-out must give back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "common/list.h"
#include "common/records/tq205_records.h"
#include "sim/sim_tq205.h"

namespace tq205_seed {

constexpr uint32_t k2018 = 1514764800;

struct Sample {
    uint32_t time;
    int16_t value[2];
};

// The head gets its wrap flag and the write page, which holds the oldest
// page; from there each of the 128 pages holds 4 samples of two channels,
// 10 minutes apart, page after page in time. The page `bad` places after
// the oldest carries a wrong CRC, so it gives no samples; the page being
// written holds one more sample. The head needs channels 0 and 1 active, of
// types whose ranges take the values (temperature and humidity do).
inline std::vector<Sample> SeedWrappedLog(SimTq205 &sim, SimTq205Head head, uint16_t write_page,
                                          uint32_t bad) {
    head.flags = static_cast<uint16_t>(head.flags | (1u << 4));
    head.write_page = write_page;
    sim.SetHead(head);
    std::vector<Sample> expected;
    for (uint32_t k = 0; k < 128; ++k) {
        uint32_t page = (write_page + k) % 128;
        uint32_t minutes = 1000 + k * 40;
        std::vector<int16_t> values;
        for (int16_t i = 0; i < 4; ++i) {
            values.push_back(static_cast<int16_t>(k * 4 + i));
            values.push_back(static_cast<int16_t>(i * 100 + k % 7));
        }
        sim.SetPage(static_cast<int>(page), 0xFC, 10, minutes, values, 4, k == bad);
        if (k == bad) continue;
        for (uint32_t i = 0; i < 4; ++i)
            expected.push_back({k2018 + (minutes + i * 10) * 60, {values[2 * i], values[2 * i + 1]}});
    }
    uint32_t minutes = 1000 + 128 * 40;
    sim.SetPage(-1, 0xFC, 10, minutes, {9, 8}, 1);
    expected.push_back({k2018 + minutes * 60, {9, 8}});
    return expected;
}

// The read-out's samples, oldest first, against the seeded ones: times,
// values of the two channels, the others absent.
inline ::testing::AssertionResult SameSamples(const list_t *samples,
                                              const std::vector<Sample> &expected) {
    if (list_count(samples) != expected.size())
        return ::testing::AssertionFailure()
               << list_count(samples) << " samples, " << expected.size() << " seeded";
    list_node_t *cursor = list_begin(samples);
    for (size_t i = 0; i < expected.size(); ++i) {
        auto *s = static_cast<const tq205_sample_t *>(list_next_data(samples, &cursor));
        const Sample &e = expected[i];
        if (s->time != e.time || s->value[0] != e.value[0] || s->value[1] != e.value[1] ||
            s->present[0] != 1 || s->present[1] != 1 || s->present[2] != 0 || s->value[2] != -1)
            return ::testing::AssertionFailure()
                   << "sample " << i << ": time " << s->time << " values " << s->value[0] << ", "
                   << s->value[1] << ", " << s->value[2] << "; seeded time " << e.time
                   << " values " << e.value[0] << ", " << e.value[1];
    }
    return ::testing::AssertionSuccess();
}

}  // namespace tq205_seed
