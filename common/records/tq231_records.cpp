/*
 * Gives the TQ231 records their byte layout for sizing, writing and reading. Layouts of its own
 * mostly go to record() as a size and a lambda of field calls, and the two must agree; sizes of
 * composed records are sums in call order. Records shared with other devices are passed to the
 * TQ241 and TQ246 marshallers, so a layout change there alters these streams too. The log is the
 * one record of variable length, and a read checks its counts before it fills any list.
 */
#include "common/records/tq231_records.h"

#include <cstring>
#include <initializer_list>

#include "common/err.h"
#include "common/records/record_util.h"

using namespace record_util;

namespace {

// Nine bytes: 1 + 4 + 4. The log's size and its length check both rely on that number.
void sample(bbuf_t *s, marshal_mode_t mode, tq231_sample_t *r)
{
    marshal_bool(s, mode, &r->high_resolution);
    marshal_u32(s, mode, &r->time);
    marshal_s32(s, mode, &r->value);
}

}  // namespace

int marshal_tq231_status(bbuf_t *s, marshal_mode_t mode, tq231_status_t *r)
{
    // Panel mode 3, version 5, body 115 and calibration date 3 make 126 bytes. The panel mode
    // leads the stream although it is the last member of the struct.
    return record(s, mode, r, 3 + 5 + 115 + 3, [&] {
        marshal_tq231_panel_mode(s, mode, &r->panel_mode);
        marshal_tq231_status_head(s, mode, &r->version);
        marshal_tq231_status_body(s, mode, &r->body);
        marshal_tq231_word_byte(s, mode, &r->date);
    });
}

int marshal_tq231_status_head(bbuf_t *s, marshal_mode_t mode, tq231_version_t *r)
{
    return record(s, mode, r, 5, [&] {
        marshal_u8(s, mode, &r->minor);
        marshal_u8(s, mode, &r->major);
        // The letter travels as its raw byte; the cast only fits the char to the pointer type
        // marshal_u8 takes.
        marshal_u8(s, mode, reinterpret_cast<uint8_t *>(&r->variant));
        marshal_u8(s, mode, &r->vs);
        marshal_bool(s, mode, &r->precision);
    });
}

int marshal_tq231_status_body(bbuf_t *s, marshal_mode_t mode, tq231_status_body_t *r)
{
    // The terms follow the calls below and add up to 115, the figure marshal_tq231_status uses. A
    // part that changes size must be corrected in its own marshaller, here and there.
    return record(s, mode, r, 2 + 49 + 8 + 9 + 29 + 8 + 10, [&] {
        marshal_u16(s, mode, &r->serial);
        marshal_tq231_values(s, mode, &r->values);
        marshal_tq231_flags8(s, mode, r->flags);
        marshal_tq231_clock(s, mode, &r->clock);
        marshal_tq231_alarms(s, mode, &r->alarms);
        marshal_tq231_log_settings(s, mode, &r->log_settings);
        marshal_tq231_probe_settings(s, mode, &r->probe);
    });
}

int marshal_tq231_values(bbuf_t *s, marshal_mode_t mode, tq231_values_t *r)
{
    // Three temperatures 12, humidity 2, five statistics 20, eleven flags 11 and the reset time 4
    // make 49.
    return record(s, mode, r, 49, [&] {
        marshal_s32(s, mode, &r->t1);
        marshal_s32(s, mode, &r->t2);
        marshal_s32(s, mode, &r->t1_t2);
        marshal_s16(s, mode, &r->rh);
        for (int32_t *v : {&r->t1_min, &r->t1_max, &r->t1_mean, &r->t2_min, &r->t2_max})
            marshal_s32(s, mode, v);
        // The order in the braces is the stream order and is not the struct's: t2_invalid is
        // second here but third among the flags in the struct. Sorting the list would break the
        // layout.
        for (uint8_t *f : {&r->t1_invalid, &r->t2_invalid, &r->t2_present1, &r->second_probe, &r->t2_present2,
                           &r->t2_present3, &r->t2_present4, &r->humidity_kind1, &r->humidity_kind2, &r->rh_read,
                           &r->humidity_invalid})
            marshal_bool(s, mode, f);
        marshal_s32(s, mode, &r->reset_time);
    });
}

// The caller must provide eight elements, since the pointer carries no length.
int marshal_tq231_flags8(bbuf_t *s, marshal_mode_t mode, uint8_t *flags)
{
    if (mode == MARSHAL_SIZE)
        return 8;
    if (!active(mode))
        return 0;
    for (int i = 0; i < 8; i++)
        marshal_bool(s, mode, &flags[i]);
    return bbuf_error(s);
}

int marshal_tq231_clock(bbuf_t *s, marshal_mode_t mode, tq231_clock_t *r)
{
    // The TQ231 type is an alias of the TQ241 one, so the record is passed on without conversion.
    return marshal_tq241_clock(s, mode, r);
}

int marshal_tq231_alarms(bbuf_t *s, marshal_mode_t mode, tq231_alarms_t *r)
{
    // One flag, six 32-bit limits and two 16-bit ones: 1 + 24 + 4 = 29. Lower and upper limits
    // alternate here, while the struct keeps them in groups.
    return record(s, mode, r, 29, [&] {
        marshal_bool(s, mode, &r->active);
        for (int32_t *v : {&r->t1_lower, &r->t1_upper, &r->t2_lower, &r->t2_upper, &r->t1_t2_lower, &r->t1_t2_upper})
            marshal_s32(s, mode, v);
        marshal_u16(s, mode, &r->rh_lower);
        marshal_u16(s, mode, &r->rh_upper);
    });
}

int marshal_tq231_log_settings(bbuf_t *s, marshal_mode_t mode, tq231_log_settings_t *r)
{
    return marshal_tq241_log_settings(s, mode, r);
}

