/*
 * Moves the TQ224 records between memory and a byte stream; the mode argument decides whether a
 * call returns a record's size, writes it or reads it. Fixed-size records return a constant that
 * must equal the sum of their field calls, and larger records call the marshallers of their parts.
 * Stream order is the order of the calls, which often differs from that of the struct members, so
 * writer and reader agree only while it stays put. Field calls are not checked one by one: the
 * stream keeps the error, and the int marshallers return it at the end.
 */
#include "common/records/tq224_records.h"

#include <cstring>

#include "common/err.h"
#include "common/records/record_util.h"

using namespace record_util;

namespace {

void flags(bbuf_t *s, marshal_mode_t mode, uint8_t *f, int n)
{
    for (int i = 0; i < n; i++)
        marshal_bool(s, mode, &f[i]);
}

// The characters of a fixed text field one at a time; a text read without
// its NUL is cut at the field's end.
void text_byte(bbuf_t *s, marshal_mode_t mode, char *field, int k, int size)
{
    marshal_u8(s, mode, reinterpret_cast<uint8_t *>(&field[k]));
    // In a nine-byte field the NUL lands at k = 8, so a text that was read keeps at most 8
    // characters. The stream byte has been taken by then, which keeps the next field aligned.
    if (mode == MARSHAL_READ && k == size - 1)
        field[k] = '\0';
}

// Text length plus 2, for the NUL and the pad byte of marshal_tq224_ident: the text abc gives 5.
// strnlen keeps the scan inside the array if there is no NUL.
int ident_size(const tq224_ident_t *r)
{
    return static_cast<int>(strnlen(r->text, sizeof r->text)) + 2;
}

}  // namespace

void marshal_tq224_ident_text(bbuf_t *s, marshal_mode_t mode, tq224_ident_t *r)
{
    // Clears the text alone, because word is not in the stream and must keep its value.
    if (mode == MARSHAL_READ)
        std::memset(r->text, 0, sizeof r->text);
    marshal_str(s, mode, r->text, sizeof r->text);
}

int marshal_tq224_status_body(bbuf_t *s, marshal_mode_t mode, tq224_status_body_t *r)
{
    // 2 for the serial, 4 flags, 115 for the configuration and 112 for the texts. The constant
    // does not follow its parts, so a changed part has to be carried over here by hand.
    if (mode == MARSHAL_SIZE)
        return 233;
    if (!active(mode))
        return 0;
    // Cleared first so that a read failing midway leaves no values of an earlier record behind.
    if (mode == MARSHAL_READ)
        std::memset(r, 0, sizeof *r);
    marshal_u16(s, mode, &r->serial);
    marshal_tq224_flags4(s, mode, r->flags_847);
    marshal_tq224_config(s, mode, &r->config);
    marshal_tq224_desc(s, mode, &r->desc);
    return bbuf_error(s);
}

int marshal_tq224_config(bbuf_t *s, marshal_mode_t mode, tq224_config_t *r)
{
    // 16 leading flags, 3 single bytes, 22 for the fill, nine values and log address, 24 for the
    // four-pass loop, then 4 + 4 + 6 + 12 + 24 for the nested parts and the clock: 115.
    if (mode == MARSHAL_SIZE)
        return 115;
    if (!active(mode))
        return 0;
    if (mode == MARSHAL_READ)
        std::memset(r, 0, sizeof *r);
    marshal_tq224_flags6(s, mode, r->state_948);
    flags(s, mode, r->flags_951, 5);
    marshal_bool(s, mode, &r->flag_952);
    marshal_bool(s, mode, &r->overwrite);
    marshal_bool(s, mode, &r->buzzer);
    marshal_bool(s, mode, &r->start_sync);
    marshal_bool(s, mode, &r->keyboard_lock);
    marshal_u8(s, mode, &r->block_samples);
    marshal_u8(s, mode, &r->interval);
    marshal_u8(s, mode, &r->measure_period);
    marshal_u16(s, mode, &r->memory_fill);
    for (int i = 0; i < 3; i++)
        marshal_u16(s, mode, &r->values_912[i]);
    for (int i = 0; i < 3; i++)
        marshal_s16(s, mode, &r->values_918[i]);
    for (int i = 0; i < 3; i++)
        marshal_u16(s, mode, &r->values_924[i]);
    marshal_u16(s, mode, &r->log_address);
    // One pass per index, not one array after another: i = 1 moves flags_930[1], flags_950[1],
    // flags_954[1], flags_954[5] and measured[1], six bytes. A loop per array would keep the size
    // but reorder the stream.
    for (int i = 0; i < 4; i++) {
        marshal_bool(s, mode, &r->flags_930[i]);
        marshal_bool(s, mode, &r->flags_950[i]);
        marshal_bool(s, mode, &r->flags_954[i]);
        marshal_bool(s, mode, &r->flags_954[4 + i]);
        marshal_s16(s, mode, &r->measured[i]);
    }
    marshal_tq224_flags4_b(s, mode, r->flags_936);
    marshal_u32(s, mode, &r->clock);
    marshal_tq224_flags6(s, mode, r->report);
    marshal_tq224_alarm_flags(s, mode, &r->channels);
    marshal_tq224_alarms(s, mode, &r->alarms);
    return bbuf_error(s);
}

