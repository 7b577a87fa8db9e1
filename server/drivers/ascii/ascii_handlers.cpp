// Steps and handlers shared by the command sets of the ASCII family.
#include "server/drivers/ascii/ascii_handlers.h"

#include <cstring>
#include <ctime>

#include "common/conv.h"
#include "common/err.h"
#include "common/sys.h"

namespace {


// Probes of one memory search: a consistent memory needs at most 10.
constexpr uint32_t kSearchProbes = 64;

// "MN": whether the page holds data. 13 after five wrong answers.
int probe_page(ascii_comm_t *c, uint32_t page, uint32_t echo_pause_ms, bool *empty) {
    // The five-character answer is the page echoed in two hex digits, two digits of page data and
    // a closing 'P'. Both kinds of wrong answer share the counter k, but only a wrong echo waits
    // before the next try. A failure of the exchange itself is returned at once.
    for (uint32_t k = 1;; ++k) {
        ascii_data_t d;
        ascii_put_hex(d, page, 2);
        int rc = ascii_ask(c, "MN", d, 2, 5);
        if (rc != 0) return rc;
        if (ascii_hex(d, 2) != page) {
            if (k >= ASCII_PAGE_TRIES) return ERR_INVALID_DATA;
            if (proto_pause(c->channel, echo_pause_ms) != 0) return ERR_CLOSED;
            continue;
        }
        if (d[4] != 'P') {
            if (k >= ASCII_PAGE_TRIES) return ERR_INVALID_DATA;
            continue;
        }
        *empty = ascii_hex(d + 2, 2) == 0xFF;
        return 0;
    }
}

// A probe that fails with 13 is made again on the same page, a bounded
// number of times.
int probe_again(ascii_comm_t *c, uint32_t page, uint32_t echo_pause_ms, bool *empty) {
    // Starting from ERR_INVALID_DATA lets the loop run its first round. With five rounds of up to
    // five tries each, one page can cost 25 queries before the error is passed on; any other
    // result ends the loop at once.
    int rc = ERR_INVALID_DATA;
    for (uint32_t k = 0; k < ASCII_PAGE_TRIES && rc == ERR_INVALID_DATA; ++k)
        rc = probe_page(c, page, echo_pause_ms, empty);
    return rc;
}

// Scales 256 pages to 1000 and rounds down: 1 page gives 3, 128 pages give 500, 256 pages give
// 1000.
uint16_t fill_of(uint32_t pages) { return static_cast<uint16_t>((pages * 1000) >> 8); }

// Last non-empty page and the fill in 0.1 %. 0, or 13 when the probes keep
// failing; another failure ends the search with what was found.
int memory_fill(ascii_comm_t *c, uint16_t *boundary, uint32_t echo_pause_ms, uint16_t *fill) {
    // A boundary above 255, such as the 0xFFFF stored after a broken-off search, counts as unknown
    // and starts from page 0.
    uint32_t b = *boundary > 255 ? 0 : *boundary;
    bool empty = false;
    int rc;
    *fill = 0xFFFF;
    // ERR_INVALID_DATA goes to the caller and leaves *boundary as it was. Other codes turn into
    // success: *fill keeps its latest estimate, or 0xFFFF if there was none yet, and the 0xFFFF
    // boundary makes the next call start afresh.
    auto failed = [&](int code) {
        if (code == ERR_INVALID_DATA) return code;
        *boundary = 0xFFFF;
        return 0;
    };
    auto probe = [&](uint32_t page) { return probe_again(c, page, echo_pause_ms, &empty); };
    // Shortcut for a memory that has not changed much: if the remembered page b still holds data
    // and b + 1 is empty, two probes settle it. For b = 99 the fill is fill_of(100) = 390. In the
    // other cases the search below covers the whole range again, not just the neighbourhood of b.
    if (b >= 1 && b <= 254) {
        if ((rc = probe(b)) != 0) return failed(rc);
        if (!empty) {
            if ((rc = probe(b + 1)) != 0) return failed(rc);
            if (empty) {
                *fill = fill_of(b + 1);
                return 0;
            }
        }
    } else {
        // Here b is 0 or 255. Page 0 is probed only for b = 0, where an empty page 0 means an
        // empty memory; for b = 255 the last page is asked first, since it most directly confirms
        // a full one.
        if (b == 0) {
            if ((rc = probe(0)) != 0) return failed(rc);
            if (empty) {
                *boundary = 0;
                *fill = 0;
                return 0;
            }
        }
        if ((rc = probe(255)) != 0) return failed(rc);
        if (!empty) {
            *boundary = 255;
            *fill = 1000;
            return 0;
        }
    }
    // Binary search that relies on the used pages being contiguous from page 0. *fill is updated
    // after each probe, so a search that breaks off still leaves an estimate.
    int32_t low = 0, high = 255, m = 127;
    for (uint32_t probes = 0; probes < kSearchProbes; ++probes) {
        if ((rc = probe(static_cast<uint32_t>(m))) != 0) return failed(rc);
        if (!empty) {
            low = m + 1;
            *fill = fill_of(static_cast<uint32_t>(m + 1));
            if (m == 255) {
                *boundary = 255;
                *fill = 1000;
                return 0;
            }
        } else {
            high = m - 1;
            *fill = fill_of(static_cast<uint32_t>(m));
            if (m == 0) {
                *boundary = 0;
                *fill = 0;
                return 0;
            }
        }
        // The search may end only on a page that holds data. If the last probe was empty, m lies
        // above high, and the midpoint below falls on high, which is probed once more. With page 2
        // as the last used one the probes are 127, 63, 31, 15, 7, 3, 1, 2; then low = 3, high = 2
        // and m = 2 give boundary 2 and fill 11.
        if (low > high && m <= high) {
            *boundary = static_cast<uint16_t>(m);
            return 0;
        }
        m = (low + high) >> 1;
    }
    // Pages that change under the search: give up rather than probe forever.
    return ERR_INVALID_DATA;
}

// "MR" of one page into image; 0 also when the page is skipped.
int read_text_page(ascii_comm_t *c, uint32_t page, uint32_t echo_pause_ms, uint8_t *image, bool *empty) {
    *empty = false;
    // The answer has 515 characters: two digits of page echo, 512 digits of data and a closing
    // 'P'. When the tries run out, a wrong echo is an error that ends the whole reading, while a
    // missing 'P' gives up just this page.
    for (uint32_t k = 1;; ++k) {
        ascii_data_t d;
        ascii_put_hex(d, page, 2);
        int rc = ascii_ask(c, "MR", d, 2, 3 + 2 * ASCII_TEXT_PAGE_SIZE, 0, true);
        if (rc != 0) return rc;
        if (ascii_hex(d, 2) != page) {
            if (k >= ASCII_PAGE_TRIES) return ERR_INVALID_DATA;
            if (proto_pause(c->channel, echo_pause_ms) != 0) return ERR_CLOSED;
            continue;
        }
        if (d[2 + 2 * ASCII_TEXT_PAGE_SIZE] != 'P') {
            if (k >= ASCII_PAGE_TRIES) return 0;  // skipped: stays 0xFF
            continue;
        }
        uint8_t bytes[ASCII_TEXT_PAGE_SIZE];
        for (uint32_t i = 0; i < ASCII_TEXT_PAGE_SIZE; ++i) bytes[i] = ascii_hex2(d + 2 + 2 * i);
        // The first byte alone decides that a page is empty. Nothing is copied then, so the image
        // keeps the 0xFF fill the caller gave it.
        if (bytes[0] == 0xFF) {
            *empty = true;
            return 0;
        }
        memcpy(image + page * ASCII_TEXT_PAGE_SIZE, bytes, ASCII_TEXT_PAGE_SIZE);
        return 0;
    }
}

}  // namespace

