// TQ217 link layer: frames, echo, attempts, wake-up and the memory readers.
#include <cstring>

#include "common/err.h"
#include "server/drivers/tq217/tq217_comm.h"

namespace {

tq217_timing_t timing() { return qvxs_test_controls().tq217; }

// Bytes one receive may take in all: a line that streams start bytes or
// noise without end must not hold the caller beyond this.
constexpr uint32_t kReceiveMax = 1024;

}  // namespace

comm_trace_t tq217_trace_of(const tq217_comm_t *c) {
    return comm_trace_t{c->log, c->log_level, "tq217comm"};
}

void tq217_put_nibbles8(uint8_t value, uint8_t *out) {
    out[0] = value >> 4;
    out[1] = value & 0x0F;
}

void tq217_put_nibbles16(uint16_t value, uint8_t *out) {
    tq217_put_nibbles8(value & 0xFF, out);
    tq217_put_nibbles8(value >> 8, out + 2);
}

uint8_t tq217_get_nibbles8(const uint8_t *in) { return static_cast<uint8_t>(in[0] * 16 + in[1]); }

uint16_t tq217_get_nibbles16(const uint8_t *in) {
    return static_cast<uint16_t>(tq217_get_nibbles8(in + 2) << 8 | tq217_get_nibbles8(in));
}

uint8_t tq217_checksum(uint8_t type, const uint8_t *data, uint32_t length) {
    uint8_t sum = TQ217_FRAME_START + type + TQ217_FRAME_END;
    for (uint32_t i = 0; i < length; ++i) sum += data[i];
    return static_cast<uint8_t>(-sum) & 0x7F;
}

int tq217_progress_step(tq217_comm_t *c, int64_t step, int64_t total) {
    return proto_progress_step(c->progress, c->progress_context, step, total);
}

int tq217_comm_open(tq217_comm_t *c, comm_channel_t *port, const char *path, bool quick) {
    c->port = port;
    c->progress = nullptr;
    c->progress_context = nullptr;
    c->attempts = quick ? 2 : 4;
    c->timeout_ms = quick ? 1000 : 4000;
    c->retry_timeout_ms = 2000;
    c->mem_clear_timeout_ms = 6000;
    c->data_error_delay_ms = 700;
    c->before_write_delay_ms = 3;
    c->after_write_delay_ms = 50;
    c->block_pause_ms = 30;
    c->log_level = -1;
    c->log = nullptr;
    int rc = comm_open(port, path, false);
    if (rc == 0) {
        c->retry_timeout_next = 1;
        tq217_link_reset(c);
    }
    return rc;
}

int tq217_comm_close(tq217_comm_t *) { return 0; }

void tq217_link_reset(tq217_comm_t *c) {
    c->identified = 0;
    c->echo_state = TQ217_ECHO_UNKNOWN;
    c->user_memory_valid = 0;
}

int tq217_comm_line_setup(tq217_comm_t *c) {
    const tq217_timing_t t = timing();
    return proto_wake_line(c->port, {9600, 3, 0, 0, 2}, 115200, TQ217_WAKE_BYTE, c->timeout_ms, t.wake_settle_ms,
                           t.wake_step_ms);
}

int tq217_frame_send(tq217_comm_t *c, tq217_frame_t *f, uint8_t type, const uint8_t *data,
                     uint8_t length) {
    if (length > TQ217_DATA_MAX) return ERR_INVALID_PARAMETER;
    f->start = TQ217_FRAME_START;
    f->type = type;
    f->length = length;
    if (length != 0) memcpy(f->data, data, length);
    f->checksum = tq217_checksum(type, data, length);
    f->end = TQ217_FRAME_END;
    f->echo[0] = f->start;
    f->echo[1] = type;
    if (length != 0) memcpy(f->echo + 2, data, length);
    f->echo[2 + length] = f->checksum;
    f->echo[3 + length] = f->end;
    f->echo_length = static_cast<uint8_t>(length + 4);
    const comm_trace_t trace = tq217_trace_of(c);
    comm_trace(&trace, COMM_TRACE_FRAME, "  tx frame: type 0x%02x, size 0x%02x bytes", type, length);
    return comm_write_bytes(c->port, f->echo, f->echo_length, c->timeout_ms, &trace);
}

