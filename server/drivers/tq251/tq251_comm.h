// TQ251 protocol driver: the ASCII command framing in form 1 (CRC-8
// answers, the 64 KiB log memory in CRC-16 text pages) and the recorder's
// command set: a panel with internal temperature and pressure, and one
// exchangeable probe for temperature, humidity and air flow.
#pragma once
#include <cstdint>

#include "common/records/tq251_records.h"
#include "server/drivers/ascii/ascii_frame.h"

// Commands of tq251_comm_call (12, the panel mode, belongs to the model driver).
enum : uint32_t {
    TQ251_CMD_GET_VERSION = 1,        // in: uint8_t accept newer firmware; out: tq251_version_t
    TQ251_CMD_SET_TIME = 2,           // in: tq251_clock_t (time 0 or -1: now)
    TQ251_CMD_GET_ALARMS = 3,         // out: tq251_alarms_t
    TQ251_CMD_SET_ALARMS = 4,         // in: tq251_alarms_t
    TQ251_CMD_GET_STATUS = 5,         // out: tq251_status_body_t
    TQ251_CMD_GET_SERIAL = 6,         // out: tq251_status_body_t (serial, panel calibration date)
    TQ251_CMD_GET_LOG = 7,            // out: tq251_log_t with its area reserved and cleared
    TQ251_CMD_CLEAR_MEMORY = 8,
    TQ251_CMD_RESET_STATISTICS = 9,
    TQ251_CMD_GET_LOG_SETTINGS = 10,  // out: tq251_log_settings_t
    TQ251_CMD_SET_LOG_SETTINGS = 11,  // in: tq251_log_settings_t
    TQ251_CMD_SET_SERVICE = 13,       // in: tq251_service_settings_t
    TQ251_CMD_GET_CLOCK_CORRECTION = 14,  // out: int16_t
    TQ251_CMD_GET_PANEL_CALIBRATION = 15,  // out: tq251_calibration_t
    TQ251_CMD_SET_PANEL_CALIBRATION = 16,  // in: tq251_calibration_t
    TQ251_CMD_SET_PROBE_CALIBRATION = 17,  // in: tq251_calibration_t
    TQ251_CMD_STORE_CHECKSUM = 18,    // "SS"
    TQ251_CMD_STORE_PROBE_CHECKSUM = 19,  // "SP"
    TQ251_CMD_GET_PROBE_CALIBRATION = 20,  // out: tq251_calibration_t
    TQ251_CMD_SET_PROBE = 21,         // in: tq251_probe_t (type and serial number)
    TQ251_CMD_GET_SETTINGS = 22,      // out: tq251_settings_t
    TQ251_CMD_SET_SETTINGS = 23,      // in: tq251_settings_t
    TQ251_CMD_CLEAR_CACHES = 24,
    TQ251_CMD_MEMORY_TEST = 25,
    TQ251_CMD_SET_RESOLUTION = 26,    // in: uint8_t flag (1 = 0.01 degrees)
    TQ251_CMD_SET_CLOCK_MODE = 27,    // in: uint8_t mode digit 0-9
    TQ251_CMD_SET_AUTO_STOP = 28,     // in: uint16_t seconds, 0 = off
    TQ251_CMD_CHECK_V2 = 29,          // 0x2000000c when a TQ251v2 answers at its speed
};

enum : uint32_t {
    TQ251_PAGES = 256,
    TQ251_PAGE_SIZE = 256,
    TQ251_PAGE_TRIES = 5,
    TQ251_EPOCH_2000 = 946684800,
    TQ251_LOG_AREA_SIZE = 0x180000,
};

struct tq251_comm_t {
    ascii_comm_t base;  // first: the framing's callbacks get it back
    uint8_t version_valid;
    tq251_version_t version;
    uint8_t alarms_valid;
    uint64_t alarms_time;
    tq251_alarms_t alarms;
    uint8_t log_settings_valid;
    uint64_t log_settings_time;
    tq251_log_settings_t log_settings;
    uint8_t flags_valid;  // written on every read, never served
    uint64_t flags_time;
    tq251_flags_t flags;
    uint8_t probe_valid;
    uint64_t probe_time;
    tq251_probe_t probe;
};

extern const ascii_member_t tq251_member;

int tq251_comm_open(tq251_comm_t *c, comm_channel_t *channel, const char *path, bool quick);
inline constexpr auto tq251_comm_close = ascii_member_close<tq251_comm_t>;
// Panel mode: 9600 baud, RTS cleared, nothing else. Otherwise the family's
// set-up (full: with the baud switch) ending at 115200 baud.
int tq251_comm_line_setup(tq251_comm_t *c, bool full);
inline constexpr auto tq251_comm_call = ascii_member_call<tq251_comm_t>;

// Decodes a 64 KiB log image into out's area (counts from 0, alarms
// untouched). Never reads past a page; each part stops at TQ251_LOG_ROOM.
void tq251_log_decode(const uint8_t *image, tq251_log_t *out);
