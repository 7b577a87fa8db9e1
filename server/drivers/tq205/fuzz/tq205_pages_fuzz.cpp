// Log pages as the recorder delivers them: the input fills the channel
// types, the wrap flag, the write page and the page cache. Whatever the
// pages say, decoding stays inside the pages and ends with a code.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "server/drivers/tq205/tq205_comm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 11) return 0;
    static tq205_comm_t c;
    std::memset(&c, 0, sizeof(c));
    c.model = 205;
    lock_zero(&c.cache_lock);
    if (lock_init(&c.cache_lock) != 0) return 0;
    c.cache = static_cast<uint8_t *>(std::calloc(TQ205_PAGES, TQ205_PAGE_SIZE));
    if (c.cache != nullptr) {
        std::memcpy(c.head.tq205.channel_type, data, 8);
        c.head.tq205.memory_wrapped = data[8] & 1;
        c.head.tq205.write_page = data[9];
        data += 10;
        size -= 10;
        size_t n = size < TQ205_PAGE_SIZE ? size : TQ205_PAGE_SIZE;
        std::memcpy(c.current, data, n);
        size_t cached = size < TQ205_PAGES * TQ205_PAGE_SIZE ? size : TQ205_PAGES * TQ205_PAGE_SIZE;
        std::memcpy(c.cache, data, cached);
        tq205_decode_samples(&c, (data[0] & 1) != 0);
    }
    tq205_comm_close(&c);
    return 0;
}
