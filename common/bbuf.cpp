/*
 * Keeps a cursor moving through one block of heap memory, and turns integers, floats, blocks and
 * text into little-endian bytes and back. Setup calls size or replace the memory and put the
 * cursor at its start; typed calls then pass through put or get, which check the bounds before
 * they move the cursor. A failed check is recorded per thread in a small table keyed by the
 * stream's address, and later calls look there first. Setup, rewind and free drop that record, so
 * a reused stream starts without its old failure.
 */
#include "common/bbuf.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "common/conv.h"
#include "common/cstr.h"
#include "common/err.h"
#include "common/file.h"

namespace {

// A stream without memory counts as position 0, so that the room and left computations need no
// case of their own for it.
uint32_t position(const bbuf_t *b)
{
    return b->start ? static_cast<uint32_t>(b->cursor - b->start) : 0;
}

// Room for a write: both the cursor and the length must stay within the
// capacity.
bool fits(const bbuf_t *b, uint32_t n)
{
    return n <= bbuf_room(b);
}

// Failed streams of this thread: the stream's address and its fields as
// they were when it failed. A failed stream does not change any more, so a
// record at that address whose fields differ is another stream (or one set
// up anew by hand) and has not failed. A full table gives up its entries in
// turn. Plain data, so that an unloaded library leaves no thread-exit hook.
struct failure_t {
    // Only compared, not followed, so a record may outlive its stream.
    const bbuf_t *stream;
    bbuf_t seen;
    int32_t code;
};
// The 17th stream to fail while all 16 entries are in use takes entry 0, the 18th entry 1, and so
// on round the table.
constexpr uint32_t kFailures = 16;
thread_local failure_t t_failures[kFailures];
thread_local uint32_t t_failed;  // entries in use
thread_local uint32_t t_next;    // the entry a full table gives up next

// Compares the fields, not the bytes they point to.
bool same(const bbuf_t *a, const bbuf_t *b)
{
    return a->start == b->start && a->cursor == b->cursor && a->capacity == b->capacity &&
           a->length == b->length;
}

failure_t *failure_of(const bbuf_t *b)
{
    // Saves the search through the table on the usual path, where nothing has failed in this
    // thread.
    if (!t_failed)
        return nullptr;
    for (failure_t &f : t_failures) {
        if (f.stream == b)
            return &f;
    }
    return nullptr;
}

void drop(failure_t *f)
{
    f->stream = nullptr;
    --t_failed;
}

// The stream starts afresh: no failure.
void forget(const bbuf_t *b)
{
    if (failure_t *f = failure_of(b))
        drop(f);
}

// The stream's failure, 0 while none.
int sticky(const bbuf_t *b)
{
    failure_t *f = failure_of(b);
    if (!f)
        return ERR_OK;
    if (same(&f->seen, b))
        return f->code;
    // The address matches but the fields differ, so the record is stale; dropping it also keeps a
    // later fail from adding a second record for the same address.
    drop(f);
    return ERR_OK;
}

// Records the first failure and returns it from then on: a stream that failed with
// ERR_INVALID_DATA still answers that code when fail is called with ERR_INTERNAL. The record
// copies the fields as they are now, so callers must not have moved the cursor or the length
// before failing.
int fail(bbuf_t *b, int code)
{
    if (int failed = sticky(b))
        return failed;
    failure_t *slot = nullptr;
    for (failure_t &f : t_failures) {
        if (!f.stream) {
            slot = &f;
            break;
        }
    }
    if (!slot) {
        slot = &t_failures[t_next];
        t_next = (t_next + 1) % kFailures;
        // The entry is overwritten below and counted again there, so the count stays at 16.
        --t_failed;
    }
    *slot = failure_t{b, *b, code};
    ++t_failed;
    return code;
}

// Every write goes through here: all of it or nothing.
int put(bbuf_t *b, const void *bytes, uint32_t n)
{
    if (int failed = sticky(b))
        return failed;
    if (!fits(b, n))
        return fail(b, ERR_INTERNAL);
    // With nothing to write the pointers may be NULL, so they are not handed to memmove.
    if (n) {
        // The source may lie in the stream itself (appending a stream to
        // itself).
        std::memmove(b->cursor, bytes, n);
        b->cursor += n;
        // Overwriting earlier bytes does not shorten the stream: with length 8, two bytes written
        // at position 2 move the cursor to 4 and leave the length at 8.
        b->length = std::max(b->length, position(b));
    }
    return ERR_OK;
}

// Every read goes through here: all of it or nothing. NULL skips.
int get(bbuf_t *b, void *bytes, uint32_t n)
{
    if (int failed = sticky(b))
        return failed;
    if (n > bbuf_left(b))
        return fail(b, ERR_INVALID_DATA);
    if (n) {
        if (bytes)
            std::memcpy(bytes, b->cursor, n);
        b->cursor += n;
    }
    return ERR_OK;
}

// Shifts take the lowest byte first whatever the machine's byte order: the 16-bit value 0x0102 is
// stored as 02 01.
template <typename T> int put_le(bbuf_t *b, T v)
{
    uint8_t bytes[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); i++)
        bytes[i] = static_cast<uint8_t>(v >> (8 * i));
    return put(b, bytes, sizeof bytes);
}

