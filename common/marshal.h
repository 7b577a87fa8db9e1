// Record marshalling: one function per record measures (mode 0), writes
// (mode 1) and reads (mode 2) it, built from the primitives below, so both
// ends of every exchange share one encoding. Little-endian, no padding, no
// tags.
//
// Each primitive returns, in mode 0, its encoded size; in modes 1 and 2, 0
// or the stream's failure (0x20000002 for a write that does not fit, 13 for
// a read past the received bytes or data that do not fit the field); 87 for
// any other mode. Failures stick to the stream (bbuf.h), so a record
// marshaller runs its fields in order and, in modes 1 and 2, returns
// bbuf_error(stream):
//
//   int marshal_xx_name(bbuf_t *s, marshal_mode_t mode, xx_name_t *r)
//   {
//       if (mode == MARSHAL_SIZE)
//           return marshal_size(0, 0, 0, 2, 0, strlen(r->a) + strlen(r->b));
//       if (mode != MARSHAL_WRITE && mode != MARSHAL_READ)
//           return 0;
//       if (mode == MARSHAL_READ)
//           memset(r, 0, sizeof *r);
//       marshal_str(s, mode, r->a, sizeof r->a);
//       marshal_str(s, mode, r->b, sizeof r->b);
//       return bbuf_error(s);
//   }
//
// The sender sizes the stream with mode 0 and bbuf_alloc, writes with mode 1
// and sends length bytes; the receiver fills a stream with bbuf_set and
// reads with mode 2.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/bbuf.h"
#include "common/list.h"

enum marshal_mode_t : int {
    MARSHAL_SIZE = 0,
    MARSHAL_WRITE = 1,
    MARSHAL_READ = 2,
};

typedef int (*marshal_fn_t)(bbuf_t *stream, marshal_mode_t mode, void *record);

// Size of a group of fields: u8s + 2 x u16s + 4 x u32s + one NUL per text +
// 4 x further 32-bit items + raw bytes (the characters of texts included).
uint32_t marshal_size(uint32_t u8_count, uint32_t u16_count, uint32_t u32_count,
                      uint32_t text_count, uint32_t further_count, uint32_t raw_bytes);

// One byte, 1 for any non-zero value (read: 1 for any non-zero byte).
int marshal_bool(bbuf_t *s, marshal_mode_t mode, uint8_t *v);
int marshal_u8(bbuf_t *s, marshal_mode_t mode, uint8_t *v);
int marshal_s8(bbuf_t *s, marshal_mode_t mode, int8_t *v);
// The low byte of a 32-bit integer; read back zero-extended.
int marshal_u8_int(bbuf_t *s, marshal_mode_t mode, uint32_t *v);
int marshal_u16(bbuf_t *s, marshal_mode_t mode, uint16_t *v);
int marshal_s16(bbuf_t *s, marshal_mode_t mode, int16_t *v);
int marshal_u32(bbuf_t *s, marshal_mode_t mode, uint32_t *v);
int marshal_s32(bbuf_t *s, marshal_mode_t mode, int32_t *v);
int marshal_dword(bbuf_t *s, marshal_mode_t mode, uint32_t *v);
int marshal_f32(bbuf_t *s, marshal_mode_t mode, float *v);
int marshal_f64(bbuf_t *s, marshal_mode_t mode, double *v);
// n raw bytes: fixed-size blocks of a record.
int marshal_bytes(bbuf_t *s, marshal_mode_t mode, void *bytes, uint32_t n);
// u32 length, then that many bytes. *length is the byte count to write, or
// on reading the destination's capacity in and the count read out (0 and 13
// when the stored length is larger).
int marshal_block(bbuf_t *s, marshal_mode_t mode, void *bytes, uint32_t *length);
// u32 length, then the characters without NUL; read NUL-terminated into a
// field of size bytes (13 when the text and its NUL do not fit).
int marshal_text(bbuf_t *s, marshal_mode_t mode, char *text, size_t size);
// A text field of size bytes: the characters and the NUL (mode 0: length
// + 1).
int marshal_str(bbuf_t *s, marshal_mode_t mode, char *text, size_t size);

// A list of fixed-size elements: u32 count, then each element's bytes in list
// order. Reading frees the list's nodes (and, for an owning list, its
// elements), then appends count new zero-filled elements of element_size and
// reads them; 8 when memory runs out (the elements made so far stay). The
// owner initialises the list; an owning list frees what a read allocated.
// The count is checked against the bytes left before anything is allocated.
int marshal_list(bbuf_t *s, marshal_mode_t mode, list_t *list, uint32_t element_size);

// An array whose count sits in the record: u32 count, then count elements of
// element_size from a fixed array of max_count. Reading refuses a count above
// max_count with 13 and leaves the record as it was.
int marshal_array(bbuf_t *s, marshal_mode_t mode, uint32_t *count, void *elements,
                  uint32_t element_size, uint32_t max_count);
