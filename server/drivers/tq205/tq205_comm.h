// TQ205 and TQ226 recorders over USB: 'U' '1' frames with a CRC-16 carried
// in 64-byte reports, one exchange with retries per device command.
#pragma once

#include <cstdint>

#include "common/comm/comm.h"
#include "server/drivers/proto_util.h"
#include "server/qvx700s.h"

enum : uint32_t {
    TQ205_REPORT_SIZE = 64,
    TQ205_REPORT_DATA = 62,       // frame bytes a report carries
    TQ205_FRAME_OVERHEAD = 10,    // header of 8 bytes and the CRC
    TQ205_REQUEST_MAX = 256,      // longest request frame
    TQ205_ANSWER_PAYLOAD_MAX = 558,
    TQ205_ANSWER_FRAME_MAX = 530,   // longest answer frame the driver takes
    TQ205_TIMEOUT_MS = 1000,
    TQ205_TIMED_OUT_MS = 100,     // answer wait after a time-out, until one succeeds
};

// The link part of the protocol context.
struct tq205_comm_t {
    comm_channel_t *channel;  // borrowed from the device group
    qvxs_progress_fn progress;
    void *progress_context;
    int32_t attempts;
    int32_t timeout_ms;
    uint8_t timed_out;        // the last exchange ended in 1460
    uint16_t sequence;
    uint8_t settings_valid;
    uint8_t head_valid;
    uint32_t identity;
    uint32_t link_resets;     // how often the link state was reset
    proto_trace_t trace;
};

// CRC-16/CCITT-FALSE over bytes.
uint16_t tq205_crc(const uint8_t *data, uint32_t length);
// Builds a frame of payload length n into out (capacity cap): 87 when it
// does not fit.
int tq205_frame_build(uint16_t sequence, uint8_t kind, uint8_t letter, const uint8_t *payload,
                      uint32_t n, uint8_t *out, uint32_t cap, uint32_t *length);
// Splits a frame into reports: report i of ceil(length / 62).
void tq205_frame_report(const uint8_t *frame, uint32_t length, uint32_t index,
                        uint8_t report[TQ205_REPORT_SIZE]);

// Link setup on an already created channel (opened here on path, not shared).
int tq205_comm_open(tq205_comm_t *c, comm_channel_t *channel, const char *path, bool quick);
int tq205_comm_close(tq205_comm_t *c);
void tq205_comm_reset_link(tq205_comm_t *c);
// One exchange with retries: buffer holds the request payload (request
// bytes) and receives the answer payload, zero-filled over size; expected is
// the answer payload length.
int tq205_comm_query(tq205_comm_t *c, const char letters[2], uint8_t *buffer, uint32_t size,
                     uint32_t request, uint32_t expected, int32_t timeout_ms);
