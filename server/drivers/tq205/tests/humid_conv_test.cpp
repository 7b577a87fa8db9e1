// The derived quantities against published psychrometric figures (not
// against the formulas under test). The wet-bulb table uses the psychrometer
// coefficient 0.00073 1/K, a little above the 0.00066 of an aspirated
// psychrometer the charts assume, hence the wider tolerance there.
#include <gtest/gtest.h>

#include "server/drivers/humid.h"

namespace {

struct Reference {
    double t, rh, expected;
};

TEST(HumidConv, WetBulbAgainstPsychrometricCharts) {
    // Stull (2011) 20 degC/50 %; sea-level psychrometric chart for the rest;
    // saturated air is at its own wet-bulb temperature.
    const Reference cases[] = {
        {20, 50, 13.7}, {25, 60, 19.5}, {30, 50, 22.0}, {30, 80, 27.0}, {0, 100, 0.0},
    };
    for (const auto &c : cases) {
        double wb = humid_wet_bulb(static_cast<int32_t>(c.t * 100), static_cast<int32_t>(c.rh * 100));
        EXPECT_TRUE(humid_wet_bulb_valid(wb));
        EXPECT_NEAR(c.expected, wb, 0.6) << c.t << " degC " << c.rh << " %";
    }
}

TEST(HumidConv, WetBulbLookupEdges) {
    EXPECT_DOUBLE_EQ(-40.0, humid_wet_bulb_lookup(1647));
    EXPECT_DOUBLE_EQ(-40.0, humid_wet_bulb_lookup(1648));
    EXPECT_NEAR(-39.5, humid_wet_bulb_lookup((1648 + 1709) / 2), 0.01);
    EXPECT_GT(humid_wet_bulb_lookup(55975), 84.99);
    EXPECT_LT(humid_wet_bulb_lookup(55975), 85.0);
    EXPECT_DOUBLE_EQ(HUMID_WET_BULB_NONE, humid_wet_bulb_lookup(55976));
    EXPECT_DOUBLE_EQ(HUMID_WET_BULB_NONE, humid_wet_bulb_lookup(0xFFFFFFF0u));
    for (int i = 1; i < HUMID_WET_BULB_ENTRIES; ++i)
        EXPECT_LT(humid_wet_bulb_table[i - 1], humid_wet_bulb_table[i]) << i;
}

TEST(HumidConv, WetBulbOutOfRangeIsNoValue) {
    // Hot saturated air lies above the table: a mark, not a temperature.
    double wb = humid_wet_bulb(9000, 10000);
    EXPECT_FALSE(humid_wet_bulb_valid(wb));
    EXPECT_DOUBLE_EQ(-40.0, humid_wet_bulb(-6000, 0));
    EXPECT_FALSE(humid_wet_bulb_valid(humid_wet_bulb(-24350, 10000)));
    EXPECT_FALSE(humid_wet_bulb_valid(humid_wet_bulb(2000, INT32_MIN)));
}

TEST(HumidConv, MixingRatioAgainstAshraeTables) {
    // ASHRAE: 25 degC/50 % at 101.325 kPa holds 9.88 g/kg; saturated air at
    // 20 degC 14.75 g/kg.
    EXPECT_NEAR(988, humid_mixing_ratio(2500, 5000, 10133), 5);
    EXPECT_NEAR(1475, humid_mixing_ratio(2000, 10000, 10133), 10);
    EXPECT_EQ(0, humid_mixing_ratio(2000, 0, 10133));
}

TEST(HumidConv, AirDensity) {
    // Dry air at 101.325 kPa: 1.2250 kg/m3 at 15 degC (standard atmosphere),
    // 1.2041 at 20 degC, 1.1839 at 25 degC.
    EXPECT_NEAR(12250, humid_air_density(1500, 0, 10133), 6);
    EXPECT_NEAR(12041, humid_air_density(2000, 0, 10133), 6);
    EXPECT_NEAR(11839, humid_air_density(2500, 0, 10133), 6);
    // Moist air against the ideal-gas sum of its dry and vapour parts
    // (R = 287.058 and 461.495 J/(kg K)); vapour makes air lighter.
    struct Moist {
        int32_t t;
        uint32_t rh, p;
        double vapour_pa;  // from the saturation table
    };
    const Moist moist[] = {{3000, 8000, 10133, 0.8 * 4245.2}, {2000, 5000, 9000, 0.5 * 2338.6}};
    for (const auto &m : moist) {
        double tk = m.t / 100.0 + 273.15, pa = m.p * 10.0;
        double expected = ((pa - m.vapour_pa) / (287.058 * tk) + m.vapour_pa / (461.495 * tk)) * 10000;
        EXPECT_NEAR(expected, humid_air_density(m.t, m.rh, m.p), 12) << m.t;
    }
    EXPECT_LT(humid_air_density(3000, 8000, 10133), humid_air_density(3000, 0, 10133));
}

TEST(HumidConv, WindChillAgainstFormerWeatherServiceTable) {
    // Wind-chill equivalent temperatures of the former US weather service
    // table, in degF at mph.
    const Reference cases[] = {{10, 20, -24}, {0, 20, -39}, {0, 10, -22}, {20, 10, 3}};
    for (const auto &c : cases) {
        int32_t t = static_cast<int32_t>((c.t - 32) * 5 / 9 * 100);
        uint32_t v = static_cast<uint32_t>(c.rh * 0.44704 * 100);
        double f = humid_wind_chill(t, v) / 100.0 * 9 / 5 + 32;
        EXPECT_NEAR(c.expected, f, 1.2) << c.t << " degF " << c.rh << " mph";
    }
    // Still air: 33 + (t - 33) * 0.478.
    EXPECT_EQ(static_cast<int32_t>((33 + (10 - 33) * 0.478) * 100), humid_wind_chill(1000, 0));
    EXPECT_EQ(-4500, humid_wind_chill(-5000, 3000));
    EXPECT_EQ(9000, humid_wind_chill(20000, 0));
}

}  // namespace
