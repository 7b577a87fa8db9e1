// Unit codes of device readings: their symbols, and conversions within the
// temperature, pressure and length families.
#pragma once

#include <cstdint>

typedef uint32_t units_code_t;

enum : units_code_t {
    UNITS_NONE = 0,
    UNITS_DEG_C = 1,
    UNITS_KELVIN = 2,
    UNITS_DEG_F = 3,
    UNITS_PERCENT = 4,
    UNITS_PA = 5,
    UNITS_HPA = 6,
    UNITS_KPA = 7,
    UNITS_MPA = 8,
    UNITS_BAR = 9,
    UNITS_MMH2O = 10,
    UNITS_MMHG = 11,
    UNITS_MICRON = 12,
    UNITS_ATM = 13,
    UNITS_AT = 14,
    UNITS_PSI = 15,
    UNITS_PSF = 16,
    UNITS_M = 17,
    UNITS_MM = 18,
    UNITS_CM = 19,
    UNITS_LAST = 38,
};

// Symbol in code page 1250 ("°" is 0xB0); empty for codes outside the table.
const char *units_symbol(units_code_t code);

// Converts value, shown with `decimals` places, from one unit to another and
// adjusts the places to a comparable resolution (they may go negative).
// Equal codes or a 0 code on either side give the input unchanged. False
// when no conversion exists; the outputs then hold the input.
bool units_convert(double value, units_code_t from, units_code_t to, int8_t decimals,
                   double *value_out, int8_t *decimals_out);
