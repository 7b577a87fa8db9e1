// The TQ251 and TQ251v2 log memories as read from the devices: any page
// contents must decode within the image and within the lists' bounds.
// Byte 0 chooses the model (bit 0: TQ251v2), bytes 1-11 the derived
// channels of the TQ251v2; the rest is the memory image.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "server/drivers/tq251/tq251_comm.h"
#include "server/drivers/tq251/tq251v2_comm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 + TQ251V2_CHANNELS) return 0;
    const bool v2 = data[0] & 1;
    uint8_t logged[TQ251V2_CHANNELS];
    for (size_t i = 0; i < TQ251V2_CHANNELS; ++i) logged[i] = data[1 + i] & 1;
    data += 1 + TQ251V2_CHANNELS;
    size -= 1 + TQ251V2_CHANNELS;
    if (!v2) {
        static std::vector<uint8_t> image(TQ251_PAGES * TQ251_PAGE_SIZE);
        static std::unique_ptr<tq251_log_area_t> area(new tq251_log_area_t);
        memset(image.data(), 0xFF, image.size());
        memcpy(image.data(), data, size < image.size() ? size : image.size());
        tq251_log_t log{};
        log.area = area.get();
        tq251_log_decode(image.data(), &log);
        for (uint16_t n : {log.internal_count, log.temperature_count, log.pressure_count, log.humidity_count,
                           log.flow_count, log.record_count})
            if (n > TQ251_LOG_ROOM) __builtin_trap();
        return 0;
    }
    static std::vector<uint8_t> image(static_cast<size_t>(TQ251V2_PAGES) * TQ251V2_PAGE_SIZE);
    memset(image.data(), 0xFF, image.size());
    memcpy(image.data(), data, size < image.size() ? size : image.size());
    tq251v2_log_t log{};
    list_init(&log.records, 1);
    for (auto &l : log.channels) list_init(&l, 1);
    int rc = tq251v2_log_decode(image.data(), logged, &log);
    bool bad = rc != 0;
    for (auto &l : log.channels) bad = bad || list_count(&l) > list_count(&log.records);
    list_dispose(&log.records);
    for (auto &l : log.channels) list_dispose(&l);
    if (bad) __builtin_trap();
    return 0;
}
