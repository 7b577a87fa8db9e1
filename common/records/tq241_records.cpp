/*
 * Defines the byte layouts of the TQ241 records, including small ones such as the flag, date,
 * clock and event that the TQ231 marshallers call for their own streams. Fixed records state their
 * size next to the field calls, and the status is put together from those parts. The log carries
 * seven counts, then six sample lists, the events and the alarm limits, so its counts must be
 * known and checked before any entry is handled. Errors stay in the stream and are returned at the
 * end.
 */
#include "common/records/tq241_records.h"

#include <cstring>
#include <initializer_list>

#include "common/err.h"
#include "common/records/record_util.h"

using namespace record_util;

// Also serves marshal_tq241_resolution and the TQ231 setting flag, so its single byte is part of
// several layouts.
int marshal_tq241_flag(bbuf_t *s, marshal_mode_t mode, uint8_t *flag)
{
    if (mode == MARSHAL_SIZE)
        return 1;
    if (!active(mode))
        return 0;
    marshal_bool(s, mode, flag);
    return bbuf_error(s);
}

int marshal_tq241_byte(bbuf_t *s, marshal_mode_t mode, uint8_t *v)
{
    if (mode == MARSHAL_SIZE)
        return 1;
    if (!active(mode))
        return 0;
    marshal_u8(s, mode, v);
    return bbuf_error(s);
}

// No length goes into the stream, so writer and reader must pass the same n. With n = 0 nothing is
// moved and the stream's present error is returned.
int marshal_tq241_bytes(bbuf_t *s, marshal_mode_t mode, uint8_t *bytes, uint32_t n)
{
    if (mode == MARSHAL_SIZE)
        return static_cast<int>(n);
    if (!active(mode))
        return 0;
    for (uint32_t i = 0; i < n; i++)
        marshal_u8(s, mode, &bytes[i]);
    return bbuf_error(s);
}

// 4 bytes of time and 2 of value. That this equals the size of an event lets the log count both
// kinds of entry with one factor of 6.
int marshal_tq241_sample(bbuf_t *s, marshal_mode_t mode, tq241_sample_t *r)
{
    return record(s, mode, r, 6, [&] {
        marshal_u32(s, mode, &r->time);
        marshal_s16(s, mode, &r->value);
    });
}

// The TQ231 log uses this layout too and counts 6 bytes for each of its events.
int marshal_tq241_event(bbuf_t *s, marshal_mode_t mode, tq241_event_t *r)
{
    return record(s, mode, r, 6, [&] {
        marshal_u32(s, mode, &r->time);
        marshal_s8(s, mode, &r->code);
        marshal_s8(s, mode, &r->flag);
    });
}

// Four bytes, against five in the TQ231 head, which adds a precision flag; the two are not
// interchangeable.
int marshal_tq241_status_head(bbuf_t *s, marshal_mode_t mode, tq241_version_t *r)
{
    return record(s, mode, r, 4, [&] {
        marshal_u8(s, mode, &r->minor);
        marshal_u8(s, mode, &r->major);
        marshal_u8(s, mode, reinterpret_cast<uint8_t *>(&r->variant));
        marshal_u8(s, mode, &r->vs);
    });
}

int marshal_tq241_status(bbuf_t *s, marshal_mode_t mode, tq241_status_t *r)
{
    // Panel mode 3, version 4, body 93 and date 3: 103 bytes, in the order of the calls.
    return record(s, mode, r, 3 + 4 + 93 + 3, [&] {
        marshal_tq241_panel_mode(s, mode, &r->panel_mode);
        marshal_tq241_status_head(s, mode, &r->version);
        marshal_tq241_status_body(s, mode, &r->body);
        marshal_tq241_word_byte(s, mode, &r->date);
    });
}

int marshal_tq241_status_body(bbuf_t *s, marshal_mode_t mode, tq241_status_body_t *r)
{
    // Serial 2, values 46, flags 6, clock 9, alarms 21, log settings 8 and resolution 1 add up to
    // 93. The status repeats that total as a plain number, so both change together.
    return record(s, mode, r, 2 + 46 + 6 + 9 + 21 + 8 + 1, [&] {
        marshal_u16(s, mode, &r->serial);
        marshal_tq241_values(s, mode, &r->values);
        marshal_tq241_flags6(s, mode, r->flags);
        marshal_tq241_clock(s, mode, &r->clock);
        marshal_tq241_alarms(s, mode, &r->alarms);
        marshal_tq241_log_settings(s, mode, &r->log_settings);
        marshal_tq241_resolution(s, mode, &r->resolution);
    });
}

