/*
 * Moves the TQ211 records between memory and a bbuf_t stream. A single sequence of calls per
 * record serves both writing and reading, so the two directions cannot drift apart; the size
 * branch stands beside it and has to be kept in step by hand. Size mode needs a filled record,
 * because texts and lists count with their present length. The status record is put together from
 * the smaller marshallers. Results of inner calls are dropped while moving: the code relies on the
 * stream keeping a failure, which bbuf_error reports at the end.
 */
#include "common/records/tq211_records.h"

#include <bit>
#include <cstring>
#include <type_traits>

namespace {

// marshal_array copies elements as they lie in memory: only for elements
// whose memory is their little-endian wire form, without padding.
static_assert(std::endian::native == std::endian::little);
// Two 4-byte members give 8, so there is no room for padding; a member added to either struct
// stops the build here instead of silently changing the wire form.
static_assert(sizeof(tq211_period_t) == 8 && std::is_trivially_copyable_v<tq211_period_t>);
static_assert(sizeof(tq211_sample_t) == 8 && std::is_trivially_copyable_v<tq211_sample_t>);

// Any mode value other than write and read gets false, and the marshallers then return 0 without
// touching the record or the stream.
bool moves(marshal_mode_t mode)
{
    return mode == MARSHAL_WRITE || mode == MARSHAL_READ;
}

// n bytes that no field uses: written as 0, skipped on reading.
void gap(bbuf_t *s, marshal_mode_t mode, uint32_t n)
{
    // Doubles as the source on writing and the dump for skipped bytes on reading, so n may not
    // exceed 4; both callers pass 2.
    uint8_t zeros[4] = {};
    marshal_bytes(s, mode, zeros, n);
}

size_t text_length(const char *text, size_t size)
{
    // Stops at the field's end, so a text that fills its array without a NUL counts size
    // characters and nothing behind it is read.
    return strnlen(text, size);
}

}  // namespace

int marshal_tq211_rom_id(bbuf_t *s, marshal_mode_t mode, tq211_rom_id_t *r)
{
    // The version byte plus six serial bytes; valid stays out, and a read leaves it as the caller
    // had it.
    if (mode == MARSHAL_SIZE)
        return static_cast<int>(marshal_size(7, 0, 0, 0, 0, 0));
    if (!moves(mode))
        return 0;
    marshal_u8(s, mode, &r->version);
    for (uint8_t &b : r->serial)
        marshal_u8(s, mode, &b);
    return bbuf_error(s);
}

int marshal_tq211_name(bbuf_t *s, marshal_mode_t mode, tq211_name_t *r)
{
    // Two strings plus their characters: "abc" with an empty description passes 3 + 0 as the last
    // argument.
    if (mode == MARSHAL_SIZE)
        return static_cast<int>(marshal_size(
            0, 0, 0, 2, 0,
            static_cast<uint32_t>(text_length(r->name, sizeof r->name) +
                                  text_length(r->description, sizeof r->description))));
    if (!moves(mode))
        return 0;
    // A shorter text would otherwise leave the tail of the old one behind its NUL. The old texts
    // are lost even when the read then fails.
    if (mode == MARSHAL_READ) {
        std::memset(r->name, 0, sizeof r->name);
        std::memset(r->description, 0, sizeof r->description);
    }
    marshal_str(s, mode, r->name, sizeof r->name);
    marshal_str(s, mode, r->description, sizeof r->description);
    return bbuf_error(s);
}

int marshal_tq211_status_block(bbuf_t *s, marshal_mode_t mode, tq211_status_block_t *r)
{
    // Nine 4-byte fields make 36, six single bytes 42, and the gap of 2 brings it to 44.
    if (mode == MARSHAL_SIZE)
        return 44;
    if (!moves(mode))
        return 0;
    marshal_s32(s, mode, &r->clock);
    marshal_s32(s, mode, &r->temperature);
    marshal_s32(s, mode, &r->low_threshold);
    marshal_s32(s, mode, &r->high_threshold);
    marshal_u32(s, mode, &r->sample_rate_min);
    marshal_u32(s, mode, &r->start_delay_min);
    marshal_s32(s, mode, &r->mission_start);
    marshal_u32(s, mode, &r->mission_samples);
    marshal_u32(s, mode, &r->device_samples);
    marshal_u8(s, mode, &r->start_on_alarm);
    marshal_u8(s, mode, &r->rollover);
    marshal_u8(s, mode, &r->mission_running);
    marshal_u8(s, mode, &r->status_bit3);
    marshal_u8(s, mode, &r->status_bit2);
    marshal_u8(s, mode, &r->status_bit1);
    gap(s, mode, 2);
    return bbuf_error(s);
}

int marshal_tq211_period_list(bbuf_t *s, marshal_mode_t mode, tq211_period_list_t *r)
{
    if (mode != MARSHAL_SIZE && !moves(mode))
        return 0;
    // The limit is the length of pairs, so a received count cannot run past the array. For the
    // size, 3 pairs give 4 + 8 * 3 = 28 bytes and an empty list 4.
    marshal_array(s, mode, &r->count, r->pairs, sizeof(tq211_period_t), TQ211_PERIODS_MAX);
    return mode == MARSHAL_SIZE ? static_cast<int>(4 + sizeof(tq211_period_t) * r->count)
                                : bbuf_error(s);
}

