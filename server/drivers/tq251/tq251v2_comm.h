// TQ251v2 protocol driver: the ASCII command framing in form 2 (lines sent
// at once, the 2 MiB log memory in binary CRC-16 pages) and the second
// generation's command set, with Bluetooth, display and the quantities the
// server derives for every logged record.
#pragma once
#include <cstdint>

#include "common/records/tq251v2_records.h"
#include "server/drivers/ascii/ascii_frame.h"

// Commands of tq251v2_comm_call (12, the panel mode, belongs to the model driver).
enum : uint32_t {
    TQ251V2_CMD_GET_VERSION = 1,        // in: uint8_t accept newer firmware; out: tq251v2_version_t
    TQ251V2_CMD_SET_TIME = 2,           // in: tq251v2_clock_t (time 0 or -1: now)
    TQ251V2_CMD_GET_ALARMS = 3,         // out: tq251v2_alarms_t
    TQ251V2_CMD_SET_ALARMS = 4,         // in: tq251v2_alarms_t
    TQ251V2_CMD_GET_STATUS = 5,         // out: tq251v2_status_body_t
    TQ251V2_CMD_GET_LOG = 6,            // out: tq251v2_log_t (lists initialised by the caller)
    TQ251V2_CMD_CLEAR_MEMORY = 7,
    TQ251V2_CMD_RESET_STATISTICS = 8,
    TQ251V2_CMD_SET_DEFAULTS = 9,       // "DF"
    TQ251V2_CMD_GET_LOG_SETTINGS = 10,  // out: tq251v2_log_settings_t
    TQ251V2_CMD_SET_LOG_SETTINGS = 11,  // in: tq251v2_log_settings_t
    TQ251V2_CMD_SET_SERVICE = 13,       // in: tq251v2_service_settings_t
    TQ251V2_CMD_GET_CLOCK_CORRECTION = 14,  // out: int16_t
    TQ251V2_CMD_GET_PANEL_CALIBRATION = 15,  // out: tq251v2_panel_calibration_t
    TQ251V2_CMD_SET_PANEL_CALIBRATION = 16,  // in: tq251v2_panel_calibration_t
    TQ251V2_CMD_STORE_CHECKSUM = 17,    // "SS"
    TQ251V2_CMD_CLEAR_CACHES = 18,
    TQ251V2_CMD_GET_SETTINGS = 19,      // out: tq251v2_settings_t
    TQ251V2_CMD_SET_SETTINGS = 20,      // in: tq251v2_settings_t
    TQ251V2_CMD_GET_BLUETOOTH = 21,     // out: tq251v2_bluetooth_t
    TQ251V2_CMD_SET_BLUETOOTH = 22,     // in: tq251v2_bluetooth_t
    TQ251V2_CMD_MEMORY_TEST = 23,
    TQ251V2_CMD_SET_PROBE = 24,         // in: tq251v2_probe_settings_t
    TQ251V2_CMD_GET_PROBE_CALIBRATION = 25,  // out: tq251v2_probe_calibration_t
    TQ251V2_CMD_SET_PROBE_CALIBRATION = 26,  // in: tq251v2_probe_calibration_t
    TQ251V2_CMD_STORE_PROBE_CHECKSUM = 27,   // "S3"
    TQ251V2_CMD_GET_DISPLAY = 28,       // out: tq251v2_display_t
    TQ251V2_CMD_SET_DISPLAY = 29,       // in: tq251v2_display_t
    TQ251V2_CMD_GET_SERVICE_BLUETOOTH = 30,  // out: tq251v2_bt_service_t
    TQ251V2_CMD_CHECK_V1 = 31,          // 0x2000000c when a TQ251 answers at its speed
};

enum : uint32_t {
    TQ251V2_PAGES = 2048,
    TQ251V2_PAGE_SIZE = 1024,
    TQ251V2_GROUP_PAGES = 64,
    TQ251V2_PAGE_TRIES = 5,
    TQ251V2_EPOCH_2000 = 946684800,
    // Entries of one log list; 2 MiB of two-byte sample sets stay below it.
    TQ251V2_LOG_CAP = 1u << 20,
};

struct tq251v2_comm_t {
    ascii_comm_t base;  // first: the framing's callbacks get it back
    uint8_t version_valid;  // set by command 1, cleared by "DW"
    tq251v2_version_t version;
    uint8_t alarms_valid;
    uint64_t alarms_time;
    tq251v2_alarms_t alarms;
    uint8_t log_settings_valid;
    uint64_t log_settings_time;
    tq251v2_log_settings_t log_settings;  // kept after the flag goes: the log decoding uses it
    uint8_t flags_valid;  // written on every read, never served
    uint64_t flags_time;
    tq251v2_flags_t flags;
    uint8_t probe_valid;
    uint64_t probe_time;
    tq251v2_probe_t probe;
    uint8_t settings_valid;
    uint64_t settings_time;
    tq251v2_settings_t settings;
};

extern const ascii_member_t tq251v2_member;

int tq251v2_comm_open(tq251v2_comm_t *c, comm_channel_t *channel, const char *path, bool quick);
inline constexpr auto tq251v2_comm_close = ascii_member_close<tq251v2_comm_t>;
// Panel mode: 9600 baud, RTS cleared, nothing else. Otherwise the family's
// set-up (full: with the baud switch) ending at 460800 baud.
int tq251v2_comm_line_setup(tq251v2_comm_t *c, bool full);
inline constexpr auto tq251v2_comm_call = ascii_member_call<tq251v2_comm_t>;

// Decodes a 2 MiB log image into out's lists (appended), deriving the
// channels whose logged flag is set. Never reads past a page; every list
// stops at TQ251V2_LOG_CAP entries. 0, or 8 without memory.
int tq251v2_log_decode(const uint8_t *image, const uint8_t logged[TQ251V2_CHANNELS], tq251v2_log_t *out);
