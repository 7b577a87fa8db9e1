#include "server/drivers/humid.h"

#include <cmath>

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
