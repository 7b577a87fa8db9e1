// Steps and handlers that the command sets of the ASCII family share: the
// number conversions of the answers, the cached answers, the clock, the
// calibration blocks, alarms and log settings in their longer forms, the
// 64 KiB log memory in text pages with its fill search, the binary pages of
// the larger memories, and the handlers that work alike on every member. A
// member keeps its caches and calls these around them.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/conv.h"
#include "common/err.h"
#include "common/list.h"
#include "common/records/tq241_records.h"
#include "common/records/tq246_records.h"
#include "common/sys.h"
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

// The one-byte input of the version commands: accept any firmware.
uint8_t ascii_accept_any(const void *input);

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
// "VR": the model's name in 6 characters (else 0x20000007), the variant
// letter and the two version digits.
template <class V>
int ascii_read_model_version(ascii_comm_t *c, const char *model, V *v) {
    ascii_data_t d;
    int rc = ascii_ask(c, "VR", d, 0, 10);
    if (rc != 0) return rc;
    if (memcmp(d, model, 6) != 0) return ERR_WRONG_DEVICE;
    v->minor = static_cast<uint8_t>(d[9] - '0');
    v->major = static_cast<uint8_t>(d[8] - '0');
    v->variant = d[6];
    return 0;
}
// "VS": the firmware generation in two decimal digits; 13 when they are
// not digits, so that no generation is taken from noise.
int ascii_read_generation(ascii_comm_t *c, uint8_t *generation);
// "%02X" of value, answer 2.
int ascii_write_byte(ascii_comm_t *c, const char *command, uint8_t value);
// "%04X" of value, answer 4.
int ascii_write_word(ascii_comm_t *c, const char *command, uint32_t value);
// The clock input's time (ascii_clock_time; 87 before 2000) with digit, or
// with the daylight-saving digit of the time when digit is 0.
int ascii_set_time(ascii_comm_t *c, const tq241_clock_t *in, char digit);
// The device time one second on with the mode digit (0 to 9, else 87).
int ascii_write_clock_mode(ascii_comm_t *c, const uint8_t *digit);
// "DW": the year after 2000 in two digits and the month; answer 4.
int ascii_write_date(ascii_comm_t *c, uint32_t year, uint32_t month);
// "SW" the serial number, then "CW" the clock correction.
int ascii_write_serial_correction(ascii_comm_t *c, uint32_t serial, int32_t correction);

// A calibration block as 2 * size hex digits.
int ascii_read_block(ascii_comm_t *c, const char *command, uint8_t *bytes, uint32_t size);
// Writes address i with block byte size - 1 - i, reporting the progress.
int ascii_write_block(ascii_comm_t *c, const char *command, const uint8_t *bytes, uint32_t size);
// A calibration block written: a completed writing drops every cache of
// the member, a failed one what drop_on_failure drops.
template <class DropOnFailure>
int ascii_write_calibration(ascii_comm_t *c, const char *command, const uint8_t *bytes, uint32_t size,
                            DropOnFailure drop_on_failure) {
    int rc = ascii_write_block(c, command, bytes, size);
    if (rc != 0) {
        drop_on_failure();
        return rc;
    }
    c->member->clear_caches(c);
    return 0;
}

// Log settings of 8 characters ("IR"), with the fill of the 64 KiB memory
// searched from the last known boundary page; echo_pause_ms after a wrong
// page echo.
int ascii_read_log_settings8(ascii_comm_t *c, uint16_t *boundary, uint32_t echo_pause_ms,
                             tq241_log_settings_t *out);
int ascii_write_log_settings8(ascii_comm_t *c, const tq241_log_settings_t *in);
// The lifetime of cached log settings: 60 s for intervals of 30 s or more.
uint64_t ascii_log_settings_life(uint16_t interval);

