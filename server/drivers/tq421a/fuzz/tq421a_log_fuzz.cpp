// The TQ421A log memory as the device sends it: any bytes must decode
// within the answer's room, never past a block or the memory.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "server/drivers/tq421a/tq421a_comm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2) return 0;
    tq421a_alarms_t cfg = {};
    cfg.type_a = data[0];
    cfg.type_b = data[1];
    cfg.interval_min = 1;
    // The memory exactly as long as the input, so that reads past it show.
    std::vector<uint8_t> memory(data + 2, data + size);
    static std::unique_ptr<tq421a_log_record_t[]> room(new tq421a_log_record_t[TQ421A_LOG_RECORDS_MAX]);
    tq421a_log_records_t out = {};
    out.records = room.get();
    out.capacity = TQ421A_LOG_RECORDS_MAX;
    tq421A_log_decode(memory.data(), memory.size(), &cfg, &out);
    if (out.count > out.capacity) __builtin_trap();
    return 0;
}
