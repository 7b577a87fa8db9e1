/*
 * One function per record measures, writes or reads it, depending on the mode. Fixed blocks go
 * through the record helper, which gets a byte count and a lambda with the field calls in wire
 * order; count and calls must agree. A status is put together from nested marshallers, so a change
 * in one block's length has to be carried up into the sums of the body and the status. Records
 * shared with other recorders are passed on to the tq241 and tq246 marshallers. The log, whose
 * length varies with its lists, does its own mode handling.
 */
#include "common/records/tq251v2_records.h"

#include <cstring>

#include "common/records/element_list.h"
#include "common/records/record_util.h"

using namespace record_util;

namespace {

// Bytes of a block that are 0: written as zeros, skipped on reading.
void zeros(bbuf_t *s, marshal_mode_t mode, uint32_t n)
{
    // The buffer sets the limit: n may be at most 4, and the calls below pass 1 to 3. On a read
    // the incoming bytes land here and are dropped.
    uint8_t z[4] = {};
    marshal_bytes(s, mode, z, n);
}

// The void pointer lets both uint8_t arrays and the char address of the Bluetooth record pass
// without a cast at the call.
void u8s(bbuf_t *s, marshal_mode_t mode, void *bytes, uint32_t n)
{
    uint8_t *b = static_cast<uint8_t *>(bytes);
    for (uint32_t i = 0; i < n; i++)
        marshal_u8(s, mode, &b[i]);
}

void s32s(bbuf_t *s, marshal_mode_t mode, int32_t *v, uint32_t n)
{
    for (uint32_t i = 0; i < n; i++)
        marshal_s32(s, mode, &v[i]);
}

}  // namespace

int marshal_tq251v2_status(bbuf_t *s, marshal_mode_t mode, tq251v2_status_t *r)
{
    // Panel mode, version and body make 413 bytes. The panel mode goes first although it is the
    // last member of the struct.
    return record(s, mode, r, 3 + 18 + 392, [&] {
        marshal_tq251v2_panel_mode(s, mode, &r->panel_mode);
        marshal_tq251v2_status_head(s, mode, &r->version);
        marshal_tq251v2_status_body(s, mode, &r->body);
    });
}

int marshal_tq251v2_status_head(bbuf_t *s, marshal_mode_t mode, tq251v2_version_t *r)
{
    // The zero bytes keep the 16-bit fields at even offsets: panel_month is byte 4, the zero byte
    // 5, and year2 starts at 6.
    return record(s, mode, r, 18, [&] {
        marshal_u16(s, mode, &r->serial);
        marshal_u16(s, mode, &r->panel_year);
        marshal_u8(s, mode, &r->panel_month);
        zeros(s, mode, 1);
        marshal_u16(s, mode, &r->year2);
        marshal_u8(s, mode, &r->month2);
        zeros(s, mode, 1);
        marshal_u16(s, mode, &r->model);
        marshal_u8(s, mode, &r->bluetooth);
        zeros(s, mode, 1);
        marshal_u16(s, mode, &r->firmware);
        marshal_u16(s, mode, &r->generation);
    });
}

int marshal_tq251v2_status_body(bbuf_t *s, marshal_mode_t mode, tq251v2_status_body_t *r)
{
    // The terms stand in the order of the calls and add up to 392. The probe precedes the
    // settings, the reverse of the struct, so sorting the calls by member order would change the
    // layout.
    return record(s, mode, r, 208 + 16 + 9 + 112 + 19 + 12 + 16, [&] {
        marshal_tq251v2_values(s, mode, &r->values);
        marshal_tq251v2_block16(s, mode, &r->flags);
        marshal_tq251v2_clock(s, mode, &r->clock);
        marshal_tq251v2_alarms(s, mode, &r->alarms);
        marshal_tq251v2_log_settings(s, mode, &r->log_settings);
        marshal_tq251v2_probe_settings(s, mode, &r->probe);
        marshal_tq251v2_settings(s, mode, &r->settings);
    });
}

int marshal_tq251v2_values(bbuf_t *s, marshal_mode_t mode, tq251v2_values_t *r)
{
    return record(s, mode, r, 208, [&] {
        u8s(s, mode, r->present, TQ251V2_CHANNELS);
        u8s(s, mode, r->error, TQ251V2_CHANNELS);
        zeros(s, mode, 2);
        // Values are grouped by channel on the wire but by kind in the struct. They start at
        // offset 11 + 11 + 2 = 24, so channel 2 takes bytes 24 + 2 * 16 = 56 to 71.
        for (uint32_t c = 0; c < TQ251V2_CHANNELS; c++) {
            marshal_s32(s, mode, &r->current[c]);
            marshal_s32(s, mode, &r->min[c]);
            marshal_s32(s, mode, &r->average[c]);
            marshal_s32(s, mode, &r->max[c]);
        }
        marshal_u32(s, mode, &r->reset_time);
        marshal_u16(s, mode, &r->further);
        zeros(s, mode, 2);
    });
}

int marshal_tq251v2_block16(bbuf_t *s, marshal_mode_t mode, tq251v2_flags_t *r)
{
    return record(s, mode, r, 16, [&] {
        u8s(s, mode, r->flag, 15);
        marshal_u8(s, mode, &r->status);
    });
}

int marshal_tq251v2_clock(bbuf_t *s, marshal_mode_t mode, tq251v2_clock_t *r)
{
    return marshal_tq241_clock(s, mode, r);
}

