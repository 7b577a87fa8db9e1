/*
 * Builds exact-length, single-byte and framed transfers with tracing on top of comm_read,
 * comm_write and comm_control. The exact calls turn a short count into ERR_TIMEOUT, the byte calls
 * add trace lines to them, and comm_skip_to repeats the byte read until a start byte shows up.
 * Nothing is kept between calls.
 */
#include "common/comm/comm_io.h"

#include <cstdarg>
#include <cstring>
#include <memory>
#include <new>

#include "common/err.h"

void comm_trace(const comm_trace_t *trace, int32_t level, const char *format, ...) {
    // The level only filters; what passes is logged at the debug level whatever its value.
    if (trace == nullptr || trace->log == nullptr || level > trace->log_level) return;
    va_list args;
    va_start(args, format);
    log_print_v(trace->log, LOG_LEVEL_DEBUG, trace->module, format, args);
    va_end(args);
}

int comm_read_exact(comm_channel_t *channel, void *buffer, uint32_t length, int32_t timeout_ms) {
    uint32_t n = length;
    int rc = comm_read(channel, &n, buffer, timeout_ms);
    // The bytes that did arrive stay in the buffer, but their number is not reported.
    if (rc == 0 && n != length) rc = ERR_TIMEOUT;
    return rc;
}

int comm_write_exact(comm_channel_t *channel, const void *buffer, uint32_t length,
                     int32_t timeout_ms) {
    uint32_t n = length;
    int rc = comm_write(channel, &n, buffer, timeout_ms);
    if (rc == 0 && n != length) rc = ERR_TIMEOUT;
    return rc;
}

int comm_write_joined(comm_channel_t *channel, const void *head, uint32_t head_length,
                      const void *data, uint32_t data_length, int32_t timeout_ms, uint32_t *sent) {
    constexpr uint32_t kJoinMax = 64 * 1024;
    *sent = 0;
    // The sum is taken in 64 bits so that it cannot wrap. An 8-byte head with 65528 bytes of data
    // makes exactly 65536 and is joined; one byte more gives two writes, each with the full
    // time-out.
    if (data_length == 0 || head_length + uint64_t{data_length} > kJoinMax) {
        uint32_t n = head_length;
        int rc = head_length == 0 ? 0 : comm_write(channel, &n, head, timeout_ms);
        *sent = n;
        if (rc != 0 || data_length == 0) return rc;
        n = data_length;
        rc = comm_write(channel, &n, data, timeout_ms);
        *sent += n;
        return rc;
    }
    // Frames up to 4096 bytes are joined on the stack and need no allocation.
    uint8_t small[4096];
    std::unique_ptr<uint8_t[]> large;
    uint8_t *joined = small;
    const uint32_t total = head_length + data_length;
    if (total > sizeof small) {
        large.reset(new (std::nothrow) uint8_t[total]);
        if (large == nullptr) return ERR_NOT_ENOUGH_MEMORY;
        joined = large.get();
    }
    memcpy(joined, head, head_length);
    memcpy(joined + head_length, data, data_length);
    *sent = total;
    return comm_write(channel, sent, joined, timeout_ms);
}

void comm_expect(comm_channel_t *channel, uint32_t count) {
    comm_control(channel, COMM_CONTROL_EXPECT, count, nullptr);
}

int comm_read_byte(comm_channel_t *channel, uint8_t *byte, int32_t timeout_ms,
                   const comm_trace_t *trace) {
    int rc = comm_read_exact(channel, byte, 1, timeout_ms);
    if (rc != 0) {
        comm_trace(trace, COMM_TRACE_FRAME, "  rx byte: error %d", rc);
        return rc;
    }
    comm_trace(trace, COMM_TRACE_BYTE, "    rx: 0x%02x", *byte);
    return 0;
}

int comm_write_bytes(comm_channel_t *channel, const uint8_t *bytes, uint32_t count,
                     int32_t timeout_ms, const comm_trace_t *trace) {
    for (uint32_t i = 0; i < count; ++i) {
        comm_trace(trace, COMM_TRACE_BYTE, "    tx: 0x%02x", bytes[i]);
        int rc = comm_write_exact(channel, &bytes[i], 1, timeout_ms);
        if (rc != 0) {
            comm_trace(trace, COMM_TRACE_FRAME, "  tx byte: error %d", rc);
            return rc;
        }
    }
    return 0;
}

int comm_skip_to(comm_channel_t *channel, uint8_t start, uint32_t limit, int32_t timeout_ms,
                 const comm_trace_t *trace, uint32_t *count) {
    // The time-out applies to each byte, not to the search. *count continues from the caller's
    // value, so with 3 on entry and a limit of 5 at most two bytes are read; a start byte at the
    // limit still succeeds.
    for (;;) {
        uint8_t b = 0;
        int rc = comm_read_byte(channel, &b, timeout_ms, trace);
        if (rc != 0) return rc;
        ++*count;
        if (b == start) return 0;
        if (*count >= limit) return ERR_INVALID_DATA;
    }
}