// The record's size is 10 bytes; its fields take 7 from the front and the
// rest is zero.
int marshal_tq231_probe_settings(bbuf_t *s, marshal_mode_t mode, tq231_probe_settings_t *r)
{
    return record(s, mode, r, 10, [&] {
        marshal_u8(s, mode, &r->month);
        marshal_u16(s, mode, &r->year);
        marshal_u16(s, mode, &r->serial);
        marshal_u8(s, mode, &r->version);
        marshal_bool(s, mode, &r->present);
        // On a read the three filler bytes land in this local array and are dropped. Without the
        // call the calibration date that follows the body in the status would be taken three bytes
        // early.
        uint8_t zeros[3] = {};
        marshal_bytes(s, mode, zeros, sizeof zeros);
    });
}

int marshal_tq231_word_byte(bbuf_t *s, marshal_mode_t mode, tq231_date_t *r)
{
    return marshal_tq241_word_byte(s, mode, r);
}

int marshal_tq231_panel_mode(bbuf_t *s, marshal_mode_t mode, tq231_panel_mode_t *r)
{
    return marshal_tq241_panel_mode(s, mode, r);
}

int marshal_tq231_psychro(bbuf_t *s, marshal_mode_t mode, tq231_psychro_t *r)
{
    return record(s, mode, r, 3, [&] {
        marshal_bool(s, mode, &r->active);
        marshal_u16(s, mode, &r->constant);
    });
}

int marshal_tq231_service_settings(bbuf_t *s, marshal_mode_t mode, tq231_service_settings_t *r)
{
    // Version 5, date 3, then 4 for the serial and the clock correction together.
    return record(s, mode, r, 5 + 3 + 4, [&] {
        marshal_tq231_status_head(s, mode, &r->version);
        marshal_tq231_word_byte(s, mode, &r->date);
        marshal_u16(s, mode, &r->serial);
        marshal_s16(s, mode, &r->clock_correction);
    });
}

int marshal_tq231_settings(bbuf_t *s, marshal_mode_t mode, tq231_settings_t *r)
{
    return marshal_tq241_turn_off(s, mode, r);
}

int marshal_tq231_setting_flag(bbuf_t *s, marshal_mode_t mode, uint8_t *flag)
{
    return marshal_tq241_flag(s, mode, flag);
}

int marshal_tq231_byte(bbuf_t *s, marshal_mode_t mode, uint8_t *v)
{
    return marshal_tq241_byte(s, mode, v);
}

int marshal_tq231_panel_calibration(bbuf_t *s, marshal_mode_t mode, tq231_panel_calibration_t *r)
{
    return marshal_tq241_panel_calibration(s, mode, r);
}

int marshal_tq231_probe_calibration(bbuf_t *s, marshal_mode_t mode, tq231_probe_calibration_t *r)
{
    return marshal_tq246_probe_calibration(s, mode, r);
}

int marshal_tq231_log_records(bbuf_t *s, marshal_mode_t mode, tq231_log_t *r)
{
    // Stream order: T1, T2, T1 - T2, RH, then the events.
    uint16_t *counts[5] = {&r->t1_count, &r->t2_count, &r->t1_t2_count, &r->rh_count, &r->event_count};
    // Must stay in step with counts, because one index picks both a count and its list. The struct
    // declares its members in another order.
    tq231_sample_t *lists[4] = {r->t1, r->t2, r->t1_t2, r->rh};
    if (mode == MARSHAL_SIZE) {
        // Two T1 samples, one RH sample and one event give 10 + 27 + 6 + 29 = 72 bytes.
        int samples = *counts[0] + *counts[1] + *counts[2] + *counts[3];
        return 10 + 9 * samples + 6 * r->event_count + 29;
    }
    if (!active(mode))
        return 0;
    uint16_t n[5];
    for (int i = 0; i < 5; i++) {
        n[i] = *counts[i];
        // Checked before the first byte goes out, so an oversized list fails without leaving half
        // a log in the stream. Exactly TQ231_LOG_ROOM entries are still accepted.
        if (mode == MARSHAL_WRITE && n[i] > TQ231_LOG_ROOM)
            return bbuf_fail(s, ERR_INTERNAL);
    }
    // Also zeroes the record's counts; from here on the loops use the copies in n.
    if (mode == MARSHAL_READ)
        std::memset(r, 0, sizeof *r);
    for (uint16_t &c : n)
        marshal_u16(s, mode, &c);
    // Every list within its room, every entry and the alarms in the stream.
    if (bbuf_error(s))
        return bbuf_error(s);
    if (mode == MARSHAL_READ) {
        for (uint16_t c : n)
            if (c > TQ231_LOG_ROOM)
                return bbuf_fail(s, ERR_INVALID_DATA);
        // The size formula without the 10 count bytes, which have been read by now: the log of 72
        // bytes above needs 62 more.
        uint64_t bytes = 9 * (uint64_t{n[0]} + n[1] + n[2] + n[3]) + 6 * uint64_t{n[4]} + 29;
        if (bytes > bbuf_left(s))
            return bbuf_fail(s, ERR_INVALID_DATA);
    }
    for (int l = 0; l < 4; l++)
        for (uint32_t i = 0; i < n[l]; i++)
            sample(s, mode, &lists[l][i]);
    for (uint32_t i = 0; i < n[4]; i++)
        marshal_tq241_event(s, mode, &r->events[i]);
    marshal_tq231_alarms(s, mode, &r->alarms);
    // Counts are stored last, so a read that fails at any point leaves them zero and no partly
    // filled list is announced.
    if (mode == MARSHAL_READ && !bbuf_error(s))
        for (int i = 0; i < 5; i++)
            *counts[i] = n[i];
    return bbuf_error(s);
}
