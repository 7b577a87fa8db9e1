// Random log files: headers, counts and start times as a recorder might
// hold them after a fault. Decoding, consolidation and the read-out must
// stay inside the cache and the read-out's room.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "server/drivers/tq212/dev_tq212.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2) return 0;
    static std::unique_ptr<dev_tq212_t> context(new dev_tq212_t());
    static std::vector<tq212_log_entry_t> room(TQ212_LOG_ROOM);
    dev_tq212_t *c = context.get();
    memset(c, 0, sizeof *c);
    // Current file 0..767, so numbers above 508 are tried too.
    c->current_file = static_cast<uint32_t>(((data[0] << 8) | data[1]) % 768);
    data += 2;
    size -= 2;
    // Each 128-byte chunk lands in the file its position selects.
    for (size_t at = 0, k = 0; at + 128 <= size; at += 128, ++k) {
        const uint32_t number = static_cast<uint32_t>((k * 37) % TQ212_FILES + 1);
        dev_tq212_decode_file(nullptr, number, data + at, &c->files[number - 1]);
    }
    dev_tq212_log_consolidate(c);
    tq212_log_t log = {0, 1, 0, 0, room.data(), TQ212_LOG_ROOM};
    uint32_t file = dev_tq212_file_next(c->current_file);
    for (uint32_t n = 0; n < TQ212_FILES; ++n) {
        if (dev_tq212_build_log(&c->files[file - 1], &log) != 0) break;
        file = dev_tq212_file_next(file);
    }
    if (log.count > TQ212_LOG_ROOM) __builtin_trap();
    return 0;
}
