// ASCII command framing shared by the meters and transmitters.
#include "server/drivers/ascii/ascii_frame.h"

#include <cstdio>
#include <cstring>

#include "common/conv.h"
#include "common/crc8.h"
#include "common/err.h"

namespace {

// Only the first two letters are compared. BH counts as a setting command for each member, whether
// or not its table lists it; the result picks the pause that ascii_comm_query makes before
// sending.
bool is_setting_command(const ascii_member_t *m, const char *command) {
    if (strncmp(command, "BH", 2) == 0) return true;
    for (size_t i = 0; i < m->setting_count; ++i)
        if (strncmp(command, m->setting_commands[i], 2) == 0) return true;
    return false;
}

uint32_t data_room(const ascii_comm_t *c) {
    return c->member->form == ASCII_FORM2 ? ASCII_DATA_ROOM_FORM2 : ASCII_DATA_ROOM_FORM1;
}

}  // namespace

ascii_timing_t ascii_timing() { return qvxs_test_controls().ascii; }

uint8_t ascii_crc8(const void *bytes, size_t size) {
    crc_state_t s;
    crc8_init(&s, 0xFF);
    const auto *p = static_cast<const uint8_t *>(bytes);
    for (size_t i = 0; i < size; ++i) crc8_1wire_update(&s, p[i]);
    return s.crc8;
}

uint16_t ascii_crc16(const void *bytes, size_t size) {
    uint16_t s;
    crc16_init(&s, 0xFFFF);
    const auto *p = static_cast<const uint8_t *>(bytes);
    for (size_t i = 0; i < size; ++i) crc16_1wire_update(&s, p[i]);
    return s;
}

// Each digit shifts the value left by four bits, so "1A3" with n = 3 goes 0x1, 0x1A, 0x1A3. With
// more than eight digits the leading ones are shifted out.
uint32_t ascii_hex(const char *text, unsigned n) {
    uint32_t v = 0;
    for (unsigned i = 0; i < n; ++i) v = v << 4 | conv_hex_nibble(text[i]);
    return v;
}

// Digits above the n-th are dropped and no terminator is written: 0x1A3 with n = 2 gives 'A', '3'.
void ascii_put_hex(char *out, uint32_t value, unsigned n) {
    static const char digits[] = "0123456789ABCDEF";
    for (unsigned i = 0; i < n; ++i) out[i] = digits[(value >> (4 * (n - 1 - i))) & 0x0F];
}

// The defaults are written before the channel is opened, so they stand even when that fails. A
// caller's own log or tuning values must be set after this call, or they are overwritten here.
int ascii_comm_open(ascii_comm_t *c, const ascii_member_t *member, comm_channel_t *channel,
                    const char *path, bool quick) {
    c->member = member;
    c->channel = channel;
    c->progress = nullptr;
    c->progress_context = nullptr;
    c->attempts = quick ? 2 : 4;
    c->timeout_ms = quick ? 500 : 2000;
    c->retry_timeout_ms = 1000;
    c->long_timeout_ms = member->long_timeout_ms;
    c->error_pause_ms = 1500;
    c->after_write_delay_ms = 50;
    c->log_level = -1;
    c->log = nullptr;
    int rc = comm_open(channel, path, false);
    // A device just opened counts as silent until it answers, so queries with the default time-out
    // wait retry_timeout_ms instead.
    if (rc == 0) c->timed_out = 1;
    return rc;
}

// The channel belongs to the device group, so there is nothing to release here.
int ascii_comm_close(ascii_comm_t *) { return 0; }