// Alarms of the form with 8 characters a channel: the active bit, two
// flag words and n pairs of 16-bit limits (n at most 16).
struct ascii_alarms8_t {
    uint8_t active;
    uint16_t flags1, flags2;
    uint16_t lower[16], upper[16];
};
// "A0": the answer has 10 + 8 * n characters.
int ascii_read_alarms8(ascii_comm_t *c, uint32_t n, ascii_alarms8_t *out);
// "A1": "%02X" of active, then the limits as 16-bit pairs; the answer has 8
// characters more than the request.
template <class V>
int ascii_write_alarms8(ascii_comm_t *c, bool active, const V *lower, const V *upper, uint32_t n) {
    ascii_data_t d;
    ascii_put_hex(d, active ? 1 : 0, 2);
    for (uint32_t j = 0; j < n; ++j) {
        ascii_put_s16(d + 2 + 8 * j, lower[j]);
        ascii_put_s16(d + 6 + 8 * j, upper[j]);
    }
    return ascii_ask(c, "A1", d, 2 + 8 * n, 10 + 8 * n);
}

// Log settings of 16 characters ("IR"): interval, group, sound, logging
// and overwrite bits, the word of logged channels and the memory fill.
template <class S>
int ascii_read_log_settings16(ascii_comm_t *c, S *s, uint16_t *logged) {
    ascii_data_t d;
    int rc = ascii_ask(c, "IR", d, 0, 16);
    if (rc != 0) return rc;
    s->interval = ascii_hex4(d);
    s->group = ascii_hex2(d + 4);
    s->sound = (conv_hex_nibble(d[6]) >> 3) & 1;
    const uint8_t bits = conv_hex_nibble(d[7]);
    s->logging_on = bits & 1;
    s->overwrite = (bits >> 1) & 1;
    *logged = ascii_hex4(d + 8);
    s->memory_fill = ascii_hex4(d + 12);
    return 0;
}
// "IW" of 12 characters with the word of logged channels.
template <class S>
int ascii_write_log_settings16(ascii_comm_t *c, const S *in, uint32_t logged) {
    const uint32_t bits = (in->logging_on ? 1u : 0u) | (in->overwrite ? 2u : 0u) | (in->sound ? 0x80u : 0u);
    ascii_data_t d;
    ascii_put_hex(d, in->interval, 4);
    ascii_put_hex(d + 4, in->group, 2);
    ascii_put_hex(d + 6, bits, 2);
    ascii_put_hex(d + 8, logged, 4);
    return ascii_ask(c, "IW", d, 12, 12);
}

// Reads the 64 KiB log memory in "MR" text pages into image (0xFF where
// nothing was read); three empty pages in a row end the reading. A page
// given up after its tries ends such a run unless skip_keeps_run.
int ascii_read_text_pages(ascii_comm_t *c, uint8_t *image, uint32_t echo_pause_ms, bool skip_keeps_run = false);
// The page whose block time (4 bytes from time_at, most significant first)
// is the smallest among the pages that begin with a block header; 0 without.
// key(time) gives what is compared.
template <class Key>
uint32_t ascii_oldest_page(const uint8_t *image, uint32_t pages, uint32_t page_size, uint32_t time_at, Key key) {
    uint32_t first = 0;
    decltype(key(0u)) oldest{};
    bool found = false;
    for (uint32_t p = 0; p < pages; ++p) {
        const uint8_t *page = image + static_cast<size_t>(p) * page_size;
        if (page[0] == 0xFF || !(page[1] & 0x80)) continue;
        const auto t = key(conv_get_u32_be(page + time_at));
        if (!found || t < oldest) {
            found = true;
            oldest = t;
            first = p;
        }
    }
    return first;
}
inline uint32_t ascii_oldest_page(const uint8_t *image, uint32_t pages, uint32_t page_size, uint32_t time_at) {
    return ascii_oldest_page(image, pages, page_size, time_at, [](uint32_t t) { return t; });
}

// A memory of binary "MR" pages (form 2): a page number of 4 digits is
// echoed in the answer's first two bytes; a third byte 0xFF is an empty
// page. From empty_jump empty pages in a row on (only at empty_jump when
// jump_once) the reading goes on at the next group of group_pages;
// empty_end of them end it.
struct ascii_binary_memory_t {
    uint32_t pages, page_size, group_pages, tries, empty_jump, empty_end;
    bool jump_once;
};
// Reads the pages into image (pages * page_size bytes of 0xFF); 0, 13
// after tries wrong page numbers in a row, or the first failure.
int ascii_read_binary_pages(ascii_comm_t *c, const ascii_binary_memory_t &m, uint32_t echo_pause_ms, uint8_t *image);
// The image read and handed to decode(image), which answers the result; 8
// without memory.
template <class Decode>
int ascii_read_binary_log(ascii_comm_t *c, const ascii_binary_memory_t &m, uint32_t echo_pause_ms, Decode decode) {
    const size_t size = static_cast<size_t>(m.pages) * m.page_size;
    auto *image = static_cast<uint8_t *>(malloc(size));
    if (image == nullptr) return ERR_NOT_ENOUGH_MEMORY;
    memset(image, 0xFF, size);
    int rc = ascii_read_binary_pages(c, m, echo_pause_ms, image);
    if (rc == 0) rc = decode(image);
    free(image);
    return rc;
}

