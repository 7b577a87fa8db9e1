// The TQ246 log memory as read from the device: any page contents must
// decode within the image. The first 15 bytes choose the derived channels.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "server/drivers/tq246/tq246_comm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    uint8_t logged[TQ246_CHANNELS] = {};
    size_t head = size < TQ246_CHANNELS ? size : TQ246_CHANNELS;
    for (size_t i = 0; i < head; ++i) logged[i] = data[i] & 1;
    data += head;
    size -= head;
    static std::vector<uint8_t> image(static_cast<size_t>(TQ246_PAGES) * TQ246_PAGE_SIZE);
    memset(image.data(), 0xFF, image.size());
    memcpy(image.data(), data, size < image.size() ? size : image.size());
    tq246_log_t log{};
    list_init(&log.events, 1);
    for (auto &l : log.channels) list_init(&l, 1);
    int rc = tq246_log_decode(image.data(), logged, &log);
    uint32_t events = list_count(&log.events);
    bool bad = rc != 0 || list_count(&log.channels[0]) > events;
    list_dispose(&log.events);
    for (auto &l : log.channels) list_dispose(&l);
    if (bad) __builtin_trap();
    return 0;
}
