#include "server/drivers/kapsel/kapsel_ds1921_comm.h"

#include <cstring>
#include <ctime>
#include <memory>
#include <new>

#include "common/crc16.h"
#include "common/err.h"
#include "common/time_calendar.h"

namespace {

constexpr uint32_t PAGE = 32;
constexpr uint32_t REG_PAGE = 0x200;
constexpr uint32_t REG_LOW = 0x20B;
constexpr uint32_t REG_HIGH = 0x20C;
constexpr uint32_t REG_RATE = 0x20D;
constexpr uint32_t REG_CONTROL = 0x20E;
constexpr uint32_t REG_DELAY = 0x212;
constexpr uint32_t REG_STATUS = 0x214;
constexpr uint32_t ALARMS = 0x220;
constexpr uint32_t HISTOGRAM = 0x800;
constexpr uint32_t LOG_FIRST = 0x1000;
constexpr uint32_t LOG_LAST = 0x17FF;

uint8_t bcd(uint8_t b) { return static_cast<uint8_t>((b >> 4) * 10 + (b & 0x0F)); }
uint8_t to_bcd(int v) { return static_cast<uint8_t>((v / 10) << 4 | (v % 10)); }

uint32_t u24(const uint8_t *p) { return p[0] | p[1] << 8 | static_cast<uint32_t>(p[2]) << 16; }

ow_context_t *ctx(void *c) { return static_cast<ow_context_t *>(c); }

int write_byte(ow_context_t *c, uint32_t address, uint8_t value) {
    return kapsel_ds1921_write_memory(c, address, &value, 1);
}

// Clear, the pause the part needs, and the byte it may leave on the line.
int clear_and_settle(ow_context_t *c) {
    int rc = kapsel_ds1921_clear_memory(c);
    if (rc != 0) return rc;
    proto_pause(c->channel, 100);
    uint8_t stray = 0;
    uint32_t n = 1;
    comm_read(c->channel, &n, &stray, 100);
    return 0;
}

int h_serial(void *cv, void *, void *output) {
    ow_context_t *c = ctx(cv);
    if (!c->found) return ERR_INVALID_DATA;
    uint32_t variant = static_cast<uint32_t>(c->rom[6]) * 16 + c->rom[5] / 16;
    if (variant != KAPSEL_DS1921_VARIANT_H && variant != KAPSEL_DS1921_VARIANT_Z)
        variant = KAPSEL_DS1921_VARIANT_UNKNOWN;
    c->variant_code = static_cast<uint16_t>(variant);
    auto *out = static_cast<kapsel_ds1921_rom_id_t *>(output);
    out->variant = variant;
    out->family = c->rom[0];
    memcpy(out->serial, c->rom + 1, 6);
    out->valid = 1;
    return 0;
}

int h_get_sram(void *cv, void *, void *output) {
    auto *out = static_cast<kapsel_ds1921_block512_t *>(output);
    return kapsel_ds1921_read_pages(ctx(cv), 0, KAPSEL_DS1921_BLOCK_SIZE - 1, out->bytes);
}

int h_set_sram(void *cv, void *input, void *) {
    const auto *in = static_cast<const kapsel_ds1921_block512_t *>(input);
    for (uint32_t a = 0; a < KAPSEL_DS1921_BLOCK_SIZE; a += PAGE) {
        int rc = kapsel_ds1921_write_memory(ctx(cv), a, in->bytes + a, PAGE);
        if (rc != 0) return rc;
    }
    return 0;
}

int h_set_time(void *cv, void *input, void *) {
    ow_context_t *c = ctx(cv);
    int64_t t = *static_cast<const uint32_t *>(input);
    struct tm f = {};
    int rc = time_gmtime(&f, &t);
    if (rc != 0) return rc;
    int year = f.tm_year + 1900;
    const uint8_t regs[7] = {
        to_bcd(f.tm_sec), to_bcd(f.tm_min), to_bcd(f.tm_hour), static_cast<uint8_t>(f.tm_wday),
        to_bcd(f.tm_mday), static_cast<uint8_t>(to_bcd(f.tm_mon + 1) | (year >= 2000 ? 0x80 : 0)),
        to_bcd(year % 100)};
    for (uint32_t i = 0; i < 7; ++i) {
        if ((rc = write_byte(c, REG_PAGE + i, regs[i])) != 0) return rc;
    }
    return 0;
}

int h_status(void *cv, void *, void *output) {
    kapsel_ds1921_registers_t r;
    int rc = kapsel_ds1921_read_registers(ctx(cv), &r);
    if (rc != 0) return rc;
    auto *out = static_cast<kapsel_ds1921_status_block_t *>(output);
    out->clock = r.clock;
    out->temperature = r.temperature;
    out->low_threshold = r.low_threshold;
    out->high_threshold = r.high_threshold;
    out->sample_rate_min = r.rate;
    out->start_delay_min = r.start_delay;
    out->mission_start = r.mission_start;
    out->mission_samples = r.mission_samples;
    out->device_samples = r.device_samples;
    out->rollover = r.rollover;
    out->mission_running = r.mission_running;
    out->status_bit3 = (r.status >> 3) & 1;
    out->low_alarm = (r.status >> 2) & 1;
    out->high_alarm = (r.status >> 1) & 1;
    return 0;
}

void periods(const kapsel_ds1921_registers_t &r, const uint8_t *records,
             kapsel_ds1921_period_list_t *list) {
    list->count = 0;
    for (uint32_t i = 0; i < 12; ++i) {
        const uint8_t *p = records + i * 4;
        uint32_t n = u24(p);
        uint32_t count = p[3];
        if (n == 0 || count == 0) break;
        int64_t start = static_cast<int64_t>(r.mission_start) +
                        (static_cast<int64_t>(n) * 60 - 60) * r.rate;
        list->pairs[list->count].start = static_cast<uint32_t>(start);
        list->pairs[list->count].duration = r.rate * (count - 1);
        ++list->count;
    }
}

int h_alarms(void *cv, void *, void *output) {
    ow_context_t *c = ctx(cv);
    kapsel_ds1921_registers_t r;
    int rc = kapsel_ds1921_read_registers(c, &r);
    if (rc != 0) return rc;
    uint8_t b[96];
    if ((rc = kapsel_ds1921_read_pages(c, ALARMS, ALARMS + 95, b)) != 0) return rc;
    auto *out = static_cast<kapsel_ds1921_period_lists_t *>(output);
    periods(r, b, &out->low);
    periods(r, b + 48, &out->high);
    return 0;
}

int h_histogram(void *cv, void *, void *output) {
    ow_context_t *c = ctx(cv);
    uint8_t b[128];
    int rc = kapsel_ds1921_read_pages(c, HISTOGRAM, HISTOGRAM + 127, b);
    if (rc != 0) return rc;
    auto *out = static_cast<kapsel_ds1921_histogram_t *>(output);
    for (uint32_t i = 0; i < KAPSEL_DS1921_HISTOGRAM_BINS; ++i)
        out->counters[i] = static_cast<uint32_t>(b[2 * i] | b[2 * i + 1] << 8);
    kapsel_ds1921_histogram_bounds(c->variant_code, &out->bin_width, &out->low_bound,
                                   &out->high_bound);
    return 0;
}

// Reads the ring bytes first..last (addresses in one pass, no wrap) into
// out, from the byte of first on.
int read_ring(void *cv, uint32_t first, uint32_t last, uint8_t *out) {
    ow_context_t *c = ctx(cv);
    uint32_t size = (last / PAGE - first / PAGE + 1) * PAGE;
    std::unique_ptr<uint8_t[]> pages(new (std::nothrow) uint8_t[size]);
    if (!pages) return ERR_NOT_ENOUGH_MEMORY;
    int rc = kapsel_ds1921_read_pages(c, first, last, pages.get());
    if (rc != 0) return rc;
    memcpy(out, pages.get() + first % PAGE, last - first + 1);
    return 0;
}

int h_log(void *cv, void *input, void *output) {
    ow_context_t *c = ctx(cv);
    const auto *range = static_cast<const kapsel_ds1921_log_range_t *>(input);
    auto *out = static_cast<kapsel_ds1921_log_samples_t *>(output);
    out->count = 0;
    kapsel_ds1921_registers_t r;
    int rc = kapsel_ds1921_read_registers(c, &r);
    if (rc != 0) return rc;
    out->sample_rate_min = static_cast<uint16_t>(r.rate);
    // A part that reports rate 0 has nothing to deliver (and no divisor).
    if (r.rate == 0) return 0;
    const int64_t d = static_cast<int64_t>(r.rate) * 60;
    if (r.mission_samples == 0) return 0;
    if (r.mission_start < 0) return ERR_INVALID_DATA;
    const int64_t start = r.mission_start;
    int64_t b = 0, e = 0;
    if (!proto_ring_window(start, d, r.mission_samples, LOG_FIRST, LOG_LAST, r.rollover,
                           range->from, range->to, &b, &e))
        return 0;
    uint32_t n = static_cast<uint32_t>(e - b + 1);
    std::unique_ptr<uint8_t[]> buf(new (std::nothrow) uint8_t[n]);
    if (!buf) return ERR_NOT_ENOUGH_MEMORY;
    rc = proto_ring_read(read_ring, c, LOG_FIRST, LOG_LAST, b, e, buf.get());
    if (rc != 0) return rc;
    for (uint32_t k = 0; k < n; ++k) {
        int64_t t = start + (b + k) * d;
        out->samples[k].time = static_cast<uint32_t>(t);
        out->samples[k].value = kapsel_ds1921_raw_to_tenths(c->variant_code, buf[k]);
    }
    out->count = n;
    return 0;
}

int h_clear(void *cv, void *, void *) {
    ow_context_t *c = ctx(cv);
    kapsel_ds1921_registers_t r;
    int rc = kapsel_ds1921_read_registers(c, &r);
    if (rc != 0) return rc;
    if ((rc = write_byte(c, REG_CONTROL, static_cast<uint8_t>((r.control & 0x37) | 0x40))) != 0)
        return rc;
    return clear_and_settle(c);
}

int h_start(void *cv, void *input, void *) {
    ow_context_t *c = ctx(cv);
    const auto *s = static_cast<const kapsel_ds1921_mission_settings_t *>(input);
    uint8_t low = 0, high = 0;
    int rc = kapsel_ds1921_tenths_to_raw(c->variant_code, s->low_threshold, &low);
    if (rc == 0) rc = kapsel_ds1921_tenths_to_raw(c->variant_code, s->high_threshold, &high);
    if (rc == 0 && s->sample_rate_min > 0xFF) rc = ERR_INVALID_PARAMETER;
    if (rc != 0) return rc;
    kapsel_ds1921_registers_t r;
    if ((rc = kapsel_ds1921_read_registers(c, &r)) != 0) return rc;
    if ((rc = write_byte(c, REG_LOW, low)) != 0) return rc;
    if ((rc = write_byte(c, REG_HIGH, high)) != 0) return rc;
    uint8_t control = static_cast<uint8_t>((r.control & 0x27) | 0x40 | (s->rollover ? 0x08 : 0));
    if ((rc = write_byte(c, REG_CONTROL, control)) != 0) return rc;
    if ((rc = clear_and_settle(c)) != 0) return rc;
    if ((rc = write_byte(c, REG_STATUS, static_cast<uint8_t>(r.status & 0xF8))) != 0) return rc;
    if ((rc = write_byte(c, REG_DELAY, static_cast<uint8_t>(s->start_delay_min))) != 0) return rc;
    if ((rc = write_byte(c, REG_DELAY + 1, static_cast<uint8_t>(s->start_delay_min >> 8))) != 0)
        return rc;
    return write_byte(c, REG_RATE, static_cast<uint8_t>(s->sample_rate_min));
}

int h_stop(void *cv, void *, void *) {
    ow_context_t *c = ctx(cv);
    kapsel_ds1921_registers_t r;
    int rc = kapsel_ds1921_read_registers(c, &r);
    if (rc != 0) return rc;
    uint8_t control = static_cast<uint8_t>((r.control & 0x07) + (r.rollover ? 0x08 : 0));
    if ((rc = write_byte(c, REG_CONTROL, control)) != 0) return rc;
    return write_byte(c, REG_STATUS, static_cast<uint8_t>(r.status & 0xDF));
}

int h_search(void *cv, void *, void *) { return ow_search(ctx(cv)); }

const proto_command_t comm_command_table[] = {
    {KAPSEL_DS1921_CMD_SERIAL, "call: get serial number", h_serial},
    {KAPSEL_DS1921_CMD_GET_SRAM, "call: get sram", h_get_sram},
    {KAPSEL_DS1921_CMD_SET_SRAM, "call: set sram", h_set_sram},
    {KAPSEL_DS1921_CMD_SET_TIME, "call: set time", h_set_time},
    {KAPSEL_DS1921_CMD_STATUS, "call: get status", h_status},
    {KAPSEL_DS1921_CMD_ALARMS, "call: get alarms data", h_alarms},
    {KAPSEL_DS1921_CMD_HISTOGRAM, "call: get histogram data", h_histogram},
    {KAPSEL_DS1921_CMD_LOG, "call: get log data", h_log},
    {KAPSEL_DS1921_CMD_CLEAR, "call: clear memory", h_clear},
    {KAPSEL_DS1921_CMD_START, "call: start mission", h_start},
    {KAPSEL_DS1921_CMD_STOP, "call: stop mission", h_stop},
    {KAPSEL_DS1921_CMD_SEARCH, "call: search rom", h_search},
};

}  // namespace

