// TQ241 command set over the ASCII framing: version, clock, alarms, status
// body, log settings with the memory fill, log read-out and decoding,
// service settings and the panel calibration block.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <type_traits>
#include <vector>

#include "common/conv.h"
#include "common/err.h"
#include "common/sys.h"
#include "server/drivers/humid.h"
#include "server/drivers/tq241/tq241_comm.h"

// of() turns a pointer to the record's first member back into the whole record. C++ only allows
// that while the type is standard layout, so adding a virtual method to the record, for instance,
// stops the build here.
static_assert(std::is_standard_layout_v<tq241_comm_t>, "the framing hands back its first member");

namespace {

const char *const kSettingCommands[] = {"A1", "VW", "SW", "TW", "DW", "IW", "BH", "CW", "M2", "SS"};

constexpr uint64_t kResolutionLife = 30;

tq241_comm_t *of(void *base) { return static_cast<tq241_comm_t *>(base); }

// One buffer serves both directions: request_length characters go out of data, and the caller
// takes the answer from the same place. Reads pass 0 and send the bare command.
int query(tq241_comm_t *c, const char *command, char *data, uint32_t request_length,
          uint32_t answer_length) {
    return ascii_ask(&c->base, command, data, request_length, answer_length);
}

int16_t s16(const char *text) { return ascii_s16(text); }

// Wire order of the ten thresholds.
int16_t *threshold(tq241_alarms_t *a, int i) {
    // Reading and writing both go through this table, so the two directions cannot drift apart.
    // The result points into the caller's record, and i must be 0 to 9, as nothing checks it.
    // Index 6, rh_lower, for example, sits at character 2 + 4 * 6 = 26.
    int16_t *order[10] = {&a->t1_lower, &a->t1_upper, &a->t2_lower, &a->t2_upper, &a->t1_t2_lower,
                          &a->t1_t2_upper, &a->rh_lower, &a->rh_upper, &a->t2_dew_point_lower,
                          &a->t2_dew_point_upper};
    return order[i];
}

int read_alarms(tq241_comm_t *c, tq241_alarms_t *out) {
    return ascii_text_alarms(c, out, [&](tq241_alarms_t *fresh) {
        ascii_data_t d;
        // The 42 characters are two for the active flag and ten thresholds of four hex digits
        // each.
        int rc = query(c, "A0", d, 0, 42);
        if (rc != 0) return rc;
        tq241_alarms_t &a = *fresh;
        // Only bit 0 of the second character counts; the first is not looked at.
        a.active = conv_hex_nibble(d[1]) & 1;
        for (int i = 0; i < 10; ++i) *threshold(&a, i) = s16(d + 2 + 4 * i);
        return 0;
    });
}

int read_resolution(tq241_comm_t *c, uint8_t *out) {
    // The validity mark and time live in the connection record, so h_set_resolution can end the
    // cached value early by clearing the mark.
    return ascii_cached(&c->more.resolution_valid, &c->more.resolution_time, &c->more.resolution, kResolutionLife, out, [&](uint8_t *fresh) {
        ascii_data_t d;
        int rc = query(c, "RR", d, 0, 2);
        if (rc != 0) return rc;
        *fresh = ascii_hex2(d);
        return 0;
    });
}

int read_log_settings(tq241_comm_t *c, tq241_log_settings_t *out) {
    // The life is worked out from the interval already held in the record, before this call can
    // replace it.
    return ascii_cached_log_settings(c, ascii_log_settings_life(c->log_settings.interval),
                                     ascii_timing().page_echo_pause_ms, out);
}

int h_version(void *context, void *input, void *output) {
    auto *base = static_cast<ascii_comm_t *>(context);
    tq241_comm_t *c = of(base);
    auto *out = static_cast<tq241_version_t *>(output);
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    // The model is checked first, then the generation is read into vs. A generation up to 10
    // passes without a look at input; from 11 on the caller has to accept it through input.
    return ascii_text_version(c, out, [&](tq241_version_t *v) {
        int rc = ascii_read_model_version(base, "TQ-241", v);
        if (rc != 0) return rc;
        if ((rc = ascii_read_generation(base, &v->vs)) != 0) return rc;
        // The lambda declares no return type, so its returns must all have one type; the cast
        // makes this one int like the others.
        if (v->vs > 10 && ascii_accept_any(input) == 0) return static_cast<int>(ERR_FIRMWARE_VERSION);
        return 0;
    });
}

int h_set_alarms(void *base, void *input, void *) {
    tq241_comm_t *c = of(base);
    auto *in = static_cast<tq241_alarms_t *>(input);
    if (in == nullptr) return ERR_INVALID_PARAMETER;
    ascii_data_t d;
    d[0] = '0';
    d[1] = in->active ? '1' : '0';
    for (int i = 0; i < 10; ++i) ascii_put_s16(d + 2 + 4 * i, *threshold(in, i));
    int rc = query(c, "A1", d, 42, 42);
    // Cleared on failure as well: the meter may have taken the write although its answer was lost,
    // so the next read has to ask it again.
    c->alarms_valid = 0;
    return rc;
}

int h_set_resolution(void *context, void *input, void *) {
    auto *base = static_cast<ascii_comm_t *>(context);
    tq241_comm_t *c = of(base);
    auto *in = static_cast<const uint8_t *>(input);
    if (in == nullptr) return ERR_INVALID_PARAMETER;
    int rc = ascii_write_byte(base, "RW", *in);
    // As with the alarms, the cached value goes whatever the result, because a failed exchange
    // does not show which value the meter holds.
    c->more.resolution_valid = 0;
    return rc;
}

// The status flags come first because the validity of the temperatures depends on them. Each
// failure returns at once, so out may be partly filled and is complete only when the result is 0.
int h_status(void *context, void *, void *output) {
    auto *base = static_cast<ascii_comm_t *>(context);
    tq241_comm_t *c = of(base);
    auto *out = static_cast<tq241_status_body_t *>(output);
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    ascii_data_t d;
    int rc = query(c, "ST", d, 0, 4);
    if (rc != 0) return rc;
    // Only the last two of the four characters are used. An answer of "0041" gives low 1 and high
    // 4: flag 0 is set and the probe is connected.
    uint8_t low = conv_hex_nibble(d[3]), high = conv_hex_nibble(d[2]);
    for (int i = 0; i < 4; ++i) c->flags[i] = (low >> i) & 1;
    c->flags[TQ241_CLOCK_ERROR] = (high >> 1) & 1;
    c->flags[TQ241_PROBE_CONNECTED] = (high >> 2) & 1;
    c->flags_valid = 1;
    memcpy(out->flags, c->flags, sizeof out->flags);

    tq241_values_t &v = out->values;
    // Without a valid cached version the variant is 0, which matches neither H nor P. The meter is
    // then treated as having no humidity channel, so the version has to be read before the status.
    const char variant = c->version_valid ? c->version.variant : 0;
    const bool probe = c->flags[TQ241_PROBE_CONNECTED] != 0;
    // One of these three flags is enough to mark both temperatures invalid, whatever their
    // numbers.
    const bool broken = c->flags[TQ241_CIRCUIT_ERROR] || c->flags[TQ241_LOW_VOLTAGE] ||
                        c->flags[TQ241_CALIBRATION_ERROR];
    if ((rc = query(c, "TE", d, 0, 16)) != 0) return rc;
    v.t1 = s16(d);
    v.t2 = s16(d + 4);
    v.dew_point = s16(d + 8);
    v.wet_bulb = s16(d + 12);
    v.t1_t2 = static_cast<int16_t>(v.t1 - v.t2);
    v.t2_dew_point = static_cast<int16_t>(v.t2 - v.dew_point);
    // The limits themselves are still valid: 8500 passes and 8501 does not.
    v.t1_invalid = v.t1 < -4000 || v.t1 > 8500 || broken;
    // A missing probe makes T2 invalid on variant P only.
    v.t2_invalid = v.t2 < -5000 || v.t2 > 12000 || broken || (variant == 'P' && !probe);
    // Seven values of four digits and one eight-digit time make the 36 characters.
    if ((rc = query(c, "TM", d, 0, 36)) != 0) return rc;
    v.t1_max = s16(d);
    v.t1_min = s16(d + 4);
    v.t2_max = s16(d + 8);
    v.t2_min = s16(d + 12);
    v.t1_mean = s16(d + 16);
    v.rh_max = s16(d + 20);
    v.rh_min = s16(d + 24);
    v.reset_time = static_cast<int32_t>(ascii_hex(d + 28, 8) + TQ241_EPOCH_2000);
    v.t2_present = v.t2_min_shown = v.t2_max_shown = v.t2_flag3 = probe;
    v.t2_dew_point_shown = variant == 'P' && probe;
    const bool humidity = variant == 'H' || variant == 'P';
    v.rh_shown = v.wet_bulb_shown = v.dew_point_shown = humidity;
    v.rh = 0;
    v.rh_invalid = 0;
    // Other variants are not sent WR. They keep RH 0 and marked valid, so the dew point and wet
    // bulb marks below then follow T1 alone.
    if (humidity) {
        if ((rc = query(c, "WR", d, 0, 4)) != 0) return rc;
        v.rh = s16(d);
        // Both ends are excluded: 1 to 999 is valid, 0 and 1000 are not.
        v.rh_invalid = v.rh <= 0 || v.rh >= 1000;
    }
    v.t2_dew_point_invalid = v.wet_bulb_invalid = v.dew_point_invalid = v.t1_invalid || v.rh_invalid;

    if ((rc = read_resolution(c, &out->resolution)) != 0) return rc;
    if ((rc = read_alarms(c, &out->alarms)) != 0) return rc;
    if ((rc = read_log_settings(c, &out->log_settings)) != 0) return rc;
    return ascii_read_clock(base, &out->clock);
}

int h_set_service(void *context, void *input, void *) {
    auto *base = static_cast<ascii_comm_t *>(context);
    tq241_comm_t *c = of(base);
    auto *in = static_cast<const tq241_service_settings_t *>(input);
    if (in == nullptr) return ERR_INVALID_PARAMETER;
    // The lambda sends nothing and returns 0, so this meter adds no step of its own to the shared
    // service write.
    return ascii_text_set_service(c, in, [] { return 0; });
}

const proto_command_t kOwnCommands[] = {
    {TQ241_CMD_GET_VERSION, "call: get version", h_version},
    {TQ241_CMD_SET_TIME, "call: set time", ascii_h_set_time},
    {TQ241_CMD_SET_ALARMS, "call: set alarms", h_set_alarms},
    {TQ241_CMD_GET_TURN_OFF, "call: get turn off", ascii_h_get_turn_off},
    {TQ241_CMD_SET_TURN_OFF, "call: set turn off", ascii_h_set_turn_off},
    {TQ241_CMD_GET_RESOLUTION, "call: get resolution", ascii_h_get<tq241_comm_t, uint8_t, read_resolution>},
    {TQ241_CMD_SET_RESOLUTION, "call: set resolution", h_set_resolution},
    {TQ241_CMD_GET_STATUS, nullptr, h_status},
    {TQ241_CMD_SET_SERVICE, "call: set service settings", h_set_service},
    {TQ241_CMD_STORE_CHECKSUM, "call: store checksum", ascii_text_h_store_panel_checksum<tq241_comm_t>},
    {TQ241_CMD_CLEAR_CACHES, "call: clear caches", ascii_h_clear_caches},
    {TQ241_CMD_MEMORY_TEST, "call: memory test", ascii_h_memory_test},
};
// Joins the meter's own rows with the shared ones, which are given this meter's types, readers and
// log decoder. tq241_member keeps a pointer into the result, so it needs static storage.
constexpr auto kCommands =
    ascii_text_commands<tq241_comm_t, tq241_log_t, read_alarms, read_log_settings, tq241_log_decode>(kOwnCommands);

void add_sample(tq241_sample_t *list, uint16_t *count, uint32_t time, int16_t value) {
    // A full list drops further samples and its count stays at the room. The walk starts at the
    // oldest page, so the dropped ones are the latest.
    if (*count >= TQ241_LOG_ROOM) return;
    list[*count] = {time, value};
    ++*count;
}

int16_t wire_temperature(const uint8_t *p) {
    // The top bit is masked off and the other 15 are read as a signed number: 0x7F6A gives -150.
    // From 12000 up the result is 0x7FFF, the mark for no value.
    int32_t v = conv_nbits_to_int(static_cast<uint32_t>(p[0] << 8 | p[1]) & 0x7FFF, 15);
    return v >= 12000 ? 0x7FFF : static_cast<int16_t>(v);
}

}  // namespace

