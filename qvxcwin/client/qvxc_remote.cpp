// Remote session: a channel to a server's access point with its greeting,
// the login (130) and binary request frames.
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "common/comm/comm_io.h"
#include "common/comm/comm_serial.h"
#include "common/comm/comm_tcp.h"
#include "common/comm/comm_usb.h"
#include "common/cstr.h"
#include "common/err.h"
#include "qvxcwin/client/qvxc.h"

// Opens a session over a comm channel, checks the server's greeting, logs in, and then trades one
// request frame for one answer frame at a time. Opening has a fixed order: lock, transport
// drivers, channel, greeting, login; an attempt turned away before the login was answered is
// repeated on a reopened channel after a growing pause. Integers on the wire are little-endian,
// and single reads run against a deadline on the steady clock. Failures are left in the last
// error, which the retry decision reads back, and an exchange that stops halfway closes the
// channel.
int qvxc_remote_close(qvxc_session_t *s);

namespace {

const uint32_t k_default_port = 2800;
const qvxc_remote_timing_t k_default_timing = {60000, 10000};
const qvxc_remote_retry_t k_default_retry = {3, 50};
const int32_t k_write_timeout_ms = 1000;
// Status words of the access point's frames: a failure is its code less
// 0x30000000; a progress frame has a status of its own.
const uint32_t k_status_progress = 12;
// Comes to 14. qvxc_remote_call reports this one status as an access error instead of a server
// error.
const uint32_t k_status_denied = 0x3000000e - 0x30000000;
// An access point that is full says so with the status of a system error.
const uint32_t k_status_full = 0x30000003 - 0x30000000;
// The largest answer or progress data taken from a peer.
const uint32_t k_max_frame = 64u << 20;

// Number of sessions holding the transport drivers: the first acquire registers them and the last
// release frees the registry.
int g_transports = 0;
// Both fields are swapped as one value, so a read that starts during a change sees the old pair or
// the new one, not a mix.
std::atomic<qvxc_remote_timing_t> g_timing{k_default_timing};
static_assert(std::atomic<qvxc_remote_timing_t>::is_always_lock_free);
std::atomic<qvxc_remote_retry_t> g_retry{k_default_retry};
static_assert(std::atomic<qvxc_remote_retry_t>::is_always_lock_free);

int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// What is left of the time until deadline, never below 0.
int32_t left_until(int64_t deadline) {
    // The difference is taken in 64 bits and then clamped: a deadline 200 ms in the past gives 0,
    // a very distant one INT32_MAX.
    int64_t left = deadline - now_ms();
    return int32_t(left < 0 ? 0 : left > INT32_MAX ? INT32_MAX : left);
}

// A refusal sent in place of the greeting ("%u %u error\r\n", the text and
// "\r\n"): its status and text.
bool refusal(const char *received, uint32_t *status, std::string *text) {
    unsigned length = 0, code = 0;
    int consumed = 0;
    // Two converted numbers are not enough, since "5 3 hello" has them too. %n is stored only once
    // the word error has matched, so consumed still being 0 means another kind of text.
    if (sscanf(received, "%u %u error\r\n%n", &length, &code, &consumed) != 2 || consumed == 0)
        return false;
    const char *start = received + consumed;
    // The text and its line end must both have arrived before start + length may be looked at: a
    // length of 5 needs at least 7 more characters.
    if (strlen(start) < size_t(length) + 2 || memcmp(start + length, "\r\n", 2) != 0) return false;
    *status = code;
    text->assign(start, length);
    return true;
}

// The last error says that the access point turned the connection away
// before the login was answered: refused as full, or closed.
bool turned_away() {
    // Reads the last error, so it has to run right after the failed step. A timeout or a denied
    // login does not count as turned away and is not retried.
    int code = 0, cause = 0;
    qvxc_get_error(&code, &cause, nullptr);
    return (code == QVXC_ERR_SERVER && cause == int(k_status_full)) ||
           (code == QVXC_ERR_CHANNEL && cause == ERR_CLOSED);
}

// Built byte by byte, so neither alignment nor the host's byte order matters: 01 02 00 00 gives
// 513.
uint32_t get_u32(const uint8_t *b) {
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

void put_u32(uint8_t *b, uint32_t v) {
    for (int i = 0; i < 4; i++) b[i] = uint8_t(v >> (8 * i));
}

}  // namespace

// Each successful call needs one qvxc_transports_release. A failed one holds nothing: the count
// goes back to 0, so the next caller registers the drivers from the start.
int qvxc_transports_acquire() {
    if (g_transports++ > 0) return 0;
    int rc = comm_registry_init();
    if (rc == 0) rc = comm_register_driver(&comm_serial_driver);
    if (rc == 0) rc = comm_register_driver(&comm_usb_driver);
    if (rc == 0) rc = comm_register_driver(&comm_tcp_driver);
    if (rc != 0) {
        comm_registry_free();
        g_transports = 0;
        return qvxc_set_error(QVXC_ERR_INIT, rc, nullptr);
    }
    return 0;
}

void qvxc_transports_release() {
    if (g_transports > 0) g_transports--;
    if (g_transports == 0) comm_registry_free();
}

// A null pointer restores the defaults. A read already under way keeps the deadline it worked out
// at its start.
void qvxc_remote_set_timing(const qvxc_remote_timing_t *timing) {
    g_timing = timing != nullptr ? *timing : k_default_timing;
}

void qvxc_remote_set_retry(const qvxc_remote_retry_t *retry) {
    g_retry = retry != nullptr ? *retry : k_default_retry;
}

// Returns 0 only with the full length in buffer. comm_read may deliver less, so 8 bytes can come
// as 3 and then 5, all against one deadline; a negative timeout_ms selects the configured read_ms.
int qvxc_channel_read(qvxc_session_t *s, uint32_t length, void *buffer, int32_t timeout_ms) {
    auto *p = static_cast<uint8_t *>(buffer);
    int64_t deadline = now_ms() + (timeout_ms >= 0 ? timeout_ms : g_timing.load().read_ms);
    while (length > 0) {
        uint32_t n = length;
        int rc = comm_read(&s->channel, &n, p, left_until(deadline));
        // Counted before rc is looked at, because a read that fails can still have delivered
        // bytes.
        s->bytes_received += n;
        p += n;
        length -= n;
        // No bytes and no error would otherwise keep the loop spinning.
        if (rc == 0 && n == 0) rc = ERR_TIMEOUT;
        // An error that comes together with the last wanted byte is ignored, as the request is
        // already complete.
        if (rc != 0 && length > 0) return qvxc_set_error(QVXC_ERR_CHANNEL, rc, "read failure");
    }
    return 0;
}

// The same loop as for reading, except that the timeout applies to each comm_write and not to the
// whole buffer.
int qvxc_channel_write(qvxc_session_t *s, uint32_t length, const void *buffer) {
    auto *p = static_cast<const uint8_t *>(buffer);
    while (length > 0) {
        uint32_t n = length;
        int rc = comm_write(&s->channel, &n, p, k_write_timeout_ms);
        s->bytes_sent += n;
        p += n;
        length -= n;
        if (rc == 0 && n == 0) rc = ERR_TIMEOUT;
        if (rc != 0 && length > 0) return qvxc_set_error(QVXC_ERR_CHANNEL, rc, "write failure");
    }
    return 0;
}

// The whole greeting has one deadline: a server that sends it a byte at a
// time cannot hold the open longer.
int qvxc_read_greeting(qvxc_session_t *s) {
    uint32_t stored = 0;
    memset(s->server_id, 0, sizeof s->server_id);
    int64_t deadline = now_ms() + g_timing.load().greeting_ms;
    for (;;) {
        uint8_t byte = 0;
        // One byte at a time, so nothing behind the blank line is taken: those bytes would belong
        // to the next frame.
        int rc = qvxc_channel_read(s, 1, &byte, left_until(deadline));
        if (rc != 0) {
            // An access point that serves no more sessions says why instead.
            uint32_t status = 0;
            std::string text;
            // A refusal ends with a single line end, not a blank line, so it is recognised only
            // when reading stops, from the text gathered so far. The memset above keeps that text
            // ended by a NUL.
            if (refusal(s->server_id, &status, &text))
                return qvxc_set_error(QVXC_ERR_SERVER, int(status), "%s", text.c_str());
            return rc;
        }
        // The last byte stays 0 as the terminator. Once the field is full further bytes are
        // dropped, the end mark can no longer appear, and the deadline or a closed channel ends
        // the loop.
        if (stored < sizeof s->server_id - 1) s->server_id[stored++] = char(byte);
        if (stored >= 4 && memcmp(s->server_id + stored - 4, "\r\n\r\n", 4) == 0) {
            s->server_id[stored - 4] = 0;
            unsigned major = 0, minor = 0, build = 0;
            // The banner's first line, with its line end for the pattern.
            char line[260];
            cstr_format(line, sizeof line, "%s\r\n", s->server_id);
            // "QVX server V2.1.41" gives 2, 1 and 41; what follows the build number is not
            // examined.
            if (sscanf(line, "QVX server V%u.%u.%u", &major, &minor, &build) != 3)
                return qvxc_set_error(QVXC_ERR_ANSWER, 0, "invalid server id string");
            s->server_version.major = major;
            s->server_version.minor = minor;
            s->server_version.build = build;
            return 0;
        }
    }
}

// Sends user and password as two NUL-ended strings in one input, so "op" and "pw" make 6 bytes. It
// goes through qvxc_call, which needs call_lock to be initialised and in_process to be 0.
int qvxc_login(qvxc_session_t *s, const char *address, const char *user, const char *password) {
    size_t user_size = strlen(user) + 1, password_size = strlen(password) + 1;
    int rc = bbuf_alloc(&s->login_input, uint32_t(user_size + password_size));
    if (rc == 0) rc = bbuf_write_bytes(&s->login_input, user, uint32_t(user_size));
    if (rc == 0) rc = bbuf_write_bytes(&s->login_input, password, uint32_t(password_size));
    if (rc != 0) return qvxc_set_error(QVXC_ERR_SYSTEM, rc, nullptr);
    qvxs_request_t r = {};
    r.command = 130;
    r.input = &s->login_input;
    r.answer = &s->answer;
    // The result is checked only after the input has been zeroed, so a failed call wipes it as
    // well.
    rc = qvxc_call(s, &r);
    // The password leaves no copy behind.
    if (s->login_input.start != nullptr) memset(s->login_input.start, 0, s->login_input.capacity);
    if (rc != 0) return rc;
    if (s->answer.length != 1) return qvxc_set_error(QVXC_ERR_ANSWER, 0, "invalid server answer");
    s->access_level = s->answer.start[0];
    // The exchange itself can succeed and still grant nothing: level 0 means no access.
    if (s->access_level == 0) return qvxc_set_error(QVXC_ERR_ACCESS, 0, "%s@%s", user, address);
    return 0;
}

// The head is 13 bytes: command (1), device (4), argument (4) and input length (4), followed by
// the input. A login with 6 input bytes therefore sends 19. The caller must keep other exchanges
// off the channel, which qvxc_call does with call_lock.
int qvxc_remote_call(qvxc_session_t *s, qvxs_request_t *request) {
    uint8_t head[13];
    head[0] = uint8_t(request->command);
    put_u32(head + 1, request->device);
    put_u32(head + 5, request->argument);
    uint32_t input_length = request->input != nullptr ? request->input->length : 0;
    put_u32(head + 9, input_length);
    uint32_t sent = 0;
    int rc = comm_write_joined(&s->channel, head, sizeof head,
                               input_length > 0 ? request->input->start : nullptr, input_length,
                               k_write_timeout_ms, &sent);
    s->bytes_sent += sent;
    if (rc == 0 && sent != sizeof head + input_length) rc = ERR_TIMEOUT;
    if (rc != 0) rc = qvxc_set_error(QVXC_ERR_CHANNEL, rc, "write failure");
    if (rc != 0) {
        // After a partly sent frame the server would take the next head for the rest of this
        // input, so the channel cannot be used again.
        comm_close(&s->channel);
        return rc;
    }
    // Without an answer stream of the caller's, frames land in a local one.
    bbuf_t scratch;
    bbuf_zero(&scratch);
    bbuf_t *answer = request->answer != nullptr ? request->answer : &scratch;
    bool whole = false;  // the answer frame was read to its end
    for (;;) {
        uint8_t word[8];
        // Each read gets a fresh read_ms, so a long operation may run on as long as its progress
        // frames keep coming.
        rc = qvxc_channel_read(s, 8, word, -1);
        if (rc != 0) break;
        uint32_t status = get_u32(word), value_or_length = get_u32(word + 4);
        // Here the second word is the progress value, and the data length follows in a word of its
        // own. In the final frame the second word is the length.
        if (status == k_status_progress) {
            uint32_t length = 0;
            rc = qvxc_channel_read(s, 4, &word, -1);
            if (rc != 0) break;
            length = get_u32(word);
            if (length > k_max_frame || bbuf_alloc(answer, length) != 0) {
                rc = qvxc_set_error(QVXC_ERR_SYSTEM, ERR_NOT_ENOUGH_MEMORY, nullptr);
                break;
            }
            rc = qvxc_channel_read(s, length, answer->start, -1);
            if (rc != 0) break;
            answer->length = length;
            // The callback runs in the middle of an exchange, so it must not start another request
            // on this session. The next frame is read into the same stream, so the data has to be
            // used before returning.
            if (request->progress != nullptr)
                request->progress(request->progress_context, int32_t(value_or_length), length,
                                  answer->start);
            continue;
        }
        uint32_t length = value_or_length;
        if (length > k_max_frame || bbuf_alloc(answer, length) != 0) {
            rc = qvxc_set_error(QVXC_ERR_SYSTEM, ERR_NOT_ENOUGH_MEMORY, nullptr);
            break;
        }
        rc = qvxc_channel_read(s, length, answer->start, -1);
        if (rc != 0) break;
        answer->length = length;
        // Set for failure statuses too: their frame was read completely, so the channel stays in
        // step and open.
        whole = true;
        if (status == 0)
            rc = 0;
        else if (status == k_status_denied)
            rc = qvxc_set_error(QVXC_ERR_ACCESS, 0, nullptr);
        else
            rc = qvxc_set_error(QVXC_ERR_SERVER, int(status), "server error");
        break;
    }
    bbuf_free(&scratch);
    // Out of step with the server: a late answer must not be taken for the
    // next request's.
    if (!whole) comm_close(&s->channel);
    return rc;
}

// On success the session is open and holds one reference to the transports. On failure all that
// was set up is undone, the session is reset and the last error describes the step that failed.
int qvxc_session_open_remote(qvxc_session_t *s, const char *address, const char *user,
                             const char *password) {
    qvxc_session_reset(s);
    // The reset marks the session as in-process. This must change before the login, because
    // qvxc_call chooses its route by it.
    s->in_process = 0;
    int rc = lock_init(&s->call_lock);
    if (rc != 0) {
        qvxc_session_reset(s);
        return qvxc_set_error(QVXC_ERR_INIT, rc, nullptr);
    }
    rc = qvxc_transports_acquire();
    if (rc != 0) {
        lock_destroy(&s->call_lock);
        qvxc_session_reset(s);
        return rc;
    }
    bool channel_open = false;
    int create = comm_create(&s->channel, address);
    if (create != 0) {
        rc = qvxc_set_error(QVXC_ERR_INIT, create, nullptr);
    } else {
        char path[260];
        // "tcp:host" becomes "tcp:host:2800", while "tcp:host:3000" and addresses of other kinds
        // are taken as they are.
        if (strncmp(address, "tcp:", 4) == 0 && strchr(address + 4, ':') == nullptr)
            cstr_format(path, sizeof path, "%s:%u", address, k_default_port);
        else
            cstr_copy(path, address, sizeof path);
        const qvxc_remote_retry_t retry = g_retry.load();
        int32_t delay = retry.delay_ms;
        for (int32_t attempt = 1;; ++attempt) {
            int open = comm_open(&s->channel, path, false);
            if (open != 0) {
                rc = qvxc_set_error(QVXC_ERR_CONNECT, open, "cannot open connection: %s", path);
                break;
            }
            channel_open = true;
            rc = qvxc_read_greeting(s);
            if (rc == 0) rc = qvxc_login(s, address, user, password);
            // turned_away is asked last, while the last error is still that of this attempt. A
            // failed comm_open has already left the loop and is not retried.
            if (rc == 0 || attempt >= retry.attempts || !turned_away()) break;
            // Crowded out by connections that never log in: a moment later
            // there is room again.
            comm_close(&s->channel);
            channel_open = false;
            if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            // Doubles up to INT32_MAX without overflowing. With 3 attempts and a delay of 50 the
            // pauses are 50 and 100 ms.
            delay = delay < INT32_MAX / 2 ? delay * 2 : INT32_MAX;
        }
    }
    if (rc == 0) {
        s->open = 1;
        return 0;
    }
    int code = 0, cause = 0;
    const char *text = nullptr;
    qvxc_get_error(&code, &cause, &text);
    char saved[256];
    cstr_copy(saved, text != nullptr ? text : "", sizeof saved);
    // qvxc_remote_close closes the channel only when this is set, so it has to tell whether
    // comm_open succeeded, although the session never became usable.
    s->open = channel_open ? 1 : 0;
    qvxc_remote_close(s);
    err_set(code, 0, cause, "%s", saved);
    return rc;
}

// The channel is closed before it is destroyed, and the drivers are released after that. The final
// reset sets in_process to 1, so a second qvxc_session_close does not come here and release the
// transports twice.
int qvxc_remote_close(qvxc_session_t *s) {
    if (s->open) comm_close(&s->channel);
    bbuf_free(&s->login_input);
    bbuf_free(&s->answer);
    comm_destroy(&s->channel);
    qvxc_transports_release();
    lock_destroy(&s->call_lock);
    qvxc_session_reset(s);
    return 0;
}
