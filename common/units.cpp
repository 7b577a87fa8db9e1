#include "common/units.h"

#include <algorithm>

namespace {

const char *const symbols[UNITS_LAST + 1] = {
    "",          "\xB0" "C",  "K",        "\xB0" "F", "%",         "Pa",       "hPa",
    "kPa",       "MPa",       "bar",      "mmH2O",    "mmHg",      "micron",   "atm",
    "at",        "psi",       "psf",      "m",        "mm",        "cm",       "klx",
    "W/m2",      "umol/sm2",  "0.01 W/m2", "m/s",     "Ohm",       "\xB0",     "s",
    "mm/h",      "ud/cm2",    "ud/cm2h",  "V",        "Hz",        "Lux",      "g",
    "kOhm",      "V",         "ppm",      "mS/m",
};

// The constants are the devices' single-precision values widened to double;
// they are kept exactly so that converted readings match the instruments.
constexpr double kKelvinOffset = 273.1499938964844;
constexpr double kFahrenheitFactor = 1.7999999523162842;

struct step_t {
    double value;
    int decimals;
};

bool is_pressure(units_code_t c)
{
    return c >= UNITS_PA && c <= UNITS_PSF;
}

bool is_length(units_code_t c)
{
    return c >= UNITS_M && c <= UNITS_CM;
}

bool is_temperature(units_code_t c)
{
    return c >= UNITS_DEG_C && c <= UNITS_DEG_F;
}

step_t temperature_to_base(units_code_t from, step_t s)
{
    if (from == UNITS_KELVIN)
        return {s.value - kKelvinOffset, s.decimals};
    if (from == UNITS_DEG_F)
        return {(s.value - 32) * 5 / 9, s.decimals};
    return s;
}

step_t temperature_from_base(units_code_t to, step_t s)
{
    if (to == UNITS_KELVIN)
        return {s.value + kKelvinOffset, std::max(s.decimals, 2)};
    if (to == UNITS_DEG_F)
        return {s.value * kFahrenheitFactor + 32, std::max(s.decimals, 1)};
    return s;
}

step_t pressure_to_base(units_code_t from, step_t s)
{
    double x = s.value;
    int d = s.decimals;
    switch (from) {
    case UNITS_PA: return {x / 1000, d + 3};
    case UNITS_HPA: return {x / 10, d + 1};
    case UNITS_MPA: return {x * 1000, d - 3};
    case UNITS_BAR: return {x * 100, d - 2};
    case UNITS_MMH2O: return {x * 980665 / 100000000, d + 2};
    case UNITS_MMHG: return {x / 7.500619888305664, d + 1};
    case UNITS_MICRON: return {x / 7500.6201171875, d + 4};
    case UNITS_ATM: return {x / 0.009869229979813099, d - 2};
    case UNITS_AT: return {x * 980665 / 10000, d - 2};
    case UNITS_PSI: return {x * 6.889999866485596, d - 1};
    case UNITS_PSF: return {x * 478 / 10000, d + 1};
    default: return s;
    }
}

step_t pressure_from_base(units_code_t to, step_t s)
{
    double x = s.value;
    int d = s.decimals;
    switch (to) {
    case UNITS_PA: return {x * 1000, d - 3};
    case UNITS_HPA: return {x * 10, d - 1};
    case UNITS_MPA: return {x / 1000, d + 3};
    case UNITS_BAR: return {x / 100, d + 2};
    case UNITS_MMH2O: return {x / 980665 * 100000000, d - 2};
    case UNITS_MMHG: return {x * 7.50062, d - 1};
    case UNITS_MICRON: return {x * 7500.62, d - 4};
    case UNITS_ATM: return {x * 0.00986923, d + 2};
    case UNITS_AT: return {x / 980665 * 10000, d + 2};
    case UNITS_PSI: return {x / 6.89, d + 1};
    case UNITS_PSF: return {x / 478 * 10000, d - 1};
    default: return s;
    }
}

step_t length_convert(units_code_t from, units_code_t to, step_t s)
{
    double x = s.value;
    int d = s.decimals;
    if (from == UNITS_M)
        return to == UNITS_MM ? step_t{x * 1000, d - 3} : step_t{x * 100, d - 2};
    if (from == UNITS_MM)
        return to == UNITS_M ? step_t{x / 1000, d + 3} : step_t{x / 10, d + 1};
    return to == UNITS_M ? step_t{x / 100, d + 2} : step_t{x * 10, d - 1};
}

}  // namespace

const char *units_symbol(units_code_t code)
{
    return code <= UNITS_LAST ? symbols[code] : "";
}

bool units_convert(double value, units_code_t from, units_code_t to, int8_t decimals,
                   double *value_out, int8_t *decimals_out)
{
    step_t s{value, decimals};
    bool ok = true;
    if (from == to || from == UNITS_NONE || to == UNITS_NONE) {
        // unchanged
    } else if (is_temperature(from) && is_temperature(to)) {
        s = temperature_from_base(to, temperature_to_base(from, s));
    } else if (is_pressure(from) && is_pressure(to)) {
        s = pressure_from_base(to, pressure_to_base(from, s));
    } else if (is_length(from) && is_length(to)) {
        s = length_convert(from, to, s);
    } else {
        ok = false;
        s = {value, decimals};
    }
    if (value_out)
        *value_out = s.value;
    // The count is 8 bits; keep an absurd input from wrapping round.
    if (decimals_out)
        *decimals_out = static_cast<int8_t>(std::clamp(s.decimals, -128, 127));
    return ok;
}
