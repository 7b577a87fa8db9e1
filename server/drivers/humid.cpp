#include "server/drivers/humid.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

const double humid_sat_pressure_table[HUMID_SAT_PRESSURE_ENTRIES] = {
    12.85,  14.38,  16.08,  17.96,  20.04,  22.35,  24.9,   27.71,  30.82,  34.24,
    38.02,  42.17,  46.73,  51.74,  57.25,  63.29,  69.91,  77.16,  85.1,   93.78,
    103.26, 113.62, 124.92, 137.25, 150.68, 165.3,  181.21, 198.52, 217.32, 237.74,
    259.9,  283.94, 309.98, 338.19, 368.73, 401.76, 437.48, 476.06, 517.72, 562.67,
    611.21, 657.1,  706,    758,    813.5,  872.5,  935.2,  1001.9, 1072.8, 1148.1,
    1228,   1312.7, 1402.5, 1497.7, 1598.6, 1705.3, 1818.3, 1937.8, 2064.1, 2197.6,
    2338.6, 2487.4, 2644.4, 2810.1, 2984.7, 3168.8, 3362.6, 3566.7, 3781.5, 4007.5,
    4245.2, 4496,   4758,   5034,   5322,   5626,   5946,   6280,   6630,   6996,
    7382,   7784,   8206,   8646,   9108,   9590,   10094,  10620,  11170,  11746,
    12344,  12970,  13622,  14304,  15012,  15752,  16522,  17324,  18160,  19028,
    19932,  20874,  21852,  22868,  23926,  25024,  26164,  27348,  28578,  29854,
    31178,  32550,  33974,  35450,  36990,  38566,  40206,  41908,  43668,  45490,
    47376,  47376,  47376,
};

double humid_interpolate(double x1, double y1, double x2, double y2, double x) {
    if (x2 - x1 == 0.0) return 0.0;
    return y1 + (y2 - y1) / (x2 - x1) * (x - x1);
}

double humid_magnus_pressure(double t) { return 6.112 * std::exp(17.67 * t / (t + 243.5)); }

double humid_sat_pressure_entry(int32_t index) {
    if (index < 0) index = 0;
    if (index >= HUMID_SAT_PRESSURE_ENTRIES) index = HUMID_SAT_PRESSURE_ENTRIES - 1;
    return humid_sat_pressure_table[index];
}

double humid_sat_pressure(int32_t t) {
    if (t < -400) return humid_sat_pressure_entry(0);
    if (t > 820) return humid_sat_pressure_entry(HUMID_SAT_PRESSURE_ENTRIES - 1);
    int32_t k = (t + 400) / 10;
    int32_t r = (t + 400) - 10 * k;
    double low = humid_sat_pressure_entry(k);
    return low + (humid_sat_pressure_entry(k + 1) - low) * r / 10;
}

int32_t humid_dew_point_from_pressure(double e) {
    if (humid_sat_pressure_entry(0) >= e) return -400;
    if (e >= humid_sat_pressure_entry(HUMID_SAT_PRESSURE_ENTRIES - 1)) return 820;
    for (int32_t k = 1; k < HUMID_SAT_PRESSURE_ENTRIES; ++k) {
        double high = humid_sat_pressure_entry(k);
        if (high > e) {
            double low = humid_sat_pressure_entry(k - 1);
            double f = (e - low) / (high - low);
            return static_cast<int32_t>(f * 10 + 0.5) + 10 * (k - 1) - 400;
        }
    }
    return 820;
}

void humid_dew_point(int32_t t, int32_t rh, int32_t *dew_point, double *mixing_ratio,
                     double *enthalpy) {
    double e = humid_sat_pressure(t) * rh / 1000;
    double x = 0.622 * e / (100000 - e);
    double celsius = t / 10.0;
    if (dew_point != nullptr) *dew_point = humid_dew_point_from_pressure(e);
    if (enthalpy != nullptr) *enthalpy = (2491 + 1.97 * celsius) * x + celsius;
    if (mixing_ratio != nullptr) *mixing_ratio = x * 1000;
}

