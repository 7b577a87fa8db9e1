/*
 * Turns status answers and settings blocks of the recorders into records, and moves records
 * through a byte stream between programs. The decoders pick fields out of raw device bytes by
 * offset, and tq205_settings_encode goes the other way for settings. Each marshaller serves
 * sizing, writing and reading with one sequence of fields, so both ends agree on the order as long
 * as that sequence is changed in one place. The two status heads share templates that branch on
 * the head type at compile time, while the other TQ226 marshallers forward to the TQ205 ones. No
 * state is kept between calls, but a log record owns a list and must go through tq205_log_init
 * before use and tq205_log_free after.
 */
#include "common/records/tq205_records.h"

#include <bit>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "common/conv.h"
#include "common/crc16.h"
#include "common/err.h"

namespace {

// The log answer's list elements travel as they lie in memory (marshal_list):
// the sample must be its own little-endian wire layout, without padding.
static_assert(std::endian::native == std::endian::little);
// List elements are moved as raw bytes of a given size, which is valid only for a trivially
// copyable type.
static_assert(std::is_trivially_copyable_v<tq205_sample_t>);
// The members add up to the whole size: 4 for the time, 8 * 2 = 16 for the values (to 20), 8 for
// present (to 28) and 16 reserved (to 44). A padding byte anywhere would break one of these
// checks.
static_assert(sizeof(tq205_sample_t) == 44 && offsetof(tq205_sample_t, value) == 4 &&
              offsetof(tq205_sample_t, present) == 20 &&
              offsetof(tq205_sample_t, reserved) == 28);

// These sizes are returned in size mode without walking the fields, so they must equal the bytes
// the matching marshaller moves, gaps included. Adding a field means changing both.
constexpr uint32_t kHeadSize = 136;
constexpr uint32_t kSettingsSize = 132;
constexpr uint32_t kSummarySize = 16;

// True for the two modes that touch the stream. The marshallers answer size mode before asking
// this, and return 0 without moving anything for a mode that is none of the three.
bool moves(marshal_mode_t mode)
{
    return mode == MARSHAL_WRITE || mode == MARSHAL_READ;
}

// n bytes that no field uses: written as 0, skipped on reading.
void gap(bbuf_t *s, marshal_mode_t mode, uint32_t n)
{
    // The buffer limits n to 4; a longer gap needs a larger array. On reading, the received bytes
    // land here and are dropped, so they are not checked for being 0.
    uint8_t zeros[4] = {};
    marshal_bytes(s, mode, zeros, n);
}

void u8s(bbuf_t *s, marshal_mode_t mode, uint8_t *v, uint32_t n)
{
    marshal_bytes(s, mode, v, n);
}

// Both heads, in the layout of their model: the TQ226 has no bit 7 of A23-24
// and one byte of gap after its fault bits instead.
template <typename Head>
int marshal_head(bbuf_t *s, marshal_mode_t mode, Head *r)
{
    // The choice has to be made at compile time: the TQ226 head has no a23_bit7 member, so an
    // ordinary if would not compile for it.
    constexpr bool kTq205 = std::is_same_v<Head, tq205_status_head_t>;
    if (mode == MARSHAL_SIZE)
        return kHeadSize;
    if (!moves(mode))
        return 0;
    // From here the order of calls is the wire layout. Results of the single calls are ignored;
    // the stream is asked for its failure once at the end.
    marshal_u16(s, mode, &r->model);
    marshal_u16(s, mode, &r->firmware_major);
    marshal_u16(s, mode, &r->firmware_minor);
    marshal_u16(s, mode, &r->firmware_build);
    marshal_u8(s, mode, &r->a5);
    marshal_u8(s, mode, &r->protocol);
    marshal_u16(s, mode, &r->production_year);
    marshal_u8(s, mode, &r->production_month);
    marshal_u8(s, mode, &r->production_day);
    marshal_u16(s, mode, &r->identity);
    u8s(s, mode, r->channel_type, TQ205_CHANNELS);
    marshal_u8(s, mode, &r->active_channels);
    u8s(s, mode, r->a19_even, TQ205_CHANNELS);
    u8s(s, mode, r->a19_odd, TQ205_CHANNELS);
    u8s(s, mode, r->a21_even, TQ205_CHANNELS);
    u8s(s, mode, r->a21_odd, TQ205_CHANNELS);
    marshal_u8(s, mode, &r->memory_empty);
    marshal_u8(s, mode, &r->a23_bit2);
    marshal_u8(s, mode, &r->memory_wrapped);
    marshal_u8(s, mode, &r->a23_bit5);
    marshal_u8(s, mode, &r->a23_bit6);
    if constexpr (kTq205)
        marshal_u8(s, mode, &r->a23_bit7);
    u8s(s, mode, r->a27_bits, 8);
    marshal_u8(s, mode, &r->a27_bit8);
    u8s(s, mode, r->channel_fault, TQ205_CHANNELS);
    // Without a23_bit7 the TQ226 head has used 79 bytes here, the TQ205 head 80. The gap byte
    // brings value to offset 80 in both, and the rest is common.
    if constexpr (!kTq205)
        gap(s, mode, 1);
    for (int16_t &v : r->value)
        marshal_s16(s, mode, &v);
    marshal_u16(s, mode, &r->a47);
    marshal_u16(s, mode, &r->a49);
    marshal_u32(s, mode, &r->device_time);
    marshal_u16(s, mode, &r->write_page);
    marshal_u8(s, mode, &r->write_position);
    marshal_u8(s, mode, &r->settings_counter);
    marshal_u32(s, mode, &r->time_a59);
    marshal_u32(s, mode, &r->time_a63);
    marshal_u16(s, mode, &r->a67);
    marshal_u16(s, mode, &r->a69);
    marshal_s16(s, mode, &r->dew_point);
    // dew_point ends at byte 122; two bytes of gap put mixing_ratio at 124.
    gap(s, mode, 2);
    marshal_u32(s, mode, &r->mixing_ratio);
    marshal_s32(s, mode, &r->enthalpy);
    marshal_u8(s, mode, &r->derived_present);
    marshal_u8(s, mode, &r->derived_fault);
    marshal_u8(s, mode, &r->valid);
    gap(s, mode, 1);
    return bbuf_error(s);
}

template <typename Status>
int marshal_status(bbuf_t *s, marshal_mode_t mode, Status *r)
{
    // The sum is 136 + 132 + 16 = 284 for either model.
    if (mode == MARSHAL_SIZE)
        return marshal_head(s, mode, &r->head) +
               marshal_tq205_mission_settings(s, mode, &r->settings) +
               marshal_tq205_memory_summary(s, mode, &r->memory);
    if (!moves(mode))
        return 0;
    // The parts follow each other without gaps, at offsets 0, 136 and 268, so this order must
    // match the sum above and the reader on the other end.
    marshal_head(s, mode, &r->head);
    marshal_tq205_mission_settings(s, mode, &r->settings);
    marshal_tq205_memory_summary(s, mode, &r->memory);
    return bbuf_error(s);
}

uint8_t bit(uint32_t word, int n)
{
    return static_cast<uint8_t>((word >> n) & 1);
}

// A device time: seconds since 2018 moved to 1970; 0 stays 0 where the
// device uses it for none.
uint32_t device_time(const uint8_t *p, bool zero_is_none)
{
    // A raw 86400 becomes 1514851200, one day after the base. With zero_is_none false, a raw 0
    // becomes the base itself. The sum is 32-bit and wraps for raw values above 2780202495.
    uint32_t t = conv_get_u32_le(p);
    return zero_is_none && t == 0 ? 0 : t + TQ205_TIME_BASE;
}

// Fills a head from the status answer. Both checks come before the first write, so a refused call
// leaves the head as it was. Bytes beyond the required length are ignored.
template <typename Head>
int decode_head(const uint8_t *answer, uint32_t length, Head *h)
{
    constexpr bool kTq205 = std::is_same_v<Head, tq205_status_head_t>;
    if (!answer || !h)
        return ERR_INVALID_PARAMETER;
    if (length < TQ205_HEAD_ANSWER_SIZE)
        return ERR_INVALID_DATA;
    const uint8_t *a = answer;  // a[n] is answer byte An
    // Clearing gives active_channels its starting 0 for the count below, and leaves the derived
    // values and the valid flag at 0 until the caller sets them.
    std::memset(h, 0, sizeof *h);
    h->model = conv_get_u16_le(a + 1);
    // Three numbers packed in decimal: 10203 gives major 1, minor 2 and build 3.
    uint16_t v = conv_get_u16_le(a + 3);
    h->firmware_major = static_cast<uint16_t>(v / 10000);
    h->firmware_minor = static_cast<uint16_t>(v % 10000 / 100);
    h->firmware_build = static_cast<uint16_t>(v % 100);
    h->a5 = a[5];
    h->protocol = a[6];
    h->identity = conv_get_u16_le(a + 7);
    // A packed date: bits 9 to 15 are years since 2018, bits 5 to 8 the month, bits 0 to 4 the
    // day. 0x0A6F gives 5, 3 and 15, that is 2023, month 3, day 15. Month and day are not
    // range-checked.
    uint16_t d = conv_get_u16_le(a + 9);
    h->production_year = static_cast<uint16_t>(((d >> 9) & 0x7F) + 2018);
    h->production_month = static_cast<uint8_t>((d >> 5) & 0x0F);
    h->production_day = static_cast<uint8_t>(d & 0x1F);
    uint16_t w19 = conv_get_u16_le(a + 19);
    uint16_t w21 = conv_get_u16_le(a + 21);
    uint16_t w23 = conv_get_u16_le(a + 23);
    uint16_t w27 = conv_get_u16_le(a + 27);
    for (int i = 0; i < static_cast<int>(TQ205_CHANNELS); i++) {
        h->channel_type[i] = a[11 + i];
        if (h->channel_type[i])
            h->active_channels++;
        // Each channel has two neighbouring bits in these words. With w19 = 0x0009, bits 0 and 3
        // are set, so a19_even[0] and a19_odd[1] become 1.
        h->a19_even[i] = bit(w19, 2 * i);
        h->a19_odd[i] = bit(w19, 2 * i + 1);
        h->a21_even[i] = bit(w21, 2 * i);
        h->a21_odd[i] = bit(w21, 2 * i + 1);
        h->a27_bits[i] = bit(w27, i);
        h->channel_fault[i] = bit(a[29], i);
        h->value[i] = static_cast<int16_t>(conv_get_u16_le(a + 31 + 2 * i));
    }
    h->memory_empty = bit(w23, 1);
    h->a23_bit2 = bit(w23, 2);
    h->memory_wrapped = bit(w23, 4);
    h->a23_bit5 = bit(w23, 5);
    h->a23_bit6 = bit(w23, 6);
    if constexpr (kTq205)
        h->a23_bit7 = bit(w23, 7);
    h->a27_bit8 = bit(w27, 8);
    h->a47 = conv_get_u16_le(a + 47);
    h->a49 = conv_get_u16_le(a + 49);
    h->device_time = device_time(a + 51, false);
    h->write_page = conv_get_u16_le(a + 55);
    h->write_position = a[57];
    h->settings_counter = a[58];
    // These two times may be missing, so a raw 0 stays 0 instead of turning into the start of
    // 2018, as it would for device_time above.
    h->time_a59 = device_time(a + 59, true);
    h->time_a63 = device_time(a + 63, true);
    h->a67 = conv_get_u16_le(a + 67);
    h->a69 = conv_get_u16_le(a + 69);
    return ERR_OK;
}

}  // namespace

