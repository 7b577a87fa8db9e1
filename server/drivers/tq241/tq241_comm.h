// TQ241 protocol driver: the ASCII command framing (form 1, CRC-8 answers,
// the log memory in CRC-16 text pages) and the meter's command set, with
// the answers it keeps for a while.
#pragma once
#include <cstdint>

#include "common/records/tq241_records.h"
#include "server/drivers/ascii/ascii_frame.h"

// Commands of tq241_comm_call.
enum : uint32_t {
    TQ241_CMD_GET_VERSION = 1,       // in: uint8_t accept any VS; out: tq241_version_t
    TQ241_CMD_SET_TIME = 2,          // in: tq241_clock_t
    TQ241_CMD_GET_ALARMS = 3,        // out: tq241_alarms_t
    TQ241_CMD_SET_ALARMS = 4,        // in: tq241_alarms_t
    TQ241_CMD_GET_STATUS = 5,        // out: tq241_status_body_t
    TQ241_CMD_GET_DATE = 6,          // out: tq241_date_t
    TQ241_CMD_GET_SERIAL = 7,        // out: uint16_t
    TQ241_CMD_GET_LOG = 8,           // out: tq241_log_t
    TQ241_CMD_CLEAR_MEMORY = 9,
    TQ241_CMD_RESET_STATISTICS = 10,
    TQ241_CMD_GET_LOG_SETTINGS = 11, // out: tq241_log_settings_t
    TQ241_CMD_SET_LOG_SETTINGS = 12, // in: tq241_log_settings_t
    TQ241_CMD_SET_SERVICE = 14,      // in: tq241_service_settings_t
    TQ241_CMD_GET_CLOCK_CORRECTION = 15,  // out: int16_t
    TQ241_CMD_GET_CALIBRATION = 16,  // out: tq241_calibration_t
    TQ241_CMD_SET_CALIBRATION = 17,  // in: tq241_calibration_t
    TQ241_CMD_STORE_CHECKSUM = 18,
    TQ241_CMD_GET_TURN_OFF = 19,     // out: tq241_turn_off_t
    TQ241_CMD_SET_TURN_OFF = 20,     // in: tq241_turn_off_t
    TQ241_CMD_CLEAR_CACHES = 21,
    TQ241_CMD_GET_RESOLUTION = 22,   // out: uint8_t
    TQ241_CMD_SET_RESOLUTION = 23,   // in: uint8_t
    TQ241_CMD_MEMORY_TEST = 24,
};

enum : uint32_t {
    TQ241_PAGES = 256,
    TQ241_PAGE_SIZE = 256,
    TQ241_PAGE_TRIES = 5,
    TQ241_EPOCH_2000 = 946684800,
};

struct tq241_comm_t {
    ascii_comm_t base;  // first: the framing's callbacks get it back
    uint8_t version_valid;
    tq241_version_t version;
    uint8_t alarms_valid;
    uint64_t alarms_time;
    tq241_alarms_t alarms;
    uint8_t log_settings_valid;
    uint64_t log_settings_time;
    tq241_log_settings_t log_settings;
    uint16_t boundary;  // last non-empty log page found; kept when the caches go
    uint8_t flags_valid;
    uint8_t flags[6];
    uint8_t resolution_valid;
    uint64_t resolution_time;
    uint8_t resolution;
};

extern const ascii_member_t tq241_member;

int tq241_comm_open(tq241_comm_t *c, comm_channel_t *channel, const char *path, bool quick);
int tq241_comm_close(tq241_comm_t *c);
int tq241_comm_line_setup(tq241_comm_t *c, bool full);
int tq241_comm_call(tq241_comm_t *c, qvxs_comm_request_t *request);
int tq241_comm_query(tq241_comm_t *c, const char *command, char *data, uint32_t request_length,
                     uint32_t answer_length, uint32_t timeout_ms, bool crc16);
int tq241_comm_baud_high(tq241_comm_t *c);
void tq241_clear_caches(tq241_comm_t *c);

// Decodes a 64 KiB log image into out (counts from 0, alarms untouched).
// Never reads past a page; each list stops at TQ241_LOG_ROOM entries.
void tq241_log_decode(const uint8_t *image, tq241_log_t *out);
