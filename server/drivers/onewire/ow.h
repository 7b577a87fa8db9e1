// 1-Wire primitives over a DS2480B-type serial line master (behind a
// serial port, an FTDI converter or the maker's reader), and the parts
// that the Kapsel protocol drivers share: context, exchange with attempts,
// line set-up, open and dispatch.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/comm/comm.h"
#include "server/drivers/proto_util.h"
#include "server/qvxs_comm_queue.h"

enum : uint32_t {
    OW_BLOCK_MAX = 160,
    OW_LEVEL_NORMAL = 0,
    OW_LEVEL_STRONG_PULLUP = 2,
    OW_MODE_DATA = 0,
    OW_MODE_COMMAND = 2,
    OW_SPEED_FLEXIBLE = 4,
    OW_INTERFACE_READER = 0,   // the maker's reader: handshake, DTR pulse
    OW_INTERFACE_ADAPTER = 1,  // generic 1-Wire adapter
};

// What differs between the three Kapsel drivers.
struct ow_variant_t {
    const char *module;         // trace tag
    uint32_t retry_pause_ms;    // before an attempt that follows a 13
};

extern const ow_variant_t ow_variant_ds1921;
extern const ow_variant_t ow_variant_ds1922;
extern const ow_variant_t ow_variant_ds1923;

struct ow_context_t {
    comm_channel_t *channel;  // borrowed
    const ow_variant_t *variant;
    qvxs_progress_fn progress;
    void *progress_context;
    uint32_t attempts;
    uint32_t timeout_ms;
    int32_t interface_mode;
    uint8_t search_in_progress;
    comm_trace_t trace;      // log writer, log level (-1: nothing), module
    uint16_t reader_id;       // first handshake byte high
    uint16_t variant_code;    // DS1921 only: 0xFFFF until the ROM id is read
    uint8_t level;
    uint8_t mode;
    uint8_t speed;
    uint8_t last_discrepancy;         // 0-64
    uint8_t last_family_discrepancy;  // 0-8
    uint8_t found;
    uint8_t rom[8];           // family code, 6 serial bytes, CRC-8
    uint16_t crc;
};

// Fills the defaults, opens the channel (not shared) and sets the line up.
int ow_open(ow_context_t *c, const ow_variant_t *variant, comm_channel_t *channel,
            const char *path, bool detection);
// 9600/8/N/1 with DTR and RTS on; on the maker's reader behind "usb:" a
// DTR pulse of 100 ms.
int ow_line_setup(ow_context_t *c);
int ow_close(ow_context_t *c);
// Copies the request's progress into the context and runs the command.
int ow_call(ow_context_t *c, const proto_command_t *table, size_t count,
            qvxs_comm_request_t *request);

// Writes count_out bytes, reads exactly count_in into in, with the
// context's attempts and time-out; the last attempt's error.
int ow_query(ow_context_t *c, const uint8_t *out, uint32_t count_out, uint32_t count_in,
             uint8_t *in);
int ow_detect(ow_context_t *c);
bool ow_touch_reset(ow_context_t *c);
int ow_set_level(ow_context_t *c, uint8_t level);
// The byte read back (0-255) or an error code above 255.
int ow_touch_byte(ow_context_t *c, uint8_t byte);
bool ow_write_byte(ow_context_t *c, uint8_t byte);
int ow_read_byte(ow_context_t *c);
bool ow_write_byte_power(ow_context_t *c, uint8_t byte);
// Sends length bytes (at most OW_BLOCK_MAX) in data mode and replaces them
// with the bytes read back.
bool ow_block(ow_context_t *c, bool reset, uint8_t *buffer, uint32_t length);
// Reset and Match ROM of the context's ROM id.
bool ow_access(ow_context_t *c);
// One search step along the next branch; 0 (found flag set when one part
// answered alone), 13, 0x2000000b or an error.
int ow_search(ow_context_t *c);
// Bit n of buffer (read), or sets it to value (write) and answers 1.
int ow_bit_access(bool write, int value, uint32_t bit, uint8_t *buffer);