int marshal_tq251v2_alarms(bbuf_t *s, marshal_mode_t mode, tq251v2_alarms_t *r)
{
    return record(s, mode, r, 112, [&] {
        // The first 24 bytes are single flags and one zero; all 11 low limits then come before the
        // 11 high ones, 24 + 44 + 44 = 112.
        marshal_u8(s, mode, &r->active);
        u8s(s, mode, r->low_triggered, TQ251V2_CHANNELS);
        u8s(s, mode, r->high_triggered, TQ251V2_CHANNELS);
        zeros(s, mode, 1);
        s32s(s, mode, r->low, TQ251V2_CHANNELS);
        s32s(s, mode, r->high, TQ251V2_CHANNELS);
    });
}

int marshal_tq251v2_log_settings(bbuf_t *s, marshal_mode_t mode, tq251v2_log_settings_t *r)
{
    return record(s, mode, r, 19, [&] {
        // The fill level goes before the interval, the reverse of the struct. Eight bytes up to
        // sound and 11 channel switches, with no padding, give the odd length of 19.
        marshal_u16(s, mode, &r->memory_fill);
        marshal_u16(s, mode, &r->interval);
        marshal_u8(s, mode, &r->group);
        marshal_bool(s, mode, &r->logging_on);
        marshal_bool(s, mode, &r->overwrite);
        marshal_bool(s, mode, &r->sound);
        for (auto &f : r->logged)
            marshal_bool(s, mode, &f);
    });
}

int marshal_tq251v2_settings(bbuf_t *s, marshal_mode_t mode, tq251v2_settings_t *r)
{
    return record(s, mode, r, 16, [&] {
        marshal_u8(s, mode, &r->power_off);
        marshal_u8(s, mode, &r->power_off_minutes);
        marshal_u8(s, mode, &r->resolution);
        marshal_u8(s, mode, &r->backlight_off);
        marshal_u8(s, mode, &r->backlight_minutes);
        // Fills up to offset 8, where the two 32-bit fields begin.
        zeros(s, mode, 3);
        marshal_u32(s, mode, &r->sea_level_pressure);
        marshal_u32(s, mode, &r->cross_section);
    });
}

int marshal_tq251v2_probe_settings(bbuf_t *s, marshal_mode_t mode, tq251v2_probe_t *r)
{
    return record(s, mode, r, 12, [&] {
        marshal_u16(s, mode, &r->serial);
        marshal_u8(s, mode, &r->type);
        marshal_u8(s, mode, &r->subversion);
        marshal_u16(s, mode, &r->temperature_year);
        marshal_u8(s, mode, &r->temperature_month);
        zeros(s, mode, 1);
        marshal_u16(s, mode, &r->speed_year);
        marshal_u8(s, mode, &r->speed_month);
        marshal_u8(s, mode, &r->present);
    });
}

int marshal_tq251v2_bluetooth(bbuf_t *s, marshal_mode_t mode, tq251v2_bluetooth_t *r)
{
    return record(s, mode, r, 24, [&] {
        marshal_u8(s, mode, &r->on);
        marshal_u8(s, mode, &r->after_power_off);
        zeros(s, mode, 2);
        marshal_u32(s, mode, &r->pin);
        // Exactly 12 characters travel, with no terminator, so users of the field must go by its
        // length.
        u8s(s, mode, r->address, 12);
        marshal_u32(s, mode, &r->printer_pin);
    });
}

int marshal_tq251v2_service_bluetooth(bbuf_t *s, marshal_mode_t mode, tq251v2_bt_service_t *r)
{
    return marshal_tq246_service_bluetooth(s, mode, r);
}

int marshal_tq251v2_service_settings(bbuf_t *s, marshal_mode_t mode, tq251v2_service_settings_t *r)
{
    return record(s, mode, r, 20, [&] {
        marshal_tq251v2_status_head(s, mode, &r->version);
        marshal_s16(s, mode, &r->clock_correction);
    });
}

int marshal_tq251v2_panel_mode(bbuf_t *s, marshal_mode_t mode, tq251v2_panel_mode_t *r)
{
    return marshal_tq241_panel_mode(s, mode, r);
}

int marshal_tq251v2_display(bbuf_t *s, marshal_mode_t mode, tq251v2_display_t *r)
{
    return marshal_tq246_display(s, mode, r);
}

int marshal_tq251v2_panel_calibration(bbuf_t *s, marshal_mode_t mode, tq251v2_panel_calibration_t *r)
{
    return marshal_tq241_panel_calibration(s, mode, r);
}

int marshal_tq251v2_probe_calibration(bbuf_t *s, marshal_mode_t mode, tq251v2_probe_calibration_t *r)
{
    return marshal_tq241_bytes(s, mode, r->bytes, sizeof r->bytes);
}

int marshal_tq251v2_log_records(bbuf_t *s, marshal_mode_t mode, tq251v2_log_t *r)
{
    // The 112 is the alarm block after the lists. The element sizes 6 and 8 must match what the
    // two element marshallers move.
    if (mode == MARSHAL_SIZE) {
        int size = marshal_element_list(s, mode, &r->records, 6, marshal_tq251_log_entry);
        for (auto &list : r->channels)
            size += marshal_element_list(s, mode, &list, 8, marshal_tq251_log_sample);
        return size + 112;
    }
    if (!active(mode))
        return 0;
    // Wire order is the record entries, the 11 sample lists, then the alarms. The results of these
    // calls are dropped because the stream's error state is returned at the end.
    marshal_element_list(s, mode, &r->records, 6, marshal_tq251_log_entry);
    for (auto &list : r->channels)
        marshal_element_list(s, mode, &list, 8, marshal_tq251_log_sample);
    marshal_tq251v2_alarms(s, mode, &r->alarms);
    return bbuf_error(s);
}
