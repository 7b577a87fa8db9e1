// TQ224 command set: version, user text, clock, configuration, status,
// serial number, log read-out and the mission commands.
#include <cstdlib>
#include <cstring>

#include "common/err.h"
#include "common/sys.h"
#include "common/time_calendar.h"
#include "server/drivers/tq224/tq224_comm.h"

// Turns numbered requests into exchanges with the logger, and its raw bytes into records.
// tq224_comm_call picks a handler from kCommands and passes it the link state; the handler works
// through the link layer and leaves with the first non-zero code through TRY, so a progress call
// can end it too. Settings, alarms, descriptions and mission start share one non-volatile block,
// which is read, patched and written back whole. The log is decoded from a memory image, with the
// configuration read just before it as the key to its layout. Handlers outside the anonymous
// namespace also serve the TQ414 and look at c->model where the two differ.
#define TRY(expr)                \
    do {                         \
        int rc_ = (expr);        \
        if (rc_ != 0) return rc_; \
    } while (0)

namespace {

// Low byte first: 0xEC, 0x04 gives 0x04EC = 1260.
uint16_t u16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
int16_t s16(const uint8_t *p) { return static_cast<int16_t>(u16(p)); }
// Negative values go out in two's complement, which s16 reads back: -5 is stored as 0xFB, 0xFF.
void put16(uint8_t *p, int32_t v) {
    p[0] = static_cast<uint8_t>(v & 0xFF);
    p[1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}
uint8_t bit(uint8_t b, int i) { return static_cast<uint8_t>((b >> i) & 1); }

// A run of set flags from the first: 0, 1, 3, 7 or 15.
uint8_t run_bits(const uint8_t *flags) {
    uint8_t v = 0;
    // Stops at the first clear flag, so {1, 1, 0, 1} gives 3 and the fourth channel is dropped.
    // tq224_decode_log counts channels the same way, as a run from the first.
    for (int i = 0; i < 4 && flags[i]; ++i) v = static_cast<uint8_t>(v | 1 << i);
    return v;
}

void text_from_mazovia(char *out, const uint8_t *in, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) out[i] = static_cast<char>(tq224_mazovia_to_1250(in[i]));
    // The terminator is written after the n characters, so out needs n + 1 bytes.
    out[n] = 0;
}

void text_to_mazovia(uint8_t *out, const char *in, uint32_t n) {
    bool ended = false;
    for (uint32_t i = 0; i < n; ++i) {
        // Once the terminator is met, in is not read again and the rest of the field is filled
        // with the conversion of 0. A text of exactly n characters is stored without a terminator.
        uint8_t b = ended ? 0 : static_cast<uint8_t>(in[i]);
        if (b == 0) ended = true;
        out[i] = tq224_1250_to_mazovia(b);
    }
}

tq224_comm_t *ctx(void *p) { return static_cast<tq224_comm_t *>(p); }

int read_block(tq224_comm_t *c, uint8_t *block) {
    // The last address is inclusive: 0 to 129 are the 130 bytes of the configuration block. Byte k
    // of it is the setting that tq224_comm_read_config finds in working memory at 1152 + k.
    return tq224_comm_read_eeprom(c, 0, TQ224_CONFIG_SIZE - 1, block, false);
}

int write_block(tq224_comm_t *c, const uint8_t *block) {
    return tq224_comm_write_eeprom(c, 0, TQ224_CONFIG_SIZE, block);
}

bool newer_firmware(const tq224_comm_t *c) {
    // Major, minor and build become one number, so 1.0.7 is 10007 and 1.0.8 is the first that
    // counts as newer. It relies on c->version, which tq224_comm_get_version fills once it has
    // accepted the logger.
    return c->version[2] * 10000 + c->version[1] * 100 + c->version[0] > 10007;
}

int cmd_set_settings(void *p, void *input, void *) {
    auto *c = ctx(p);
    if (input == nullptr) return ERR_INVALID_PARAMETER;
    const auto *s = static_cast<const tq224_settings_t *>(input);
    uint8_t block[TQ224_QUERY_BUFFER] = {};
    // The block also holds the interval, the alarm limits and the descriptions. Reading it first
    // keeps them, since write_block sends the full 130 bytes back.
    TRY(read_block(c, block));
    block[1] = s->measure_period;
    // Bit 0 overwrite, bit 1 buzzer, bit 2 start_sync, bit 3 keyboard_lock: with the buzzer alone
    // off this is 1 + 4 + 8 = 13. The masks keep a flag byte above 1 from spilling into its
    // neighbours.
    block[6] = static_cast<uint8_t>((s->overwrite & 1) | (s->buzzer & 1) << 1 |
                                    (s->start_sync & 1) << 2 | (s->keyboard_lock & 1) << 3);
    uint8_t report = 0;
    for (int i = 0; i < 6; ++i) report = static_cast<uint8_t>(report | (s->report[i] & 1) << i);
    block[2] = report;
    // Temperature channels take the low four bits and inputs the high four. Two temperatures and
    // one input give 3 | 1 << 4 = 0x13. A channel behind a gap is left out, see run_bits.
    block[3] = static_cast<uint8_t>(run_bits(s->channels.temp_measured) |
                                    run_bits(s->channels.input_measured) << 4);
    uint8_t level = 0;
    // Unlike the measured flags, the levels are independent of one another, so a gap is kept: {1,
    // 0, 1, 0} gives 5.
    for (int i = 0; i < 4; ++i) level = static_cast<uint8_t>(level | (s->channels.input_level[i] & 1) << i);
    block[4] = level;
    return write_block(c, block);
}

int cmd_set_alarms(void *p, void *input, void *) {
    auto *c = ctx(p);
    if (input == nullptr) return ERR_INVALID_PARAMETER;
    const auto *a = static_cast<const tq224_alarms_t *>(input);
    uint8_t block[TQ224_QUERY_BUFFER] = {};
    TRY(read_block(c, block));
    uint8_t flags = 0;
    for (int i = 0; i < 4; ++i) {
        flags = static_cast<uint8_t>(flags | (a->temp_alarm[i] & 1) << i | (a->input_alarm[i] & 1) << (4 + i));
        // Limits lie in pairs of four bytes per channel, lower then upper: channel 0 at 10 and 12,
        // channel 3 at 22 and 24. The flags of both alarm kinds share byte 5, temperatures in the
        // low half.
        put16(block + 10 + 4 * i, a->lower[i]);
        put16(block + 12 + 4 * i, a->upper[i]);
    }
    block[5] = flags;
    return write_block(c, block);
}

int cmd_set_desc(void *p, void *input, void *) {
    auto *c = ctx(p);
    if (input == nullptr) return ERR_INVALID_PARAMETER;
    const auto *d = static_cast<const tq224_desc_t *>(input);
    uint8_t block[TQ224_QUERY_BUFFER] = {};
    TRY(read_block(c, block));
    for (int i = 0; i < 4; ++i) {
        // Four tables follow each other without gaps: 34 to 65, 66 to 97, 98 to 113 and 114 to
        // 129. The last one ends on the final byte of the block, so no field can be widened
        // without moving the rest.
        text_to_mazovia(block + 34 + 8 * i, d->temp[i], 8);
        text_to_mazovia(block + 66 + 8 * i, d->input[i], 8);
        text_to_mazovia(block + 98 + 4 * i, d->active[i], 4);
        text_to_mazovia(block + 114 + 4 * i, d->inactive[i], 4);
    }
    return write_block(c, block);
}

int cmd_get_status(void *p, void *, void *output) {
    auto *c = ctx(p);
    if (output == nullptr) return ERR_INVALID_PARAMETER;
    auto *body = static_cast<tq224_status_body_t *>(output);
    TRY(tq224_comm_progress(c, 0, 3));
    uint8_t buf[TQ224_QUERY_BUFFER] = {};
    // Two bytes are read and the second, buf[1], is address 847.
    TRY(tq224_comm_read_ram(c, 846, 847, buf));
    for (int i = 0; i < 4; ++i) body->flags_847[i] = bit(buf[1], i);
    TRY(tq224_comm_progress(c, 1, 3));
    TRY(tq224_comm_read_config(c, &body->config));
    TRY(tq224_comm_progress(c, 2, 3));
    uint8_t block[TQ224_QUERY_BUFFER] = {};
    // The descriptions come from the non-volatile block, because the working memory ranges that
    // tq224_comm_read_config reads end before them. body->serial is not set here; the poll fills
    // it from the separate serial number command.
    TRY(read_block(c, block));
    for (int i = 0; i < 4; ++i) {
        text_from_mazovia(body->desc.temp[i], block + 34 + 8 * i, 8);
        text_from_mazovia(body->desc.input[i], block + 66 + 8 * i, 8);
        text_from_mazovia(body->desc.active[i], block + 98 + 4 * i, 4);
        text_from_mazovia(body->desc.inactive[i], block + 114 + 4 * i, 4);
    }
    return tq224_comm_progress(c, 3, 3);
}


int cmd_get_log(void *p, void *, void *output) {
    auto *c = ctx(p);
    if (output == nullptr) return ERR_INVALID_PARAMETER;
    tq224_config_t config;
    memset(&config, 0, sizeof config);
    // The log blocks don't say which channels they hold or how far apart the samples are. Both
    // come from the configuration, so it has to be read before decoding.
    TRY(tq224_comm_read_config(c, &config));
    // The decoder runs only after the whole memory has been read, so output stays untouched when
    // the read fails.
    return tq224_comm_read_log(c, [&](const uint8_t *memory) {
        tq224_decode_log(memory, &config, newer_firmware(c), static_cast<tq224_log_t *>(output));
    });
}

int cmd_clear_memory(void *p, void *, void *) {
    auto *c = ctx(p);
    // The lambda answers whether a mission runs, from bit 1 of address 948; if so, the mission is
    // stopped before the clear. The last argument is false because this model takes no pause after
    // a write.
    return tq224_comm_clear_memory(
        c,
        [c](bool *running) {
            tq224_config_t config;
            memset(&config, 0, sizeof config);
            TRY(tq224_comm_read_config(c, &config));
            *running = config.state_948[1] != 0;
            return 0;
        },
        false);
}

int cmd_set_start(void *p, void *input, void *) {
    auto *c = ctx(p);
    if (input == nullptr) return ERR_INVALID_PARAMETER;
    const auto *s = static_cast<const tq224_mission_start_t *>(input);
    TRY(tq224_comm_progress(c, 0, 4));
    uint8_t block[TQ224_QUERY_BUFFER] = {};
    TRY(read_block(c, block));
    TRY(tq224_comm_progress(c, 1, 4));
    // The interval lives in byte 0, which cmd_set_settings leaves alone; starting a mission is
    // what sets it.
    block[0] = s->interval;
    block[6] = static_cast<uint8_t>((s->overwrite & 1) | (s->buzzer & 1) << 1 | (s->start_sync & 1) << 2);
    TRY(write_block(c, block));
    TRY(tq224_comm_progress(c, 2, 4));
    // The start command comes after the block has been written, so the mission runs with the new
    // interval. Write mode is requested directly before it, as it is before stop and clear.
    TRY(tq224_comm_set_write_mode(c));
    TRY(tq224_comm_progress(c, 3, 4));
    uint8_t buf[TQ224_QUERY_BUFFER] = {};
    TRY(tq224_comm_query(c, TQ224_T_START, buf, 0, 0, c->long_timeout_ms));
    return tq224_comm_progress(c, 4, 4);
}


// The cmd_ handlers are for the TQ224 only, while the tq224_comm_ ones are shared with the TQ414.
// Three entries carry the same text, so a trace doesn't tell settings, alarms and descriptions
// apart by it.
const proto_command_t kCommands[] = {
    {TQ224_CMD_GET_VERSION, "call: get version", tq224_comm_get_version},
    {TQ224_CMD_SET_USER_DATA, "call: set user data", tq224_comm_set_user_data},
    {TQ224_CMD_GET_USER_DATA, "call: get user data", tq224_comm_get_user_data},
    {TQ224_CMD_SET_TIME, "call: set time", tq224_comm_set_time},
    {TQ224_CMD_SET_SETTINGS, "call: set config", cmd_set_settings},
    {TQ224_CMD_SET_ALARMS, "call: set config", cmd_set_alarms},
    {TQ224_CMD_SET_DESC, "call: set config", cmd_set_desc},
    {TQ224_CMD_GET_STATUS, "call: get status", cmd_get_status},
    {TQ224_CMD_GET_SN, "call: get sn", tq224_comm_get_sn},
    {TQ224_CMD_GET_LOG, "call: get log data", cmd_get_log},
    {TQ224_CMD_CLEAR_MEMORY, "call: clear memory", cmd_clear_memory},
    {TQ224_CMD_SET_START, "call: set start", cmd_set_start},
    {TQ224_CMD_STOP_MISSION, "call: stop mission", tq224_comm_stop_mission},
};

}  // namespace