const uint32_t humid_wet_bulb_table[HUMID_WET_BULB_ENTRIES] = {
    1648,  1709,  1770,  1831,  1892,  1954,  2015,  2077,  2140,  2202,
    2265,  2328,  2392,  2456,  2520,  2585,  2650,  2716,  2782,  2849,
    2917,  2985,  3054,  3124,  3194,  3265,  3338,  3411,  3485,  3561,
    3637,  3715,  3795,  3875,  3958,  4041,  4127,  4214,  4304,  4395,
    4488,  4584,  4682,  4783,  4887,  4993,  5102,  5214,  5330,  5449,
    5572,  5699,  5830,  5965,  6104,  6248,  6398,  6552,  6712,  6878,
    7049,  7227,  7411,  7603,  7801,  8007,  8221,  8443,  8673,  8913,
    9162,  9420,  9689,  9968,  10259, 10561, 10875, 11201, 11541, 11893,
    12260, 12642, 13039, 13451, 13880, 14326, 14790, 15272, 15773, 16293,
    16834, 17397, 17981, 18588, 19218, 19873, 20554, 21260, 21993, 22754,
    23545, 24365, 25215, 26098, 27014, 27963, 28948, 29969, 31027, 32123,
    33260, 34437, 35657, 36920, 38227, 39581, 40983, 42433, 43934, 45487,
    47092, 48753, 50470, 52245, 54080, 55976,
};

double humid_wet_bulb_lookup(uint32_t s) {
    int i = 0;
    while (i < HUMID_WET_BULB_ENTRIES && humid_wet_bulb_table[i] <= s) ++i;
    if (i == HUMID_WET_BULB_ENTRIES) return HUMID_WET_BULB_NONE;
    if (i == 0) return -40.0;
    return humid_interpolate(humid_wet_bulb_table[i - 1], i - 1, humid_wet_bulb_table[i], i, s) -
           40.0;
}

double humid_wet_bulb(int32_t t, int32_t rh) {
    double celsius = t / 100.0;
    double e = 6.112 * std::exp(17.67 * celsius / (celsius + 243.5)) * rh / 10000;
    double sum = (e + 0.7396725 * celsius + 50) * 80;
    // A sum beyond the 32-bit range is beyond the table too.
    if (!(sum > -2147483648.0 && sum < 2147483648.0)) return HUMID_WET_BULB_NONE;
    int32_t s = static_cast<int32_t>(sum);
    return humid_wet_bulb_lookup(static_cast<uint32_t>(s));
}

bool humid_wet_bulb_valid(double wet_bulb) { return wet_bulb >= -40.0 && wet_bulb <= 85.0; }

namespace {

// Truncates toward zero into 32 bits; out-of-range or NaN values saturate so
// that an absurd input never becomes undefined behaviour.
int32_t humid_trunc(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

}  // namespace

int32_t humid_mixing_ratio(int32_t t, uint32_t rh, uint32_t p) {
    double e = humid_magnus_pressure(t / 100.0) * rh / 10000;
    return humid_trunc(e / (p / 10.0 - e) * 0.622 * 100000);
}

int32_t humid_air_density(int32_t t, uint32_t rh, uint32_t p) {
    double celsius = t / 100.0;
    double kelvin = celsius + 273.15;
    double e = humid_magnus_pressure(celsius) * 100 * rh / 10000;
    double pa = p * 10.0;
    double dry = 353.12832 * (pa - e) / (101325 * kelvin);
    double vapour = 2.165 * e / kelvin / 1000;
    return humid_trunc((dry + vapour) * 10000);
}

int32_t humid_wind_chill(int32_t t, uint32_t v) {
    double kmh = v * 3600.0 / 100000;
    double celsius = t / 100.0;
    double root = kmh > 0 ? std::exp(0.5 * std::log(kmh)) : 0.0;
    double w = 33 + (celsius - 33) * (0.478 + 0.237 * root - 0.0124 * kmh);
    if (w < -45) return -4500;
    return humid_trunc(std::min(w, 90.0) * 100);
}
