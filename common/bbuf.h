// Growable byte buffer with a cursor: the stream of every marshalled
// request, answer and status record. Integers are little-endian.
//
// Writes check the capacity and fail with 0x20000002 (ERR_INTERNAL) without
// writing anything. Reads check the bytes left before the length and fail
// with 13 (ERR_INVALID_DATA) without reading anything: streams arrive from
// other processes and the network. The first failure sticks: every later
// read or write of the stream does nothing and returns the same code, so a
// record marshaller can run its fields and answer bbuf_error() once.
//
// bbuf_t crosses the server library's exports and keeps exactly the four
// fields callers lay out. The sticky failure is therefore kept beside the
// stream, per thread: it is seen by the thread that made it, until the
// stream is rewound, set, allocated, zeroed or freed, or its fields are
// changed by hand. A copy of a failed stream has not failed.
#pragma once

#include <cstddef>
#include <cstdint>

struct bbuf_t {
    uint8_t *start;     // owned memory, NULL when none
    uint8_t *cursor;    // next write or read
    uint32_t capacity;  // bytes of memory
    uint32_t length;    // bytes written, or received
};

void bbuf_zero(bbuf_t *b);
// Prepares for writing size bytes: grows (exactly to size) only when the
// capacity is smaller; cursor at the start, length 0. NULL is ignored.
int bbuf_alloc(bbuf_t *b, uint32_t size);
// A copy of the bytes, ready for reading.
int bbuf_set(bbuf_t *b, const void *bytes, uint32_t size);
int bbuf_load_file(bbuf_t *b, const char *path);
// Replaces the memory by the formatted text and its NUL (length and capacity
// both count the NUL); cursor at the start.
int bbuf_printf(bbuf_t *b, const char *format, ...) __attribute__((format(printf, 2, 3)));
// The source's length bytes at the destination's cursor.
int bbuf_append(bbuf_t *dst, const bbuf_t *src);
// length bytes from the start.
void bbuf_copy_to(const bbuf_t *b, void *destination);
// Cursor back to the start; clears a failure so the stream can be read again.
void bbuf_rewind(bbuf_t *b);
void bbuf_free(bbuf_t *b);

// 0 while every read and write succeeded, else the first failure.
int bbuf_error(const bbuf_t *b);
// Bytes between the cursor and the length.
uint32_t bbuf_left(const bbuf_t *b);
// Bytes that can still be written.
uint32_t bbuf_room(const bbuf_t *b);
// Marks the stream failed with code unless it failed already; returns the
// stream's failure. For checks of a record's own (a count, a field's size).
int bbuf_fail(bbuf_t *b, int code);

int bbuf_write_u8(bbuf_t *b, uint8_t v);
int bbuf_write_u16(bbuf_t *b, uint16_t v);
int bbuf_write_u32(bbuf_t *b, uint32_t v);
int bbuf_write_f32(bbuf_t *b, float v);
int bbuf_write_f64(bbuf_t *b, double v);
int bbuf_write_u64(bbuf_t *b, uint64_t v);
int bbuf_write_bytes(bbuf_t *b, const void *bytes, uint32_t n);
// u32 length, then the bytes.
int bbuf_write_block(bbuf_t *b, const void *bytes, uint32_t n);
// The characters and the NUL; nothing at all when they do not all fit.
int bbuf_write_str(bbuf_t *b, const char *text);

int bbuf_read_u8(bbuf_t *b, uint8_t *v);
// The next byte, 0 (and the stream failed) when there is none.
uint8_t bbuf_get_u8(bbuf_t *b);
int bbuf_read_u16(bbuf_t *b, uint16_t *v);
int bbuf_read_u32(bbuf_t *b, uint32_t *v);
int bbuf_read_f32(bbuf_t *b, float *v);
int bbuf_read_f64(bbuf_t *b, double *v);
int bbuf_read_u64(bbuf_t *b, uint64_t *v);
// Copies n bytes, or only skips them when bytes is NULL.
int bbuf_read_bytes(bbuf_t *b, void *bytes, uint32_t n);
// u32 length n, then n bytes into a destination of *length bytes; 13 with
// *length = 0 when n is larger. *length becomes n.
int bbuf_read_block(bbuf_t *b, void *bytes, uint32_t *length);
// The characters up to and with the NUL into a destination of size bytes;
// 13 when the stream has no NUL or the text does not fit.
int bbuf_read_str(bbuf_t *b, char *text, size_t size);
