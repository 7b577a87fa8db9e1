// Link layer of the TQ224 and TQ414: frames ended by CR, the echo of the
// TQ414 line, attempts with negative progress, and the memory readers and
// writers of the loggers' two address spaces.
#include <cstring>

#include "common/err.h"
#include "server/drivers/tq224/tq224_comm.h"

namespace {

// Builds and checks the frames exchanged with the loggers and moves memory contents over them in
// pieces. tq224_comm_query is the centre: it sends a request, waits for the answer and tries again
// on failure, and the RAM and EEPROM functions go through it for each piece. The context carries
// what one query leaves for the next: whether the TQ414 line echoes, whether the last wait timed
// out and whether unread input may remain. It must be opened first, since that sets the port, the
// timeouts and the attempt count.
tq224_timing_t timing() { return qvxs_test_controls().tq224; }

bool is_414(const tq224_comm_t *c) { return c->model == TQ224_MODEL_414; }

// Discards what a failed query left in the input (at most one frame
// buffer's worth, so that a chattering line cannot hold the query up).
void drain_input(tq224_comm_t *c) {
    uint8_t scrap[64];
    for (uint32_t read = 0; read < TQ224_RX_MAX; read += sizeof scrap) {
        // n holds the wanted count going in and the received count coming out, so a short read
        // shows that the input is empty and ends the loop.
        uint32_t n = sizeof scrap;
        if (comm_read(c->port, &n, scrap, 1) != 0 || n < sizeof scrap) return;
    }
}

void after_write(tq224_comm_t *c) {
    if (is_414(c)) proto_pause(c->port, static_cast<uint32_t>(c->after_write_delay_ms));
}

}  // namespace

comm_trace_t tq224_trace_of(const tq224_comm_t *c) {
    return comm_trace_t{c->log, c->log_level, is_414(c) ? "tq414comm" : "tq224comm"};
}

// Chosen so that all bytes of a frame, start byte and CR included, add up to 0 modulo 256. If the
// other bytes sum to 0x1F0, the sum is cut to 0xF0 and the checksum is 0x10.
uint8_t tq224_checksum(uint8_t length, uint8_t type, const uint8_t *data, uint32_t count) {
    uint8_t sum = static_cast<uint8_t>(TQ224_FRAME_START + length + type + TQ224_FRAME_END);
    for (uint32_t i = 0; i < count; ++i) sum = static_cast<uint8_t>(sum + data[i]);
    return static_cast<uint8_t>(-sum);
}

// The readers and writers return a nonzero result at once, which ends a transfer between two
// pieces.
int tq224_comm_progress(tq224_comm_t *c, int64_t done, int64_t total) {
    return proto_progress_step(c->progress, c->progress_context, done, total);
}

// Drops what earlier answers established, so the next TQ414 query has to find out again whether
// the line echoes.
void tq224_comm_reset_link(tq224_comm_t *c) {
    c->echo_state = TQ414_ECHO_UNKNOWN;
    c->version_known = 0;
    c->text_cached = 0;
}

static int open_model(tq224_comm_t *c, comm_channel_t *port, const char *path, bool quick,
                      int32_t model) {
    const bool m414 = model == TQ224_MODEL_414;
    c->model = model;
    c->port = port;
    c->progress = nullptr;
    c->progress_context = nullptr;
    c->attempts = quick ? 2 : 4;
    c->timeout_ms = quick ? 500 : (m414 ? 4000 : 2000);
    c->retry_timeout_ms = m414 ? 2000 : 1000;
    c->long_timeout_ms = 12000;
    c->data_error_delay_ms = 1500;
    c->after_write_delay_ms = m414 ? 50 : 0;
    c->log_level = -1;
    c->log = nullptr;
    c->text_length = TQ224_TEXT_MAX;
    c->input_stale = 0;
    tq224_comm_reset_link(c);
    int rc = comm_open(port, path, false);
    // Makes the first query after opening wait only retry_timeout_ms, as if an earlier one had
    // gone unanswered.
    if (rc == 0) c->timed_out = 1;
    return rc;
}

int tq224_comm_open(tq224_comm_t *c, comm_channel_t *port, const char *path, bool quick) {
    return open_model(c, port, path, quick, TQ224_MODEL_224);
}

int tq414_comm_open(tq414_comm_t *c, comm_channel_t *port, const char *path, bool quick) {
    return open_model(c, port, path, quick, TQ224_MODEL_414);
}

// Neither close call touches the port, which stays open after them.
int tq224_comm_close(tq224_comm_t *) { return 0; }
int tq414_comm_close(tq414_comm_t *) { return 0; }