// The buffer data serves both directions: it holds the request digits on entry and the answer
// afterwards, so callers that retry must write the request again. Passing answer_length twice
// leaves the query a single accepted length.
int ascii_ask(ascii_comm_t *c, const char *command, char *data, uint32_t request_length,
              uint32_t answer_length, uint32_t timeout_ms, bool crc16) {
    return ascii_comm_query(c, command, data, request_length, answer_length, answer_length,
                            timeout_ms == 0 ? c->timeout_ms : timeout_ms, crc16);
}

int ascii_ask_plain(ascii_comm_t *c, const char *command, uint32_t timeout_ms) {
    ascii_data_t d;
    return ascii_ask(c, command, d, 0, 0, timeout_ms);
}

// The 16 bits are read as two's complement: "FFFF" is -1 and "8000" is -32768.
int16_t ascii_s16(const char *text) { return static_cast<int16_t>(conv_nbits_to_int(ascii_hex(text, 4), 16)); }

void ascii_put_s16(char *out, int32_t v) { ascii_put_hex(out, conv_int_to_nbits(v, 16), 4); }

uint8_t ascii_hex2(const char *text) { return static_cast<uint8_t>(ascii_hex(text, 2)); }

uint16_t ascii_hex4(const char *text) { return static_cast<uint16_t>(ascii_hex(text, 4)); }