// Steps the TQ414 shares.

int tq224_comm_get_version(void *context, void *input, void *output) {
    auto *c = ctx(context);
    // Without a place for the answer nothing is sent, and the call still succeeds.
    if (output == nullptr) return 0;
    const bool m414 = c->model == TQ224_MODEL_414;
    uint8_t buf[TQ224_QUERY_BUFFER] = {};
    TRY(tq224_comm_query(c, TQ224_T_VERSION, buf, 0, 6, c->timeout_ms));
    const uint8_t head[3] = {static_cast<uint8_t>(m414 ? 0x07 : 0x05),
                             static_cast<uint8_t>(m414 ? 0x02 : 0x03),
                             static_cast<uint8_t>(m414 ? 0x06 : 0x00)};
    // The first three answer bytes must be the head expected for c->model; build, minor and major
    // follow. A different head means the answer can't be taken for this model.
    if (memcmp(buf, head, 3) != 0) return ERR_INVALID_DATA;
    // Copied before the version check, so the caller also gets the version of a logger refused
    // with ERR_FIRMWARE_VERSION.
    memcpy(output, buf + 3, 3);
    const int32_t version = buf[5] * 10000 + buf[4] * 100 + buf[3];
    const uint8_t accept = input != nullptr ? *static_cast<const uint8_t *>(input) : 0;
    // The newest version taken without the accept flag is 2.0.1 for the TQ224 and 1.0.1 for the
    // TQ414. A TQ224 with 2.0.2 gives 20002 and is refused unless input points to a non-zero byte;
    // a null input counts as zero.
    if (version > (m414 ? 10001 : 20001) && accept == 0) return ERR_FIRMWARE_VERSION;
    // Kept for newer_firmware, which chooses the temperature offset of the TQ224 log.
    if (!m414) memcpy(c->version, buf + 3, 3);
    c->version_known = 1;
    return 0;
}

