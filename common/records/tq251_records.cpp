/*
 * Converts the recorder's status, settings and log to and from a byte stream, with the mode
 * choosing between size, read and write. Status records are built from nested calls in stream
 * order, and layouts shared with the TQ241 are forwarded to its functions. In the log, six counts
 * lead the stream, followed by the entries and the alarms, while the entries themselves live in an
 * area that the caller supplies. That area must be set before a log with entries is read or
 * written, and a read fills in the record's counts only once it has succeeded.
 */
#include "common/records/tq251_records.h"

#include <cstring>
#include <initializer_list>

#include "common/err.h"
#include "common/records/record_util.h"

using namespace record_util;

int marshal_tq251_status(bbuf_t *s, marshal_mode_t mode, tq251_status_t *r)
{
    // Panel mode, version and body make 257 bytes, in that order and not the struct's. 250 is the
    // sum in marshal_tq251_status_body and must follow it.
    return record(s, mode, r, 3 + 4 + 250, [&] {
        marshal_tq251_panel_mode(s, mode, &r->panel_mode);
        marshal_tq251_status_head(s, mode, &r->version);
        marshal_tq251_status_body(s, mode, &r->body);
    });
}

int marshal_tq251_status_head(bbuf_t *s, marshal_mode_t mode, tq251_version_t *r)
{
    return marshal_tq241_status_head(s, mode, r);
}

int marshal_tq251_status_body(bbuf_t *s, marshal_mode_t mode, tq251_status_body_t *r)
{
    return record(s, mode, r, 2 + 132 + 10 + 9 + 71 + 13 + 10 + 3, [&] {
        marshal_u16(s, mode, &r->serial);
        marshal_tq251_values(s, mode, &r->values);
        marshal_tq251_flags10(s, mode, &r->flags);
        marshal_tq251_clock(s, mode, &r->clock);
        marshal_tq251_alarms(s, mode, &r->alarms);
        marshal_tq251_log_settings(s, mode, &r->log_settings);
        marshal_tq251_probe_settings(s, mode, &r->probe);
        marshal_tq251_word_byte(s, mode, &r->panel_calibration);
    });
}

int marshal_tq251_values(bbuf_t *s, marshal_mode_t mode, tq251_values_t *r)
{
    // 7 * (4 * 4 + 2) + 4 + 2 = 132. The error flag comes before the present flag here, the
    // reverse of the TQ246 values.
    return record(s, mode, r, 132, [&] {
        for (uint32_t c = 0; c < TQ251_CHANNELS; c++) {
            marshal_s32(s, mode, &r->current[c]);
            marshal_s32(s, mode, &r->min[c]);
            marshal_s32(s, mode, &r->max[c]);
            marshal_s32(s, mode, &r->average[c]);
            marshal_bool(s, mode, &r->error[c]);
            marshal_bool(s, mode, &r->present[c]);
        }
        marshal_u32(s, mode, &r->reset_time);
        marshal_u16(s, mode, &r->auto_stop);
    });
}

int marshal_tq251_flags10(bbuf_t *s, marshal_mode_t mode, tq251_flags_t *r)
{
    return record(s, mode, r, 10, [&] {
        // The list fixes the stream order, one byte for each flag; adding or removing one also
        // changes the 10 here and in the status body.
        for (uint8_t *f : {&r->memory_error, &r->pressure_sensor_error, &r->humidity_sensor_error, &r->low_voltage,
                           &r->panel_calibration_error, &r->probe_calibration_error, &r->clock_error,
                           &r->probe_connected, &r->resolution_001, &r->probe_type_valid})
            marshal_bool(s, mode, f);
    });
}

int marshal_tq251_clock(bbuf_t *s, marshal_mode_t mode, tq251_clock_t *r)
{
    return marshal_tq241_clock(s, mode, r);
}

