// Steps shared by the record marshallers of common/records/.
#pragma once

#include <cstdint>
#include <cstring>

#include "common/bbuf.h"
#include "common/marshal.h"

namespace record_util {

inline bool active(marshal_mode_t mode)
{
    return mode == MARSHAL_WRITE || mode == MARSHAL_READ;
}

// A fixed-size record: mode 0 answers size; modes 1 and 2 run the fields
// (reading into a cleared record) and answer the stream's error.
template <typename T, typename Fields>
int record(bbuf_t *s, marshal_mode_t mode, T *r, int size, Fields fields)
{
    if (mode == MARSHAL_SIZE)
        return size;
    if (!active(mode))
        return 0;
    if (mode == MARSHAL_READ)
        std::memset(r, 0, sizeof *r);
    fields();
    return bbuf_error(s);
}

// Bytes that the size counts beyond the fields: written as zeros, so that
// an answer sized by mode 0 carries no stale memory, and never read: a peer
// need not send them, and a reader stops after the last field.
inline void pad(bbuf_t *s, marshal_mode_t mode, uint32_t n)
{
    if (mode != MARSHAL_WRITE)
        return;
    uint8_t zeros[16] = {};
    while (n) {
        uint32_t k = n < sizeof zeros ? n : sizeof zeros;
        marshal_bytes(s, mode, zeros, k);
        n -= k;
    }
}

}  // namespace record_util
