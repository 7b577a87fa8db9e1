// Challenge-response handshake of the maker's readers: proves the reader
// before any device command goes through it and returns its 16-bit id.
#pragma once

#include <cstdint>

#include "common/comm/comm.h"

// One exchange of the protocol driver in use: count_out bytes written,
// exactly count_in read, with its attempts and time-out.
typedef int (*reader_exchange_fn)(void *context, const uint8_t *out, uint32_t count_out,
                                  uint32_t count_in, uint8_t *in);

struct reader_io_t {
    void *context;
    reader_exchange_fn exchange;
    comm_channel_t *channel;  // flushed before the probe
};

// The two challenge bytes for calendar time now.
void reader_challenge(int64_t now, uint8_t challenge[2]);

// Kapsel reader: 0, 0x2000000b or an exchange error; *id on success.
int reader_handshake_kapsel(const reader_io_t *io, uint16_t *id);
// ZI-211 reader: 0, 13 or an exchange error; *id on success.
int reader_handshake_zi211(const reader_io_t *io, uint16_t *id);
