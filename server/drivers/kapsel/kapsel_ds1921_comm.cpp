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
constexpr uint32_t REG_LOW = REG_PAGE + MISSION_CHIP_LOW;
constexpr uint32_t REG_HIGH = REG_PAGE + MISSION_CHIP_HIGH;
constexpr uint32_t REG_RATE = REG_PAGE + MISSION_CHIP_RATE;
constexpr uint32_t REG_CONTROL = REG_PAGE + MISSION_CHIP_CONTROL;
constexpr uint32_t REG_DELAY = REG_PAGE + MISSION_CHIP_DELAY;
constexpr uint32_t REG_STATUS = REG_PAGE + MISSION_CHIP_STATUS;
constexpr uint32_t ALARMS = 0x220;
constexpr uint32_t HISTOGRAM = 0x800;

ow_context_t *ctx(void *c) { return static_cast<ow_context_t *>(c); }

int write_byte(ow_context_t *c, uint32_t address, uint8_t value) {
    return kapsel_ds1921_write_memory(c, address, &value, 1);
}

// Clear, the pause the part needs, and the byte it may leave on the line.
int clear_and_settle(ow_context_t *c) {
    int rc = kapsel_ds1921_clear_memory(c);
    if (rc != 0) return rc;
    mission_chip_settle(c->channel);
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
    uint8_t regs[7];
    int rc = mission_chip_clock(*static_cast<const uint32_t *>(input), MISSION_CHIP_CENTURY_2000, regs);
    if (rc != 0) return rc;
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
    mission_chip_status(r, out);
    out->low_alarm = (r.status >> 2) & 1;
    out->high_alarm = (r.status >> 1) & 1;
    return 0;
}

void periods(const kapsel_ds1921_registers_t &r, const uint8_t *records,
             kapsel_ds1921_period_list_t *list) {
    list->count = 0;
    for (uint32_t i = 0; i < 12 && mission_chip_period(r, records + i * 4, &list->pairs[list->count]); ++i)
        ++list->count;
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
    mission_chip_histogram(b, KAPSEL_DS1921_HISTOGRAM_BINS, out);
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
    return mission_chip_log(r, read_ring, c, range->from, range->to,
                            [c](uint8_t raw) { return kapsel_ds1921_raw_to_tenths(c->variant_code, raw); }, out);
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
    return mission_chip_stop(r, [c](uint32_t address, uint8_t byte) { return write_byte(c, REG_PAGE + address, byte); });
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

int kapsel_ds1921_read_registers(ow_context_t *c, kapsel_ds1921_registers_t *r) {
    uint8_t b[PAGE];
    int rc = kapsel_ds1921_read_pages(c, REG_PAGE, REG_PAGE + PAGE - 1, b);
    if (rc != 0) return rc;
    *r = {};
    const uint32_t v = c->variant_code;
    mission_chip_decode(b, MISSION_CHIP_CENTURY_2000, [v](uint8_t raw) { return kapsel_ds1921_raw_to_tenths(v, raw); },
                        r);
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
