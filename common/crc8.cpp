#include "common/crc8.h"

#include <array>

namespace {

constexpr std::array<uint8_t, 256> make_table()
{
    std::array<uint8_t, 256> table{};
    for (unsigned i = 0; i < 256; i++) {
        unsigned crc = i;
        for (int bit = 0; bit < 8; bit++)
            crc = (crc & 1) ? (crc >> 1) ^ 0x8C : crc >> 1;
        table[i] = static_cast<uint8_t>(crc);
    }
    return table;
}

constexpr std::array<uint8_t, 256> table = make_table();

}  // namespace

void crc8_init(crc_state_t *record, uint8_t value)
{
    record->crc8 = value;
}

uint8_t crc8_1wire_update(crc_state_t *record, uint8_t byte)
{
    record->crc8 = table[record->crc8 ^ byte];
    return record->crc8;
}
