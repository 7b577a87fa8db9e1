// Lengths of time in the units device clocks and counters use.
#pragma once

#include <cstdint>

constexpr uint32_t k_minutes_per_day = 24 * 60;
constexpr uint32_t k_seconds_per_hour = 60 * 60;
constexpr uint32_t k_seconds_per_day = 24 * k_seconds_per_hour;
