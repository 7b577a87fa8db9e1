// Numbers typed into the analysis dialogs' edit fields as fixed-point
// integers at a number of decimals ("1,5" at 2 decimals is 150).
#pragma once

#include <cstdint>
#include <string_view>

// Strict: an optional leading '-', digits and at most one decimal
// separator; an empty text is 0. Extra fraction digits are cut toward
// zero. False (and *value unchanged) for anything else or for a number
// that does not fit 32 bits.
bool ParseFixedPoint(std::string_view text, int decimals, char separator, int32_t *value);