int tq224_comm_get_user_data(void *context, void *, void *output) {
    auto *c = ctx(context);
    // A null output only asks for the cache in c->text to be filled. A caller with an output gets
    // a fresh read, cached or not.
    if (output == nullptr && c->text_cached) return 0;
    uint8_t text[TQ224_QUERY_BUFFER] = {};
    TRY(tq224_comm_read_eeprom(c, TQ224_NV_TEXT, TQ224_NV_LOG - 1, text, false));
    tq224_comm_text_from_device(text);
    c->text_length = TQ224_TEXT_MAX;
    memcpy(c->text, text, TQ224_TEXT_MAX);
    if (output != nullptr) {
        auto *out = static_cast<tq224_byte_list_t *>(output);
        out->count = TQ224_TEXT_MAX;
        memcpy(out->bytes, text, TQ224_TEXT_MAX);
    }
    // Set last, so that a failed read can't mark the cache as filled.
    c->text_cached = 1;
    return 0;
}

int tq224_comm_set_user_data(void *context, void *input, void *) {
    auto *c = ctx(context);
    if (input == nullptr) return ERR_INVALID_PARAMETER;
    uint8_t text[TQ224_TEXT_MAX];
    // The conversion works in place, so it is done on a copy and the caller's list stays as it
    // was. The list's count is not used: the full text area is written each time.
    memcpy(text, static_cast<const tq224_byte_list_t *>(input)->bytes, TQ224_TEXT_MAX);
    tq224_comm_text_to_device(text);
    TRY(tq224_comm_write_eeprom(c, TQ224_NV_TEXT, TQ224_TEXT_MAX, text));
    // The cached text is now out of date; the next call of tq224_comm_get_user_data reads the
    // logger again.
    c->text_cached = 0;
    return 0;
}

