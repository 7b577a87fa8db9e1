// The log memory's pages into log records: time marks, then data blocks of
// samples at the mark's interval. Nothing is read past a block or a page.
#include <cstdlib>
#include <cstring>

#include "common/err.h"
#include "server/drivers/tq423/tq423_comm.h"

namespace {

constexpr uint8_t kTimeMark = 128;
constexpr uint8_t kPageEnd = 255;

// What the last time mark said; kept from page to page.
struct MarkState {
    uint32_t base;       // time of the previous sample (1970 seconds)
    uint32_t interval;
    uint8_t flags;
    uint32_t type[TQ423_INPUTS];
    uint16_t word[TQ423_INPUTS];
    uint8_t mask;        // TQ237: channel mask
    uint16_t word237;    // TQ237: the per-record word
    uint32_t last_time;  // of the last record made
};

uint32_t get32(const uint8_t *p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// A little-endian value of w bytes: no value when the top bit of its last
// byte is set, else sign-extended.
int32_t sample_value(const uint8_t *p, uint32_t w) {
    uint32_t raw = 0;
    for (uint32_t b = 0; b < w; ++b) raw |= static_cast<uint32_t>(p[b]) << (8 * b);
    uint32_t top = 1u << (8 * w - 1);
    if (raw & top) return static_cast<int32_t>(TQ423_NO_VALUE);
    return static_cast<int32_t>(raw);
}

bool append(tq423_comm_t *c, const void *record, size_t size) {
    void *copy = std::malloc(size);
    if (copy == nullptr) return false;
    std::memcpy(copy, record, size);
    if (list_append(&c->records, copy) == nullptr) {
        std::free(copy);
        return false;
    }
    return true;
}

// Samples of a TQ423 data block; false without memory.
bool block_tq423(tq423_comm_t *c, MarkState &st, const uint8_t *p, uint32_t len) {
    uint32_t size = 0;
    for (uint32_t k = 0; k < TQ423_INPUTS; ++k)
        for (uint32_t j = 0; j < tq423_probe_channels(st.type[k]) && j < TQ423_CHANNELS; ++j)
            size += tq423_probe_width(st.type[k], j);
    if (size == 0) return true;  // no channel at all: the block ends
    for (uint32_t at = 0; at + size <= len; at += size) {
        tq423_log_record_t r;
        std::memset(&r, 0, sizeof(r));
        r.time = st.base + st.interval;
        st.base = r.time;
        r.flags = st.flags;
        const uint8_t *v = p + at;
        for (uint32_t k = 0; k < TQ423_INPUTS; ++k) {
            uint32_t channels = tq423_probe_channels(st.type[k]);
            for (uint32_t j = 0; j < TQ423_CHANNELS; ++j)
                r.value[k][j] = static_cast<int32_t>(TQ423_NO_VALUE);
            if (channels == 0) continue;
            r.input_type[k] = st.type[k];
            r.words[k] = st.word[k];
            for (uint32_t j = 0; j < channels && j < TQ423_CHANNELS; ++j) {
                uint32_t w = tq423_probe_width(st.type[k], j);
                r.value[k][j] = sample_value(v, w);
                r.present[k][j] = 1;
                r.quantity[k][j] = tq423_quantity(st.type[k], j);
                v += w;
            }
        }
        st.last_time = r.time;
        if (!append(c, &r, sizeof(r))) return false;
    }
    return true;
}

bool block_tq237(tq423_comm_t *c, MarkState &st, const uint8_t *p, uint32_t len) {
    uint32_t width[4] = {};
    uint32_t size = 0;
    for (uint32_t ch = 0; ch < 4; ++ch) {
        if (!(st.mask & (1u << ch))) continue;
        width[ch] = (st.mask & 0x10) && ch < 2 ? 3 : 2;
        size += width[ch];
    }
    if (size == 0) return true;
    for (uint32_t at = 0; at + size <= len; at += size) {
        tq237_log_record_t r;
        std::memset(&r, 0, sizeof(r));
        r.time = st.base + st.interval;
        st.base = r.time;
        r.flags = st.flags;
        r.word = st.word237;
        const uint8_t *v = p + at;
        for (uint32_t ch = 0; ch < 4; ++ch) {
            r.value[ch] = static_cast<int32_t>(TQ423_NO_VALUE);
            if (width[ch] == 0) continue;
            r.value[ch] = sample_value(v, width[ch]);
            v += width[ch];
        }
        for (uint32_t b = 0; b < 6; ++b) r.mask[b] = (st.mask >> b) & 1;
        st.last_time = r.time;
        if (!append(c, &r, sizeof(r))) return false;
    }
    return true;
}

// One page; false without memory.
bool parse_page(tq423_comm_t *c, MarkState &st, const uint8_t *p, uint32_t number, bool crc) {
    if (p[0] != 1 && p[0] != 2) return true;
    if (crc && tq423_crc(p, TQ423_PAGE_SIZE) != 0) return true;
    const bool t237 = c->model == 237;
    const uint32_t mark_size = t237 ? 10 : 16;
    uint32_t pos = 1;
    while (pos < TQ423_ITEM_END) {
        uint8_t code = p[pos];
        if (code == kPageEnd) break;
        if (code == kTimeMark) {
            // An item that does not fit its page ends the page.
            if (pos + 1 + mark_size > TQ423_ITEM_END) break;
            const uint8_t *m = p + pos + 1;
            uint32_t time = get32(m) + TQ423_TIME_2000;
            comm_trace(&c->trace, 6, "tq423_comm_parse_eeprom page_time: %d %d",
                        static_cast<int>(number), static_cast<int>(time));
            if (st.last_time > 0 && time < st.last_time) break;
            st.interval = static_cast<uint32_t>(m[4] | (m[5] << 8));
            st.base = time - st.interval;
            st.flags = m[6];
            if (t237) {
                st.mask = m[7];
                st.word237 = static_cast<uint16_t>(m[8] | (m[9] << 8));
            } else {
                for (uint32_t k = 0; k < TQ423_INPUTS; ++k) {
                    st.type[k] = m[7 + k];
                    st.word[k] = static_cast<uint16_t>(m[10 + 2 * k] | (m[11 + 2 * k] << 8));
                }
            }
            pos += 1 + mark_size;
        } else if (code >= 1 && code < kTimeMark) {
            uint32_t len = code - 1u;
            if (pos + 1 + len > TQ423_ITEM_END) break;
            bool ok = t237 ? block_tq237(c, st, p + pos + 1, len) : block_tq423(c, st, p + pos + 1, len);
            if (!ok) return false;
            pos += 1 + len;
        } else {
            ++pos;
        }
    }
    return true;
}

}  // namespace

int tq423_comm_parse_eeprom(tq423_comm_t *c, uint16_t write_page, uint8_t wrapped) {
    lock_enter(&c->cache_lock);
    list_free_nodes(&c->records);
    uint32_t start = 0;
    if (wrapped) {
        start = write_page + 1u;
        if (start >= TQ423_PAGES) start = 0;
    }
    comm_trace(&c->trace, 6, "tq423_comm_parse_eeprom start_page: %d", static_cast<int>(start));
    MarkState st;
    std::memset(&st, 0, sizeof(st));
    int rc = 0;
    if (c->flash != nullptr) {
        for (uint32_t i = 0; i < TQ423_PAGES && rc == 0; ++i) {
            uint32_t page = (start + i) % TQ423_PAGES;
            if (!parse_page(c, st, c->flash + page * TQ423_PAGE_SIZE, page, page != 0))
                rc = ERR_NOT_ENOUGH_MEMORY;
        }
    }
    // Back at the start page: the page being written comes last.
    if (rc == 0 && !parse_page(c, st, c->current, TQ423_CURRENT_PAGE, false))
        rc = ERR_NOT_ENOUGH_MEMORY;
    lock_leave(&c->cache_lock);
    return rc;
}
