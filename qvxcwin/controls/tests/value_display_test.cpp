/*
 * Checks the text side of the value display without making a window: the symbol for a unit code, a
 * scaled integer joined with that symbol, and a prefixed text made from tenths or hundredths. The
 * decimal separator comes from the shared options, so the two tests that print numbers set a comma
 * first.
 */
#include <gtest/gtest.h>

#include "qvxcwin/controls/CStaticTextDisplay.h"
#include "qvxcwin/controls/tests/format_options_helper.h"

TEST(ValueDisplay, UnitTable) {
    // Codes without a symbol, negative and large ones among them, give an empty text. Two codes
    // may share a symbol, as 31 and 36 do.
    const std::pair<int, const char *> symbols[] = {
        {1, "°C"},     {2, "K"},      {3, "°F"},       {4, "%"},   {12, "micron"}, {21, "W/m2"},
        {23, "0.01 W/m2"}, {26, "°"}, {30, "ud/cm2h"}, {31, "V"}, {36, "V"},      {37, "ppm"},
        {38, ""},      {0, ""},       {-1, ""},        {1000, ""},
    };
    for (auto [code, symbol] : symbols) EXPECT_EQ(wxString::FromUTF8(symbol), DisplayUnitSymbol(code)) << code;
}

TEST(ValueDisplay, FormatUnitValue) {
    TestFormatOptions options(',');
    // Spacing puts a blank before the number and one after it, and the second stays when the unit
    // is left off. INT32_MIN has the magnitude 2147483648, which does not fit an int32_t.
    const struct {
        int32_t value;
        int8_t decimals;
        int unit;
        bool spacing, with_unit;
        const char *text;
    } cases[] = {
        {235, 1, 1, false, true, "23,5°C"},
        {235, 1, 1, true, true, " 23,5 °C"},
        {235, 1, 1, true, false, " 23,5 "},
        {-5, 2, 4, false, true, "-0,05%"},
        {1234, 0, 6, false, true, "1234hPa"},
        // No decimals for 0 or fewer; the value is not scaled then.
        {1234, -2, 6, false, true, "1234hPa"},
        {7, 3, 38, false, true, "0,007"},
        {7, 3, 0, false, true, "0,007"},
        {7, 3, -4, false, true, "0,007"},
        {INT32_MIN, 9, 31, false, true, "-2,147483648V"},
    };
    // A stream would print the int8_t decimals as a character, hence int{}.
    for (const auto &c : cases)
        EXPECT_EQ(wxString::FromUTF8(c.text), FormatUnitValue(c.value, c.decimals, c.unit, c.spacing, c.with_unit))
            << c.value << " " << int{c.decimals};
    options.separator = '.';
    EXPECT_EQ(wxString::FromUTF8("23.5°C"), FormatUnitValue(235, 1, 1, false, true));
}

TEST(ValueDisplay, FixedPointTenthsAndHundredths) {
    TestFormatOptions options(',');
    // -4 hundredths round to zero and lose their sign, while -5 become -0,1.
    const struct {
        int32_t value;
        bool hundredths, two_decimals;
        const char *text;
    } cases[] = {
        {235, false, false, "T: 23,5 °C"},
        {-235, false, false, "T: -23,5 °C"},
        {-5, false, false, "T: -0,5 °C"},
        {2345, true, true, "T: 23,45 °C"},
        {-2305, true, true, "T: -23,05 °C"},
        // Hundredths shown with one decimal: halves away from zero.
        {-5, true, false, "T: -0,1 °C"},
        {4, true, false, "T: 0,0 °C"},
        {5, true, false, "T: 0,1 °C"},
        {-4, true, false, "T: 0,0 °C"},
        {2345, true, false, "T: 23,5 °C"},
        {INT32_MIN, false, false, "T: -214748364,8 °C"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(wxString::FromUTF8(c.text),
                  FixedPointText("T: ", c.value, wxString::FromUTF8("°C"), c.hundredths, c.two_decimals))
            << c.value;
}
