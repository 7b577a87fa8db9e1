// The USB BSL's HID reports: 64 bytes, report id 0x3F, the length of the
// core packet, the core packet (command byte, 24-bit address low byte
// first, data), zero padding.
#pragma once

#include <cstdint>

#include "server/drivers/bsl/bsl430/bsl430.h"

enum : uint8_t {
    BSL430_REPORT_ID = 0x3F,
    BSL430_CMD_RX_DATA = 0x10,
    BSL430_CMD_RX_PASSWORD = 0x11,
    BSL430_CMD_ERASE_SEGMENT = 0x12,
    BSL430_CMD_MASS_ERASE = 0x15,
    BSL430_CMD_CRC_CHECK = 0x16,
    BSL430_CMD_LOAD_PC = 0x17,
    BSL430_CMD_TX_VERSION = 0x19,
    BSL430_CMD_RX_DATA_FAST = 0x1B,
    BSL430_ANSWER_DATA = 0x3A,
    BSL430_ANSWER_MESSAGE = 0x3B,
};

enum : uint32_t {
    BSL430_REPORT_SIZE = 64,
    BSL430_CORE_MAX = 62,                      // core packet bytes in a report
    BSL430_DATA_PER_PACKET = BSL430_CORE_MAX - 4,  // after command and address
};

// Builds a report around a core packet of n bytes: 87 when n is 0 or too
// long.
int bsl430_report_build(const uint8_t *core, uint32_t n, uint8_t report[BSL430_REPORT_SIZE]);
// A core packet: command, address (unless address is negative), data.
int bsl430_command_build(uint8_t command, int64_t address, const uint8_t *data, uint32_t n,
                         uint8_t report[BSL430_REPORT_SIZE]);
// Reads a device's answer report of size bytes: 13 unless it is a whole
// report with id 0x3F, a length from 1 to 62, a data answer (0x3A and its
// bytes) or a message (0x3B and exactly one status byte).
int bsl430_answer_parse(const uint8_t *report, uint32_t size, bsl430_answer_t *answer);