// Takes a bare pointer, so the caller must provide at least four bytes.
int marshal_tq224_flags4(bbuf_t *s, marshal_mode_t mode, uint8_t *f)
{
    if (mode == MARSHAL_SIZE)
        return 4;
    if (!active(mode))
        return 0;
    flags(s, mode, f, 4);
    return bbuf_error(s);
}

// Same layout under a second name, used for flags_936; a change to marshal_tq224_flags4 reaches
// both.
int marshal_tq224_flags4_b(bbuf_t *s, marshal_mode_t mode, uint8_t *f)
{
    return marshal_tq224_flags4(s, mode, f);
}

int marshal_tq224_flags6(bbuf_t *s, marshal_mode_t mode, uint8_t *f)
{
    if (mode == MARSHAL_SIZE)
        return 6;
    if (!active(mode))
        return 0;
    flags(s, mode, f, 6);
    return bbuf_error(s);
}

int marshal_tq224_alarm_flags(bbuf_t *s, marshal_mode_t mode, tq224_channel_flags_t *r)
{
    if (mode == MARSHAL_SIZE)
        return 12;
    if (!active(mode))
        return 0;
    // Interleaved by index: the first three bytes are the flags of index 0, the next three those
    // of index 1.
    for (int i = 0; i < 4; i++) {
        marshal_bool(s, mode, &r->temp_measured[i]);
        marshal_bool(s, mode, &r->input_measured[i]);
        marshal_bool(s, mode, &r->input_level[i]);
    }
    return bbuf_error(s);
}

int marshal_tq224_alarms(bbuf_t *s, marshal_mode_t mode, tq224_alarms_t *r)
{
    // Four passes of 6 bytes, two flags and two 16-bit limits, with the input flag ahead of the
    // temperature flag. marshal_tq224_log_records repeats this layout in a loop of its own, so a
    // change here does not reach the log.
    if (mode == MARSHAL_SIZE)
        return 24;
    if (!active(mode))
        return 0;
    for (int i = 0; i < 4; i++) {
        marshal_bool(s, mode, &r->input_alarm[i]);
        marshal_bool(s, mode, &r->temp_alarm[i]);
        marshal_s16(s, mode, &r->lower[i]);
        marshal_s16(s, mode, &r->upper[i]);
    }
    return bbuf_error(s);
}

int marshal_tq224_desc(bbuf_t *s, marshal_mode_t mode, tq224_desc_t *r)
{
    if (mode == MARSHAL_SIZE)
        return 112;
    if (!active(mode))
        return 0;
    // Texts are interleaved character by character: the stream starts temp[0][0], input[0][0],
    // temp[0][1]. Moving whole strings would scramble both. A pass takes 2 * 9 + 2 * 5 = 28 bytes,
    // four passes 112.
    for (int i = 0; i < 4; i++) {
        for (int k = 0; k < 9; k++) {
            text_byte(s, mode, r->temp[i], k, 9);
            text_byte(s, mode, r->input[i], k, 9);
        }
        for (int k = 0; k < 5; k++) {
            text_byte(s, mode, r->active[i], k, 5);
            text_byte(s, mode, r->inactive[i], k, 5);
        }
    }
    return bbuf_error(s);
}