int kapsel_ds1921_comm_open(ow_context_t *c, comm_channel_t *channel, const char *path,
                            bool detection) {
    return ow_open(c, &ow_variant_ds1921, channel, path, detection);
}

int kapsel_ds1921_comm_line_setup(ow_context_t *c) { return ow_line_setup(c); }

int kapsel_ds1921_comm_close(ow_context_t *c) { return ow_close(c); }

int kapsel_ds1921_comm_call(ow_context_t *c, qvxs_comm_request_t *request) {
    return ow_call(c, comm_command_table, sizeof comm_command_table / sizeof comm_command_table[0],
                   request);
}

int kapsel_ds1921_read_pages(ow_context_t *c, uint32_t first, uint32_t last, uint8_t *out) {
    uint32_t p0 = first / PAGE;
    uint32_t pages = last / PAGE - p0 + 1;
    for (uint32_t p = 0; p < pages; ++p) {
        uint8_t b[46];
        uint16_t crc = 0;
        crc16_init(&crc, 0);
        const uint8_t *data;
        if (p == 0) {
            b[0] = 0x55;
            memcpy(b + 1, c->rom, 8);
            b[9] = 0xA5;
            b[10] = static_cast<uint8_t>(p0 * PAGE);
            b[11] = static_cast<uint8_t>(p0 / 8);
            memset(b + 12, 0xFF, 34);
            if (!ow_block(c, true, b, 46)) return ERR_INVALID_DATA;
            crc16_1wire_update(&crc, 0xA5);
            crc16_1wire_update(&crc, static_cast<uint8_t>(p0 * PAGE));
            crc16_1wire_update(&crc, static_cast<uint8_t>(p0 / 8));
            data = b + 12;
        } else {
            memset(b, 0xFF, 34);
            if (!ow_block(c, false, b, 34)) return ERR_INVALID_DATA;
            data = b;
        }
        for (uint32_t i = 0; i < 34; ++i) crc16_1wire_update(&crc, data[i]);
        c->crc = crc;
        if (crc != 0xB001) return ERR_INVALID_DATA;
        memcpy(out + p * PAGE, data, PAGE);
        proto_pause(c->channel, 2);
    }
    return 0;
}