// Must run before the record is marshalled. It clears the record without releasing anything, so
// calling it on a log that still holds samples loses them.
int tq205_log_init(tq205_log_t *r)
{
    if (!r)
        return ERR_INVALID_PARAMETER;
    std::memset(r, 0, sizeof *r);
    return list_init(&r->samples, 1);
}

int tq205_log_free(tq205_log_t *r)
{
    if (!r)
        return ERR_INVALID_PARAMETER;
    // The list must be disposed of before the memset, which would wipe what the list needs to find
    // its samples. Afterwards the record is only zeroed; call tq205_log_init before using it
    // again.
    list_dispose(&r->samples);
    std::memset(r, 0, sizeof *r);
    return ERR_OK;
}

int marshal_tq205_status(bbuf_t *s, marshal_mode_t mode, tq205_status_t *r)
{
    return marshal_status(s, mode, r);
}

int marshal_tq205_status_head(bbuf_t *s, marshal_mode_t mode, tq205_status_head_t *r)
{
    return marshal_head(s, mode, r);
}

int marshal_tq205_mission_settings(bbuf_t *s, marshal_mode_t mode, tq205_settings_t *r)
{
    if (mode == MARSHAL_SIZE)
        return kSettingsSize;
    if (!moves(mode))
        return 0;
    marshal_u8(s, mode, &r->w0_bit0);
    marshal_u8(s, mode, &r->w0_bit1);
    // Bit 4 travels ahead of bits 2 and 3. The wire follows the record's offsets, not the bit
    // numbers, so do not sort these calls.
    marshal_u8(s, mode, &r->w0_bit4);
    marshal_u8(s, mode, &r->w0_bit2_clear);
    marshal_u8(s, mode, &r->w0_bit3);
    marshal_u8(s, mode, &r->w0_bit5);
    marshal_u8(s, mode, &r->w0_bit6);
    u8s(s, mode, r->w2_low_bits, 8);
    u8s(s, mode, r->w2_high_bits, 8);
    marshal_u8(s, mode, &r->interval_min);
    marshal_u8(s, mode, &r->w5);
    // w5 ends at byte 25; three bytes of gap put w6 at 28.
    gap(s, mode, 3);
    marshal_u32(s, mode, &r->w6);
    marshal_u32(s, mode, &r->w10);
    for (uint16_t &v : r->channel_w14)
        marshal_u16(s, mode, &v);
    for (uint16_t &v : r->channel_w16)
        marshal_u16(s, mode, &v);
    u8s(s, mode, r->w64, 16);
    u8s(s, mode, r->w80, 16);
    u8s(s, mode, r->w96, 16);
    u8s(s, mode, r->w112, 8);
    marshal_u32(s, mode, &r->w120);
    marshal_u16(s, mode, &r->w124);
    gap(s, mode, 2);
    return bbuf_error(s);
}