// Since a wrong character silently becomes 0, a caller that must tell noise from a number has to
// check the characters first, as ascii_read_generation does.
uint32_t ascii_decimal2(const char *text) {
    auto digit = [](char ch) { return ch >= '0' && ch <= '9' ? static_cast<uint32_t>(ch - '0') : 0u; };
    return digit(text[0]) * 10 + digit(text[1]);
}

uint32_t ascii_now_seconds() {
    sys_time_t t{};
    sys_time_now(&t);
    return static_cast<uint32_t>(t.sec);
}

bool ascii_fresh(uint8_t valid, uint64_t since, uint64_t life) {
    // The age is taken from the uptime, so since must be an uptime reading too, not a clock time.
    // The limit is exclusive: with a life of 20, an age of 19 is fresh and 20 is not.
    return valid && sys_uptime_seconds() - since < life;
}

uint8_t ascii_accept_any(const void *input) {
    // A missing input counts as 0, the same as not asking for any firmware to be accepted.
    return input != nullptr ? *static_cast<const uint8_t *>(input) : 0;
}

int64_t ascii_clock_time(uint32_t time) {
    int64_t t = time;
    // The sum is made in 64 bits so that the added second cannot wrap.
    if (time == 0 || time == 0xFFFFFFFFu) t = static_cast<int64_t>(ascii_now_seconds()) + 1;
    // 0 doubles as the refusal, which ascii_set_time turns into ERR_INVALID_PARAMETER. The first
    // second of 2000 itself is still accepted.
    return t < ASCII_EPOCH_2000 ? 0 : t;
}

char ascii_dst_digit(int64_t t) {
    struct tm tm{};
    time_localtime(&tm, &t);
    // A negative tm_isdst means that the zone information is not available; it is treated as
    // standard time.
    return tm.tm_isdst > 0 ? '1' : '0';
}

int ascii_write_clock(ascii_comm_t *c, int64_t t, char digit) {
    ascii_data_t d;
    // t must not lie before ASCII_EPOCH_2000, or the cast would wrap to a huge time;
    // ascii_set_time checks this through ascii_clock_time. For example, 946684801 goes out as
    // "00000001".
    ascii_put_hex(d, static_cast<uint32_t>(t - ASCII_EPOCH_2000), 8);
    d[8] = digit;
    return ascii_ask(c, "TW", d, 9, 9);
}

int ascii_read_clock(ascii_comm_t *c, tq241_clock_t *out) {
    ascii_data_t d;
    int rc = ascii_ask(c, "TR", d, 0, 9);
    if (rc != 0) return rc;
    out->time = ascii_hex(d, 8) + ASCII_EPOCH_2000;
    // Computer minus device: positive when the device is behind. The computer's time is taken
    // after the answer has arrived, so the time of the exchange is part of the difference.
    out->difference = static_cast<int32_t>(static_cast<int64_t>(ascii_now_seconds()) - out->time);
    // Stored as the value 0 to 15 of the hex digit, whereas ascii_write_clock takes the character
    // itself.
    out->digit = conv_hex_nibble(d[8]);
    return 0;
}

int ascii_read_date(ascii_comm_t *c, tq241_date_t *out) {
    ascii_data_t d;
    int rc = ascii_ask(c, "DR", d, 0, 4);
    if (rc != 0) return rc;
    // Both fields are hexadecimal, not decimal: "180C" is December 2024.
    out->year = static_cast<uint16_t>(2000 + ascii_hex2(d));
    out->month = ascii_hex2(d + 2);
    return 0;
}

int ascii_read_turn_off(ascii_comm_t *c, tq241_turn_off_t *out) {
    ascii_data_t d;
    int rc = ascii_ask(c, "OR", d, 0, 2);
    if (rc != 0) return rc;
    // One byte carries both fields: 0 means that the power-off is disabled, another value is the
    // delay in minutes.
    uint8_t v = ascii_hex2(d);
    out->enabled = v != 0;
    out->minutes = v;
    return 0;
}

