/*
 * Tests a growable byte buffer that is written and read through one cursor, with start, capacity
 * and length beside it. A typical test allocates or sets the buffer, writes, rewinds to the start
 * and reads the same bytes back. A call that does not fit changes nothing and marks the stream as
 * failed, and later calls keep failing until the buffer is rewound, set up again or has its cursor
 * moved. That is why many tests rewind or allocate between two cases.
 */
#include "common/bbuf.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Returned by writes that find too little room; kBad below is what reads return when the data runs
// out or the target is too small.
constexpr int kFull = 0x20000002;
constexpr int kBad = 13;

// Frees its memory on every way out of a test, including a failed ASSERT. It must not be copied,
// since both copies would free the same start.
struct Buf {
    bbuf_t b{};
    ~Buf() { bbuf_free(&b); }
    std::vector<uint8_t> bytes() const { return {b.start, b.start + b.length}; }
};

}  // namespace

TEST(Bbuf, AllocGrowsExactlyAndKeepsLargerMemory)
{
    Buf x;
    ASSERT_EQ(0, bbuf_alloc(&x.b, 16));
    EXPECT_EQ(16u, x.b.capacity);
    ASSERT_EQ(0, bbuf_write_u32(&x.b, 7));
    uint8_t *memory = x.b.start;
    // A smaller request keeps the 16-byte memory but still empties the buffer: length goes to 0
    // and the cursor returns to the start.
    ASSERT_EQ(0, bbuf_alloc(&x.b, 8));
    EXPECT_EQ(memory, x.b.start);
    EXPECT_EQ(16u, x.b.capacity);
    EXPECT_EQ(0u, x.b.length);
    EXPECT_EQ(x.b.start, x.b.cursor);
    ASSERT_EQ(0, bbuf_alloc(&x.b, 32));
    EXPECT_EQ(32u, x.b.capacity);
    EXPECT_EQ(0, bbuf_alloc(nullptr, 8));
}

TEST(Bbuf, IntegersAreLittleEndian)
{
    Buf x;
    ASSERT_EQ(0, bbuf_alloc(&x.b, 32));
    EXPECT_EQ(0, bbuf_write_u8(&x.b, 0xA5));
    EXPECT_EQ(0, bbuf_write_u16(&x.b, 0x1234));
    EXPECT_EQ(0, bbuf_write_u32(&x.b, 0x89ABCDEF));
    EXPECT_EQ(0, bbuf_write_u64(&x.b, 0x0102030405060708ull));
    EXPECT_EQ(0, bbuf_write_f32(&x.b, 1.0f));
    // Low byte first: 0x1234 is stored as 34 12, and 1.0f, whose bits are 0x3F800000, as 00 00 80
    // 3F. The sizes 1 + 2 + 4 + 8 + 4 make 19 bytes.
    const std::vector<uint8_t> want = {0xA5, 0x34, 0x12, 0xEF, 0xCD, 0xAB, 0x89, 0x08, 0x07, 0x06,
                                       0x05, 0x04, 0x03, 0x02, 0x01, 0x00, 0x00, 0x80, 0x3F};
    EXPECT_EQ(want, x.bytes());

    bbuf_rewind(&x.b);
    uint8_t u8;
    uint16_t u16;
    uint32_t u32;
    uint64_t u64;
    float f;
    EXPECT_EQ(0, bbuf_read_u8(&x.b, &u8));
    EXPECT_EQ(0, bbuf_read_u16(&x.b, &u16));
    EXPECT_EQ(0, bbuf_read_u32(&x.b, &u32));
    EXPECT_EQ(0, bbuf_read_u64(&x.b, &u64));
    EXPECT_EQ(0, bbuf_read_f32(&x.b, &f));
    EXPECT_EQ(0xA5, u8);
    EXPECT_EQ(0x1234, u16);
    EXPECT_EQ(0x89ABCDEFu, u32);
    EXPECT_EQ(0x0102030405060708ull, u64);
    EXPECT_EQ(1.0f, f);
    EXPECT_EQ(0u, bbuf_left(&x.b));
}