int marshal_tq205_memory_summary(bbuf_t *s, marshal_mode_t mode, tq205_memory_summary_t *r)
{
    if (mode == MARSHAL_SIZE)
        return kSummarySize;
    if (!moves(mode))
        return 0;
    marshal_u16(s, mode, &r->samples);
    marshal_u16(s, mode, &r->fill);
    marshal_u32(s, mode, &r->first_time);
    marshal_u32(s, mode, &r->last_time);
    marshal_u8(s, mode, &r->valid);
    gap(s, mode, 3);
    return bbuf_error(s);
}

int marshal_tq205_firmware_path(bbuf_t *s, marshal_mode_t mode, tq205_firmware_path_t *r)
{
    if (mode == MARSHAL_SIZE)
        return TQ205_PATH_SIZE;
    if (!moves(mode))
        return 0;
    // The text may have at most 259 characters plus its NUL. A path without one fails the stream
    // before any of its bytes are written.
    if (mode == MARSHAL_WRITE && !std::memchr(r->path, 0, sizeof r->path))
        return bbuf_fail(s, ERR_INTERNAL);
    // The whole 260-byte field travels, however short the text is.
    marshal_bytes(s, mode, r->path, sizeof r->path);
    // A path without its NUL would be read past its field by whoever uses it.
    if (mode == MARSHAL_READ && !bbuf_error(s) && !std::memchr(r->path, 0, sizeof r->path)) {
        // Leaves an empty string, so a caller that goes on to use the record still finds a
        // terminated path. An earlier stream failure is not replaced, since this branch needs the
        // stream to be without error.
        r->path[0] = '\0';
        return bbuf_fail(s, ERR_INVALID_DATA);
    }
    return bbuf_error(s);
}

