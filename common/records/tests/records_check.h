// Checks shared by the record tests: encode a record the way a sender does,
// read it the way a receiver does, and run a table of records through round
// trips and truncated streams.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/marshal.h"

namespace records_check {

using bytes_t = std::vector<uint8_t>;

template <typename T>
using marshal_of = int (*)(bbuf_t *, marshal_mode_t, T *);

// Size with mode 0, a stream of exactly that size, write with mode 1.
template <typename T>
bytes_t encode(marshal_of<T> fn, T *r)
{
    bbuf_t s{};
    int size = fn(&s, MARSHAL_SIZE, r);
    EXPECT_GE(size, 0);
    EXPECT_EQ(0, bbuf_alloc(&s, static_cast<uint32_t>(size)));
    EXPECT_EQ(0, fn(&s, MARSHAL_WRITE, r));
    EXPECT_EQ(static_cast<uint32_t>(size), s.length);
    bytes_t out(s.start, s.start + s.length);
    bbuf_free(&s);
    return out;
}

// Reads bytes with mode 2; *left receives the bytes the read did not take.
template <typename T>
int decode(marshal_of<T> fn, const bytes_t &bytes, T *r, uint32_t *left = nullptr)
{
    bbuf_t s{};
    EXPECT_EQ(0, bbuf_set(&s, bytes.data(), static_cast<uint32_t>(bytes.size())));
    int rc = fn(&s, MARSHAL_READ, r);
    if (left)
        *left = bbuf_left(&s);
    bbuf_free(&s);
    return rc;
}

// One record of a table: a filled record's bytes, and a read of bytes into a
// fresh record that, when it succeeds, writes the record back.
struct record_case {
    std::string name;
    uint32_t size;  // the size the record's layout gives
    std::function<bytes_t()> encode;
    std::function<int(const bytes_t &, bytes_t *again, uint32_t *left)> decode;
};

// init and release set up and free records that own memory (lists); the
// record itself is heap-allocated and zeroed, as the large ones need.
template <typename T>
record_case make_case(std::string name, marshal_of<T> fn, std::function<void(T *)> fill,
                      uint32_t size, std::function<void(T *)> init = {},
                      std::function<void(T *)> release = {})
{
    record_case c;
    c.name = std::move(name);
    c.size = size;
    c.encode = [=] {
        auto r = std::make_unique<T>();
        if (init)
            init(r.get());
        fill(r.get());
        bytes_t out = records_check::encode(fn, r.get());
        if (release)
            release(r.get());
        return out;
    };
    c.decode = [=](const bytes_t &bytes, bytes_t *again, uint32_t *left) {
        auto r = std::make_unique<T>();
        if (init)
            init(r.get());
        int rc = records_check::decode(fn, bytes, r.get(), left);
        if (rc == 0 && again)
            *again = records_check::encode(fn, r.get());
        if (release)
            release(r.get());
        return rc;
    };
    return c;
}

// Every record: the stated size, read back whole, written again to the same
// bytes.
inline void expect_round_trips(const std::vector<record_case> &cases)
{
    for (const record_case &c : cases) {
        SCOPED_TRACE(c.name);
        bytes_t bytes = c.encode();
        EXPECT_EQ(c.size, bytes.size());
        bytes_t again;
        uint32_t left = 1;
        ASSERT_EQ(0, c.decode(bytes, &again, &left));
        EXPECT_EQ(0u, left);
        EXPECT_EQ(bytes, again);
    }
}

// Every stream cut short fails with 13 (LeakSanitizer watches what the
// failed reads allocated). Long streams are cut at every byte of their start
// and end and at a spread of points between.
inline void expect_truncations_fail(const std::vector<record_case> &cases)
{
    for (const record_case &c : cases) {
        SCOPED_TRACE(c.name);
        bytes_t bytes = c.encode();
        std::vector<size_t> cuts;
        for (size_t n = 0; n < bytes.size(); n++) {
            if (bytes.size() <= 2048 || n < 64 || bytes.size() - n <= 16 ||
                n % (bytes.size() / 40) == 0)
                cuts.push_back(n);
        }
        for (size_t n : cuts) {
            bytes_t cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
            ASSERT_EQ(13, c.decode(cut, nullptr, nullptr)) << "cut at " << n;
        }
    }
}

inline void put_u16(bytes_t *b, uint16_t v)
{
    b->push_back(static_cast<uint8_t>(v));
    b->push_back(static_cast<uint8_t>(v >> 8));
}

inline void put_u32(bytes_t *b, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        b->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

inline void put_bytes(bytes_t *b, std::initializer_list<uint8_t> bytes)
{
    b->insert(b->end(), bytes);
}

inline void put_zeros(bytes_t *b, size_t n)
{
    b->insert(b->end(), n, 0);
}

}  // namespace records_check