int ascii_write_turn_off(ascii_comm_t *c, const tq241_turn_off_t *in) { return ascii_write_byte(c, "OW", in->minutes); }

int ascii_write_byte(ascii_comm_t *c, const char *command, uint8_t value) {
    ascii_data_t d;
    ascii_put_hex(d, value, 2);
    return ascii_ask(c, command, d, 2, 2);
}

// The answer of 2 * size digits has to fit in ascii_data_t, which limits size. The target bytes
// stay untouched when the query fails.
int ascii_read_block(ascii_comm_t *c, const char *command, uint8_t *bytes, uint32_t size) {
    ascii_data_t d;
    int rc = ascii_ask(c, command, d, 0, 2 * size);
    if (rc != 0) return rc;
    for (uint32_t i = 0; i < size; ++i) bytes[i] = ascii_hex2(d + 2 * i);
    return 0;
}

int ascii_read_generation(ascii_comm_t *c, uint8_t *generation) {
    ascii_data_t d;
    int rc = ascii_ask(c, "VS", d, 0, 2);
    if (rc != 0) return rc;
    // This check must come before the conversion, because ascii_decimal2 would read "?2" as a
    // valid 2.
    if (d[0] < '0' || d[0] > '9' || d[1] < '0' || d[1] > '9') return ERR_INVALID_DATA;
    *generation = static_cast<uint8_t>(ascii_decimal2(d));
    return 0;
}

int ascii_write_word(ascii_comm_t *c, const char *command, uint32_t value) {
    ascii_data_t d;
    ascii_put_hex(d, value, 4);
    return ascii_ask(c, command, d, 4, 4);
}

// The digit 0 is the zero character, not '0': passing '0' writes a fixed zero, passing 0 derives
// the digit from the time being set.
int ascii_set_time(ascii_comm_t *c, const tq241_clock_t *in, char digit) {
    const int64_t t = ascii_clock_time(in->time);
    if (t == 0) return ERR_INVALID_PARAMETER;
    return ascii_write_clock(c, t, digit != 0 ? digit : ascii_dst_digit(t));
}

int ascii_write_clock_mode(ascii_comm_t *c, const uint8_t *digit) {
    // One digit goes on the wire.
    if (digit == nullptr || *digit > 9) return ERR_INVALID_PARAMETER;
    // "TW" carries the time and the digit together, so changing the digit means writing a time as
    // well. The device's own time is read and sent back, which keeps its offset from the
    // computer's clock instead of correcting it.
    tq241_clock_t now{};
    int rc = ascii_read_clock(c, &now);
    if (rc != 0) return rc;
    return ascii_write_clock(c, static_cast<int64_t>(now.time) + 1, static_cast<char>('0' + *digit));
}

int ascii_write_date(ascii_comm_t *c, uint32_t year, uint32_t month) {
    ascii_data_t d;
    // The year is sent as one hex byte and wraps after 2255; 2024 becomes "18", and month 12
    // becomes "0C".
    ascii_put_hex(d, (year - 2000) & 0xFF, 2);
    ascii_put_hex(d + 2, month, 2);
    return ascii_ask(c, "DW", d, 4, 4);
}

// Two separate exchanges without a way back: if "CW" fails, the new serial number has already been
// written.
int ascii_write_serial_correction(ascii_comm_t *c, uint32_t serial, int32_t correction) {
    int rc = ascii_write_word(c, "SW", serial);
    if (rc != 0) return rc;
    ascii_data_t d;
    ascii_put_s16(d, correction);
    return ascii_ask(c, "CW", d, 4, 4);
}

int ascii_read_alarms8(ascii_comm_t *c, uint32_t n, ascii_alarms8_t *out) {
    // The limit is the length of the lower and upper arrays. It is tested before the query, so a
    // bad n causes no traffic.
    if (n > 16) return ERR_INVALID_PARAMETER;
    ascii_data_t d;
    int rc = ascii_ask(c, "A0", d, 0, 10 + 8 * n);
    if (rc != 0) return rc;
    *out = {};
    out->active = ascii_hex2(d) & 1;
    out->flags1 = ascii_hex4(d + 2);
    out->flags2 = ascii_hex4(d + 6);
    // Each channel takes eight digits after the ten of the header. With n = 4 the answer has 42
    // characters, and channel 1 has its lower limit at 18 and its upper at 22. Channels from n on
    // stay zero from the clearing above.
    for (uint32_t j = 0; j < n; ++j) {
        out->lower[j] = ascii_hex4(d + 10 + 8 * j);
        out->upper[j] = ascii_hex4(d + 14 + 8 * j);
    }
    return 0;
}