int tq224_comm_set_time(void *context, void *input, void *) {
    auto *c = ctx(context);
    if (input == nullptr) return ERR_INVALID_PARAMETER;
    int64_t t = *static_cast<const uint32_t *>(input);
    struct tm tm;
    TRY(time_localtime(&tm, &t));
    // tm_year counts from 1900 and the logger's year byte from 2000, so only 2000 (100) to 2255
    // (355) fit the byte. Checked before anything is sent.
    if (tm.tm_year < 100 || tm.tm_year > 355) return ERR_INVALID_PARAMETER;
    TRY(tq224_comm_progress(c, 0, 1));
    const uint8_t clock[6] = {static_cast<uint8_t>(tm.tm_sec), static_cast<uint8_t>(tm.tm_min),
                              static_cast<uint8_t>(tm.tm_hour), static_cast<uint8_t>(tm.tm_mday),
                              static_cast<uint8_t>(tm.tm_mon + 1),
                              static_cast<uint8_t>(tm.tm_year - 100)};
    // Six bytes from address 1030, second first and year last, in local time. tq224_clock_of reads
    // them back in the same order, with the month counted from 1.
    TRY(tq224_comm_write_ram(c, 1030, 6, clock));
    return tq224_comm_progress(c, 1, 1);
}

int tq224_comm_get_sn(void *context, void *, void *output) {
    auto *c = ctx(context);
    if (output == nullptr) return ERR_INVALID_PARAMETER;
    uint8_t buf[TQ224_QUERY_BUFFER] = {};
    // The two bytes are returned signed: serial number 40000 comes out as -25536, and the poll
    // casts it back to unsigned.
    TRY(tq224_comm_read_ram(c, 4096, 4097, buf));
    *static_cast<int16_t *>(output) = s16(buf);
    return 0;
}