int marshal_tq251_alarms(bbuf_t *s, marshal_mode_t mode, tq251_alarms_t *r)
{
    // 1 + 7 * (1 + 1 + 4 + 4) = 71. The log's size and length check use the same number, so all of
    // them have to change together.
    return record(s, mode, r, 71, [&] {
        marshal_bool(s, mode, &r->active);
        for (uint32_t c = 0; c < TQ251_CHANNELS; c++) {
            marshal_bool(s, mode, &r->low_triggered[c]);
            marshal_bool(s, mode, &r->high_triggered[c]);
            marshal_s32(s, mode, &r->low[c]);
            marshal_s32(s, mode, &r->high[c]);
        }
    });
}

int marshal_tq251_log_settings(bbuf_t *s, marshal_mode_t mode, tq251_log_settings_t *r)
{
    // Two words, the group and eight flags make 13; memory fill goes before the interval, unlike
    // in the struct.
    return record(s, mode, r, 13, [&] {
        marshal_u16(s, mode, &r->memory_fill);
        marshal_u16(s, mode, &r->interval);
        marshal_u8(s, mode, &r->group);
        for (uint8_t *f : {&r->logging_on, &r->overwrite, &r->sound, &r->log_flow, &r->log_humidity,
                           &r->log_temperature, &r->log_internal, &r->log_pressure})
            marshal_bool(s, mode, f);
    });
}

int marshal_tq251_probe_settings(bbuf_t *s, marshal_mode_t mode, tq251_probe_t *r)
{
    // Two dates of 3 bytes, the serial, the type and the flag make 10. The type is first in memory
    // but nearly last in the stream.
    return record(s, mode, r, 10, [&] {
        marshal_tq251_word_byte(s, mode, &r->temperature_calibration);
        marshal_tq251_word_byte(s, mode, &r->flow_calibration);
        marshal_u16(s, mode, &r->serial);
        marshal_u8(s, mode, &r->type);
        marshal_bool(s, mode, &r->present);
    });
}

int marshal_tq251_word_byte(bbuf_t *s, marshal_mode_t mode, tq251_date_t *r)
{
    return marshal_tq241_word_byte(s, mode, r);
}

int marshal_tq251_service_settings(bbuf_t *s, marshal_mode_t mode, tq251_service_settings_t *r)
{
    return marshal_tq241_service_settings(s, mode, r);
}

int marshal_tq251_panel_mode(bbuf_t *s, marshal_mode_t mode, tq251_panel_mode_t *r)
{
    return marshal_tq241_panel_mode(s, mode, r);
}

int marshal_tq251_settings(bbuf_t *s, marshal_mode_t mode, tq251_settings_t *r)
{
    return marshal_tq241_turn_off(s, mode, r);
}

int marshal_tq251_setting_flag(bbuf_t *s, marshal_mode_t mode, uint8_t *flag)
{
    return marshal_tq241_flag(s, mode, flag);
}

int marshal_tq251_byte(bbuf_t *s, marshal_mode_t mode, uint8_t *v)
{
    return marshal_tq241_byte(s, mode, v);
}

int marshal_tq251_word(bbuf_t *s, marshal_mode_t mode, uint16_t *v)
{
    // A lone word has no record around it, so this function answers the size and inactive modes
    // itself.
    if (mode == MARSHAL_SIZE)
        return 2;
    if (!active(mode))
        return 0;
    marshal_u16(s, mode, v);
    return bbuf_error(s);
}

int marshal_tq251_panel_calibration(bbuf_t *s, marshal_mode_t mode, tq251_calibration_t *r)
{
    return marshal_tq241_panel_calibration(s, mode, r);
}

int marshal_tq251_probe_calibration(bbuf_t *s, marshal_mode_t mode, tq251_calibration_t *r)
{
    // The probe's block has the same 64-byte type as the panel's, so one marshaller serves both.
    return marshal_tq241_panel_calibration(s, mode, r);
}

int marshal_tq251_log_sample(bbuf_t *s, marshal_mode_t mode, tq251_sample_t *r)
{
    // Values are 32 bits wide here, so a sample takes 8 bytes against the 6 of a TQ241 sample. The
    // log's size arithmetic relies on this.
    return record(s, mode, r, 8, [&] {
        marshal_u32(s, mode, &r->time);
        marshal_s32(s, mode, &r->value);
    });
}