int ascii_comm_line_setup(ascii_comm_t *c, bool full) {
    // Panel mode returns before any flush or change of settings; the line keeps the speed it had.
    if (c->panel_mode) return comm_control(c->channel, COMM_CONTROL_RTS_OFF, 0, nullptr);
    int rc;
    if (full) {
        // comm_control gets a copy, which leaves the member's constant settings untouched.
        comm_serial_settings_t low = c->member->line_low;
        if ((rc = comm_control(c->channel, COMM_CONTROL_SET_SETTINGS, 0, &low)) != 0) return rc;
        proto_pause(c->channel, ascii_timing().line_step_ms);
        if ((rc = comm_control(c->channel, COMM_CONTROL_RTS_OFF, 0, nullptr)) != 0) return rc;
        proto_pause(c->channel, ascii_timing().line_step_ms);
        if ((rc = comm_control(c->channel, COMM_CONTROL_RTS_ON, 0, nullptr)) != 0) return rc;
        proto_pause(c->channel, ascii_timing().line_step_ms);
        if ((rc = comm_flush(c->channel)) != 0) return rc;
        // A device already at the high speed does not hear it; that is fine.
        ascii_comm_baud_high(c);
    }
    // Drops what the baud switch may have left in the input before the speed changes.
    if ((rc = comm_flush(c->channel)) != 0) return rc;
    comm_serial_settings_t high = c->member->line_high;
    return comm_control(c->channel, COMM_CONTROL_SET_SETTINGS, 0, &high);
}

// The request's callback is put into the context first, because the handlers and the retries in
// ascii_comm_query report progress through it.
int ascii_comm_call(ascii_comm_t *c, const proto_command_t *table, size_t count,
                    qvxs_comm_request_t *request) {
    c->progress = request->progress;
    c->progress_context = request->progress_context;
    const comm_trace_t trace = ascii_trace_of(c);
    return proto_dispatch(table, count, &trace, request->command, c, request->input, request->output);
}

int ascii_comm_call(ascii_comm_t *c, qvxs_comm_request_t *request) {
    return ascii_comm_call(c, c->member->commands, c->member->command_count, request);
}

int ascii_comm_progress(ascii_comm_t *c, int64_t done, int64_t total) {
    return proto_progress_step(c->progress, c->progress_context, done, total);
}

int ascii_comm_notify(ascii_comm_t *c, int32_t value) {
    return proto_progress(c->progress, c->progress_context, value, 0, nullptr);
}

// Built anew at each use, since the log and its level may be set after the context was opened.
comm_trace_t ascii_trace_of(const ascii_comm_t *c) {
    return comm_trace_t{c->log, c->log_level, c->member->module};
}

int ascii_comm_tx_frame(ascii_comm_t *c, const ascii_frame_t *frame) {
    // Two letters, at most 255 data characters, ':', two CRC digits, CR LF.
    uint8_t line[2 + ASCII_REQUEST_MAX + 5];
    size_t n = 0;
    uint32_t length = frame->length;
    // Keeps the copy below within line; ascii_comm_query has already refused longer requests.
    if (length > ASCII_REQUEST_MAX) length = ASCII_REQUEST_MAX;
    line[n++] = static_cast<uint8_t>(frame->name[0]);
    line[n++] = static_cast<uint8_t>(frame->name[1]);
    memcpy(line + n, frame->data, length);
    n += length;
    line[n++] = ':';
    // The CRC covers the letters, the data and the ':'. For "BH" without data that is three bytes,
    // and the whole line has seven.
    uint8_t crc = ascii_crc8(line, n);
    ascii_put_hex(reinterpret_cast<char *>(line + n), crc, 2);
    n += 2;
    line[n++] = '\r';
    line[n++] = '\n';
    const comm_trace_t trace = ascii_trace_of(c);
    if (c->member->form == ASCII_FORM2) {
        // The exact write takes no trace, so its error is traced here.
        int rc = comm_write_exact(c->channel, line, static_cast<uint32_t>(n), static_cast<int32_t>(c->timeout_ms));
        if (rc != 0) comm_trace(&trace, COMM_TRACE_FRAME, "  tx byte: error %d", rc);
        return rc;
    }
    return comm_write_bytes(c->channel, line, static_cast<uint32_t>(n), static_cast<int32_t>(c->timeout_ms),
                            &trace);
}

