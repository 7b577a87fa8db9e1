// Conversions of the device protocols: hexadecimal digits, the devices'
// 32-bit float, binary-coded decimals, byte order and n-bit two's-complement
// fields. Pure functions.
#pragma once

#include <cstdint>

// True with 0..15 for 0-9, a-f, A-F.
bool conv_hex_digit(char c, uint8_t *value);
// Value of a hexadecimal digit, 0 for any other character.
uint8_t conv_hex_nibble(char c);
// Byte of two hexadecimal digits, high digit first; false when either is not
// a digit.
bool conv_hex_byte(const char digits[2], uint8_t *byte);

// Device float: the bit layout of IEEE-754 single precision without special
// values. 0 and 0x7FFFFFFF both mean zero; 0x7FFFFFFF is also the "too
// large" result of encoding. Encoding truncates toward zero.
constexpr uint32_t CONV_F32_TOO_LARGE = 0x7FFFFFFFu;
uint32_t conv_f32_encode(double value);
double conv_f32_decode(uint32_t word);

unsigned conv_bcd8_decode(uint8_t byte);
uint8_t conv_bcd8_encode(unsigned value);
unsigned conv_bcd16_decode(uint16_t word);
// The four lowest decimal digits of the value as four nibbles.
uint16_t conv_bcd16_encode(unsigned value);

uint16_t conv_get_u16_be(const uint8_t *p);
uint16_t conv_get_u16_le(const uint8_t *p);
uint32_t conv_get_u24_le(const uint8_t *p);
uint32_t conv_get_u32_be(const uint8_t *p);
uint32_t conv_get_u32_le(const uint8_t *p);
void conv_put_u16_be(uint8_t *p, uint16_t value);
void conv_put_u16_le(uint8_t *p, uint16_t value);
void conv_put_u32_be(uint8_t *p, uint32_t value);
void conv_put_u32_le(uint8_t *p, uint32_t value);
uint32_t conv_bswap32(uint32_t value);
// A 24-bit number a device sends high byte first in the top byte of a
// 32-bit field: bits 24-31 become 16-23, bits 0-7 become 8-15, bits 8-15
// become 0-7.
uint32_t conv_swap24(uint32_t value);

// Sign-extends the low n bits (bit n-1 is the sign); 0 for n of 0 or above 32.
int32_t conv_nbits_to_int(uint32_t value, unsigned n);
// n-bit two's-complement form; 0 for n of 0 or above 32.
uint32_t conv_int_to_nbits(int32_t value, unsigned n);
