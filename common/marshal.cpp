/*
 * Encodes record fields into a byte stream and decodes them with the same function, so a field's
 * order and width are stated once for both directions. Fixed-width fields go through the scalar
 * template, which pairs a stream write with a stream read; blocks, texts, lists and arrays do
 * their own checks first. Measuring leaves the stream alone, while writing and reading share its
 * cursor and its sticky error. List and array counts and text lengths are peeked and checked
 * before the cursor moves or the destination changes.
 */
#include "common/marshal.h"

#include <cstdlib>
#include <cstring>

#include "common/conv.h"
#include "common/err.h"

namespace {

bool mode_valid(marshal_mode_t mode)
{
    // The enum's underlying type is int, so a caller can pass any int. Functions whose switch
    // treats reading as the default case depend on this check coming first.
    return mode == MARSHAL_SIZE || mode == MARSHAL_WRITE || mode == MARSHAL_READ;
}

// Encoded sizes are ints (the marshaller's result); a size beyond that is
// a sender's own record gone wrong, never outside input.
int size_of(uint64_t n)
{
    // Clamping keeps an oversized total from turning into a small one: 4 + 2^30 elements of 4
    // bytes is 4294967300, which a plain cast would reduce to 4.
    return n > INT32_MAX ? INT32_MAX : static_cast<int>(n);
}

// The u32 at the cursor without taking it; false when fewer than 4 bytes
// are left.
bool peek_u32(const bbuf_t *s, uint32_t *v)
{
    if (bbuf_left(s) < 4)
        return false;
    *v = conv_get_u32_le(s->cursor);
    return true;
}

// A count read from the stream, checked before anything is allocated or
// written: count x element_size must fit in the bytes after it.
int read_count(bbuf_t *s, uint32_t element_size, uint32_t max_count, uint32_t *count)
{
    // An earlier failure is passed on before the bytes at the cursor are looked at.
    if (bbuf_error(s))
        return bbuf_error(s);
    uint32_t n;
    // The peek comes first, so at least 4 bytes are left when 4 is subtracted. The product is
    // taken in 64 bits, since 0x40000001 x 4 would wrap to 4 in 32. With 20 bytes left and
    // elements of 8, a count of 2 passes (16 of 16) and 3 is refused.
    if (!peek_u32(s, &n) || n > max_count ||
        static_cast<uint64_t>(n) * element_size > bbuf_left(s) - 4)
        return bbuf_fail(s, ERR_INVALID_DATA);
    bbuf_read_u32(s, &n);
    *count = n;
    return ERR_OK;
}

// Measuring uses sizeof(T), so T must be as wide in memory as on the stream. A null v is accepted
// only when measuring.
template <typename T, typename Write, typename Read>
int scalar(bbuf_t *s, marshal_mode_t mode, T *v, Write write, Read read)
{
    switch (mode) {
    case MARSHAL_SIZE:
        return sizeof(T);
    case MARSHAL_WRITE:
        return v ? write(s, *v) : ERR_INVALID_PARAMETER;
    case MARSHAL_READ:
        return v ? read(s, v) : ERR_INVALID_PARAMETER;
    default:
        return ERR_INVALID_PARAMETER;
    }
}

}  // namespace

uint32_t marshal_size(uint32_t u8_count, uint32_t u16_count, uint32_t u32_count,
                      uint32_t text_count, uint32_t further_count, uint32_t raw_bytes)
{
    // The sum is plain 32-bit arithmetic and is not clamped as size_of does. Two texts "ab" and
    // "cde" give 2 NULs + 5 characters = 7.
    return u8_count + 2 * u16_count + 4 * u32_count + text_count + 4 * further_count + raw_bytes;
}

int marshal_bool(bbuf_t *s, marshal_mode_t mode, uint8_t *v)
{
    return scalar(
        s, mode, v, [](bbuf_t *b, uint8_t x) { return bbuf_write_u8(b, x ? 1 : 0); },
        [](bbuf_t *b, uint8_t *x) {
            // Reading into a local leaves the caller's value as it was when the read fails.
            uint8_t byte;
            int rc = bbuf_read_u8(b, &byte);
            if (!rc)
                *x = byte ? 1 : 0;
            return rc;
        });
}

int marshal_u8(bbuf_t *s, marshal_mode_t mode, uint8_t *v)
{
    return scalar(s, mode, v, bbuf_write_u8, bbuf_read_u8);
}

int marshal_s8(bbuf_t *s, marshal_mode_t mode, int8_t *v)
{
    // The bit pattern is kept both ways: -1 travels as 255 and reads back as -1.
    return scalar(
        s, mode, v, [](bbuf_t *b, int8_t x) { return bbuf_write_u8(b, static_cast<uint8_t>(x)); },
        [](bbuf_t *b, int8_t *x) { return bbuf_read_u8(b, reinterpret_cast<uint8_t *>(x)); });
}

