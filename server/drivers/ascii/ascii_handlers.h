// Steps and handlers that the command sets of the ASCII family share: the
// number conversions of the answers, the clock, the calibration blocks,
// the 64 KiB log memory in text pages with its fill search, and the
// handlers that work alike on every member. A member keeps its caches and
// calls these around them.
#pragma once
#include <cstdint>

#include "common/records/tq241_records.h"
#include "server/drivers/ascii/ascii_frame.h"

enum : uint32_t {
    ASCII_EPOCH_2000 = 946684800,  // the devices count seconds from 2000
    ASCII_TEXT_PAGES = 256,        // the 64 KiB log memory read in text pages
    ASCII_TEXT_PAGE_SIZE = 256,
    ASCII_PAGE_TRIES = 5,
};

// Room for an answer of either form.
using ascii_data_t = char[ASCII_DATA_ROOM_FORM2];

// One query with a single answer length; timeout_ms 0 is the normal one.
int ascii_ask(ascii_comm_t *c, const char *command, char *data, uint32_t request_length,
              uint32_t answer_length, uint32_t timeout_ms = 0, bool crc16 = false);
// A query without data and without answer data.
int ascii_ask_plain(ascii_comm_t *c, const char *command, uint32_t timeout_ms = 0);

int16_t ascii_s16(const char *text);  // 4 digits, signed 16-bit
void ascii_put_s16(char *out, int32_t v);  // 4 digits of the 16-bit two's complement
uint8_t ascii_hex2(const char *text);
uint16_t ascii_hex4(const char *text);
// Two decimal digits; a character that is no digit counts 0.
uint32_t ascii_decimal2(const char *text);
uint32_t ascii_now_seconds();
// A cache flag that was set less than life seconds ago.
bool ascii_fresh(uint8_t valid, uint64_t since, uint64_t life);

template <typename T>
T *ascii_out(qvxs_comm_request_t *r) { return static_cast<T *>(r->output); }
template <typename T>
const T *ascii_in(qvxs_comm_request_t *r) { return static_cast<const T *>(r->input); }
// The one-byte input of the version commands: accept any firmware.
uint8_t ascii_accept_any(const qvxs_comm_request_t *r);

// The clock input's time (0 or -1: the computer's time plus one second),
// 0 when it lies before 2000.
int64_t ascii_clock_time(uint32_t time);
// '1' when t falls in daylight-saving time of the local time zone, else '0'.
char ascii_dst_digit(int64_t t);
// "TW" with "%08X" of the time since 2000 and the digit; answer 9.
int ascii_write_clock(ascii_comm_t *c, int64_t t, char digit);
// "TR": the device time, its difference to the computer's and the digit.
int ascii_read_clock(ascii_comm_t *c, tq241_clock_t *out);
// "DR": year and month.
int ascii_read_date(ascii_comm_t *c, tq241_date_t *out);
// "OR" / "OW": the automatic power-off.
int ascii_read_turn_off(ascii_comm_t *c, tq241_turn_off_t *out);
int ascii_write_turn_off(ascii_comm_t *c, const tq241_turn_off_t *in);
// "%02X" of value, answer 2.
int ascii_write_byte(ascii_comm_t *c, const char *command, uint8_t value);

// A calibration block as 2 * size hex digits.
int ascii_read_block(ascii_comm_t *c, const char *command, uint8_t *bytes, uint32_t size);
// Writes address i with block byte size - 1 - i, reporting the progress.
int ascii_write_block(ascii_comm_t *c, const char *command, const uint8_t *bytes, uint32_t size);

// Log settings of 8 characters ("IR"), with the fill of the 64 KiB memory
// searched from the last known boundary page; echo_pause_ms after a wrong
// page echo.
int ascii_read_log_settings8(ascii_comm_t *c, uint16_t *boundary, uint32_t echo_pause_ms,
                             tq241_log_settings_t *out);
int ascii_write_log_settings8(ascii_comm_t *c, const tq241_log_settings_t *in);
// The lifetime of cached log settings: 60 s for intervals of 30 s or more.
uint64_t ascii_log_settings_life(uint16_t interval);

// Reads the 64 KiB log memory in "MR" text pages into image (0xFF where
// nothing was read); three empty pages in a row end the reading.
int ascii_read_text_pages(ascii_comm_t *c, uint8_t *image, uint32_t echo_pause_ms);
// The page whose block time (4 bytes from time_at, most significant first)
// is the smallest among the pages that begin with a block header; 0 without.
uint32_t ascii_oldest_page(const uint8_t *image, uint32_t pages, uint32_t page_size, uint32_t time_at);

// Handlers that every member that has the command runs alike.
int ascii_h_reset_statistics(ascii_comm_t *c, qvxs_comm_request_t *r);  // "TZ"
int ascii_h_memory_test(ascii_comm_t *c, qvxs_comm_request_t *r);       // "MT": 'P' or 0x20000004
int ascii_h_clock_correction(ascii_comm_t *c, qvxs_comm_request_t *r);  // "CR": out int16_t
int ascii_h_serial(ascii_comm_t *c, qvxs_comm_request_t *r);            // "SR": out uint16_t
int ascii_h_date(ascii_comm_t *c, qvxs_comm_request_t *r);              // "DR": out tq241_date_t
int ascii_h_get_turn_off(ascii_comm_t *c, qvxs_comm_request_t *r);      // out tq241_turn_off_t
int ascii_h_set_turn_off(ascii_comm_t *c, qvxs_comm_request_t *r);      // in tq241_turn_off_t
int ascii_h_get_calibration(ascii_comm_t *c, qvxs_comm_request_t *r);   // "M0": out 64 bytes
// A handler that clears the member's caches and talks to no device.
int ascii_h_clear_caches(ascii_comm_t *c, qvxs_comm_request_t *r);
