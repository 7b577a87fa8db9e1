// A logger's answer bytes into its read-out's own request, read by the
// request's unmarshaller as the client library would.
#pragma once

#include <cstdint>
#include <vector>

#include "common/bbuf.h"
#include "common/marshal.h"
#include "qvxcwin/devices/common/DeviceReadout.h"

// The unmarshaller's result (0 when the bytes were read whole).
inline int ReadIntoRequest(LogReadout &readout, const std::vector<uint8_t> &bytes) {
    DeviceRequest request = readout.Request(false);
    bbuf_t stream;
    bbuf_zero(&stream);
    int rc = bbuf_set(&stream, bytes.data(), static_cast<uint32_t>(bytes.size()));
    if (rc == 0) {
        bbuf_rewind(&stream);
        rc = request.unmarshal_answer(&stream, MARSHAL_READ, request.answer);
    }
    bbuf_free(&stream);
    return rc;
}
