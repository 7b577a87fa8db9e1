#include "common/comm/comm_io.h"

#include <cstdarg>

#include "common/err.h"

void comm_trace(const comm_trace_t *trace, int32_t level, const char *format, ...) {
    if (trace == nullptr || trace->log == nullptr || level > trace->log_level) return;
    va_list args;
    va_start(args, format);
    log_print_v(trace->log, LOG_LEVEL_DEBUG, trace->module, format, args);
    va_end(args);
}

int comm_read_exact(comm_channel_t *channel, void *buffer, uint32_t length, int32_t timeout_ms) {
    uint32_t n = length;
    int rc = comm_read(channel, &n, buffer, timeout_ms);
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
    for (;;) {
        uint8_t b = 0;
        int rc = comm_read_byte(channel, &b, timeout_ms, trace);
        if (rc != 0) return rc;
        ++*count;
        if (b == start) return 0;
        if (*count >= limit) return ERR_INVALID_DATA;
    }
}