// The name in frame must hold the two letters of the request, as the echo is checked against it.
// The time-out applies to each byte read, not to the whole answer. On failure data and length may
// already be partly overwritten.
int ascii_comm_rx_frame(ascii_comm_t *c, ascii_frame_t *frame, uint32_t timeout_ms, bool crc16) {
    const comm_trace_t trace = ascii_trace_of(c);
    comm_trace(&trace, COMM_TRACE_FRAME, "  rx frame: timeout %lu ms", static_cast<unsigned long>(timeout_ms));
    // The raw form needs both: a CRC-16 answer of a form 1 member is still text, with four hex
    // digits as its check.
    const bool binary = crc16 && c->member->form == ASCII_FORM2;
    const uint32_t room = data_room(c);
    crc_state_t crc8;
    crc8_init(&crc8, 0xFF);
    uint16_t crc = 0xFFFF;
    // Whether the answer has begun: stray bytes before its '+' (the last
    // answer's line end) do not make a silent device a faulty one.
    bool begun = false;
    auto next = [&](uint8_t *b) {
        int rc = comm_read_byte(c->channel, b, static_cast<int32_t>(timeout_ms), &trace);
        // The error code matters to ascii_comm_query, which pauses before the next attempt after
        // invalid data but not after a time-out.
        if (rc == ERR_TIMEOUT && begun && c->member->late_byte_invalid) rc = ERR_INVALID_DATA;
        return rc;
    };
    auto add = [&](uint8_t b) {
        if (crc16) crc16_1wire_update(&crc, b);
        else crc8_1wire_update(&crc8, b);
    };
    // The byte after the last one allowed is read too: the rest of a late
    // answer then holds no '+' of its own.
    uint8_t b = 0;
    int rc;
    for (uint32_t count = 0;;) {
        if ((rc = next(&b)) != 0) return rc;
        if (++count > ASCII_NOISE_MAX) return ERR_INVALID_DATA;
        if (b == '+') break;
    }
    begun = true;
    // The CRC of a text answer includes the '+' and the echoed letters; that of a binary one
    // starts with the data.
    if (!binary) add(b);
    for (int i = 0; i < 2; ++i) {
        if ((rc = next(&b)) != 0) return rc;
        if (b != static_cast<uint8_t>(frame->name[i])) return ERR_INVALID_DATA;
        if (!binary) add(b);
    }
    if (binary) {
        uint32_t n = 0;
        for (;;) {
            if ((rc = next(&b)) != 0) return rc;
            crc16_1wire_update(&crc, b);
            frame->data[n++] = static_cast<char>(b);
            // A binary answer carries no length. It ends after three bytes when the third is 0xFF,
            // otherwise after 1026, which fits the 1040 of frame->data.
            if ((n == ASCII_BINARY_EMPTY && b == 0xFF) || n == ASCII_BINARY_FULL) break;
        }
        frame->length = static_cast<uint16_t>(n);
        uint8_t hi, lo;
        if ((rc = next(&hi)) != 0 || (rc = next(&lo)) != 0) return rc;
        // The raw CRC comes high byte first.
        if (hi != (crc >> 8) || lo != (crc & 0xFF)) {
            comm_trace(&trace, COMM_TRACE_FRAME, "  rx frame: checksum error");
            return ERR_INVALID_DATA;
        }
        return 0;
    }
    uint32_t n = 0;
    for (;;) {
        if ((rc = next(&b)) != 0) return rc;
        add(b);
        if (b == ':') break;
        // The ':' is tested before the room, so in form 1 an answer of 1023 characters passes and
        // a 1024th is refused.
        if (n + 1 >= room) {
            comm_trace(&trace, COMM_TRACE_FRAME, "  rx frame: not enough frame data");
            return ERR_INVALID_DATA;
        }
        frame->data[n++] = static_cast<char>(b);
    }
    frame->length = static_cast<uint16_t>(n);
    const unsigned digits = crc16 ? 4 : 2;
    char own[4];
    // Upper-case digits are made from the computed CRC and compared as characters, so a CRC sent
    // in lower case does not match.
    ascii_put_hex(own, crc16 ? crc : crc8.crc8, digits);
    bool equal = true;
    for (unsigned i = 0; i < digits; ++i) {
        if ((rc = next(&b)) != 0) return rc;
        // The loop goes on after a mismatch so that the remaining check digits are taken off the
        // line.
        if (b != static_cast<uint8_t>(own[i])) equal = false;
    }
    if (!equal) {
        comm_trace(&trace, COMM_TRACE_FRAME, "  rx frame: checksum error");
        return ERR_INVALID_DATA;
    }
    return 0;
}

