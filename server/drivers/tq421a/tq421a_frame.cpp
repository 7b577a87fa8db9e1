// TQ421A link layer: nibble-character frames, attempts, memory blocks.
#include <cstring>

#include "common/err.h"
#include "server/drivers/tq421a/tq421a_comm.h"

namespace {

constexpr uint8_t kCr = 0x0D;
// Bytes one receive may take in all.
constexpr uint32_t kReceiveMax = TQ421A_STRAY_MAX + TQ421A_CHARS_MAX + 8;

uint8_t high_char(uint8_t v) { return static_cast<uint8_t>(0x30 + (v >> 4)); }
uint8_t low_char(uint8_t v) { return static_cast<uint8_t>(0x30 + (v & 0x0F)); }

}  // namespace

comm_trace_t tq421A_trace_of(const tq421A_comm_t *c) {
    return comm_trace_t{c->log, c->log_level, "tq421Acomm"};
}

int tq421A_comm_open(tq421A_comm_t *c, comm_channel_t *port, const char *path, bool quick) {
    c->port = port;
    c->progress = nullptr;
    c->progress_context = nullptr;
    c->attempts = quick ? 2 : 4;
    c->timeout_ms = quick ? 500 : 2000;
    c->retry_timeout_ms = 1000;
    c->mem_clear_timeout_ms = 12000;
    c->data_error_delay_ms = 500;
    c->before_write_delay_ms = 3;
    c->after_write_delay_ms = 50;
    c->log_level = -1;
    c->log = nullptr;
    c->user_memory_valid = 0;
    int rc = comm_open(port, path, false);
    if (rc == 0) c->retry_timeout_next = 1;
    return rc;
}

int tq421A_comm_close(tq421A_comm_t *) { return 0; }

int tq421A_comm_line_setup(tq421A_comm_t *c) {
    comm_serial_settings_t s = {38400, 3, 0, 0, 1};
    return comm_control(c->port, COMM_CONTROL_SET_SETTINGS, 0, &s);
}

static int frame_send(tq421A_comm_t *c, uint8_t type, const uint8_t *data, uint32_t length) {
    if (length > TQ421A_ANSWER_MAX) return ERR_INVALID_PARAMETER;
    uint8_t out[2 * TQ421A_ANSWER_MAX + 6];
    uint32_t n = 0;
    uint8_t sum = type;
    out[n++] = 0x00;
    out[n++] = type;
    for (uint32_t i = 0; i < length; ++i) {
        out[n++] = high_char(data[i]);
        out[n++] = low_char(data[i]);
        sum = static_cast<uint8_t>(sum + out[n - 2] + out[n - 1]);
    }
    const uint8_t checksum = static_cast<uint8_t>(-sum);
    out[n++] = high_char(checksum);
    out[n++] = low_char(checksum);
    out[n++] = kCr;
    const comm_trace_t trace = tq421A_trace_of(c);
    comm_trace(&trace, COMM_TRACE_FRAME, "  tx frame: type 0x%02x, size 0x%02x bytes", type, length);
    return comm_write_bytes(c->port, out, n, c->timeout_ms, &trace);
}

int tq421A_frame_receive(tq421A_comm_t *c, uint8_t type, uint8_t *data, uint32_t *length,
                         int32_t timeout_ms) {
    const comm_trace_t trace = tq421A_trace_of(c);
    comm_trace(&trace, COMM_TRACE_FRAME, "  rx frame: timeout %lu ms", static_cast<unsigned long>(timeout_ms));
    static_assert(TQ421A_CHARS_MAX == 2 * TQ421A_ANSWER_MAX, "two characters a byte");
    // The frame begins with its type byte among the first bytes read.
    uint32_t count = 0;
    int rc = comm_skip_to(c->port, type, TQ421A_STRAY_MAX, timeout_ms, &trace, &count);
    if (rc != 0) return rc;
    uint8_t chars[TQ421A_CHARS_MAX + 2];
    uint32_t stored = 0;
    uint8_t checksum_chars[2];
    uint32_t tail = 0;  // checksum characters read after a full frame
    for (;;) {
        uint8_t b;
        if ((rc = comm_read_byte(c->port, &b, timeout_ms, &trace)) != 0) return rc;
        if (++count > kReceiveMax) return ERR_INVALID_DATA;
        if (stored < TQ421A_CHARS_MAX) {
            if (b != kCr) {
                chars[stored++] = b;
                continue;
            }
            if (stored < 2) {
                comm_trace(&trace, COMM_TRACE_FRAME, "  rx frame: not enough frame data");
                return ERR_INVALID_DATA;
            }
            stored -= 2;
            checksum_chars[0] = chars[stored];
            checksum_chars[1] = chars[stored + 1];
        } else if (tail < 2) {
            checksum_chars[tail++] = b;
            continue;
        } else if (b != kCr) {
            comm_trace(&trace, COMM_TRACE_FRAME, "  rx frame: invalid frame end byte");
            return ERR_INVALID_DATA;
        }
        uint8_t sum = type;
        for (uint32_t i = 0; i < stored; ++i) sum = static_cast<uint8_t>(sum + chars[i]);
        sum = static_cast<uint8_t>(sum + (checksum_chars[0] << 4) + (checksum_chars[1] & 0x0F));
        if (sum != 0) {
            comm_trace(&trace, COMM_TRACE_FRAME, "  rx frame: checksum error");
            return ERR_INVALID_DATA;
        }
        *length = stored / 2;
        for (uint32_t i = 0; i < *length; ++i)
            data[i] = static_cast<uint8_t>((chars[2 * i] << 4) + (chars[2 * i + 1] & 0x0F));
        comm_trace(&trace, COMM_TRACE_FRAME, "  rx frame: type 0x%02x, size 0x%02x bytes", type, *length);
        return 0;
    }
}

