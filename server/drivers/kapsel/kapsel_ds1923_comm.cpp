#include "server/drivers/kapsel/kapsel_ds1923_comm.h"

#include "common/err.h"

namespace {

ow_context_t *ctx(void *c) { return static_cast<ow_context_t *>(c); }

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
    kapsel_ds1922_log_t log;
    if ((rc = kapsel_ds1922_read_log(c, r, &log)) != 0) return rc;
    // A channel that is not logged keeps its field 0.
    for (uint32_t k = 0; k < log.n; ++k) {
        out->samples[k].temperature = 0;
        out->samples[k].humidity = 0;
    }
    if (r.temperature_logging) {
        const uint8_t *t = log.memory.get();
        log.each_sample(r, [&](uint32_t k, uint32_t time, uint32_t pos) {
            out->samples[k].time = time;
            int32_t v = r.format16 ? temperature(t[2 * pos], t[2 * pos + 1], true) : temperature(t[pos], 0, false);
            out->samples[k].temperature = static_cast<int16_t>(v);
        });
        out->count = log.n;
    }
    if (r.humidity_logging) {
        out->count = 0;
        const uint8_t *h = log.memory.get() + r.humidity_offset;
        log.each_sample(r, [&](uint32_t k, uint32_t time, uint32_t pos) {
            out->samples[k].time = time;
            int32_t v = r.humidity_format16 ? kapsel_ds1923_humidity(h[2 * pos], h[2 * pos + 1], true)
                                            : kapsel_ds1923_humidity(h[pos], 0, false);
            out->samples[k].humidity = static_cast<int16_t>(v);
        });
        out->count = log.n;
    }
    return 0;
}

int h_start(void *cv, void *input, void *) {
    const auto *s = static_cast<const kapsel_ds1923_mission_settings_t *>(input);
    kapsel_ds1922_mission_t m{};
    m.configuration = KAPSEL_DS1922_CONFIG_L;
    m.dummy_high = 0x2A;
    m.rollover = s->rollover != 0;
    m.interval_s = s->interval_s;
    m.start_delay_min = s->start_delay_min;
    m.temperature_logging = s->temperature_logging != 0;
    m.humidity_logging = s->humidity_logging != 0;
    m.temperature_format16 = s->temperature_format16 != 0;
    m.humidity_format16 = s->humidity_format16 != 0;
    m.start_on_alarm = s->start_on_alarm != 0;
    m.low_temperature_enable = s->low_temperature_enable != 0;
    m.high_temperature_enable = s->high_temperature_enable != 0;
    m.low_humidity_enable = s->low_humidity_enable != 0;
    m.high_humidity_enable = s->high_humidity_enable != 0;
    m.low_temperature = s->low_temperature;
    m.high_temperature = s->high_temperature;
    m.low_humidity = s->low_humidity;
    m.high_humidity = s->high_humidity;
    return kapsel_ds1922_start_mission(ctx(cv), m);
}

}  // namespace

int kapsel_ds1923_comm_open(ow_context_t *c, comm_channel_t *channel, const char *path,
                            bool detection) {
    return ow_open(c, &ow_variant_ds1923, channel, path, detection);
}

int kapsel_ds1923_comm_call(ow_context_t *c, qvxs_comm_request_t *request) {
    return kapsel_ds1922_call_with<h_status, h_log, h_start>(c, request);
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
