// TQ421A command set: configuration memory, clock, mission, status and the
// log memory decoded by the probe types of channels A and B.
#include <cstring>
#include <ctime>
#include <memory>
#include <new>

#include "common/err.h"
#include "common/sys.h"
#include "common/time_calendar.h"
#include "server/drivers/humid.h"
#include "server/drivers/tq421a/tq421a_comm.h"

namespace {

constexpr int32_t kNoValue = 0x7FFFFFFF;

// Leaves the enclosing function with the first nonzero code, so it fits only functions returning
// int. Between two exchanges this means that what the device was told before stays in effect.
#define TRY(expr)                  \
    do {                           \
        int rc_ = (expr);          \
        if (rc_ != 0) return rc_;  \
    } while (0)

int step(tq421A_comm_t *c, int64_t done, int64_t total) {
    return proto_progress_step(c->progress, c->progress_context, done, total);
}

// A one-byte answer that must be 0.
int query_ok(tq421A_comm_t *c, uint8_t type, const uint8_t *data, uint32_t length,
             int32_t timeout_ms) {
    uint8_t answer[TQ421A_ANSWER_MAX];
    TRY(tq421A_query(c, type, data, length, answer, 1, timeout_ms));
    return answer[0] == 0 ? 0 : ERR_INVALID_DATA;
}

int16_t get16(const uint8_t *p) { return static_cast<int16_t>(p[0] | p[1] << 8); }
// Keeps the low 16 bits, so -200 is stored as 38 FF and get16 reads it back with its sign.
void put16(uint8_t *p, int32_t v) {
    p[0] = static_cast<uint8_t>(v & 0xFF);
    p[1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

// Slots of a channel's threshold tables that a two-state probe type uses
// for bits: the first such slot and the bits in its two bytes.
bool two_state(uint8_t type, int *slot) {
    // The slot number is also the first bit number: type 8 uses bits 2 and 3, type 9 bits 4 to 7.
    // For other types slot is not written, so callers initialise it.
    if (type == 8) {
        *slot = 2;
        return true;
    }
    if (type == 9) {
        *slot = 4;
        return true;
    }
    return false;
}

// Reads all slots as 16-bit thresholds first, then replaces those of a two-state type by single
// bits. For type 9 on channel B the low table starts at 23, so byte 31 holds the states and byte
// 32 the alarm flags.
void decode_channel(const uint8_t *image, uint8_t type, int low_at, int high_at, int16_t *low,
                    int16_t *high, uint8_t *flags) {
    for (int k = 0; k < 8; ++k) {
        low[k] = get16(image + low_at + 2 * k);
        high[k] = get16(image + high_at + 2 * k);
        flags[k] = 0;
    }
    int slot = 0;
    if (!two_state(type, &slot)) return;
    const uint8_t bits = image[low_at + 2 * slot];
    const uint8_t alarm = image[low_at + 2 * slot + 1];
    for (int k = slot; k < 8; ++k) low[k] = high[k] = 0;
    const int last = type == 8 ? 3 : 7;
    for (int k = slot; k <= last; ++k) {
        low[k] = static_cast<int16_t>((bits >> k) & 1);
        flags[k] = static_cast<uint8_t>((alarm >> k) & 1);
    }
}

// Counterpart of decode_channel. It relies on the caller having zeroed the image, because most
// slots a two-state type takes from the thresholds are skipped, not cleared.
void encode_channel(uint8_t *image, uint8_t type, int low_at, int high_at, const int16_t *low,
                    const int16_t *high, const uint8_t *flags) {
    int slot = 0;
    const bool bits = two_state(type, &slot);
    for (int k = 0; k < 8; ++k) {
        if (bits && k >= slot) continue;
        put16(image + low_at + 2 * k, low[k]);
        put16(image + high_at + 2 * k, high[k]);
    }
    if (!bits) return;
    uint8_t b = 0, a = 0;
    const int last = type == 8 ? 3 : 7;
    for (int k = slot; k <= last; ++k) {
        // Any low of 1 or more sets the bit, so a 5 is read back as 1.
        if (low[k] >= 1) b = static_cast<uint8_t>(b | 1 << k);
        if (flags[k] != 0) a = static_cast<uint8_t>(a | 1 << k);
    }
    image[low_at + 2 * slot] = b;
    image[low_at + 2 * slot + 1] = a;
}

// --- log records by probe type ---

struct log_sink_t {
    tq421a_log_records_t *out;
    uint32_t time;
    uint8_t probe_a;
    // Set by the first value that finds no room and not cleared again; the loops over records and
    // blocks end on it.
    bool full;
};

// Every decoded value passes through here, which keeps count at or below capacity. A value without
// room is dropped and flagged, so the last record may be stored only in part.
void append(log_sink_t *s, uint8_t channel, int32_t value) {
    tq421a_log_records_t *o = s->out;
    if (o->count >= o->capacity) {
        s->full = true;
        return;
    }
    tq421a_log_record_t &r = o->records[o->count++];
    r.probe_a = s->probe_a;
    r.channel = channel;
    r.time = s->time;
    r.value = value;
}

// Takes the first byte and the low half of the middle one: 06 79 DA gives 6 + 9 * 256 - 2010 =
// 300. Raw 0 to 3, here -2010 to -2007, mean no value.
int32_t packed_first(const uint8_t *g) {
    int32_t v = g[0] + (g[1] & 0x0F) * 256 - 2010;
    return v >= -2010 && v <= -2007 ? kNoValue : v;
}

// The high half of the middle byte already sits four bits up, so times 16 moves it to bits 8 to
// 11: 06 79 DA gives 218 + 0x70 * 16 - 2010 = 0.
int32_t packed_second(const uint8_t *g) {
    int32_t v = g[2] + (g[1] & 0xF0) * 16 - 2010;
    return v >= -2010 && v <= -2007 ? kNoValue : v;
}

// Raw 0x8000 to 0x8003, the four lowest signed values, mean no value.
int32_t word(const uint8_t *p) {
    const int32_t u = p[0] | p[1] << 8;
    return static_cast<int16_t>(u) < -32764 ? kNoValue : u;
}

// Appends three values in every case, markers when an input is missing, so the number of values
// per record depends only on the probe type. Enthalpy is kept in tenths and mixing ratio in
// hundredths.
void derived(log_sink_t *s, int32_t t, int32_t h, uint8_t dew_ch, uint8_t enthalpy_ch,
             uint8_t mixing_ch) {
    if (t == kNoValue || h == kNoValue) {
        append(s, dew_ch, kNoValue);
        append(s, enthalpy_ch, kNoValue);
        append(s, mixing_ch, kNoValue);
        return;
    }
    int32_t dew;
    double mixing, enthalpy;
    humid_dew_point(t, h, &dew, &mixing, &enthalpy);
    append(s, dew_ch, dew);
    append(s, enthalpy_ch, static_cast<int32_t>(enthalpy * 10 + 0.5));
    append(s, mixing_ch, static_cast<int32_t>(mixing * 100 + 0.5));
}

// Bytes of a record of the probe type; 0 for an unknown type.
uint32_t probe_size(uint8_t type) {
    // These sizes must match the bytes decode_probe reads, since decode_block steps by them.
    // Packed types take 3 bytes per started pair: type 6 has 7 values, so four groups and 12
    // bytes. A new type needs an entry here and a case there.
    switch (type) {
    case 0: case 1: return 3;
    case 2: case 3: return 6;
    case 4: case 5: return 9;
    case 6: case 7: return 12;
    case 8: return 4;
    case 9: return 7;
    case 0x10: case 0x12: return 3;
    case 0x11: case 0x13: case 0x14: case 0x15: case 0x20: return 2;
    case 0x21: return 4;
    case 0x22: return 6;
    case 0x23: return 8;
    case 0x24: return 10;
    case 0x25: return 12;
    case 0x26: return 14;
    case 0x27: return 16;
    case 0x28: return 5;
    case 0x2C: case 0x2D: case 0x2E: case 0x2F: return 2;
    case 0x90: return 4;
    default: return 0;
    }
}

// Appends the values of one probe's record at p.
void decode_probe(log_sink_t *s, uint8_t type, const uint8_t *p) {
    // Packed temperature probes 0-7: values in 3-byte groups, channel codes
    // running on from the type's first.
    static const struct {
        uint8_t first_channel, values;
    } packed[8] = {{12, 1}, {13, 2}, {15, 3}, {18, 4}, {22, 5}, {27, 6}, {33, 7}, {40, 8}};
    // Each type has its own channel codes, beginning where the previous type's end: 13 plus 2
    // values gives 15. Even k is the first half of a group and odd k the second, so type 2 finds
    // its third value at p + 3.
    if (type <= 7) {
        for (uint8_t k = 0; k < packed[type].values; ++k) {
            const uint8_t *g = p + 3 * (k / 2);
            append(s, static_cast<uint8_t>(packed[type].first_channel + k),
                   k % 2 == 0 ? packed_first(g) : packed_second(g));
        }
        return;
    }
    // One to eight plain 16-bit values: 0x22 gives channels 51 to 53 from offsets 0, 2 and 4.
    if (type >= 0x20 && type <= 0x27) {
        static const uint8_t first[8] = {48, 49, 51, 54, 58, 63, 69, 76};
        for (uint32_t k = 0; k <= static_cast<uint32_t>(type - 0x20); ++k)
            append(s, static_cast<uint8_t>(first[type - 0x20] + k), word(p + 2 * k));
        return;
    }
    switch (type) {
    case 8:
        append(s, 8, packed_first(p));
        append(s, 9, packed_second(p));
        append(s, 10, (p[3] >> 2) & 1);
        append(s, 11, (p[3] >> 3) & 1);
        break;
    case 9:
        append(s, 0, packed_first(p));
        append(s, 1, packed_second(p));
        append(s, 2, packed_first(p + 3));
        append(s, 3, packed_second(p + 3));
        for (int k = 4; k < 8; ++k) append(s, static_cast<uint8_t>(k), (p[6] >> k) & 1);
        break;
    case 0x10: {
        // Humidity is stored and appended before temperature, while derived takes the temperature
        // first.
        const int32_t h = packed_first(p), t = packed_second(p);
        append(s, 85, h);
        append(s, 84, t);
        derived(s, t, h, 86, 87, 88);
        break;
    }
    case 0x11: {
        // Alone, type 0x11 stores a plain 16-bit word with 2010 added. With 0x11 on both channels
        // decode_block reads a shared packed group instead and does not come here.
        int32_t v = (p[0] | p[1] << 8) - 2010;
        append(s, 89, v >= -2010 && v <= -2007 ? kNoValue : v);
        break;
    }
    case 0x12:
        append(s, 91, packed_first(p));
        append(s, 90, packed_second(p));
        break;
    case 0x13: append(s, 94, word(p)); break;
    case 0x14: append(s, 92, word(p)); break;
    case 0x15: append(s, 93, word(p)); break;
    case 0x28: {
        const int32_t t = packed_first(p), h = packed_second(p);
        append(s, 96, t);
        append(s, 95, h);
        append(s, 97, word(p + 3));
        derived(s, t, h, 98, 99, 100);
        break;
    }
    case 0x2C: case 0x2D: case 0x2E: case 0x2F:
        append(s, static_cast<uint8_t>(101 + type - 0x2C), word(p));
        break;
    case 0x90:
        append(s, 85, word(p));
        append(s, 105, word(p + 2));
        break;
    default:
        break;
    }
}

// Bit 7 of the year byte is the in-use mark and has to be masked off: 0x9A is year 26, so 2026.
int64_t block_time(const uint8_t *b) {
    return time_make_local(2000 + (b[0] & 0x7F), b[1], b[2], b[3], b[4], 0);
}

// Records of a block: byte 5 to 124; a larger count stops where they end.
constexpr uint32_t kRecordFirst = 5, kRecordEnd = 125;

// Probe types and interval come from the configuration passed in, as the block itself is not asked
// for them. The count is bytes 126 and 127 when they agree, else byte 125: 12, 13, 12 gives 12.
void decode_block(const uint8_t *b, const tq421a_alarms_t *cfg, log_sink_t *s) {
    uint32_t count = b[126] == b[127] ? b[126] : b[125];
    if (b[125] == 0 && b[126] == 0 && b[127] == 0) return;
    int64_t t = block_time(b);
    const bool shared = cfg->type_a == 0x11 && cfg->type_b == 0x11;
    uint32_t at = kRecordFirst;
    for (uint32_t r = 0; r < count && !s->full; ++r) {
        s->time = static_cast<uint32_t>(t);
        bool unknown = false;
        if (shared) {
            // The last group that fits starts at 122; after 40 groups at is 125 and the loop ends,
            // whatever the count says.
            if (at + 3 > kRecordEnd) break;
            const uint8_t *g = at + b;
            s->probe_a = 1;
            int32_t v = packed_first(g);
            append(s, 89, v);
            s->probe_a = 0;
            v = packed_second(g);
            append(s, 89, v);
            at += 3;
        } else {
            const uint8_t types[2] = {cfg->type_a, cfg->type_b};
            uint32_t need = 0;
            // The whole record is measured before any of it is read, so neither probe's part can
            // run past the record area. A channel of type 0xFF takes no bytes and yields no
            // values.
            for (uint8_t type : types)
                if (type != 0xFF) need += probe_size(type);
            if (at + need > kRecordEnd) break;
            for (int ch = 0; ch < 2; ++ch) {
                const uint8_t type = types[ch];
                if (type == 0xFF) continue;
                const uint32_t size = probe_size(type);
                // Without a size the next record cannot be located, so the block ends here. If
                // channel B is the unknown one, channel A's values of this record stay in the
                // output.
                if (size == 0) {
                    unknown = true;
                    break;
                }
                s->probe_a = ch == 0;
                decode_probe(s, type, b + at);
                at += size;
            }
        }
        t += static_cast<int64_t>(cfg->interval_min) * 60;
        if (unknown) break;
    }
}

// --- commands ---

int cmd_get_version(void *ctx, void *, void *output) {
    auto *c = static_cast<tq421A_comm_t *>(ctx);
    if (output == nullptr) return 0;
    uint8_t answer[TQ421A_ANSWER_MAX];
    TRY(tq421A_query(c, TQ421A_T_VERSION, nullptr, 0, answer, 3, c->timeout_ms));
    memcpy(static_cast<tq421a_status_head_t *>(output)->version, answer, 3);
    return 0;
}

// With an output the memory is read afresh each time and copied out. Without one the call only
// fills the cache, and reads nothing if that is already valid.
int cmd_get_user_data(void *ctx, void *, void *output) {
    auto *c = static_cast<tq421A_comm_t *>(ctx);
    if (output != nullptr || !c->user_memory_valid) {
        TRY(tq421A_memory_read(c, TQ421A_USER_FIRST, TQ421A_USER_LAST, c->user_memory, false));
        c->user_memory_valid = 1;
    }
    if (output != nullptr) {
        auto *o = static_cast<tq421a_byte_list_t *>(output);
        o->length = 256;
        memcpy(o->bytes, c->user_memory, 256);
    }
    return 0;
}

int cmd_set_user_data(void *ctx, void *input, void *) {
    auto *c = static_cast<tq421A_comm_t *>(ctx);
    if (input == nullptr) return ERR_INVALID_PARAMETER;
    TRY(tq421A_memory_write(c, TQ421A_USER_FIRST, 256, static_cast<tq421a_byte_list_t *>(input)->bytes));
    // The cache does not hold the bytes just written, so it is dropped and the next call reads
    // from the device.
    c->user_memory_valid = 0;
    return 0;
}

int cmd_get_time(void *ctx, void *, void *output) {
    auto *c = static_cast<tq421A_comm_t *>(ctx);
    if (output == nullptr) return ERR_INVALID_PARAMETER;
    uint8_t a[TQ421A_ANSWER_MAX];
    TRY(tq421A_query(c, TQ421A_T_CLOCK, nullptr, 0, a, 6, c->timeout_ms));
    // The device counts years from 2000, and its clock is taken as local time. A date that cannot
    // be converted becomes TIME_INVALID, while the command still returns 0.
    const int64_t t = time_make_local(2000 + a[0], a[1], a[2], a[3], a[4], a[5]);
    *static_cast<uint32_t *>(output) = t < 0 ? TIME_INVALID : static_cast<uint32_t>(t);
    return 0;
}

int cmd_set_time(void *ctx, void *input, void *) {
    auto *c = static_cast<tq421A_comm_t *>(ctx);
    if (input == nullptr) return ERR_INVALID_PARAMETER;
    const int64_t t = *static_cast<const uint32_t *>(input);
    TRY(step(c, 0, 1));
    struct tm tm;
    TRY(time_localtime(&tm, &t));
    // tm_year counts from 1900 and tm_mon from 0: July 2026 is 126 and 6 and goes out as 26 and 7.
    const uint8_t d[6] = {static_cast<uint8_t>(tm.tm_year - 100), static_cast<uint8_t>(tm.tm_mon + 1),
                          static_cast<uint8_t>(tm.tm_mday),       static_cast<uint8_t>(tm.tm_hour),
                          static_cast<uint8_t>(tm.tm_min),        static_cast<uint8_t>(tm.tm_sec)};
    TRY(query_ok(c, TQ421A_T_CLOCK_SET, d, 6, c->timeout_ms));
    return step(c, 1, 1);
}

int cmd_set_config(void *ctx, void *input, void *) {
    if (input == nullptr) return ERR_INVALID_PARAMETER;
    return tq421A_config_write(static_cast<tq421A_comm_t *>(ctx),
                               static_cast<const tq421a_alarms_t *>(input));
}

// Puts dew point, enthalpy and mixing ratio into slots 2 to 4, or 3 to 5 for type 0x28, whose slot
// 2 keeps its live value. Types other than the three tested here are left alone.
void derive_now(int32_t *value, uint8_t type) {
    int t_index = 1, h_index = 0, first = 2;
    bool tenth = false;
    if (type == 0x90) tenth = true;
    else if (type == 0x28) first = 3;
    else if (type != 0x10) return;
    const int32_t t = value[t_index], h = value[h_index];
    auto special = [](int32_t v) { return v >= 0x7FFFFFFC && v <= 0x7FFFFFFF; };
    if (special(t) || special(h)) {
        value[first] = value[first + 1] = value[first + 2] = 0x7FFFFFFC;
        return;
    }
    int32_t dew;
    double mixing, enthalpy;
    // Type 0x90 delivers its temperature ten times finer than the calculation takes it: 2310
    // becomes 231.
    humid_dew_point(tenth ? t / 10 : t, h, &dew, &mixing, &enthalpy);
    value[first] = dew;
    value[first + 1] = static_cast<int32_t>(enthalpy * 10 + 0.5);
    value[first + 2] = static_cast<int32_t>(mixing * 100 + 0.5);
}

// Raw -32768 to -32765 map to 0x7FFFFFFC to 0x7FFFFFFF, so the four stay distinct, unlike in the
// log: -32766 becomes 0x7FFFFFFE.
int32_t live_value(const uint8_t *p) {
    const int16_t v = get16(p);
    if (v <= -32765) return 0x7FFFFFFC + (v + 32768);
    return v;
}

// Fills one record from configuration, state and live values in turn. Fields are set as the
// answers arrive, so after an error the output holds what came before it and zeros for the rest.
int cmd_get_status(void *ctx, void *, void *output) {
    auto *c = static_cast<tq421A_comm_t *>(ctx);
    if (output == nullptr) return ERR_INVALID_PARAMETER;
    auto *o = static_cast<tq421a_config_t *>(output);
    memset(o, 0, sizeof *o);
    TRY(step(c, 0, 3));
    tq421a_alarms_t cfg;
    TRY(tq421A_config_read(c, &cfg));
    o->serial = cfg.serial;
    memcpy(o->flags, cfg.flags, sizeof o->flags);
    o->interval_min = cfg.interval_min;
    o->type_a = cfg.type_a;
    o->type_b = cfg.type_b;
    memcpy(o->alarm_low_a, cfg.alarm_low_a, sizeof o->alarm_low_a);
    memcpy(o->alarm_high_a, cfg.alarm_high_a, sizeof o->alarm_high_a);
    memcpy(o->alarm_low_b, cfg.alarm_low_b, sizeof o->alarm_low_b);
    memcpy(o->alarm_high_b, cfg.alarm_high_b, sizeof o->alarm_high_b);
    memcpy(o->alarm_flag_a, cfg.alarm_flag_a, sizeof o->alarm_flag_a);
    memcpy(o->alarm_flag_b, cfg.alarm_flag_b, sizeof o->alarm_flag_b);
    TRY(step(c, 1, 3));
    uint8_t a[TQ421A_ANSWER_MAX];
    TRY(tq421A_query(c, TQ421A_T_STATE, nullptr, 0, a, 8, c->timeout_ms));
    // Three bits of byte 0 come first, then the eight of byte 2, which makes state[5] the bit
    // cmd_memory_progress tests as 0x04.
    for (int k = 0; k < 3; ++k) o->state[k] = (a[0] >> k) & 1;
    for (int k = 0; k < 8; ++k) o->state[3 + k] = (a[2] >> k) & 1;
    o->log_address = static_cast<uint16_t>(a[3] | a[4] << 8);
    o->state_byte5 = a[5];
    TRY(step(c, 2, 3));
    TRY(tq421A_query(c, TQ421A_T_VALUES, nullptr, 0, a, 36, c->timeout_ms));
    for (int k = 0; k < 8; ++k) {
        o->value_a[k] = live_value(a + 2 * k);
        o->value_b[k] = live_value(a + 16 + 2 * k);
    }
    o->word1 = static_cast<uint16_t>(a[32] | a[33] << 8);
    o->word2 = static_cast<uint16_t>(a[34] | a[35] << 8);
    // Has to follow both the types and the live values, as it reads the one and overwrites part of
    // the other.
    derive_now(o->value_a, o->type_a);
    derive_now(o->value_b, o->type_b);
    return step(c, 3, 3);
}

int cmd_get_log(void *ctx, void *, void *output) {
    auto *c = static_cast<tq421A_comm_t *>(ctx);
    if (output == nullptr) return ERR_INVALID_PARAMETER;
    auto *o = static_cast<tq421a_log_records_t *>(output);
    if (o->records == nullptr) return ERR_INVALID_PARAMETER;
    tq421a_alarms_t cfg;
    TRY(tq421A_config_read(c, &cfg));
    // 65536 - 384 = 65152 bytes, exactly 509 blocks of 128.
    const size_t size = 0x10000 - TQ421A_LOG_FIRST;
    // The trailing () zeroes the buffer, so whatever the read does not fill has bit 7 clear and
    // counts as unused blocks.
    std::unique_ptr<uint8_t[]> memory(new (std::nothrow) uint8_t[size]());
    if (!memory) return ERR_NOT_ENOUGH_MEMORY;
    TRY(tq421A_memory_read(c, TQ421A_LOG_FIRST, 0xFFFF, memory.get(), true));
    return tq421A_log_decode(memory.get(), size, &cfg, o);
}

// The stop goes first, and if it is refused the clear is not sent. The clear waits with a timeout
// of its own.
int cmd_clear_memory(void *ctx, void *, void *) {
    auto *c = static_cast<tq421A_comm_t *>(ctx);
    TRY(step(c, 0, 2));
    TRY(query_ok(c, TQ421A_T_STOP, nullptr, 0, c->timeout_ms));
    TRY(step(c, 1, 2));
    TRY(query_ok(c, TQ421A_T_CLEAR, nullptr, 0, c->mem_clear_timeout_ms));
    return step(c, 2, 2);
}

// Changes only interval and flags in the configuration read back, so serial number, probe types
// and thresholds stay. If the start itself fails, the device already has the new interval and
// flags.
int cmd_start_mission(void *ctx, void *input, void *) {
    auto *c = static_cast<tq421A_comm_t *>(ctx);
    if (input == nullptr) return ERR_INVALID_PARAMETER;
    const auto *in = static_cast<const tq421a_mission_start_t *>(input);
    TRY(step(c, 0, 3));
    tq421a_alarms_t cfg;
    TRY(tq421A_config_read(c, &cfg));
    TRY(step(c, 1, 3));
    cfg.interval_min = in->interval_min;
    // Flag k of the request goes to bit bits[k]; bits 1 and 4 keep what the device had. Flags 1,
    // 0, 1, 0, 0, 1 set bits 0, 3 and 7.
    static const int bits[6] = {0, 2, 3, 5, 6, 7};
    for (int k = 0; k < 6; ++k) cfg.flags[bits[k]] = in->flags[k] != 0;
    TRY(tq421A_config_write(c, &cfg));
    TRY(step(c, 2, 3));
    TRY(query_ok(c, TQ421A_T_START, nullptr, 0, c->mem_clear_timeout_ms));
    return step(c, 3, 3);
}

int cmd_stop_mission(void *ctx, void *, void *) {
    auto *c = static_cast<tq421A_comm_t *>(ctx);
    TRY(step(c, 1, 2));
    TRY(query_ok(c, TQ421A_T_STOP, nullptr, 0, c->mem_clear_timeout_ms));
    return step(c, 2, 2);
}

// Estimates how full the log is from the current block's address and the record count in the state
// answer. The block after it decides about full: past the end or already in use means 100.
int cmd_memory_progress(void *ctx, void *, void *output) {
    auto *c = static_cast<tq421A_comm_t *>(ctx);
    if (output == nullptr) return ERR_INVALID_PARAMETER;
    auto *percent = static_cast<uint16_t *>(output);
    uint8_t a[TQ421A_ANSWER_MAX];
    TRY(tq421A_query(c, TQ421A_T_STATE, nullptr, 0, a, 8, c->timeout_ms));
    if (a[2] & 0x04) {
        *percent = 0;
        return 0;
    }
    const uint32_t address = a[3] | a[4] << 8;
    const uint32_t next = address + 128;
    if (next < 384 || next >= 65535) {
        *percent = 100;
        return 0;
    }
    uint8_t byte = 0;
    TRY(tq421A_memory_read(c, next, next, &byte, true));
    // next is 384 when the address is 256, one block before the log begins; a used block 0 then
    // does not mean a full memory.
    if ((byte & 0x80) && next != 384) {
        *percent = 100;
        return 0;
    }
    // Address 13184 with 3 records is 1280030 / 65151, about 19.65, and the added 0.5 rounds it to
    // 20. The lowest address that gets here, 256, gives about 0.3 and so 0, not a negative number
    // cast to unsigned.
    const float value =
        static_cast<float>((static_cast<int32_t>(address) - 384) * 100 + a[5] * 10) / 65151.0f + 0.5f;
    *percent = static_cast<uint16_t>(value);
    return 0;
}

// Input and output are untyped, so the type a handler casts to is what the caller must pass for
// that command.
const proto_command_t kCommands[] = {
    {TQ421A_CMD_GET_VERSION, "call: get version", cmd_get_version},
    {TQ421A_CMD_SET_USER_DATA, "call: set user data", cmd_set_user_data},
    {TQ421A_CMD_GET_USER_DATA, "call: get user data", cmd_get_user_data},
    {TQ421A_CMD_GET_TIME, "call: get time", cmd_get_time},
    {TQ421A_CMD_SET_TIME, "call: set time", cmd_set_time},
    {TQ421A_CMD_SET_CONFIG, "call: set config", cmd_set_config},
    {TQ421A_CMD_GET_STATUS, "call: get status", cmd_get_status},
    {TQ421A_CMD_GET_LOG, "call: get log data", cmd_get_log},
    {TQ421A_CMD_CLEAR_MEMORY, "call: clear memory", cmd_clear_memory},
    {TQ421A_CMD_START_MISSION, "call: start mission", cmd_start_mission},
    {TQ421A_CMD_STOP_MISSION, "call: stop mission", cmd_stop_mission},
    {TQ421A_CMD_MEMORY_PROGRESS, "call: get memory progress", cmd_memory_progress},
};

}  // namespace

// The low thresholds lie at 7 for A and 23 for B, the high ones at 39 and 55, 16 bytes each. The
// types must be decoded before the channels, as they choose how the slots are read.
void tq421A_config_decode(const uint8_t image[128], tq421a_alarms_t *o) {
    memset(o, 0, sizeof *o);
    o->serial = static_cast<uint16_t>(image[0] | image[1] << 8);
    for (int k = 0; k < 8; ++k) o->flags[k] = (image[2] >> k) & 1;
    o->interval_min = image[4];
    o->type_a = image[5];
    o->type_b = image[6];
    decode_channel(image, o->type_a, 7, 39, o->alarm_low_a, o->alarm_high_a, o->alarm_flag_a);
    decode_channel(image, o->type_b, 23, 55, o->alarm_low_b, o->alarm_high_b, o->alarm_flag_b);
}

// Clearing first matters twice: flags are only ORed in, and encode_channel skips slots. Bytes
// without a field, such as 3 and those from 71 on, go out as zero.
void tq421A_config_encode(const tq421a_alarms_t *in, uint8_t image[128]) {
    memset(image, 0, 128);
    image[0] = static_cast<uint8_t>(in->serial & 0xFF);
    image[1] = static_cast<uint8_t>(in->serial >> 8);
    for (int k = 0; k < 8; ++k)
        if (in->flags[k]) image[2] = static_cast<uint8_t>(image[2] | 1 << k);
    image[4] = in->interval_min;
    image[5] = in->type_a;
    image[6] = in->type_b;
    encode_channel(image, in->type_a, 7, 39, in->alarm_low_a, in->alarm_high_a, in->alarm_flag_a);
    encode_channel(image, in->type_b, 23, 55, in->alarm_low_b, in->alarm_high_b, in->alarm_flag_b);
}

int tq421A_config_read(tq421A_comm_t *c, tq421a_alarms_t *out) {
    uint8_t image[128];
    TRY(tq421A_memory_read(c, 0, 127, image, false));
    // Reached only once the whole image is read, so on an error out stays as it was.
    tq421A_config_decode(image, out);
    return 0;
}

int tq421A_config_write(tq421A_comm_t *c, const tq421a_alarms_t *in) {
    uint8_t image[128];
    tq421A_config_encode(in, image);
    return tq421A_memory_write(c, 0, 127, image);
}

// Treats the blocks as a ring: one pass finds the earliest header time, a second decodes once
// around from there. The order of the output is that of the ring, not a sort by time.
int tq421A_log_decode(const uint8_t *memory, size_t size, const tq421a_alarms_t *cfg,
                      tq421a_log_records_t *out) {
    const size_t max_blocks = TQ421A_LOG_BLOCKS;
    // A trailing part of less than 128 bytes is dropped, so each block lies wholly inside the
    // memory.
    const uint32_t blocks = static_cast<uint32_t>(size / 128 < max_blocks ? size / 128 : max_blocks);
    out->count = 0;
    out->interval_min = cfg->interval_min;
    out->type_a = cfg->type_a;
    out->type_b = cfg->type_b;
    for (int k = 0; k < 8; ++k) {
        out->channels[k] = {cfg->alarm_low_a[k], cfg->alarm_high_a[k], cfg->alarm_flag_a[k]};
        out->channels[8 + k] = {cfg->alarm_low_b[k], cfg->alarm_high_b[k], cfg->alarm_flag_b[k]};
    }
    // A block is in use when bit 7 of its first byte is set; one whose
    // header is no valid date cannot be placed in time and is left out.
    auto in_use = [&](uint32_t i) {
        const uint8_t *b = memory + 128 * i;
        return (b[0] & 0x80) && block_time(b) >= 0;
    };
    uint32_t oldest = 0;
    int64_t oldest_time = -1;
    for (uint32_t i = 0; i < blocks; ++i) {
        if (!in_use(i)) continue;
        const int64_t t = block_time(memory + 128 * i);
        if (oldest_time < 0 || t < oldest_time) {
            oldest = i;
            oldest_time = t;
        }
    }
    // A log with no block in use is empty, not an error. Zero blocks end here too, before the
    // modulo below could divide by zero.
    if (oldest_time < 0) return 0;
    log_sink_t sink = {out, 0, 1, false};
    for (uint32_t n = 0; n < blocks && !sink.full; ++n) {
        // With 509 blocks and the oldest at 507 the walk goes 507, 508, 0, 1 and on to 506.
        const uint32_t i = (oldest + n) % blocks;
        if (in_use(i)) decode_block(memory + 128 * i, cfg, &sink);
    }
    // Every block holds at most as many values as the answer has room for;
    // more would mean a device that breaks its own layout.
    return sink.full ? ERR_INVALID_DATA : 0;
}

int tq421A_comm_call(void *context, qvxs_comm_request_t *request) {
    auto *c = static_cast<tq421A_comm_t *>(context);
    // step takes the callback from c, so it is set before the dispatch. Calls on the same c must
    // not overlap, or one would report to the other's callback.
    c->progress = request->progress;
    c->progress_context = request->progress_context;
    comm_trace_t trace = tq421A_trace_of(c);
    return proto_dispatch(kCommands, sizeof kCommands / sizeof kCommands[0], &trace,
                          request->command, c, request->input, request->output);
}
