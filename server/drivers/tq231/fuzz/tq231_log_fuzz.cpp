// The TQ231 log memory as read from the device: any page contents must
// decode within the image and the lists' room.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "server/drivers/tq231/tq231_comm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static std::unique_ptr<tq231_log_t> log(new tq231_log_t);
    std::vector<uint8_t> image(TQ231_PAGES * TQ231_PAGE_SIZE, 0xFF);
    memcpy(image.data(), data, size < image.size() ? size : image.size());
    tq231_log_decode(image.data(), log.get());
    if (log->t1_count > TQ231_LOG_ROOM || log->event_count != log->t1_count ||
        log->t2_count != log->t1_t2_count || log->rh_count > log->t1_count)
        __builtin_trap();
    return 0;
}
