// TQ231 protocol driver: the ASCII command framing (form 1, CRC-8 answers,
// the log memory in CRC-16 text pages) and the command set of the
// thermometer and psychrometer, for both firmware generations, with the
// answers it keeps for a while.
#pragma once
#include <cstdint>

#include "common/records/tq231_records.h"
#include "server/drivers/ascii/ascii_text_member.h"

// Commands of tq231_comm_call.
enum : uint32_t {
    TQ231_CMD_GET_VERSION = ASCII_TEXT_CMD_GET_VERSION,  // out: tq231_version_t
    TQ231_CMD_SET_TIME = ASCII_TEXT_CMD_SET_TIME,        // in: tq231_clock_t
    TQ231_CMD_GET_ALARMS = ASCII_TEXT_CMD_GET_ALARMS,    // out: tq231_alarms_t
    TQ231_CMD_SET_ALARMS = ASCII_TEXT_CMD_SET_ALARMS,    // in: tq231_alarms_t
    TQ231_CMD_GET_STATUS = ASCII_TEXT_CMD_GET_STATUS,    // out: tq231_status_body_t (all but the serial number)
    TQ231_CMD_GET_DATE = ASCII_TEXT_CMD_GET_DATE,        // out: tq231_date_t
    TQ231_CMD_GET_SERIAL = ASCII_TEXT_CMD_GET_SERIAL,
    TQ231_CMD_GET_LOG = ASCII_TEXT_CMD_GET_LOG,          // out: tq231_log_t
    TQ231_CMD_CLEAR_MEMORY = ASCII_TEXT_CMD_CLEAR_MEMORY,
    TQ231_CMD_RESET_STATISTICS = ASCII_TEXT_CMD_RESET_STATISTICS,
    TQ231_CMD_GET_LOG_SETTINGS = ASCII_TEXT_CMD_GET_LOG_SETTINGS,
    TQ231_CMD_SET_LOG_SETTINGS = ASCII_TEXT_CMD_SET_LOG_SETTINGS,
    TQ231_CMD_SET_SERVICE = ASCII_TEXT_CMD_SET_SERVICE,  // in: tq231_service_settings_t
    TQ231_CMD_GET_CLOCK_CORRECTION = ASCII_TEXT_CMD_GET_CLOCK_CORRECTION,
    TQ231_CMD_GET_CALIBRATION = ASCII_TEXT_CMD_GET_CALIBRATION,  // out: tq231_panel_calibration_t
    TQ231_CMD_SET_CALIBRATION = ASCII_TEXT_CMD_SET_CALIBRATION,  // in: tq231_panel_calibration_t
    TQ231_CMD_SET_PROBE_CALIBRATION = 18,  // in: tq231_probe_calibration_t
    TQ231_CMD_STORE_CHECKSUM = 19,
    TQ231_CMD_STORE_PROBE_CHECKSUM = 20,
    TQ231_CMD_GET_PROBE_CALIBRATION = 21,  // out: tq231_probe_calibration_t
    TQ231_CMD_SET_PROBE = 22,         // in: tq231_probe_settings_t
    TQ231_CMD_GET_PSYCHRO = 23,       // out: tq231_psychro_t
    TQ231_CMD_SET_PSYCHRO = 24,       // in: tq231_psychro_t
    TQ231_CMD_GET_SETTINGS = 25,      // out: tq231_settings_t
    TQ231_CMD_SET_SETTINGS = 26,      // in: tq231_settings_t
    TQ231_CMD_CLEAR_CACHES = 27,
    TQ231_CMD_MEMORY_TEST = 28,
    TQ231_CMD_SET_RESOLUTION = 29,    // in: uint8_t
    TQ231_CMD_SET_DAYLIGHT = 30,      // in: uint8_t digit 0 to 9
};

enum : uint32_t {
    TQ231_PAGES = 256,
    TQ231_PAGE_SIZE = 256,
    TQ231_NEW_FIRMWARE = 20,  // VS number from which the device answers in the new forms
    TQ231_EPOCH_2000 = 946684800,
};

// Status flags (indexes of tq231_status_body_t::flags).
enum : uint32_t {
    TQ231_FLAG_MEMORY_ERROR = 0,
    TQ231_FLAG_CIRCUIT_ERROR = 1,
    TQ231_FLAG_LOW_VOLTAGE = 2,
    TQ231_FLAG_CALIBRATION_ERROR = 3,
    TQ231_FLAG_PROBE_ERROR = 4,
    TQ231_FLAG_CLOCK_ERROR = 5,
    TQ231_FLAG_PROBE_CONNECTED = 6,
    TQ231_FLAG_RESOLUTION = 7,
};

// No value in the log lists.
constexpr int32_t TQ231_NO_TEMPERATURE = 0x7FFFFFFF;
constexpr int32_t TQ231_NO_RH = 0x7FFF;

// The answers the TQ231 keeps besides those of every text-page member.
struct tq231_caches_t {
    uint8_t probe_valid;
    uint64_t probe_time;
    tq231_probe_settings_t probe;
    uint8_t psychro_valid;
    uint8_t psychro_active;
    void drop() {
        probe_valid = 0;
        psychro_valid = 0;
    }
    void drop_with_version() { probe_valid = 0; }
};

using tq231_comm_t = ascii_text_comm_t<tq231_version_t, tq231_alarms_t, 8, tq231_caches_t>;

extern const ascii_member_t tq231_member;

inline constexpr auto tq231_comm_open = ascii_text_open<tq231_comm_t, tq231_member>;
inline constexpr auto tq231_comm_close = ascii_text_close<tq231_comm_t>;
inline constexpr auto tq231_comm_line_setup = ascii_text_line_setup<tq231_comm_t>;
inline constexpr auto tq231_comm_call = ascii_text_call<tq231_comm_t>;
// Old firmware: the version is cached and its VS number is below 20.
bool tq231_old_firmware(const tq231_comm_t *c);

// Decodes a 64 KiB log image into out (counts from 0, alarms untouched).
// Never reads past a page; each list stops at TQ231_LOG_ROOM entries.
void tq231_log_decode(const uint8_t *image, tq231_log_t *out);
