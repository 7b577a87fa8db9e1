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

constexpr int HUMID_WET_BULB_ENTRIES = 126;
// Scaled psychrometric sum 80 * (e_w(Tw) [hPa] + 0.7396725 * Tw + 50) for the
// wet-bulb temperatures -40 to +85 degC in steps of 1 K; strictly increasing.
extern const uint32_t humid_wet_bulb_table[HUMID_WET_BULB_ENTRIES];
// What the wet-bulb lookup gives for a sum above the table: not a temperature.
constexpr double HUMID_WET_BULB_NONE = 1220.0;

// Wet-bulb temperature in degC of a scaled psychrometric sum; -40.0 below the
// table, HUMID_WET_BULB_NONE above it.
double humid_wet_bulb_lookup(uint32_t s);
// Wet-bulb temperature in degC of air at t (0.01 degC) and rh (0.01 %), at
// standard pressure; HUMID_WET_BULB_NONE when outside -40..85 degC.
double humid_wet_bulb(int32_t t, int32_t rh);
// True when a wet-bulb result is a temperature rather than the no-value mark.
bool humid_wet_bulb_valid(double wet_bulb);
// Mixing ratio in 0.01 g/kg of air at t (0.01 degC), rh (0.01 %), p (0.1 hPa).
int32_t humid_mixing_ratio(int32_t t, uint32_t rh, uint32_t p);
// Density of moist air in 0.0001 kg/m3 at t (0.01 degC), rh (0.01 %), p (0.1 hPa).
int32_t humid_air_density(int32_t t, uint32_t rh, uint32_t p);
// Wind-chill temperature in 0.01 degC, -4500..9000, at t (0.01 degC) and air
// speed v (0.01 m/s).
int32_t humid_wind_chill(int32_t t, uint32_t v);
