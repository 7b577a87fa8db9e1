#include <cstdlib>
#include <cstring>
#include <ctime>

#include "common/crc16.h"
#include "common/err.h"
#include "server/drivers/tq205/tq205_comm.h"
#include "server/drivers/usb_report.h"

namespace {

int send_frame(tq205_comm_t *c, const uint8_t *frame, uint32_t length) {
    if (tq205_crc(frame, length) != 0) return ERR_INVALID_DATA;
    return usb_reports_send(c->channel, frame, length, c->timeout_ms);
}

// Collects the whole answer frame of payload length expected into frame
// (room for TQ205_ANSWER_PAYLOAD_MAX + 10 rounded up to whole reports).
int receive_frame(tq205_comm_t *c, uint32_t expected, uint8_t *frame, uint32_t *length,
                  int32_t timeout_ms) {
    if (expected > TQ205_ANSWER_PAYLOAD_MAX) return ERR_INTERNAL;
    uint32_t have = 0;
    int rc = usb_reports_gather(c->channel, expected + TQ205_FRAME_OVERHEAD, frame, timeout_ms,
                                &have);
    if (rc != 0) return rc;
    if (frame[0] != 'U' || frame[1] != '1') return ERR_INVALID_DATA;
    uint32_t l = frame[2] | (frame[3] << 8);
    if (l != expected + TQ205_FRAME_OVERHEAD) return ERR_INVALID_DATA;
    if (tq205_crc(frame, l) != 0) return ERR_INVALID_DATA;
    *length = l;
    return 0;
}

void drain(tq205_comm_t *c) { usb_reports_drain(c->channel, true); }

}  // namespace

uint16_t tq205_crc(const uint8_t *data, uint32_t length) { return crc16_ccitt_false(data, length); }

int tq205_frame_build(uint16_t sequence, uint8_t kind, uint8_t letter, const uint8_t *payload,
                      uint32_t n, uint8_t *out, uint32_t cap, uint32_t *length) {
    uint32_t l = n + TQ205_FRAME_OVERHEAD;
    if (l > cap || l > 0xFFFF) return ERR_INVALID_PARAMETER;
    out[0] = 'U';
    out[1] = '1';
    out[2] = static_cast<uint8_t>(l);
    out[3] = static_cast<uint8_t>(l >> 8);
    out[4] = static_cast<uint8_t>(sequence);
    out[5] = static_cast<uint8_t>(sequence >> 8);
    out[6] = kind;
    out[7] = letter;
    if (n > 0) std::memcpy(out + 8, payload, n);
    crc16_ccitt_false_seal(out, l);
    *length = l;
    return 0;
}

void tq205_frame_report(const uint8_t *frame, uint32_t length, uint32_t index,
                        uint8_t report[TQ205_REPORT_SIZE]) {
    usb_report_of(frame, length, index, report);
}

int tq205_comm_open(tq205_comm_t *c, comm_channel_t *channel, const char *path, bool quick) {
    return tq205_comm_open_model(c, 205, channel, path, quick);
}

int tq205_comm_open_model(tq205_comm_t *c, uint16_t model, comm_channel_t *channel,
                          const char *path, bool quick) {
    std::memset(c, 0, sizeof(*c));
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    c->sequence = static_cast<uint16_t>(std::rand());
    c->model = model;
    c->channel = channel;
    c->attempts = quick ? 2 : 3;
    c->timeout_ms = TQ205_TIMEOUT_MS;
    lock_zero(&c->cache_lock);
    int rc = lock_init(&c->cache_lock);
    if (rc != 0) return rc;
    c->cache = static_cast<uint8_t *>(std::calloc(TQ205_PAGES, TQ205_PAGE_SIZE));
    if (c->cache == nullptr) {
        tq205_comm_close(c);
        return ERR_NOT_ENOUGH_MEMORY;
    }
    // A channel its group has opened already (code 5) serves the device all
    // the same: the context keeps it and the failure is only the open state.
    rc = comm_open(channel, path, false);
    // The first exchange waits only briefly, as after a time-out: detection
    // tries several models on these USB ids and must not wait for each.
    c->timed_out = 1;
    tq205_comm_reset_link(c);
    c->link_resets = 0;
    return rc;
}

void tq205_comm_reset_link(tq205_comm_t *c) {
    c->settings_valid = 0;
    c->head_valid = 0;
    c->identity = 0;
    ++c->link_resets;
    if (c->cache != nullptr) tq205_cache_clear(c);
}

int tq205_comm_query(tq205_comm_t *c, const char letters[2], uint8_t *buffer, uint32_t size,
                     uint32_t request, uint32_t expected, int32_t timeout_ms) {
    if (request > size || request + TQ205_FRAME_OVERHEAD > TQ205_REQUEST_MAX)
        return ERR_INVALID_PARAMETER;
    int result = ERR_TIMEOUT;
    for (int32_t i = 0; i < c->attempts; ++i) {
        if (i >= 1) {
            int answer = usb_retry_begin(c->progress, c->progress_context, i, c->attempts,
                                         result, c->channel, true);
            if (answer != 0) return answer;
            c->timed_out = result == ERR_TIMEOUT ? 1 : 0;
        }
        uint8_t frame[TQ205_REQUEST_MAX];
        uint32_t length = 0;
        uint16_t sequence = c->sequence++;
        int rc = tq205_frame_build(sequence, 'Q', static_cast<uint8_t>(letters[1]), buffer,
                                   request, frame, sizeof(frame), &length);
        if (rc != 0) return rc;
        comm_trace(&c->trace, COMM_TRACE_FRAME, "send %c%c seq %u length %u", letters[0],
                    letters[1], sequence, length);
        rc = send_frame(c, frame, length);
        if (rc != 0) {
            result = rc;
            tq205_comm_reset_link(c);
            continue;
        }
        int32_t wait = timeout_ms;
        if (c->timed_out && timeout_ms == c->timeout_ms) wait = TQ205_TIMED_OUT_MS;
        // Whole reports of the longest answer.
        uint8_t answer[(TQ205_ANSWER_PAYLOAD_MAX + TQ205_FRAME_OVERHEAD + TQ205_REPORT_DATA - 1) /
                       TQ205_REPORT_DATA * TQ205_REPORT_DATA];
        uint32_t answer_length = 0;
        rc = receive_frame(c, expected, answer, &answer_length, wait);
        if (rc != 0) {
            result = rc;
            if (!(rc == ERR_RETRY && i == c->attempts - 1)) tq205_comm_reset_link(c);
            comm_trace(&c->trace, COMM_TRACE_FRAME, "receive %c%c: %d", letters[0],
                        letters[1], rc);
            continue;
        }
        uint16_t answer_sequence = static_cast<uint16_t>(answer[4] | (answer[5] << 8));
        if (answer[6] != 'A' || answer[7] != static_cast<uint8_t>(letters[1]) ||
            answer_sequence != sequence) {
            tq205_comm_reset_link(c);
            drain(c);
            result = ERR_INVALID_DATA;
            continue;
        }
        if (answer_length > TQ205_ANSWER_FRAME_MAX) {
            result = ERR_INTERNAL;
            continue;
        }
        c->timed_out = 0;
        std::memset(buffer, 0, size);
        uint32_t n = answer_length - TQ205_FRAME_OVERHEAD;
        std::memcpy(buffer, answer + 8, n < size ? n : size);
        return 0;
    }
    c->timed_out = result == ERR_TIMEOUT ? 1 : 0;
    return result;
}
