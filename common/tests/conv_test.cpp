#include "common/conv.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(Conv, HexDigits)
{
    const char *digits = "0123456789abcdefABCDEF";
    const uint8_t values[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11,
                              12, 13, 14, 15, 10, 11, 12, 13, 14, 15};
    for (int i = 0; digits[i]; i++) {
        uint8_t v = 0xFF;
        EXPECT_TRUE(conv_hex_digit(digits[i], &v)) << digits[i];
        EXPECT_EQ(values[i], v) << digits[i];
        EXPECT_EQ(values[i], conv_hex_nibble(digits[i])) << digits[i];
    }
    for (char c : {'g', 'G', '/', ':', '@', '`', ' ', '\0', 'x'}) {
        uint8_t v = 0x55;
        EXPECT_FALSE(conv_hex_digit(c, &v)) << int(c);
        EXPECT_EQ(0x55, v);
        EXPECT_EQ(0, conv_hex_nibble(c));
    }
    uint8_t b = 0;
    EXPECT_TRUE(conv_hex_byte("5E", &b));
    EXPECT_EQ(0x5E, b);
    EXPECT_TRUE(conv_hex_byte("a0", &b));
    EXPECT_EQ(0xA0, b);
    b = 7;
    EXPECT_FALSE(conv_hex_byte("5G", &b));
    EXPECT_FALSE(conv_hex_byte("x1", &b));
    EXPECT_EQ(7, b);
}