// The block goes out in reverse: with 64 bytes, address 0 receives bytes[63]. Each byte is its own
// exchange, so a failure part-way leaves the lower addresses already changed. The address has two
// digits, which allows at most 256 bytes.
int ascii_write_block(ascii_comm_t *c, const char *command, const uint8_t *bytes, uint32_t size) {
    for (uint32_t i = 0; i < size; ++i) {
        ascii_data_t d;
        ascii_put_hex(d, i, 2);
        ascii_put_hex(d + 2, bytes[size - 1 - i], 2);
        int rc = ascii_ask(c, command, d, 4, 4);
        if (rc != 0) return rc;
        ascii_comm_progress(c, i, size);
    }
    return 0;
}

int ascii_read_log_settings8(ascii_comm_t *c, uint16_t *boundary, uint32_t echo_pause_ms,
                             tq241_log_settings_t *out) {
    uint16_t fill = 0xFFFF;
    // The eight-character answer has no fill level, so it is searched first, which can take many
    // exchanges. A search broken off by a communication failure still returns 0 here, and
    // memory_fill is then reported as 0xFFFF or as the last estimate.
    int rc = memory_fill(c, boundary, echo_pause_ms, &fill);
    if (rc != 0) return rc;
    ascii_data_t d;
    if ((rc = ascii_ask(c, "IR", d, 0, 8)) != 0) return rc;
    tq241_log_settings_t s{};
    s.interval = ascii_hex4(d);
    s.group = ascii_hex2(d + 4);
    // The flags sit in two hex digits: bit 0 of the last is logging, bit 1 overwrite, and bit 3 of
    // the one before it sound. "83" has all three set.
    uint8_t bits = conv_hex_nibble(d[7]);
    s.logging_on = bits & 1;
    s.overwrite = (bits >> 1) & 1;
    s.sound = (conv_hex_nibble(d[6]) >> 3) & 1;
    s.memory_fill = fill;
    *out = s;
    return 0;
}

int ascii_write_log_settings8(ascii_comm_t *c, const tq241_log_settings_t *in) {
    ascii_data_t d;
    ascii_put_hex(d, in->interval, 4);
    ascii_put_hex(d + 4, in->group, 2);
    // The character '0' is 0x30 with an empty low nibble, so flags can be OR-ed in and the result
    // stays a digit: logging and overwrite give '3', sound gives '8'.
    d[6] = '0';
    d[7] = '0';
    if (in->logging_on) d[7] |= 1;
    if (in->overwrite) d[7] |= 2;
    if (in->sound) d[6] |= 8;
    return ascii_ask(c, "IW", d, 8, 8);
}

uint64_t ascii_log_settings_life(uint16_t interval) { return interval >= 30 ? 60 : 20; }

// The image must hold ASCII_TEXT_PAGES pages and be filled with 0xFF beforehand, since both the
// detection of skipped pages and the unread remainder depend on it.
int ascii_read_text_pages(ascii_comm_t *c, uint8_t *image, uint32_t echo_pause_ms, bool skip_keeps_run) {
    uint32_t empty_run = 0;
    for (uint32_t page = 0; page < ASCII_TEXT_PAGES; ++page) {
        // A nonzero answer from the progress call stops the reading and becomes the result.
        int answer = ascii_comm_progress(c, page, ASCII_TEXT_PAGES);
        if (answer != 0) return answer;
        bool empty = false;
        int rc = read_text_page(c, page, echo_pause_ms, image, &empty);
        if (rc != 0) return rc;
        // A page that was copied never begins with 0xFF, so a page that is not empty but still
        // shows the fill value must have been given up.
        const bool skipped = !empty && image[page * ASCII_TEXT_PAGE_SIZE] == 0xFF;
        // For the sequence empty, empty, skipped, empty, the run reaches 3 and ends the reading if
        // skip_keeps_run is set; otherwise the skipped page resets it and the last page counts as
        // 1.
        if (empty)
            ++empty_run;
        else if (!(skipped && skip_keeps_run))
            empty_run = 0;
        if (empty_run == 3) break;
    }
    return 0;
}

