// A simulated meter's current values within their quantity's range, and
// its minima and maxima around its current values and averages.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>

struct PlausibleRange {
    int lo, hi;
};

template <size_t N, class Values>
void ExpectPlausible(const PlausibleRange (&ranges)[N], const Values &v) {
    for (size_t k = 0; k < N; ++k) {
        SCOPED_TRACE(k);
        EXPECT_LE(ranges[k].lo, v.current[k]);
        EXPECT_GE(ranges[k].hi, v.current[k]);
        EXPECT_LE(v.min[k], v.current[k]);
        EXPECT_LE(v.min[k], v.average[k]);
        EXPECT_GE(v.max[k], v.current[k]);
        EXPECT_GE(v.max[k], v.average[k]);
    }
}