int tq224_comm_stop_mission(void *context, void *, void *) {
    auto *c = ctx(context);
    TRY(tq224_comm_progress(c, 1, 2));
    TRY(tq224_comm_set_write_mode(c));
    uint8_t buf[TQ224_QUERY_BUFFER] = {};
    TRY(tq224_comm_query(c, TQ224_T_STOP, buf, 0, 0, c->long_timeout_ms));
    // The TQ414 gets its after-write delay before progress reports the end, so the next command
    // doesn't follow too soon.
    if (c->model == TQ224_MODEL_414) proto_pause(c->port, static_cast<uint32_t>(c->after_write_delay_ms));
    return tq224_comm_progress(c, 2, 2);
}

uint32_t tq224_clock_of(const uint8_t *p) {
    // second, minute, hour, day, month, year - 2000
    int64_t t = time_make_local(2000 + p[5], p[4], p[3], p[2], p[1], p[0]);
    // A time that doesn't fit 32 unsigned bits, or a failed conversion that gives a negative
    // value, becomes 0.
    return t < 0 || t > 0xFFFFFFFFll ? 0 : static_cast<uint32_t>(t);
}

int tq224_comm_read_config(tq224_comm_t *c, tq224_config_t *out) {
    uint8_t b[TQ224_QUERY_BUFFER] = {};
    TRY(tq224_comm_read_ram(c, 880, 954, b));
    // The view lets the code below use the logger's own addresses: m[930] is b[50]. It points into
    // b, so the values must be taken out before the next read reuses the buffer, and base has to
    // change with each range.
    tq224_ram_view_t m = {b, 880};
    for (int i = 0; i < 4; ++i) out->measured[i] = s16(m + 904 + 2 * i);
    for (int i = 0; i < 4; ++i) out->flags_930[i] = bit(m[930], 4 + i);
    for (int i = 0; i < 3; ++i) {
        out->values_912[i] = u16(m + 912 + 2 * i);
        out->values_918[i] = s16(m + 918 + 2 * i);
        out->values_924[i] = u16(m + 924 + 2 * i);
    }
    // The four flags are not adjacent in the byte, so their bit positions are listed.
    const int bits936[4] = {0, 1, 4, 5};
    for (int i = 0; i < 4; ++i) out->flags_936[i] = bit(m[936], bits936[i]);
    for (int i = 0; i < 6; ++i) out->state_948[i] = bit(m[948], i);
    for (int i = 0; i < 4; ++i) out->flags_950[i] = bit(m[950], 1 + i);
    for (int i = 0; i < 4; ++i) out->flags_951[i] = bit(m[951], 1 + i);
    out->flags_951[4] = bit(m[951], 7);
    out->flag_952 = bit(m[952], 0);
    for (int i = 0; i < 8; ++i) out->flags_954[i] = bit(m[954], i);

    memset(b, 0, sizeof b);
    TRY(tq224_comm_read_ram(c, 1024, 1040, b));
    m = {b, 1024};
    out->clock = tq224_clock_of(m + 1030);
    out->log_address = u16(m + 1038);
    out->block_samples = m[1040];

    memset(b, 0, sizeof b);
    // Here the non-volatile block is seen in working memory, at 1152 plus the offset used by the
    // cmd_set_ handlers. The range ends at 1177, the high byte of the fourth upper limit.
    TRY(tq224_comm_read_ram(c, 1152, 1177, b));
    m = {b, 1152};
    out->interval = m[1152];
    out->measure_period = m[1153];
    for (int i = 0; i < 6; ++i) out->report[i] = bit(m[1154], i);
    for (int i = 0; i < 4; ++i) {
        out->channels.temp_measured[i] = bit(m[1155], i);
        out->channels.input_measured[i] = bit(m[1155], 4 + i);
        out->channels.input_level[i] = bit(m[1156], i);
        out->alarms.temp_alarm[i] = bit(m[1157], i);
        out->alarms.input_alarm[i] = bit(m[1157], 4 + i);
        out->alarms.lower[i] = s16(m + 1162 + 4 * i);
        out->alarms.upper[i] = s16(m + 1164 + 4 * i);
    }
    out->overwrite = bit(m[1158], 0);
    out->buzzer = bit(m[1158], 1);
    out->start_sync = bit(m[1158], 2);
    out->keyboard_lock = bit(m[1158], 3);

    // An address below 512 lies before the log area; the subtraction in the other branch would go
    // negative.
    if (out->state_948[0] || out->log_address < TQ224_NV_LOG) {
        out->memory_fill = 0;
    } else {
        int32_t bits = 0;
        // A temperature takes 12 bits and an input 8, so two temperatures and one input make 32
        // bits, or 4 bytes per sample.
        for (int i = 0; i < 4; ++i) bits += 12 * out->channels.temp_measured[i] + 8 * out->channels.input_measured[i];
        const int64_t sample_bytes = bits / 8;
        // Parts per thousand, rounded down, of the log area up to 65535, including samples of the
        // block in progress. At address 33024 with 10 samples of 4 bytes: (32512 + 40) * 1000 /
        // 65023 = 500.
        const int64_t fill = ((out->log_address - 512) + sample_bytes * out->block_samples) * 1000 / 65023;
        // A log that has begun but rounds down to 0 is shown as 1, so that 0 keeps meaning empty.
        out->memory_fill = static_cast<uint16_t>(fill == 0 ? 1 : fill);
    }
    return 0;
}

