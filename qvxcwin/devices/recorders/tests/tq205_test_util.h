// Status records of tests, built from the channel kinds.
#pragma once

#include <initializer_list>

#include "common/bbuf.h"
#include "qvxcwin/devices/recorders/Tq205Status.h"
#include "qvxcwin/res/StringTable.h"

inline void PutU16(Tq205Record &r, size_t offset, uint16_t v) {
    r[offset] = static_cast<uint8_t>(v);
    r[offset + 1] = static_cast<uint8_t>(v >> 8);
}

inline void PutU32(Tq205Record &r, size_t offset, uint32_t v) {
    for (size_t i = 0; i < 4; i++) r[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A valid record with these channel kinds from channel 0 on.
inline Tq205Record ValidRecord(std::initializer_list<uint8_t> kinds) {
    Tq205Record r{};
    size_t ch = 0;
    for (uint8_t k : kinds) r[16 + ch++] = k;
    r[134] = 1;
    return r;
}

// Puts a status record into a device context as the poll would; the
// marshaller's result.
inline int SetContextRecord(qvxc_device_t &context, const Tq205Record &r) {
    bbuf_t stream;
    bbuf_zero(&stream);
    int rc = bbuf_set(&stream, r.data(), static_cast<uint32_t>(r.size()));
    bbuf_rewind(&stream);
    qvxc_device_lock(&context);
    if (rc == 0) rc = context.status_marshal(&stream, MARSHAL_READ, context.status);
    qvxc_device_unlock(&context);
    bbuf_free(&stream);
    return rc;
}