TEST(Bbuf, WriteThatDoesNotFitWritesNothingAndSticks)
{
    Buf x;
    ASSERT_EQ(0, bbuf_alloc(&x.b, 6));
    ASSERT_EQ(0, bbuf_write_u32(&x.b, 1));
    // Two of the six bytes are left and four are needed, so none is written.
    EXPECT_EQ(kFull, bbuf_write_u32(&x.b, 2));
    EXPECT_EQ(4u, x.b.length);
    EXPECT_EQ(x.b.start + 4, x.b.cursor);
    // A smaller write would fit, but the stream already failed.
    EXPECT_EQ(kFull, bbuf_write_u8(&x.b, 3));
    EXPECT_EQ(4u, x.b.length);
    EXPECT_EQ(kFull, bbuf_error(&x.b));
    // Allocating anew clears the failure even though the size stays the same.
    ASSERT_EQ(0, bbuf_alloc(&x.b, 6));
    EXPECT_EQ(0, bbuf_error(&x.b));
}

TEST(Bbuf, TextThatDoesNotFitIsNotCutShort)
{
    Buf x;
    ASSERT_EQ(0, bbuf_alloc(&x.b, 5));
    // The text takes its five characters plus a NUL, six bytes in all, and is refused whole.
    EXPECT_EQ(kFull, bbuf_write_str(&x.b, "hello"));
    EXPECT_EQ(0u, x.b.length);
    ASSERT_EQ(0, bbuf_alloc(&x.b, 6));
    EXPECT_EQ(0, bbuf_write_str(&x.b, "hello"));
    EXPECT_EQ(6u, x.b.length);
    EXPECT_EQ(0, x.b.start[5]);
    ASSERT_EQ(0, bbuf_alloc(&x.b, 1));
    EXPECT_EQ(0, bbuf_write_str(&x.b, ""));
    EXPECT_EQ((std::vector<uint8_t>{0}), x.bytes());
}

TEST(Bbuf, ReadPastTheEndReadsNothingAndSticks)
{
    Buf x;
    const uint8_t data[] = {1, 2, 3};
    ASSERT_EQ(0, bbuf_set(&x.b, data, 3));
    // A recognisable value shows that a failed read leaves the target untouched.
    uint32_t u32 = 0xDEAD;
    EXPECT_EQ(kBad, bbuf_read_u32(&x.b, &u32));
    EXPECT_EQ(0xDEADu, u32);
    EXPECT_EQ(x.b.start, x.b.cursor);
    uint8_t u8 = 9;
    EXPECT_EQ(kBad, bbuf_read_u8(&x.b, &u8));  // would fit, but the stream failed
    EXPECT_EQ(9, u8);
    // This form returns the byte itself, so a failure shows up as 0 and bbuf_error has to tell it
    // from a real zero.
    EXPECT_EQ(0, bbuf_get_u8(&x.b));
    bbuf_rewind(&x.b);
    EXPECT_EQ(0, bbuf_error(&x.b));
    EXPECT_EQ(1, bbuf_get_u8(&x.b));
    // A null target moves the cursor on without copying, so the next read gives the third byte.
    EXPECT_EQ(0, bbuf_read_bytes(&x.b, nullptr, 1));  // skip
    EXPECT_EQ(0, bbuf_read_u8(&x.b, &u8));
    EXPECT_EQ(3, u8);
    EXPECT_EQ(kBad, bbuf_read_bytes(&x.b, nullptr, 1));
}