int ascii_read_binary_pages(ascii_comm_t *c, const ascii_binary_memory_t &m, uint32_t echo_pause_ms, uint8_t *image) {
    uint32_t empty_run = 0, wrong = 0;
    // The loop header does not advance page, because a retry stays on the same page and a jump
    // moves on by more than one.
    for (uint32_t page = 0; page < m.pages;) {
        int answer = ascii_comm_progress(c, page, m.pages);
        if (answer != 0) return answer;
        ascii_data_t d;
        ascii_put_hex(d, page, 4);
        // Two lengths are accepted, one for a page with data and one for an empty page. The buffer
        // is overwritten by the answer, which is why the page number is written anew in each
        // round.
        int rc = ascii_comm_query(c, "MR", d, 4, ASCII_BINARY_FULL, ASCII_BINARY_EMPTY, c->timeout_ms, true);
        if (rc != 0) return rc;
        // The answer is binary, and plain char may be signed; without the unsigned view, bytes
        // from 0x80 up would spoil the page number.
        const auto *bytes = reinterpret_cast<const uint8_t *>(d);
        if ((static_cast<uint32_t>(bytes[0]) << 8 | bytes[1]) != page) {
            if (++wrong >= m.tries) return ERR_INVALID_DATA;
            if (proto_pause(c->channel, echo_pause_ms) != 0) return ERR_CLOSED;
            continue;
        }
        // Only wrong echoes in a row count, so a correct one starts the count again.
        wrong = 0;
        // The framing ends an answer at 3 bytes when the third is 0xFF.
        if (bytes[2] == 0xFF) {
            if (++empty_run >= m.empty_end) break;
            // Setting the low bits moves to the last page of the group, and the increment below
            // enters the next group; this needs group_pages to be a power of two. With groups of
            // 64, page 70 becomes 127 and then 128. The run is not reset by a jump: without
            // jump_once each further empty page skips another group, with it the pages are stepped
            // singly again.
            if (m.jump_once ? empty_run == m.empty_jump : empty_run >= m.empty_jump) page |= m.group_pages - 1;
            ++page;
            continue;
        }
        // The first two bytes are the echoed page number, so the data begins at the third.
        memcpy(image + static_cast<size_t>(page) * m.page_size, bytes + 2, m.page_size);
        empty_run = 0;
        ++page;
    }
    return 0;
}

int ascii_h_reset_statistics(void *context, void *, void *) {
    // The header's templates cast this same pointer to the member's own context type, so the
    // ascii_comm_t has to lie at the start of each member's context.
    auto *c = static_cast<ascii_comm_t *>(context);
    return ascii_ask_plain(c, "TZ");
}

int ascii_h_memory_test(void *context, void *, void *) {
    auto *c = static_cast<ascii_comm_t *>(context);
    ascii_data_t d;
    // The test gets 200 seconds for its one result character instead of the normal timeout.
    int rc = ascii_ask(c, "MT", d, 0, 1, 200000);
    if (rc != 0) return rc;
    return d[0] == 'P' ? 0 : ERR_UNKNOWN;
}

int ascii_h_clock_correction(void *context, void *, void *output) {
    auto *c = static_cast<ascii_comm_t *>(context);
    auto *out = static_cast<int16_t *>(output);
    // As in the other handlers with an output, a missing buffer is refused before anything is
    // sent, and the output is written only after a successful query.
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    ascii_data_t d;
    int rc = ascii_ask(c, "CR", d, 0, 4);
    if (rc == 0) *out = ascii_s16(d);
    return rc;
}

int ascii_h_serial(void *context, void *, void *output) {
    auto *c = static_cast<ascii_comm_t *>(context);
    auto *out = static_cast<uint16_t *>(output);
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    ascii_data_t d;
    int rc = ascii_ask(c, "SR", d, 0, 4);
    if (rc == 0) *out = ascii_hex4(d);
    return rc;
}

int ascii_h_date(void *context, void *, void *output) {
    auto *c = static_cast<ascii_comm_t *>(context);
    auto *out = static_cast<tq241_date_t *>(output);
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    return ascii_read_date(c, out);
}

