// TQ246 protocol driver: the ASCII command framing in form 2 (lines sent
// at once, the 2 MiB log memory in binary CRC-16 pages) and the meter's
// command set, with the answers it keeps for a while.
#pragma once
#include <cstdint>

#include "common/records/tq246_records.h"
#include "server/drivers/ascii/ascii_frame.h"

// Commands of tq246_comm_call.
enum : uint32_t {
    TQ246_CMD_GET_VERSION = 1,        // in: uint8_t accept any firmware; out: tq246_version_t
    TQ246_CMD_SET_TIME = 2,           // in: tq246_clock_t
    TQ246_CMD_GET_ALARMS = 3,         // out: tq246_alarms_t
    TQ246_CMD_SET_ALARMS = 4,         // in: tq246_alarms_t
    TQ246_CMD_GET_STATUS = 5,         // out: tq246_status_body_t
    TQ246_CMD_GET_LOG = 6,            // out: tq246_log_t (lists initialised by the caller)
    TQ246_CMD_CLEAR_MEMORY = 7,
    TQ246_CMD_RESET_STATISTICS = 8,
    TQ246_CMD_SET_DEFAULTS = 9,
    TQ246_CMD_GET_LOG_SETTINGS = 10,  // out: tq246_log_settings_t
    TQ246_CMD_SET_LOG_SETTINGS = 11,  // in: tq246_log_settings_t
    TQ246_CMD_SET_SERVICE = 13,       // in: tq246_service_settings_t
    TQ246_CMD_GET_CLOCK_CORRECTION = 14,  // out: int16_t
    TQ246_CMD_GET_CALIBRATION = 15,   // out: tq246_panel_calibration_t
    TQ246_CMD_SET_CALIBRATION = 16,   // in: tq246_panel_calibration_t
    TQ246_CMD_STORE_CHECKSUM = 17,
    TQ246_CMD_CLEAR_CACHES = 18,
    TQ246_CMD_GET_SETTINGS = 19,      // out: tq246_settings_t
    TQ246_CMD_SET_SETTINGS = 20,      // in: tq246_settings_t
    TQ246_CMD_GET_BLUETOOTH = 21,     // out: tq246_bluetooth_t
    TQ246_CMD_SET_BLUETOOTH = 22,     // in: tq246_bluetooth_t
    TQ246_CMD_MEMORY_TEST = 23,
    TQ246_CMD_SET_PROBE1 = 24,        // in: tq246_probe_settings_t
    TQ246_CMD_GET_PROBE1_CALIBRATION = 25,  // out: tq246_probe_calibration_t
    TQ246_CMD_SET_PROBE1_CALIBRATION = 26,  // in: tq246_probe_calibration_t
    TQ246_CMD_STORE_PROBE1_CHECKSUM = 27,
    TQ246_CMD_SET_PROBE2 = 28,
    TQ246_CMD_GET_PROBE2_CALIBRATION = 29,
    TQ246_CMD_SET_PROBE2_CALIBRATION = 30,
    TQ246_CMD_STORE_PROBE2_CHECKSUM = 31,
    TQ246_CMD_GET_DISPLAY = 32,       // out: tq246_display_t
    TQ246_CMD_SET_DISPLAY = 33,       // in: tq246_display_t
    TQ246_CMD_GET_SERVICE_BLUETOOTH = 34,  // out: tq246_service_bluetooth_t
};

enum : uint32_t {
    TQ246_PAGES = 2048,
    TQ246_PAGE_SIZE = 1024,
    TQ246_GROUP_PAGES = 64,
    TQ246_PAGE_TRIES = 5,
    TQ246_NEW_FIRMWARE = 20,
    TQ246_EPOCH_2000 = 946684800,
};

// Status flags (indexes of tq246_status_body_t::flags).
enum : uint32_t {
    TQ246_FLAG_LOW_VOLTAGE = 2,
    TQ246_FLAG_PROBE1 = 9,
    TQ246_FLAG_PROBE2 = 10,
    TQ246_FLAG_BLUETOOTH_BUSY = 16,
    TQ246_FLAG_FURTHER = 19,         // the further status byte of new firmware
    TQ246_FLAG_FURTHER_EXISTS = 20,
};

struct tq246_comm_t {
    ascii_comm_t base;  // first: the framing's callbacks get it back
    uint8_t version_valid;
    tq246_version_t version;
    uint8_t alarms_valid;
    uint64_t alarms_time;
    tq246_alarms_t alarms;
    uint8_t log_settings_valid;
    uint64_t log_settings_time;
    tq246_log_settings_t log_settings;  // kept after the flag goes: the log decoding uses it
    uint8_t flags_valid;
    uint8_t flags[21];
    uint8_t probe_valid[2];
    uint64_t probe_time[2];
    tq246_probe_settings_t probe[2];
    uint8_t settings_valid;
    uint64_t settings_time;
    tq246_settings_t settings;
};

extern const ascii_member_t tq246_member;

int tq246_comm_open(tq246_comm_t *c, comm_channel_t *channel, const char *path, bool quick);
int tq246_comm_close(tq246_comm_t *c);
int tq246_comm_line_setup(tq246_comm_t *c, bool full);
int tq246_comm_call(tq246_comm_t *c, qvxs_comm_request_t *request);
// One request with its answer and attempts; the answer is taken when its
// length is either of the two.
int tq246_comm_query(tq246_comm_t *c, const char *command, char *data, uint32_t request_length,
                    uint32_t answer_length, uint32_t other_answer_length, uint32_t timeout_ms,
                    bool crc16);
// Every cache but the version record's.
void tq246_clear_caches(tq246_comm_t *c);

// Decodes a 2 MiB log image into out's lists (appended) with the logged
// channel flags of logged. Never reads past a page. 0, or 8 without memory.
int tq246_log_decode(const uint8_t *image, const uint8_t logged[TQ246_CHANNELS], tq246_log_t *out);