uint32_t tq224_block_samples(const uint8_t *block) {
    // The count is stored in both 126 and 127. If these disagree, byte 125 is taken instead.
    return block[126] == block[127] ? block[126] : block[125];
}

uint32_t tq224_oldest_block(const uint8_t *memory) {
    uint32_t oldest = 0;
    int64_t best = -1;
    for (uint32_t k = 0; k < TQ224_LOG_BYTES / 128; ++k) {
        const uint8_t *h = memory + 128 * k;
        // Bit 7 of the year byte marks a block in use; others have no valid time to compare.
        if (!(h[0] & 0x80)) continue;
        // year, month, day, hour, minute as one ordered key
        const int64_t key = ((((h[0] & 0x7Fll) * 16 + (h[1] & 0x0F)) * 32 + h[2]) * 32 + h[3]) * 64 + h[4];
        // The comparison is strict, so of blocks begun in the same minute the one at the lowest
        // address wins. With no block in use the result stays 0.
        if (best < 0 || key < best) {
            best = key;
            oldest = k;
        }
    }
    return oldest;
}

uint32_t tq224_block_time(const uint8_t *h) {
    // Bit 7 of the first two bytes is not part of the date and is masked off. The header has no
    // seconds, so a block starts on the full minute.
    int64_t t = time_make_local(2000 + (h[0] & 0x7F), h[1] & 0x0F, h[2], h[3], h[4], 0);
    return t < 0 || t > 0xFFFFFFFFll ? 0 : static_cast<uint32_t>(t);
}

