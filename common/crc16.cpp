#include "common/crc16.h"

#include <array>

namespace {

// Entry i: the byte i shifted through a zero register.
constexpr std::array<uint16_t, 256> make_ccitt_table()
{
    std::array<uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; i++) {
        uint16_t crc = static_cast<uint16_t>(i << 8);
        for (int bit = 0; bit < 8; bit++)
            crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
        table[i] = crc;
    }
    return table;
}

constexpr std::array<uint16_t, 256> ccitt_table = make_ccitt_table();

constexpr bool odd_parity[16] = {false, true, true, false, true, false, false, true,
                                 true, false, false, true, false, true, true, false};

}  // namespace

void crc16_init(uint16_t *state, uint16_t value)
{
    *state = value;
}

// The odd-parity method of the 1-Wire application notes: no table, one
// byte per step.
void crc16_1wire_update(uint16_t *state, uint8_t byte)
{
    unsigned c = (byte ^ *state) & 0xFFu;
    unsigned crc = *state >> 8;
    if (odd_parity[c & 0x0F] != odd_parity[c >> 4])
        crc ^= 0xC001u;
    crc ^= (c << 6) ^ (c << 7);
    *state = static_cast<uint16_t>(crc);
}

uint16_t crc16_ccitt_update(uint16_t *state, uint8_t byte)
{
    *state = static_cast<uint16_t>(ccitt_table[((*state >> 8) ^ byte) & 0xFF] ^ (*state << 8));
    return *state;
}

uint16_t crc16_ccitt_false(const uint8_t *data, size_t length)
{
    uint16_t state = 0xFFFF;
    for (size_t i = 0; i < length; i++)
        crc16_ccitt_update(&state, data[i]);
    return state;
}

void crc16_ccitt_false_seal(uint8_t *data, size_t length)
{
    uint16_t crc = crc16_ccitt_false(data, length - 2);
    data[length - 2] = static_cast<uint8_t>(crc >> 8);
    data[length - 1] = static_cast<uint8_t>(crc);
}