int tq217_frame_receive(tq217_comm_t *c, tq217_frame_t *f, uint32_t expected_size,
                        int32_t timeout_ms) {
    const comm_trace_t trace = tq217_trace_of(c);
    comm_trace(&trace, COMM_TRACE_FRAME, "  rx frame: timeout %lu ms", static_cast<unsigned long>(timeout_ms));
    // Stray bytes before the echo and the frame count toward one limit.
    uint32_t count = 0;
    uint8_t b;
    int rc;
    if (c->echo_state != TQ217_ECHO_NONE && f->echo_length != 0) {
        rc = comm_skip_to(c->port, TQ217_FRAME_START, TQ217_STRAY_MAX, timeout_ms, &trace, &count);
        if (rc != 0) return rc;
        for (uint32_t pos = 1; pos < f->echo_length; ++pos) {
            if ((rc = comm_read_byte(c->port, &b, timeout_ms, &trace)) != 0) return rc;
            ++count;
            if (b != f->echo[pos]) {
                if (c->echo_state == TQ217_ECHO_PRESENT) return ERR_INVALID_DATA;
                c->echo_state = TQ217_ECHO_NONE;
                return ERR_RETRY;
            }
        }
        c->echo_state = TQ217_ECHO_PRESENT;
    }
    rc = comm_skip_to(c->port, TQ217_FRAME_START, TQ217_STRAY_MAX, timeout_ms, &trace, &count);
    if (rc != 0) return rc;
    bool have_type = false, data_done = false, have_checksum = false;
    uint32_t stored = 0;
    const uint32_t limit =
        expected_size != 0 && expected_size < TQ217_DATA_MAX ? expected_size : TQ217_DATA_MAX;
    // Type, data, checksum and end.
    if (expected_size != 0) comm_expect(c->port, limit + 3);
    for (;;) {
        if ((rc = comm_read_byte(c->port, &b, timeout_ms, &trace)) != 0) return rc;
        if (++count > kReceiveMax) return ERR_INVALID_DATA;
        // Another start byte begins the frame afresh.
        if (b == TQ217_FRAME_START) {
            have_type = data_done = have_checksum = false;
            stored = 0;
            continue;
        }
        if (!have_type) {
            if (b & 0x80) {
                comm_trace(&trace, COMM_TRACE_FRAME, "  rx frame: expected byte with bit 7 = 0");
                return ERR_INVALID_DATA;
            }
            f->type = b;
            have_type = true;
            continue;
        }
        if (have_checksum) {
            if (b != TQ217_FRAME_END) {
                comm_trace(&trace, COMM_TRACE_FRAME, "  rx frame: invalid frame end byte");
                return ERR_INVALID_DATA;
            }
        } else if (b == TQ217_FRAME_END) {
            // The end came early: the last byte stored was the checksum.
            if (stored == 0) {
                comm_trace(&trace, COMM_TRACE_FRAME, "  rx frame: not enough frame data");
                return ERR_INVALID_DATA;
            }
            f->checksum = f->data[--stored];
        } else if (b & 0x80) {
            comm_trace(&trace, COMM_TRACE_FRAME, "  rx frame: expected byte with bit 7 = 0");
            return ERR_INVALID_DATA;
        } else if (!data_done) {
            f->data[stored++] = b;
            if (stored == limit) data_done = true;
            continue;
        } else {
            f->checksum = b;
            have_checksum = true;
            continue;
        }
        // End byte.
        f->length = static_cast<uint8_t>(stored);
        f->end = TQ217_FRAME_END;
        if (tq217_checksum(f->type, f->data, stored) != f->checksum) {
            comm_trace(&trace, COMM_TRACE_FRAME, "  rx frame: checksum error");
            return ERR_INVALID_DATA;
        }
        comm_trace(&trace, COMM_TRACE_FRAME, "  rx frame: type 0x%02x, size 0x%02x bytes", f->type, stored);
        return 0;
    }
}

int tq217_query(tq217_comm_t *c, uint8_t type, uint8_t *data, uint8_t data_length,
                uint32_t answer_size, int32_t timeout_ms) {
    int rc = ERR_INVALID_PARAMETER;
    const int32_t attempts = c->attempts > 0 ? c->attempts : 1;
    tq217_frame_t f;
    for (int32_t k = 0; k < attempts; ++k) {
        COMM_TRACE(tq217_trace_of(c), COMM_TRACE_FRAME, "  query: attempt #%u/%u", static_cast<unsigned>(k + 1),
              static_cast<unsigned>(attempts));
        if (k > 0) {
            const uint32_t pause = rc == ERR_INVALID_DATA ? static_cast<uint32_t>(c->data_error_delay_ms)
                                   : rc == ERR_RETRY      ? timing().after_echo_ms
                                                          : timing().after_failure_ms;
            int answer = proto_retry(c->progress, c->progress_context, k, attempts, c->port, pause);
            if (answer != 0) return answer;
            comm_flush(c->port);
            c->retry_timeout_next = rc == ERR_TIMEOUT;
        }
        memset(&f, 0, sizeof f);
        rc = tq217_frame_send(c, &f, type, data, data_length);
        if (rc != 0) {
            tq217_link_reset(c);
            continue;
        }
        int32_t wait = timeout_ms;
        if (c->retry_timeout_next && timeout_ms == c->timeout_ms) wait = c->retry_timeout_ms;
        rc = tq217_frame_receive(c, &f, answer_size, wait);
        if (rc != 0) {
            if (rc != ERR_RETRY && k == attempts - 1) tq217_link_reset(c);
            continue;
        }
        if (f.type != type || f.length != answer_size) {
            tq217_link_reset(c);
            COMM_TRACE(tq217_trace_of(c), COMM_TRACE_FRAME,
                  "  query: unexpected frame (expected: type 0x%02x, size 0x%02x bytes", type,
                  answer_size);
            rc = ERR_INVALID_DATA;
            continue;
        }
        c->retry_timeout_next = 0;
        if (answer_size != 0) memcpy(data, f.data, answer_size);
        return 0;
    }
    c->retry_timeout_next = rc == ERR_TIMEOUT;
    return rc;
}