int marshal_tq224_settings(bbuf_t *s, marshal_mode_t mode, tq224_settings_t *r)
{
    // Four flags, the period, 6 report options and 12 channel flags.
    if (mode == MARSHAL_SIZE)
        return 23;
    if (!active(mode))
        return 0;
    if (mode == MARSHAL_READ)
        std::memset(r, 0, sizeof *r);
    marshal_bool(s, mode, &r->overwrite);
    marshal_bool(s, mode, &r->buzzer);
    marshal_bool(s, mode, &r->start_sync);
    marshal_bool(s, mode, &r->keyboard_lock);
    marshal_u8(s, mode, &r->measure_period);
    marshal_tq224_flags6(s, mode, r->report);
    marshal_tq224_alarm_flags(s, mode, &r->channels);
    return bbuf_error(s);
}

int marshal_tq224_mission_start(bbuf_t *s, marshal_mode_t mode, tq224_mission_start_t *r)
{
    if (mode == MARSHAL_SIZE)
        return 4;
    if (!active(mode))
        return 0;
    marshal_u8(s, mode, &r->interval);
    marshal_bool(s, mode, &r->overwrite);
    marshal_bool(s, mode, &r->buzzer);
    marshal_bool(s, mode, &r->start_sync);
    return bbuf_error(s);
}

int marshal_tq224_ident(bbuf_t *s, marshal_mode_t mode, tq224_ident_t *r)
{
    // The size depends on the text, so the record must be filled before its size is asked.
    if (mode == MARSHAL_SIZE)
        return ident_size(r);
    if (!active(mode))
        return 0;
    marshal_tq224_ident_text(s, mode, r);
    pad(s, mode, 1);
    return bbuf_error(s);
}

int marshal_tq224_byte_list(bbuf_t *s, marshal_mode_t mode, tq224_byte_list_t *r)
{
    if (mode == MARSHAL_SIZE)
        return 4 + static_cast<int>(r->count);
    if (!active(mode))
        return 0;
    marshal_array(s, mode, &r->count, r->bytes, 1, TQ224_TEXT_MAX);
    return bbuf_error(s);
}

int marshal_tq224_log_records(bbuf_t *s, marshal_mode_t mode, tq224_log_t *r)
{
    // The fixed 32 are interval 4, count 2, alarms 24 and padding 2; two records give 48.
    if (mode == MARSHAL_SIZE)
        return 8 * r->count + 32;
    if (!active(mode))
        return 0;
    if (mode == MARSHAL_READ)
        std::memset(r, 0, sizeof *r);
    marshal_u32(s, mode, &r->interval);
    // A working copy: on a read r->count stays zero until the length check has passed, so a
    // refused log shows no records.
    uint16_t count = r->count;
    marshal_u16(s, mode, &count);
    // Every record and the alarms must follow before any is taken (the two
    // bytes the size adds are written, not required).
    if (bbuf_error(s))
        return bbuf_error(s);
    // Ten records need 10 * 8 + 24 = 104 bytes. The largest count, 65535, gives 524304, well
    // within 32 bits.
    if (mode == MARSHAL_READ && uint32_t{count} * 8 + 24 > bbuf_left(s))
        return bbuf_fail(s, ERR_INVALID_DATA);
    r->count = count;
    // A 16-bit count is always below TQ224_LOG_MAX, so the index cannot leave the array and no
    // room check is needed.
    for (uint32_t i = 0; i < count; i++) {
        tq224_log_entry_t *e = &r->records[i];
        marshal_u8(s, mode, &e->block_flag);
        marshal_u8(s, mode, &e->channel);
        marshal_s16(s, mode, &e->value);
        marshal_u32(s, mode, &e->time);
    }
    for (int i = 0; i < 4; i++) {
        marshal_bool(s, mode, &r->input_alarm[i]);
        marshal_bool(s, mode, &r->temp_alarm[i]);
        marshal_s16(s, mode, &r->lower[i]);
        marshal_s16(s, mode, &r->upper[i]);
    }
    pad(s, mode, 2);
    return bbuf_error(s);
}
