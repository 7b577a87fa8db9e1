#include <cstdlib>
#include <cstring>
#include <ctime>

#include "common/crc16.h"
#include "common/err.h"
#include "server/drivers/tq423/tq423_comm.h"
#include "server/drivers/usb_report.h"

namespace {

// Whole reports of the longest answer, and one more report of slack.
constexpr uint32_t kAnswerRoom =
    (TQ423_ANSWER_MAX + TQ423_REPORT_DATA - 1) / TQ423_REPORT_DATA * TQ423_REPORT_DATA +
    TQ423_REPORT_DATA;

int send_frame(tq423_comm_t *c, const uint8_t *frame, uint32_t length) {
    if (tq423_crc(frame, length) != 0) return ERR_INVALID_DATA;
    return usb_reports_send(c->channel, frame, length, c->timeout_ms);
}

}  // namespace

uint16_t tq423_crc(const uint8_t *data, uint32_t length) { return crc16_ccitt_false(data, length); }

int tq423_frame_build(const char *letters, uint16_t sequence, const uint8_t *payload, uint32_t n,
                      uint8_t *out, uint32_t *length) {
    if (letters == nullptr || std::strlen(letters) != 2 || n > TQ423_PAYLOAD_MAX)
        return ERR_INVALID_PARAMETER;
    uint32_t l = n + TQ423_REQUEST_OVERHEAD;
    out[0] = static_cast<uint8_t>(letters[0]);
    out[1] = static_cast<uint8_t>(letters[1]);
    out[2] = static_cast<uint8_t>(l);
    out[3] = static_cast<uint8_t>(l >> 8);
    out[4] = static_cast<uint8_t>(sequence);
    out[5] = static_cast<uint8_t>(sequence >> 8);
    if (n > 0) std::memcpy(out + 6, payload, n);
    crc16_ccitt_false_seal(out, l);
    *length = l;
    return 0;
}

void tq423_frame_report(const uint8_t *frame, uint32_t length, uint32_t index,
                        uint8_t report[TQ423_REPORT_SIZE]) {
    usb_report_of(frame, length, index, report);
}

int tq423_answer_check(const uint8_t *frame, uint32_t have, uint32_t m, char letters[2],
                       uint16_t *sequence) {
    if (m < TQ423_ANSWER_OVERHEAD || have < m) return ERR_INVALID_DATA;
    if (frame[0] != '+') return ERR_INVALID_DATA;
    if (static_cast<uint32_t>(frame[3] | (frame[4] << 8)) != m) return ERR_INVALID_DATA;
    if (tq423_crc(frame, m) != 0) return ERR_INVALID_DATA;
    letters[0] = static_cast<char>(frame[1]);
    letters[1] = static_cast<char>(frame[2]);
    *sequence = static_cast<uint16_t>(frame[5] | (frame[6] << 8));
    return 0;
}

namespace {

int open_model(tq423_comm_t *c, uint16_t model, comm_channel_t *channel, const char *path,
               bool quick) {
    std::memset(c, 0, sizeof(*c));
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    c->sequence = static_cast<uint16_t>(std::rand());
    c->model = model;
    c->identity = 0xFFFF;
    c->change_counter = 0xFFFF;
    c->channel = channel;
    c->attempts = quick ? 2 : 3;
    c->timeout_ms = quick ? TQ423_QUICK_TIMEOUT_MS : TQ423_TIMEOUT_MS;
    c->trace.log_level = -1;
    c->trace.module = model == 237 ? "TQ-237" : "TQ-423";
    list_zero(&c->records);
    lock_zero(&c->cache_lock);
    int rc = list_init(&c->records, 1);
    if (rc == 0) rc = lock_init(&c->cache_lock);
    if (rc != 0) {
        tq423_comm_close(c);
        return rc;
    }
    c->flash = static_cast<uint8_t *>(std::calloc(TQ423_PAGES, TQ423_PAGE_SIZE));
    if (c->flash == nullptr) {
        tq423_comm_close(c);
        return ERR_NOT_ENOUGH_MEMORY;
    }
    rc = comm_open(channel, path, false);
    if (rc == 0) c->timed_out = 1;
    return rc;
}

}  // namespace

