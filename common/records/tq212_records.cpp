/*
 * Moves the TQ212 records to and from a stream, with sizes that are constants except for the log,
 * which grows with its count. Those sizes take texts at full field length, so the identifier,
 * password and log marshallers write what the stream is short of as zeros at their end. The status
 * marshaller nests the settings but handles its texts itself, without that filling. The log reader
 * checks the received count before it touches the owner's buffer and stores it in the record last.
 */
#include "common/records/tq212_records.h"

#include <cstddef>
#include <cstring>

#include "common/err.h"
#include "common/records/record_util.h"

using namespace record_util;

namespace {

// A text and its NUL; reading clears the whole field first. Answers the
// bytes the size counts for the field beyond those written.
uint32_t text(bbuf_t *s, marshal_mode_t mode, char *field, size_t size)
{
    if (mode == MARSHAL_READ)
        std::memset(field, 0, size);
    marshal_str(s, mode, field, size);
    // Example: "abc" in a 257-byte field takes 4 bytes with its NUL and returns 254; together 258,
    // half of the identifier's 516.
    return static_cast<uint32_t>(size - strnlen(field, size));
}

}  // namespace

int marshal_tq212_status(bbuf_t *s, marshal_mode_t mode, tq212_status_t *r)
{
    // The fields before the texts take 80 bytes, settings included; 516 for the identifier and 12
    // for the password make 608.
    if (mode == MARSHAL_SIZE)
        return 608;
    // The clearing below ends where ident starts, so a new field placed behind ident in the struct
    // would keep its old value on reading.
    if (!active(mode))
        return 0;
    // Reading clears all but the texts, which their own reads clear.
    if (mode == MARSHAL_READ)
        std::memset(r, 0, offsetof(tq212_status_t, ident));
    // version_b goes ahead of version_a, the reverse of the struct. Both are three bytes, so
    // swapping the loops would exchange the versions without any error.
    for (int i = 0; i < 3; i++)
        marshal_u8(s, mode, &r->version_b[i]);
    for (int i = 0; i < 3; i++)
        marshal_u8(s, mode, &r->version_a[i]);
    marshal_u16(s, mode, &r->generation);
    for (int i = 0; i < 4; i++)
        marshal_u16(s, mode, &r->state[i]);
    marshal_u16(s, mode, &r->flags);
    marshal_u16(s, mode, &r->log_file);
    marshal_s16(s, mode, &r->temperature);
    marshal_s16(s, mode, &r->humidity);
    marshal_u16(s, mode, &r->state5);
    marshal_u16(s, mode, &r->state6);
    marshal_u32(s, mode, &r->device_time);
    marshal_u32(s, mode, &r->stamp);
    marshal_tq212_settings(s, mode, &r->settings);
    marshal_s16(s, mode, &r->log_count);
    marshal_s16(s, mode, &r->log_progress);
    marshal_s32(s, mode, &r->log_first);
    marshal_s32(s, mode, &r->log_last);
    // The texts end the record: what their full fields would add is counted
    // only, as the record travels among others in the device-state answer.
    text(s, mode, r->ident.text1, sizeof r->ident.text1);
    // Starts right behind the NUL of text1, not at a fixed offset: at 84 when text1 has 3
    // characters.
    text(s, mode, r->ident.text2, sizeof r->ident.text2);
    text(s, mode, r->password.text, sizeof r->password.text);
    return bbuf_error(s);
}

int marshal_tq212_settings(bbuf_t *s, marshal_mode_t mode, tq212_settings_t *r)
{
    if (mode == MARSHAL_SIZE)
        return 32;
    if (!active(mode))
        return 0;
    marshal_u16(s, mode, &r->interval);
    marshal_u16(s, mode, &r->mission_flags);
    marshal_u16(s, mode, &r->start_delay);
    // Keeps start_time at offset 8; unused_14 and unused_30 likewise hold the offsets in their
    // names.
    marshal_u16(s, mode, &r->unused_6);
    marshal_s32(s, mode, &r->start_time);
    marshal_u16(s, mode, &r->stop_count);
    marshal_u16(s, mode, &r->unused_14);
    marshal_s32(s, mode, &r->stop_time);
    for (int i = 0; i < 4; i++)
        marshal_s16(s, mode, &r->alarm[i]);
    marshal_s16(s, mode, &r->utc_offset);
    marshal_u16(s, mode, &r->unused_30);
    return bbuf_error(s);
}

int marshal_tq212_service(bbuf_t *s, marshal_mode_t mode, tq212_service_t *r)
{
    // 22 values of 2 bytes. A signed value travels as its bit pattern, -1 as 0xFFFF.
    if (mode == MARSHAL_SIZE)
        return 44;
    if (!active(mode))
        return 0;
    for (auto &v : r->value)
        marshal_u16(s, mode, &v);
    return bbuf_error(s);
}

