// Answer data of "VR", "MR" and "CF" into the records of the status block.
// Every read is bounded by the answer's length: a byte past it reads as 0.
#include <cstring>

#include "common/err.h"
#include "server/drivers/tq423/tq423_comm.h"

namespace {

// Borrows the answer: p is not copied, so the buffer has to outlive the view. Multi-byte readers
// go through u8, so a number cut by the end keeps its present low bytes: with len 3, u16(2) is
// p[2] with a high byte of 0.
struct Data {
    const uint8_t *p;
    uint32_t len;
    uint8_t u8(uint32_t at) const { return at < len ? p[at] : 0; }
    // Low byte first: 0xA7, 0x01 gives 0x01A7, which is 423.
    uint16_t u16(uint32_t at) const { return static_cast<uint16_t>(u8(at) | (u8(at + 1) << 8)); }
    uint32_t u32(uint32_t at) const {
        // The upper word is widened to unsigned before the shift; as a promoted int, a set top bit
        // would be shifted into the sign.
        return u16(at) | (static_cast<uint32_t>(u16(at + 2)) << 16);
    }
    int32_t s32(uint32_t at) const { return static_cast<int32_t>(u32(at)); }
};

// Session name at 24 to 87, always ended by NUL in the record.
void session(const Data &d, char out[64]) {
    // Copies 63 bytes, 24 to 86; the last place in the record belongs to the terminator.
    for (uint32_t i = 0; i < 63; ++i) out[i] = static_cast<char>(d.u8(24 + i));
    out[63] = '\0';
}

// Bits 0 to count - 1 of value, one a flag.
template <typename Flag>
void bits(uint32_t value, uint32_t count, Flag *out) {
    // count must not exceed 32 or the size of out. Value 5 with count 4 gives 1, 0, 1, 0.
    for (uint32_t b = 0; b < count; ++b) out[b] = (value >> b) & 1;
}

// What the settings of both models keep in the same places: bytes 6 to 13,
// the session name and the alarm switches at 128 and 255.
template <typename Settings>
void settings_common(const Data &d, Settings *out) {
    out->power_off = d.u8(6);
    out->backlight_off = d.u8(7);
    out->logging_on = d.u8(8);
    out->sound = d.u8(9);
    out->interval = d.u16(10);
    out->overwrite = d.u8(12);
    out->group = d.u8(13);
    session(d, out->session);
    // These two switches enclose the alarm table, which starts at 129 in both models, so no alarm
    // entry may reach byte 255.
    out->alarms.on = d.u8(128);
    out->alarms.sound = d.u8(255);
}

// The lowest of bits 0 to 3: the TQ237's channel of an alarm; 255 for none.
uint32_t channel_bit(uint8_t a) {
    // Only the low four bits count, so a caller may pass the whole alarm byte: 0x94 gives 2. With
    // several bits set the lowest wins.
    for (uint32_t b = 0; b < 4; ++b)
        if (a & (1u << b)) return b;
    return 255;
}

}  // namespace

int tq423_decode_version(const uint8_t *data, uint32_t len, uint8_t accept_any,
                         tq423_version_t *out) {
    Data d{data, len};
    // Cleared before the type check, so a wrong type leaves an all-zero record. An empty answer
    // reads as type 0 and ends there too.
    std::memset(out, 0, sizeof(*out));
    if (d.u16(0) != 423) return ERR_OTHER_TYPE;
    out->flag0 = d.u8(2) & 1;
    out->flag1 = (d.u8(2) >> 1) & 1;
    out->identity = d.u16(3);
    out->month = d.u8(5);
    out->year = static_cast<uint16_t>(2000 + d.u8(6));
    out->word_7 = d.u16(7);
    out->firmware = d.u16(9);
    out->word_11 = d.u16(11);
    for (uint32_t i = 0; i < 16; ++i) out->identity_block[i] = d.u8(13 + i);
    // Checked last, so the record is complete even when this error is returned. accept_any lifts
    // this check but not the one on the type.
    if ((out->firmware < 1 || out->firmware > 4) && !accept_any) return ERR_FIRMWARE_VERSION;
    return 0;
}

