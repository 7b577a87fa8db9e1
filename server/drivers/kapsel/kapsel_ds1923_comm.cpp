#include "server/drivers/kapsel/kapsel_ds1923_comm.h"

#include <memory>
#include <new>

#include "common/err.h"

namespace {

constexpr uint32_t LOG_BUFFER = 8224;

enum : uint32_t {
    R_LOW = 0x08,
    R_LOW_HUMIDITY = 0x0A,
    R_HIGH_HUMIDITY = 0x0B,
    R_ALARM_ENABLE = 0x10,
    R_HUMIDITY_ENABLE = 0x11,
    R_MISSION_CONTROL = 0x13,
};

ow_context_t *ctx(void *c) { return static_cast<ow_context_t *>(c); }

void set_bit(uint8_t *b, int bit, bool on) {
    if (on) {
        *b = static_cast<uint8_t>(*b | (1 << bit));
    } else {
        *b = static_cast<uint8_t>(*b & ~(1 << bit));
    }
}

int32_t temperature(uint8_t high, uint8_t low, bool format16) {
    return kapsel_ds1922_temperature(KAPSEL_DS1922_CONFIG_L, high, low, format16);
}

int h_status(void *cv, void *, void *output) {
    kapsel_ds1922_registers_t r;
    int rc = kapsel_ds1922_read_registers(ctx(cv), &r);
    if (rc != 0) return rc;
    auto *out = static_cast<kapsel_ds1923_status_block_t *>(output);
    out->clock = static_cast<uint32_t>(r.clock);
    out->temperature = static_cast<int16_t>(r.temperature);
    out->low_temperature = static_cast<int16_t>(r.low_threshold);
    out->high_temperature = static_cast<int16_t>(r.high_threshold);
    out->humidity = static_cast<int16_t>(r.humidity);
    out->low_humidity = static_cast<int16_t>(r.low_humidity);
    out->high_humidity = static_cast<int16_t>(r.high_humidity);
    out->interval_s = r.interval_s;
    out->start_delay_min = r.start_delay;
    out->mission_start = static_cast<uint32_t>(r.mission_start);
    out->mission_samples = r.mission_samples;
    out->capacity = r.capacity;
    out->device_samples = r.device_samples;
    out->rollover = r.rollover;
    out->temperature_logging = r.temperature_logging;
    out->humidity_logging = r.humidity_logging;
    out->mission_running = r.mission_running;
    out->low_temperature_enable = r.low_alarm_enable;
    out->high_temperature_enable = r.high_alarm_enable;
    out->low_temperature_alarm = r.low_alarm;
    out->high_temperature_alarm = r.high_alarm;
    out->low_humidity_enable = r.low_humidity_enable;
    out->high_humidity_enable = r.high_humidity_enable;
    out->low_humidity_alarm = r.low_humidity_alarm;
    out->high_humidity_alarm = r.high_humidity_alarm;
    out->start_on_alarm = r.start_on_alarm;
    out->waiting_for_alarm = r.waiting_for_alarm;
    out->battery_on_reset = r.battery_on_reset;
    out->temperature_format16 = r.format16;
    out->humidity_format16 = r.humidity_format16;
    out->ds1923_part = r.configuration == KAPSEL_DS1923_CONFIG;
    return 0;
}

int h_log(void *cv, void *, void *output) {
    ow_context_t *c = ctx(cv);
    auto *out = static_cast<kapsel_ds1923_log_samples_t *>(output);
    out->count = 0;
    kapsel_ds1922_registers_t r;
    int rc = kapsel_ds1922_read_registers(c, &r);
    if (rc != 0) return rc;
    out->interval_s = r.interval_s;
    out->temperature_format16 = r.format16;
    out->humidity_format16 = r.humidity_format16;
    out->temperature_logging = r.temperature_logging;
    out->humidity_logging = r.humidity_logging;
    out->low_temperature_enable = r.low_alarm_enable;
    out->high_temperature_enable = r.high_alarm_enable;
    out->low_humidity_enable = r.low_humidity_enable;
    out->high_humidity_enable = r.high_humidity_enable;
    std::unique_ptr<uint8_t[]> buf(new (std::nothrow) uint8_t[LOG_BUFFER]);
    if (!buf) return ERR_NOT_ENOUGH_MEMORY;
    rc = kapsel_ds1922_read_pages(c, KAPSEL_DS1922_LOG_FIRST, KAPSEL_DS1922_LOG_LAST, buf.get());
    if (rc != 0) return rc;
    uint32_t n = 0, oldest = 0;
    int64_t start = 0;
    kapsel_ds1922_log_window(r, &n, &start, &oldest);
    // A channel that is not logged keeps its field 0.
    for (uint32_t k = 0; k < n; ++k) {
        out->samples[k].temperature = 0;
        out->samples[k].humidity = 0;
    }
    if (r.temperature_logging) {
        uint32_t pos = oldest;
        for (uint32_t k = 0; k < n; ++k) {
            out->samples[k].time =
                static_cast<uint32_t>(start + static_cast<int64_t>(k) * r.interval_s);
            int32_t v = r.format16 ? temperature(buf[2 * pos], buf[2 * pos + 1], true)
                                   : temperature(buf[pos], 0, false);
            out->samples[k].temperature = static_cast<int16_t>(v);
            if (++pos == r.capacity) pos = 0;
        }
        out->count = n;
    }
    if (r.humidity_logging) {
        out->count = 0;
        const uint8_t *h = buf.get() + r.humidity_offset;
        uint32_t pos = oldest;
        for (uint32_t k = 0; k < n; ++k) {
            out->samples[k].time =
                static_cast<uint32_t>(start + static_cast<int64_t>(k) * r.interval_s);
            int32_t v = r.humidity_format16 ? kapsel_ds1923_humidity(h[2 * pos], h[2 * pos + 1], true)
                                            : kapsel_ds1923_humidity(h[pos], 0, false);
            out->samples[k].humidity = static_cast<int16_t>(v);
            if (++pos == r.capacity) pos = 0;
        }
        out->count = n;
    }
    return 0;
}

int h_start(void *cv, void *input, void *) {
    ow_context_t *c = ctx(cv);
    const auto *s = static_cast<const kapsel_ds1923_mission_settings_t *>(input);
    kapsel_ds1922_registers_t r;
    int rc = kapsel_ds1922_read_registers(c, &r);
    if (rc != 0) return rc;
    if (r.mission_running) return ERR_GEN_FAILURE;
    uint8_t low = 0, high = 0, low_h = 0, high_h = 0;
    const uint8_t conf = KAPSEL_DS1922_CONFIG_L;
    if (s->low_temperature_enable &&
        (rc = kapsel_ds1922_tenths_to_raw(conf, s->low_temperature, &low)) != 0)
        return rc;
    if (s->high_temperature_enable &&
        (rc = kapsel_ds1922_tenths_to_raw(conf, s->high_temperature, &high)) != 0)
        return rc;
    if (s->low_humidity_enable && (rc = kapsel_ds1923_humidity_to_raw(s->low_humidity, &low_h)) != 0)
        return rc;
    if (s->high_humidity_enable &&
        (rc = kapsel_ds1923_humidity_to_raw(s->high_humidity, &high_h)) != 0)
        return rc;
    uint8_t *img = r.image;
    uint8_t &mc = img[R_MISSION_CONTROL];
    set_bit(&mc, 0, s->temperature_logging != 0);
    set_bit(&mc, 1, s->humidity_logging != 0);
    set_bit(&mc, 2, s->temperature_format16 != 0);
    set_bit(&mc, 3, s->humidity_format16 != 0);
    set_bit(&mc, 5, s->start_on_alarm != 0);
    set_bit(&img[R_ALARM_ENABLE], 0, s->low_temperature_enable != 0);
    if (s->low_temperature_enable) img[R_LOW] = low;
    set_bit(&img[R_HUMIDITY_ENABLE], 1, s->high_humidity_enable != 0);
    if (s->high_humidity_enable) img[R_HIGH_HUMIDITY] = high_h;
    set_bit(&img[R_HUMIDITY_ENABLE], 0, s->low_humidity_enable != 0);
    if (s->low_humidity_enable) img[R_LOW_HUMIDITY] = low_h;
    if ((rc = kapsel_ds1922_set_timing(img, s->interval_s, s->start_delay_min,
                                       s->rollover != 0)) != 0)
        return rc;
    return kapsel_ds1922_start_prepared(c, img, s->start_on_alarm != 0, 0x2A,
                                        s->high_temperature_enable != 0, high);
}

const proto_command_t comm_command_table[] = {
    {KAPSEL_DS1922_CMD_SERIAL, "call: get serial number", kapsel_ds1922_h_serial},
    {KAPSEL_DS1922_CMD_GET_SRAM, "call: get sram", kapsel_ds1922_h_get_sram},
    {KAPSEL_DS1922_CMD_SET_SRAM, "call: set sram", kapsel_ds1922_h_set_sram},
    {KAPSEL_DS1922_CMD_SET_TIME, "call: set time", kapsel_ds1922_h_set_time},
    {KAPSEL_DS1922_CMD_STATUS, "call: get status", h_status},
    {KAPSEL_DS1922_CMD_LOG, "call: get log data", h_log},
    {KAPSEL_DS1922_CMD_CLEAR, "call: clear memory", kapsel_ds1922_h_clear},
    {KAPSEL_DS1922_CMD_START, "call: start mission", h_start},
    {KAPSEL_DS1922_CMD_STOP, "call: stop mission", kapsel_ds1922_h_stop},
    {KAPSEL_DS1922_CMD_SEARCH, "call: search rom", kapsel_ds1922_h_search},
};

}  // namespace