// Collects the bytes locally first, so *v is left untouched when the read fails. Each byte is
// widened to T before its shift, as the upper bytes of a 64-bit value would not fit an int.
template <typename T> int get_le(bbuf_t *b, T *v)
{
    uint8_t bytes[sizeof(T)];
    int rc = get(b, bytes, sizeof bytes);
    if (rc)
        return rc;
    T value = 0;
    for (size_t i = 0; i < sizeof(T); i++)
        value = static_cast<T>(value | static_cast<T>(bytes[i]) << (8 * i));
    if (v)
        *v = value;
    return ERR_OK;
}

}  // namespace

void bbuf_zero(bbuf_t *b)
{
    *b = bbuf_t{};
    forget(b);
}

// Growing frees the old block before asking for the new one: the old bytes are not carried over,
// pointers into them become invalid, and running out of memory leaves an empty stream of capacity
// 0. A large enough block is kept with its capacity.
int bbuf_alloc(bbuf_t *b, uint32_t size)
{
    if (!b)
        return ERR_OK;
    if (b->capacity < size) {
        std::free(b->start);
        b->start = static_cast<uint8_t *>(std::malloc(size));
        b->capacity = b->start ? size : 0;
        if (!b->start) {
            b->cursor = nullptr;
            b->length = 0;
            forget(b);
            return ERR_NOT_ENOUGH_MEMORY;
        }
    }
    b->cursor = b->start;
    b->length = 0;
    forget(b);
    return ERR_OK;
}

int bbuf_set(bbuf_t *b, const void *bytes, uint32_t size)
{
    if (!b || (!bytes && size))
        return ERR_INVALID_PARAMETER;
    int rc = bbuf_alloc(b, size);
    if (rc)
        return rc;
    // memmove, since the bytes may overlap the stream's own memory when that was large enough to
    // be kept.
    if (size)
        std::memmove(b->start, bytes, size);
    b->length = size;
    return ERR_OK;
}

// Reads as many bytes as the file had when it was measured; bytes added later are not read. A read
// error leaves the allocated memory in place with length 0, and the descriptor is closed on
// success and failure alike.
int bbuf_load_file(bbuf_t *b, const char *path)
{
    if (!b || !path)
        return ERR_INVALID_PARAMETER;
    uint64_t size = 0;
    int rc = file_size(path, &size);
    if (rc)
        return rc;
    if (size > UINT32_MAX)
        return ERR_NOT_ENOUGH_MEMORY;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return err_from_system();
    rc = bbuf_alloc(b, static_cast<uint32_t>(size));
    uint32_t done = 0;
    while (!rc && done < size) {
        ssize_t n = read(fd, b->start + done, static_cast<size_t>(size - done));
        // A signal interrupted the read before any byte arrived; the same position is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            rc = err_from_system();
        else if (n == 0)
            rc = err_from_errno(EIO);  // the file shrank meanwhile
        else
            done += static_cast<uint32_t>(n);
    }
    close(fd);
    if (rc) {
        b->length = 0;
        return rc;
    }
    b->length = done;
    return ERR_OK;
}

