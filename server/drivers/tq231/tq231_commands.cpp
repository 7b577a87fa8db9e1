// TQ231 command set over the ASCII framing: version of both firmware
// generations, clock, alarms, status body with the probe and the
// psychrometer, log settings with the memory fill, log read-out and
// decoding, service settings and the panel and probe calibration blocks.
#include <cstring>
#include <type_traits>
#include <vector>

#include "common/conv.h"
#include "common/err.h"
#include "common/sys.h"
#include "server/drivers/tq231/tq231_comm.h"

static_assert(std::is_standard_layout_v<tq231_comm_t>, "the framing hands back its first member");

namespace {

const char *const kSettingCommands[] = {"A1", "VW", "SW", "TW", "DW", "IW", "BH", "CW",
                                        "M2", "M3", "SS", "SP", "S3", "S0", "PS", "PA"};

constexpr uint32_t kProbeChecksumTimeout = 7000;
constexpr uint64_t kProbeLife = 30;
constexpr uint64_t kLogSettingsLife = 60;
// Measured temperatures outside this range (0.001 degrees) are errors.
constexpr int32_t kLowest = -20000;
constexpr int32_t kHighest = 55000;

tq231_comm_t *of(void *base) { return static_cast<tq231_comm_t *>(base); }

int query(tq231_comm_t *c, const char *command, char *data, uint32_t request_length,
          uint32_t answer_length) {
    return ascii_ask(&c->base, command, data, request_length, answer_length);
}

// 0.01 degrees on the wire of old firmware, 0.001 in the records.
int32_t centi(const char *text) { return ascii_s16(text) * 10; }

// Six digits: a value sign-extended from 23 bits.
int32_t s23(const char *text) { return conv_nbits_to_int(ascii_hex(text, 6) & 0x7FFFFF, 23); }

int read_version(tq231_comm_t *c, uint8_t accept, tq231_version_t *out) {
    return ascii_text_version(c, out, [&](tq231_version_t *v) {
        int rc = ascii_read_model_version(&c->base, "TQ-231", v);
        if (rc != 0) return rc;
        // Panels before 3.09 know neither the VS number nor the P mark.
        if (v->major * 100 + v->minor >= 309) {
            if ((rc = ascii_read_generation(&c->base, &v->vs)) != 0) return rc;
            if (v->vs > 20 && accept == 0) return static_cast<int>(ERR_FIRMWARE_VERSION);
            if (v->vs >= TQ231_NEW_FIRMWARE) {
                ascii_data_t d;
                if ((rc = query(c, "FR", d, 0, 4)) != 0) return rc;
                v->precision = (static_cast<uint8_t>(d[3]) >> 1) & 1;
            }
        }
        return 0;
    });
}

int read_alarms(tq231_comm_t *c, tq231_alarms_t *out) {
    return ascii_text_alarms(c, out, [&](tq231_alarms_t *fresh) {
        ascii_data_t d;
        tq231_alarms_t &a = *fresh;
        int rc;
        if (tq231_old_firmware(c)) {
            if ((rc = query(c, "A0", d, 0, 34)) != 0) return rc;
            a.active = conv_hex_nibble(d[1]) & 1;
            int32_t *order[6] = {&a.t1_lower, &a.t1_upper, &a.t2_lower, &a.t2_upper, &a.t1_t2_lower, &a.t1_t2_upper};
            for (int i = 0; i < 6; ++i) *order[i] = centi(d + 2 + 4 * i);
            a.rh_lower = ascii_hex4(d + 26);
            a.rh_upper = ascii_hex4(d + 30);
        } else {
            // The new form carries T1's limits only; the others stay 0.
            if ((rc = query(c, "A0", d, 0, 16)) != 0) return rc;
            a.active = conv_hex_nibble(d[3]) & 1;
            a.t1_lower = conv_nbits_to_int(ascii_hex(d + 4, 6), 24);
            a.t1_upper = conv_nbits_to_int(ascii_hex(d + 10, 6), 24);
        }
        return 0;
    });
}

int read_log_settings(tq231_comm_t *c, tq231_log_settings_t *out) {
    return ascii_cached_log_settings(c, kLogSettingsLife, ascii_timing().page_echo_pause_ms, out);
}

// "S4", "S2", "S1" while a probe is connected; zeros without one.
int read_probe(tq231_comm_t *c, bool connected, tq231_probe_settings_t *out) {
    if (!connected) {
        *out = {};
        return 0;
    }
    if (ascii_fresh(c->more.probe_valid, c->more.probe_time, kProbeLife)) {
        *out = c->more.probe;
        return 0;
    }
    ascii_data_t d;
    tq231_probe_settings_t p{};
    int rc = query(c, "S4", d, 0, 2);
    if (rc != 0) return rc;
    p.version = ascii_hex2(d);
    if ((rc = query(c, "S2", d, 0, 4)) != 0) return rc;
    p.year = static_cast<uint16_t>(2000 + ascii_hex2(d));
    p.month = ascii_hex2(d + 2);
    if ((rc = query(c, "S1", d, 0, 4)) != 0) return rc;
    p.serial = ascii_hex4(d);
    p.present = 1;
    c->more.probe = p;
    c->more.probe_valid = 1;
    c->more.probe_time = sys_uptime_seconds();
    *out = p;
    return 0;
}

int read_psychro_active(tq231_comm_t *c, uint8_t *active) {
    if (!c->more.psychro_valid) {
        ascii_data_t d;
        int rc = query(c, "P3", d, 0, 2);
        if (rc != 0) return rc;
        c->more.psychro_active = ascii_hex2(d) != 0;
        c->more.psychro_valid = 1;
    }
    *active = c->more.psychro_active;
    return 0;
}

int h_version(void *base, void *input, void *output) {
    tq231_comm_t *c = of(base);
    auto *out = static_cast<tq231_version_t *>(output);
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    return read_version(c, ascii_accept_any(input), out);
}

int h_set_time(void *context, void *input, void *) {
    auto *base = static_cast<ascii_comm_t *>(context);
    tq231_comm_t *c = of(base);
    auto *in = static_cast<const tq231_clock_t *>(input);
    if (in == nullptr) return ERR_INVALID_PARAMETER;
    char digit = '2';
    // The oldest panels keep a summer-time digit of their own.
    if (c->version_valid && c->version.vs <= 10)
        digit = static_cast<uint16_t>(time_utc_offset()) <= 3600 ? '1' : '0';
    return ascii_set_time(base, in, digit);
}

int h_set_daylight(void *context, void *input, void *) {
    return ascii_write_clock_mode(static_cast<ascii_comm_t *>(context), static_cast<const uint8_t *>(input));
}

int h_set_alarms(void *base, void *input, void *) {
    tq231_comm_t *c = of(base);
    auto *in = static_cast<const tq231_alarms_t *>(input);
    if (in == nullptr) return ERR_INVALID_PARAMETER;
    ascii_data_t d;
    int rc;
    if (tq231_old_firmware(c)) {
        d[0] = '0';
        d[1] = in->active ? '1' : '0';
        const int32_t order[6] = {in->t1_lower, in->t1_upper, in->t2_lower, in->t2_upper, in->t1_t2_lower, in->t1_t2_upper};
        for (int i = 0; i < 6; ++i) ascii_put_s16(d + 2 + 4 * i, order[i] / 10);
        ascii_put_hex(d + 26, in->rh_lower, 4);
        ascii_put_hex(d + 30, in->rh_upper, 4);
        rc = query(c, "A1", d, 34, 34);
    } else {
        memcpy(d, "0000", 4);
        if (in->active) d[3] = '1';
        ascii_put_hex(d + 4, conv_int_to_nbits(in->t1_lower, 24), 6);
        ascii_put_hex(d + 10, conv_int_to_nbits(in->t1_upper, 24), 6);
        rc = query(c, "A1", d, 16, 16);
    }
    c->alarms_valid = 0;
    return rc;
}

// Measured values of new firmware: T1 in 0.001 degrees, no second temperature.
int read_values_new(tq231_comm_t *c, char variant, bool probe, tq231_values_t *v) {
    const uint8_t *f = c->flags;
    ascii_data_t d;
    int rc = query(c, "TE", d, 0, 6);
    if (rc != 0) return rc;
    const uint32_t word = ascii_hex(d, 6);
    v->t1 = conv_nbits_to_int(word & 0x7FFFFF, 23);
    if ((rc = query(c, "TM", d, 0, 26)) != 0) return rc;
    v->t1_max = s23(d);
    v->t1_min = s23(d + 6);
    v->t1_mean = s23(d + 12);
    v->reset_time = static_cast<int32_t>(ascii_hex(d + 18, 8) + TQ231_EPOCH_2000);
    v->t1_invalid = (word >> 23) || v->t1 < kLowest || v->t1 > kHighest || f[1] || f[2] || f[3] ||
                    (variant == 'D' && (f[TQ231_FLAG_PROBE_ERROR] || !probe));
    v->t2_present1 = v->t2_present2 = v->t2_present3 = v->t2_present4 = !(variant == 'D' && !probe);
    v->t2_invalid = 1;
    v->humidity_invalid = 1;
    return 0;
}

// Measured values of old firmware: T1 and T2 in 0.01 degrees, RH from the
// psychrometer or the humidity probes.
int read_values_old(tq231_comm_t *c, char variant, bool probe, uint8_t probe_version, bool psychro,
                    tq231_values_t *v) {
    const uint8_t *f = c->flags;
    ascii_data_t d;
    int rc = query(c, "TE", d, 0, 8);
    if (rc != 0) return rc;
    v->t1 = centi(d);
    v->t2 = centi(d + 4);
    v->t1_t2 = v->t1 - v->t2;
    if ((rc = query(c, "TM", d, 0, 28)) != 0) return rc;
    v->t1_max = centi(d);
    v->t1_min = centi(d + 4);
    v->t2_max = centi(d + 8);
    v->t2_min = centi(d + 12);
    v->t1_mean = centi(d + 16);
    v->reset_time = static_cast<int32_t>(ascii_hex(d + 20, 8) + TQ231_EPOCH_2000);
    const bool probe_panel = variant == 'C' || variant == 'E';
    const bool broken = f[1] || f[2] || f[3] || (probe_panel && (f[TQ231_FLAG_PROBE_ERROR] || !probe));
    v->t1_invalid = v->t1 < kLowest || v->t1 > kHighest || broken;
    v->t2_invalid = v->t2 < kLowest || v->t2 > kHighest || broken;
    v->t2_present1 = v->t2_present2 = v->t2_present3 = v->t2_present4 = !(probe_panel && !probe);
    v->second_probe = variant == 'E' && probe && probe_version >= 2 && probe_version <= 4;
    uint8_t shown = 0;
    if (probe || !probe_panel) {
        if (variant == 'A' || variant == 'C') {
            shown = 1;
        } else {
            v->humidity_kind1 = v->humidity_kind2 = probe_version >= 2 && probe_version <= 4;
        }
    }
    v->t2_present2 = shown;
    v->rh_read = variant == 'E' && probe && (probe_version == 3 || probe_version == 4 || (probe_version == 2 && psychro));
    v->rh = 0;
    if (v->rh_read) {
        if ((rc = query(c, "WR", d, 0, 4)) != 0) return rc;
        v->rh = ascii_s16(d);
    }
    v->humidity_invalid = broken || (v->rh_read && (v->rh <= 0 || v->rh >= 1000));
    return 0;
}

int h_status(void *context, void *, void *output) {
    auto *base = static_cast<ascii_comm_t *>(context);
    tq231_comm_t *c = of(base);
    auto *out = static_cast<tq231_status_body_t *>(output);
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    tq231_version_t version{};
    int rc = read_version(c, 0, &version);
    if (rc != 0) return rc;
    const bool old = tq231_old_firmware(c);
    const char variant = version.variant;
    ascii_data_t d;
    if ((rc = query(c, "ST", d, 0, 4)) != 0) return rc;
    uint8_t *f = c->flags;
    memset(f, 0, sizeof c->flags);
    const uint8_t low = conv_hex_nibble(d[3]), high = conv_hex_nibble(d[2]);
    for (int i = 0; i < 4; ++i) f[i] = (low >> i) & 1;
    f[TQ231_FLAG_CLOCK_ERROR] = (high >> 1) & 1;
    if (variant == 'C' || variant == 'D' || variant == 'E') {
        f[TQ231_FLAG_PROBE_ERROR] = high & 1;
        f[TQ231_FLAG_PROBE_CONNECTED] = (high >> 2) & 1;
    }
    if (!f[TQ231_FLAG_PROBE_CONNECTED]) f[TQ231_FLAG_PROBE_ERROR] = 0;
    if (!old) {
        if ((rc = query(c, "RR", d, 0, 2)) != 0) return rc;
        f[TQ231_FLAG_RESOLUTION] = conv_hex_nibble(d[1]) & 1;
    }
    c->flags_valid = 1;
    memcpy(out->flags, f, sizeof out->flags);
    const bool probe = f[TQ231_FLAG_PROBE_CONNECTED] != 0;

    if ((rc = read_probe(c, probe, &out->probe)) != 0) return rc;
    uint8_t psychro = 0;
    if ((rc = read_psychro_active(c, &psychro)) != 0) return rc;
    out->values = {};
    rc = old ? read_values_old(c, variant, probe, out->probe.version, psychro != 0, &out->values)
             : read_values_new(c, variant, probe, &out->values);
    if (rc != 0) return rc;
    if ((rc = read_alarms(c, &out->alarms)) != 0) return rc;
    if ((rc = read_log_settings(c, &out->log_settings)) != 0) return rc;
    return ascii_read_clock(base, &out->clock);
}

int h_set_service(void *context, void *input, void *) {
    auto *base = static_cast<ascii_comm_t *>(context);
    tq231_comm_t *c = of(base);
    auto *in = static_cast<const tq231_service_settings_t *>(input);
    if (in == nullptr) return ERR_INVALID_PARAMETER;
    // Decided before "VW" drops the version that tells it.
    const bool old = tq231_old_firmware(c);
    return ascii_text_set_service(c, in, [&] {
        if (old) return 0;
        ascii_data_t d;
        ascii_put_hex(d, in->version.precision ? 2 : 0, 4);
        int rc = query(c, "FW", d, 4, 4);
        ascii_text_drop_version(c);
        return rc;
    });
}

int h_get_probe_calibration(void *context, void *, void *output) {
    auto *base = static_cast<ascii_comm_t *>(context);
    auto *out = static_cast<tq231_probe_calibration_t *>(output);
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    return ascii_read_block(base, "M1", out->bytes, sizeof out->bytes);
}

int h_set_probe_calibration(void *base, void *input, void *) {
    tq231_comm_t *c = of(base);
    auto *in = static_cast<const tq231_probe_calibration_t *>(input);
    if (in == nullptr) return ERR_INVALID_PARAMETER;
    return ascii_text_write_calibration(c, "M3", in->bytes, sizeof in->bytes);
}

int h_store_probe_checksum(void *context, void *, void *) {
    return ascii_text_h_store_checksum<tq231_comm_t, kProbeChecksumTimeout>(context, "SP");
}

int h_set_probe(void *context, void *input, void *) {
    auto *base = static_cast<ascii_comm_t *>(context);
    tq231_comm_t *c = of(base);
    auto *in = static_cast<const tq231_probe_settings_t *>(input);
    if (in == nullptr || in->version > 99) return ERR_INVALID_PARAMETER;
    ascii_data_t d;
    d[0] = static_cast<char>('0' + in->version / 10);
    d[1] = static_cast<char>('0' + in->version % 10);
    int rc = query(c, "S3", d, 2, 2);
    ascii_text_drop_version(c);
    if (rc != 0) return rc;
    return ascii_write_word(base, "S0", in->serial);
}

int h_get_psychro(void *base, void *, void *output) {
    tq231_comm_t *c = of(base);
    auto *out = static_cast<tq231_psychro_t *>(output);
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    ascii_data_t d;
    int rc = query(c, "P1", d, 0, 4);
    if (rc != 0) return rc;
    out->constant = ascii_hex4(d);
    if ((rc = query(c, "P3", d, 0, 2)) != 0) return rc;
    out->active = ascii_hex2(d) != 0;
    return 0;
}

int h_set_psychro(void *base, void *input, void *) {
    tq231_comm_t *c = of(base);
    auto *in = static_cast<const tq231_psychro_t *>(input);
    if (in == nullptr) return ERR_INVALID_PARAMETER;
    ascii_data_t d;
    ascii_put_hex(d, in->constant, 4);
    int rc = query(c, "PS", d, 4, 4);
    if (rc == 0) {
        d[0] = '0';
        d[1] = in->active ? '1' : '0';
        rc = query(c, "PA", d, 2, 2);
    }
    c->more.psychro_valid = 0;
    return rc;
}

int h_set_resolution(void *context, void *input, void *) {
    auto *base = static_cast<ascii_comm_t *>(context);
    tq231_comm_t *c = of(base);
    auto *in = static_cast<const uint8_t *>(input);
    if (in == nullptr) return ERR_INVALID_PARAMETER;
    int rc = ascii_write_byte(base, "RW", *in);
    c->flags_valid = 0;
    return rc;
}

const proto_command_t kOwnCommands[] = {
    {TQ231_CMD_GET_VERSION, "call: get version", h_version},
    {TQ231_CMD_SET_TIME, "call: set time", h_set_time},
    {TQ231_CMD_SET_ALARMS, "call: set alarms", h_set_alarms},
    {TQ231_CMD_GET_SETTINGS, "call: get turn off", ascii_h_get_turn_off},
    {TQ231_CMD_SET_SETTINGS, "call: set turn off", ascii_h_set_turn_off},
    {TQ231_CMD_GET_STATUS, nullptr, h_status},
    {TQ231_CMD_SET_SERVICE, "call: set service settings", h_set_service},
    {TQ231_CMD_SET_PROBE_CALIBRATION, "call: set probe calibration", h_set_probe_calibration},
    {TQ231_CMD_STORE_CHECKSUM, "call: store checksum", ascii_text_h_store_panel_checksum<tq231_comm_t>},
    {TQ231_CMD_STORE_PROBE_CHECKSUM, "call: store probe checksum", h_store_probe_checksum},
    {TQ231_CMD_GET_PROBE_CALIBRATION, "call: get probe calibration", h_get_probe_calibration},
    {TQ231_CMD_SET_PROBE, "call: set probe settings", h_set_probe},
    {TQ231_CMD_GET_PSYCHRO, "call: get psychrometer", h_get_psychro},
    {TQ231_CMD_SET_PSYCHRO, "call: set psychrometer", h_set_psychro},
    {TQ231_CMD_CLEAR_CACHES, "call: clear caches", ascii_h_clear_caches},
    {TQ231_CMD_MEMORY_TEST, "call: memory test", ascii_h_memory_test},
    {TQ231_CMD_SET_RESOLUTION, "call: set resolution", h_set_resolution},
    {TQ231_CMD_SET_DAYLIGHT, "call: set time", h_set_daylight},
};
constexpr auto kCommands =
    ascii_text_commands<tq231_comm_t, tq231_log_t, read_alarms, read_log_settings, tq231_log_decode>(kOwnCommands);

void add_sample(tq231_sample_t *list, uint16_t *count, uint8_t high, uint32_t time, int32_t value) {
    if (*count >= TQ231_LOG_ROOM) return;
    list[*count] = {high, time, value};
    ++*count;
}

// A stored temperature: 3 bytes of 22 bits (0.001 degrees) or 2 bytes of
// 14 bits (0.01 degrees); bit 6 of the first byte marks no value.
int32_t stored_temperature(const uint8_t *p, bool high) {
    if (p[0] & 0x40) return TQ231_NO_TEMPERATURE;
    if (high) return conv_nbits_to_int((static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2]) & 0x3FFFFF, 22);
    return conv_nbits_to_int((static_cast<uint32_t>(p[0]) << 8 | p[1]) & 0x3FFF, 14);
}

}  // namespace

