// TQ423 and TQ237 recorders over USB: two-letter requests with a CRC-16 cut
// into 64-byte reports, answers that begin with '+', one exchange with
// retries per device command; the command set and the 2 MiB log memory.
// The TQ237 is the TQ423's twin: the same context with its own model.
#pragma once

#include <cstdint>

#include "common/comm/comm.h"
#include "common/list.h"
#include "common/lock.h"
#include "common/records/tq423_records.h"
#include "server/drivers/bsl/msp430_bsl.h"
#include "server/drivers/proto_util.h"
#include "server/drivers/usb_report.h"
#include "server/qvx700s.h"
#include "server/qvxs_comm_queue.h"

enum : uint32_t {
    TQ423_REPORT_SIZE = USB_REPORT_SIZE,
    TQ423_REPORT_DATA = USB_REPORT_DATA,
    TQ423_REQUEST_OVERHEAD = 8,   // letters, length, sequence, CRC
    TQ423_ANSWER_OVERHEAD = 9,    // '+', letters, length, sequence, CRC
    TQ423_PAYLOAD_MAX = 240,
    TQ423_ANSWER_MAX = 1138,      // longest answer frame
    TQ423_TIMEOUT_MS = 2000,
    TQ423_QUICK_TIMEOUT_MS = 500,
    TQ423_TIMED_OUT_MS = 100,     // answer wait after a time-out, until one succeeds
    TQ423_CLEAR_TIMEOUT_MS = 25000,
    TQ423_TIME_2000 = 946684800,  // device times count from 2000-01-01
};

enum : uint32_t {
    TQ423_PAGES = 2048,
    TQ423_PAGE_SIZE = 1024,
    TQ423_CURRENT_PAGE = 2048,    // "MM" page number of the page being written
    TQ423_PAGES_PER_STEP = 70,    // pages one read-out step reads at most
    TQ423_ITEM_END = 1022,        // items end before the page's CRC
    TQ423_NO_VALUE = 0x7FFFFFFF,
};

// Command ids of both protocol drivers.
enum : uint32_t {
    TQ423_CMD_GET_CLOCK = 1,
    TQ423_CMD_SET_CLOCK = 2,
    TQ423_CMD_SET_SETTINGS = 3,
    TQ423_CMD_STATUS = 4,
    TQ423_CMD_LOG_RECORDS = 5,
    TQ423_CMD_CLEAR_LOG = 6,
    TQ423_CMD_DF = 7,
    TQ423_CMD_LOG_PROGRESS = 8,
    TQ423_CMD_READ_LOG = 9,
    TQ423_CMD_SET_ALARMS = 10,
    TQ423_CMD_ALARM_MEMORY = 11,
    TQ423_CMD_CLEAR_ALARMS = 12,
    TQ423_CMD_FIRMWARE = 13,
};

// The protocol context of one device (TQ423 or TQ237).
struct tq423_comm_t {
    comm_channel_t *channel;  // borrowed from the device group
    qvxs_progress_fn progress;
    void *progress_context;
    int32_t attempts;
    int32_t timeout_ms;
    uint16_t model;           // 423 or 237
    uint16_t change_counter;  // 0xFFFF: none seen
    uint8_t status_cached;
    uint32_t resets;          // status cache resets so far
    union {
        tq423_block848_t tq423;
        tq237_block464_t tq237;
    } cache;
    tq423_log_progress_t log_progress;
    uint8_t *flash;           // TQ423_PAGES pages of TQ423_PAGE_SIZE bytes
    uint8_t current[TQ423_PAGE_SIZE];
    list_t records;           // owning: tq423_log_record_t or tq237_log_record_t
    uint16_t last_page;
    uint16_t pages_read;      // of the partial read-out under way
    uint16_t last_offset;
    uint8_t last_wrapped;
    uint8_t read_before;
    uint8_t timed_out;
    uint16_t sequence;
    uint16_t identity;        // 0xFFFF: none seen
    lock_t cache_lock;
    comm_trace_t trace;
    msp430_bsl_settings_t bsl;  // the boot loader's password and flash
    uint8_t bsl_setting_bad;    // "bsl_password" is set but not 32 hex bytes
};
typedef tq423_comm_t tq237_comm_t;

