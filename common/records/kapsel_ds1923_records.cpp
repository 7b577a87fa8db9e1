#include "common/records/kapsel_ds1923_records.h"

#include "common/err.h"

namespace {

bool moves(marshal_mode_t mode)
{
    return mode == MARSHAL_WRITE || mode == MARSHAL_READ;
}

// n bytes that no field uses: written as 0, skipped on reading.
void gap(bbuf_t *s, marshal_mode_t mode, uint32_t n)
{
    uint8_t zeros[4] = {};
    marshal_bytes(s, mode, zeros, n);
}

constexpr uint32_t kSampleSize = 8;
constexpr uint32_t kSampleFlags = 8;

}  // namespace

int marshal_kapsel_ds1923_status_block(bbuf_t *s, marshal_mode_t mode,
                                       kapsel_ds1923_status_block_t *r)
{
    if (mode == MARSHAL_SIZE)
        return 60;
    if (!moves(mode))
        return 0;
    marshal_u32(s, mode, &r->clock);
    marshal_s16(s, mode, &r->temperature);
    marshal_s16(s, mode, &r->low_temperature);
    marshal_s16(s, mode, &r->high_temperature);
    marshal_s16(s, mode, &r->humidity);
    marshal_s16(s, mode, &r->low_humidity);
    marshal_s16(s, mode, &r->high_humidity);
    marshal_u32(s, mode, &r->interval_s);
    marshal_u32(s, mode, &r->start_delay_min);
    marshal_u32(s, mode, &r->mission_start);
    marshal_u32(s, mode, &r->mission_samples);
    marshal_u32(s, mode, &r->capacity);
    marshal_u32(s, mode, &r->device_samples);
    gap(s, mode, 1);
    uint8_t *const flags[] = {
        &r->rollover,
        &r->temperature_logging,
        &r->humidity_logging,
        &r->mission_running,
        &r->low_temperature_enable,
        &r->high_temperature_enable,
        &r->low_temperature_alarm,
        &r->high_temperature_alarm,
        &r->low_humidity_enable,
        &r->high_humidity_enable,
        &r->low_humidity_alarm,
        &r->high_humidity_alarm,
        &r->start_on_alarm,
        &r->waiting_for_alarm,
        &r->battery_on_reset,
        &r->temperature_format16,
        &r->humidity_format16,
        &r->ds1923_part,
    };
    for (uint8_t *flag : flags)
        marshal_u8(s, mode, flag);
    gap(s, mode, 1);
    return bbuf_error(s);
}

int marshal_kapsel_ds1923_log_samples(bbuf_t *s, marshal_mode_t mode,
                                      kapsel_ds1923_log_samples_t *r)
{
    if (mode == MARSHAL_SIZE)
        return static_cast<int>(marshal_size(kSampleFlags, 0, 2, 0, 0, kSampleSize * r->count));
    if (!moves(mode))
        return 0;
    marshal_u32(s, mode, &r->interval_s);
    uint32_t count = mode == MARSHAL_WRITE ? r->count : 0;
    marshal_u32(s, mode, &count);
    if (bbuf_error(s))
        return bbuf_error(s);
    // The count must fit the record and, on reading, the bytes received,
    // before any sample is touched.
    if (count > KAPSEL_DS1923_SAMPLES_MAX)
        return bbuf_fail(s, mode == MARSHAL_WRITE ? ERR_INTERNAL : ERR_INVALID_DATA);
    if (mode == MARSHAL_READ && kSampleFlags + uint64_t{count} * kSampleSize > bbuf_left(s))
        return bbuf_fail(s, ERR_INVALID_DATA);
    r->count = count;
    marshal_bool(s, mode, &r->temperature_format16);
    marshal_bool(s, mode, &r->humidity_format16);
    marshal_bool(s, mode, &r->temperature_logging);
    marshal_bool(s, mode, &r->humidity_logging);
    marshal_bool(s, mode, &r->low_temperature_enable);
    marshal_bool(s, mode, &r->high_temperature_enable);
    marshal_bool(s, mode, &r->low_humidity_enable);
    marshal_bool(s, mode, &r->high_humidity_enable);
    for (uint32_t i = 0; i < count; i++) {
        marshal_u32(s, mode, &r->samples[i].time);
        marshal_s16(s, mode, &r->samples[i].temperature);
        marshal_s16(s, mode, &r->samples[i].humidity);
    }
    return bbuf_error(s);
}

int marshal_kapsel_ds1923_mission_settings(bbuf_t *s, marshal_mode_t mode,
                                           kapsel_ds1923_mission_settings_t *r)
{
    if (mode == MARSHAL_SIZE)
        return static_cast<int>(marshal_size(10, 4, 2, 0, 0, 0));
    if (!moves(mode))
        return 0;
    // Humidity logging before temperature logging: both ends use this order.
    marshal_bool(s, mode, &r->rollover);
    marshal_bool(s, mode, &r->humidity_logging);
    marshal_bool(s, mode, &r->temperature_logging);
    marshal_bool(s, mode, &r->temperature_format16);
    marshal_bool(s, mode, &r->humidity_format16);
    marshal_bool(s, mode, &r->start_on_alarm);
    marshal_bool(s, mode, &r->low_temperature_enable);
    marshal_bool(s, mode, &r->high_temperature_enable);
    marshal_bool(s, mode, &r->low_humidity_enable);
    marshal_bool(s, mode, &r->high_humidity_enable);
    marshal_u32(s, mode, &r->interval_s);
    marshal_u32(s, mode, &r->start_delay_min);
    marshal_s16(s, mode, &r->low_temperature);
    marshal_s16(s, mode, &r->high_temperature);
    marshal_s16(s, mode, &r->low_humidity);
    marshal_s16(s, mode, &r->high_humidity);
    return bbuf_error(s);
}

int marshal_kapsel_ds1923_status(bbuf_t *s, marshal_mode_t mode, kapsel_ds1923_status_t *r)
{
    if (mode == MARSHAL_SIZE)
        return marshal_kapsel_ds1923_rom_id(s, mode, &r->rom_id) +
               marshal_kapsel_ds1923_name(s, mode, &r->name) +
               marshal_kapsel_ds1923_status_block(s, mode, &r->block) +
               static_cast<int>(marshal_size(0, 0, 1, 0, 0, 0));
    if (!moves(mode))
        return 0;
    marshal_kapsel_ds1923_rom_id(s, mode, &r->rom_id);
    marshal_kapsel_ds1923_name(s, mode, &r->name);
    marshal_kapsel_ds1923_status_block(s, mode, &r->block);
    marshal_u32(s, mode, &r->reader_id);
    return bbuf_error(s);
}
