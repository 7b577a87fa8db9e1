#include "server/drivers/tq211/tq211_comm.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>

#include "common/err.h"
#include "common/time_calendar.h"
#include "server/drivers/reader/reader.h"

namespace {

constexpr uint32_t PAGE = 32;

int32_t tenths(uint8_t raw) { return raw * 5 - 400; }

// Tenths to a raw threshold; 87 for what a raw byte cannot hold.
int to_raw(int32_t t, uint8_t *raw) {
    if (t < tenths(0) || t > tenths(255)) return ERR_INVALID_PARAMETER;
    *raw = static_cast<uint8_t>((t + 400) / 5);
    return 0;
}

tq211_comm_t *ctx(void *c) { return static_cast<tq211_comm_t *>(c); }

int exchange(void *context, const uint8_t *out, uint32_t count_out, uint32_t count_in,
             uint8_t *in) {
    return tq211_query(static_cast<tq211_comm_t *>(context), out, count_out, count_in, in);
}

int clear_and_settle(tq211_comm_t *c) {
    int rc = tq211_clear_memory(c);
    if (rc != 0) return rc;
    mission_chip_settle(c->channel);
    return 0;
}

int h_serial(void *cv, void *, void *output) {
    uint8_t b[8];
    int rc = tq211_read_page(ctx(cv), 0x218, 0x21F, b);
    if (rc != 0) return rc;
    auto *out = static_cast<tq211_rom_id_t *>(output);
    out->version = b[0];
    memcpy(out->serial, b + 1, 6);
    out->valid = 1;
    return 0;
}

int h_get_nvram(void *cv, void *, void *output) {
    return tq211_read_page(ctx(cv), 0x40, 0x5F, static_cast<tq211_block32_t *>(output)->bytes);
}

int h_set_nvram(void *cv, void *input, void *) {
    const auto *in = static_cast<const tq211_block32_t *>(input);
    for (uint32_t i = 0; i < 32; ++i) {
        int rc = tq211_write_byte(ctx(cv), 0x40 + i, in->bytes[i]);
        if (rc != 0) return rc;
    }
    return 0;
}

int h_status(void *cv, void *, void *output) {
    tq211_registers_t r;
    int rc = tq211_read_registers(ctx(cv), &r);
    if (rc != 0) return rc;
    auto *out = static_cast<tq211_status_block_t *>(output);
    mission_chip_status(r, out);
    out->start_on_alarm = r.start_on_alarm;
    out->status_bit2 = (r.status >> 2) & 1;
    out->status_bit1 = (r.status >> 1) & 1;
    return 0;
}

int h_set_time(void *cv, void *input, void *) {
    uint8_t regs[7];
    int rc = mission_chip_clock(*static_cast<const uint32_t *>(input), MISSION_CHIP_CENTURY_1900, regs);
    if (rc != 0) return rc;
    for (uint32_t i = 0; i < 7; ++i) {
        if ((rc = tq211_write_byte(ctx(cv), i, regs[i])) != 0) return rc;
    }
    return 0;
}

// Only records that make a period are listed, so none after an empty
// record is lost.
void periods(const tq211_registers_t &r, const uint8_t *records, uint32_t count,
             tq211_period_list_t *list) {
    list->count = 0;
    for (uint32_t i = 0; i < count && list->count < TQ211_PERIODS_MAX; ++i)
        if (mission_chip_period(r, records + i * 4, &list->pairs[list->count])) ++list->count;
}

int h_alarms(void *cv, void *, void *output) {
    tq211_comm_t *c = ctx(cv);
    uint8_t version = 0;
    int rc = tq211_get_version(c, &version);
    if (rc != 0) return rc;
    tq211_registers_t r;
    if ((rc = tq211_read_registers(c, &r)) != 0) return rc;
    uint8_t b[96];
    if ((rc = tq211_read_page(c, 0x220, 0x27F, b)) != 0) return rc;
    auto *out = static_cast<tq211_period_lists_t *>(output);
    uint32_t per_list = version == 25 ? 6 : 12;
    periods(r, b, per_list, &out->low);
    periods(r, b + per_list * 4, per_list, &out->high);
    return 0;
}

int h_histogram(void *cv, void *, void *output) {
    uint8_t b[126];
    int rc = tq211_read_page(ctx(cv), 0x800, 0x87D, b);
    if (rc != 0) return rc;
    mission_chip_histogram(b, TQ211_HISTOGRAM_BINS, static_cast<tq211_histogram_t *>(output));
    return 0;
}

int read_range(void *c, uint32_t a, uint32_t b, uint8_t *out) {
    return tq211_read_page(static_cast<tq211_comm_t *>(c), a, b, out);
}

int h_log(void *cv, void *input, void *output) {
    tq211_comm_t *c = ctx(cv);
    const auto *range = static_cast<const tq211_log_range_t *>(input);
    auto *out = static_cast<tq211_log_samples_t *>(output);
    out->count = 0;
    tq211_registers_t r;
    int rc = tq211_read_registers(c, &r);
    if (rc != 0) return rc;
    out->sample_rate_min = r.rate;
    return mission_chip_log(r, read_range, c, range->from, range->to, tenths, out);
}

int h_clear(void *cv, void *, void *) {
    tq211_comm_t *c = ctx(cv);
    uint8_t control = 0;
    int rc = tq211_read_page(c, 0x0E, 0x0E, &control);
    if (rc != 0) return rc;
    if ((rc = tq211_write_byte(c, 0x0E, static_cast<uint8_t>((control & 0x27) | 0x40))) != 0)
        return rc;
    return clear_and_settle(c);
}

int h_start(void *cv, void *input, void *) {
    tq211_comm_t *c = ctx(cv);
    const auto *s = static_cast<const tq211_mission_settings_t *>(input);
    uint8_t low = 0, high = 0;
    int rc = to_raw(s->low_threshold, &low);
    if (rc == 0) rc = to_raw(s->high_threshold, &high);
    if (rc == 0 && s->sample_rate_min > 0xFF) rc = ERR_INVALID_PARAMETER;
    if (rc != 0) return rc;
    uint8_t version = 0;
    if ((rc = tq211_get_version(c, &version)) != 0) return rc;
    tq211_registers_t r;
    if ((rc = tq211_read_registers(c, &r)) != 0) return rc;
    if ((rc = tq211_write_byte(c, 0x0B, low)) != 0) return rc;
    if ((rc = tq211_write_byte(c, 0x0C, high)) != 0) return rc;
    if (version == 25) {
        for (uint32_t i = 0; i < 6; ++i) {
            if ((rc = tq211_write_byte(c, 0x23 + i, s->v25_settings[i])) != 0) return rc;
        }
        uint8_t flags = static_cast<uint8_t>(
            (r.raw[0x29] & 0x06) | (s->v25_flags[0] ? 0x40 : 0) | (s->v25_flags[1] ? 0x20 : 0) |
            (s->v25_flags[2] ? 0x10 : 0) | (s->v25_flags[3] ? 0x08 : 0));
        if ((rc = tq211_write_byte(c, 0x29, flags)) != 0) return rc;
    }
    uint8_t control = static_cast<uint8_t>(((r.control & 0x27) + 0x40 +
                                            (s->start_on_alarm ? 0x10 : 0)) |
                                           (s->rollover ? 0x08 : 0));
    if ((rc = tq211_write_byte(c, 0x0E, control)) != 0) return rc;
    if ((rc = clear_and_settle(c)) != 0) return rc;
    if ((rc = tq211_write_byte(c, 0x14, static_cast<uint8_t>(r.status & 0xF8))) != 0) return rc;
    if ((rc = tq211_write_byte(c, 0x2A, 0)) != 0) return rc;
    if ((rc = tq211_write_byte(c, 0x12, static_cast<uint8_t>(s->start_delay_min))) != 0) return rc;
    if ((rc = tq211_write_byte(c, 0x13, static_cast<uint8_t>(s->start_delay_min >> 8))) != 0)
        return rc;
    return tq211_write_byte(c, 0x0D, static_cast<uint8_t>(s->sample_rate_min));
}

int h_stop(void *cv, void *, void *) {
    tq211_comm_t *c = ctx(cv);
    tq211_registers_t r;
    int rc = tq211_read_registers(c, &r);
    if (rc != 0) return rc;
    return mission_chip_stop(r, [c](uint32_t address, uint8_t byte) { return tq211_write_byte(c, address, byte); });
}

int h_handshake(void *cv, void *, void *) {
    tq211_comm_t *c = ctx(cv);
    reader_io_t io = {c, exchange, c->channel};
    return reader_handshake_zi211(&io, &c->reader_id);
}

const proto_command_t comm_command_table[] = {
    {TQ211_CMD_SERIAL, "call: get serial number", h_serial},
    {TQ211_CMD_GET_NVRAM, "call: get nvram", h_get_nvram},
    {TQ211_CMD_SET_NVRAM, "call: set nvram", h_set_nvram},
    {TQ211_CMD_SET_TIME, "call: set time", h_set_time},
    {TQ211_CMD_STATUS, "call: get status", h_status},
    {TQ211_CMD_ALARMS, "call: get alarms data", h_alarms},
    {TQ211_CMD_HISTOGRAM, "call: get histogram data", h_histogram},
    {TQ211_CMD_LOG, "call: get log data", h_log},
    {TQ211_CMD_CLEAR, "call: clear memory", h_clear},
    {TQ211_CMD_START, "call: start mission", h_start},
    {TQ211_CMD_STOP, "call: stop mission", h_stop},
    {TQ211_CMD_HANDSHAKE, "call: reader handshake", h_handshake},
};

}  // namespace

