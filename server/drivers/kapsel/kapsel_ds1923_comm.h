// Protocol driver of the Kapsel DS1923 temperature and humidity logger: the
// DS1922 driver (kapsel_ds1922_comm.h) with the humidity channel in the
// status, the log read-out and the mission start.
#pragma once

#include <cstdint>

#include "common/records/kapsel_ds1923_records.h"
#include "server/drivers/kapsel/kapsel_ds1922_comm.h"

int kapsel_ds1923_comm_open(ow_context_t *c, comm_channel_t *channel, const char *path,
                            bool detection);
inline constexpr auto kapsel_ds1923_comm_line_setup = kapsel_ds1922_comm_line_setup;
inline constexpr auto kapsel_ds1923_comm_close = kapsel_ds1922_comm_close;
int kapsel_ds1923_comm_call(ow_context_t *c, qvxs_comm_request_t *request);

// Relative humidity of a reading: tenths of a percent (8-bit), hundredths
// (16-bit), truncated toward zero.
int32_t kapsel_ds1923_humidity(uint8_t high, uint8_t low, bool format16);
// Raw humidity threshold of h tenths of a percent; 87 when a raw byte
// cannot hold it.
int kapsel_ds1923_humidity_to_raw(int32_t h, uint8_t *raw);
