// Protocol driver of the Kapsel DS1921 logger on the 1-Wire line: memory
// functions, the register page and the twelve commands of the model driver.
#pragma once

#include <cstdint>

#include "common/records/kapsel_ds1921_records.h"
#include "server/drivers/mission_chip.h"
#include "server/drivers/onewire/ow.h"

enum : uint32_t {
    KAPSEL_DS1921_CMD_SERIAL = 1,
    KAPSEL_DS1921_CMD_GET_SRAM = 2,
    KAPSEL_DS1921_CMD_SET_SRAM = 3,
    KAPSEL_DS1921_CMD_STATUS = 4,
    KAPSEL_DS1921_CMD_SET_TIME = 5,
    KAPSEL_DS1921_CMD_ALARMS = 6,
    KAPSEL_DS1921_CMD_HISTOGRAM = 7,
    KAPSEL_DS1921_CMD_LOG = 8,
    KAPSEL_DS1921_CMD_CLEAR = 9,
    KAPSEL_DS1921_CMD_START = 10,
    KAPSEL_DS1921_CMD_STOP = 11,
    KAPSEL_DS1921_CMD_SEARCH = 12,
    KAPSEL_DS1921_VARIANT_H = 0x4F2,
    KAPSEL_DS1921_VARIANT_Z = 0x3B2,
};

// The register page 0x200-0x21F, decoded.
using kapsel_ds1921_registers_t = mission_chip_registers_t;

int kapsel_ds1921_comm_open(ow_context_t *c, comm_channel_t *channel, const char *path,
                            bool detection);
int kapsel_ds1921_comm_line_setup(ow_context_t *c);
int kapsel_ds1921_comm_close(ow_context_t *c);
int kapsel_ds1921_comm_call(ow_context_t *c, qvxs_comm_request_t *request);

// Whole pages from the page of first to the page of last into out
// ((last / 32 - first / 32 + 1) * 32 bytes); 0 or 13.
int kapsel_ds1921_read_pages(ow_context_t *c, uint32_t first, uint32_t last, uint8_t *out);
// Scratchpad write, read-back check and copy; 0 or 13.
int kapsel_ds1921_write_memory(ow_context_t *c, uint32_t address, const uint8_t *data,
                               uint32_t length);
int kapsel_ds1921_clear_memory(ow_context_t *c);
int kapsel_ds1921_read_registers(ow_context_t *c, kapsel_ds1921_registers_t *r);

// Temperature conversions of the variants (0x4F2 H, 0x3B2 Z, other G).
int32_t kapsel_ds1921_raw_to_tenths(uint32_t variant, uint8_t raw);
// 87 when t lies outside what a raw byte can hold.
int kapsel_ds1921_tenths_to_raw(uint32_t variant, int32_t t, uint8_t *raw);
// Histogram bin width, lowest and highest, in tenths.
void kapsel_ds1921_histogram_bounds(uint32_t variant, int32_t *width, int32_t *low,
                                    int32_t *high);
// BCD calendar fields (12- or 24-hour, century bit in the month) to
// calendar seconds, -1 outside 1970-2038.
inline int32_t kapsel_ds1921_calendar(uint8_t seconds, uint8_t minutes, uint8_t hours, uint8_t date,
                                      uint8_t month, uint8_t year) {
    return mission_chip_calendar(MISSION_CHIP_CENTURY_2000, seconds, minutes, hours, date, month, year);
}
