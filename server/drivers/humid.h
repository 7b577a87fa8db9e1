// Humidity and temperature conversions: quantities the instruments do not
// measure themselves, derived from temperature and relative humidity. Pure
// functions in the devices' integer units; they never fail.
#pragma once
#include <cstdint>

constexpr int HUMID_SAT_PRESSURE_ENTRIES = 123;
// Saturation vapour pressure in Pa, -40 to +82 degC in steps of 1 K (over ice
// below 0 degC).
extern const double humid_sat_pressure_table[HUMID_SAT_PRESSURE_ENTRIES];

// y1 + (y2 - y1) / (x2 - x1) * (x - x1); 0.0 when x1 == x2.
double humid_interpolate(double x1, double y1, double x2, double y2, double x);
// Magnus formula: saturation vapour pressure over water in hPa at t degC.
double humid_magnus_pressure(double t);
// Table entry in Pa, the index clamped to 0..122.
double humid_sat_pressure_entry(int32_t index);
// Saturation vapour pressure in Pa at t (0.1 degC), from the table.
double humid_sat_pressure(int32_t t);
// Dew (frost) point in 0.1 degC, -400..820, of a vapour pressure in Pa.
int32_t humid_dew_point_from_pressure(double e);
// Dew point (0.1 degC), mixing ratio (g/kg) and specific enthalpy (kJ/kg)
// of air at t (0.1 degC) and rh (0.1 %), at 100000 Pa. Outputs may be null.
void humid_dew_point(int32_t t, int32_t rh, int32_t *dew_point, double *mixing_ratio,
                     double *enthalpy);
