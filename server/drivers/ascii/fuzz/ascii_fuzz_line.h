// A channel whose reads deliver the fuzzer's input byte by byte (then time
// out) and whose writes and controls succeed: the device side of a member's
// frames fuzz target.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/comm/comm.h"
#include "server/drivers/ascii/ascii_frame.h"

namespace ascii_fuzz {

inline const uint8_t *g_data;
inline size_t g_size, g_pos;

inline int op_ok(void *, const char *) { return 0; }
inline int op_ok0(void *) { return 0; }
inline int op_read(void *, uint32_t *length, void *buffer, int32_t) {
    uint32_t n = 0;
    auto *out = static_cast<uint8_t *>(buffer);
    while (n < *length && g_pos < g_size) out[n++] = g_data[g_pos++];
    const bool short_read = n < *length;
    *length = n;
    return short_read ? 1460 : 0;
}
inline int op_write(void *, uint32_t *, const void *, int32_t) { return 0; }
inline int op_control(void *, uint32_t, uint32_t, void *) { return 0; }

inline const comm_driver_t kDriver = {"fuzz:",  0,       op_ok,   op_ok0,   nullptr,  nullptr,
                                      op_ok,    op_ok0,  nullptr, nullptr,  nullptr,  nullptr,
                                      nullptr,  op_read, op_write, op_ok0,  op_control, nullptr};

// Registers the driver once, without the protocol's waits, and opens a
// channel over data. 0 or the channel layer's error.
inline int open_line(comm_channel_t *channel, const uint8_t *data, size_t size) {
    static bool registered = [] {
        comm_registry_init();
        comm_register_driver(&kDriver);
        ascii_timing_t none = {0, 0, 0, 0};
        ascii_set_timing(&none);
        return true;
    }();
    (void)registered;
    g_data = data;
    g_size = size;
    g_pos = 0;
    comm_zero(channel);
    return comm_create(channel, "fuzz:line");
}

inline void close_line(comm_channel_t *channel) {
    comm_close(channel);
    comm_destroy(channel);
}

}  // namespace ascii_fuzz