int marshal_tq205_log_request(bbuf_t *s, marshal_mode_t mode, tq205_log_request_t *r)
{
    if (mode == MARSHAL_SIZE)
        return 1;
    if (!moves(mode))
        return 0;
    marshal_bool(s, mode, &r->read_all);
    return bbuf_error(s);
}

int marshal_tq205_log_records(bbuf_t *s, marshal_mode_t mode, tq205_log_t *r)
{
    // The size depends on the samples held, unlike the fixed-size records; the 2 is interval_s,
    // which follows the list.
    if (mode == MARSHAL_SIZE)
        return marshal_list(s, mode, &r->samples, sizeof(tq205_sample_t)) + 2;
    if (!moves(mode))
        return 0;
    marshal_list(s, mode, &r->samples, sizeof(tq205_sample_t));
    marshal_u16(s, mode, &r->interval_s);
    return bbuf_error(s);
}

int marshal_tq226_status(bbuf_t *s, marshal_mode_t mode, tq226_status_t *r)
{
    return marshal_status(s, mode, r);
}

int marshal_tq226_status_head(bbuf_t *s, marshal_mode_t mode, tq226_status_head_t *r)
{
    return marshal_head(s, mode, r);
}

// The settings record is the same type for both models, so a change to the TQ205 layout changes
// this one too.
int marshal_tq226_mission_settings(bbuf_t *s, marshal_mode_t mode, tq205_settings_t *r)
{
    return marshal_tq205_mission_settings(s, mode, r);
}

