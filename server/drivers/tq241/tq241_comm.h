// TQ241 protocol driver: the ASCII command framing (form 1, CRC-8 answers,
// the log memory in CRC-16 text pages) and the meter's command set, with
// the answers it keeps for a while.
#pragma once
#include <cstdint>

#include "common/records/tq241_records.h"
#include "server/drivers/ascii/ascii_text_member.h"

// Commands of tq241_comm_call.
enum : uint32_t {
    TQ241_CMD_GET_VERSION = ASCII_TEXT_CMD_GET_VERSION,  // out: tq241_version_t
    TQ241_CMD_SET_TIME = ASCII_TEXT_CMD_SET_TIME,        // in: tq241_clock_t
    TQ241_CMD_GET_ALARMS = ASCII_TEXT_CMD_GET_ALARMS,    // out: tq241_alarms_t
    TQ241_CMD_SET_ALARMS = ASCII_TEXT_CMD_SET_ALARMS,    // in: tq241_alarms_t
    TQ241_CMD_GET_STATUS = ASCII_TEXT_CMD_GET_STATUS,    // out: tq241_status_body_t
    TQ241_CMD_GET_DATE = ASCII_TEXT_CMD_GET_DATE,        // out: tq241_date_t
    TQ241_CMD_GET_SERIAL = ASCII_TEXT_CMD_GET_SERIAL,
    TQ241_CMD_GET_LOG = ASCII_TEXT_CMD_GET_LOG,          // out: tq241_log_t
    TQ241_CMD_CLEAR_MEMORY = ASCII_TEXT_CMD_CLEAR_MEMORY,
    TQ241_CMD_RESET_STATISTICS = ASCII_TEXT_CMD_RESET_STATISTICS,
    TQ241_CMD_GET_LOG_SETTINGS = ASCII_TEXT_CMD_GET_LOG_SETTINGS,
    TQ241_CMD_SET_LOG_SETTINGS = ASCII_TEXT_CMD_SET_LOG_SETTINGS,
    TQ241_CMD_SET_SERVICE = ASCII_TEXT_CMD_SET_SERVICE,  // in: tq241_service_settings_t
    TQ241_CMD_GET_CLOCK_CORRECTION = ASCII_TEXT_CMD_GET_CLOCK_CORRECTION,
    TQ241_CMD_GET_CALIBRATION = ASCII_TEXT_CMD_GET_CALIBRATION,
    TQ241_CMD_SET_CALIBRATION = ASCII_TEXT_CMD_SET_CALIBRATION,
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

// The answer the TQ241 keeps besides those of every text-page member.
struct tq241_caches_t {
    uint8_t resolution_valid;
    uint64_t resolution_time;
    uint8_t resolution;
    void drop() { resolution_valid = 0; }
    void drop_with_version() {}
};

using tq241_comm_t = ascii_text_comm_t<tq241_version_t, tq241_alarms_t, 6, tq241_caches_t>;

extern const ascii_member_t tq241_member;

inline constexpr auto tq241_comm_open = ascii_text_open<tq241_comm_t, tq241_member>;
inline constexpr auto tq241_comm_close = ascii_text_close<tq241_comm_t>;
inline constexpr auto tq241_comm_line_setup = ascii_text_line_setup<tq241_comm_t>;
inline constexpr auto tq241_comm_call = ascii_text_call<tq241_comm_t>;

// Decodes a 64 KiB log image into out (counts from 0, alarms untouched).
// Never reads past a page; each list stops at TQ241_LOG_ROOM entries.
void tq241_log_decode(const uint8_t *image, tq241_log_t *out);
