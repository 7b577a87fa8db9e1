// The fixed tables of the maker's readers: command and acknowledgement
// bytes of each handshake step, the reserved challenge values with the pair
// sent in their place, and the answer table. The readers' simulators use
// them too.
#pragma once

#include <cstdint>

namespace reader_tables {

// Kapsel reader (RI-208).
constexpr uint8_t kapsel_probe = 0x7A;
constexpr uint8_t kapsel_probe_ack = 0x5A;
constexpr uint8_t kapsel_second = 0x7B;
constexpr uint8_t kapsel_second_ack = 0x5B;
constexpr uint8_t kapsel_third = 0x7C;
constexpr uint8_t kapsel_id = 0x7D;
constexpr uint8_t kapsel_challenge = 0x7E;
constexpr uint8_t kapsel_close = 0x7F;
constexpr uint8_t kapsel_close_ack = 0x5F;

// ZI-211 reader: first command set, then the alternative one.
constexpr uint8_t zi_probe[2] = {0x6A, 0x4A};
constexpr uint8_t zi_probe_ack[2] = {0x3A, 0x2A};
constexpr uint8_t zi_second = 0x6B;
constexpr uint8_t zi_second_ack = 0x3B;
constexpr uint8_t zi_third[2] = {0x6C, 0x4C};
constexpr uint8_t zi_id[2] = {0x6D, 0x4D};
constexpr uint8_t zi_challenge[2] = {0x6E, 0x4E};
constexpr uint8_t zi_close[2] = {0x6F, 0x4F};
constexpr uint8_t zi_close_ack[2] = {0x3F, 0x2F};

// Challenge bytes that the readers take for commands.
constexpr uint8_t reserved[5] = {0x00, 0x7A, 0x6A, 0x4A, 0xFF};
constexpr uint8_t fixed_pair[2] = {0x35, 0xC9};

// A byte permutation: entry i = (i * 167 + 89) mod 256, xor 0x5C.
constexpr uint8_t answer(uint8_t i) {
    return static_cast<uint8_t>(((i * 167u + 89u) & 0xFFu) ^ 0x5Cu);
}

// The two bytes the reader answers to challenge (c0, c1) with id.
constexpr void expected(uint16_t id, uint8_t c0, uint8_t c1, uint8_t out[2]) {
    uint16_t sum = static_cast<uint16_t>((c0 << 8 | c1) + id);
    out[0] = answer(static_cast<uint8_t>(sum >> 8));
    out[1] = answer(static_cast<uint8_t>((id & 0xFF) + c1));
}

}  // namespace reader_tables