int tq224_comm_line_setup(tq224_comm_t *c) {
    comm_serial_settings_t s = {19200, 3, 0, 0, 1};
    return comm_control(c->port, COMM_CONTROL_SET_SETTINGS, 0, &s);
}

int tq414_comm_line_setup(tq414_comm_t *c) {
    const tq224_timing_t t = timing();
    return proto_wake_line(c->port, {9600, 3, 0, 0, 2}, 9600, TQ414_WAKE_BYTE, c->timeout_ms, t.wake_settle_ms,
                           t.wake_step_ms);
}

int tq224_comm_tx_frame(tq224_comm_t *c, uint8_t type, const uint8_t *data, uint32_t count) {
    // The limit keeps the whole frame, count + 5 = 136 bytes at most, inside the 140-byte buffer
    // and the length within one byte.
    if (count > 131) return ERR_INVALID_PARAMETER;
    uint8_t frame[140];
    // The length covers type, data, checksum and CR but not the start byte or itself: 3 data bytes
    // give length 6 in a frame of 8 bytes.
    const uint8_t length = static_cast<uint8_t>(count + 3);
    frame[0] = TQ224_FRAME_START;
    frame[1] = length;
    frame[2] = type;
    if (count != 0) memcpy(frame + 3, data, count);
    frame[3 + count] = tq224_checksum(length, type, data, count);
    frame[4 + count] = TQ224_FRAME_END;
    const comm_trace_t trace = tq224_trace_of(c);
    comm_trace(&trace, COMM_TRACE_FRAME, "  tx frame: type 0x%02x, size 0x%02x bytes", type, count);
    return comm_write_bytes(c->port, frame, count + 5, c->timeout_ms, &trace);
}

int tq224_comm_rx_frame(tq224_comm_t *c, uint8_t type, const uint8_t *sent, uint32_t sent_count,
                        uint8_t *data, uint32_t *count, int32_t timeout_ms) {
    const comm_trace_t trace = tq224_trace_of(c);
    comm_trace(&trace, COMM_TRACE_FRAME, "  rx frame: timeout %lu ms", static_cast<unsigned long>(timeout_ms));
    // The TQ414 line may send back the command without its length byte.
    uint8_t echo[140];
    uint32_t echo_length = 0;
    if (is_414(c) && c->echo_state != TQ414_ECHO_NONE && sent_count <= 131) {
        const uint8_t length = static_cast<uint8_t>(sent_count + 3);
        echo[0] = TQ224_FRAME_START;
        echo[1] = type;
        if (sent_count != 0) memcpy(echo + 2, sent, sent_count);
        // The checksum is still computed with the length, although the echo leaves that byte out.
        echo[2 + sent_count] = tq224_checksum(length, type, sent, sent_count);
        echo[3 + sent_count] = TQ224_FRAME_END;
        echo_length = sent_count + 4;
    }
    // At most TQ224_NOISE_MAX stray bytes before the echo, and as many
    // again before the frame.
    uint32_t noise = 0;
    uint8_t b;
    int rc;
    if (echo_length != 0) {
        rc = comm_skip_to(c->port, echo[0], TQ224_NOISE_MAX + 1, timeout_ms, &trace, &noise);
        if (rc != 0) return rc;
        for (uint32_t pos = 1; pos < echo_length; ++pos) {
            if ((rc = comm_read_byte(c->port, &b, timeout_ms, &trace)) != 0) return rc;
            if (b != echo[pos]) {
                // Once an echo has been seen, a mismatch is damaged data. While the state is
                // unknown it means the line does not echo: that is remembered, and ERR_RETRY makes
                // the query repeat the request without expecting one.
                if (c->echo_state == TQ414_ECHO_PRESENT) return ERR_INVALID_DATA;
                c->echo_state = TQ414_ECHO_NONE;
                return ERR_RETRY;
            }
        }
        c->echo_state = TQ414_ECHO_PRESENT;
        noise = 0;
    }
    rc = comm_skip_to(c->port, TQ224_FRAME_START, TQ224_NOISE_MAX + 1, timeout_ms, &trace, &noise);
    if (rc != 0) return rc;
    uint32_t stored = 0;
    bool have_length = false, have_type = false;
    uint8_t length = 0;
    uint8_t buf[TQ224_RX_MAX];
    for (;;) {
        if ((rc = comm_read_byte(c->port, &b, timeout_ms, &trace)) != 0) return rc;
        if (!have_length) {
            length = b;
            have_length = true;
            // The length counts type, checksum and CR at least.
            if (length < 3) {
                comm_trace(&trace, COMM_TRACE_FRAME, "  rx frame: not enough frame data");
                return ERR_INVALID_DATA;
            }
            // The length equals the number of bytes still to come: type, data, checksum and CR.
            comm_expect(c->port, length);
            continue;
        }
        if (!have_type) {
            if (b != type) return ERR_INVALID_DATA;
            have_type = true;
            continue;
        }
        // CR ends the frame only at its due place, so data may contain the same value. stored
        // counts data and checksum, hence length - 2: for length 6 the CR is accepted after 3 data
        // bytes and the checksum.
        if (b == TQ224_FRAME_END && stored == static_cast<uint32_t>(length) - 2) break;
        if (stored == TQ224_RX_MAX) {
            comm_trace(&trace, COMM_TRACE_FRAME, "  rx frame: not enough frame data");
            return ERR_INVALID_DATA;
        }
        buf[stored++] = b;
    }
    // The last stored byte is the checksum. A length of at least 3 means at least one byte was
    // stored, so this cannot go below zero.
    const uint32_t n = stored - 1;
    if (tq224_checksum(length, type, buf, n) != buf[n]) {
        comm_trace(&trace, COMM_TRACE_FRAME, "  rx frame: checksum error");
        return ERR_INVALID_DATA;
    }
    comm_trace(&trace, COMM_TRACE_FRAME, "  rx frame: type 0x%02x, size 0x%02x bytes", type, n);
    if (n != 0) memcpy(data, buf, n);
    *count = n;
    return 0;
}