int tq211_comm_open(tq211_comm_t *c, comm_channel_t *channel, const char *path, bool detection,
                    uint8_t special) {
    memset(c, 0, sizeof *c);
    c->channel = channel;
    c->attempts = 2;
    c->timeout_ms = detection ? 500 : 1000;
    c->trace.log_level = -1;
    c->trace.module = "tq211comm";
    c->special = special;
    int rc = comm_open(channel, path, false);
    if (rc != 0) return rc;
    return tq211_comm_line_setup(c);
}

int tq211_comm_line_setup(tq211_comm_t *c) {
    comm_serial_settings_t s = {9600, 3, 0, 0, c->special ? 1 : 2};
    int rc = comm_control(c->channel, COMM_CONTROL_SET_SETTINGS, 0, &s);
    if (rc != 0) return rc;
    if (c->channel->path != nullptr && strncmp(c->channel->path, "usb:", 4) == 0) {
        if ((rc = comm_control(c->channel, COMM_CONTROL_DTR_ON, 0, nullptr)) != 0) return rc;
        proto_pause(c->channel, 100);
        if ((rc = comm_control(c->channel, COMM_CONTROL_DTR_OFF, 0, nullptr)) != 0) return rc;
    }
    return 0;
}

int tq211_comm_close(tq211_comm_t *) { return 0; }