int marshal_tq226_firmware_path(bbuf_t *s, marshal_mode_t mode, tq205_firmware_path_t *r)
{
    return marshal_tq205_firmware_path(s, mode, r);
}

int marshal_tq226_log_request(bbuf_t *s, marshal_mode_t mode, tq205_log_request_t *r)
{
    return marshal_tq205_log_request(s, mode, r);
}

int marshal_tq226_log_records(bbuf_t *s, marshal_mode_t mode, tq205_log_t *r)
{
    return marshal_tq205_log_records(s, mode, r);
}

int tq205_status_head_decode(const uint8_t *answer, uint32_t length, tq205_status_head_t *head)
{
    return decode_head(answer, length, head);
}

int tq226_status_head_decode(const uint8_t *answer, uint32_t length, tq226_status_head_t *head)
{
    return decode_head(answer, length, head);
}

// Neither pointer is checked; block must hold the full 128 bytes. W46 to W63 and the CRC in
// W126-127 have no field and are not read here.
void tq205_settings_decode(const uint8_t block[TQ205_SETTINGS_BLOCK_SIZE], tq205_settings_t *r)
{
    const uint8_t *w = block;
    std::memset(r, 0, sizeof *r);
    uint16_t w0 = conv_get_u16_le(w);
    r->w0_bit0 = bit(w0, 0);
    r->w0_bit1 = bit(w0, 1);
    r->w0_bit4 = bit(w0, 4);
    // Stored inverted, so tq205_settings_encode has to invert it back.
    r->w0_bit2_clear = static_cast<uint8_t>(!bit(w0, 2));
    r->w0_bit3 = bit(w0, 3);
    r->w0_bit5 = bit(w0, 5);
    r->w0_bit6 = bit(w0, 6);
    uint16_t w2 = conv_get_u16_le(w + 2);
    for (int i = 0; i < 8; i++) {
        // The word is split at bit 8: w2 = 0x0180 sets w2_low_bits[7] and w2_high_bits[0].
        r->w2_low_bits[i] = bit(w2, i);
        r->w2_high_bits[i] = bit(w2, 8 + i);
    }
    r->interval_min = w[4];
    r->w5 = w[5];
    r->w6 = conv_get_u32_le(w + 6);
    r->w10 = conv_get_u32_le(w + 10);
    for (uint32_t i = 0; i < TQ205_CHANNELS; i++) {
        // The two words of a channel lie side by side, 4 bytes per channel. Channel 7 is at W42
        // and W44, so the loop ends at W45.
        r->channel_w14[i] = conv_get_u16_le(w + 14 + 4 * i);
        r->channel_w16[i] = conv_get_u16_le(w + 16 + 4 * i);
    }
    std::memcpy(r->w64, w + 64, 16);
    std::memcpy(r->w80, w + 80, 16);
    std::memcpy(r->w96, w + 96, 16);
    std::memcpy(r->w112, w + 112, 8);
    r->w120 = conv_get_u32_le(w + 120);
    r->w124 = conv_get_u16_le(w + 124);
}

