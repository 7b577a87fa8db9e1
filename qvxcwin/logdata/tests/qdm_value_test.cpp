#include <gtest/gtest.h>

#include <cstring>

#include "common/err.h"
#include "qvxcwin/logdata/qdm.h"
#include "qvxcwin/logdata/tests/logdata_test_util.h"

namespace {

std::string Format(const qdm_descriptor_t &d) {
    std::string s;
    EXPECT_EQ(0, qdm_descriptor_format(&s, nullptr, &d));
    return s;
}

TEST(QdmDescriptor, ParsesAndFormatsBackTheTemperatureChannel) {
    qdm_descriptor_t d;
    ASSERT_EQ(0, qdm_descriptor_parse(&d, kX31));
    EXPECT_STREQ("x3.1", d.type);
    EXPECT_STREQ("\xb0" "C", d.unit);
    EXPECT_STREQ("888.8", d.mask);
    EXPECT_EQ(6u, d.quantity);
    EXPECT_EQ(4u, d.axis_mode);
    int64_t v = 0;
    ASSERT_TRUE(qdm_value_to_int(d.minimum, d.type, &v));
    EXPECT_EQ(-2000, v);
    ASSERT_TRUE(qdm_value_to_int(d.maximum, d.type, &v));
    EXPECT_EQ(5500, v);
    EXPECT_EQ(0x7fffu, d.invalid);
    EXPECT_EQ(7, d.flags);
    EXPECT_EQ(10, d.scale);
    EXPECT_EQ(kX31, Format(d));
}

TEST(QdmDescriptor, OtherForms) {
    qdm_descriptor_t d;
    // No unit, five decimals, no invalid marker: 0xffff is a valid value.
    ASSERT_EQ(0, qdm_descriptor_parse(&d, "u1.5||8.88888|0|4|0000|ffff|ffff|3"));
    EXPECT_STREQ("", d.unit);
    EXPECT_EQ(100000, d.scale);
    EXPECT_EQ(3, d.flags);
    EXPECT_TRUE(qdm_value_is_valid(0xffff, &d));

    // Ten fields: the flags are the leading digits of the ninth.
    ASSERT_EQ(0, qdm_descriptor_parse(&d, "x3.2|\xb0" "C|888.88|6|4|fffff830|00002134|7fffffff|7fffffff|7"));
    EXPECT_EQ(7, d.flags);
    EXPECT_EQ(100, d.scale);
    int64_t v = 0;
    qdm_value_to_int(d.minimum, d.type, &v);
    EXPECT_EQ(-2000, v);
    qdm_value_to_int(d.maximum, d.type, &v);
    EXPECT_EQ(0x2134, v);
    // A 2-byte series compares the low 16 bits of its marker 7fffffff.
    EXPECT_FALSE(qdm_value_is_valid(0xffff, &d));
    EXPECT_TRUE(qdm_value_is_valid(0x7fff, &d));

    // Missing fields read as empty; "f830" and "fffff830" both give -2000.
    ASSERT_EQ(0, qdm_descriptor_parse(&d, "x3"));
    EXPECT_STREQ("x3", d.type);
    EXPECT_EQ(0, d.flags);
    EXPECT_EQ(1, d.scale);
}

TEST(QdmDescriptor, FieldsFromAFileAreBounded) {
    // Each breaks the format: a clear 13, never an overflow.
    const char *bad[] = {
        "x3.1|01234567890123456789|888.8|6|4|f830|157c|7fff|7",  // unit of 20
        "01234567890123456789|C|888.8|6|4|f830|157c|7fff|7",     // type field of 20
        "x3.1|C|01234567890123456789|6|4|f830|157c|7fff|7",      // mask of 20
        "x3.1|C|888.8|6|4|f830|157c|17fffffff|7",                // marker of 9 digits
        "x3.1|C|888.8|6|4|zz30|157c|7fff|7",                     // not hex
        "x3.z|C|888.8|6|4|f830|157c|7fff|7",                     // decimals not a digit
    };
    for (const char *text : bad) {
        qdm_descriptor_t d;
        EXPECT_EQ(ERR_INVALID_DATA, qdm_descriptor_parse(&d, text)) << text;
    }
    // Nineteen characters still fit.
    qdm_descriptor_t d;
    EXPECT_EQ(0, qdm_descriptor_parse(&d, "x3.1|0123456789012345678|m"));
    EXPECT_STREQ("0123456789012345678", d.unit);
}

TEST(QdmDescriptor, FormatRefusesABadLetterOrATooLongText) {
    qdm_descriptor_t d;
    ASSERT_EQ(0, qdm_descriptor_parse(&d, "q3.1|C|8|6|4|||"));
    std::string s = "unchanged";
    int width = 0;
    EXPECT_EQ(ERR_INVALID_PARAMETER, qdm_descriptor_format(&s, &width, &d));
    EXPECT_EQ(-1, width);
    EXPECT_EQ("unchanged", s);
    // Three full text fields and the rest do not fit an entry's text.
    ASSERT_EQ(0, qdm_descriptor_parse(&d, "x012345678901234567|0123456789012345678|0123456789012345678|"
                                          "123456|4|f830|157c|7fff|7"));
    EXPECT_EQ(ERR_INVALID_PARAMETER, qdm_descriptor_format(&s, nullptr, &d));
}

TEST(QdmValue, SizesOfTheTypeLetters) {
    const std::pair<const char *, int> cases[] = {
        {"b3", 1}, {"c3", 1}, {"w3.1", 2}, {"x3.1", 2}, {"u4.3", 4}, {"s5", 4}, {"f3.1", 4},
        {"T", 4},  {"t12", 12}, {"t", -1}, {"q3", -1}, {"", -1},
    };
    for (auto [type, size] : cases) EXPECT_EQ(size, qdm_value_size(type)) << type;
}

TEST(QdmValue, TextsWithEitherSeparator) {
    struct Case {
        const char *type;
        uint32_t value;
        char separator;
        const char *text;
    };
    const Case cases[] = {
        {"x3.1", static_cast<uint16_t>(-5), ',', "-0,5"},
        {"x3.1", static_cast<uint16_t>(-2000), ',', "-200,0"},
        {"x3.1", 5, '.', "0.5"},
        {"u4.3", 1234567, ',', "1234,567"},
        {"u4.3", 7, ',', "0,007"},
        {"u5", 42, ',', "42"},
        {"s5", static_cast<uint32_t>(-42), ',', "-42"},
        {"c3", 0x80, ',', "-128"},
        {"b3", 0xff, ',', "255"},
        {"w3.2", 0, '.', "0.00"},
        {"f3.1", qdm_float_bits(21.5f), ',', "21,500"},
        {"f3.1", qdm_float_bits(-0.0004f), '.', "-0.000"},
        {"t8", 0, ',', "?"},
        {"q", 1, ',', "?"},
    };
    for (const Case &c : cases) {
        qdm_cell_t cell{0, c.value};
        EXPECT_EQ(c.text, qdm_format_value(&cell, c.type, c.separator)) << c.type << " " << c.value;
    }
    // A time channel shows its record's own time.
    qdm_cell_t cell{Local(2024, 1, 2, 10, 20, 30), 0};
    EXPECT_EQ("2024.01.02 10:20:30", qdm_format_value(&cell, "T", ','));
}

TEST(QdmValue, TimeTexts) {
    EXPECT_EQ("2024.07.01 00:00:00", qdm_format_time(Local(2024, 7, 1)));
    EXPECT_EQ("1970.01.01 01:00:00", qdm_format_time(0));
    // Before 1970, and the "none" time: the calendar does not take them.
    EXPECT_EQ("????.??.?? ??:??:??", qdm_format_time(-1));
    EXPECT_EQ("????.??.?? ??:??:??", qdm_format_time(static_cast<int32_t>(0x80000000u)));
}

TEST(QdmValue, ValidityByMarker) {
    qdm_descriptor_t d;
    ASSERT_EQ(0, qdm_descriptor_parse(&d, kX31));
    EXPECT_FALSE(qdm_value_is_valid(0x7fff, &d));
    EXPECT_TRUE(qdm_value_is_valid(0x7ffe, &d));
    ASSERT_EQ(0, qdm_descriptor_parse(&d, "x3.1|C|888.8|6|4|f830|157c|7fff|3"));
    EXPECT_TRUE(qdm_value_is_valid(0x7fff, &d));
    // A marker wider than its letter is compared in the letter's width
    // (differs from the plain 16-bit comparison for 1-byte letters).
    ASSERT_EQ(0, qdm_descriptor_parse(&d, "b3|||0|4|||ffff|4"));
    EXPECT_FALSE(qdm_value_is_valid(0xff, &d));
    ASSERT_EQ(0, qdm_descriptor_parse(&d, "s5|||0|4|||7fffffff|4"));
    EXPECT_FALSE(qdm_value_is_valid(0x7fffffff, &d));
    EXPECT_TRUE(qdm_value_is_valid(0xffff, &d));
}

TEST(QdmValue, Conversions) {
    int64_t v = 0;
    EXPECT_TRUE(qdm_value_to_int(qdm_float_bits(-21.9f), "f3.1", &v));
    EXPECT_EQ(-21, v);
    EXPECT_TRUE(qdm_value_to_int(0xffffffffu, "u5", &v));
    EXPECT_EQ(4294967295, v);
    EXPECT_FALSE(qdm_value_to_int(1, "T", &v));
    double x = 0;
    EXPECT_TRUE(qdm_value_to_double(static_cast<uint16_t>(-205), "x3.1", &x, false));
    EXPECT_DOUBLE_EQ(-20.5, x);
    EXPECT_TRUE(qdm_value_to_double(static_cast<uint16_t>(-205), "x3.1", &x, true));
    EXPECT_DOUBLE_EQ(-205, x);
    uint32_t cell = 0;
    EXPECT_TRUE(qdm_value_from_int64(-2, "x3.1", &cell));
    EXPECT_EQ(0xfffeu, cell);
    EXPECT_TRUE(qdm_value_from_int64(3, "f3.1", &cell));
    EXPECT_EQ(qdm_float_bits(3.0f), cell);
    EXPECT_FALSE(qdm_value_from_int64(3, "t4", &cell));
}

TEST(QdmHex, ParseAndFormat) {
    uint32_t v = 0xdeadbeef;
    EXPECT_EQ(0, qdm_hex_parse("", &v));
    EXPECT_EQ(0xdeadbeefu, v);  // an empty field writes nothing
    EXPECT_EQ(0, qdm_hex_parse("7FfF", &v));
    EXPECT_EQ(0x7fffu, v);
    EXPECT_EQ(0, qdm_hex_parse("830", &v));  // the odd leading digit has no pair
    EXPECT_EQ(0x30u, v);
    EXPECT_EQ("f830", qdm_hex_format(0xfffff830u, 2));
    EXPECT_EQ("fffff830", qdm_hex_format(0xfffff830u, 4));
    EXPECT_EQ("0a", qdm_hex_format(10, 1));
}

}  // namespace