int ascii_h_get_turn_off(void *context, void *, void *output) {
    auto *c = static_cast<ascii_comm_t *>(context);
    auto *out = static_cast<tq241_turn_off_t *>(output);
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    return ascii_read_turn_off(c, out);
}

int ascii_h_set_turn_off(void *context, void *input, void *) {
    auto *c = static_cast<ascii_comm_t *>(context);
    auto *in = static_cast<const tq241_turn_off_t *>(input);
    if (in == nullptr) return ERR_INVALID_PARAMETER;
    return ascii_write_turn_off(c, in);
}

int ascii_h_get_calibration(void *context, void *, void *output) {
    auto *c = static_cast<ascii_comm_t *>(context);
    auto *out = static_cast<tq241_calibration_t *>(output);
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    // The size of the record's field sets the expected answer length, two digits a byte, so
    // resizing the field changes what is accepted from the device.
    return ascii_read_block(c, "M0", out->bytes, sizeof out->bytes);
}

int ascii_h_clear_caches(void *context, void *, void *) {
    auto *c = static_cast<ascii_comm_t *>(context);
    c->member->clear_caches(c);
    return 0;
}

int ascii_h_set_time(void *context, void *input, void *) {
    auto *c = static_cast<ascii_comm_t *>(context);
    auto *in = static_cast<const tq241_clock_t *>(input);
    if (in == nullptr) return ERR_INVALID_PARAMETER;
    return ascii_set_time(c, in, 0);
}

int ascii_h_set_defaults(void *context, void *, void *) {
    auto *c = static_cast<ascii_comm_t *>(context);
    int rc = ascii_ask_plain(c, "DF");
    // The caches are dropped only once the device has answered the command; after a failure the
    // earlier cached answers stay in use.
    if (rc == 0) c->member->clear_caches(c);
    return rc;
}

int ascii_h_get_display(void *context, void *, void *output) {
    auto *c = static_cast<ascii_comm_t *>(context);
    auto *out = static_cast<tq246_display_t *>(output);
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    ascii_data_t d;
    int rc = ascii_ask(c, "ER", d, 0, 60);
    if (rc != 0) return rc;
    // The 30 codes arrive row by row, three to a row: i = 7 is read from d + 14 into codes[2][1].
    // ascii_h_set_display uses the same order, so a record that was read can be written back.
    for (int i = 0; i < 30; ++i) out->codes[i / 3][i % 3] = ascii_hex2(d + 2 * i);
    return 0;
}

int ascii_h_set_display(void *context, void *input, void *) {
    auto *c = static_cast<ascii_comm_t *>(context);
    auto *in = static_cast<const tq246_display_t *>(input);
    if (in == nullptr) return ERR_INVALID_PARAMETER;
    ascii_data_t d;
    for (int i = 0; i < 30; ++i) ascii_put_hex(d + 2 * i, in->codes[i / 3][i % 3], 2);
    return ascii_ask(c, "EW", d, 60, 60);
}

// The serial number comes from the caller and not from the answer; the text is copied to the full
// size of its field, without adding a terminator.
int ascii_get_bluetooth_service(ascii_comm_t *c, void *output, uint16_t serial) {
    auto *out = static_cast<tq246_service_bluetooth_t *>(output);
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    ascii_data_t d;
    int rc = ascii_ask(c, "BI", d, 0, 121);
    if (rc != 0) return rc;
    *out = {};
    memcpy(out->text, d, sizeof out->text);
    out->serial = serial;
    return 0;
}

// In panel mode full has no effect. The order matters there: the settings are applied first, the
// line gets line_step_ms to settle, and RTS is cleared last. A failure to apply the settings
// returns before RTS is touched.
int ascii_line_setup_panel(ascii_comm_t *c, bool full) {
    if (!c->panel_mode) return ascii_comm_line_setup(c, full);
    // As a panel the device talks at the low line settings with RTS cleared.
    comm_serial_settings_t line = c->member->line_low;
    int rc = comm_control(c->channel, COMM_CONTROL_SET_SETTINGS, 0, &line);
    if (rc != 0) return rc;
    proto_pause(c->channel, ascii_timing().line_step_ms);
    return comm_control(c->channel, COMM_CONTROL_RTS_OFF, 0, nullptr);
}
