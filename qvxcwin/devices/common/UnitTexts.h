// Unit texts the device windows show beside values (UTF-8).
#pragma once

constexpr const char *k_celsius = "\u00B0C";
