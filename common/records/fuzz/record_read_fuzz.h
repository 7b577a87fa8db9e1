// Reads random bytes as one record: a read must stay inside the stream and
// the record (AddressSanitizer), free what it allocated (LeakSanitizer), and
// a record it accepts must write back to as many bytes as it took.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "common/marshal.h"

namespace record_read_fuzz {

template <typename T>
using marshal_of = int (*)(bbuf_t *, marshal_mode_t, T *);

template <typename T>
void check_read(marshal_of<T> fn, const uint8_t *data, size_t size, void (*init)(T *) = nullptr,
                void (*release)(T *) = nullptr)
{
    // The stream on the heap at its exact size, so reading past it is seen.
    bbuf_t in{};
    if (bbuf_set(&in, data, static_cast<uint32_t>(size)) != 0)
        return;
    // Left uninitialised: a read must not depend on what the record held
    // (the big sample records would otherwise be cleared on every run).
    std::unique_ptr<T> r(new T);
    if (init)
        init(r.get());
    int rc = fn(&in, MARSHAL_READ, r.get());
    if (rc == 0) {
        uint32_t taken = in.length - bbuf_left(&in);
        bbuf_t out{};
        int encoded = fn(&out, MARSHAL_SIZE, r.get());
        if (encoded < 0 || static_cast<uint32_t>(encoded) != taken)
            std::abort();
        if (bbuf_alloc(&out, taken) != 0 || fn(&out, MARSHAL_WRITE, r.get()) != 0 ||
            out.length != taken)
            std::abort();
        bbuf_free(&out);
    } else if (rc != 13 && rc != 8) {
        std::abort();
    }
    if (release)
        release(r.get());
    bbuf_free(&in);
}

// The first byte picks one of the records by its place (modulo their
// number), the rest is the stream that record is read from.
template <typename... T>
void check_one_of(const uint8_t *data, size_t size, marshal_of<T>... fns)
{
    if (size == 0)
        return;
    const size_t pick = data[0] % sizeof...(T);
    size_t at = 0;
    ((at++ == pick ? check_read(fns, data + 1, size - 1) : void()), ...);
}

}  // namespace record_read_fuzz