// data is both request and answer: it must have room for the larger of count and answer_size, and
// it is overwritten only on success, so that every attempt sends the original request.
int tq224_comm_query(tq224_comm_t *c, uint8_t type, uint8_t *data, uint32_t count,
                     uint32_t answer_size, int32_t timeout_ms) {
    int rc = ERR_INVALID_PARAMETER;
    const int32_t attempts = c->attempts > 0 ? c->attempts : 1;
    uint8_t answer[TQ224_RX_MAX];
    // What a failed query left unread is no answer to this one. Only the
    // input is emptied: a purge could take back the wake byte that the
    // line set-up has just sent.
    if (c->input_stale) drain_input(c);
    // Set before the first attempt and cleared only on success, so each failing way out, a stop
    // through progress included, makes the next query drain the input.
    c->input_stale = 1;
    for (int32_t k = 0; k < attempts; ++k) {
        COMM_TRACE(tq224_trace_of(c), COMM_TRACE_FRAME, "  query: attempt #%u/%u", static_cast<unsigned>(k + 1),
              static_cast<unsigned>(attempts));
        if (k > 0) {
            // Only a damaged answer earns a pause before the next attempt; after a timeout or a
            // missing echo it is 0.
            const uint32_t pause = rc == ERR_INVALID_DATA ? static_cast<uint32_t>(c->data_error_delay_ms) : 0;
            int answer = proto_retry(c->progress, c->progress_context, k, attempts, c->port, pause);
            if (answer != 0) return answer;
            // The rest of a refused answer must not be read as the next one.
            comm_flush(c->port);
            c->timed_out = rc == ERR_TIMEOUT;
        }
        rc = tq224_comm_tx_frame(c, type, data, count);
        if (rc != 0) {
            if (is_414(c)) tq224_comm_reset_link(c);
            continue;
        }
        int32_t wait = timeout_ms;
        // Applies only when the caller passed the context's normal timeout: a TQ224 opened without
        // quick goes from 2000 to 1000 ms. Other values, such as long_timeout_ms, are kept in
        // full.
        if (c->timed_out && timeout_ms == c->timeout_ms) wait = c->retry_timeout_ms;
        uint32_t got = 0;
        rc = tq224_comm_rx_frame(c, type, data, count, answer, &got, wait);
        if (rc != 0) {
            // ERR_RETRY is left out because the receiver has just learned that there is no echo,
            // and a reset would lose that.
            if (is_414(c) && rc != ERR_RETRY && k == attempts - 1) tq224_comm_reset_link(c);
            continue;
        }
        // A frame with a good checksum but another size is refused, since callers read fixed
        // offsets in the answer.
        if (got != answer_size) {
            COMM_TRACE(tq224_trace_of(c), COMM_TRACE_FRAME,
                  "  query: unexpected frame (expected: type 0x%02x, size 0x%02x bytes", type,
                  answer_size);
            if (is_414(c)) tq224_comm_reset_link(c);
            rc = ERR_INVALID_DATA;
            continue;
        }
        c->timed_out = 0;
        c->input_stale = 0;
        if (got != 0) memcpy(data, answer, got);
        return 0;
    }
    c->timed_out = rc == ERR_TIMEOUT;
    return rc;
}