int marshal_tq241_values(bbuf_t *s, marshal_mode_t mode, tq241_values_t *r)
{
    // Fourteen 16-bit values take 28 bytes, fourteen flags 14 and the reset time 4.
    return record(s, mode, r, 46, [&] {
        // The pointers are listed in stream order. A new quantity changes the size above and moves
        // everything behind it, so both ends of the stream have to change at once.
        for (int16_t *v : {&r->t1, &r->t2, &r->wet_bulb, &r->dew_point, &r->t1_t2, &r->t2_dew_point, &r->rh,
                           &r->t1_min, &r->t1_max, &r->t1_mean, &r->t2_min, &r->t2_max, &r->rh_min,
                           &r->rh_max})
            marshal_s16(s, mode, v);
        for (uint8_t *f : {&r->t1_invalid, &r->t2_invalid, &r->t2_present, &r->t2_min_shown, &r->t2_max_shown,
                           &r->t2_flag3, &r->t2_dew_point_shown, &r->t2_dew_point_invalid, &r->rh_shown,
                           &r->rh_invalid, &r->dew_point_shown, &r->dew_point_invalid, &r->wet_bulb_shown,
                           &r->wet_bulb_invalid})
            marshal_bool(s, mode, f);
        marshal_s32(s, mode, &r->reset_time);
    });
}

// The caller must provide six elements; nothing here can check the length of the array.
int marshal_tq241_flags6(bbuf_t *s, marshal_mode_t mode, uint8_t *flags)
{
    if (mode == MARSHAL_SIZE)
        return 6;
    if (!active(mode))
        return 0;
    for (int i = 0; i < 6; i++)
        marshal_bool(s, mode, &flags[i]);
    return bbuf_error(s);
}

int marshal_tq241_clock(bbuf_t *s, marshal_mode_t mode, tq241_clock_t *r)
{
    // The difference is signed and may be negative, unlike the time before it.
    return record(s, mode, r, 9, [&] {
        marshal_u8(s, mode, &r->digit);
        marshal_u32(s, mode, &r->time);
        marshal_s32(s, mode, &r->difference);
    });
}

int marshal_tq241_alarms(bbuf_t *s, marshal_mode_t mode, tq241_alarms_t *r)
{
    // Each quantity's lower and upper limit side by side.
    return record(s, mode, r, 21, [&] {
        marshal_bool(s, mode, &r->active);
        for (int16_t *v : {&r->t1_lower, &r->t1_upper, &r->t2_lower, &r->t2_upper, &r->t1_t2_lower,
                           &r->t1_t2_upper, &r->rh_lower, &r->rh_upper, &r->t2_dew_point_lower,
                           &r->t2_dew_point_upper})
            marshal_s16(s, mode, v);
    });
}

int marshal_tq241_log_settings(bbuf_t *s, marshal_mode_t mode, tq241_log_settings_t *r)
{
    // Two 16-bit values, the group byte and three flags: 4 + 1 + 3 = 8.
    return record(s, mode, r, 8, [&] {
        marshal_u16(s, mode, &r->memory_fill);
        marshal_u16(s, mode, &r->interval);
        marshal_u8(s, mode, &r->group);
        marshal_bool(s, mode, &r->logging_on);
        marshal_bool(s, mode, &r->overwrite);
        marshal_bool(s, mode, &r->sound);
    });
}

int marshal_tq241_resolution(bbuf_t *s, marshal_mode_t mode, uint8_t *flag)
{
    return marshal_tq241_flag(s, mode, flag);
}

// Month first, then the 16-bit year, three bytes in all; the status and the service settings both
// embed it.
int marshal_tq241_word_byte(bbuf_t *s, marshal_mode_t mode, tq241_date_t *r)
{
    return record(s, mode, r, 3, [&] {
        marshal_u8(s, mode, &r->month);
        marshal_u16(s, mode, &r->year);
    });
}

int marshal_tq241_panel_mode(bbuf_t *s, marshal_mode_t mode, tq241_panel_mode_t *r)
{
    return record(s, mode, r, 3, [&] {
        marshal_bool(s, mode, &r->on);
        marshal_u16(s, mode, &r->counter);
    });
}