const ascii_member_t tq231_member = {
    "tq231comm",
    ASCII_FORM1,
    kSettingCommands,
    sizeof kSettingCommands / sizeof kSettingCommands[0],
    {9600, 3, 2, 0, 1},
    {115200, 3, 2, 0, 3},
    25000,
    true,
    ascii_text_clear_caches_cb<tq231_comm_t>,
    false,
    kCommands.data(),
    kCommands.size(),
};

bool tq231_old_firmware(const tq231_comm_t *c) {
    return c->version_valid && c->version.vs < TQ231_NEW_FIRMWARE;
}

void tq231_log_decode(const uint8_t *image, tq231_log_t *out) {
    out->t1_count = out->t2_count = out->t1_t2_count = out->event_count = out->rh_count = 0;
    // The oldest block starts the ring.
    const uint32_t first = ascii_oldest_page(image, TQ231_PAGES, TQ231_PAGE_SIZE, 2);
    uint8_t code = 0, flag = 0;
    bool high = false, humidity = false, t2 = false;
    auto on_header = [&](const uint8_t *h) {
        code = h[0] & 0x07;
        high = (h[0] & 0x08) != 0;
        humidity = (h[0] & 0x10) != 0;
        t2 = (h[0] & 0x20) != 0;
        flag = (h[0] >> 6) & 1;
        const uint32_t width = high ? 3 : 2;
        return width + (t2 ? width : 0) + (humidity ? 2 : 0);
    };
    auto on_sample = [&](const uint8_t *s, uint32_t at) {
        if (out->event_count < TQ231_LOG_ROOM)
            out->events[out->event_count++] = {at, static_cast<int8_t>(code), static_cast<int8_t>(flag)};
        const int32_t v1 = stored_temperature(s, high);
        add_sample(out->t1, &out->t1_count, high, at, v1);
        uint32_t next = high ? 3 : 2;
        if (t2) {
            const int32_t v2 = stored_temperature(s + next, high);
            next += high ? 3 : 2;
            add_sample(out->t2, &out->t2_count, high, at, v2);
            const bool none = v1 == TQ231_NO_TEMPERATURE || v2 == TQ231_NO_TEMPERATURE;
            add_sample(out->t1_t2, &out->t1_t2_count, high, at, none ? TQ231_NO_TEMPERATURE : v1 - v2);
        }
        if (humidity) {
            const int32_t rh = (s[next] & 0x40) ? TQ231_NO_RH : (s[next] << 8 | s[next + 1]);
            add_sample(out->rh, &out->rh_count, 0, at, rh);
        }
        return 0;
    };
    ascii_walk_log(image, TQ231_PAGES, TQ231_PAGE_SIZE, first, 7, on_header, on_sample);
}
