#include "common/units.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(Units, Symbols)
{
    EXPECT_STREQ("\xB0" "C", units_symbol(1));
    EXPECT_STREQ("K", units_symbol(2));
    EXPECT_STREQ("\xB0" "F", units_symbol(3));
    EXPECT_STREQ("kPa", units_symbol(7));
    EXPECT_STREQ("mmH2O", units_symbol(10));
    EXPECT_STREQ("psf", units_symbol(16));
    EXPECT_STREQ("cm", units_symbol(19));
    EXPECT_STREQ("umol/sm2", units_symbol(22));
    EXPECT_STREQ("0.01 W/m2", units_symbol(23));
    EXPECT_STREQ("\xB0", units_symbol(26));
    EXPECT_STREQ("ud/cm2h", units_symbol(30));
    EXPECT_STREQ("V", units_symbol(31));
    EXPECT_STREQ("V", units_symbol(36));
    EXPECT_STREQ("Lux", units_symbol(33));
    EXPECT_STREQ("mS/m", units_symbol(38));
    EXPECT_STREQ("", units_symbol(0));
    EXPECT_STREQ("", units_symbol(39));
    EXPECT_STREQ("", units_symbol(0xFFFFFFFF));
    for (units_code_t c = 1; c <= 38; c++)
        EXPECT_NE(0u, std::strlen(units_symbol(c))) << c;
}

TEST(Units, Conversions)
{
    const double K = 273.1499938964844;
    const double F = 1.7999999523162842;
    struct {
        double value;
        units_code_t from, to;
        int decimals;
        double expected;
        int expected_decimals;
    } const cases[] = {
        // temperature
        {25.0, 1, 2, 1, 298.1499938964844, 2},
        {25.0, 1, 3, 1, 76.9999988079071, 1},
        {25.0, 1, 2, 3, 25.0 + K, 3},
        {25.0, 1, 3, 0, 25.0 * F + 32, 1},
        {300.0, 2, 1, 2, 300.0 - K, 2},
        {300.0, 2, 3, 0, (300.0 - K) * F + 32, 1},
        {98.6, 3, 1, 1, (98.6 - 32) * 5 / 9, 1},
        {98.6, 3, 2, 1, (98.6 - 32) * 5 / 9 + K, 2},
        // pressure through kPa
        {1013, 6, 7, 0, 101.3, 1},
        {1013, 6, 11, 0, 101.3 * 7.50062, 0},
        {100000, 5, 9, 0, 1.0, 5},
        {101.3, 7, 5, 1, 101300, -2},
        {2.5, 8, 7, 3, 2500, 0},
        {1.0, 9, 6, 2, 1000, -1},
        {1000, 10, 7, 0, 1000.0 * 980665 / 100000000, 2},
        {9.80665, 7, 10, 2, 9.80665 / 980665 * 100000000, 0},
        {760, 11, 7, 0, 760 / 7.500619888305664, 1},
        {1000, 12, 7, 0, 1000 / 7500.6201171875, 4},
        {1.0, 7, 12, 4, 7500.62, 0},
        {1.0, 13, 7, 3, 1 / 0.009869229979813099, 1},
        {101.325, 7, 13, 3, 101.325 * 0.00986923, 5},
        {1.0, 14, 7, 2, 980665.0 / 10000, 0},
        {98.0665, 7, 14, 1, 98.0665 / 980665 * 10000, 3},
        {14.5, 15, 7, 1, 14.5 * 6.889999866485596, 0},
        {100, 7, 15, 1, 100 / 6.89, 2},
        {100, 16, 7, 0, 100.0 * 478 / 10000, 1},
        {4.78, 7, 16, 2, 4.78 / 478 * 10000, 1},
        {1, 15, 13, 2, 1 * 6.889999866485596 * 0.00986923, 3},
        // length, one step
        {2, 19, 18, 1, 20, 0},
        {2, 17, 18, 3, 2000, 0},
        {2, 17, 19, 2, 200, 0},
        {2500, 18, 17, 0, 2.5, 3},
        {25, 18, 19, 0, 2.5, 1},
        {250, 19, 17, 0, 2.5, 2},
        // no conversion needed
        {12.5, 0, 5, 1, 12.5, 1},
        {12.5, 5, 0, 1, 12.5, 1},
        {12.5, 4, 4, 1, 12.5, 1},
        {12.5, 30, 30, 2, 12.5, 2},
    };
    for (const auto &c : cases) {
        double v = -1;
        int8_t d = -99;
        EXPECT_TRUE(units_convert(c.value, c.from, c.to, static_cast<int8_t>(c.decimals), &v, &d))
            << c.from << "->" << c.to;
        EXPECT_DOUBLE_EQ(c.expected, v) << c.value << ' ' << c.from << "->" << c.to;
        EXPECT_EQ(c.expected_decimals, d) << c.from << "->" << c.to;
    }
}

