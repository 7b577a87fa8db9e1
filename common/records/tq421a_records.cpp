/*
 * Converts the logger's records between structs and the byte stream, the mode choosing between
 * measuring, writing and reading. Measuring counts the values by width and hands the counts to
 * marshal_size, so a field added to a walk must also be added to the count of its width. The
 * status is assembled from the head, ident, config and word marshallers, with the device time in
 * between. The log differs in that its array belongs to the caller, who must set records and
 * capacity before a read.
 */
#include "common/records/tq421a_records.h"

#include "common/err.h"

namespace {

bool moves(marshal_mode_t mode)
{
    // Past the size branch, a mode other than these two makes a marshaller return 0 without
    // touching stream or record.
    return mode == MARSHAL_WRITE || mode == MARSHAL_READ;
}

void flags(bbuf_t *s, marshal_mode_t mode, uint8_t *v, uint32_t n)
{
    for (uint32_t i = 0; i < n; i++)
        marshal_bool(s, mode, &v[i]);
}

// One flag byte, one channel byte and two 32-bit values: 1 + 1 + 4 + 4.
constexpr uint32_t kLogRecordSize = 10;

}  // namespace

int marshal_tq421a_status_head(bbuf_t *s, marshal_mode_t mode, tq421a_status_head_t *r)
{
    if (mode == MARSHAL_SIZE)
        return static_cast<int>(marshal_size(3, 0, 0, 0, 0, 0));
    if (!moves(mode))
        return 0;
    for (uint8_t &v : r->version)
        marshal_u8(s, mode, &v);
    return bbuf_error(s);
}

int marshal_tq421a_alarms(bbuf_t *s, marshal_mode_t mode, tq421a_alarms_t *r)
{
    // The 11 single bytes are 8 flags, the interval and two types; two flags for each of 8 slots
    // make it 27. The 16-bit values are the serial and four limits per slot, 33.
    if (mode == MARSHAL_SIZE)
        return static_cast<int>(marshal_size(11 + 2 * TQ421A_SLOTS, 1 + 4 * TQ421A_SLOTS, 0, 0,
                                             0, 0));
    if (!moves(mode))
        return 0;
    flags(s, mode, r->flags, 8);
    marshal_u8(s, mode, &r->interval_min);
    marshal_u8(s, mode, &r->type_a);
    marshal_u8(s, mode, &r->type_b);
    marshal_u16(s, mode, &r->serial);
    // Everything for slot 0 goes before slot 1, although the struct keeps one array per field.
    for (uint32_t k = 0; k < TQ421A_SLOTS; k++) {
        marshal_s16(s, mode, &r->alarm_low_a[k]);
        marshal_s16(s, mode, &r->alarm_high_a[k]);
        marshal_s16(s, mode, &r->alarm_low_b[k]);
        marshal_s16(s, mode, &r->alarm_high_b[k]);
        marshal_bool(s, mode, &r->alarm_flag_a[k]);
        marshal_bool(s, mode, &r->alarm_flag_b[k]);
    }
    return bbuf_error(s);
}

int marshal_tq421a_config(bbuf_t *s, marshal_mode_t mode, tq421a_config_t *r)
{
    // Single bytes: 8 + 11 + 4 + 16 = 39. 16-bit values: 4 + 32 = 36. 32-bit values: 16 for the
    // slots and 6 reserved, 22.
    if (mode == MARSHAL_SIZE)
        return static_cast<int>(marshal_size(8 + TQ421A_STATE_FLAGS + 4 + 2 * TQ421A_SLOTS,
                                             4 + 4 * TQ421A_SLOTS, 2 * TQ421A_SLOTS + 6, 0, 0,
                                             0));
    if (!moves(mode))
        return 0;
    flags(s, mode, r->flags, 8);
    flags(s, mode, r->state, TQ421A_STATE_FLAGS);
    marshal_u8(s, mode, &r->interval_min);
    marshal_u8(s, mode, &r->type_a);
    marshal_u8(s, mode, &r->type_b);
    marshal_u8(s, mode, &r->state_byte5);
    marshal_u16(s, mode, &r->log_address);
    marshal_u16(s, mode, &r->word1);
    marshal_u16(s, mode, &r->word2);
    marshal_u16(s, mode, &r->serial);
    for (uint32_t k = 0; k < TQ421A_SLOTS; k++) {
        marshal_s16(s, mode, &r->alarm_low_a[k]);
        marshal_s16(s, mode, &r->alarm_high_a[k]);
        marshal_s16(s, mode, &r->alarm_low_b[k]);
        marshal_s16(s, mode, &r->alarm_high_b[k]);
        marshal_s32(s, mode, &r->value_a[k]);
        marshal_s32(s, mode, &r->value_b[k]);
        marshal_bool(s, mode, &r->alarm_flag_a[k]);
        marshal_bool(s, mode, &r->alarm_flag_b[k]);
    }
    // These travel too and are the 6 in the size above; dropping them would shift the memory
    // percentage that follows the config in a status.
    for (int32_t &v : r->reserved)
        marshal_s32(s, mode, &v);
    return bbuf_error(s);
}