int marshal_tq211_period_lists(bbuf_t *s, marshal_mode_t mode, tq211_period_lists_t *r)
{
    if (mode == MARSHAL_SIZE)
        return marshal_tq211_period_list(s, mode, &r->low) +
               marshal_tq211_period_list(s, mode, &r->high);
    if (!moves(mode))
        return 0;
    // The high list has no fixed offset: it begins where the low list's last used pair ends, so
    // low must go first.
    marshal_tq211_period_list(s, mode, &r->low);
    marshal_tq211_period_list(s, mode, &r->high);
    return bbuf_error(s);
}

int marshal_tq211_histogram(bbuf_t *s, marshal_mode_t mode, tq211_histogram_t *r)
{
    if (mode == MARSHAL_SIZE)
        return static_cast<int>(marshal_size(0, 0, TQ211_HISTOGRAM_BINS, 0, 0, 0));
    if (!moves(mode))
        return 0;
    // No count travels, as the number of bins is fixed: changing TQ211_HISTOGRAM_BINS changes the
    // wire form for both sides.
    for (uint32_t &v : r->counters)
        marshal_u32(s, mode, &v);
    return bbuf_error(s);
}

int marshal_tq211_log_range(bbuf_t *s, marshal_mode_t mode, tq211_log_range_t *r)
{
    if (mode == MARSHAL_SIZE)
        return static_cast<int>(marshal_size(0, 0, 2, 0, 0, 0));
    if (!moves(mode))
        return 0;
    marshal_s32(s, mode, &r->from);
    marshal_s32(s, mode, &r->to);
    return bbuf_error(s);
}

int marshal_tq211_log_samples(bbuf_t *s, marshal_mode_t mode, tq211_log_samples_t *r)
{
    // The two words are the sample rate and the count; 10 samples give 8 + 80 = 88 bytes.
    if (mode == MARSHAL_SIZE)
        return static_cast<int>(
            marshal_size(0, 0, 2, 0, 0, static_cast<uint32_t>(sizeof(tq211_sample_t)) * r->count));
    if (!moves(mode))
        return 0;
    marshal_u32(s, mode, &r->sample_rate_min);
    marshal_array(s, mode, &r->count, r->samples, sizeof(tq211_sample_t), TQ211_SAMPLES_MAX);
    return bbuf_error(s);
}

int marshal_tq211_block32(bbuf_t *s, marshal_mode_t mode, tq211_block32_t *r)
{
    if (mode == MARSHAL_SIZE)
        return static_cast<int>(sizeof r->bytes);
    if (!moves(mode))
        return 0;
    for (uint8_t &b : r->bytes)
        marshal_u8(s, mode, &b);
    return bbuf_error(s);
}

int marshal_tq211_mission_settings(bbuf_t *s, marshal_mode_t mode, tq211_mission_settings_t *r)
{
    // Two flags and a gap make 4, four words 20, the v25 arrays 24 and 30, and the last gap 32.
    if (mode == MARSHAL_SIZE)
        return 32;
    if (!moves(mode))
        return 0;
    marshal_u8(s, mode, &r->start_on_alarm);
    marshal_u8(s, mode, &r->rollover);
    // Puts sample_rate_min at offset 4, where it also lies in the struct.
    gap(s, mode, 2);
    marshal_u32(s, mode, &r->sample_rate_min);
    marshal_u32(s, mode, &r->start_delay_min);
    marshal_s32(s, mode, &r->low_threshold);
    marshal_s32(s, mode, &r->high_threshold);
    marshal_bytes(s, mode, r->v25_flags, sizeof r->v25_flags);
    marshal_bytes(s, mode, r->v25_settings, sizeof r->v25_settings);
    gap(s, mode, 2);
    return bbuf_error(s);
}

int marshal_tq211_status(bbuf_t *s, marshal_mode_t mode, tq211_status_t *r)
{
    // The single word at the end is reader_id. A part added to the sequence below must be added to
    // this sum too.
    if (mode == MARSHAL_SIZE)
        return marshal_tq211_rom_id(s, mode, &r->rom_id) + marshal_tq211_name(s, mode, &r->name) +
               marshal_tq211_status_block(s, mode, &r->block) +
               marshal_tq211_period_lists(s, mode, &r->periods) +
               marshal_tq211_histogram(s, mode, &r->histogram) +
               static_cast<int>(marshal_size(0, 0, 1, 0, 0, 0));
    if (!moves(mode))
        return 0;
    marshal_tq211_rom_id(s, mode, &r->rom_id);
    marshal_tq211_name(s, mode, &r->name);
    marshal_tq211_status_block(s, mode, &r->block);
    marshal_tq211_period_lists(s, mode, &r->periods);
    marshal_tq211_histogram(s, mode, &r->histogram);
    // Travels last although it is the second member of the struct, so the struct's order is no
    // guide to the wire order here.
    marshal_u32(s, mode, &r->reader_id);
    return bbuf_error(s);
}
