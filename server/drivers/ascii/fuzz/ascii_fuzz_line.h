// The device side of a member's frames fuzz target: the fuzz line's channel
// (its reads deliver the input byte by byte, then time out) without the
// protocol's waits.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/comm/comm.h"
#include "server/drivers/proto_fuzz.h"
#include "server/drivers/ascii/ascii_frame.h"

namespace ascii_fuzz {

// Registers the driver once and opens a channel over data. 0 or the
// channel layer's error.
inline int open_line(comm_channel_t *channel, const uint8_t *data, size_t size) {
    proto_fuzz_setup();
    fuzz_line::feed(data, size);
    comm_zero(channel);
    return comm_create(channel, "fuzz:line");
}

inline void close_line(comm_channel_t *channel) {
    comm_close(channel);
    comm_destroy(channel);
}

}  // namespace ascii_fuzz