int bbuf_printf(bbuf_t *b, const char *format, ...)
{
    if (!b || !format)
        return ERR_INVALID_PARAMETER;
    char *text = nullptr;
    va_list args;
    va_start(args, format);
    int n = cstr_vaformat(&text, format, args);
    va_end(args);
    // The limit leaves space for the NUL in the 32-bit length: "abc" gives n = 3, length and
    // capacity 4.
    if (n < 0 || static_cast<uint64_t>(n) >= UINT32_MAX) {
        std::free(text);
        return ERR_NOT_ENOUGH_MEMORY;
    }
    // Freed only after formatting, so the arguments may point into the stream's old text, and a
    // failed call leaves the stream as it was.
    std::free(b->start);
    b->start = reinterpret_cast<uint8_t *>(text);
    b->cursor = b->start;
    b->capacity = b->length = static_cast<uint32_t>(n) + 1;
    forget(b);
    return ERR_OK;
}

int bbuf_append(bbuf_t *dst, const bbuf_t *src)
{
    if (!dst || !src)
        return ERR_INVALID_PARAMETER;
    return bbuf_write_bytes(dst, src->start, src->length);
}

void bbuf_copy_to(const bbuf_t *b, void *destination)
{
    if (b->length)
        std::memcpy(destination, b->start, b->length);
}

// The record must be dropped explicitly: a stream that failed with its cursor already at the start
// has unchanged fields and would still match it.
void bbuf_rewind(bbuf_t *b)
{
    b->cursor = b->start;
    forget(b);
}

void bbuf_free(bbuf_t *b)
{
    if (!b)
        return;
    // The fields are cleared right after, so freeing the same stream again does nothing.
    std::free(b->start);
    bbuf_zero(b);
}

int bbuf_error(const bbuf_t *b)
{
    return sticky(b);
}

// Counts from the further of cursor and length, so moving the cursor back gains no room: capacity
// 10, length 8 and cursor 2 leave 2 bytes.
uint32_t bbuf_room(const bbuf_t *b)
{
    uint32_t used = std::max(position(b), b->length);
    return used < b->capacity ? b->capacity - used : 0;
}

int bbuf_fail(bbuf_t *b, int code)
{
    return fail(b, code);
}

uint32_t bbuf_left(const bbuf_t *b)
{
    uint32_t pos = position(b);
    return b->length > pos ? b->length - pos : 0;
}

int bbuf_write_u8(bbuf_t *b, uint8_t v)
{
    return put(b, &v, 1);
}

int bbuf_write_u16(bbuf_t *b, uint16_t v)
{
    return put_le(b, v);
}

int bbuf_write_u32(bbuf_t *b, uint32_t v)
{
    return put_le(b, v);
}

int bbuf_write_u64(bbuf_t *b, uint64_t v)
{
    return put_le(b, v);
}

// Floats travel as their bit pattern in an integer of the same size, which gives them the same
// byte order as the integers.
int bbuf_write_f32(bbuf_t *b, float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return put_le(b, bits);
}

int bbuf_write_f64(bbuf_t *b, double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return put_le(b, bits);
}

int bbuf_write_bytes(bbuf_t *b, const void *bytes, uint32_t n)
{
    // A refused argument is returned directly and not recorded, so bbuf_error does not report it.
    if (n && !bytes)
        return ERR_INVALID_PARAMETER;
    return put(b, bytes, n);
}