int marshal_tq241_service_settings(bbuf_t *s, marshal_mode_t mode, tq241_service_settings_t *r)
{
    // The last 4 are the serial and the clock correction, 2 bytes each, for 11 in total.
    return record(s, mode, r, 4 + 3 + 4, [&] {
        marshal_tq241_status_head(s, mode, &r->version);
        marshal_tq241_word_byte(s, mode, &r->date);
        marshal_u16(s, mode, &r->serial);
        marshal_s16(s, mode, &r->clock_correction);
    });
}

int marshal_tq241_turn_off(bbuf_t *s, marshal_mode_t mode, tq241_turn_off_t *r)
{
    // enabled goes through marshal_u8 like the minutes, not through marshal_bool as the flags of
    // the other records do.
    return record(s, mode, r, 2, [&] {
        marshal_u8(s, mode, &r->enabled);
        marshal_u8(s, mode, &r->minutes);
    });
}

// The length comes from the array itself, so resizing bytes changes the record's size with no
// constant to adjust.
int marshal_tq241_panel_calibration(bbuf_t *s, marshal_mode_t mode, tq241_calibration_t *r)
{
    return marshal_tq241_bytes(s, mode, r->bytes, sizeof r->bytes);
}

int marshal_tq241_log_records(bbuf_t *s, marshal_mode_t mode, tq241_log_t *r)
{
    // Stream order of the counts and lists; events last.
    uint16_t *counts[7] = {&r->t1_count,        &r->t2_count,       &r->t1_t2_count, &r->rh_count,
                           &r->dew_point_count, &r->wet_bulb_count, &r->event_count};
    // The same index selects a count and its list, so both tables must keep one order; events have
    // a count at index 6 but no list here, as their type differs.
    tq241_sample_t *lists[6] = {r->t1, r->t2, r->t1_t2, r->rh, r->dew_point, r->wet_bulb};
    if (mode == MARSHAL_SIZE) {
        int entries = 0;
        for (uint16_t *c : counts)
            entries += *c;
        // Three T1 samples and one event give 14 + 6 * 4 + 21 = 59 bytes.
        return 2 * 7 + 6 * entries + 21;
    }
    if (!active(mode))
        return 0;
    uint16_t n[7];
    for (int i = 0; i < 7; i++) {
        n[i] = *counts[i];
        // Refused before anything is written, so a list beyond its room never puts a partial log
        // into the stream.
        if (mode == MARSHAL_WRITE && n[i] > TQ241_LOG_ROOM)
            return bbuf_fail(s, ERR_INTERNAL);
    }
    // Wipes the record's counts as well; the values to work with are in n.
    if (mode == MARSHAL_READ)
        std::memset(r, 0, sizeof *r);
    uint32_t entries = 0;
    for (uint16_t &c : n) {
        marshal_u16(s, mode, &c);
        // Events are included in the sum. Seven 16-bit counts reach at most 458745, so 32 bits are
        // enough.
        entries += c;
    }
    // Every list within its room, every entry and the alarms in the stream.
    if (bbuf_error(s))
        return bbuf_error(s);
    if (mode == MARSHAL_READ) {
        for (uint16_t c : n)
            if (c > TQ241_LOG_ROOM)
                return bbuf_fail(s, ERR_INVALID_DATA);
        // The counts are already read, so the log of 59 bytes above needs 45 more. Checking first
        // means a short stream is refused before any list is filled.
        if (uint64_t{entries} * 6 + 21 > bbuf_left(s))
            return bbuf_fail(s, ERR_INVALID_DATA);
    }
    for (int l = 0; l < 6; l++)
        for (uint32_t i = 0; i < n[l]; i++)
            marshal_tq241_sample(s, mode, &lists[l][i]);
    for (uint32_t i = 0; i < n[6]; i++)
        marshal_tq241_event(s, mode, &r->events[i]);
    marshal_tq241_alarms(s, mode, &r->alarms);
    // The counts are stored only after the alarms have been read without error; until then they
    // stay zero, and a failed read presents empty lists.
    if (mode == MARSHAL_READ && !bbuf_error(s))
        for (int i = 0; i < 7; i++)
            *counts[i] = n[i];
    return bbuf_error(s);
}