// CRC-16/CCITT-FALSE over bytes.
uint16_t tq423_crc(const uint8_t *data, uint32_t length);
// A request frame of payload length n into out (room for n + 8): 87 for a
// command that is not two letters or a payload above 240 bytes.
int tq423_frame_build(const char *letters, uint16_t sequence, const uint8_t *payload, uint32_t n,
                      uint8_t *out, uint32_t *length);
// Output report i of a frame.
void tq423_frame_report(const uint8_t *frame, uint32_t length, uint32_t index,
                        uint8_t report[TQ423_REPORT_SIZE]);
// Checks a gathered answer frame of expected length m: 13 unless it starts
// with '+', carries m and its CRC checks. Letters and sequence are echoed.
int tq423_answer_check(const uint8_t *frame, uint32_t have, uint32_t m, char letters[2],
                       uint16_t *sequence);

int tq423_comm_open(tq423_comm_t *c, comm_channel_t *channel, const char *path, bool quick);
int tq237_comm_open(tq237_comm_t *c, comm_channel_t *channel, const char *path, bool quick);
int tq423_comm_close(tq423_comm_t *c);
int tq237_comm_close(tq237_comm_t *c);
// The dispatchers: a qvxs_comm_request_t over the context.
int tq423_comm_call(void *context, qvxs_comm_request_t *request);
int tq237_comm_call(void *context, qvxs_comm_request_t *request);
// One exchange with retries: buffer holds the payload and receives the
// answer data (zero-filled over size first); m is the answer frame length.
int tq423_comm_query(tq423_comm_t *c, const char *letters, uint8_t *buffer, uint32_t size,
                     uint32_t payload, uint32_t m, int32_t timeout_ms);
int tq423_comm_notify(tq423_comm_t *c, int32_t value);
// Status cache reset.
void tq423_comm_forget(tq423_comm_t *c);
void tq423_comm_drain(tq423_comm_t *c);
// Log cache reset, under the cache lock.
void tq423_comm_log_reset(tq423_comm_t *c);
// Parses the image and the current page into the record list; the write
// page and wrap flag say where the oldest page is. 8 without memory.
int tq423_comm_parse_eeprom(tq423_comm_t *c, uint16_t write_page, uint8_t wrapped);

// Answer decoders of the status block, from the answer data of "VR", "MR"
// and "CF" (len bytes). The VR decoders answer 0x2000000c for another model
// and 0x2000000a for a firmware the driver does not know unless accept_any.
int tq423_decode_version(const uint8_t *data, uint32_t len, uint8_t accept_any,
                         tq423_version_t *out);
int tq237_decode_version(const uint8_t *data, uint32_t len, uint8_t accept_any,
                         tq237_version_t *out);
void tq423_decode_measure(const uint8_t *data, uint32_t len, tq423_measure_t *out);
void tq237_decode_measure(const uint8_t *data, uint32_t len, tq237_measure_t *out);
void tq423_decode_settings(const uint8_t *data, uint32_t len, tq423_settings_t *out);
// The input of an alarm entry from its byte B: the low nibble is 1-based,
// 0 meaning no input (TQ423_NO_INPUT).
uint8_t tq423_decode_alarm_input(uint8_t byte_b);
void tq237_decode_settings(const uint8_t *data, uint32_t len, tq237_settings_t *out);

// The probe table of the TQ423: channels of a device type, the byte width
// and the quantity code of channel j.
uint32_t tq423_probe_channels(uint32_t type);
uint32_t tq423_probe_width(uint32_t type, uint32_t channel);
uint32_t tq423_quantity(uint32_t type, uint32_t channel);

// "UP" with the identity block of the cached version, then a second for the
// device to restart into its loader; nothing when the channel is closed.
// The answer's result: a device may restart before it answers.
int tq423_comm_enter_loader(tq423_comm_t *c);
