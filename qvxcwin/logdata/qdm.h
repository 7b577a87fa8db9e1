// The log-data layer: the conventions of a ".qdm" log on a qdb database.
//
// A log is a set of directory entries: header texts (1), record series of
// one channel each (2), alarm episodes (3), histograms (4) and software-alarm
// episodes (5). A record series is described by its channel descriptor, the
// entry's text, e.g. "x3.1|°C|888.8|6|4|f830|157c|7fff|7". Texts are 8-bit
// CP1250 bytes as the files hold them.
//
// Every function returns 0 or an error code: 87 for a bad argument, 13 for a
// field from a file that breaks the format, otherwise the qdb code. None
// takes a lock: the caller holds qdb_lock around sequences other threads may
// interleave.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "common/qdb/qdb.h"

enum : uint32_t {
    QDM_TEXT = 1,
    QDM_RECORDS = 2,
    QDM_ALARMS = 3,
    QDM_HISTOGRAM = 4,
    QDM_SOFT_ALARMS = 5,
};

enum : int32_t {
    QDM_HAS_MIN = 1,
    QDM_HAS_MAX = 2,
    QDM_HAS_INVALID = 4,
};

constexpr size_t QDM_FIELD_SIZE = 20;      // text fields of a descriptor, NUL included
constexpr size_t QDM_NAME_MAX = 81;        // characters of an entry name or text
constexpr size_t QDM_ALARM_TEXT_SIZE = 80;
constexpr uint32_t QDM_ALARM_SIZE = 88;
constexpr uint32_t QDM_BIN_SIZE = 12;
constexpr int64_t QDM_TIME_MAX = 0x7FFFFFFF;  // "to" that keeps every stored time

// One record in memory: its time, then the value bytes as a little-endian
// word, zero above the value's width (a float's bits for f channels).
struct qdm_cell_t {
    uint32_t time;
    uint32_t value;
};

// A parsed channel descriptor. Raw limits and marker hold the value bytes
// of the hex fields, least significant first, like a cell's value.
struct qdm_descriptor_t {
    char type[QDM_FIELD_SIZE];
    char unit[QDM_FIELD_SIZE];
    char mask[QDM_FIELD_SIZE];
    uint32_t quantity;
    uint32_t axis_mode;
    uint32_t minimum;
    uint32_t maximum;
    uint32_t invalid;
    int32_t flags;
    int32_t scale;  // 10^decimals
};

// Alarm and software-alarm episodes (88 bytes in the file).
struct qdm_alarm_t {
    uint32_t start;
    uint32_t duration;
    char text[QDM_ALARM_TEXT_SIZE];  // NUL-terminated when shorter
};

struct qdm_histogram_header_t {
    char type[QDM_FIELD_SIZE];
    char unit[QDM_FIELD_SIZE];
    char mask[QDM_FIELD_SIZE];
    uint32_t minimum;
    uint32_t maximum;
    uint32_t invalid;
    char amount_unit[QDM_FIELD_SIZE];
    uint32_t start;
    uint32_t stop;
    int32_t flags;
};

struct qdm_bin_t {
    int32_t lower;
    int32_t width;
    uint32_t amount;
};

