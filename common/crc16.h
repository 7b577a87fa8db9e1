// CRC-16s of the device protocols. The caller owns the state and sets its
// start value; no final inversion is applied here.
#pragma once

#include <cstddef>
#include <cstdint>

// A state for protocols that use both CRCs: the CRC-16 in the first two
// bytes, the CRC-8 (crc8.h) in the third.
struct crc_state_t {
    uint16_t crc16;
    uint8_t crc8;
};

void crc16_init(uint16_t *state, uint16_t value);

// 1-Wire CRC-16: x^16 + x^15 + x^2 + 1, bit-reflected (0xA001). From 0 this
// is CRC-16/ARC, from 0xFFFF CRC-16/MODBUS.
void crc16_1wire_update(uint16_t *state, uint8_t byte);

// CRC-16 with polynomial 0x1021, most significant bit first. From 0xFFFF this
// is CRC-16/CCITT-FALSE, from 0 CRC-16/XMODEM. Stores and returns the new
// state.
uint16_t crc16_ccitt_update(uint16_t *state, uint8_t byte);

// CRC-16/CCITT-FALSE of length bytes.
uint16_t crc16_ccitt_false(const uint8_t *data, size_t length);
// Puts that CRC of the bytes before the last two into them, high byte
// first: the CRC over all length bytes (at least 2) is 0 then.
void crc16_ccitt_false_seal(uint8_t *data, size_t length);
