/*
 * Table tests of ParseFixedPoint, which turns a typed text into a whole number of units of the
 * last decimal and reports refusal through its result.
 */
#include <gtest/gtest.h>

#include "qvxcwin/logdata/FixedPointEntry.h"

TEST(FixedPointEntry, TextsAtTwoDecimalsWithAComma) {
    const struct {
        const char *text;
        // At 2 decimals "1,5" is 150; further digits are cut, not rounded, so "-1,239" gives -123.
        int32_t value;
    } cases[] = {
        {"12", 1200}, {"1,5", 150}, {"1,234", 123}, {"-0,05", -5}, {"", 0}, {"-1,239", -123}, {",5", 50}, {"0", 0},
    };
    for (const auto &c : cases) {
        // No case expects 77, so even the empty text has to write its 0.
        int32_t v = 77;
        EXPECT_TRUE(ParseFixedPoint(c.text, 2, ',', &v)) << c.text;
        EXPECT_EQ(c.value, v) << c.text;
    }
}

TEST(FixedPointEntry, RefusedTextsLeaveTheValue) {
    for (const char *text : {"1,2,3", "1-2", "1.5", "+1", " 1", "1 ", "abc", "--1",
                             // Beyond 32 bits: refused, not wrapped into another number.
                             "99999999999", "21474837", "-21474837"}) {
        int32_t v = 77;
        EXPECT_FALSE(ParseFixedPoint(text, 2, ',', &v)) << text;
        EXPECT_EQ(77, v) << text;
    }
}

TEST(FixedPointEntry, TheSeparatorInForceAndOtherDecimals) {
    int32_t v = 0;
    EXPECT_TRUE(ParseFixedPoint("1.5", 1, '.', &v));
    EXPECT_EQ(15, v);
    EXPECT_FALSE(ParseFixedPoint("1,5", 1, '.', &v));
    EXPECT_TRUE(ParseFixedPoint("20", 1, ',', &v));
    EXPECT_EQ(200, v);
    EXPECT_TRUE(ParseFixedPoint("7,9", 0, ',', &v));
    EXPECT_EQ(7, v);
    // Exactly 2147483647 units, the largest int32_t, still fits.
    EXPECT_TRUE(ParseFixedPoint("21474836,47", 2, ',', &v));
    EXPECT_EQ(INT32_MAX, v);
}
