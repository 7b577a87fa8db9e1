// Timing helpers shared by the benchmarks.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

inline double seconds(const std::function<void()> &fn) {
    auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A measured step against its baseline timed right before it in each
// repetition: the medians of both and of the per-repetition ratios.
struct Compared {
    double base = 0;
    double time = 0;
    double ratio = 0;
};

inline Compared compare_each(const std::function<void()> &baseline, const std::function<void()> &fn, int reps) {
    std::vector<double> base, own, ratios;
    for (int r = 0; r < reps; r++) {
        const double b = seconds(baseline);
        const double o = seconds(fn);
        base.push_back(b);
        own.push_back(o);
        ratios.push_back(o / b);
    }
    return {median(base), median(own), median(ratios)};
}