int kapsel_ds1921_write_memory(ow_context_t *c, uint32_t address, const uint8_t *data,
                               uint32_t length) {
    if (length == 0 || length + 3 > OW_BLOCK_MAX) return ERR_INVALID_PARAMETER;
    uint8_t lo = static_cast<uint8_t>(address), hi = static_cast<uint8_t>(address >> 8);
    uint8_t es = static_cast<uint8_t>((address + length - 1) & 0x1F);
    uint8_t b[OW_BLOCK_MAX];
    b[0] = 0x0F;
    b[1] = lo;
    b[2] = hi;
    memcpy(b + 3, data, length);
    if (!ow_access(c) || !ow_block(c, false, b, length + 3)) return ERR_INVALID_DATA;
    b[0] = 0xAA;
    memset(b + 1, 0xFF, length + 3);
    if (!ow_access(c) || !ow_block(c, false, b, length + 4)) return ERR_INVALID_DATA;
    if (b[1] != lo || b[2] != hi || b[3] != es || memcmp(b + 4, data, length) != 0)
        return ERR_INVALID_DATA;
    b[0] = 0x55;
    b[1] = lo;
    b[2] = hi;
    b[3] = es;
    memset(b + 4, 0xFF, 10);
    if (!ow_access(c) || !ow_block(c, false, b, 14)) return ERR_INVALID_DATA;
    return b[13] == 0xAA || b[13] == 0x55 ? 0 : ERR_INVALID_DATA;
}

