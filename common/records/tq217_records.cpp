/*
 * Moves the TQ217 records to and from a stream, with one call sequence for both directions and a
 * separate size branch per record. Records made largely of 32-bit values list pointers to their
 * fields in a table, whose order is the wire order. Plain samples and user bytes go through
 * marshal_array, while the extended samples go field by field behind check_count. The status
 * record chains head, identification, device time and block. Inner results are dropped while
 * moving and the stream's own error is returned, so a record that was read counts as filled only
 * when the result is 0.
 */
#include "common/records/tq217_records.h"

#include <bit>
#include <cstring>
#include <type_traits>

#include "common/err.h"

namespace {

// Filters out unknown mode values: the callers return 0 for them and leave the stream alone.
bool moves(marshal_mode_t mode)
{
    return mode == MARSHAL_WRITE || mode == MARSHAL_READ;
}

// A count about to be written must fit the record's array (a sender's own
// record gone wrong); a count read must fit both the array and the bytes
// received, checked before any element is read.
int check_count(bbuf_t *s, marshal_mode_t mode, uint32_t count, uint32_t max_count,
                uint32_t element_size)
{
    // After an earlier failure the count may never have arrived, so it is not judged and the first
    // error stands.
    if (bbuf_error(s))
        return bbuf_error(s);
    if (mode == MARSHAL_WRITE)
        return count > max_count ? bbuf_fail(s, ERR_INTERNAL) : ERR_OK;
    // With 24-byte elements, a count of 100 needs 2400 bytes still in the stream. The product is
    // 64 bits wide so that a huge count cannot wrap to a small one.
    if (count > max_count || uint64_t{count} * element_size > bbuf_left(s))
        return bbuf_fail(s, ERR_INVALID_DATA);
    return ERR_OK;
}

// marshal_array copies elements as they lie in memory: only for elements
// whose memory is their little-endian wire form, without padding.
static_assert(std::endian::native == std::endian::little);
static_assert(sizeof(tq217_sample_t) == 8 && std::is_trivially_copyable_v<tq217_sample_t>);

}  // namespace

int marshal_tq217_status_head(bbuf_t *s, marshal_mode_t mode, tq217_status_head_t *r)
{
    if (mode == MARSHAL_SIZE)
        return static_cast<int>(marshal_size(0, 0, 3, 0, 0, 0));
    if (!moves(mode))
        return 0;
    marshal_s32(s, mode, &r->variant);
    marshal_u32(s, mode, &r->hardware_version);
    marshal_u32(s, mode, &r->software_version);
    return bbuf_error(s);
}

int marshal_tq217_status_block(bbuf_t *s, marshal_mode_t mode, tq217_status_block_t *r)
{
    // The three unsigned words moved on their own plus the 38 in the table.
    if (mode == MARSHAL_SIZE)
        return static_cast<int>(marshal_size(0, 0, 41, 0, 0, 0));
    if (!moves(mode))
        return 0;
    marshal_u32(s, mode, &r->mission_start);
    marshal_u32(s, mode, &r->mission_value);
    marshal_u32(s, mode, &r->record_count);
    // Pointers let the same loop fetch values on writing and store them on reading. Exchanging two
    // entries still compiles and keeps the size, but puts values into the wrong fields at the
    // other end.
    int32_t *const fields[] = {
        &r->t_low,         &r->t_high,       &r->rh_low,          &r->rh_high,
        &r->start_delay,   &r->stop_delay,   &r->interval_s,      &r->rollover,
        &r->high_resolution, &r->start_key,  &r->rate_min,        &r->temperature,
        &r->humidity,      &r->dew_point,    &r->mixing_ratio,    &r->enthalpy,
        &r->s1_bit1,       &r->s1_bit0,      &r->s1_any_a,        &r->s1_any_b,
        &r->s1_any_c,      &r->s1_bit2,      &r->s2_bit1,         &r->s2_bit3,
        &r->s2_bit4,       &r->s3_bit2,      &r->s3_bit1,         &r->s3_bit7,
        &r->s3_bit0,       &r->s3_bit3,      &r->s3_bit4,         &r->logging,
        &r->start_pending, &r->value7,       &r->value8,          &r->serial_number,
        &r->value11,       &r->value13,
    };
    // Ties the table to the 41 words of the size branch. It catches a missing or extra entry, not
    // a wrong order or a field listed twice.
    static_assert(sizeof fields / sizeof fields[0] == 38);
    for (int32_t *field : fields)
        marshal_s32(s, mode, field);
    return bbuf_error(s);
}

int marshal_tq217_ident(bbuf_t *s, marshal_mode_t mode, tq217_ident_t *r)
{
    // The size follows the current texts, so it must be taken again after either one changes.
    // strnlen keeps the count inside the field when the NUL is missing.
    if (mode == MARSHAL_SIZE)
        return static_cast<int>(
            marshal_size(0, 0, 0, 2, 0,
                         static_cast<uint32_t>(strnlen(r->name, sizeof r->name) +
                                               strnlen(r->description, sizeof r->description))));
    if (!moves(mode))
        return 0;
    // Clears the two texts but not reserved, which no mode touches.
    if (mode == MARSHAL_READ) {
        std::memset(r->name, 0, sizeof r->name);
        std::memset(r->description, 0, sizeof r->description);
    }
    marshal_str(s, mode, r->name, sizeof r->name);
    marshal_str(s, mode, r->description, sizeof r->description);
    return bbuf_error(s);
}

