// Checks shared by the per-model record tests: encode, decode, random
// round trips and truncated streams.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/bbuf.h"
#include "common/marshal.h"

namespace record_check {

using bytes_t = std::vector<uint8_t>;

// A zero-filled record on the heap (some records are large).
template <typename T>
struct boxed {
    T *p = static_cast<T *>(std::calloc(1, sizeof(T)));
    boxed() = default;
    boxed(const boxed &) = delete;
    boxed &operator=(const boxed &) = delete;
    ~boxed() { std::free(p); }
    T *operator->() { return p; }
    T &operator*() { return *p; }
};

// Sizes the stream by mode 0 and writes the record, which may write less
// than its size counts: the bytes written.
template <typename T, typename Fn>
bytes_t encode_fields(Fn fn, T *r)
{
    bbuf_t b;
    bbuf_zero(&b);
    int size = fn(&b, MARSHAL_SIZE, r);
    EXPECT_GE(size, 0);
    EXPECT_EQ(bbuf_alloc(&b, static_cast<uint32_t>(size)), 0);
    EXPECT_EQ(fn(&b, MARSHAL_WRITE, r), 0);
    EXPECT_LE(b.length, static_cast<uint32_t>(size));
    bytes_t out(b.start, b.start + b.length);
    bbuf_free(&b);
    return out;
}

// Sizes the stream by mode 0, writes the record and checks that the bytes
// written are exactly the size.
template <typename T, typename Fn>
bytes_t encode(Fn fn, T *r)
{
    bytes_t out = encode_fields(fn, r);
    EXPECT_EQ(out.size(), static_cast<size_t>(fn(nullptr, MARSHAL_SIZE, r)));
    return out;
}

// Reads the record from the bytes; without left the stream must be used up
// on success, with it *left receives what the read did not take.
template <typename T, typename Fn>
int decode(Fn fn, const bytes_t &bytes, T *r, uint32_t *left = nullptr)
{
    bbuf_t b;
    bbuf_zero(&b);
    bbuf_set(&b, bytes.data(), static_cast<uint32_t>(bytes.size()));
    int rc = fn(&b, MARSHAL_READ, r);
    if (left) {
        *left = bbuf_left(&b);
    } else if (!rc) {
        EXPECT_EQ(bbuf_left(&b), 0u);
    }
    bbuf_free(&b);
    return rc;
}

inline bytes_t random_bytes(size_t n, uint32_t seed)
{
    bytes_t out(n);
    for (auto &byte : out) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<uint8_t>(seed >> 16);
    }
    return out;
}

// Every shorter prefix of a good encoding fails with 13. Long encodings are
// cut at a sample of lengths. clear runs after each read (list owners free
// there).
template <typename T, typename Fn, typename Clear>
void expect_truncations_fail(Fn fn, const bytes_t &good, Clear clear)
{
    boxed<T> r;
    size_t step = good.size() > 600 ? good.size() / 300 : 1;
    for (size_t n = 0; n < good.size(); n += step) {
        bytes_t cut(good.begin(), good.begin() + static_cast<long>(n));
        EXPECT_EQ(decode(fn, cut, r.p), 13) << "length " << n;
        clear(r.p);
    }
    bytes_t cut(good.begin(), good.end() - 1);
    EXPECT_EQ(decode(fn, cut, r.p), 13);
    clear(r.p);
}

template <typename T, typename Fn>
void expect_truncations_fail(Fn fn, const bytes_t &good)
{
    expect_truncations_fail<T>(fn, good, [](T *) {});
}

// A fixed-size record without texts: mode 0 gives size; any bytes of that
// size read as a record (flags become 0 or 1) that writes back to bytes
// that read back to the same record; every shorter stream fails with 13.
template <typename T, typename Fn>
void check_fixed(Fn fn, int size, uint32_t seed = 1)
{
    boxed<T> a, b;
    EXPECT_EQ(fn(nullptr, MARSHAL_SIZE, a.p), size);
    bytes_t noise = random_bytes(static_cast<size_t>(size), seed);
    ASSERT_EQ(decode(fn, noise, a.p), 0);
    bytes_t once = encode(fn, a.p);
    ASSERT_EQ(decode(fn, once, b.p), 0);
    EXPECT_EQ(std::memcmp(a.p, b.p, sizeof(T)), 0);
    EXPECT_EQ(encode(fn, b.p), once);
    expect_truncations_fail<T>(fn, once);
}

}  // namespace record_check