int kapsel_ds1923_comm_open(ow_context_t *c, comm_channel_t *channel, const char *path,
                            bool detection) {
    return ow_open(c, &ow_variant_ds1923, channel, path, detection);
}

int kapsel_ds1923_comm_line_setup(ow_context_t *c) { return ow_line_setup(c); }

int kapsel_ds1923_comm_close(ow_context_t *c) { return ow_close(c); }

int kapsel_ds1923_comm_call(ow_context_t *c, qvxs_comm_request_t *request) {
    return ow_call(c, comm_command_table, sizeof comm_command_table / sizeof comm_command_table[0],
                   request);
}

int32_t kapsel_ds1923_humidity(uint8_t high, uint8_t low, bool format16) {
    double v = format16 ? (high * 16 + low * 0.0625) * 5.02 / 4096 : high * 5.02 / 256;
    double rh = (v - 0.958) / 0.0307;
    return static_cast<int32_t>(rh * (format16 ? 100 : 10));
}

int kapsel_ds1923_humidity_to_raw(int32_t h, uint8_t *raw) {
    double v = ((h / 10.0 + 0.05) * 0.0307 + 0.958) * 256 / 5.02;
    if (v < 0 || v >= 256) return ERR_INVALID_PARAMETER;
    *raw = static_cast<uint8_t>(v);
    return 0;
}