int marshal_tq251_log_entry(bbuf_t *s, marshal_mode_t mode, tq251_record_entry_t *r)
{
    return record(s, mode, r, 6, [&] {
        marshal_u32(s, mode, &r->time);
        marshal_s8(s, mode, &r->group);
        marshal_s8(s, mode, &r->flag);
    });
}

int marshal_tq251_log_records(bbuf_t *s, marshal_mode_t mode, tq251_log_t *r)
{
    // Counts and stream in one order, the area's parts in another.
    uint16_t *counts[6] = {&r->internal_count, &r->temperature_count, &r->pressure_count,
                           &r->humidity_count, &r->flow_count,        &r->record_count};
    // Six counts of 2 bytes make the 12, and the alarms the 71. Two samples and one record entry
    // give 12 + 16 + 6 + 71 = 105 bytes; an empty log gives 83.
    if (mode == MARSHAL_SIZE) {
        int samples = *counts[0] + *counts[1] + *counts[2] + *counts[3] + *counts[4];
        return 12 + 8 * samples + 6 * r->record_count + 71;
    }
    if (!active(mode))
        return 0;
    // The loops below work on this copy, so that a read can leave the record's own counts at zero
    // until it has succeeded.
    uint16_t n[6];
    uint32_t entries = 0;
    for (int i = 0; i < 6; i++) {
        n[i] = *counts[i];
        entries += n[i];
    }
    if (mode == MARSHAL_WRITE) {
        // A 16-bit count can reach 65535, but a part has room for 32768 entries. Checking before
        // the first count is written keeps a bad record from leaving half a log in the stream.
        for (uint16_t c : n)
            if (c > TQ251_LOG_ROOM)
                return bbuf_fail(s, ERR_INTERNAL);
        if (entries && !r->area)
            return bbuf_fail(s, ERR_INTERNAL);
    } else {
        // After a failed read the record then reports no entries, whatever it held before.
        for (uint16_t *c : counts)
            *c = 0;
        std::memset(&r->alarms, 0, sizeof r->alarms);
    }
    entries = 0;
    // A read replaces the copied counts with those of the stream, so the total is taken afresh.
    for (uint16_t &c : n) {
        marshal_u16(s, mode, &c);
        entries += c;
    }
    // Every part within its room, every entry and the alarms in the stream.
    if (bbuf_error(s))
        return bbuf_error(s);
    if (mode == MARSHAL_READ) {
        // These counts come from the stream and bound the loops that store into the area; exactly
        // 32768 still fits.
        for (uint16_t c : n)
            if (c > TQ251_LOG_ROOM)
                return bbuf_fail(s, ERR_INVALID_DATA);
        // n[5] counts the 6-byte record entries, the rest are 8-byte samples. Three samples and
        // two record entries need 24 + 12 + 71 = 107 bytes; with fewer left, the read fails before
        // an entry is stored. Bytes beyond that are not an error here.
        uint64_t bytes = 8 * uint64_t{entries - n[5]} + 6 * uint64_t{n[5]} + 71;
        if ((entries && !r->area) || bytes > bbuf_left(s))
            return bbuf_fail(s, ERR_INVALID_DATA);
    }
    // An empty log needs no area, so a null pointer is accepted when the total is zero.
    if (entries && r->area && !bbuf_error(s)) {
        // Listed in the order of the counts, so that p means the same part in n and here. The
        // area's memory order differs: it has pressure before temperature.
        tq251_sample_t *parts[5] = {r->area->internal, r->area->temperature, r->area->pressure,
                                    r->area->humidity, r->area->flow};
        for (int p = 0; p < 5; p++)
            for (uint32_t i = 0; i < n[p]; i++)
                marshal_tq251_log_sample(s, mode, &parts[p][i]);
        for (uint32_t i = 0; i < n[5]; i++)
            marshal_tq251_log_entry(s, mode, &r->area->records[i]);
    }
    // The alarms follow even when there are no entries.
    marshal_tq251_alarms(s, mode, &r->alarms);
    // An error in the entries or the alarms leaves the counts at zero, even if part of the area
    // has been filled by then.
    if (mode == MARSHAL_READ && !bbuf_error(s))
        for (int i = 0; i < 6; i++)
            *counts[i] = n[i];
    return bbuf_error(s);
}