int kapsel_ds1921_clear_memory(ow_context_t *c) {
    if (!ow_access(c) || !ow_write_byte(c, 0x3C)) return ERR_INVALID_DATA;
    proto_pause(c->channel, 3);
    return ow_touch_reset(c) ? 0 : ERR_INVALID_DATA;
}

int32_t kapsel_ds1921_calendar(uint8_t seconds, uint8_t minutes, uint8_t hours, uint8_t date,
                               uint8_t month, uint8_t year) {
    int hour;
    if ((hours & 0x40) != 0) {
        // 12-hour reading: 12 AM is hour 0, 12 PM hour 12.
        hour = bcd(hours & 0x1F) % 12 + ((hours & 0x20) != 0 ? 12 : 0);
    } else {
        hour = bcd(hours & 0x3F);
    }
    int y = ((month & 0x80) != 0 ? 2000 : 1900) + bcd(year);
    uint32_t t = time_make_utc(y, bcd(month & 0x1F), bcd(date & 0x3F), hour, bcd(minutes & 0x7F),
                               bcd(seconds & 0x7F));
    if (t == TIME_INVALID || t > 0x7FFFFFFFu) return -1;
    return static_cast<int32_t>(t);
}

int kapsel_ds1921_read_registers(ow_context_t *c, kapsel_ds1921_registers_t *r) {
    uint8_t b[PAGE];
    int rc = kapsel_ds1921_read_pages(c, REG_PAGE, REG_PAGE + PAGE - 1, b);
    if (rc != 0) return rc;
    memset(r, 0, sizeof *r);
    uint32_t v = c->variant_code;
    memcpy(r->clock_fields, b, 7);
    r->clock = kapsel_ds1921_calendar(b[0], b[1], b[2], b[4], b[5], b[6]);
    r->low_raw = b[0x0B];
    r->high_raw = b[0x0C];
    r->low_threshold = kapsel_ds1921_raw_to_tenths(v, b[0x0B]);
    r->high_threshold = kapsel_ds1921_raw_to_tenths(v, b[0x0C]);
    r->rate = b[0x0D];
    r->control = b[0x0E];
    r->temperature = kapsel_ds1921_raw_to_tenths(v, b[0x11]);
    r->start_delay = static_cast<uint32_t>(b[0x12] | b[0x13] << 8);
    r->status = b[0x14];
    r->rollover = (r->control >> 3) & 1;
    r->start_on_alarm = (r->control >> 4) & 1;
    r->mission_running = (r->status >> 5) & 1;
    r->mission_start = kapsel_ds1921_calendar(0, b[0x15], b[0x16], b[0x17], b[0x18], b[0x19]);
    r->mission_samples = u24(b + 0x1A);
    r->device_samples = u24(b + 0x1D);
    return 0;
}

