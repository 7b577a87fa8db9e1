// Device input of both recorders: the first byte picks the model and what
// the rest is: an answer frame, the data of a "VR", "MR" or "CF" answer, or
// log pages with the current page, the write page and the wrap flag.
// Whatever the device says, every reader stays inside its bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "server/drivers/tq423/tq423_comm.h"

namespace {

constexpr size_t kPagesUsed = 8;  // pages the input may fill

tq423_comm_t *context() {
    static tq423_comm_t *c = [] {
        auto *p = static_cast<tq423_comm_t *>(std::calloc(1, sizeof(tq423_comm_t)));
        list_init(&p->records, 1);
        lock_init(&p->cache_lock);
        p->flash = static_cast<uint8_t *>(std::calloc(TQ423_PAGES, TQ423_PAGE_SIZE));
        p->trace.log_level = -1;
        return p;
    }();
    return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 4) return 0;
    const uint8_t pick = data[0];
    const bool t237 = (pick & 0x80) != 0;
    data += 1;
    size -= 1;
    switch (pick & 0x07) {
    case 0: {
        char letters[2];
        uint16_t sequence;
        uint32_t m = static_cast<uint32_t>(data[0] | (data[1] << 8));
        tq423_answer_check(data + 2, static_cast<uint32_t>(size - 2), m, letters, &sequence);
        break;
    }
    case 1: {
        tq423_version_t v423;
        tq237_version_t v237;
        if (t237) tq237_decode_version(data, static_cast<uint32_t>(size), data[0] & 1, &v237);
        else tq423_decode_version(data, static_cast<uint32_t>(size), data[0] & 1, &v423);
        break;
    }
    case 2: {
        auto *m423 = static_cast<tq423_measure_t *>(std::malloc(sizeof(tq423_measure_t)));
        auto *m237 = static_cast<tq237_measure_t *>(std::malloc(sizeof(tq237_measure_t)));
        if (m423 != nullptr && m237 != nullptr) {
            if (t237) tq237_decode_measure(data, static_cast<uint32_t>(size), m237);
            else tq423_decode_measure(data, static_cast<uint32_t>(size), m423);
        }
        std::free(m423);
        std::free(m237);
        break;
    }
    case 3: {
        auto *s423 = static_cast<tq423_settings_t *>(std::malloc(sizeof(tq423_settings_t)));
        auto *s237 = static_cast<tq237_settings_t *>(std::malloc(sizeof(tq237_settings_t)));
        if (s423 != nullptr && s237 != nullptr) {
            if (t237) tq237_decode_settings(data, static_cast<uint32_t>(size), s237);
            else tq423_decode_settings(data, static_cast<uint32_t>(size), s423);
        }
        std::free(s423);
        std::free(s237);
        break;
    }
    default: {
        tq423_comm_t *c = context();
        if (c->flash == nullptr) return 0;
        c->model = t237 ? 237 : 423;
        const uint16_t write_page = static_cast<uint16_t>((data[0] | (data[1] << 8)) % 2049);
        const uint8_t wrapped = data[2] & 1;
        data += 3;
        size -= 3;
        // The first bytes are the current page, the rest fill pages from 0.
        std::memset(c->current, 0, sizeof(c->current));
        size_t n = size < TQ423_PAGE_SIZE ? size : TQ423_PAGE_SIZE;
        std::memcpy(c->current, data, n);
        std::memset(c->flash, 0, kPagesUsed * TQ423_PAGE_SIZE);
        size_t rest = size - n;
        if (rest > kPagesUsed * TQ423_PAGE_SIZE) rest = kPagesUsed * TQ423_PAGE_SIZE;
        std::memcpy(c->flash, data + n, rest);
        tq423_comm_parse_eeprom(c, write_page, wrapped);
        list_free_nodes(&c->records);
        break;
    }
    }
    return 0;
}