// Walks the blocks of a log image from page first on, wrapping, with the
// position at byte 1 of each page (byte 0 marks a used page). A byte with
// bit 7 set begins a header of header_size bytes that ends with the block
// time (4 bytes) and the sampling interval (2 bytes), most significant
// first; samples follow while their first byte has bit 7 clear, and a page
// ends at a 0xFF byte or at what does not fit. on_header(header) answers
// the size of the block's samples (0: none); on_sample(sample, time)
// answers 0 or an error that ends the walk.
template <class OnHeader, class OnSample>
int ascii_walk_log(const uint8_t *image, uint32_t pages, uint32_t page_size, uint32_t first,
                   uint32_t header_size, OnHeader on_header, OnSample on_sample) {
    uint32_t time = 0, interval = 0, index = 0, size = 0;
    bool header = false;
    for (uint32_t n = 0; n < pages; ++n) {
        const uint8_t *page = image + static_cast<size_t>((first + n) % pages) * page_size;
        if (page[0] == 0xFF) continue;
        uint32_t pos = 1;
        while (pos < page_size) {
            const uint8_t b = page[pos];
            if (b == 0xFF) break;
            if (b & 0x80) {
                if (pos + header_size > page_size) break;
                size = on_header(page + pos);
                time = conv_get_u32_be(page + pos + header_size - 6) + ASCII_EPOCH_2000;
                interval = conv_get_u16_be(page + pos + header_size - 2);
                index = 0;
                header = true;
                pos += header_size;
                continue;
            }
            if (!header || size == 0 || pos + size > page_size) break;
            int rc = on_sample(page + pos, time + interval * index++);
            if (rc != 0) return rc;
            pos += size;
        }
    }
    return 0;
}

// A member's cached answer: served while valid and younger than life
// seconds (life 0: never served), else read(&value) and kept with its time.
template <class T, class Read>
int ascii_cached(uint8_t *valid, uint64_t *since, T *cache, uint64_t life, T *out, Read read) {
    if (ascii_fresh(*valid, *since, life)) {
        *out = *cache;
        return 0;
    }
    T value{};
    int rc = read(&value);
    if (rc != 0) return rc;
    *cache = value;
    *valid = 1;
    *since = sys_uptime_seconds();
    *out = value;
    return 0;
}

// The log settings of the members that keep them in the fields
// log_settings_valid, log_settings_time, log_settings and boundary of their
// context (TQ241, TQ231): from the cache while younger than life seconds.
template <class C>
int ascii_cached_log_settings(C *c, uint64_t life, uint32_t echo_pause_ms, tq241_log_settings_t *out) {
    return ascii_cached(&c->log_settings_valid, &c->log_settings_time, &c->log_settings, life, out,
                        [&](tq241_log_settings_t *s) {
                            return ascii_read_log_settings8(&c->base, &c->boundary, echo_pause_ms, s);
                        });
}

// Appends a copy of entry to an owning list of decoded log entries; 8
// without memory. A list that holds cap entries takes no more (0: no cap).
template <typename T>
int ascii_list_add(list_t *list, const T &entry, size_t cap = 0) {
    if (cap != 0 && list_count(list) >= cap) return 0;
    auto *copy = static_cast<T *>(malloc(sizeof(T)));
    if (copy == nullptr) return ERR_NOT_ENOUGH_MEMORY;
    *copy = entry;
    if (list_append(list, copy) == nullptr) {
        free(copy);
        return ERR_NOT_ENOUGH_MEMORY;
    }
    return 0;
}