TEST(Conv, DeviceFloatEncode)
{
    struct {
        double value;
        uint32_t word;
    } const cases[] = {
        {1.0, 0x3F800000},
        {-2.5, 0xC0200000},
        {0.0, 0},
        {-0.0, 0},
        {1e39, 0x7FFFFFFF},
        {-1e39, 0x7FFFFFFF},
        {1e-40, 0},
        {0.1, 0x3DCCCCCC},  // truncated: IEEE rounds this to ...CD
        {HUGE_VAL, 0x7FFFFFFF},
        {NAN, 0x7FFFFFFF},
        // Exponent 255 is an ordinary number; encoding stops at exponent 1.
        {std::ldexp(1.0, 128), 0x7F800000},
        {std::ldexp(1.0, -126), 0x00800000},
        {std::ldexp(1.0, -127), 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.word, conv_f32_encode(c.value)) << c.value;
}

TEST(Conv, DeviceFloatDecode)
{
    EXPECT_EQ(0.0, conv_f32_decode(0));
    EXPECT_EQ(0.0, conv_f32_decode(0x7FFFFFFF));
    EXPECT_EQ(1.0, conv_f32_decode(0x3F800000));
    EXPECT_EQ(-2.5, conv_f32_decode(0xC0200000));
    EXPECT_EQ(std::ldexp(1.0, 128), conv_f32_decode(0x7F800000));
    // Exponent 0 is not a denormal: (1 + 2^-23) x 2^-127.
    double tiny = conv_f32_decode(0x00000001);
    EXPECT_DOUBLE_EQ(std::ldexp(1.0 + std::ldexp(1.0, -23), -127), tiny);
    EXPECT_NEAR(5.9e-39, tiny, 0.1e-39);
    // Everything encode produces decodes to the truncated value.
    for (double v : {3.14159, -273.15, 1013.25, 1e-30, 6e37}) {
        double back = conv_f32_decode(conv_f32_encode(v));
        EXPECT_LE(std::fabs(back), std::fabs(v)) << v;
        EXPECT_NEAR(v, back, std::fabs(v) * 1.2e-7) << v;
    }
}

TEST(Conv, BinaryCodedDecimals)
{
    EXPECT_EQ(59u, conv_bcd8_decode(0x59));
    EXPECT_EQ(99u, conv_bcd8_decode(0x99));
    EXPECT_EQ(0x59, conv_bcd8_encode(59));
    EXPECT_EQ(0x00, conv_bcd8_encode(0));
    EXPECT_EQ(1234u, conv_bcd16_decode(0x1234));
    EXPECT_EQ(9999u, conv_bcd16_decode(0x9999));
    EXPECT_EQ(0x1234, conv_bcd16_encode(1234));
    EXPECT_EQ(0x2345, conv_bcd16_encode(12345));  // only four digits kept
    for (unsigned v = 0; v < 100; v++)
        EXPECT_EQ(v, conv_bcd8_decode(conv_bcd8_encode(v)));
}

TEST(Conv, ByteOrder)
{
    const uint8_t bytes[4] = {0x12, 0x34, 0x56, 0x78};
    EXPECT_EQ(0x1234, conv_get_u16_be(bytes));
    EXPECT_EQ(0x3412, conv_get_u16_le(bytes));
    EXPECT_EQ(0x563412u, conv_get_u24_le(bytes));
    EXPECT_EQ(0x12345678u, conv_get_u32_be(bytes));
    EXPECT_EQ(0x78563412u, conv_get_u32_le(bytes));

    uint8_t out[5] = {0, 0, 0, 0, 0xEE};
    conv_put_u32_be(out, 0xA1B2C3D4);
    EXPECT_EQ(0xA1, out[0]);
    EXPECT_EQ(0xD4, out[3]);
    EXPECT_EQ(0xEE, out[4]);
    conv_put_u32_le(out, 0xA1B2C3D4);
    EXPECT_EQ(0xA1B2C3D4u, conv_get_u32_le(out));
    EXPECT_EQ(0xEE, out[4]);
    conv_put_u16_be(out, 0xBEEF);
    EXPECT_EQ(0xBEEF, conv_get_u16_be(out));
    conv_put_u16_le(out, 0xBEEF);
    EXPECT_EQ(0xEF, out[0]);
    EXPECT_EQ(0xBEEF, conv_get_u16_le(out));

    EXPECT_EQ(0x78563412u, conv_bswap32(0x12345678));
    // High byte in the top byte of the field: 0xAA...BBCC -> 0xAACCBB.
    EXPECT_EQ(0xAACCBBu, conv_swap24(0xAA00BBCC));
}

TEST(Conv, NBitFields)
{
    EXPECT_EQ(-1, conv_nbits_to_int(0x3FF, 10));
    EXPECT_EQ(511, conv_nbits_to_int(0x1FF, 10));
    EXPECT_EQ(-512, conv_nbits_to_int(0x200, 10));
    EXPECT_EQ(-1, conv_nbits_to_int(0xFFFFF3FF, 10));  // bits above n ignored
    EXPECT_EQ(-2, conv_nbits_to_int(0xFFFE, 16));
    EXPECT_EQ(-16384, conv_nbits_to_int(0x4000, 15));
    EXPECT_EQ(INT32_MIN, conv_nbits_to_int(0x80000000, 32));
    EXPECT_EQ(-1, conv_nbits_to_int(1, 1));
    EXPECT_EQ(0, conv_nbits_to_int(0xFFFFFFFF, 33));
    EXPECT_EQ(0, conv_nbits_to_int(0xFFFFFFFF, 0));

    EXPECT_EQ(0x3FFu, conv_int_to_nbits(-1, 10));
    EXPECT_EQ(0x200u, conv_int_to_nbits(-512, 10));
    EXPECT_EQ(0x1FFu, conv_int_to_nbits(511, 10));
    EXPECT_EQ(0xFFFEu, conv_int_to_nbits(-2, 16));
    EXPECT_EQ(0xFFFFFFFFu, conv_int_to_nbits(-1, 32));
    EXPECT_EQ(0u, conv_int_to_nbits(-1, 33));
    for (int v = -512; v < 512; v += 7)
        EXPECT_EQ(v, conv_nbits_to_int(conv_int_to_nbits(v, 10), 10));
}