int tq211_comm_call(tq211_comm_t *c, qvxs_comm_request_t *request) {
    c->progress = request->progress;
    c->progress_context = request->progress_context;
    return proto_dispatch(comm_command_table,
                          sizeof comm_command_table / sizeof comm_command_table[0], &c->trace,
                          request->command, c, request->input, request->output);
}

int tq211_query(tq211_comm_t *c, const uint8_t *out, uint32_t count_out, uint32_t count_in,
                uint8_t *in) {
    if (count_in > 34) return ERR_INVALID_PARAMETER;
    if (c->special) proto_pause(c->channel, 20);
    return proto_exchange(c->channel, &c->trace, c->attempts, c->timeout_ms, 500, out, count_out,
                          count_in, in, true);
}

int tq211_read_page(tq211_comm_t *c, uint32_t first, uint32_t last, uint8_t *out) {
    comm_trace(&c->trace, COMM_TRACE_FRAME, "  cmd READ_PAGE: 0x%04x..0x%04x", first, last);
    if (last < first || last > 0xFFFF) return ERR_INVALID_PARAMETER;
    uint32_t a = first;
    while (a <= last) {
        uint32_t page_end = a | (PAGE - 1);
        uint32_t count = page_end - a + 1;
        const uint8_t cmd[3] = {0x33, static_cast<uint8_t>(a >> 8), static_cast<uint8_t>(a)};
        uint8_t in[PAGE + 2];
        int rc = tq211_query(c, cmd, 3, count + 2, in);
        if (rc != 0) return rc;
        uint32_t keep = (last < page_end ? last : page_end) - a + 1;
        memcpy(out, in, keep);
        out += keep;
        a = page_end + 1;
    }
    return 0;
}

int tq211_write_byte(tq211_comm_t *c, uint32_t address, uint8_t byte) {
    comm_trace(&c->trace, COMM_TRACE_FRAME, "  cmd WRITE_BYTE: 0x%02x @ 0x%04x", byte, address);
    if (address > 0x7F) return ERR_INVALID_PARAMETER;
    const uint8_t cmd[3] = {0x22, static_cast<uint8_t>(address & 0x7F), byte};
    return tq211_query(c, cmd, 3, 0, nullptr);
}

int tq211_clear_memory(tq211_comm_t *c) {
    comm_trace(&c->trace, COMM_TRACE_FRAME, "  cmd CLEAR_MEMORY");
    const uint8_t cmd = 0xA5;
    int rc = tq211_query(c, &cmd, 1, 0, nullptr);
    proto_pause(c->channel, 10);
    return rc;
}

int tq211_get_version(tq211_comm_t *c, uint8_t *version) {
    comm_trace(&c->trace, COMM_TRACE_COMMAND, "call: get device version");
    uint8_t v = 0;
    int rc = tq211_read_page(c, 0x218, 0x218, &v);
    if (rc != 0) return rc;
    *version = v == 25 ? 25 : 23;
    return 0;
}

int tq211_read_registers(tq211_comm_t *c, tq211_registers_t *r) {
    *r = {};
    int rc = tq211_read_page(c, 0x00, 0x3F, r->raw);
    if (rc != 0) return rc;
    mission_chip_decode(r->raw, MISSION_CHIP_CENTURY_1900, tenths, r);
    return 0;
}
