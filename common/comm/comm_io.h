// What the protocol drivers share on top of a channel: their trace lines,
// and reads and writes of single bytes and exact counts with time-outs.
#pragma once
#include <cstdint>

#include "common/comm/comm.h"
#include "common/log.h"

// Where a protocol driver writes its trace: a log writer, the driver's own
// level (-1: nothing) and its module tag.
struct comm_trace_t {
    log_t *log;
    int32_t log_level;
    const char *module;
};

// Trace levels of the drivers: commands, frames and attempts, single bytes.
enum : int32_t {
    COMM_TRACE_COMMAND = 1,
    COMM_TRACE_FRAME = 2,
    COMM_TRACE_BYTE = 5,
};

// Written at the writer's debug level when level is not above the trace's
// (trace may be null).
void comm_trace(const comm_trace_t *trace, int32_t level, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
// The same for a trace made on the spot, as a driver's `..._trace_of(c)`.
#define COMM_TRACE(trace, level, ...)                      \
    do {                                                   \
        const comm_trace_t comm_trace_of_ = (trace);       \
        comm_trace(&comm_trace_of_, (level), __VA_ARGS__); \
    } while (0)

// Exactly length bytes within the time-out: 1460 when fewer came.
int comm_read_exact(comm_channel_t *channel, void *buffer, uint32_t length, int32_t timeout_ms);
int comm_write_exact(comm_channel_t *channel, const void *buffer, uint32_t length,
                     int32_t timeout_ms);
// A frame's head and its data in one write, so that a small frame leaves
// in one call and one segment; data too large to copy follows in a second
// write. *sent: the bytes of both that left, also on failure.
int comm_write_joined(comm_channel_t *channel, const void *head, uint32_t head_length,
                      const void *data, uint32_t data_length, int32_t timeout_ms, uint32_t *sent);
// Tells the channel that count bytes are on their way (the rest of a frame
// whose length the reader has just read), so that a port read a byte at a
// time waits for them as a whole instead of waking per byte. A hint: the
// time-outs and results of the reads stay the same; channels without
// use for it ignore it.
void comm_expect(comm_channel_t *channel, uint32_t count);
// The control code it sends (argument: the count).
enum : uint32_t { COMM_CONTROL_EXPECT = 300 };
// One byte and its trace ("    rx: 0x%02x", or "  rx byte: error %d").
int comm_read_byte(comm_channel_t *channel, uint8_t *byte, int32_t timeout_ms,
                   const comm_trace_t *trace);
// Bytes one at a time, for devices that take them so, each traced
// ("    tx: 0x%02x"; a failure "  tx byte: error %d").
int comm_write_bytes(comm_channel_t *channel, const uint8_t *bytes, uint32_t count,
                     int32_t timeout_ms, const comm_trace_t *trace);
// Reads until the byte start arrives, counting every byte read in *count
// (a frame reader's running count): 13 when the count reaches limit on
// another byte, so that noise never holds a reader for long.
int comm_skip_to(comm_channel_t *channel, uint8_t start, uint32_t limit, int32_t timeout_ms,
                 const comm_trace_t *trace, uint32_t *count);
