// The entries of a log: texts, record series, episodes, histograms, copies.
#include "qvxcwin/logdata/qdm.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "common/cstr.h"
#include "common/err.h"
#include "qvxcwin/logdata/qdm_scan.h"

namespace {

// Records are read and written this many at a time.
constexpr uint32_t kChunk = 8192;

// Low byte first, put together byte by byte, so p needs no alignment and the host's byte order
// does not matter: 78 56 34 12 gives 0x12345678. Each byte is widened before its shift, which
// keeps the top one out of a signed int's sign bit.
uint32_t get32(const uint8_t *p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// The inverse of get32, with the same byte order.
void put32(uint8_t *p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// A null or empty name is refused; one of exactly QDM_NAME_MAX bytes still passes.
bool name_ok(const char *name) {
    return name != nullptr && name[0] != '\0' && std::strlen(name) <= QDM_NAME_MAX;
}

// Value bytes of a record entry: its element less the time.
int value_width(const qdb_entry_t *e) {
    // -1 marks an element too small to hold the time; callers test for a negative width before
    // they use it.
    return e->elem_size >= 4 ? static_cast<int>(e->elem_size - 4) : -1;
}

// Writes 4 + width bytes for widths up to 4 and drops the value's higher bytes: 0x1234 at width 2
// becomes 34 12 after the time.
void encode_cell(const qdm_cell_t &cell, int width, uint8_t *raw) {
    put32(raw, cell.time);
    for (int i = 0; i < width && i < 4; i++) raw[4 + i] = static_cast<uint8_t>(cell.value >> (8 * i));
}

// Bytes beyond the width read as zero and no sign is extended: a stored FF at width 1 gives
// 0x000000FF, so a signed channel's reader must interpret the value by its type.
void decode_cell(const uint8_t *raw, int width, qdm_cell_t *cell) {
    cell->time = get32(raw);
    uint32_t v = 0;
    for (int i = 0; i < width && i < 4; i++) v |= uint32_t{raw[4 + i]} << (8 * i);
    cell->value = v;
}

// Stores an entry's changed directory fields: a write of no bytes writes
// the entry itself.
int store_entry(qdb_t *db, qdb_entry_t *e) { return qdb_write(db, e, 0, 0, nullptr); }

// Reads elements [first, first + count) of an entry, a chunk at a time,
// handing each chunk's raw bytes to fn(raw, n). fn returns 0 to go on.
template <class Fn>
int for_each_chunk(qdb_t *db, const qdb_entry_t *e, uint32_t first, uint32_t count, Fn fn) {
    if (e->elem_size == 0) return ERR_INVALID_PARAMETER;
    // The sum is taken in 64 bits, so a large first plus count cannot wrap round and pass the
    // test.
    if (uint64_t{first} + count > e->count) return ERR_INVALID_PARAMETER;
    std::vector<uint8_t> buf;
    try {
        // The first chunk is the largest, so this one buffer serves the whole loop: 10000 elements
        // go as 8192 and then 1808.
        buf.resize(static_cast<size_t>(std::min(count, kChunk)) * e->elem_size);
    } catch (const std::bad_alloc &) {
        return ERR_NOT_ENOUGH_MEMORY;
    }
    while (count > 0) {
        uint32_t n = std::min(count, kChunk);
        int rc = qdb_read(db, e, first * e->elem_size, n * e->elem_size, buf.data());
        if (rc == 0) rc = fn(buf.data(), n);
        // Chunks handed over before an error stay handled; nothing is undone.
        if (rc != 0) return rc;
        first += n;
        count -= n;
    }
    return 0;
}

// Copies the elements of a type-2, 3 or 5 entry whose time (at byte 0 of
// the element) lies in the range.
int copy_by_time(qdb_t *dst, qdb_t *src, const qdb_entry_t *e, int64_t from, int64_t to,
                 const char *dst_name) {
    const char *name = dst_name != nullptr ? dst_name : e->name;
    if (!name_ok(name) || e->elem_size < 4) return ERR_INVALID_PARAMETER;
    qdb_entry_t *out = nullptr;
    int rc = qdb_entry_open(dst, &out, e->type, name, e->text, e->user, e->elem_size);
    if (rc != 0) return rc;
    // The elements are copied as raw bytes, so a destination entry with another element size
    // cannot take them.
    if (out->elem_size != e->elem_size) return ERR_INVALID_PARAMETER;
    const uint32_t size = e->elem_size;
    return for_each_chunk(src, e, 0, e->count, [&](uint8_t *raw, uint32_t n) {
        uint32_t kept = 0;
        for (uint32_t i = 0; i < n; i++) {
            int64_t t = qdm_time(get32(raw + i * size));
            // Both ends are inclusive, and -1 leaves an end open.
            if ((from != -1 && t < from) || (to != -1 && t > to)) continue;
            // Kept elements are packed to the front of the chunk, so that one write takes them
            // all. If the second and third of four are in range, they move to places 0 and 1 and 2
            // * size bytes are written.
            if (kept != i) std::memmove(raw + kept * size, raw + i * size, size);
            kept++;
        }
        // out->size is read again for each chunk, so the kept elements go to the end of the
        // destination as it then stands.
        return kept == 0 ? 0 : qdb_write(dst, out, out->size, kept * size, raw);
    });
}

// Reads the time of the first or last stored record without searching, so it is the earliest or
// latest only if the records are stored in time order. An empty entry gives -1 and still counts as
// success.
int record_time(qdb_t *db, const qdb_entry_t *e, bool last, int64_t *out) {
    if (e->count == 0 || e->elem_size < 4) {
        *out = -1;
        return 0;
    }
    uint8_t raw[4];
    uint32_t index = last ? e->count - 1 : 0;
    int rc = qdb_read(db, e, index * e->elem_size, 4, raw);
    if (rc == 0) *out = qdm_time(get32(raw));
    return rc;
}

// With an entry, the answer is that entry's own, -1 when it is empty. Without one, all record
// entries are compared and empty ones skipped: last times of 500 and 800 give 800. If no entry has
// a record, the result is 0, not -1.
int extreme_time(qdb_t *db, const qdb_entry_t *entry, bool last, int64_t *out) {
    if (db == nullptr || out == nullptr) return ERR_INVALID_PARAMETER;
    if (entry != nullptr) return record_time(db, entry, last, out);
    int64_t result = 0;
    bool any = false;
    qdb_entry_t *cursor = qdb_entry_first(db);
    while (qdb_entry_t *e = qdb_entry_next(db, &cursor)) {
        if (e->type != QDM_RECORDS) continue;
        int64_t t = -1;
        int rc = record_time(db, e, last, &t);
        if (rc != 0) return rc;
        if (t == -1) continue;
        // The any flag lets the first time found replace the initial 0, which would otherwise win
        // every search for the earliest time.
        if (!any || (last ? t > result : t < result)) result = t;
        any = true;
    }
    *out = result;
    return 0;
}

}  // namespace

int qdm_text_write(qdb_t *db, const char *name, const char *text) {
    if (db == nullptr || !name_ok(name) || text == nullptr) return ERR_INVALID_PARAMETER;
    // The terminating zero is counted and stored with the text.
    size_t length = std::strlen(text) + 1;
    // Keeps the length within 32 bits before the cast below.
    if (length > UINT32_MAX / 2) return ERR_INVALID_PARAMETER;
    const uint32_t n = static_cast<uint32_t>(length);
    qdb_entry_t *e = nullptr;
    int rc = qdb_entry_open(db, &e, QDM_TEXT, name, nullptr, 0, n);
    if (rc != 0) return rc;
    if (n > e->elem_size) {
        // A longer text than the entry was made for: make it again at the new
        // size, so that readers get the whole text.
        rc = qdb_entry_clear(db, e);
        if (rc != 0) return rc;
        // qdm_text_read takes at most elem_size bytes, so the new size must be set or the longer
        // text would be cut. An entry made for "abc" holds 4 bytes; "abcdef" needs 7.
        e->elem_size = n;
    }
    // A shorter text overwrites just its own n bytes. Its terminating zero hides what is left of
    // the old one, since qdm_text_read stops there.
    return qdb_write(db, e, 0, n, text);
}

// The name and database are checked by qdm_text_write after the formatting; the formatted text is
// freed whether or not the write succeeds.
int qdm_text_printf(qdb_t *db, const char *name, const char *format, ...) {
    char *text = nullptr;
    va_list args;
    va_start(args, format);
    int n = cstr_vaformat(&text, format, args);
    va_end(args);
    if (n < 0) return ERR_NOT_ENOUGH_MEMORY;
    int rc = qdm_text_write(db, name, text);
    std::free(text);
    return rc;
}

int qdm_text_read(qdb_t *db, const qdb_entry_t *entry, std::string *text) {
    if (db == nullptr || entry == nullptr || text == nullptr) return ERR_INVALID_PARAMETER;
    // An element size of 0 sets no limit, so the entry's whole size is read.
    uint32_t n = entry->elem_size != 0 ? std::min(entry->elem_size, entry->size) : entry->size;
    try {
        std::string s(n, '\0');
        int rc = qdb_read(db, entry, 0, n, s.data());
        if (rc != 0) return rc;
        // The search for the zero is bounded by n, so a stored text without one is taken whole.
        // The caller's string is replaced after this, and a failed read leaves it unchanged.
        s.resize(strnlen(s.data(), n));
        *text = std::move(s);
    } catch (const std::bad_alloc &) {
        return ERR_NOT_ENOUGH_MEMORY;
    }
    return 0;
}

// Opens the entry by name on each call; the cache receives the entry but is not consulted. The
// element is the descriptor's value width plus 4 bytes of time, and writing at index count adds it
// at the end.
int qdm_record_append(qdb_t *db, qdb_entry_t **cache, const char *name, const char *descriptor,
                      const qdm_cell_t *cell, const void *text) {
    if (db == nullptr || !name_ok(name) || descriptor == nullptr || cell == nullptr) {
        return ERR_INVALID_PARAMETER;
    }
    int width = qdm_value_size(descriptor);
    if (width < 0 || std::strlen(descriptor) > QDM_NAME_MAX) return ERR_INVALID_PARAMETER;
    qdb_entry_t *e = nullptr;
    int rc = qdb_entry_open(db, &e, QDM_RECORDS, name, descriptor, 1, static_cast<uint32_t>(width) + 4);
    if (rc != 0) return rc;
    if (cache != nullptr) *cache = e;
    return qdm_record_write(db, e, e->count, cell, text);
}

// Opens a series without writing a record. One call formats the descriptor and gives the value
// width, so the stored text and the element size agree.
int qdm_record_create(qdb_t *db, qdb_entry_t **cache, const char *name, const qdm_descriptor_t *descriptor) {
    if (db == nullptr || !name_ok(name) || descriptor == nullptr) return ERR_INVALID_PARAMETER;
    std::string text;
    int width = 0;
    int rc = qdm_descriptor_format(&text, &width, descriptor);
    if (rc != 0) return rc;
    qdb_entry_t *e = nullptr;
    rc = qdb_entry_open(db, &e, QDM_RECORDS, name, text.c_str(), 1, static_cast<uint32_t>(width) + 4);
    if (rc == 0 && cache != nullptr) *cache = e;
    return rc;
}

// For values wider than 4 bytes, text must have room for the full width, without a terminator
// being added; a null text fetches the time alone.
int qdm_record_read(qdb_t *db, const qdb_entry_t *entry, uint32_t index, qdm_cell_t *cell, void *text) {
    if (db == nullptr || entry == nullptr || cell == nullptr) return ERR_INVALID_PARAMETER;
    int width = value_width(entry);
    if (width < 0 || index >= entry->count) return ERR_INVALID_PARAMETER;
    uint8_t raw[8] = {};
    const uint32_t at = index * entry->elem_size;
    // Time and value together take at most 8 bytes here, so the element fits in raw.
    if (width <= 4) {
        int rc = qdb_read(db, entry, at, entry->elem_size, raw);
        if (rc == 0) decode_cell(raw, width, cell);
        return rc;
    }
    // A text channel: the time into the cell, the bytes to the caller.
    int rc = qdb_read(db, entry, at, 4, raw);
    if (rc != 0) return rc;
    cell->time = get32(raw);
    cell->value = 0;
    return text != nullptr ? qdb_read(db, entry, at + 4, static_cast<uint32_t>(width), text) : 0;
}

int qdm_record_write(qdb_t *db, qdb_entry_t *entry, uint32_t index, const qdm_cell_t *cell, const void *text) {
    if (db == nullptr || entry == nullptr || cell == nullptr) return ERR_INVALID_PARAMETER;
    int width = value_width(entry);
    // An index equal to count is allowed and appends; a greater one would leave a gap.
    if (width < 0 || index > entry->count) return ERR_INVALID_PARAMETER;
    const uint32_t at = index * entry->elem_size;
    if (width <= 4) {
        uint8_t raw[8] = {};
        encode_cell(*cell, width, raw);
        return qdb_write(db, entry, at, entry->elem_size, raw);
    }
    try {
        std::vector<uint8_t> raw(entry->elem_size, 0);
        put32(raw.data(), cell->time);
        // Copies the full width, so the caller's text must be at least that long. With a null text
        // the value bytes stay zero.
        if (text != nullptr) std::memcpy(raw.data() + 4, text, static_cast<size_t>(width));
        return qdb_write(db, entry, at, entry->elem_size, raw.data());
    } catch (const std::bad_alloc &) {
        return ERR_NOT_ENOUGH_MEMORY;
    }
}

int qdm_record_read_cells(qdb_t *db, const qdb_entry_t *entry, uint32_t first, uint32_t count,
                          qdm_cell_t *cells) {
    if (cells == nullptr && count > 0) return ERR_INVALID_PARAMETER;
    // The pointer is captured by reference, so it moves on from run to run and the cells land one
    // after another.
    return qdm_scan_runs(db, entry, first, count, [&cells](const auto &run) {
        for (uint32_t i = 0; i < run.size(); i++) *cells++ = {run.time(i), run.value(i)};
        return 0;
    });
}

// Regroups the runs into buffers of the caller's size: 7 cells with room for 3 reach fn as 3, 3
// and 1. The buffer is reused after each call, so fn must take what it needs before it returns. A
// non-zero return from fn ends the scan.
int qdm_record_scan(qdb_t *db, const qdb_entry_t *entry, uint32_t first, uint32_t count, qdm_cell_t *buffer,
                    uint32_t buffer_cells, qdm_cells_fn fn, void *context) {
    if (buffer == nullptr || buffer_cells == 0 || fn == nullptr) return ERR_INVALID_PARAMETER;
    uint32_t held = 0;
    int rc = qdm_scan_runs(db, entry, first, count, [&](const auto &run) {
        for (uint32_t i = 0; i < run.size(); i++) {
            buffer[held++] = {run.time(i), run.value(i)};
            if (held < buffer_cells) continue;
            held = 0;
            if (int stop = fn(context, buffer, buffer_cells)) return stop;
        }
        return 0;
    });
    // The last, partly filled buffer is handed over only after a complete scan; after an error or
    // a stop, cells still held are dropped.
    if (rc == 0 && held > 0) rc = fn(context, buffer, held);
    return rc;
}

int qdm_record_append_cells(qdb_t *db, qdb_entry_t *entry, const qdm_cell_t *cells, size_t count) {
    if (db == nullptr || entry == nullptr || (cells == nullptr && count > 0)) return ERR_INVALID_PARAMETER;
    int width = value_width(entry);
    // A cell carries at most four value bytes, so text channels are refused.
    if (width < 0 || width > 4) return ERR_INVALID_PARAMETER;
    const uint32_t size = entry->elem_size;
    try {
        std::vector<uint8_t> raw(static_cast<size_t>(std::min<size_t>(count, kChunk)) * size, 0);
        while (count > 0) {
            uint32_t n = static_cast<uint32_t>(std::min<size_t>(count, kChunk));
            for (uint32_t i = 0; i < n; i++) encode_cell(cells[i], width, raw.data() + i * size);
            // Each chunk goes to the entry's current end: 20000 cells are written as 8192, 8192
            // and 3616. If a later write fails, the earlier chunks remain.
            int rc = qdb_write(db, entry, entry->size, n * size, raw.data());
            if (rc != 0) return rc;
            cells += n;
            count -= n;
        }
    } catch (const std::bad_alloc &) {
        return ERR_NOT_ENOUGH_MEMORY;
    }
    return 0;
}

// The start is at byte 0, the duration at 4 and the text from 8. The text is copied at its full
// size as stored, so it need not end in a zero.
void qdm_alarm_decode(const uint8_t *raw, qdm_alarm_t *alarm) {
    alarm->start = get32(raw);
    alarm->duration = get32(raw + 4);
    std::memcpy(alarm->text, raw + 8, QDM_ALARM_TEXT_SIZE);
}

void qdm_alarm_encode(const qdm_alarm_t *alarm, uint8_t *raw) {
    put32(raw, alarm->start);
    put32(raw + 4, alarm->duration);
    std::memcpy(raw + 8, alarm->text, QDM_ALARM_TEXT_SIZE);
}

// When the cache already holds an entry, name and soft are ignored, so a cache must be kept for
// one name, one kind and one database. An empty cache is filled at the first call.
int qdm_append_alarm(qdb_t *db, qdb_entry_t **cache, const char *name, const qdm_alarm_t *alarm, bool soft) {
    if (db == nullptr || alarm == nullptr) return ERR_INVALID_PARAMETER;
    qdb_entry_t *e = cache != nullptr ? *cache : nullptr;
    if (e == nullptr) {
        if (!name_ok(name)) return ERR_INVALID_PARAMETER;
        int rc = qdb_entry_open(db, &e, soft ? QDM_SOFT_ALARMS : QDM_ALARMS, name, nullptr, 0, QDM_ALARM_SIZE);
        if (rc != 0) return rc;
        if (cache != nullptr) *cache = e;
    }
    return qdm_write_alarm(db, e, e->count, alarm);
}

int qdm_read_alarm(qdb_t *db, const qdb_entry_t *entry, uint32_t index, qdm_alarm_t *alarm) {
    if (db == nullptr || entry == nullptr || alarm == nullptr) return ERR_INVALID_PARAMETER;
    // The element size is tested first, because the offset below is counted in QDM_ALARM_SIZE
    // steps.
    if (entry->elem_size != QDM_ALARM_SIZE || index >= entry->count) return ERR_INVALID_PARAMETER;
    uint8_t raw[QDM_ALARM_SIZE];
    int rc = qdb_read(db, entry, index * QDM_ALARM_SIZE, QDM_ALARM_SIZE, raw);
    if (rc == 0) qdm_alarm_decode(raw, alarm);
    return rc;
}

// Replaces the alarm at index, or appends when index equals count, which is how qdm_append_alarm
// uses it.
int qdm_write_alarm(qdb_t *db, qdb_entry_t *entry, uint32_t index, const qdm_alarm_t *alarm) {
    if (db == nullptr || entry == nullptr || alarm == nullptr) return ERR_INVALID_PARAMETER;
    if (entry->elem_size != QDM_ALARM_SIZE || index > entry->count) return ERR_INVALID_PARAMETER;
    uint8_t raw[QDM_ALARM_SIZE];
    qdm_alarm_encode(alarm, raw);
    return qdb_write(db, entry, index * QDM_ALARM_SIZE, QDM_ALARM_SIZE, raw);
}

int qdm_histogram_create(qdb_t *db, qdb_entry_t **entry, const char *name, const qdm_histogram_header_t *header) {
    if (db == nullptr || entry == nullptr || !name_ok(name) || header == nullptr) return ERR_INVALID_PARAMETER;
    std::string text;
    int rc = qdm_histogram_header_format(&text, nullptr, header);
    if (rc != 0) return rc;
    qdb_entry_t *e = nullptr;
    rc = qdb_entry_open(db, &e, QDM_HISTOGRAM, name, text.c_str(), 0, QDM_BIN_SIZE);
    if (rc != 0) return rc;
    if (e->elem_size != QDM_BIN_SIZE) return ERR_INVALID_PARAMETER;
    // The header lives in the entry's text. If the opened entry carries another header, the new
    // one is put in and the directory entry stored, while bins already there are left alone.
    if (text != e->text) {
        cstr_copy(e->text, text.c_str(), sizeof e->text);
        rc = store_entry(db, e);
        if (rc != 0) return rc;
    }
    *entry = e;
    return 0;
}

// A bin is three 32-bit numbers: lower at byte 0, width at 4 and amount at 8. The first two are
// signed, so a stored FFFFFFFB reads as a lower of -5.
int qdm_histogram_read_bin(qdb_t *db, const qdb_entry_t *entry, uint32_t index, qdm_bin_t *bin) {
    if (db == nullptr || entry == nullptr || bin == nullptr) return ERR_INVALID_PARAMETER;
    if (entry->elem_size != QDM_BIN_SIZE || index >= entry->count) return ERR_INVALID_PARAMETER;
    uint8_t raw[QDM_BIN_SIZE];
    int rc = qdb_read(db, entry, index * QDM_BIN_SIZE, QDM_BIN_SIZE, raw);
    if (rc != 0) return rc;
    bin->lower = static_cast<int32_t>(get32(raw));
    bin->width = static_cast<int32_t>(get32(raw + 4));
    bin->amount = get32(raw + 8);
    return 0;
}

int qdm_histogram_write_bin(qdb_t *db, qdb_entry_t *entry, uint32_t index, const qdm_bin_t *bin) {
    if (db == nullptr || entry == nullptr || bin == nullptr) return ERR_INVALID_PARAMETER;
    // Bins can be replaced in place or added at index count, so a new histogram is filled in order
    // from 0.
    if (entry->elem_size != QDM_BIN_SIZE || index > entry->count) return ERR_INVALID_PARAMETER;
    uint8_t raw[QDM_BIN_SIZE];
    put32(raw, static_cast<uint32_t>(bin->lower));
    put32(raw + 4, static_cast<uint32_t>(bin->width));
    put32(raw + 8, bin->amount);
    return qdb_write(db, entry, index * QDM_BIN_SIZE, QDM_BIN_SIZE, raw);
}

// The type is checked here because copy_by_time itself accepts any entry whose elements begin with
// a time. A null dst_name keeps the source's name.
int qdm_copy_records(qdb_t *dst, qdb_t *src, const qdb_entry_t *entry, int64_t from, int64_t to,
                     const char *dst_name) {
    if (dst == nullptr || src == nullptr || entry == nullptr || entry->type != QDM_RECORDS) {
        return ERR_INVALID_PARAMETER;
    }
    return copy_by_time(dst, src, entry, from, to, dst_name);
}

// An alarm is chosen by its start alone: one that starts at 90 and lasts 50 is left out of a range
// from 100, although it reaches into it.
int qdm_copy_alarms(qdb_t *dst, qdb_t *src, const qdb_entry_t *entry, int64_t from, int64_t to,
                    const char *dst_name) {
    if (dst == nullptr || src == nullptr || entry == nullptr ||
        (entry->type != QDM_ALARMS && entry->type != QDM_SOFT_ALARMS)) {
        return ERR_INVALID_PARAMETER;
    }
    return copy_by_time(dst, src, entry, from, to, dst_name);
}

int qdm_first_time(qdb_t *db, const qdb_entry_t *entry, int64_t *out) {
    return extreme_time(db, entry, false, out);
}

int qdm_last_time(qdb_t *db, const qdb_entry_t *entry, int64_t *out) {
    return extreme_time(db, entry, true, out);
}