int tq421A_query(tq421A_comm_t *c, uint8_t type, const uint8_t *data, uint32_t data_length,
                 uint8_t *answer, uint32_t answer_size, int32_t timeout_ms) {
    if (answer_size > TQ421A_ANSWER_MAX) return ERR_INVALID_PARAMETER;
    int rc = ERR_INVALID_PARAMETER;
    const int32_t attempts = c->attempts > 0 ? c->attempts : 1;
    uint8_t buf[TQ421A_ANSWER_MAX];
    for (int32_t k = 0; k < attempts; ++k) {
        COMM_TRACE(tq421A_trace_of(c), COMM_TRACE_FRAME, "  query: attempt #%u/%u", static_cast<unsigned>(k + 1),
              static_cast<unsigned>(attempts));
        if (k > 0) {
            const uint32_t pause = rc == ERR_INVALID_DATA ? static_cast<uint32_t>(c->data_error_delay_ms) : 0;
            int answer = proto_retry(c->progress, c->progress_context, k, attempts, c->port, pause);
            if (answer != 0) return answer;
            c->retry_timeout_next = rc == ERR_TIMEOUT;
        }
        rc = frame_send(c, type, data, data_length);
        if (rc != 0) continue;
        int32_t wait = timeout_ms;
        if (c->retry_timeout_next && timeout_ms == c->timeout_ms) wait = c->retry_timeout_ms;
        uint32_t length = 0;
        rc = tq421A_frame_receive(c, type, buf, &length, wait);
        if (rc != 0) continue;
        if (length != answer_size) {
            COMM_TRACE(tq421A_trace_of(c), COMM_TRACE_FRAME,
                  "  query: unexpected frame (expected: type 0x%02x, size 0x%02x bytes", type,
                  answer_size);
            rc = ERR_INVALID_DATA;
            continue;
        }
        c->retry_timeout_next = 0;
        if (answer_size != 0) memcpy(answer, buf, answer_size);
        return 0;
    }
    c->retry_timeout_next = rc == ERR_TIMEOUT;
    return rc;
}

int tq421A_memory_read(tq421A_comm_t *c, uint32_t first, uint32_t last, uint8_t *destination,
                       bool stop_at_unused) {
    if (last < first || last > 0xFFFF) return ERR_INVALID_PARAMETER;
    const int64_t total = static_cast<int64_t>(last) - first + 1;
    uint32_t stored = 0;
    for (uint32_t a = first; a <= last;) {
        const uint8_t request[3] = {static_cast<uint8_t>(a & 0xFF), static_cast<uint8_t>(a >> 8), 0x80};
        uint8_t answer[TQ421A_ANSWER_MAX];
        int rc = tq421A_query(c, TQ421A_T_READ, request, 3, answer, 132, c->timeout_ms);
        if (rc != 0) return rc;
        if (answer[0] != request[0] || answer[1] != request[1] || answer[2] != 0x80 || answer[3] != 0)
            return ERR_INVALID_DATA;
        const uint32_t block_last = a | 0x7F;
        const uint32_t n = (block_last < last ? block_last : last) - a + 1;
        memcpy(destination + stored, answer + 4, n);
        const uint8_t *block = destination + stored;
        stored += n;
        a += n;
        if (stop_at_unused && !(block[0] & 0x80) && n == 128 && block[125] == 0 &&
            block[126] == 0 && block[127] == 0)
            return 0;
        rc = proto_progress_step(c->progress, c->progress_context, stored + 1, total);
        if (rc != 0) return rc;
    }
    return 0;
}

int tq421A_memory_write(tq421A_comm_t *c, uint32_t first, uint32_t length, const uint8_t *source) {
    if (first + length > 0x10000) return ERR_INVALID_PARAMETER;
    uint32_t written = 0;
    while (written < length) {
        const uint32_t n = length - written < TQ421A_CHUNK_MAX ? length - written : TQ421A_CHUNK_MAX;
        const uint32_t a = first + written;
        uint8_t request[3 + TQ421A_CHUNK_MAX];
        request[0] = static_cast<uint8_t>(a & 0xFF);
        request[1] = static_cast<uint8_t>(a >> 8);
        request[2] = static_cast<uint8_t>(n);
        memcpy(request + 3, source + written, n);
        uint8_t answer[TQ421A_ANSWER_MAX];
        int rc = tq421A_query(c, TQ421A_T_WRITE, request, 3 + n, answer, 4, c->timeout_ms);
        if (rc != 0) return rc;
        if (answer[0] != request[0] || answer[1] != request[1] || answer[2] != n || answer[3] != 0)
            return ERR_INVALID_DATA;
        written += n;
        rc = proto_progress_step(c->progress, c->progress_context, written, length);
        if (rc != 0) return rc;
    }
    return 0;
}