// Needs n + 4 bytes of room, checked before the length goes out; a block of 5 takes 9. The
// comparison with UINT32_MAX - 4 comes first because n + 4 would otherwise wrap to a small number
// and pass.
int bbuf_write_block(bbuf_t *b, const void *bytes, uint32_t n)
{
    if (n && !bytes)
        return ERR_INVALID_PARAMETER;
    if (int failed = sticky(b))
        return failed;
    // Length and bytes go together or not at all.
    if (n > UINT32_MAX - 4 || !fits(b, n + 4))
        return fail(b, ERR_INTERNAL);
    bbuf_write_u32(b, n);
    return put(b, bytes, n);
}

int bbuf_write_str(bbuf_t *b, const char *text)
{
    if (!text)
        return ERR_INVALID_PARAMETER;
    size_t n = std::strlen(text) + 1;
    if (n > UINT32_MAX) {
        if (int failed = sticky(b))
            return failed;
        return fail(b, ERR_INTERNAL);
    }
    return put(b, text, static_cast<uint32_t>(n));
}

int bbuf_read_u8(bbuf_t *b, uint8_t *v)
{
    return get(b, v, 1);
}

// A returned 0 may be a real byte or a failed read; bbuf_error tells them apart.
uint8_t bbuf_get_u8(bbuf_t *b)
{
    uint8_t v = 0;
    return get(b, &v, 1) ? 0 : v;
}

int bbuf_read_u16(bbuf_t *b, uint16_t *v)
{
    return get_le(b, v);
}

int bbuf_read_u32(bbuf_t *b, uint32_t *v)
{
    return get_le(b, v);
}

int bbuf_read_u64(bbuf_t *b, uint64_t *v)
{
    return get_le(b, v);
}

int bbuf_read_f32(bbuf_t *b, float *v)
{
    uint32_t bits;
    int rc = get_le(b, &bits);
    if (!rc && v)
        std::memcpy(v, &bits, sizeof bits);
    return rc;
}

int bbuf_read_f64(bbuf_t *b, double *v)
{
    uint64_t bits;
    int rc = get_le(b, &bits);
    if (!rc && v)
        std::memcpy(v, &bits, sizeof bits);
    return rc;
}

int bbuf_read_bytes(bbuf_t *b, void *bytes, uint32_t n)
{
    return get(b, bytes, n);
}

// Looks at the length without moving the cursor, so a refused block leaves the stream standing
// before its length. A block of 5 needs a destination of at least 5 and 9 bytes left. As left is
// at least 4 by then, left - 4 cannot wrap, and the final get cannot fail.
int bbuf_read_block(bbuf_t *b, void *bytes, uint32_t *length)
{
    if (!length || (*length && !bytes))
        return ERR_INVALID_PARAMETER;
    uint32_t room = *length;
    *length = 0;
    if (int failed = sticky(b))
        return failed;
    uint32_t left = bbuf_left(b);
    if (left < 4)
        return fail(b, ERR_INVALID_DATA);
    uint32_t n = conv_get_u32_le(b->cursor);
    if (n > room || n > left - 4)
        return fail(b, ERR_INVALID_DATA);
    b->cursor += 4;
    get(b, bytes, n);
    *length = n;
    return ERR_OK;
}

int bbuf_read_str(bbuf_t *b, char *text, size_t size)
{
    if (!text)
        return ERR_INVALID_PARAMETER;
    if (int failed = sticky(b))
        return failed;
    uint32_t left = bbuf_left(b);
    // The search stops at the stream's length, so stale bytes beyond it are not taken for an end
    // of text.
    const void *nul = left ? std::memchr(b->cursor, 0, left) : nullptr;
    if (!nul)
        return fail(b, ERR_INVALID_DATA);
    // Counts the NUL: "ab" gives 3 and needs a destination of at least 3 bytes.
    uint32_t n = static_cast<uint32_t>(static_cast<const uint8_t *>(nul) - b->cursor) + 1;
    if (n > size)
        return fail(b, ERR_INVALID_DATA);
    return get(b, text, n);
}