int marshal_u8_int(bbuf_t *s, marshal_mode_t mode, uint32_t *v)
{
    // Answered here because scalar would report sizeof(uint32_t), 4 bytes, for a field that takes
    // one. Writing drops the upper bits, so 300 goes out as 44.
    if (mode == MARSHAL_SIZE)
        return 1;
    return scalar(
        s, mode, v, [](bbuf_t *b, uint32_t x) { return bbuf_write_u8(b, static_cast<uint8_t>(x)); },
        [](bbuf_t *b, uint32_t *x) {
            uint8_t byte;
            int rc = bbuf_read_u8(b, &byte);
            if (!rc)
                *x = byte;
            return rc;
        });
}

int marshal_u16(bbuf_t *s, marshal_mode_t mode, uint16_t *v)
{
    return scalar(s, mode, v, bbuf_write_u16, bbuf_read_u16);
}

int marshal_s16(bbuf_t *s, marshal_mode_t mode, int16_t *v)
{
    return scalar(
        s, mode, v,
        [](bbuf_t *b, int16_t x) { return bbuf_write_u16(b, static_cast<uint16_t>(x)); },
        [](bbuf_t *b, int16_t *x) { return bbuf_read_u16(b, reinterpret_cast<uint16_t *>(x)); });
}

int marshal_u32(bbuf_t *s, marshal_mode_t mode, uint32_t *v)
{
    return scalar(s, mode, v, bbuf_write_u32, bbuf_read_u32);
}

int marshal_s32(bbuf_t *s, marshal_mode_t mode, int32_t *v)
{
    return scalar(
        s, mode, v,
        [](bbuf_t *b, int32_t x) { return bbuf_write_u32(b, static_cast<uint32_t>(x)); },
        [](bbuf_t *b, int32_t *x) { return bbuf_read_u32(b, reinterpret_cast<uint32_t *>(x)); });
}

int marshal_dword(bbuf_t *s, marshal_mode_t mode, uint32_t *v)
{
    return marshal_u32(s, mode, v);
}

int marshal_f32(bbuf_t *s, marshal_mode_t mode, float *v)
{
    return scalar(s, mode, v, bbuf_write_f32, bbuf_read_f32);
}

int marshal_f64(bbuf_t *s, marshal_mode_t mode, double *v)
{
    return scalar(s, mode, v, bbuf_write_f64, bbuf_read_f64);
}

int marshal_bytes(bbuf_t *s, marshal_mode_t mode, void *bytes, uint32_t n)
{
    switch (mode) {
    case MARSHAL_SIZE:
        // No length is stored with the bytes, so both ends must pass the same n.
        return size_of(n);
    case MARSHAL_WRITE:
        return bbuf_write_bytes(s, bytes, n);
    case MARSHAL_READ:
        return n && !bytes ? ERR_INVALID_PARAMETER : bbuf_read_bytes(s, bytes, n);
    default:
        return ERR_INVALID_PARAMETER;
    }
}

int marshal_block(bbuf_t *s, marshal_mode_t mode, void *bytes, uint32_t *length)
{
    if (!mode_valid(mode) || !length)
        return ERR_INVALID_PARAMETER;
    switch (mode) {
    case MARSHAL_SIZE:
        // Widening before the addition keeps a length near UINT32_MAX from wrapping.
        return size_of(uint64_t{*length} + 4);
    case MARSHAL_WRITE:
        return bbuf_write_block(s, bytes, *length);
    default:
        return bbuf_read_block(s, bytes, length);
    }
}

int marshal_text(bbuf_t *s, marshal_mode_t mode, char *text, size_t size)
{
    if (!mode_valid(mode) || !text || size == 0)
        return ERR_INVALID_PARAMETER;
    // Only a field that is written is measured: on reading it may hold
    // anything.
    size_t n = mode == MARSHAL_READ ? 0 : strnlen(text, size);
    switch (mode) {
    case MARSHAL_SIZE:
        return size_of(uint64_t{n} + 4);
    case MARSHAL_WRITE:
        // A field without its NUL would give a text the other end refuses.
        if (n == size)
            return bbuf_fail(s, ERR_INTERNAL);
        return bbuf_write_block(s, text, static_cast<uint32_t>(n));
    default: {
        uint32_t length;
        if (bbuf_error(s))
            return bbuf_error(s);
        // A length equal to size is refused to leave room for the NUL: a field of 8 takes at most
        // 7 characters. A refusal leaves the field untouched.
        if (!peek_u32(s, &length) || length >= size || length > bbuf_left(s) - 4)
            return bbuf_fail(s, ERR_INVALID_DATA);
        bbuf_read_u32(s, &length);
        bbuf_read_bytes(s, text, length);
        text[length] = '\0';
        return ERR_OK;
    }
    }
}

