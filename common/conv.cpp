#include "common/conv.h"

#include <cmath>

bool conv_hex_digit(char c, uint8_t *value)
{
    uint8_t v;
    if (c >= '0' && c <= '9')
        v = static_cast<uint8_t>(c - '0');
    else if (c >= 'a' && c <= 'f')
        v = static_cast<uint8_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
        v = static_cast<uint8_t>(c - 'A' + 10);
    else
        return false;
    if (value)
        *value = v;
    return true;
}

uint8_t conv_hex_nibble(char c)
{
    uint8_t v = 0;
    return conv_hex_digit(c, &v) ? v : 0;
}

bool conv_hex_byte(const char digits[2], uint8_t *byte)
{
    uint8_t high, low;
    if (!conv_hex_digit(digits[0], &high) || !conv_hex_digit(digits[1], &low))
        return false;
    if (byte)
        *byte = static_cast<uint8_t>(high << 4 | low);
    return true;
}

uint32_t conv_f32_encode(double value)
{
    // Infinity and NaN have no device form; they count as too large.
    if (!std::isfinite(value))
        return CONV_F32_TOO_LARGE;
    int e = 0;
    double f = std::frexp(std::fabs(value), &e);
    if (f == 0.0)
        return 0;
    // f is in [0.5, 1), so this is 24 bits with the top (hidden) bit set.
    uint32_t fraction = static_cast<uint32_t>(f * 16777216.0) & 0xFFFFFFu;
    int exponent = e + 126;
    if (exponent > 255)
        return CONV_F32_TOO_LARGE;
    if (exponent < 1)
        return 0;
    uint32_t word = static_cast<uint32_t>(exponent) << 23 | (fraction & 0x7FFFFFu);
    if (std::signbit(value))
        word |= 0x80000000u;
    return word;
}

double conv_f32_decode(uint32_t word)
{
    if (word == 0 || word == CONV_F32_TOO_LARGE)
        return 0.0;
    int exponent = static_cast<int>(word >> 23 & 0xFF);
    double fraction = static_cast<double>(word & 0x7FFFFFu);
    double v = std::ldexp(1.0 + fraction / 8388608.0, exponent - 127);
    return (word & 0x80000000u) ? -v : v;
}

unsigned conv_bcd8_decode(uint8_t byte)
{
    return (byte & 0x0Fu) + 10u * (byte >> 4);
}

uint8_t conv_bcd8_encode(unsigned value)
{
    return static_cast<uint8_t>(value % 10 + 16 * (value / 10));
}

unsigned conv_bcd16_decode(uint16_t word)
{
    return (word >> 12 & 0xFu) * 1000u + (word >> 8 & 0xFu) * 100u + (word >> 4 & 0xFu) * 10u +
           (word & 0xFu);
}

uint16_t conv_bcd16_encode(unsigned value)
{
    return static_cast<uint16_t>((value / 1000 % 10) << 12 | (value / 100 % 10) << 8 |
                                 (value / 10 % 10) << 4 | value % 10);
}

uint16_t conv_get_u16_be(const uint8_t *p)
{
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

uint16_t conv_get_u16_le(const uint8_t *p)
{
    return static_cast<uint16_t>(p[1] << 8 | p[0]);
}

uint32_t conv_get_u24_le(const uint8_t *p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16;
}

uint32_t conv_get_u32_be(const uint8_t *p)
{
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | static_cast<uint32_t>(p[3]);
}

uint32_t conv_get_u32_le(const uint8_t *p)
{
    return static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[0]);
}

void conv_put_u16_be(uint8_t *p, uint16_t value)
{
    p[0] = static_cast<uint8_t>(value >> 8);
    p[1] = static_cast<uint8_t>(value);
}

void conv_put_u16_le(uint8_t *p, uint16_t value)
{
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}

void conv_put_u32_be(uint8_t *p, uint32_t value)
{
    p[0] = static_cast<uint8_t>(value >> 24);
    p[1] = static_cast<uint8_t>(value >> 16);
    p[2] = static_cast<uint8_t>(value >> 8);
    p[3] = static_cast<uint8_t>(value);
}

void conv_put_u32_le(uint8_t *p, uint32_t value)
{
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
    p[2] = static_cast<uint8_t>(value >> 16);
    p[3] = static_cast<uint8_t>(value >> 24);
}

uint32_t conv_bswap32(uint32_t value)
{
    return (value & 0xFFu) << 24 | (value & 0xFF00u) << 8 | (value >> 8 & 0xFF00u) | value >> 24;
}

uint32_t conv_swap24(uint32_t value)
{
    return (value >> 24 & 0xFFu) << 16 | (value & 0xFFu) << 8 | (value >> 8 & 0xFFu);
}

int32_t conv_nbits_to_int(uint32_t value, unsigned n)
{
    if (n == 0 || n > 32)
        return 0;
    if (n == 32)
        return static_cast<int32_t>(value);
    uint32_t mask = (1u << n) - 1;
    uint32_t sign = 1u << (n - 1);
    uint32_t v = value & mask;
    return static_cast<int32_t>((v ^ sign) - sign);
}

uint32_t conv_int_to_nbits(int32_t value, unsigned n)
{
    if (n == 0 || n > 32)
        return 0;
    uint32_t sign = 1u << (n - 1);
    uint32_t low = static_cast<uint32_t>(value) & (sign - 1);
    return value < 0 ? low | sign : low;
}
