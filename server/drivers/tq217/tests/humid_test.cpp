/*
 * Checks the humidity arithmetic in tenths of a degree and tenths of a percent: saturation
 * pressure from a table, its inversion to a dew point, and the mixing ratio and enthalpy derived
 * from them.
 */
#include <gtest/gtest.h>

#include "server/drivers/humid.h"

namespace {

TEST(Humid, SaturationPressureTable) {
    EXPECT_DOUBLE_EQ(12.85, humid_sat_pressure(-401));
    EXPECT_DOUBLE_EQ(12.85, humid_sat_pressure(-400));
    EXPECT_DOUBLE_EQ(47376, humid_sat_pressure(820));
    EXPECT_DOUBLE_EQ(47376, humid_sat_pressure(821));
    // 79.5 degC lies half way between two entries: 45490 + 1886 * 5 / 10 = 46433. From 80.0 degC
    // on, the last entry holds.
    EXPECT_DOUBLE_EQ(45490 + (47376 - 45490) * 5 / 10.0, humid_sat_pressure(795));
    EXPECT_DOUBLE_EQ(47376, humid_sat_pressure(805));
    EXPECT_DOUBLE_EQ(12.85, humid_sat_pressure_entry(-5));
    EXPECT_DOUBLE_EQ(47376, humid_sat_pressure_entry(500));
    // Two points with the same x give 0.0 instead of a division by zero.
    EXPECT_DOUBLE_EQ(0.0, humid_interpolate(3, 1, 3, 9, 7));
}

TEST(Humid, DewPoint) {
    EXPECT_EQ(-400, humid_dew_point_from_pressure(12.85));
    EXPECT_EQ(820, humid_dew_point_from_pressure(47376));
    EXPECT_EQ(820, humid_dew_point_from_pressure(60000));
    EXPECT_EQ(0, humid_dew_point_from_pressure(611.21));
    EXPECT_EQ(10, humid_dew_point_from_pressure(657.09));
    // At 100.0 % the dew point is the air temperature itself, within a tenth of rounding.
    for (int32_t t : {-150, 0, 215, 500}) {
        int32_t dew;
        humid_dew_point(t, 1000, &dew, nullptr, nullptr);
        EXPECT_NEAR(t, dew, 1) << t;
    }
    int32_t dew;
    double mixing, enthalpy;
    humid_dew_point(0, 0, &dew, &mixing, &enthalpy);
    EXPECT_EQ(-400, dew);
    EXPECT_DOUBLE_EQ(0.0, mixing);
    EXPECT_DOUBLE_EQ(0.0, enthalpy);
    // 25 degC and 50 %: about 9.9 g/kg and 50 kJ/kg at 1000 hPa.
    humid_dew_point(250, 500, &dew, &mixing, &enthalpy);
    EXPECT_NEAR(139, dew, 2);
    EXPECT_NEAR(9.9, mixing, 0.2);
    EXPECT_NEAR(50.3, enthalpy, 0.5);
}

}  // namespace