int marshal_str(bbuf_t *s, marshal_mode_t mode, char *text, size_t size)
{
    if (!mode_valid(mode) || !text || size == 0)
        return ERR_INVALID_PARAMETER;
    // Only a field that is written is measured: on reading it may hold
    // anything.
    size_t n = mode == MARSHAL_READ ? 0 : strnlen(text, size);
    switch (mode) {
    case MARSHAL_SIZE:
        return size_of(uint64_t{n} + 1);
    case MARSHAL_WRITE:
        // bbuf_write_str gets no size, so a field without a NUL has to be stopped here.
        if (n == size)
            return bbuf_fail(s, ERR_INTERNAL);
        return bbuf_write_str(s, text);
    default:
        return bbuf_read_str(s, text, size);
    }
}

int marshal_list(bbuf_t *s, marshal_mode_t mode, list_t *list, uint32_t element_size)
{
    if (!mode_valid(mode) || !list)
        return ERR_INVALID_PARAMETER;
    // Measuring comes before the zero-size check, so an element size of 0 measures as 4, the count
    // alone.
    if (mode == MARSHAL_SIZE)
        return size_of(4 + uint64_t{list_count(list)} * element_size);
    // A size of 0 would let a stream's count allocate without bound.
    if (element_size == 0)
        return ERR_INVALID_PARAMETER;
    if (mode == MARSHAL_WRITE) {
        if (bbuf_error(s))
            return bbuf_error(s);
        // Room for the whole list is checked up front, so a list that is too long writes not even
        // its count.
        if (4 + uint64_t{list_count(list)} * element_size > bbuf_room(s))
            return bbuf_fail(s, ERR_INTERNAL);
        bbuf_write_u32(s, list_count(list));
        list_node_t *cursor = list_begin(list);
        while (cursor) {
            void *data = list_next_data(list, &cursor);
            if (!data)
                return bbuf_fail(s, ERR_INTERNAL);
            // Elements go out as their memory image, so both ends need the same struct layout.
            // Results are not checked one by one, as the sticky error is returned after the loop.
            bbuf_write_bytes(s, data, element_size);
        }
        return bbuf_error(s);
    }
    uint32_t count;
    // The count has no limit but the bytes left: with 100 left and elements of 12, at most 8 are
    // accepted.
    int rc = read_count(s, element_size, UINT32_MAX, &count);
    if (rc)
        return rc;
    // The old nodes go only once the count is accepted; a refused count leaves the list as it was.
    list_free_nodes(list);
    for (uint32_t i = 0; i < count; i++) {
        void *element = std::calloc(1, element_size);
        if (!element)
            return bbuf_fail(s, ERR_NOT_ENOUGH_MEMORY);
        // The element joins the list before it is filled, so from here the list holds it; if
        // appending fails, it must be freed here.
        if (!list_append(list, element)) {
            std::free(element);
            return bbuf_fail(s, ERR_NOT_ENOUGH_MEMORY);
        }
        bbuf_read_bytes(s, element, element_size);
    }
    return bbuf_error(s);
}

int marshal_array(bbuf_t *s, marshal_mode_t mode, uint32_t *count, void *elements,
                  uint32_t element_size, uint32_t max_count)
{
    // A null array passes only when max_count or element_size is 0, where there is nothing to
    // copy.
    if (!mode_valid(mode) || !count || (!elements && max_count && element_size))
        return ERR_INVALID_PARAMETER;
    if (mode == MARSHAL_SIZE)
        return size_of(4 + uint64_t{*count} * element_size);
    if (mode == MARSHAL_WRITE) {
        if (bbuf_error(s))
            return bbuf_error(s);
        uint64_t bytes = uint64_t{*count} * element_size;
        // A count above max_count would make the write run past the end of the fixed array.
        if (*count > max_count || 4 + bytes > bbuf_room(s))
            return bbuf_fail(s, ERR_INTERNAL);
        bbuf_write_u32(s, *count);
        return bbuf_write_bytes(s, elements, static_cast<uint32_t>(bytes));
    }
    uint32_t n;
    int rc = read_count(s, element_size, max_count, &n);
    if (rc)
        return rc;
    rc = bbuf_read_bytes(s, elements, n * element_size);
    // The count is stored last, so it never covers elements that were not read.
    if (!rc)
        *count = n;
    return rc;
}