// A handler that answers the record that read fills.
template <class C, class T, int (*read)(C *, T *)>
inline constexpr auto ascii_h_get = proto_h_out<C, T, read>;

// The log read-out of the members with the 64 KiB memory in text pages:
// the alarm record, the pages, then the member's decoding.
template <class C, class Log, int (*read_alarms)(C *, decltype(Log::alarms) *),
          void (*decode)(const uint8_t *, Log *), uint32_t (*echo_pause_ms)()>
int ascii_h_text_log(void *context, void *, void *output) {
    auto *base = static_cast<ascii_comm_t *>(context);
    auto *out = static_cast<Log *>(output);
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    int rc = read_alarms(static_cast<C *>(context), &out->alarms);
    if (rc != 0) return rc;
    std::vector<uint8_t> image(ASCII_TEXT_PAGES * ASCII_TEXT_PAGE_SIZE, 0xFF);
    if ((rc = ascii_read_text_pages(base, image.data(), echo_pause_ms())) != 0) return rc;
    decode(image.data(), out);
    return 0;
}

// Handlers of those members that change the log settings and drop their cache.
template <class C>
int ascii_h_set_log_settings(void *context, void *input, void *) {
    auto *base = static_cast<ascii_comm_t *>(context);
    auto *in = static_cast<const tq241_log_settings_t *>(input);
    if (in == nullptr) return ERR_INVALID_PARAMETER;
    int rc = ascii_write_log_settings8(base, in);
    static_cast<C *>(context)->log_settings_valid = 0;
    return rc;
}

// The log settings of 16 characters with channel ch logged at bit ch.
template <class C, class S, uint32_t channels>
int ascii_h_set_log_settings16(void *context, void *input, void *) {
    auto *base = static_cast<ascii_comm_t *>(context);
    auto *in = static_cast<const S *>(input);
    if (in == nullptr) return ERR_INVALID_PARAMETER;
    uint32_t logged = 0;
    for (uint32_t ch = 0; ch < channels; ++ch)
        if (in->logged[ch]) logged |= 1u << ch;
    int rc = ascii_write_log_settings16(base, in, logged);
    static_cast<C *>(context)->log_settings_valid = 0;
    return rc;
}

template <class C, uint32_t timeout_ms = 25000>
int ascii_h_clear_memory(void *context, void *, void *) {
    auto *base = static_cast<ascii_comm_t *>(context);
    int rc = ascii_ask_plain(base, "MZ", timeout_ms);
    static_cast<C *>(context)->log_settings_valid = 0;
    return rc;
}

// Handlers that every member that has the command runs alike, over the
// member's context.
int ascii_h_reset_statistics(void *context, void *input, void *output);  // "TZ"
int ascii_h_memory_test(void *context, void *input, void *output);       // "MT": 'P' or 0x20000004
int ascii_h_clock_correction(void *context, void *input, void *output);  // "CR": out int16_t
int ascii_h_serial(void *context, void *input, void *output);            // "SR": out uint16_t
int ascii_h_date(void *context, void *input, void *output);              // "DR": out tq241_date_t
int ascii_h_get_turn_off(void *context, void *input, void *output);      // out tq241_turn_off_t
int ascii_h_set_turn_off(void *context, void *input, void *output);      // in tq241_turn_off_t
int ascii_h_get_calibration(void *context, void *input, void *output);   // "M0": out 64 bytes
// A handler that clears the member's caches and talks to no device.
int ascii_h_clear_caches(void *context, void *input, void *output);
int ascii_h_set_time(void *context, void *input, void *output);      // in tq241_clock_t, daylight digit
int ascii_h_set_defaults(void *context, void *input, void *output);  // "DF", then every cache dropped
int ascii_h_get_display(void *context, void *input, void *output);   // "ER": out tq246_display_t
int ascii_h_set_display(void *context, void *input, void *output);   // "EW": in tq246_display_t
// "BI": the Bluetooth module's text, with the panel's serial number.
int ascii_get_bluetooth_service(ascii_comm_t *c, void *output, uint16_t serial);

// The line set-up of the members that can serve as a panel: in panel mode
// the low line settings with RTS cleared, else the family's.
int ascii_line_setup_panel(ascii_comm_t *c, bool full);