int tq237_decode_version(const uint8_t *data, uint32_t len, uint8_t accept_any,
                         tq237_version_t *out) {
    Data d{data, len};
    std::memset(out, 0, sizeof(*out));
    if (d.u16(0) != 237) return ERR_OTHER_TYPE;
    out->flag1 = (d.u8(2) >> 1) & 1;
    out->flag0 = d.u8(2) & 1;
    out->identity = d.u16(3);
    out->month = d.u8(5);
    out->year = static_cast<uint16_t>(2000 + d.u8(6));
    out->month2 = d.u8(7);
    out->year2 = static_cast<uint16_t>(2000 + d.u8(8));
    for (uint32_t i = 0; i < 4; ++i) out->words[i] = d.u16(9 + 2 * i);
    for (uint32_t i = 0; i < 16; ++i) out->identity_block[i] = d.u8(17 + i);
    // words[1] is the word at 11, and 1 is the one value taken without accept_any. The record is
    // already filled when this fails.
    if (out->words[1] != 1 && !accept_any) return ERR_FIRMWARE_VERSION;
    return 0;
}

void tq423_decode_measure(const uint8_t *data, uint32_t len, tq423_measure_t *out) {
    Data d{data, len};
    std::memset(out, 0, sizeof(*out));
    bits(d.u16(0), 10, out->flags);
    out->change_counter = d.u16(2);
    for (uint32_t i = 0; i < 6; ++i) out->words[i] = d.u16(4 + 2 * i);
    out->log_page = d.u16(16);
    out->log_offset = d.u16(18);
    out->wrapped = d.u8(20);
    // Each input's data is spread over four tables with their own strides: words at 21 (6 bytes an
    // input), flag bytes at 39 (4), types at 51 (1) and further words at 54 (2). The types must be
    // read here, as they set the layout of the values below.
    for (uint32_t k = 0; k < TQ423_INPUTS; ++k) {
        out->input_word1[k] = d.u16(21 + 6 * k);
        out->input_word2[k] = d.u16(23 + 6 * k);
        out->input_word3[k] = d.u16(25 + 6 * k);
        bits(d.u8(39 + 4 * k), 8, out->flags_a[k]);
        bits(d.u8(40 + 4 * k), 8, out->flags_b[k]);
        bits(d.u8(41 + 4 * k), 8, out->flags_c[k]);
        uint8_t last = d.u8(42 + 4 * k);
        out->bit0[k] = last & 1;
        out->bit1[k] = (last >> 1) & 1;
        out->bit2[k] = (last >> 2) & 1;
        out->input_type[k] = d.u8(51 + k);
        out->further[k] = d.u16(54 + 2 * k);
    }
    // The values of every input's channels in turn, as wide as the probe
    // table says; the answer's end ends them.
    uint32_t at = 61;
    // Stays set after the first value that does not fit, so a narrower one later cannot take bytes
    // that belong to its predecessor. With len 64 and 2-byte values, the first fills 61 and 62 and
    // the second would need 63 and 64, so reading stops. Quantities are still filled in for the
    // rest, whose values keep the zeros of the memset.
    bool ended = false;
    for (uint32_t k = 0; k < TQ423_INPUTS; ++k) {
        uint32_t type = out->input_type[k];
        uint32_t channels = tq423_probe_channels(type);
        for (uint32_t j = 0; j < channels && j < TQ423_CHANNELS; ++j) {
            out->quantity[k][j] = tq423_quantity(type, j);
            uint32_t w = tq423_probe_width(type, j);
            if (ended || at + w > len) {
                ended = true;
                continue;
            }
            uint32_t raw = 0;
            for (uint32_t b = 0; b < w; ++b) raw |= static_cast<uint32_t>(data[at + b]) << (8 * b);
            // Needs a width of 1 to 4; 0 would make the shift count huge.
            uint32_t top = 1u << (8 * w - 1);
            out->no_value[k][j] = (raw & top) ? 1 : 0;
            // Sign extension by flipping the top bit and subtracting it: for w 2, 0xFFFE becomes
            // 0x7FFE, and 32766 - 32768 is -2. Four bytes are cast directly, because the
            // subtraction would overflow for negative numbers.
            out->value[k][j] = w >= 4 ? static_cast<int32_t>(raw)
                                      : static_cast<int32_t>((raw ^ top)) - static_cast<int32_t>(top);
            at += w;
        }
    }
}

