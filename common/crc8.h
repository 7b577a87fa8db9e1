// 1-Wire (Dallas/Maxim) CRC-8 of the device protocols, kept in the third byte
// of a crc_state_t so that one record serves protocols that use both CRCs.
#pragma once

#include <cstdint>

#include "common/crc16.h"

void crc8_init(crc_state_t *record, uint8_t value);

// x^8 + x^5 + x^4 + 1, bit-reflected (0x8C), by table; from 0 this is
// CRC-8/MAXIM. Stores and returns the new CRC-8.
uint8_t crc8_1wire_update(crc_state_t *record, uint8_t byte);