int tq224_comm_read_ram(tq224_comm_t *c, uint16_t first, uint16_t last, uint8_t *buffer) {
    const uint16_t span = static_cast<uint16_t>(last - first);
    // Both addresses are inclusive, so at most 1024 bytes are read: 880 to 954 gives 75. With last
    // one below first, the 16-bit difference wraps to 65535 and is refused.
    if (span >= 1024) return ERR_INVALID_DATA;
    const uint32_t total = span + 1u;
    uint32_t done = 0;
    while (done < total) {
        uint32_t n = total - done < TQ224_CHUNK ? total - done : TQ224_CHUNK;
        const uint16_t a = static_cast<uint16_t>(first + done);
        uint8_t buf[TQ224_QUERY_BUFFER] = {static_cast<uint8_t>(a & 0xFF),
                                           static_cast<uint8_t>(a >> 8), static_cast<uint8_t>(n)};
        int rc = tq224_comm_query(c, TQ224_T_RAM_READ, buf, 3, n + 3, 2000);
        if (rc != 0) return rc;
        // The answer has three bytes ahead of the memory contents, which is why n + 3 bytes are
        // expected and the copy starts at buf + 3.
        memcpy(buffer + done, buf + 3, n);
        done += n;
        rc = tq224_comm_progress(c, done, total);
        if (rc != 0) return rc;
    }
    return 0;
}

// On failure or an early end in log mode the rest of buffer is left untouched, so the caller must
// not rely on it unless it was filled beforehand.
int tq224_comm_read_eeprom(tq224_comm_t *c, uint16_t first, uint16_t last, uint8_t *buffer,
                           bool log_mode) {
    const uint32_t total = static_cast<uint16_t>(last - first) + 1u;
    uint32_t done = 0;
    int empty = 0;
    while (done < total) {
        uint32_t n = total - done < TQ224_CHUNK ? total - done : TQ224_CHUNK;
        const uint16_t a = static_cast<uint16_t>(first + done);
        uint8_t buf[TQ224_QUERY_BUFFER] = {static_cast<uint8_t>(a & 0xFF),
                                           static_cast<uint8_t>(a >> 8), static_cast<uint8_t>(n)};
        int rc = tq224_comm_query(c, TQ224_T_NV_READ, buf, 3, n + 3, c->timeout_ms);
        if (rc != 0) return rc;
        memcpy(buffer + done, buf + 3, n);
        done += n;
        rc = tq224_comm_progress(c, done, total);
        if (rc != 0) return rc;
        proto_pause(c->port, timing().nv_chunk_ms);
        if (log_mode) {
            // In log mode bit 7 of a piece's first byte marks it as used. Four unmarked pieces in
            // a row end the read with success; a marked one after three unmarked restarts the
            // count.
            if (buf[3] & 0x80) {
                empty = 0;
            } else if (++empty == 4) {
                return 0;
            }
        }
    }
    return 0;
}

// Comes before each write and before the TQ414 start command; the answer carries no data.
int tq224_comm_set_write_mode(tq224_comm_t *c) {
    COMM_TRACE(tq224_trace_of(c), COMM_TRACE_COMMAND, "call: set write mode");
    uint8_t buf[TQ224_QUERY_BUFFER];
    int rc = tq224_comm_query(c, TQ224_T_WRITE_MODE, buf, 0, 0, c->timeout_ms);
    if (rc == 0) after_write(c);
    return rc;
}

// Write mode is requested anew for every piece. The request is also rebuilt each time because the
// 3-byte answer overwrites the start of buf. After a failure the pieces already sent stay written,
// and a count of 0 sends nothing.
static int write_space(tq224_comm_t *c, uint8_t type, uint16_t address, uint32_t count,
                       const uint8_t *data) {
    uint32_t done = 0;
    while (done < count) {
        uint32_t n = count - done < TQ224_CHUNK ? count - done : TQ224_CHUNK;
        int rc = tq224_comm_set_write_mode(c);
        if (rc != 0) return rc;
        const uint16_t a = static_cast<uint16_t>(address + done);
        uint8_t buf[TQ224_QUERY_BUFFER] = {static_cast<uint8_t>(a & 0xFF),
                                           static_cast<uint8_t>(a >> 8), static_cast<uint8_t>(n)};
        memcpy(buf + 3, data + done, n);
        rc = tq224_comm_query(c, type, buf, n + 3, 3, c->timeout_ms);
        if (rc != 0) return rc;
        after_write(c);
        done += n;
        rc = tq224_comm_progress(c, done, count);
        if (rc != 0) return rc;
    }
    return 0;
}

int tq224_comm_write_ram(tq224_comm_t *c, uint16_t address, uint32_t count, const uint8_t *data) {
    return write_space(c, TQ224_T_RAM_WRITE, address, count, data);
}

int tq224_comm_write_eeprom(tq224_comm_t *c, uint16_t address, uint32_t count,
                            const uint8_t *data) {
    return write_space(c, TQ224_T_NV_WRITE, address, count, data);
}
