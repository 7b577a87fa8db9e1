// TQ205 and TQ226 recorders over USB: 'U' '1' frames with a CRC-16 carried
// in 64-byte reports, one exchange with retries per device command.
#pragma once

#include <cstdint>

#include "common/comm/comm.h"
#include "common/lock.h"
#include "common/records/tq205_records.h"
#include "server/drivers/bsl/msp430_bsl.h"
#include "server/drivers/proto_util.h"
#include "server/drivers/usb_report.h"
#include "server/qvx700s.h"
#include "server/qvxs_comm_queue.h"

enum : uint32_t {
    TQ205_REPORT_SIZE = USB_REPORT_SIZE,
    TQ205_REPORT_DATA = USB_REPORT_DATA,
    TQ205_FRAME_OVERHEAD = 10,    // header of 8 bytes and the CRC
    TQ205_REQUEST_MAX = 256,      // longest request frame
    TQ205_ANSWER_PAYLOAD_MAX = 558,
    TQ205_ANSWER_FRAME_MAX = 530,   // longest answer frame the driver takes
    TQ205_TIMEOUT_MS = 1000,
    TQ205_TIMED_OUT_MS = 100,     // answer wait after a time-out, until one succeeds
};

enum : uint32_t {
    TQ205_PAGES = 128,
    TQ205_PAGE_SIZE = 512,
    // Command ids of the protocol driver.
    TQ205_CMD_STATUS = 1,
    TQ205_CMD_GET_SETTINGS = 2,
    TQ205_CMD_SET_SETTINGS = 3,
    TQ205_CMD_SET_CLOCK = 4,
    TQ205_CMD_READ_LOG = 5,
    TQ205_CMD_CLEAR_MEMORY = 6,
    TQ205_CMD_RESET_COUNTERS = 7,
    TQ205_CMD_START = 8,
    TQ205_CMD_UPDATE_CACHE = 9,
    TQ205_CMD_MEMORY_SUMMARY = 10,
    TQ205_CMD_FIRMWARE = 11,
};

// Decoded samples of the page cache, oldest first.
struct tq205_samples_t;

// The protocol context of one device.
struct tq205_comm_t {
    comm_channel_t *channel;  // borrowed from the device group
    qvxs_progress_fn progress;
    void *progress_context;
    int32_t attempts;
    int32_t timeout_ms;
    uint8_t timed_out;        // the last exchange ended in 1460; set at open
    uint16_t sequence;
    uint8_t settings_valid;
    uint8_t head_valid;
    uint32_t identity;
    uint32_t link_resets;     // how often the link state was reset
    comm_trace_t trace;
    uint16_t model;           // 205 or 226: the status head says which
    union {
        tq205_status_head_t tq205;
        tq226_status_head_t tq226;
    } head;
    tq205_settings_t settings;
    tq205_memory_summary_t summary;
    uint8_t *cache;           // TQ205_PAGES pages of TQ205_PAGE_SIZE bytes
    tq205_samples_t *samples;
    uint16_t cached_page;
    uint8_t cached_position;
    uint8_t cached_wrap;
    uint8_t current[TQ205_PAGE_SIZE];
    uint8_t cache_valid;
    lock_t cache_lock;
    msp430_bsl_settings_t bsl;  // the boot loader's password and flash
    uint8_t bsl_setting_bad;    // "bsl_password" is set but not 32 hex bytes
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

// Link setup on an already created channel (opened here on path, not shared);
// model 205 or 226. The context keeps the channel also when this open fails
// (one its group opened already serves as well): the code is the open state.
int tq205_comm_open(tq205_comm_t *c, comm_channel_t *channel, const char *path, bool quick);
int tq205_comm_open_model(tq205_comm_t *c, uint16_t model, comm_channel_t *channel,
                          const char *path, bool quick);
// The command set: a qvxs_comm_request_t over the context.
int tq205_comm_call(void *context, qvxs_comm_request_t *request);
// Empties the cache and the samples (summary not valid), under the lock.
void tq205_cache_clear(tq205_comm_t *c);
// Decodes the samples of the cache and the current page; the cached head's
// write page and wrap flag say where the oldest page is.
int tq205_decode_samples(tq205_comm_t *c, bool reload);
// Copies the decoded samples (for tests and the log read).
uint32_t tq205_sample_count(const tq205_comm_t *c);
const tq205_sample_t *tq205_sample_at(const tq205_comm_t *c, uint32_t index);
int tq205_comm_close(tq205_comm_t *c);
void tq205_comm_reset_link(tq205_comm_t *c);
// One exchange with retries: buffer holds the request payload (request
// bytes) and receives the answer payload, zero-filled over size; expected is
// the answer payload length.
int tq205_comm_query(tq205_comm_t *c, const char letters[2], uint8_t *buffer, uint32_t size,
                     uint32_t request, uint32_t expected, int32_t timeout_ms);
