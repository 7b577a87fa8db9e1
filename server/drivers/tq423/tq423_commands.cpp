// The command set of both recorders: status block, settings, alarms, clock,
// memory operations, firmware hand-over and the incremental log read-out.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "common/err.h"
#include "server/drivers/tq423/tq423_comm.h"

namespace {

// Answer frame lengths (M) by model.
struct Lengths {
    // Whole frames, overhead included: the data is M less 9 bytes, so a TQ423 "VR" answer of 38
    // carries 29.
    uint32_t vr, mr, cf, am;
};
constexpr Lengths kTq423 = {38, 150, 265, 353};
constexpr Lengths kTq237 = {42, 139, 265, 317};
// 1035 - 9 = 1026 bytes: a two-byte page number and the 1024 bytes of the page.
constexpr uint32_t kMaxData = 1035 - TQ423_ANSWER_OVERHEAD;  // "MM", the longest answer

// Holds the cache lock for a scope, so early returns release it too. Copying is forbidden because
// a second destructor would leave the lock twice. In the functions below no exchange with the
// device runs while a guard is held; keep it so, or other users of the log cache wait for the
// whole exchange.
class CacheGuard {
public:
    explicit CacheGuard(tq423_comm_t *c) : c_(c) { lock_enter(&c_->cache_lock); }
    ~CacheGuard() { lock_leave(&c_->cache_lock); }
    CacheGuard(const CacheGuard &) = delete;
    CacheGuard &operator=(const CacheGuard &) = delete;

private:
    tq423_comm_t *c_;
};

bool is237(const tq423_comm_t *c) { return c->model == 237; }
// The one place that picks frame lengths by model; handlers shared by both recorders go through
// it.
const Lengths &lengths(const tq423_comm_t *c) { return is237(c) ? kTq237 : kTq423; }

// Low byte first. Bits above 16 are dropped, which put32 relies on: 0x12345678 goes out as 78 56
// 34 12.
void put16(uint8_t *p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t *p, uint32_t v) {
    put16(p, v);
    put16(p + 2, v >> 16);
}
uint32_t get32(const uint8_t *p) {
    // The top byte is cast before the shift, as shifting it as an int could run into the sign bit.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// A query whose answer frame carries only its data.
int query(tq423_comm_t *c, const char *letters, uint8_t *buffer, uint32_t size, uint32_t payload,
          uint32_t m, int32_t timeout_ms = 0) {
    // A timeout of 0 stands for the context's own. The buffer is both payload and answer, so the
    // payload is gone after the call.
    return tq423_comm_query(c, letters, buffer, size, payload, m,
                            timeout_ms != 0 ? timeout_ms : c->timeout_ms);
}

// The write page, offset, wrapped flag and log word of the cached status.
struct LogState {
    uint32_t word, page, offset, wrapped;
};
// Hides where each model keeps these values: the TQ237 has page and offset in words 6 and 7, the
// TQ423 in fields of their own. They are as old as the last status read; nothing is asked here.
LogState log_state(const tq423_comm_t *c) {
    if (is237(c)) {
        const tq237_measure_t &m = c->cache.tq237.measure;
        return {m.words[5], m.words[6], m.words[7], m.wrapped};
    }
    const tq423_measure_t &m = c->cache.tq423.measure;
    return {m.words[5], m.log_page, m.log_offset, m.wrapped};
}

int cmd_get_clock(tq423_comm_t *c, void *, void *output) {
    if (output == nullptr) return ERR_INVALID_PARAMETER;
    auto *clock = static_cast<tq423_clock_t *>(output);
    // Cleared before the exchange, so a failed query leaves a zeroed clock and not old values.
    std::memset(clock, 0, sizeof(*clock));
    uint8_t data[5] = {};
    int rc = query(c, "T0", data, sizeof(data), 0, 14);
    if (rc != 0) return rc;
    // The device counts seconds from 2000, the record from 1970: a device time of 86400 becomes
    // 946771200, the second day of 2000.
    clock->time = get32(data) + TQ423_TIME_2000;
    clock->flags = data[4];
    return 0;
}

int cmd_set_clock(tq423_comm_t *c, void *input, void *) {
    if (input == nullptr) return ERR_INVALID_PARAMETER;
    const auto *clock = static_cast<const tq423_clock_t *>(input);
    // An earlier time would wrap round in the subtraction below and set the device far into the
    // future.
    if (clock->time < TQ423_TIME_2000) return ERR_INVALID_PARAMETER;
    uint8_t data[5];
    put32(data, clock->time - TQ423_TIME_2000);
    data[4] = clock->flags;
    return query(c, "T1", data, sizeof(data), 5, 14);
}

// Reads the status in up to three exchanges, "VR", "MR" and "CF", into a local block. The block
// replaces the cache only after the last one succeeds, so an error on the way never leaves a
// half-filled block there. cmd_read_log depends on this command: it takes the write page from the
// cache filled here.
int cmd_status(tq423_comm_t *c, void *input, void *output) {
    uint8_t accept_any = input != nullptr ? *static_cast<uint8_t *>(input) : 0;
    const Lengths &m = lengths(c);
    uint8_t data[kMaxData];
    decltype(c->cache) block;
    std::memset(&block, 0, sizeof(block));

    // Version: asked unless the cache holds it.
    const bool version_cached = c->status_cached;
    // Remembered before the first exchange, to tell at the end whether the cache was reset while
    // this read was under way.
    const uint32_t resets = c->resets;
    if (version_cached) {
        if (is237(c)) block.tq237.version = c->cache.tq237.version;
        else block.tq423.version = c->cache.tq423.version;
    } else {
        int rc = query(c, "VR", data, sizeof(data), 0, m.vr);
        if (rc != 0) return rc;
        uint32_t n = m.vr - TQ423_ANSWER_OVERHEAD;
        rc = is237(c) ? tq237_decode_version(data, n, accept_any, &block.tq237.version)
                      : tq423_decode_version(data, n, accept_any, &block.tq423.version);
        if (rc != 0) return rc;
        uint16_t identity = is237(c) ? block.tq237.version.identity : block.tq423.version.identity;
        // Another identity means the cached log belongs to another recorder, so it is dropped. The
        // starting value 0xFFFF has the same effect on the first read.
        if (identity != c->identity) {
            c->identity = identity;
            tq423_comm_log_reset(c);
        }
    }

    // Measurements: always; a moved change counter empties the cache.
    int rc = query(c, "MR", data, sizeof(data), 0, m.mr);
    if (rc != 0) return rc;
    uint32_t n = m.mr - TQ423_ANSWER_OVERHEAD;
    uint16_t counter;
    if (is237(c)) {
        tq237_decode_measure(data, n, &block.tq237.measure);
        counter = block.tq237.measure.change_counter;
    } else {
        tq423_decode_measure(data, n, &block.tq423.measure);
        counter = block.tq423.measure.change_counter;
    }
    if (counter != c->change_counter) {
        tq423_comm_forget(c);
        c->change_counter = counter;
    }

    // Settings: asked unless the cache holds them.
    if (c->status_cached) {
        if (is237(c)) block.tq237.settings = c->cache.tq237.settings;
        else block.tq423.settings = c->cache.tq423.settings;
    } else {
        rc = query(c, "CF", data, sizeof(data), 0, m.cf);
        if (rc != 0) return rc;
        n = m.cf - TQ423_ANSWER_OVERHEAD;
        if (is237(c)) tq237_decode_settings(data, n, &block.tq237.settings);
        else tq423_decode_settings(data, n, &block.tq423.settings);
    }

    // The valid flag sits in the block itself for the TQ237 but inside the version for the TQ423.
    if (is237(c)) block.tq237.valid = 1;
    else block.tq423.version.valid = 1;
    c->cache = block;
    // A cache reset meanwhile (a moved change counter, a failed exchange)
    // also covers the version taken from the cache: the next read asks it.
    c->status_cached = version_cached && c->resets != resets ? 0 : 1;
    if (output != nullptr) {
        if (is237(c)) *static_cast<tq237_block464_t *>(output) = block.tq237;
        else *static_cast<tq423_block848_t *>(output) = block.tq423;
    }
    return 0;
}

// "RW": logging on, sound, interval, overwrite, group and the session name.
int write_logging(tq423_comm_t *c, uint8_t on, uint8_t sound, uint16_t interval, uint8_t overwrite,
                  uint8_t group, const char *session) {
    // Six single-byte positions, 63 bytes of name and a closing zero make 70; the answer of 79 is
    // as long again plus 9 of overhead.
    uint8_t data[70] = {};
    data[0] = on;
    data[1] = sound;
    put16(data + 2, interval);
    data[4] = overwrite;
    data[5] = group;
    // Copies 63 bytes whatever the name's length, so session must point to at least that many;
    // byte 69 ends a name that fills them all.
    std::memcpy(data + 6, session, 63);
    data[69] = 0;
    return query(c, "RW", data, sizeof(data), 70, 79);
}

// The settings go out as several requests, "RW" last, and the first error ends the sequence.
// Requests already answered stay in force on the device, so a failure can leave the settings
// partly changed. The cached settings are not updated here; cmd_status asks for them again once
// the change counter has moved.
int cmd_set_settings(tq423_comm_t *c, void *input, void *) {
    if (input == nullptr) return ERR_INVALID_PARAMETER;
    uint8_t times[2];
    if (is237(c)) {
        tq237_settings_t s = *static_cast<const tq237_settings_t *>(input);
        times[0] = s.power_off;
        times[1] = s.backlight_off;
        int rc = query(c, "AF", times, sizeof(times), 2, 11);
        if (rc != 0) return rc;
        uint8_t resolution = s.resolution;
        rc = query(c, "RS", &resolution, 1, 1, 10);
        if (rc != 0) return rc;
        return write_logging(c, s.logging_on, s.sound, s.interval, s.overwrite, s.group,
                             s.session);
    }
    tq423_settings_t s = *static_cast<const tq423_settings_t *>(input);
    uint8_t types[3];
    for (uint32_t k = 0; k < TQ423_INPUTS; ++k) {
        // The device takes one byte for a type. All inputs are checked before the first request,
        // so a bad type sends nothing.
        if (s.input_type[k] > 0xFF) return ERR_INVALID_PARAMETER;
        types[k] = static_cast<uint8_t>(s.input_type[k]);
    }
    int rc = query(c, "IW", types, sizeof(types), 3, 12);
    if (rc != 0) return rc;
    times[0] = s.power_off;
    times[1] = s.backlight_off;
    rc = query(c, "AF", times, sizeof(times), 2, 11);
    if (rc != 0) return rc;
    return write_logging(c, s.logging_on, s.sound, s.interval, s.overwrite, s.group, s.session);
}

// Packs the alarms into one block of 128 bytes: the main switch in byte 0, the entries from byte 1
// (5 bytes each for the TQ237, 6 for the TQ423) and the sound in byte 127. An invalid entry
// returns before the query, so the device gets the whole table or nothing.
int cmd_set_alarms(tq423_comm_t *c, void *input, void *) {
    if (input == nullptr) return ERR_INVALID_PARAMETER;
    uint8_t data[128] = {};
    if (is237(c)) {
        const auto *a = static_cast<const tq237_alarms_t *>(input);
        data[0] = a->on != 0 ? 1 : 0;
        for (uint32_t i = 0; i < TQ237_ALARMS; ++i) {
            const tq237_alarm_t &e = a->alarm[i];
            if (e.channel > 3 && e.channel != 255) return ERR_INVALID_PARAMETER;
            // The channel becomes one bit, and 255 sets none. Channel 2, limit side 0 and active
            // give 0x04 + 0x10 + 0x80 = 0x94.
            uint8_t byte_a = e.channel != 255 ? static_cast<uint8_t>(1u << e.channel) : 0;
            if (e.limit_side == 0) byte_a |= 0x10;
            if (e.active) byte_a |= 0x80;
            data[1 + 5 * i] = byte_a;
            put32(data + 2 + 5 * i, static_cast<uint32_t>(e.threshold));
        }
        data[127] = a->sound != 0 ? 1 : 0;
    } else {
        const auto *a = static_cast<const tq423_alarms_t *>(input);
        data[0] = a->on != 0 ? 1 : 0;
        for (uint32_t i = 0; i < TQ423_ALARMS; ++i) {
            const tq423_alarm_t &e = a->alarm[i];
            // The value number shares its byte with the active bit, so it has to fit seven bits:
            // number 5, active, is sent as 0x85.
            if (e.value_number > 0x7F || (e.input >= TQ423_INPUTS && e.input != TQ423_NO_INPUT))
                return ERR_INVALID_PARAMETER;
            data[1 + 6 * i] = static_cast<uint8_t>(e.value_number | (e.active ? 0x80 : 0));
            // No input (255) goes out as nibble 0.
            data[2 + 6 * i] = static_cast<uint8_t>(((e.input + 1) & 0x0F) | (e.limit_side == 0 ? 0x10 : 0));
            put32(data + 3 + 6 * i, static_cast<uint32_t>(e.threshold));
        }
        data[127] = a->sound != 0 ? 1 : 0;
    }
    return query(c, "AW", data, sizeof(data), 128, 137);
}

// The answer holds two tables: the alarm entries from byte 1, packed as in cmd_set_alarms, and
// from byte 128 twelve bytes per entry with first time, last time and number. The output is
// written only after the exchange succeeded.
int cmd_alarm_memory(tq423_comm_t *c, void *, void *output) {
    if (output == nullptr) return ERR_INVALID_PARAMETER;
    uint8_t data[kMaxData];
    int rc = query(c, "AM", data, sizeof(data), 0, lengths(c).am);
    if (rc != 0) return rc;
    if (is237(c)) {
        auto *r = static_cast<tq237_alarm_memory_t *>(output);
        std::memset(r, 0, sizeof(*r));
        r->count = std::min<uint8_t>(data[0], TQ237_ALARMS);
        for (uint32_t i = 0; i < TQ237_ALARMS; ++i) {
            tq237_alarm_memory_entry_t &e = r->entry[i];
            uint8_t a = data[1 + 5 * i];
            // The lowest set bit gives the channel; with none of the four set it stays 255, the
            // same "no channel" that cmd_set_alarms accepts.
            e.channel = 255;
            for (uint32_t b = 0; b < 4; ++b)
                if (a & (1u << b)) {
                    e.channel = b;
                    break;
                }
            e.limit_side = (a & 0x10) ? 0 : 1;
            e.threshold = static_cast<int32_t>(get32(data + 2 + 5 * i));
            // Entry i starts at 128 + 12 * i: for entry 2 the first time is at 152, the last at
            // 156 and the number at 160.
            e.first = get32(data + 128 + 12 * i) + TQ423_TIME_2000;
            e.last = get32(data + 132 + 12 * i) + TQ423_TIME_2000;
            e.number = get32(data + 136 + 12 * i);
        }
        return 0;
    }
    auto *r = static_cast<tq423_alarm_memory_t *>(output);
    std::memset(r, 0, sizeof(*r));
    // The device's count is bounded by the entries the record holds.
    r->count = std::min<uint8_t>(data[0], TQ423_ALARMS);
    // Entries from the count onwards stay zero from the memset above.
    for (uint32_t i = 0; i < r->count; ++i) {
        tq423_alarm_memory_entry_t &e = r->entry[i];
        // The reverse of cmd_set_alarms: bytes 0x85 and 0x13 give value 5, active, input 2 and
        // limit side 0.
        uint8_t a = data[1 + 6 * i], b = data[2 + 6 * i];
        e.value_number = a & 0x7F;
        e.active = a >> 7;
        e.input = tq423_decode_alarm_input(b);
        e.limit_side = (b & 0x10) ? 0 : 1;
        e.threshold = static_cast<int32_t>(get32(data + 3 + 6 * i));
        e.first = get32(data + 128 + 12 * i) + TQ423_TIME_2000;
        e.last = get32(data + 132 + 12 * i) + TQ423_TIME_2000;
        e.number = get32(data + 136 + 12 * i);
    }
    return 0;
}

int cmd_clear_alarms(tq423_comm_t *c, void *, void *) {
    // The answer of 9 bytes is overhead alone. The one byte is there because an array cannot be
    // empty.
    uint8_t data[1] = {};
    return query(c, "AC", data, sizeof(data), 0, 9);
}

// "MZ" and "DF": up to three tries until the device answers 1. A device
// that never confirms has not done it: that is a failure, not success.
int confirmed(tq423_comm_t *c, const char *letters, int32_t timeout_ms) {
    for (int i = 0; i < 3; ++i) {
        uint8_t data[1] = {};
        int rc = query(c, letters, data, sizeof(data), 0, 10, timeout_ms);
        // Only an answer other than 1 leads to another try; a failed exchange ends the loop at
        // once.
        if (rc != 0) return rc;
        // The cached log is dropped after each answered try, confirmed or not, so the next
        // read-out starts from the beginning instead of trusting old pages.
        tq423_comm_log_reset(c);
        if (data[0] == 1) return 0;
    }
    return ERR_GEN_FAILURE;
}

int cmd_clear_log(tq423_comm_t *c, void *, void *) {
    return confirmed(c, "MZ", TQ423_CLEAR_TIMEOUT_MS);
}

// Timeout 0 lets query use the context's own, unlike "MZ" with its 25 seconds.
int cmd_df(tq423_comm_t *c, void *, void *) { return confirmed(c, "DF", 0); }

void enter_loader(void *context) {
    auto *c = static_cast<tq423_comm_t *>(context);
    // The result is only traced: the device may restart before it answers, so an error here does
    // not show that the loader was not entered.
    int rc = tq423_comm_enter_loader(c);
    comm_trace(&c->trace, COMM_TRACE_COMMAND, "UP: status %d", rc);
}

// The version and settings held from before are forgotten, so the next status read asks the device
// again.
void restarted(void *context) { tq423_comm_forget(static_cast<tq423_comm_t *>(context)); }

int cmd_firmware(tq423_comm_t *c, void *input, void *) {
    if (input == nullptr) return ERR_INVALID_PARAMETER;
    // The context goes along for both callbacks, enter_loader and restarted; the progress function
    // keeps its own context.
    return msp430_bsl_firmware(static_cast<const tq423_firmware_path_t *>(input)->path,
                               TQ423_PATH_SIZE, c->bsl_setting_bad != 0, &c->bsl, enter_loader,
                               restarted, c, c->progress, c->progress_context);
}

int cmd_log_records(tq423_comm_t *c, void *, void *output) {
    if (output == nullptr) return ERR_INVALID_PARAMETER;
    CacheGuard guard(c);
    // The list does not know its record type, so the size to copy has to be chosen by model.
    size_t size = is237(c) ? sizeof(tq237_log_record_t) : sizeof(tq423_log_record_t);
    if (!list_append_copies(&c->records, static_cast<list_t *>(output), size))
        return ERR_NOT_ENOUGH_MEMORY;
    return 0;
}

int cmd_log_progress(tq423_comm_t *c, void *, void *output) {
    if (output == nullptr) return ERR_INVALID_PARAMETER;
    CacheGuard guard(c);
    auto *out = static_cast<tq423_log_progress_t *>(output);
    // Zeros are given until a read-out step has completed, and again after tq423_comm_log_reset.
    if (c->log_progress.valid) *out = c->log_progress;
    else std::memset(out, 0, sizeof(*out));
    return 0;
}

// One page into dest (1024 bytes); page 2048 is the page being written.
int get_flash_page(tq423_comm_t *c, uint32_t page, uint8_t *dest, uint32_t size) {
    // The copy below moves a full page whatever size says, so any other size is refused first.
    if (size != TQ423_PAGE_SIZE) return ERR_INTERNAL;
    if (page < TQ423_PAGES) comm_trace(&c->trace, 6, "get_flash_page %d", static_cast<int>(page));
    // Serves both ways: the page number goes out in the first two bytes, and the answer brings two
    // bytes and then the page.
    uint8_t data[2 + TQ423_PAGE_SIZE];
    put16(data, page);
    int rc = query(c, "MM", data, sizeof(data), 2, 1035);
    if (rc != 0) return rc;
    // The lock covers the copy alone, not the exchange before it. After a failed exchange dest is
    // left as it was.
    CacheGuard guard(c);
    std::memcpy(dest, data + 2, TQ423_PAGE_SIZE);
    return 0;
}

int get_pages(tq423_comm_t *c, uint32_t start, uint32_t count) {
    if (count == 0 || start >= TQ423_PAGES) return 0;
    // No more than the whole memory, so a call never reads a page twice.
    uint32_t n = std::min<uint32_t>(count, TQ423_PAGES);
    for (uint32_t j = 0; j < n; ++j) {
        // Progress within this call: page 35 of 70 reports 50. An answer other than 0 stops the
        // reading and becomes the result.
        int answer = tq423_comm_notify(c, static_cast<int32_t>(j * 100 / n));
        if (answer != 0) return answer;
        // The memory is a ring: from start 2040, step 10 is page 2 and not 2050.
        uint32_t page = (start + j) % TQ423_PAGES;
        int rc = get_flash_page(c, page, c->flash + page * TQ423_PAGE_SIZE, TQ423_PAGE_SIZE);
        if (rc != 0) return rc;
    }
    return 0;
}

// One step of the incremental read-out: at most 70 pages (75 with the
// margin) per call; once the rest fits, the current page and a new parse.
int cmd_read_log(tq423_comm_t *c, void *, void *) {
    // Reads new log pages into the flash image. Progress between calls is kept in last_page and
    // pages_read, so a caller repeats the command until the log is complete. These fields advance
    // only after a step succeeded; after an error the next call does the same step again.
    if (!c->status_cached) return 0;  // nothing known of the memory yet
    LogState s = log_state(c);
    if (s.word == 0) {
        CacheGuard guard(c);
        c->log_progress.first = c->log_progress.last = 0;
        c->log_progress.percent = 0;
        c->pages_read = 0;
        return 0;
    }
    const uint32_t w = s.page, o = s.offset, f = s.wrapped ? 1 : 0;
    // The write position has not moved since the last step, so there is nothing to read.
    if (c->read_before && w == c->last_page && o == c->last_offset && f == c->last_wrapped)
        return 0;
    // A first read-out starts at the write page if the memory has wrapped, since the oldest data
    // lies from there on, and otherwise at page 0.
    uint32_t start = c->read_before ? c->last_page : f ? w : 0;
    if (start >= TQ423_PAGES) start = 0;
    bool partial = false;
    // If only the offset moved within the same page, the flash pages are skipped and the current
    // page below is enough.
    if (!(c->read_before && w == c->last_page && f == c->last_wrapped) && w < TQ423_PAGES) {
        uint32_t count;
        if (f) {
            // After a finished read-out a write page moved on by one needs just two pages, the one
            // completed and the new one. Any other move in a wrapped memory reads on towards all
            // 2048.
            if (c->read_before && c->pages_read == 0 && w == (c->last_page + 1u) % TQ423_PAGES)
                count = 2;
            else count = TQ423_PAGES - c->pages_read;
        } else if (w >= start) {
            // Both ends count: from page 10 to write page 12 makes 3.
            count = w - start + 1;
        } else {
            start = 0;
            count = w + 1;
        }
        // A full wrapped memory takes 29 steps of 70 pages, 2030 in all; the 18 left then fit, and
        // the thirtieth call reads them with the margin and parses.
        if (count > TQ423_PAGES_PER_STEP) {
            comm_trace(&c->trace, 6, "get_log_from_eeprom %d %d", static_cast<int>(start),
                        static_cast<int>(TQ423_PAGES_PER_STEP));
            int rc = get_pages(c, start, TQ423_PAGES_PER_STEP);
            if (rc != 0) return rc;
            c->pages_read = static_cast<uint16_t>(c->pages_read + TQ423_PAGES_PER_STEP);
            // Where the next call goes on: a step from page 2000 ends at 2070, which is page 22.
            c->last_page = static_cast<uint16_t>((start + TQ423_PAGES_PER_STEP) % TQ423_PAGES);
            c->last_offset = 0;
            partial = true;
        } else {
            uint32_t pages = count == 1 ? 2 : count + 5;
            comm_trace(&c->trace, 6, "get_log_from_eeprom %d %d", static_cast<int>(start),
                        static_cast<int>(pages));
            int rc = get_pages(c, start, pages);
            if (rc != 0) return rc;
        }
    }
    if (!partial) {
        // The page being written is kept apart from the flash image and read after it, so the
        // parse has the latest items.
        int rc = get_flash_page(c, TQ423_CURRENT_PAGE, c->current, sizeof(c->current));
        if (rc != 0) return rc;
        rc = tq423_comm_parse_eeprom(c, static_cast<uint16_t>(std::min<uint32_t>(w, 0xFFFF)),
                                     static_cast<uint8_t>(f));
        if (rc != 0) return rc;
        // Set only after the parse succeeded. Clearing pages_read marks the read-out as finished,
        // which the two-page case above tests for.
        c->last_page = static_cast<uint16_t>(std::min<uint32_t>(w, 0xFFFF));
        c->pages_read = 0;
        c->last_offset = static_cast<uint16_t>(o);
    }
    c->last_wrapped = static_cast<uint8_t>(f);
    c->read_before = 1;
    CacheGuard guard(c);
    // Share of the whole memory: 700 pages give 34. A finished read-out has pages_read at 0 and so
    // shows 0.
    c->log_progress.percent = static_cast<uint16_t>(c->pages_read * 100u / TQ423_PAGES);
    c->log_progress.count = static_cast<uint16_t>(std::min<uint32_t>(list_count(&c->records), 0xFFFF));
    const auto *first = list_first_data(&c->records);
    const auto *last = list_last_data(&c->records);
    // Both record layouts begin with the time.
    c->log_progress.first = first != nullptr ? *static_cast<const uint32_t *>(first) : 0;
    c->log_progress.last = last != nullptr ? *static_cast<const uint32_t *>(last) : 0;
    c->log_progress.valid = 1;
    return 0;
}

typedef int (*handler_fn)(tq423_comm_t *c, void *input, void *output);
struct Command {
    uint32_t id;
    handler_fn handler;
};

// In the order of search.
const Command kCommands[] = {
    {TQ423_CMD_GET_CLOCK, cmd_get_clock},      {TQ423_CMD_SET_CLOCK, cmd_set_clock},
    {TQ423_CMD_FIRMWARE, cmd_firmware},        {TQ423_CMD_SET_SETTINGS, cmd_set_settings},
    {TQ423_CMD_SET_ALARMS, cmd_set_alarms},    {TQ423_CMD_ALARM_MEMORY, cmd_alarm_memory},
    {TQ423_CMD_STATUS, cmd_status},            {TQ423_CMD_LOG_RECORDS, cmd_log_records},
    {TQ423_CMD_CLEAR_LOG, cmd_clear_log},      {TQ423_CMD_DF, cmd_df},
    {TQ423_CMD_LOG_PROGRESS, cmd_log_progress}, {TQ423_CMD_CLEAR_ALARMS, cmd_clear_alarms},
    {TQ423_CMD_READ_LOG, cmd_read_log},
};

int dispatch(void *context, qvxs_comm_request_t *request) {
    auto *c = static_cast<tq423_comm_t *>(context);
    if (c == nullptr || request == nullptr) return ERR_INVALID_PARAMETER;
    // Stored before the search, because handlers take the progress function from the context; it
    // is replaced at every request.
    c->progress = request->progress;
    c->progress_context = request->progress_context;
    for (const Command &command : kCommands)
        if (command.id == request->command)
            return command.handler(c, request->input, request->output);
    return ERR_INVALID_PARAMETER;
}

}  // namespace

// Both entry points do the same: the model in the context, not the function called, decides how a
// command is carried out.
int tq423_comm_call(void *context, qvxs_comm_request_t *request) {
    return dispatch(context, request);
}

int tq237_comm_call(void *context, qvxs_comm_request_t *request) {
    return dispatch(context, request);
}

int tq423_comm_enter_loader(tq423_comm_t *c) {
    // With the channel closed there is no device to ask, and this counts as success without the
    // pause.
    if (c->channel == nullptr || !c->channel->connected) return 0;
    uint8_t data[16];
    // The block comes from the cache as it stands; the version is not asked here.
    std::memcpy(data,
                is237(c) ? c->cache.tq237.version.identity_block
                         : c->cache.tq423.version.identity_block,
                sizeof(data));
    int rc = query(c, "UP", data, sizeof(data), 16, 24);
    // The pause follows a failed exchange as well, since the device may be restarting without
    // having answered.
    msp430_bsl_pause(1000);
    return rc;
}

// Forgets the log but not the status: the identity, the change counter and the cached block stay.
// With read_before at 0 the next cmd_read_log starts over. The flash image is cleared, not freed,
// and may be absent. It takes the cache lock itself, and the callers here do not hold it.
void tq423_comm_log_reset(tq423_comm_t *c) {
    CacheGuard guard(c);
    std::memset(&c->log_progress, 0, sizeof(c->log_progress));
    list_free_nodes(&c->records);
    c->last_page = 0;
    c->pages_read = 0;
    c->last_offset = 0;
    c->last_wrapped = 0;
    c->read_before = 0;
    if (c->flash != nullptr) std::memset(c->flash, 0, size_t{TQ423_PAGES} * TQ423_PAGE_SIZE);
    std::memset(c->current, 0, sizeof(c->current));
}