const ascii_member_t tq241_member = {
    "tq241comm",
    ASCII_FORM1,
    kSettingCommands,
    sizeof kSettingCommands / sizeof kSettingCommands[0],
    {9600, 3, 2, 0, 1},
    {115200, 3, 2, 0, 3},
    25000,
    false,
    ascii_text_clear_caches_cb<tq241_comm_t>,
    false,
    kCommands.data(),
    kCommands.size(),
};

void tq241_log_decode(const uint8_t *image, tq241_log_t *out) {
    // The counts are the only thing reset; entries beyond them keep their old contents and must
    // not be read.
    out->t1_count = out->t2_count = out->t1_t2_count = out->event_count = 0;
    out->rh_count = out->dew_point_count = out->wet_bulb_count = 0;
    // The oldest block starts the ring.
    const uint32_t first = ascii_oldest_page(image, TQ241_PAGES, TQ241_PAGE_SIZE, 2);
    uint8_t code = 0, flag = 0;
    bool humidity = false, t2 = false;
    // Keeps the block's layout for the samples that follow and returns the length of one sample. A
    // first byte of 0x72 means code 2 with humidity, T2 and the flag set, so 2 + 2 + 2 = 6 bytes.
    auto on_header = [&](const uint8_t *h) {
        code = h[0] & 0x07;
        humidity = (h[0] & 0x10) != 0;
        t2 = (h[0] & 0x20) != 0;
        flag = (h[0] >> 6) & 1;
        return 2u + (t2 ? 2u : 0u) + (humidity ? 2u : 0u);
    };
    auto on_sample = [&](const uint8_t *s, uint32_t at) {
        int16_t v1 = wire_temperature(s);
        add_sample(out->t1, &out->t1_count, at, v1);
        uint32_t next = 2;
        if (t2) {
            int16_t v2 = wire_temperature(s + next);
            next += 2;
            add_sample(out->t2, &out->t2_count, at, v2);
            // A missing operand has to give a missing difference, as subtracting the 0x7FFF mark
            // would yield an ordinary-looking number.
            int16_t d = (v1 == 0x7FFF || v2 == 0x7FFF) ? 0x7FFF : static_cast<int16_t>(v1 - v2);
            add_sample(out->t1_t2, &out->t1_t2_count, at, d);
        }
        if (humidity) {
            // next is 4 when the sample holds T2 and 2 when it does not. Bit 6 of the high byte
            // marks a missing humidity.
            int16_t rh = (s[next] & 0x40) ? 0x7FFF : static_cast<int16_t>(s[next] << 8 | s[next + 1]);
            add_sample(out->rh, &out->rh_count, at, rh);
            int16_t dew = 0x7FFF, wet = 0x7FFF;
            if (v1 != 0x7FFF && rh != 0x7FFF) {
                // The dew point takes T1 in tenths, so the hundredths are rounded first, halves
                // away from zero: 2155 becomes 216.
                int32_t t01 = static_cast<int32_t>(std::lround(v1 / 10.0));
                int32_t dp = 0;
                humid_dew_point(t01, rh, &dp, nullptr, nullptr);
                dew = static_cast<int16_t>(dp);
                // RH is in 0.1 %, the conversion takes 0.01 %; out of its range, no value.
                double wb = humid_wet_bulb(v1, static_cast<int32_t>(rh) * 10);
                if (humid_wet_bulb_valid(wb)) wet = static_cast<int16_t>(std::lround(wb * 10.0));
            }
            // Rows are added even without a value, which keeps dew point and wet bulb in step with
            // RH.
            add_sample(out->dew_point, &out->dew_point_count, at, dew);
            add_sample(out->wet_bulb, &out->wet_bulb_count, at, wet);
        }
        // Each sample gets an event with its block's code and flag, under the same limit as the
        // value lists.
        if (out->event_count < TQ241_LOG_ROOM) {
            out->events[out->event_count++] = {at, static_cast<int8_t>(code), static_cast<int8_t>(flag)};
        }
        return 0;
    };
    ascii_walk_log(image, TQ241_PAGES, TQ241_PAGE_SIZE, first, 7, on_header, on_sample);
}