int tq423_comm_open(tq423_comm_t *c, comm_channel_t *channel, const char *path, bool quick) {
    return open_model(c, 423, channel, path, quick);
}

int tq237_comm_open(tq237_comm_t *c, comm_channel_t *channel, const char *path, bool quick) {
    return open_model(c, 237, channel, path, quick);
}

int tq423_comm_close(tq423_comm_t *c) {
    list_dispose(&c->records);
    lock_destroy(&c->cache_lock);
    std::free(c->flash);
    c->flash = nullptr;
    c->channel = nullptr;
    return 0;
}

int tq237_comm_close(tq237_comm_t *c) { return tq423_comm_close(c); }

int tq423_comm_notify(tq423_comm_t *c, int32_t value) {
    return proto_progress(c->progress, c->progress_context, value, 0, nullptr);
}

void tq423_comm_forget(tq423_comm_t *c) {
    c->status_cached = 0;
    ++c->resets;
    std::memset(&c->cache, 0, sizeof(c->cache));
    c->change_counter = 0xFFFF;
}

void tq423_comm_drain(tq423_comm_t *c) { usb_reports_drain(c->channel, false); }

int tq423_comm_query(tq423_comm_t *c, const char *letters, uint8_t *buffer, uint32_t size,
                     uint32_t payload, uint32_t m, int32_t timeout_ms) {
    if (m > TQ423_ANSWER_MAX) return ERR_INTERNAL;
    if (payload > size || m < TQ423_ANSWER_OVERHEAD) return ERR_INVALID_PARAMETER;
    int result = ERR_TIMEOUT;
    int32_t wait = timeout_ms;
    for (int32_t k = 0; k < c->attempts; ++k) {
        if (k >= 1) {
            int answer = usb_retry_begin(c->progress, c->progress_context, k, c->attempts,
                                         result, c->channel, false);
            if (answer != 0) return answer;
            c->timed_out = result == ERR_TIMEOUT ? 1 : 0;
        }
        bool last = k + 1 >= c->attempts;
        uint8_t frame[TQ423_PAYLOAD_MAX + TQ423_REQUEST_OVERHEAD];
        uint32_t length = 0;
        uint16_t sequence = c->sequence++;
        int rc = tq423_frame_build(letters, sequence, buffer, payload, frame, &length);
        if (rc != 0) return rc;
        comm_trace(&c->trace, COMM_TRACE_FRAME, "send %s seq %u length %u", letters, sequence,
                    length);
        rc = send_frame(c, frame, length);
        if (rc != 0) {
            result = rc;
            tq423_comm_forget(c);
            continue;
        }
        if (c->timed_out && timeout_ms == c->timeout_ms) wait = TQ423_TIMED_OUT_MS;
        uint8_t answer[kAnswerRoom];
        uint32_t have = 0;
        rc = usb_reports_gather(c->channel, m, answer, wait, &have);
        char echo[2] = {};
        uint16_t echo_sequence = 0;
        if (rc == 0) rc = tq423_answer_check(answer, have, m, echo, &echo_sequence);
        if (rc != 0) {
            result = rc;
            if (last && rc != ERR_RETRY) tq423_comm_forget(c);
            comm_trace(&c->trace, COMM_TRACE_FRAME, "receive %s: %d", letters, rc);
            continue;
        }
        if (echo[0] != letters[0] || echo[1] != letters[1] || echo_sequence != sequence) {
            tq423_comm_forget(c);
            tq423_comm_drain(c);
            result = ERR_INVALID_DATA;
            continue;
        }
        c->timed_out = 0;
        std::memset(buffer, 0, size);
        uint32_t n = m - TQ423_ANSWER_OVERHEAD;
        std::memcpy(buffer, answer + 7, n < size ? n : size);
        return 0;
    }
    c->timed_out = result == ERR_TIMEOUT ? 1 : 0;
    return result;
}