int32_t kapsel_ds1921_raw_to_tenths(uint32_t variant, uint8_t raw) {
    switch (variant) {
    case KAPSEL_DS1921_VARIANT_Z: return (raw * 125 - 5500) / 100;
    case KAPSEL_DS1921_VARIANT_H: return (raw * 125 + 14500) / 100;
    default: return raw * 5 - 400;
    }
}

int kapsel_ds1921_tenths_to_raw(uint32_t variant, int32_t t, uint8_t *raw) {
    if (t < kapsel_ds1921_raw_to_tenths(variant, 0) || t > kapsel_ds1921_raw_to_tenths(variant, 255))
        return ERR_INVALID_PARAMETER;
    int32_t v;
    switch (variant) {
    case KAPSEL_DS1921_VARIANT_Z: v = (t * 8 + 440) / 10; break;
    case KAPSEL_DS1921_VARIANT_H: v = (t * 8 - 1160) / 10; break;
    default: v = (t + 400) / 5; break;
    }
    if (v < 0 || v > 255) return ERR_INVALID_PARAMETER;
    *raw = static_cast<uint8_t>(v);
    return 0;
}

void kapsel_ds1921_histogram_bounds(uint32_t variant, int32_t *width, int32_t *low,
                                    int32_t *high) {
    switch (variant) {
    case KAPSEL_DS1921_VARIANT_Z: *width = 5; *low = -55; *high = 265; break;
    case KAPSEL_DS1921_VARIANT_H: *width = 5; *low = 145; *high = 465; break;
    default: *width = 20; *low = -400; *high = 850; break;
    }
}
