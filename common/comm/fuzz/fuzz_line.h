// A channel driver whose reads deliver the fuzz input, byte by byte, as a
// device's answers, then time out; writes go nowhere. For the protocol
// drivers' fuzz targets: the "fuzz:" driver and a channel "fuzz:line" on it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/comm/comm.h"

namespace fuzz_line {

inline const uint8_t *g_data;
inline size_t g_size, g_pos;

inline int op_ok(void *, const char *) { return 0; }
inline int op_ok0(void *) { return 0; }
inline int op_read(void *, uint32_t *length, void *buffer, int32_t) {
    uint32_t n = 0;
    auto *out = static_cast<uint8_t *>(buffer);
    while (n < *length && g_pos < g_size) out[n++] = g_data[g_pos++];
    const bool short_read = n < *length;
    *length = n;
    return short_read ? 1460 : 0;
}
inline int op_write(void *, uint32_t *, const void *, int32_t) { return 0; }
inline int op_control(void *, uint32_t, uint32_t, void *) { return 0; }

inline const comm_driver_t driver = {"fuzz:",  0,       op_ok,    op_ok0,  nullptr,  nullptr,
                                     op_ok,    op_ok0,  nullptr,  nullptr, nullptr,  nullptr,
                                     nullptr,  op_read, op_write, op_ok0,  op_control, nullptr};

// The channel registry with the fuzz driver; once per process.
inline void register_driver() {
    comm_registry_init();
    comm_register_driver(&driver);
}

inline void feed(const uint8_t *data, size_t size) {
    g_data = data;
    g_size = size;
    g_pos = 0;
}

// A channel on the line that answers with `data`, closed when it goes;
// ok() false when it could not be created.
class Line {
public:
    Line(const uint8_t *data, size_t size) {
        feed(data, size);
        comm_zero(&channel_);
        created_ = comm_create(&channel_, "fuzz:line") == 0;
    }
    ~Line() {
        if (!created_) return;
        comm_close(&channel_);
        comm_destroy(&channel_);
    }
    Line(const Line &) = delete;
    Line &operator=(const Line &) = delete;
    bool ok() const { return created_; }
    comm_channel_t *channel() { return &channel_; }

private:
    comm_channel_t channel_;
    bool created_ = false;
};

}  // namespace fuzz_line