// The failure is kept beside the record, which has only its four fields:
// it belongs to that stream as it stands, on the thread that made it.
TEST(Bbuf, FailureBelongsToTheStreamAsItStands)
{
    // On a 64-bit platform two pointers take 16 bytes and capacity and length the other 8, leaving
    // no room for an error field.
    EXPECT_EQ(24u, sizeof(bbuf_t));
    const uint8_t data[] = {1, 2, 3};
    Buf x, other;
    ASSERT_EQ(0, bbuf_set(&x.b, data, 3));
    ASSERT_EQ(0, bbuf_set(&other.b, data, 3));
    EXPECT_EQ(kBad, bbuf_read_u32(&x.b, nullptr));
    EXPECT_EQ(kBad, bbuf_error(&x.b));
    EXPECT_EQ(0, bbuf_error(&other.b));
    EXPECT_EQ(1, bbuf_get_u8(&other.b));
    int elsewhere = -1;
    std::thread([&] { elsewhere = bbuf_error(&x.b); }).join();
    EXPECT_EQ(0, elsewhere);
    // A copy is another stream; the record set up anew by hand is too.
    bbuf_t copy = x.b;
    EXPECT_EQ(0, bbuf_error(&copy));
    EXPECT_EQ(kBad, bbuf_error(&x.b));
    // Moving the cursor by hand makes the kept failure no longer apply, and reading goes on with
    // the second byte.
    x.b.cursor = x.b.start + 1;
    EXPECT_EQ(0, bbuf_error(&x.b));
    EXPECT_EQ(2, bbuf_get_u8(&x.b));
    // Many failed streams at once: the latest ones keep their failure.
    std::vector<Buf> many(40);
    for (Buf &m : many) {
        ASSERT_EQ(0, bbuf_set(&m.b, data, 1));
        EXPECT_EQ(kBad, bbuf_read_u16(&m.b, nullptr));
    }
    // Checks the last 16 of the 40 streams. One byte is there to be read, so kBad can come only
    // from the remembered failure.
    for (size_t i = many.size() - 16; i < many.size(); ++i)
        EXPECT_EQ(kBad, bbuf_read_u8(&many[i].b, nullptr)) << i;
    for (Buf &m : many)
        bbuf_rewind(&m.b);
    for (Buf &m : many)
        EXPECT_EQ(1, bbuf_get_u8(&m.b));
}

TEST(Bbuf, ReadsStopAtTheLengthNotTheCapacity)
{
    Buf x;
    ASSERT_EQ(0, bbuf_alloc(&x.b, 64));
    ASSERT_EQ(0, bbuf_write_u16(&x.b, 5));
    bbuf_rewind(&x.b);
    uint32_t v;
    // Only 2 of the 64 bytes were written; the other memory exists but is not data.
    EXPECT_EQ(kBad, bbuf_read_u32(&x.b, &v));
}

TEST(Bbuf, Strings)
{
    Buf x;
    const char data[] = "ab\0cdef\0xyz";  // the last text has no NUL
    // Leaves out the NUL the compiler adds, so the 11 bytes end in "xyz" without a terminator.
    ASSERT_EQ(0, bbuf_set(&x.b, data, sizeof data - 1));
    char text[5] = "????";
    EXPECT_EQ(0, bbuf_read_str(&x.b, text, 3));  // exactly fits
    EXPECT_STREQ("ab", text);
    // The size counts the NUL as well, and the refused read leaves the previous text in place.
    EXPECT_EQ(kBad, bbuf_read_str(&x.b, text, 4));  // "cdef" needs 5
    EXPECT_STREQ("ab", text);
    bbuf_rewind(&x.b);
    ASSERT_EQ(0, bbuf_read_str(&x.b, text, 5));
    ASSERT_EQ(0, bbuf_read_str(&x.b, text, 5));
    EXPECT_STREQ("cdef", text);
    EXPECT_EQ(kBad, bbuf_read_str(&x.b, text, 5));  // no NUL before the end
    EXPECT_STREQ("cdef", text);
}