int marshal_tq217_status(bbuf_t *s, marshal_mode_t mode, tq217_status_t *r)
{
    // Besides the texts this comes to 12 bytes of head, 4 of device time and 164 of block.
    if (mode == MARSHAL_SIZE)
        return marshal_tq217_status_head(s, mode, &r->head) +
               marshal_tq217_ident(s, mode, &r->ident) +
               static_cast<int>(marshal_size(0, 0, 1, 0, 0, 0)) +
               marshal_tq217_status_block(s, mode, &r->block);
    if (!moves(mode))
        return 0;
    marshal_tq217_status_head(s, mode, &r->head);
    // The identification goes second although it is the struct's last member. Its length varies,
    // so device_time and the block have no fixed offset.
    marshal_tq217_ident(s, mode, &r->ident);
    marshal_u32(s, mode, &r->device_time);
    marshal_tq217_status_block(s, mode, &r->block);
    return bbuf_error(s);
}

int marshal_tq217_byte_list(bbuf_t *s, marshal_mode_t mode, tq217_byte_list_t *r)
{
    // Size mode has to get through here, since marshal_array below works out the size as well.
    if (mode != MARSHAL_SIZE && !moves(mode))
        return 0;
    // Elements of one byte have no byte order, so any content may be copied whole. The limit is
    // the length of bytes.
    return marshal_array(s, mode, &r->length, r->bytes, 1, TQ217_USER_BYTES);
}

int marshal_tq217_settings(bbuf_t *s, marshal_mode_t mode, tq217_settings_t *r)
{
    if (mode == MARSHAL_SIZE)
        return static_cast<int>(marshal_size(0, 0, 10, 0, 0, 0));
    if (!moves(mode))
        return 0;
    // Not the order of the status block's table: high_resolution comes last here and there is no
    // interval_s, so the two tables cannot be shared.
    int32_t *const fields[] = {
        &r->t_low,      &r->t_high,   &r->rh_low,    &r->rh_high,  &r->start_delay,
        &r->stop_delay, &r->rollover, &r->start_key, &r->rate_min, &r->high_resolution,
    };
    for (int32_t *field : fields)
        marshal_s32(s, mode, field);
    return bbuf_error(s);
}

int marshal_tq217_log_info(bbuf_t *s, marshal_mode_t mode, tq217_log_info_t *r)
{
    // One byte for by_index and six words make 25, while the struct pads that byte to a word; the
    // fields therefore go one by one.
    if (mode == MARSHAL_SIZE)
        return static_cast<int>(marshal_size(1, 0, 6, 0, 0, 0));
    if (!moves(mode))
        return 0;
    marshal_u32(s, mode, &r->from);
    marshal_u32(s, mode, &r->to);
    marshal_bool(s, mode, &r->by_index);
    marshal_u32(s, mode, &r->rate_min);
    marshal_s32(s, mode, &r->first_index);
    marshal_s32(s, mode, &r->last_index);
    marshal_u32(s, mode, &r->end_time);
    return bbuf_error(s);
}

int marshal_tq217_log_samples_ext(bbuf_t *s, marshal_mode_t mode, tq217_log_samples_ext_t *r)
{
    // Six fields of 4 bytes, as moved in the loop below. Both the size and the count check rest on
    // it, so a new sample field must raise it.
    constexpr uint32_t sample_size = 24;
    // The rate takes 4 bytes and the count 2, so 10 samples give 6 + 240 = 246.
    if (mode == MARSHAL_SIZE)
        return static_cast<int>(marshal_size(0, 1, 1, 0, 0, sample_size * uint32_t{r->count}));
    if (!moves(mode))
        return 0;
    marshal_u32(s, mode, &r->rate_min);
    // A received count lands in this local first; r->count keeps its old value when the check
    // refuses the new one.
    uint16_t count = mode == MARSHAL_WRITE ? r->count : 0;
    marshal_u16(s, mode, &count);
    // On writing, the rate and the count have already gone out when this fails, so the stream then
    // holds a broken record and the caller must heed the result.
    if (check_count(s, mode, count, TQ217_EXT_SAMPLES_MAX, sample_size))
        return bbuf_error(s);
    // Set before the samples are read: if the stream fails in the loop, the count covers samples
    // that did not arrive.
    r->count = count;
    for (uint32_t i = 0; i < count; i++) {
        tq217_sample_ext_t *x = &r->samples[i];
        marshal_u32(s, mode, &x->time);
        marshal_s32(s, mode, &x->temperature);
        marshal_s32(s, mode, &x->humidity);
        marshal_s32(s, mode, &x->dew_point);
        marshal_u32(s, mode, &x->mixing_ratio);
        marshal_s32(s, mode, &x->enthalpy);
    }
    return bbuf_error(s);
}

int marshal_tq217_log_samples(bbuf_t *s, marshal_mode_t mode, tq217_log_samples_t *r)
{
    // marshal_array answers for the count and the samples together, so only the rate is added.
    if (mode == MARSHAL_SIZE)
        return static_cast<int>(marshal_size(0, 0, 1, 0, 0, 0)) +
               marshal_array(s, mode, &r->count, r->samples, sizeof(tq217_sample_t),
                             TQ217_SAMPLES_MAX);
    if (!moves(mode))
        return 0;
    marshal_u32(s, mode, &r->rate_min);
    marshal_array(s, mode, &r->count, r->samples, sizeof(tq217_sample_t), TQ217_SAMPLES_MAX);
    return bbuf_error(s);
}