// Header texts (type 1).
int qdm_text_write(qdb_t *db, const char *name, const char *text);
int qdm_text_printf(qdb_t *db, const char *name, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
// The stored text up to its first NUL, never beyond the entry's element.
int qdm_text_read(qdb_t *db, const qdb_entry_t *entry, std::string *text);

// Record series (type 2). A cache slot (may be NULL) receives the entry.
// Text channels (t letter) carry their bytes in `text`; other channels
// ignore it.
int qdm_record_append(qdb_t *db, qdb_entry_t **cache, const char *name, const char *descriptor,
                      const qdm_cell_t *cell, const void *text = nullptr);
int qdm_record_create(qdb_t *db, qdb_entry_t **cache, const char *name,
                      const qdm_descriptor_t *descriptor);
int qdm_record_read(qdb_t *db, const qdb_entry_t *entry, uint32_t index, qdm_cell_t *cell,
                    void *text = nullptr);
int qdm_record_write(qdb_t *db, qdb_entry_t *entry, uint32_t index, const qdm_cell_t *cell,
                     const void *text = nullptr);
// Many records at once: count cells from index first, and cells appended
// after the last record. Channels of at most 4 value bytes only.
int qdm_record_read_cells(qdb_t *db, const qdb_entry_t *entry, uint32_t first, uint32_t count,
                          qdm_cell_t *cells);
// The same a buffer at a time, for passes over long series: the records
// are decoded where the database holds them into buffer, and fn gets each
// full buffer (and the last part) and returns 0 to go on (its code ends the
// pass and is given back).
using qdm_cells_fn = int (*)(void *context, const qdm_cell_t *cells, uint32_t count);
int qdm_record_scan(qdb_t *db, const qdb_entry_t *entry, uint32_t first, uint32_t count, qdm_cell_t *buffer,
                    uint32_t buffer_cells, qdm_cells_fn fn, void *context);
int qdm_record_append_cells(qdb_t *db, qdb_entry_t *entry, const qdm_cell_t *cells, size_t count);

// Alarm episodes (types 3 and 5).
int qdm_append_alarm(qdb_t *db, qdb_entry_t **cache, const char *name, const qdm_alarm_t *alarm,
                     bool soft);
int qdm_read_alarm(qdb_t *db, const qdb_entry_t *entry, uint32_t index, qdm_alarm_t *alarm);
int qdm_write_alarm(qdb_t *db, qdb_entry_t *entry, uint32_t index, const qdm_alarm_t *alarm);
void qdm_alarm_decode(const uint8_t *raw, qdm_alarm_t *alarm);
void qdm_alarm_encode(const qdm_alarm_t *alarm, uint8_t *raw);

// Histograms (type 4). Create opens or makes the entry and gives it a
// freshly built header text.
int qdm_histogram_create(qdb_t *db, qdb_entry_t **entry, const char *name,
                         const qdm_histogram_header_t *header);
int qdm_histogram_header_format(std::string *text, int *width, const qdm_histogram_header_t *header);
int qdm_histogram_header_parse(qdm_histogram_header_t *header, const char *text);
int qdm_histogram_read_bin(qdb_t *db, const qdb_entry_t *entry, uint32_t index, qdm_bin_t *bin);
int qdm_histogram_write_bin(qdb_t *db, qdb_entry_t *entry, uint32_t index, const qdm_bin_t *bin);

// Stored times are 32-bit and read as signed (0x80000000 and above lie
// before 1970); in memory and in arguments they are 64-bit.
inline int64_t qdm_time(uint32_t stored) { return static_cast<int32_t>(stored); }

// Copies an entry of src into dst (under dst_name, or its own name), keeping
// the elements whose time t has (from == -1 || t >= from) and
// (to == -1 || t <= to), appended in source order.
int qdm_copy_records(qdb_t *dst, qdb_t *src, const qdb_entry_t *entry, int64_t from, int64_t to,
                     const char *dst_name = nullptr);
int qdm_copy_alarms(qdb_t *dst, qdb_t *src, const qdb_entry_t *entry, int64_t from, int64_t to,
                    const char *dst_name = nullptr);

// First (last) record time of an entry, -1 when it is empty; with a NULL
// entry the earliest (latest) over every record entry, 0 when none.
int qdm_first_time(qdb_t *db, const qdb_entry_t *entry, int64_t *out);
int qdm_last_time(qdb_t *db, const qdb_entry_t *entry, int64_t *out);

// Descriptors.
int qdm_descriptor_parse(qdm_descriptor_t *descriptor, const char *text);
int qdm_descriptor_format(std::string *text, int *width, const qdm_descriptor_t *descriptor);

// Values. The type field is the descriptor's first field ("x3.1").
int qdm_value_size(const char *type);
int qdm_type_decimals(const char *type);
bool qdm_value_is_valid(uint32_t value, const qdm_descriptor_t *descriptor);
bool qdm_value_to_int(uint32_t value, const char *type, int64_t *out);
bool qdm_value_to_double(uint32_t value, const char *type, double *out, bool raw);
bool qdm_value_from_int64(int64_t value, const char *type, uint32_t *out);
// A float's bits as a value cell holds them, and back.
inline uint32_t qdm_float_bits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}
inline float qdm_bits_float(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}
// Text of a cell's value with the given decimal separator; "?" for a
// letter without a text.
std::string qdm_format_value(const qdm_cell_t *cell, const char *type, char separator);
// The same text into out (at least QDM_VALUE_TEXT_MAX bytes, no NUL added);
// its length.
constexpr size_t QDM_VALUE_TEXT_MAX = 48;
size_t qdm_format_value_to(char *out, const qdm_cell_t *cell, const char *type, char separator);
// "%04d.%02d.%02d %02d:%02d:%02d" in local time; "????.??.?? ??:??:??" for a
// time before 1970 or one the calendar cannot convert.
std::string qdm_format_time(int64_t time);

// Hex fields: n value bytes, most significant first, two lower-case digits
// each; parsing walks from the end two digits at a time.
std::string qdm_hex_format(uint32_t value, int n);
int qdm_hex_parse(std::string_view text, uint32_t *out);
// The field at *cursor up to the next "|"; the cursor steps over it.
std::string_view qdm_split_field(std::string_view text, size_t *cursor);