// data is overwritten only by an accepted answer, so each attempt can send the same request from
// it. The pause before sending is made once, not per attempt.
int ascii_comm_query(ascii_comm_t *c, const char *command, char *data, uint32_t request_length,
                     uint32_t answer_length, uint32_t other_length, uint32_t timeout_ms, bool crc16) {
    if (request_length > ASCII_REQUEST_MAX) return ERR_INVALID_PARAMETER;
    const bool bh = strncmp(command, "BH", 2) == 0;
    // At least one attempt, whatever the settings say.
    uint32_t attempts = bh ? 2 : (c->attempts == 0 ? 1 : c->attempts);
    proto_pause(c->channel, is_setting_command(c->member, command)
                    ? ascii_timing().setting_delay_ms
                    : (c->member->form == ASCII_FORM2 ? ascii_timing().form2_delay_ms
                                                      : ascii_timing().form1_delay_ms));
    ascii_frame_t frame;
    int rc = 0;
    for (uint32_t k = 1; k <= attempts; ++k) {
        COMM_TRACE(ascii_trace_of(c), COMM_TRACE_FRAME, "  query: attempt #%u/%u", k, attempts);
        if (k > 1) {
            int answer = proto_retry(c->progress, c->progress_context, static_cast<int32_t>(k - 1),
                                     static_cast<int32_t>(attempts), c->channel,
                                     rc == ERR_INVALID_DATA ? c->error_pause_ms : 0);
            // The callback side can end the query here; its value is returned at once, past the
            // cache clearing at the end.
            if (answer != 0) return answer;
            c->timed_out = rc == ERR_TIMEOUT;
        }
        // The frame also receives the answer, so name, length and data are filled again for each
        // attempt.
        memset(frame.name, 0, sizeof frame.name);
        frame.name[0] = command[0];
        frame.name[1] = command[1];
        frame.length = static_cast<uint16_t>(request_length);
        memcpy(frame.data, data, request_length);
        if ((rc = ascii_comm_tx_frame(c, &frame)) != 0) continue;
        // Only a caller using the default time-out gets the shorter wait, and it stays for the
        // attempts left. With 2000 and 1000 ms, a first attempt that times out after 2000 is
        // followed by ones waiting 1000.
        if (c->timed_out && timeout_ms == c->timeout_ms) timeout_ms = c->retry_timeout_ms;
        if ((rc = ascii_comm_rx_frame(c, &frame, timeout_ms, crc16)) == 0) {
            // A command with a single valid length passes it twice, as ascii_comm_baud_high does
            // with 0.
            if (frame.length == answer_length || frame.length == other_length) {
                c->timed_out = 0;
                memcpy(data, frame.data, frame.length);
                return 0;
            }
            rc = ERR_INVALID_DATA;
        }
        // What is left of a bad answer must not open the next one.
        if (c->member->purge_after_bad_answer && k < attempts) comm_flush(c->channel);
    }
    if (c->member->clear_caches != nullptr) c->member->clear_caches(c);
    // Remembered for the next query: a silent device starts it with the retry time-out, one that
    // sent a bad answer with the full one.
    c->timed_out = rc == ERR_TIMEOUT;
    return rc;
}

int ascii_comm_baud_high(ascii_comm_t *c) {
    // With a request length of 0 nothing is read from this buffer, so it needs no initial content.
    char data[ASCII_DATA_ROOM_FORM2];
    return ascii_comm_query(c, "BH", data, 0, 0, 0, c->timeout_ms, false);
}