int tq217_user_memory_read(tq217_comm_t *c, uint32_t first, uint32_t last, uint8_t *destination) {
    if (last < first || last > 0xFFFF) return ERR_INVALID_PARAMETER;
    const int64_t total = static_cast<int64_t>(last) - first + 1;
    uint32_t stored = 0;
    for (uint32_t a = first; a <= last;) {
        uint32_t block = a & ~0x0Fu;
        proto_pause(c->port, timing().user_block_ms);
        uint8_t buf[TQ217_QUERY_BUFFER] = {};
        buf[0] = static_cast<uint8_t>(((block >> 12) & 0x0F) | ((block & 0x800) ? 0x10 : 0));
        buf[1] = static_cast<uint8_t>((block >> 4) & 0x7F);
        int rc = tq217_query(c, TQ217_T_USER_READ, buf, 2, 34, c->timeout_ms);
        if (rc != 0) return rc;
        uint32_t offset = a - block;
        uint32_t n = 16 - offset;
        if (n > last - a + 1) n = last - a + 1;
        for (uint32_t i = 0; i < n; ++i)
            destination[stored + i] = tq217_get_nibbles8(buf + 2 + 2 * (offset + i));
        stored += n;
        a += n;
        rc = tq217_progress_step(c, stored + 1, total);
        if (rc != 0) return rc;
    }
    return 0;
}

int tq217_log_memory_read(tq217_comm_t *c, uint32_t first, uint32_t last, uint8_t *destination,
                          int32_t percent_from, int32_t percent_to) {
    if (last < first || last > 0xFFFF) return ERR_INVALID_PARAMETER;
    const int64_t total = static_cast<int64_t>(last) - first + 1;
    int64_t done = 0;
    int32_t mismatches = 0;
    for (uint32_t a = first; a <= last;) {
        bool big = c->firmware_version >= 768 && last - a >= 128 && a % 128 == 0;
        uint8_t type, a0, a1;
        uint32_t size, answer;
        if (big) {
            type = TQ217_T_LOG_READ128;
            a0 = static_cast<uint8_t>(((a >> 15) & 1) | ((a & 0x4000) ? 8 : 0));
            a1 = static_cast<uint8_t>((a >> 7) & 0x7F);
            size = 128;
            answer = 130;
        } else {
            type = TQ217_T_LOG_READ;
            a0 = static_cast<uint8_t>(((a >> 13) & 0x07) | ((a & 0x1000) ? 8 : 0));
            a1 = static_cast<uint8_t>((a >> 5) & 0x7F);
            size = 32;
            answer = 34;
        }
        uint8_t buf[TQ217_QUERY_BUFFER] = {};
        buf[0] = a0;
        buf[1] = a1;
        int rc = tq217_query(c, type, buf, 2, answer, c->timeout_ms);
        if (rc != 0) return rc;
        if (buf[0] != a0 || buf[1] != a1 || (big && buf[0] > 15)) {
            // Another block than asked for: ask again, a bounded number of times.
            COMM_TRACE(tq217_trace_of(c), COMM_TRACE_FRAME, "  log read: block address mismatch");
            if (++mismatches >= (c->attempts > 0 ? c->attempts : 1)) return ERR_INVALID_DATA;
            continue;
        }
        mismatches = 0;
        if (c->firmware_version < 263) proto_pause(c->port, static_cast<uint32_t>(c->block_pause_ms));
        uint32_t offset = a % size;
        uint32_t block_last = a - offset + size - 1;
        uint32_t n = (block_last < last ? block_last : last) - a + 1;
        memcpy(destination + done, buf + 2 + offset, n);
        done += n;
        a += n;
        int32_t percent = percent_from + static_cast<int32_t>(
            ((static_cast<int64_t>(percent_to - percent_from) * done * 10) / total + 5) / 10);
        rc = proto_progress(c->progress, c->progress_context, 2, 4, &percent);
        if (rc != 0) return rc;
    }
    return 0;
}