TEST(Units, PairsWithoutConversion)
{
    const units_code_t pairs[][2] = {
        {1, 5},  {5, 1},  {7, 17}, {17, 7}, {2, 19}, {4, 1},  {1, 4},
        {20, 21}, {24, 25}, {31, 36}, {5, 39}, {39, 40}, {38, 1},
    };
    for (const auto &p : pairs) {
        double v = 0;
        int8_t d = 0;
        EXPECT_FALSE(units_convert(3.5, p[0], p[1], 2, &v, &d)) << p[0] << "->" << p[1];
        EXPECT_EQ(2, d);
    }
}

TEST(Units, DecimalsStayInEightBits)
{
    double v;
    int8_t d;
    ASSERT_TRUE(units_convert(1, 12, 7, 126, &v, &d));
    EXPECT_EQ(127, d);
    ASSERT_TRUE(units_convert(1, 7, 12, -126, &v, &d));
    EXPECT_EQ(-128, d);
}

// Factors from NIST SP 811 (2008), appendix B.8, not from the code: a wrong
// constant shows here even where the table above, which follows the device
// software's own rounded constants, would agree with it. psi and psf carry
// the device software's three-digit factors (6.89, 0.0478), hence their
// wider bounds.
TEST(Units, PressureAgreesWithPublishedFactors)
{
    struct {
        units_code_t unit;
        const char *name;
        double kpa_per_unit;
        double rel_tolerance;
    } const cases[] = {
        {5, "Pa", 1e-3, 1e-9},
        {6, "hPa", 0.1, 1e-9},
        {8, "MPa", 1e3, 1e-9},
        {9, "bar", 100, 1e-9},
        {10, "mmH2O (conventional)", 9.80665e-3, 1e-9},
        {11, "mmHg (conventional)", 0.1333224, 1e-5},
        {12, "micron of mercury", 1.333224e-4, 1e-5},
        {13, "standard atmosphere", 101.325, 1e-5},
        {14, "technical atmosphere (kgf/cm2)", 98.0665, 1e-9},
        {15, "psi", 6.894757, 1e-3},
        {16, "psf", 4.788026e-2, 2e-3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        double kpa = 0, back = 0;
        int8_t d = 0;
        ASSERT_TRUE(units_convert(1000, c.unit, 7, 2, &kpa, &d));
        EXPECT_NEAR(kpa, 1000 * c.kpa_per_unit, 1000 * c.kpa_per_unit * c.rel_tolerance);
        ASSERT_TRUE(units_convert(101.325, 7, c.unit, 3, &back, &d));
        EXPECT_NEAR(back, 101.325 / c.kpa_per_unit, 101.325 / c.kpa_per_unit * c.rel_tolerance);
    }
}

// 0 °C is 273.15 K and 32 °F; 100 °C is 212 °F (SP 811, B.8 and 4.2.1.1).
TEST(Units, TemperatureAgreesWithPublishedPoints)
{
    struct {
        double value;
        units_code_t from, to;
        double expected;
    } const cases[] = {
        {0, 1, 2, 273.15},   {100, 1, 3, 212},   {-40, 1, 3, -40},  {273.15, 2, 1, 0},
        {212, 3, 1, 100},    {32, 3, 2, 273.15}, {373.15, 2, 3, 212},
    };
    for (const auto &c : cases) {
        double v = 0;
        int8_t d = 0;
        ASSERT_TRUE(units_convert(c.value, c.from, c.to, 2, &v, &d));
        EXPECT_NEAR(v, c.expected, 1e-4) << c.value << ' ' << c.from << "->" << c.to;
    }
}
