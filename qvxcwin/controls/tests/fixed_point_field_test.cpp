/*
 * Checks a numeric field that holds its value as a whole count of its smallest decimal step, so
 * with one decimal 125 reads as 12,5. SetFormat gives a field its value, limits and decimals, and
 * the tests then format it, parse into it or store a text under the range check. Texts going out
 * take their separator from the TestFormatOptions object in force, so tests that compare such
 * texts create one first. Parsing accepts both comma and point, so ReadsStrictly does without it.
 */
#include <gtest/gtest.h>

#include <climits>

#include "qvxcwin/controls/FixedPointField.h"
#include "qvxcwin/controls/tests/format_options_helper.h"

namespace {

// A temperature threshold: -40,0 to 85,0.
FixedPointField Threshold(int value = 0) {
    // Limits are in tenths because of the one decimal. A value outside them is taken as it is, not
    // clamped: -405 reads back as -40,5 below.
    FixedPointField f;
    f.SetFormat(value, -400, 850, 1);
    return f;
}

}  // namespace

TEST(FixedPointField, TextsInTheClientSeparator) {
    TestFormatOptions options(',');
    EXPECT_EQ(wxString("-40,5"), Threshold(-405).FormatValue());
    EXPECT_EQ(wxString("0,0"), Threshold(0).FormatValue());
    // The sign must come from the whole value: -5 / 10 is 0 in integer division, and the minus
    // would be lost with it.
    EXPECT_EQ(wxString("-0,5"), Threshold(-5).FormatValue());
    FixedPointField f;
    f.SetFormat(7, 0, 1000, 3);
    EXPECT_EQ(wxString("0,007"), f.FormatValue());
    f.SetFormat(-12, -100, 100, 0);
    EXPECT_EQ(wxString("-12"), f.FormatValue());
    // The separator is asked for at formatting time, so changing the live options object is
    // enough.
    options.separator = '.';
    EXPECT_EQ(wxString("12.3"), Threshold(123).FormatValue());
    // The default range's ends have texts too.
    FixedPointField wide;
    EXPECT_EQ(wxString("-2147483648"), wide.FormatLimit(INT_MIN));
    // The longest text a limit can have: the ten digits of INT_MIN and its minus.
    EXPECT_EQ(11, wide.GetTextLimit());
    EXPECT_EQ(5, Threshold().GetTextLimit());  // "-40,0"
}

TEST(FixedPointField, NoValueMarker) {
    TestFormatOptions options(',');
    FixedPointField f = Threshold();
    f.SetNoValue(-32768, true);
    // Only the low 16 bits count, read as signed: 0x8000 is 32768 - 65536 = -32768, the marker set
    // above.
    f.SetRawValue(0x8000);
    EXPECT_TRUE(f.IsNoValue());
    EXPECT_EQ(wxString("----"), f.FormatValue());
    EXPECT_EQ(-32768, *f.ParseText("----"));
    f.SetRawValue(0x1FFFF);  // low 16 bits: -1
    EXPECT_EQ(-1, f.GetValue());
    EXPECT_FALSE(f.IsNoValue());
    // Without the display the marker is an ordinary number.
    f.SetFormat(0, -400, 850, 1);
    EXPECT_FALSE(f.IsNoValue());
    EXPECT_EQ(wxString("0,0"), f.FormatValue());
    // SetFormat has switched the dashes off again, so they no longer parse; SetNoValue has to
    // follow it.
    EXPECT_FALSE(f.ParseText("----"));
}

TEST(FixedPointField, ReadsStrictly) {
    FixedPointField f = Threshold();
    struct Case {
        const char *text;
        std::optional<int> value;
    } cases[] = {
        {"12,5", 125},   {"12.5", 125},   {"12", 120},     {"12,", 120},      {" -40,0 ", -400},
        {"-0,5", -5},    {",5", 5},       {"85", 850},     {"12,55", {}},     {"1-2", {}},
        {"--1", {}},     {"", {}},        {"-", {}},       {",", {}},         {"1,2,3", {}},
        {"12 5", {}},    {"abc", {}},     {"----", {}},    {"+5", {}},        {"99999999999", {}},
        {"214748364,8", {}},
    };
    // A text with more decimals than the field is refused, not rounded. 214748364,8 fails on
    // overflow: in tenths it is 2147483648, one above INT_MAX.
    for (const Case &c : cases) EXPECT_EQ(c.value, f.ParseText(c.text)) << c.text;
    // Fewer decimals than the field holds are filled up.
    FixedPointField two;
    two.SetFormat(0, -10000, 10000, 2);
    EXPECT_EQ(1250, two.ParseText("12,5"));
    EXPECT_EQ(1200, two.ParseText("12,"));
    FixedPointField whole;
    whole.SetFormat(0, INT_MIN, INT_MAX, 0);
    // The lowest int must read although its digits without the minus do not fit an int.
    EXPECT_EQ(INT_MIN, whole.ParseText("-2147483648"));
    EXPECT_FALSE(whole.ParseText("2147483648"));
    EXPECT_FALSE(whole.ParseText("1,5"));
}

TEST(FixedPointField, RangeAndItsMessage) {
    TestFormatOptions options(',');
    FixedPointField f = Threshold();
    EXPECT_TRUE(f.Store("-40,0"));
    EXPECT_EQ(-400, f.GetValue());
    EXPECT_TRUE(f.Store("85"));
    EXPECT_EQ(850, f.GetValue());
    // Out of the range: refused, the number read is kept.
    EXPECT_FALSE(f.Store("85,1"));
    EXPECT_EQ(851, f.GetValue());
    // A text that does not read leaves the value.
    EXPECT_FALSE(f.Store("12,55"));
    EXPECT_EQ(851, f.GetValue());
    EXPECT_EQ(wxString::FromUTF8("Wprowadzona liczba jest poza dopuszczalnym zakresem.\n\nWprowadź liczbę z zakresu "
                                 "-40,0 do 85,0"),
              f.RangeMessage());
    options.separator = '.';
    EXPECT_TRUE(f.RangeMessage().EndsWith("-40.0 do 85.0"));
}

TEST(FixedPointField, TypedCharacters) {
    // 8 and 127 are the control codes for backspace and delete, and 0x105 lies beyond ASCII.
    // Passing here does not make a text valid: 1-2 consists of accepted characters, yet ParseText
    // refuses it.
    for (int c : {int('0'), int('9'), int('-'), int(','), int('.'), int(' '), 8, 127, 0x105}) EXPECT_TRUE(IsNumberFieldChar(c)) << c;
    for (int c : {'a', 'Z', '`', '~', '!', '@', '#', '$', '%', '^', '&', '*', '(', ')', '_', '+', '|', '=', '\\',
                  '[', ']', ';', '\'', '/', '{', '}', ':', '"', '<', '>', '?'})
        EXPECT_FALSE(IsNumberFieldChar(c)) << static_cast<char>(c);
}