void tq205_settings_encode(const tq205_settings_t *r, uint8_t block[TQ205_SETTINGS_BLOCK_SIZE])
{
    uint8_t *w = block;
    // W46 to W63 are not written below, so this is what makes them 0, and the CRC covers them.
    std::memset(w, 0, TQ205_SETTINGS_BLOCK_SIZE);
    // Any flag other than 0 sets just its own bit: set(5, 3) gives 8, so a stray value cannot
    // spill into other bits.
    auto set = [](uint8_t flag, int n) { return static_cast<uint16_t>(flag ? 1u << n : 0u); };
    // Because of the inverted bit 2, a record of all zeros gives w0 = 0x0004, not 0.
    uint16_t w0 = set(r->w0_bit0, 0) | set(r->w0_bit1, 1) | set(!r->w0_bit2_clear, 2) |
                  set(r->w0_bit3, 3) | set(r->w0_bit4, 4) | set(r->w0_bit5, 5) |
                  set(r->w0_bit6, 6);
    conv_put_u16_le(w, w0);
    uint16_t w2 = 0;
    for (int i = 0; i < 8; i++)
        w2 |= set(r->w2_low_bits[i], i) | set(r->w2_high_bits[i], 8 + i);
    conv_put_u16_le(w + 2, w2);
    w[4] = r->interval_min;
    w[5] = r->w5;
    conv_put_u32_le(w + 6, r->w6);
    conv_put_u32_le(w + 10, r->w10);
    for (uint32_t i = 0; i < TQ205_CHANNELS; i++) {
        conv_put_u16_le(w + 14 + 4 * i, r->channel_w14[i]);
        conv_put_u16_le(w + 16 + 4 * i, r->channel_w16[i]);
    }
    std::memcpy(w + 64, r->w64, 16);
    std::memcpy(w + 80, r->w80, 16);
    std::memcpy(w + 96, r->w96, 16);
    std::memcpy(w + 112, r->w112, 8);
    conv_put_u32_le(w + 120, r->w120);
    conv_put_u16_le(w + 124, r->w124);
    // Comes last because it covers the finished bytes; anything written to W0 to W125 after this
    // would make the CRC wrong. It is stored high byte first, unlike the other words of the block.
    uint16_t crc;
    crc16_init(&crc, 0xFFFF);
    for (uint32_t i = 0; i < 126; i++)
        crc16_ccitt_update(&crc, w[i]);
    conv_put_u16_be(w + 126, crc);
}