TEST(Bbuf, Blocks)
{
    Buf x;
    ASSERT_EQ(0, bbuf_alloc(&x.b, 16));
    EXPECT_EQ(0, bbuf_write_block(&x.b, "abcde", 5));
    EXPECT_EQ(kFull, bbuf_write_block(&x.b, "abcdefgh", 8));  // 12 needed, 7 left
    EXPECT_EQ(9u, x.b.length);
    // A block is a 4-byte little-endian length followed by its bytes, here 4 + 5 = 9.
    EXPECT_EQ((std::vector<uint8_t>{5, 0, 0, 0, 'a', 'b', 'c', 'd', 'e'}), x.bytes());

    bbuf_rewind(&x.b);
    char small[4];
    // len goes in as the room at the target and comes back as the number of bytes read, or 0 on
    // failure.
    uint32_t len = sizeof small;
    EXPECT_EQ(kBad, bbuf_read_block(&x.b, small, &len));
    EXPECT_EQ(0u, len);
    bbuf_rewind(&x.b);
    char big[8];
    len = sizeof big;
    EXPECT_EQ(0, bbuf_read_block(&x.b, big, &len));
    EXPECT_EQ(5u, len);
    EXPECT_EQ(0, std::memcmp(big, "abcde", 5));

    // A stored length beyond the received bytes.
    const uint8_t lying[] = {200, 0, 0, 0, 1, 2};
    ASSERT_EQ(0, bbuf_set(&x.b, lying, sizeof lying));
    char dest[256];
    len = sizeof dest;
    // The target has room for 200 bytes, so the refusal comes from only 2 being present. The
    // cursor goes back in front of the length.
    EXPECT_EQ(kBad, bbuf_read_block(&x.b, dest, &len));
    EXPECT_EQ(0u, len);
    EXPECT_EQ(x.b.start, x.b.cursor);
}

TEST(Bbuf, PrintfAppendAndCopy)
{
    Buf x, y;
    ASSERT_EQ(0, bbuf_printf(&x.b, "%s-%d", "ab", 42));
    EXPECT_EQ(6u, x.b.length);
    // Printing into an empty record allocates exactly the text and its NUL, 5 + 1 bytes.
    EXPECT_EQ(6u, x.b.capacity);
    EXPECT_STREQ("ab-42", reinterpret_cast<const char *>(x.b.start));
    char out[6];
    bbuf_copy_to(&x.b, out);
    EXPECT_STREQ("ab-42", out);

    ASSERT_EQ(0, bbuf_alloc(&y.b, 8));
    ASSERT_EQ(0, bbuf_write_u8(&y.b, '>'));
    EXPECT_EQ(0, bbuf_append(&y.b, &x.b));
    EXPECT_EQ(7u, y.b.length);
    // One byte is free after '>' and six more, so the second append adds nothing.
    EXPECT_EQ(kFull, bbuf_append(&y.b, &x.b));
    EXPECT_EQ(7u, y.b.length);
    Buf empty;
    ASSERT_EQ(0, bbuf_alloc(&y.b, 8));
    EXPECT_EQ(0, bbuf_append(&y.b, &empty.b));
    EXPECT_EQ(0u, y.b.length);
}

TEST(Bbuf, LoadFile)
{
    char path[] = "/tmp/bbuf_test_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const char content[] = "line one\nline two\n";
    ASSERT_EQ(static_cast<ssize_t>(sizeof content - 1), write(fd, content, sizeof content - 1));
    close(fd);
    Buf x;
    EXPECT_EQ(0, bbuf_load_file(&x.b, path));
    EXPECT_EQ(sizeof content - 1, x.b.length);
    EXPECT_EQ(0, std::memcmp(x.b.start, content, x.b.length));
    unlink(path);
    // With the file removed, loading reports 2.
    EXPECT_EQ(2, bbuf_load_file(&x.b, path));
}

TEST(Bbuf, FreeLeavesAZeroedRecord)
{
    bbuf_t b{};
    ASSERT_EQ(0, bbuf_set(&b, "abc", 3));
    bbuf_free(&b);
    EXPECT_EQ(nullptr, b.start);
    EXPECT_EQ(nullptr, b.cursor);
    EXPECT_EQ(0u, b.capacity);
    EXPECT_EQ(0u, b.length);
    EXPECT_EQ(0, bbuf_error(&b));
    bbuf_free(&b);  // a zeroed record frees again
}