int marshal_tq212_config(bbuf_t *s, marshal_mode_t mode, tq212_config_t *r)
{
    if (mode == MARSHAL_SIZE)
        return 8;
    if (!active(mode))
        return 0;
    marshal_u16(s, mode, &r->flags);
    marshal_u16(s, mode, &r->clock_correction);
    marshal_u16(s, mode, &r->battery_sensitivity);
    marshal_u16(s, mode, &r->battery_min);
    return bbuf_error(s);
}

int marshal_tq212_clock(bbuf_t *s, marshal_mode_t mode, tq212_clock_t *r)
{
    // Four bytes and two; sizeof would give 8 because of the padding at the struct's end.
    if (mode == MARSHAL_SIZE)
        return 6;
    if (!active(mode))
        return 0;
    marshal_s32(s, mode, &r->time);
    marshal_s16(s, mode, &r->utc_offset);
    return bbuf_error(s);
}

int marshal_tq212_ident(bbuf_t *s, marshal_mode_t mode, tq212_ident_t *r)
{
    if (mode == MARSHAL_SIZE)
        return 516;
    if (!active(mode))
        return 0;
    uint32_t unwritten = text(s, mode, r->text1, sizeof r->text1);
    unwritten += text(s, mode, r->text2, sizeof r->text2);
    // The filling for both texts comes after the second one. With "abc" and an empty text, 4 + 1
    // bytes are written and 254 + 257 zeros follow, 516 in all.
    if (!bbuf_error(s))
        pad(s, mode, unwritten);
    return bbuf_error(s);
}

int marshal_tq212_password(bbuf_t *s, marshal_mode_t mode, tq212_password_t *r)
{
    if (mode == MARSHAL_SIZE)
        return 12;
    if (!active(mode))
        return 0;
    // A password of 4 characters takes 5 bytes and leaves 7 to fill, which makes 12.
    uint32_t unwritten = text(s, mode, r->text, sizeof r->text);
    if (!bbuf_error(s))
        pad(s, mode, unwritten);
    return bbuf_error(s);
}

int marshal_tq212_log_records(bbuf_t *s, marshal_mode_t mode, tq212_log_t *r)
{
    // Ten bytes of header, then 24 of data and 8 of filling per record: 106 for 3 records.
    if (mode == MARSHAL_SIZE)
        return static_cast<int>(32 * r->count + 10);
    if (!active(mode))
        return 0;
    uint32_t count = r->count;
    // An empty log may come without a buffer; a count without one is refused before anything is
    // written.
    if (mode == MARSHAL_WRITE && count && !r->records)
        return bbuf_fail(s, ERR_INTERNAL);
    // A failed read thus leaves an empty log. records and capacity belong to the owner and stay as
    // they are.
    if (mode == MARSHAL_READ) {
        r->count = 0;
        r->period = 0;
        r->humidity = 0;
        r->extra = 0;
    }
    marshal_u32(s, mode, &r->period);
    marshal_u32(s, mode, &count);
    marshal_bool(s, mode, &r->humidity);
    marshal_bool(s, mode, &r->extra);
    // The count must fit the owner's buffer and the records that follow
    // (the eight bytes per record the size adds are written, not required).
    if (bbuf_error(s))
        return bbuf_error(s);
    // The product is taken in 64 bits: in 32 bits, 178956971 * 24 would wrap to 8 and pass as
    // fitting.
    if (mode == MARSHAL_READ &&
        (count > r->capacity || (count && !r->records) || uint64_t{count} * 24 > bbuf_left(s)))
        return bbuf_fail(s, ERR_INVALID_DATA);
    for (uint32_t i = 0; i < count; i++) {
        tq212_log_entry_t *e = &r->records[i];
        if (mode == MARSHAL_READ)
            std::memset(e, 0, sizeof *e);
        marshal_u32(s, mode, &e->time);
        marshal_s16(s, mode, &e->temperature);
        marshal_s16(s, mode, &e->humidity);
        marshal_u16(s, mode, &e->extra[0]);
        marshal_u16(s, mode, &e->extra[1]);
        marshal_s32(s, mode, &e->dew_point);
        marshal_u32(s, mode, &e->mixing_ratio);
        marshal_s32(s, mode, &e->enthalpy);
    }
    // The filling stands in one run behind the last record, not after each, so records lie 24
    // bytes apart.
    if (!bbuf_error(s))
        pad(s, mode, 8 * count);
    // Set only now, so the count never covers records that were not fully read.
    if (mode == MARSHAL_READ && !bbuf_error(s))
        r->count = count;
    return bbuf_error(s);
}