void tq224_decode_log(const uint8_t *memory, const tq224_config_t *config, bool newer,
                      tq224_log_t *out) {
    out->count = 0;
    out->interval = config->interval;
    for (int i = 0; i < 4; ++i) {
        out->lower[i] = config->alarms.lower[i];
        out->upper[i] = config->alarms.upper[i];
        out->temp_alarm[i] = config->alarms.temp_alarm[i];
        out->input_alarm[i] = config->alarms.input_alarm[i];
    }
    // Raw temperatures are stored with an offset that depends on the firmware: 250 is 1260 in
    // newer loggers and 2260 in older ones.
    const int32_t offset = newer ? 1010 : 2010;
    uint32_t temps = 0, inputs = 0;
    while (temps < 4 && config->channels.temp_measured[temps]) ++temps;
    while (inputs < 4 && config->channels.input_measured[inputs]) ++inputs;
    // Two temperatures are packed into 3 bytes, an odd last one takes 2 and an input takes 1.
    // Three temperatures and two inputs need 3 + 2 + 2 = 7 bytes, so a block holds 120 / 7 = 17
    // samples.
    const uint32_t sample_bytes = temps / 2 * 3 + temps % 2 * 2 + inputs;
    // With no channel measured there is nothing to decode, and the division by sample_bytes below
    // would be by zero. Interval and limits are already filled in.
    if (sample_bytes == 0) return;
    const uint32_t blocks = TQ224_LOG_BYTES / 128;
    const uint32_t oldest = tq224_oldest_block(memory);
    // The count field holds at most 65535 records.
    const uint32_t max_records = 0xFFFF;
    for (uint32_t n = 0; n < blocks; ++n) {
        // The memory is a ring: with the oldest block at 500 the walk goes 500 to 507, then 0 to
        // 499, which puts the records in time order.
        const uint8_t *h = memory + 128 * ((oldest + n) % blocks);
        if (!(h[0] & 0x80)) continue;
        if (h[125] == 0 && h[126] == 0 && h[127] == 0) continue;
        uint32_t samples = tq224_block_samples(h);
        // A corrupt count is cut to what the 120 data bytes hold.
        if (samples > 120 / sample_bytes) samples = 120 / sample_bytes;
        const uint32_t start = tq224_block_time(h);
        for (uint32_t s = 0; s < samples; ++s) {
            const uint8_t *p = h + 5 + s * sample_bytes;
            // The interval is in minutes. At an interval of 5 the third sample, s = 2, lies 600
            // seconds after the block's start.
            const uint32_t time = start + s * config->interval * 60u;
            // Bit 7 of the month byte belongs to the whole block; it is passed on with the records
            // of its first sample only.
            const uint8_t flag = s == 0 ? static_cast<uint8_t>(h[1] & 0x80) : 0;
            for (uint32_t t = 0; t < temps + inputs; ++t) {
                // A record takes at least one data byte, so 508 blocks of 120 bytes give at most
                // 60960 records and the limit is a guard.
                if (out->count >= max_records) return;
                int32_t value;
                uint8_t channel;
                if (t < temps) {
                    const uint8_t *q = p + t / 2 * 3;
                    // The middle byte is shared: its low half tops the even channel, its high half
                    // the odd one. 0xEC 0x54 0x10 gives 0x4EC = 1260 and 0x510 = 1296. An odd last
                    // temperature is at an even index, so it needs only the first two bytes.
                    const uint32_t raw = t % 2 == 0 ? (q[0] | (q[1] & 0x0F) << 8)
                                                    : (q[2] | (q[1] >> 4) << 8);
                    value = static_cast<int32_t>(raw) - offset;
                    // 0x7FFF stands for a reading that is not usable. With the offset 1010 a raw
                    // 4095 gives 3085, above 2500, and is replaced.
                    if (raw <= 3 || value < -999 || value > 2500) value = 0x7FFF;
                    channel = static_cast<uint8_t>(t);
                } else {
                    // Inputs follow the packed temperatures, at the same offset that sample_bytes
                    // was built from. They are kept as plain bytes, 0 to 255, and numbered from 4.
                    value = p[temps / 2 * 3 + temps % 2 * 2 + (t - temps)];
                    channel = static_cast<uint8_t>(4 + (t - temps));
                }
                tq224_log_entry_t &r = out->records[out->count++];
                r.channel = channel;
                r.time = time;
                r.value = static_cast<int16_t>(value);
                r.block_flag = flag;
            }
        }
    }
}

int tq224_comm_call(void *context, qvxs_comm_request_t *request) {
    auto *c = ctx(context);
    // Handlers get only c, so the request's progress callback is placed there before the dispatch.
    // It is replaced on each call, so none is left over from an earlier request.
    c->progress = request->progress;
    c->progress_context = request->progress_context;
    comm_trace_t trace = tq224_trace_of(c);
    return proto_dispatch(kCommands, sizeof kCommands / sizeof kCommands[0], &trace,
                          request->command, c, request->input, request->output);
}
