#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "common/err.h"
#include "common/list.h"
#include "server/drivers/humid.h"
#include "server/drivers/tq205/tq205_comm.h"

struct tq205_samples_t {
    std::vector<tq205_sample_t> list;
};

namespace {

constexpr uint32_t kMinutesTo2018 = 25246080;  // minutes from 1970 to 2018-01-01
constexpr int16_t kOutOfRange = 0x7FFF;
constexpr uint32_t kPageValues = (TQ205_PAGE_SIZE - 6 - 2) / 2;  // u16 values a page holds

class CacheGuard {
public:
    explicit CacheGuard(tq205_comm_t *c) : c_(c) { lock_enter(&c_->cache_lock); }
    ~CacheGuard() { lock_leave(&c_->cache_lock); }
    CacheGuard(const CacheGuard &) = delete;
    CacheGuard &operator=(const CacheGuard &) = delete;

private:
    tq205_comm_t *c_;
};

// The fields both head layouts share, by name.
struct HeadView {
    const uint8_t *channel_type;
    uint8_t memory_empty, flag58, wrapped;
    uint16_t write_page;
    uint8_t write_position;
    uint8_t active_channels;
};

HeadView head_view(const tq205_comm_t *c) {
    HeadView v{};
    if (c->model == 226) {
        const auto &h = c->head.tq226;
        v = {h.channel_type, h.memory_empty, h.a23_bit2, h.memory_wrapped, h.write_page,
             h.write_position, h.active_channels};
    } else {
        const auto &h = c->head.tq205;
        v = {h.channel_type, h.memory_empty, h.a23_bit2, h.memory_wrapped, h.write_page,
             h.write_position, h.active_channels};
    }
    return v;
}

int16_t range_check(uint8_t type, int16_t value) {
    int32_t low, high;
    switch (type) {
    case 1: low = -10000; high = 26000; break;
    case 2: low = -2000; high = 5500; break;
    case 3: low = 0; high = 1000; break;
    case 4: low = 0; high = 20000; break;
    case 6: case 7: case 8: low = -2000; high = 2000; break;
    default: return value;
    }
    return value < low || value > high ? kOutOfRange : value;
}

// Adds the samples of one page; false when out of memory.
bool decode_page(const HeadView &head, const uint8_t *page, bool reload,
                 std::vector<tq205_sample_t> &out) {
    if (page[0] == 0) return true;
    uint8_t present[TQ205_CHANNELS] = {};
    uint32_t per_sample = 0;
    for (uint32_t i = 0; i < TQ205_CHANNELS; ++i) {
        present[i] = !(page[0] & (1u << i)) && head.channel_type[i] != 0;
        per_sample += present[i];
    }
    if (per_sample == 0) return true;
    if (tq205_crc(page, TQ205_PAGE_SIZE) != 0) return true;
    uint32_t interval = page[1];
    uint32_t minutes = page[2] | (page[3] << 8) | (page[4] << 16);
    // A count beyond what the page holds is cut to the page.
    uint32_t count = std::min<uint32_t>(page[5], kPageValues / per_sample);
    const uint8_t *v = page + 6;
    try {
        for (uint32_t s = 0; s < count; ++s) {
            tq205_sample_t sample{};
            sample.time = (minutes + kMinutesTo2018) * 60 + s * interval * 60;
            for (uint32_t i = 0; i < TQ205_CHANNELS; ++i) {
                if (!present[i]) {
                    sample.value[i] = -1;
                    continue;
                }
                auto raw = static_cast<int16_t>(v[0] | (v[1] << 8));
                v += 2;
                sample.value[i] = range_check(head.channel_type[i], raw);
                sample.present[i] = 1;
            }
            if (reload) {
                auto at = std::upper_bound(
                    out.begin(), out.end(), sample,
                    [](const tq205_sample_t &a, const tq205_sample_t &b) { return a.time < b.time; });
                out.insert(at, sample);
            } else if (out.empty() || sample.time > out.back().time) {
                out.push_back(sample);
            }
        }
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

int query_status(tq205_comm_t *c, uint8_t accept_any, void *output) {
    bool t226 = c->model == 226;
    uint8_t answer[TQ205_HEAD_ANSWER_SIZE];
    answer[0] = 0;
    int rc = tq205_comm_query(c, "QR", answer, sizeof(answer), 1, TQ205_HEAD_ANSWER_SIZE,
                              c->timeout_ms);
    if (rc != 0) return rc;
    uint16_t model = static_cast<uint16_t>(answer[1] | (answer[2] << 8));
    if (answer[0] != 0) return ERR_INVALID_DATA;
    // A recorder of the other model answers well-formed frames: say so.
    if (model != c->model) return ERR_OTHER_TYPE;
    tq205_status_head_t h205{};
    tq226_status_head_t h226{};
    rc = t226 ? tq226_status_head_decode(answer, sizeof(answer), &h226)
              : tq205_status_head_decode(answer, sizeof(answer), &h205);
    if (rc != 0) return rc;
    auto finish = [&](auto &h) -> int {
        if (!accept_any && h.protocol != 1) return ERR_FIRMWARE_VERSION;
        int temperature = -1, humidity = -1;
        uint8_t active = 0;
        for (uint32_t i = 0; i < TQ205_CHANNELS; ++i) {
            uint8_t type = h.channel_type[i];
            if (type != 0) ++active;
            if (temperature < 0 && (type == 1 || type == 2)) temperature = static_cast<int>(i);
            if (humidity < 0 && type == 3) humidity = static_cast<int>(i);
        }
        h.active_channels = active;
        if (temperature >= 0 && humidity >= 0) {
            int32_t t = h.value[temperature];
            if (h.channel_type[temperature] == 1) t /= 10;
            int32_t dew;
            double mixing, enthalpy;
            humid_dew_point(t, h.value[humidity], &dew, &mixing, &enthalpy);
            h.dew_point = static_cast<int16_t>(dew);
            h.mixing_ratio = static_cast<uint32_t>(static_cast<int32_t>(mixing * 100 + 0.5));
            h.enthalpy = static_cast<int32_t>(enthalpy * 10 + 0.5);
            h.derived_present = 1;
            h.derived_fault = h.channel_fault[temperature] || h.channel_fault[humidity];
        }
        if (h.identity != c->identity) {
            tq205_comm_reset_link(c);
            c->identity = h.identity;
        }
        h.valid = 1;
        return 0;
    };
    if (t226) {
        rc = finish(h226);
        if (rc != 0) return rc;
        c->head.tq226 = h226;
    } else {
        rc = finish(h205);
        if (rc != 0) return rc;
        c->head.tq205 = h205;
    }
    c->head_valid = 1;
    if (output != nullptr) std::memcpy(output, &c->head, sizeof(tq205_status_head_t));
    return 0;
}

int cmd_status(void *context, void *input, void *output) {
    auto *c = static_cast<tq205_comm_t *>(context);
    uint8_t accept_any = input != nullptr ? *static_cast<uint8_t *>(input) : 0;
    if (output != nullptr) std::memset(output, 0, sizeof(tq205_status_head_t));
    return query_status(c, accept_any, output);
}

int read_settings(tq205_comm_t *c, tq205_settings_t *out) {
    if (out == nullptr && c->settings_valid) return 0;
    uint8_t answer[1 + TQ205_SETTINGS_BLOCK_SIZE];
    answer[0] = 1;
    int rc = tq205_comm_query(c, "QR", answer, sizeof(answer), 1, sizeof(answer), c->timeout_ms);
    if (rc != 0) return rc;
    if (answer[0] != 1) return ERR_INVALID_DATA;
    tq205_settings_decode(answer + 1, &c->settings);
    if (out != nullptr) *out = c->settings;
    c->settings_valid = 1;
    return 0;
}

int cmd_get_settings(void *context, void *, void *output) {
    return read_settings(static_cast<tq205_comm_t *>(context),
                         static_cast<tq205_settings_t *>(output));
}

int memory_command(tq205_comm_t *c, uint8_t command) {
    uint8_t buffer[1] = {command};
    return tq205_comm_query(c, "QM", buffer, sizeof(buffer), 1, 1, c->timeout_ms);
}

int write_settings(tq205_comm_t *c, const tq205_settings_t *settings) {
    uint8_t block[TQ205_SETTINGS_BLOCK_SIZE];
    tq205_settings_encode(settings, block);
    if (tq205_crc(block, sizeof(block)) != 0) return ERR_INVALID_DATA;
    int rc = tq205_comm_query(c, "QW", block, sizeof(block), sizeof(block), sizeof(block),
                              c->timeout_ms);
    if (rc != 0) return rc;
    c->settings_valid = 0;
    rc = memory_command(c, 0);
    tq205_cache_clear(c);
    return rc;
}

int cmd_set_settings(void *context, void *input, void *) {
    if (input == nullptr) return ERR_INVALID_PARAMETER;
    return write_settings(static_cast<tq205_comm_t *>(context),
                          static_cast<const tq205_settings_t *>(input));
}

int cmd_set_clock(void *context, void *input, void *) {
    auto *c = static_cast<tq205_comm_t *>(context);
    if (input == nullptr) return ERR_INVALID_PARAMETER;
    uint32_t time;
    std::memcpy(&time, input, sizeof(time));
    if (time < TQ205_TIME_BASE) return ERR_INVALID_DATA;
    uint32_t since = time - TQ205_TIME_BASE;
    uint8_t buffer[4] = {static_cast<uint8_t>(since), static_cast<uint8_t>(since >> 8),
                         static_cast<uint8_t>(since >> 16), static_cast<uint8_t>(since >> 24)};
    return tq205_comm_query(c, "QT", buffer, sizeof(buffer), 4, 4, c->timeout_ms);
}

int update_cache(tq205_comm_t *c, bool reload) {
    HeadView head = head_view(c);
    uint16_t p = head.write_page;
    if (p >= TQ205_PAGES) return ERR_INVALID_DATA;  // a page the cache does not have
    if (!reload) {
        if (head.memory_empty) {
            CacheGuard guard(c);
            c->summary.samples = 0;
            c->summary.first_time = c->summary.last_time = 0;
            return 0;
        }
        if (c->cache_valid && p == c->cached_page && head.write_position == c->cached_position &&
            head.wrapped == c->cached_wrap)
            return 0;
    }
    uint32_t first = c->cache_valid ? c->cached_page : head.wrapped ? p : 0;
    uint32_t pages;
    if (reload || head.wrapped) pages = TQ205_PAGES;
    else if (c->cache_valid && p == c->cached_page && head.wrapped == c->cached_wrap) pages = 0;
    else if (p == 0) pages = 0;
    else if (p < first) {
        first = 0;
        pages = p + 1u;
    } else pages = p - first + 1u;
    for (uint32_t i = 0; i < pages; ++i) {
        int answer = proto_progress_step(c->progress, c->progress_context, i, pages);
        if (answer != 0) return answer;
        uint32_t page = (first + i) % TQ205_PAGES;
        uint8_t buffer[2 + TQ205_PAGE_SIZE] = {static_cast<uint8_t>(page),
                                               static_cast<uint8_t>(page >> 8)};
        int rc = tq205_comm_query(c, "QF", buffer, sizeof(buffer), 2, sizeof(buffer),
                                  c->timeout_ms);
        if (rc != 0) return rc;
        CacheGuard guard(c);
        std::memcpy(c->cache + page * TQ205_PAGE_SIZE, buffer + 2, TQ205_PAGE_SIZE);
    }
    uint8_t current[1 + TQ205_PAGE_SIZE] = {2};
    int rc = tq205_comm_query(c, "QR", current, sizeof(current), 1, sizeof(current),
                              c->timeout_ms);
    if (rc != 0) return rc;
    CacheGuard guard(c);
    std::memcpy(c->current, current + 1, TQ205_PAGE_SIZE);
    rc = tq205_decode_samples(c, reload);
    if (rc != 0) return rc;
    if (!reload) {
        c->cached_page = p;
        c->cached_position = head.write_position;
        c->cached_wrap = head.wrapped;
        c->cache_valid = 1;
        const auto &list = c->samples->list;
        c->summary.samples = static_cast<uint16_t>(std::min<size_t>(list.size(), 0xFFFF));
        c->summary.first_time = list.empty() ? 0 : list.front().time;
        c->summary.last_time = list.empty() ? 0 : list.back().time;
        if (head.memory_empty) c->summary.fill = 0;
        else if (head.wrapped || (head.flag58 == 0 && p == 127)) c->summary.fill = 10000;
        else {
            double used = head.write_position * std::max<uint32_t>(head.active_channels, 1) +
                          p * 252.0;
            c->summary.fill = static_cast<uint16_t>(std::min(used / 32508 * 10000, 10000.0));
        }
        c->summary.valid = 1;
    }
    return 0;
}

int cmd_read_log(void *context, void *input, void *output) {
    auto *c = static_cast<tq205_comm_t *>(context);
    auto *log = static_cast<tq205_log_t *>(output);
    if (input == nullptr || log == nullptr) return ERR_INVALID_PARAMETER;
    bool all = static_cast<tq205_log_request_t *>(input)->read_all != 0;
    CacheGuard guard(c);
    if (all) {
        int rc = update_cache(c, true);
        if (rc != 0) return rc;
    }
    // Before the first cache update nothing was decoded: no samples yet.
    const uint32_t count = tq205_sample_count(c);
    for (uint32_t i = 0; i < count; ++i) {
        auto *copy = static_cast<tq205_sample_t *>(std::malloc(sizeof(tq205_sample_t)));
        if (copy == nullptr) return ERR_NOT_ENOUGH_MEMORY;
        *copy = *tq205_sample_at(c, i);
        if (list_append(&log->samples, copy) == nullptr) {
            std::free(copy);
            return ERR_NOT_ENOUGH_MEMORY;
        }
    }
    log->interval_s = static_cast<uint16_t>(c->settings.interval_min * 60);
    if (all) tq205_cache_clear(c);
    return 0;
}

int cmd_clear_memory(void *context, void *, void *) {
    auto *c = static_cast<tq205_comm_t *>(context);
    int rc = memory_command(c, 2);
    if (rc != 0) return rc;
    tq205_cache_clear(c);
    return 0;
}

int cmd_reset_counters(void *context, void *, void *) {
    auto *c = static_cast<tq205_comm_t *>(context);
    int rc = memory_command(c, 3);
    if (rc != 0) return rc;
    CacheGuard guard(c);
    std::memset(&c->summary, 0, sizeof(c->summary));
    c->cache_valid = 0;
    return 0;
}

int cmd_start(void *context, void *, void *) {
    auto *c = static_cast<tq205_comm_t *>(context);
    tq205_settings_t scratch;
    int rc = read_settings(c, &scratch);
    if (rc != 0) return rc;
    if (scratch.w0_bit1) {
        scratch.w0_bit1 = 0;
        rc = write_settings(c, &scratch);
        if (rc != 0) return rc;
    }
    return memory_command(c, 1);
}

int cmd_update_cache(void *context, void *, void *) {
    auto *c = static_cast<tq205_comm_t *>(context);
    return update_cache(c, false);
}

int cmd_memory_summary(void *context, void *, void *output) {
    auto *c = static_cast<tq205_comm_t *>(context);
    if (output == nullptr) return ERR_INVALID_PARAMETER;
    CacheGuard guard(c);
    if (c->summary.valid) std::memcpy(output, &c->summary, sizeof(c->summary));
    else std::memset(output, 0, sizeof(c->summary));
    return 0;
}

// The device is told to restart into its boot loader, then the loader
// writes the image.
void enter_loader(void *context) {
    auto *c = static_cast<tq205_comm_t *>(context);
    if (c->channel != nullptr && std::atomic_ref<uint8_t>(c->channel->connected).load()) {
        const char *text = c->model == 226 ? "TQ-226 USB Firmware Upgrade" : "TQ-205 USB Firmware Upgrade";
        uint8_t buffer[27];
        std::memcpy(buffer, text, sizeof buffer);
        // A device that restarts before its answer is gone: the loader
        // finds out whether it came up in its boot loader.
        int rc = tq205_comm_query(c, "QU", buffer, sizeof buffer, sizeof buffer, sizeof buffer,
                                  c->timeout_ms);
        comm_trace(&c->trace, COMM_TRACE_COMMAND, "upgrade request: status %d", rc);
        msp430_bsl_pause(1000);
    }
}

void restarted(void *context) { tq205_comm_reset_link(static_cast<tq205_comm_t *>(context)); }

int cmd_firmware(void *context, void *input, void *) {
    auto *c = static_cast<tq205_comm_t *>(context);
    if (input == nullptr) return ERR_INVALID_PARAMETER;
    return msp430_bsl_firmware(static_cast<const tq205_firmware_path_t *>(input)->path,
                               TQ205_PATH_SIZE, c->bsl_setting_bad != 0, &c->bsl, enter_loader,
                               restarted, c, c->progress, c->progress_context);
}

const proto_command_t kCommands[] = {
    {TQ205_CMD_STATUS, "call: status", cmd_status},
    {TQ205_CMD_SET_SETTINGS, "call: write settings", cmd_set_settings},
    {TQ205_CMD_GET_SETTINGS, "call: read settings", cmd_get_settings},
    {TQ205_CMD_MEMORY_SUMMARY, "call: memory summary", cmd_memory_summary},
    {TQ205_CMD_SET_CLOCK, "call: set clock", cmd_set_clock},
    {TQ205_CMD_FIRMWARE, "call: firmware", cmd_firmware},
    {TQ205_CMD_READ_LOG, "call: read log", cmd_read_log},
    {TQ205_CMD_CLEAR_MEMORY, "call: clear memory", cmd_clear_memory},
    {TQ205_CMD_RESET_COUNTERS, "call: reset counters", cmd_reset_counters},
    {TQ205_CMD_START, "call: start", cmd_start},
    {TQ205_CMD_UPDATE_CACHE, "call: update cache", cmd_update_cache},
};

}  // namespace

int tq205_comm_close(tq205_comm_t *c) {
    delete c->samples;
    c->samples = nullptr;
    std::free(c->cache);
    c->cache = nullptr;
    lock_destroy(&c->cache_lock);
    c->channel = nullptr;
    return 0;
}

void tq205_cache_clear(tq205_comm_t *c) {
    CacheGuard guard(c);
    c->summary.valid = 0;
    c->cache_valid = 0;
    if (c->cache != nullptr) std::memset(c->cache, 0, TQ205_PAGES * TQ205_PAGE_SIZE);
    if (c->samples != nullptr) c->samples->list.clear();
}

int tq205_decode_samples(tq205_comm_t *c, bool reload) {
    CacheGuard guard(c);
    if (c->samples == nullptr) {
        c->samples = new (std::nothrow) tq205_samples_t;
        if (c->samples == nullptr) return ERR_NOT_ENOUGH_MEMORY;
    }
    auto &list = c->samples->list;
    list.clear();
    HeadView head = head_view(c);
    uint32_t start = head.wrapped && head.write_page < TQ205_PAGES ? head.write_page : 0;
    for (uint32_t i = 0; i < TQ205_PAGES; ++i) {
        uint32_t page = (start + i) % TQ205_PAGES;
        if (!decode_page(head, c->cache + page * TQ205_PAGE_SIZE, reload, list))
            return ERR_NOT_ENOUGH_MEMORY;
    }
    if (!decode_page(head, c->current, reload, list)) return ERR_NOT_ENOUGH_MEMORY;
    return 0;
}

uint32_t tq205_sample_count(const tq205_comm_t *c) {
    return c->samples == nullptr ? 0 : static_cast<uint32_t>(c->samples->list.size());
}

const tq205_sample_t *tq205_sample_at(const tq205_comm_t *c, uint32_t index) {
    if (index >= tq205_sample_count(c)) return nullptr;
    return &c->samples->list[index];
}

int tq205_comm_call(void *context, qvxs_comm_request_t *request) {
    auto *c = static_cast<tq205_comm_t *>(context);
    c->progress = request->progress;
    c->progress_context = request->progress_context;
    return proto_dispatch(kCommands, sizeof kCommands / sizeof kCommands[0], &c->trace,
                          request->command, c, request->input, request->output);
}