int marshal_tq421a_ident(bbuf_t *s, marshal_mode_t mode, tq421a_ident_t *r)
{
    return marshal_tq217_ident(s, mode, r);
}

int marshal_tq421a_word(bbuf_t *s, marshal_mode_t mode, uint16_t *r)
{
    if (mode == MARSHAL_SIZE)
        return static_cast<int>(marshal_size(0, 1, 0, 0, 0, 0));
    if (!moves(mode))
        return 0;
    marshal_u16(s, mode, r);
    return bbuf_error(s);
}

int marshal_tq421a_status(bbuf_t *s, marshal_mode_t mode, tq421a_status_t *r)
{
    // The lone marshal_size term stands for the 32-bit device time.
    if (mode == MARSHAL_SIZE)
        return marshal_tq421a_status_head(s, mode, &r->head) +
               marshal_tq421a_ident(s, mode, &r->ident) +
               static_cast<int>(marshal_size(0, 0, 1, 0, 0, 0)) +
               marshal_tq421a_config(s, mode, &r->config) +
               marshal_tq421a_word(s, mode, &r->memory_percent);
    if (!moves(mode))
        return 0;
    marshal_tq421a_status_head(s, mode, &r->head);
    marshal_tq421a_ident(s, mode, &r->ident);
    marshal_u32(s, mode, &r->device_time);
    marshal_tq421a_config(s, mode, &r->config);
    marshal_tq421a_word(s, mode, &r->memory_percent);
    return bbuf_error(s);
}

int marshal_tq421a_byte_list(bbuf_t *s, marshal_mode_t mode, tq421a_byte_list_t *r)
{
    return marshal_tq217_byte_list(s, mode, r);
}

int marshal_tq421a_mission_start(bbuf_t *s, marshal_mode_t mode, tq421a_mission_start_t *r)
{
    if (mode == MARSHAL_SIZE)
        return static_cast<int>(marshal_size(7, 0, 0, 0, 0, 0));
    if (!moves(mode))
        return 0;
    marshal_u8(s, mode, &r->interval_min);
    flags(s, mode, r->flags, 6);
    return bbuf_error(s);
}

int marshal_tq421a_log_records(bbuf_t *s, marshal_mode_t mode, tq421a_log_records_t *r)
{
    if (mode == MARSHAL_SIZE)
        return static_cast<int>(marshal_size(2 + 1 * TQ421A_LOG_CHANNELS,
                                             2 * TQ421A_LOG_CHANNELS, 2, 0, 0,
                                             kLogRecordSize * r->count));
    if (!moves(mode))
        return 0;
    // The record is not cleared before a read, since that would wipe the caller's records pointer
    // and capacity.
    marshal_u32(s, mode, &r->interval_min);
    // A read fills this local, and r->count takes the value only after the checks below, so a
    // refused count is not stored.
    uint32_t count = mode == MARSHAL_WRITE ? r->count : 0;
    marshal_u32(s, mode, &count);
    if (bbuf_error(s))
        return bbuf_error(s);
    // The array is the owner's: a count beyond its room is refused before
    // anything is read or written, as is a count beyond the bytes received.
    if (count > r->capacity || (count && !r->records))
        return bbuf_fail(s, mode == MARSHAL_WRITE ? ERR_INTERNAL : ERR_INVALID_DATA);
    // The 64-bit product cannot wrap; in 32 bits, 429496730 * 10 would come out as 4.
    if (mode == MARSHAL_READ && uint64_t{count} * kLogRecordSize > bbuf_left(s))
        return bbuf_fail(s, ERR_INVALID_DATA);
    r->count = count;
    for (uint32_t i = 0; i < count; i++) {
        tq421a_log_record_t *x = &r->records[i];
        marshal_bool(s, mode, &x->probe_a);
        marshal_u8(s, mode, &x->channel);
        marshal_u32(s, mode, &x->time);
        marshal_s32(s, mode, &x->value);
    }
    marshal_u8(s, mode, &r->type_a);
    marshal_u8(s, mode, &r->type_b);
    for (tq421a_log_channel_t &c : r->channels) {
        marshal_s16(s, mode, &c.alarm_low);
        marshal_s16(s, mode, &c.alarm_high);
        marshal_bool(s, mode, &c.alarm_flag);
    }
    return bbuf_error(s);
}