void tq237_decode_measure(const uint8_t *data, uint32_t len, tq237_measure_t *out) {
    Data d{data, len};
    std::memset(out, 0, sizeof(*out));
    // Flag 16 lies in the third byte, so a 16-bit read would lose it.
    bits(d.u32(0), 17, out->flags);
    out->change_counter = d.u16(4);
    for (uint32_t i = 0; i < 8; ++i) out->words[i] = d.u16(6 + 2 * i);
    out->wrapped = d.u8(22);
    out->device_byte = d.u8(23);
    out->device_word = d.u16(24);
    out->month = d.u8(26);
    out->year = static_cast<uint16_t>(2000 + d.u8(27));
    // Each group takes 12 bytes, but the five flag bytes at 52 to 56 lie between the second and
    // the third, so no single stride fits.
    static const uint32_t kGroupAt[6] = {28, 40, 57, 69, 81, 93};
    for (uint32_t g = 0; g < 6; ++g) {
        uint32_t at = kGroupAt[g];
        out->group[g].value[0] = d.u32(at);
        out->group[g].value[1] = d.u32(at + 4);
        out->group[g].value[2] = d.u16(at + 8);
        out->group[g].value[3] = d.u16(at + 10);
    }
    for (uint32_t i = 0; i < 5; ++i)
        bits(d.u8(52 + i), 4, out->group_flags[i]);
    out->device_value = d.u32(105);
}

uint8_t tq423_decode_alarm_input(uint8_t byte_b) {
    // Inputs count from 1 in the low four bits and from 0 in the record: 0x13 gives 2. A nibble of
    // 0 wraps to 255.
    return static_cast<uint8_t>((byte_b & 0x0F) - 1);
}

void tq423_decode_settings(const uint8_t *data, uint32_t len, tq423_settings_t *out) {
    Data d{data, len};
    std::memset(out, 0, sizeof(*out));
    // The types are 16-bit words here but single bytes in the measure answer.
    for (uint32_t k = 0; k < TQ423_INPUTS; ++k) out->input_type[k] = d.u16(2 * k);
    settings_common(d, out);
    for (uint32_t i = 0; i < TQ423_ALARMS; ++i) {
        // Six bytes an alarm: two packed bytes, then the threshold. Alarm 0 has them at 129, 130
        // and 131 to 134; alarm 1 starts at 135.
        uint8_t a = d.u8(129 + 6 * i), b = d.u8(130 + 6 * i);
        tq423_alarm_t &e = out->alarms.alarm[i];
        e.value_number = a & 0x7F;
        e.active = a >> 7;
        e.input = tq423_decode_alarm_input(b);
        // The bit is inverted, so an alarm past the end of the answer gets side 1, although it is
        // inactive with threshold 0.
        e.limit_side = (b & 0x10) ? 0 : 1;
        e.threshold = d.s32(131 + 6 * i);
    }
}

void tq237_decode_settings(const uint8_t *data, uint32_t len, tq237_settings_t *out) {
    Data d{data, len};
    std::memset(out, 0, sizeof(*out));
    out->resolution = d.u8(0) & 1;
    settings_common(d, out);
    for (uint32_t i = 0; i < TQ237_ALARMS; ++i) {
        // Five bytes an alarm, with channel, side and active packed into the first: 0x94 gives
        // channel 2, side 0, active 1.
        uint8_t a = d.u8(129 + 5 * i);
        tq237_alarm_t &e = out->alarms.alarm[i];
        e.channel = channel_bit(a);
        e.limit_side = (a & 0x10) ? 0 : 1;
        e.active = a >> 7;
        e.threshold = d.s32(130 + 5 * i);
    }
}
