// TQ246 command set over the ASCII framing in form 2: version with model
// check, clock, alarms, user and Bluetooth settings, status body with the
// probes, log settings, display, service settings, the panel and probe
// calibration blocks, and the 2 MiB log read-out with its decoding.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <type_traits>

#include "common/conv.h"
#include "common/err.h"
#include "common/sys.h"
#include "server/drivers/ascii/ascii_handlers.h"
#include "server/drivers/humid.h"
#include "server/drivers/tq246/tq246_comm.h"

// of() and clear_caches_cb turn the framing's pointer to base back into the whole driver state.
// That cast is valid while base is the first member and the struct is standard layout; a virtual
// function or a base class with its own data would break it, and this stops the build.
static_assert(std::is_standard_layout_v<tq246_comm_t>, "the framing hands back its first member");

namespace {

const char *const kSettingCommands[] = {"A1", "VW", "SW", "TW", "DW", "IW",
                                        "BH", "CW", "M2", "SS", "S0", "S4"};

// The framing knows just ascii_comm_t, so the cast leads back to the state around it. The version
// record survives, as in tq246_clear_caches.
void clear_caches_cb(ascii_comm_t *base) { tq246_clear_caches(reinterpret_cast<tq246_comm_t *>(base)); }

constexpr uint32_t kChecksumTimeout = 5000;
constexpr uint32_t kProbeChecksumTimeout = 7000;
// In seconds, like the sys_uptime_seconds stamps it is compared with. Alarms, user settings and
// probe records share it; the log settings get a life of their own.
constexpr uint64_t kShortLife = 30;
// Empty pages in a row before the read jumps to the next group, and before it ends.
constexpr uint32_t kEmptyJump = 3;
constexpr uint32_t kEmptyEnd = 6;
constexpr uint8_t kProbeKindMax = 99;  // "%02d" on the line
// 2048 pages of 1024 bytes make the 2 MiB, and groups of 64 pages divide it into 32 groups.
constexpr ascii_binary_memory_t kMemory = {TQ246_PAGES, TQ246_PAGE_SIZE, TQ246_GROUP_PAGES, TQ246_PAGE_TRIES,
                                           kEmptyJump, kEmptyEnd, true};

// Context pointers given to the handlers must point at a tq246_comm_t or at its base, which have
// the same address.
tq246_comm_t *of(void *base) { return static_cast<tq246_comm_t *>(base); }

using Data = ascii_data_t;

// data serves both ways: the request's characters go in and the answer replaces them, so a handler
// has to take what it needs before it reuses the buffer. A timeout of 0 means the connection's
// usual one, and passing the same length twice accepts a single answer length.
int query(tq246_comm_t *c, const char *command, char *data, uint32_t request_length,
          uint32_t answer_length, uint32_t timeout_ms = 0) {
    return tq246_comm_query(c, command, data, request_length, answer_length, answer_length,
                            timeout_ms == 0 ? c->base.timeout_ms : timeout_ms, false);
}

int16_t s16(const char *text) { return ascii_s16(text); }
uint8_t hex2(const char *text) { return ascii_hex2(text); }
uint16_t hex4(const char *text) { return ascii_hex4(text); }

// New firmware sends the longer answers; an unread version counts as old.
bool new_firmware(const tq246_comm_t *c) {
    // The validity flag is tested first because the version field has no meaning until h_version
    // has filled it. Answer lengths in the settings, Bluetooth and status handlers hang on this
    // result, so with firmware 20 "OR" is expected with 6 characters and before the version is
    // read with 4.
    return c->version_valid && c->version.firmware >= TQ246_NEW_FIRMWARE;
}

// Readings of these channels are taken as plain 16-bit words in h_status, not through the signed
// conversion.
bool unsigned_channel(uint32_t ch) { return ch == 3 || ch == 4 || ch == 14; }

// Two hex digits of years since 2000, then two of the month: "1805" gives 2024 and 5.
tq246_date_t date_of(const char *text) {
    return {static_cast<uint16_t>(2000 + hex2(text)), hex2(text + 2)};
}

// Used by the alarm command, the status and the log read-out, so that calls close together cost
// one exchange with the meter.
int read_alarms(tq246_comm_t *c, tq246_alarms_t *out) {
    if (ascii_fresh(c->alarms_valid, c->alarms_time, kShortLife)) {
        *out = c->alarms;
        return 0;
    }
    ascii_alarms8_t w;
    // Channel 14 has no limits on the wire: they stay 0.
    int rc = ascii_read_alarms8(&c->base, 14, &w);
    if (rc != 0) return rc;
    tq246_alarms_t a{};
    a.active = w.active;
    // Bit ch of either flag word belongs to channel ch: flags1 of 0x0005 enables channels 0 and 2.
    for (uint32_t ch = 0; ch < TQ246_CHANNELS; ++ch) {
        a.enable[ch] = (w.flags1 >> ch) & 1;
        a.second[ch] = (w.flags2 >> ch) & 1;
        a.lower[ch] = static_cast<int16_t>(w.lower[ch]);
        a.upper[ch] = static_cast<int16_t>(w.upper[ch]);
    }
    // The cache is filled after the whole answer has been decoded, so a failed read leaves the
    // earlier record and its time untouched.
    c->alarms = a;
    c->alarms_valid = 1;
    c->alarms_time = sys_uptime_seconds();
    *out = a;
    return 0;
}

int read_settings(tq246_comm_t *c, tq246_settings_t *out) {
    if (ascii_fresh(c->settings_valid, c->settings_time, kShortLife)) {
        *out = c->settings;
        return 0;
    }
    // Taken once, so that the expected length and the decoding below agree on the form of the
    // answer.
    const bool fresh_fw = new_firmware(c);
    Data d;
    int rc = query(c, "OR", d, 0, fresh_fw ? 6 : 4);
    if (rc != 0) return rc;
    tq246_settings_t s{};
    s.power_off_minutes = hex2(d);
    // The meter has no separate on/off digit in this answer: zero minutes stands for switched off,
    // and the backlight below works the same way.
    s.power_off_enabled = s.power_off_minutes != 0;
    s.resolution = hex2(d + 2);
    // With old firmware the three backlight fields stay 0, and backlight_exists tells the caller
    // that this means absent, not switched off.
    if (fresh_fw) {
        s.backlight_minutes = hex2(d + 4);
        s.backlight_enabled = s.backlight_minutes != 0;
        s.backlight_exists = 1;
    }
    c->settings = s;
    c->settings_valid = 1;
    c->settings_time = sys_uptime_seconds();
    *out = s;
    return 0;
}

int read_log_settings(tq246_comm_t *c, tq246_log_settings_t *out) {
    // The life depends on the interval in the kept record, so the flag has to be tested before
    // that interval is used.
    if (c->log_settings_valid) {
        if (ascii_fresh(1, c->log_settings_time, ascii_log_settings_life(c->log_settings.interval))) {
            *out = c->log_settings;
            return 0;
        }
    }
    tq246_log_settings_t s{};
    uint16_t logged = 0;
    int rc = ascii_read_log_settings16(&c->base, &s, &logged);
    if (rc != 0) return rc;
    // One bit per channel, lowest first. tq246_log_decode later reads these flags to decide which
    // derived channels to compute.
    for (uint32_t ch = 0; ch < TQ246_CHANNELS; ++ch) s.logged[ch] = (logged >> ch) & 1;
    c->log_settings = s;
    c->log_settings_valid = 1;
    c->log_settings_time = sys_uptime_seconds();
    *out = s;
    return 0;
}

// "S1" or "S5"; zeros while the probe is away.
int read_probe(tq246_comm_t *c, int n, bool connected, tq246_probe_settings_t *out) {
    // An absent probe is not queried. The zeroed record has present at 0, which sets it apart from
    // a connected probe whose serial number happens to be 0.
    if (!connected) {
        *out = {};
        return 0;
    }
    if (ascii_fresh(c->probe_valid[n], c->probe_time[n], kShortLife)) {
        *out = c->probe[n];
        return 0;
    }
    Data d;
    int rc = query(c, n == 0 ? "S1" : "S5", d, 0, 12);
    if (rc != 0) return rc;
    tq246_probe_settings_t p{};
    // Twelve hex digits: serial number in four, then year since 2000, month, kind and NTC number
    // in two each.
    p.serial = hex4(d);
    p.year = static_cast<uint16_t>(2000 + hex2(d + 4));
    p.month = hex2(d + 6);
    p.kind = hex2(d + 8);
    p.ntc = hex2(d + 10);
    p.present = 1;
    c->probe[n] = p;
    c->probe_valid[n] = 1;
    c->probe_time[n] = sys_uptime_seconds();
    *out = p;
    return 0;
}

int h_version(void *base, void *input, void *output) {
    tq246_comm_t *c = of(base);
    auto *out = static_cast<tq246_version_t *>(output);
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    Data d;
    int rc = query(c, "SR", d, 0, 32);
    if (rc != 0) return rc;
    tq246_version_t v{};
    v.serial = hex4(d);
    v.panel_calibration = date_of(d + 4);
    v.date2 = date_of(d + 8);
    v.date3 = date_of(d + 12);
    v.model = hex4(d + 16);
    // One bit per fitted part, lowest first: 0x0D means barometer, hygrometer and Bluetooth but no
    // thermometer. h_set_service packs the same order when it writes.
    uint8_t bits = hex2(d + 20);
    v.barometer = bits & 1;
    v.thermometer = (bits >> 1) & 1;
    v.hygrometer = (bits >> 2) & 1;
    v.bluetooth = (bits >> 3) & 1;
    v.humidity_characteristic = hex2(d + 22);
    v.further = hex4(d + 24);
    v.firmware = hex4(d + 28);
    // The record is kept and handed out before the checks below, so a caller that gets one of the
    // two errors can still see which model and firmware answered.
    c->version = v;
    c->version_valid = 1;
    *out = v;
    if (v.model != 246) return ERR_WRONG_DEVICE;
    // Without input the strict check applies: firmware above 30 is refused. The model check comes
    // first and cannot be waived.
    uint8_t accept = input != nullptr ? *static_cast<const uint8_t *>(input) : 0;
    if (v.firmware > 30 && accept == 0) return ERR_FIRMWARE_VERSION;
    return 0;
}

int h_get_alarms(void *base, void *, void *output) {
    tq246_comm_t *c = of(base);
    auto *out = static_cast<tq246_alarms_t *>(output);
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    return read_alarms(c, out);
}

int h_set_alarms(void *context, void *input, void *) {
    auto *base = static_cast<ascii_comm_t *>(context);
    tq246_comm_t *c = of(base);
    auto *in = static_cast<const tq246_alarms_t *>(input);
    if (in == nullptr) return ERR_INVALID_PARAMETER;
    // Of the caller's record just the active switch and the limits are sent; enable and second are
    // filled on reading and ignored here.
    int rc = ascii_write_alarms8(&c->base, in->active != 0, in->lower, in->upper, 14);
    // Dropped even after an error, because part of the write may have reached the meter and the
    // next read has to ask it.
    c->alarms_valid = 0;
    return rc;
}

int h_get_settings(void *base, void *, void *output) {
    tq246_comm_t *c = of(base);
    auto *out = static_cast<tq246_settings_t *>(output);
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    return read_settings(c, out);
}

// The settings go out as separate commands and the first failure ends the sequence, so an error
// can leave the earlier ones already changed in the meter. The enabled fields are not looked at:
// to switch a timer off, pass 0 minutes.
int h_set_settings(void *base, void *input, void *) {
    tq246_comm_t *c = of(base);
    auto *in = static_cast<const tq246_settings_t *>(input);
    if (in == nullptr) return ERR_INVALID_PARAMETER;
    Data d;
    ascii_put_hex(d, in->resolution, 2);
    int rc = query(c, "RW", d, 2, 2);
    if (rc == 0) {
        ascii_put_hex(d, in->power_off_minutes, 2);
        rc = query(c, "OW", d, 2, 2);
    }
    // Old firmware has no backlight setting in its answer, so the command for it is withheld
    // there.
    if (rc == 0 && new_firmware(c)) {
        ascii_put_hex(d, in->backlight_minutes, 2);
        rc = query(c, "OL", d, 2, 2);
    }
    // The flag goes after success and failure alike, since any of the commands may have taken
    // effect.
    c->settings_valid = 0;
    return rc;
}

int h_get_bluetooth(void *base, void *, void *output) {
    tq246_comm_t *c = of(base);
    auto *out = static_cast<tq246_bluetooth_t *>(output);
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    const bool fresh_fw = new_firmware(c);
    Data d;
    // The answer holds the on digits (2), the PIN (4), with new firmware the printer PIN (4), and
    // the address. The address therefore starts at 6 of 18 or at 10 of 22 and has 12 characters in
    // both forms.
    int rc = query(c, "BR", d, 0, fresh_fw ? 22 : 18);
    if (rc != 0) return rc;
    tq246_bluetooth_t b{};
    b.on = ascii_decimal2(d) != 0;
    b.pin = hex4(d + 2);
    uint32_t at = 6;
    if (fresh_fw) {
        b.printer_pin = hex4(d + 6);
        b.printer_pin_exists = 1;
        at = 10;
    }
    memcpy(b.address, d + at, sizeof b.address);
    // The setting for after power-off comes from a second query that overwrites d, so the fields
    // above are decoded first. The caller's record is written once both have succeeded.
    if ((rc = query(c, "B1", d, 0, 2)) != 0) return rc;
    b.after_power_off = ascii_decimal2(d) != 0;
    *out = b;
    return 0;
}

int h_set_bluetooth(void *base, void *input, void *) {
    tq246_comm_t *c = of(base);
    auto *in = static_cast<const tq246_bluetooth_t *>(input);
    if (in == nullptr) return ERR_INVALID_PARAMETER;
    Data d;
    int rc;
    // The module refuses its settings while it is busy (status flag 16).
    if (!(c->flags_valid && c->flags[TQ246_FLAG_BLUETOOTH_BUSY])) {
        // The text is 6 characters for old firmware and 10 for new. Switched on with PIN 0x1234,
        // old firmware gets "011234". The expected answer has the length of the one to "BR".
        const bool fresh_fw = new_firmware(c);
        char text[16];
        if (fresh_fw) {
            snprintf(text, sizeof text, "%02u%04X%04X", in->on ? 1u : 0u, static_cast<unsigned>(in->pin),
                     static_cast<unsigned>(in->printer_pin));
        } else {
            snprintf(text, sizeof text, "%02u%04X", in->on ? 1u : 0u, static_cast<unsigned>(in->pin));
        }
        uint32_t n = static_cast<uint32_t>(strlen(text));
        // Copied without the terminating zero; the length n is what tells the framing how much to
        // send.
        memcpy(d, text, n);
        if ((rc = query(c, "BW", d, n, fresh_fw ? 22 : 18)) != 0) return rc;
    }
    // This setting is sent even when the busy flag held back the block above, and its result is
    // then the result of the whole call. The flag is as old as the last status read; without one
    // the module counts as not busy.
    snprintf(d, sizeof d, "%02u", in->after_power_off ? 1u : 0u);
    return query(c, "B2", d, 2, 2);
}

// The order matters: the flags from "ST" decide how the channel errors are set and which probes
// are asked. An error midway returns with out partly filled, so its contents count only with a
// result of 0.
int h_status(void *context, void *, void *output) {
    auto *base = static_cast<ascii_comm_t *>(context);
    tq246_comm_t *c = of(base);
    auto *out = static_cast<tq246_status_body_t *>(output);
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    const bool fresh_fw = new_firmware(c);
    Data d;
    int rc = query(c, "ST", d, 0, fresh_fw ? 10 : 8);
    if (rc != 0) return rc;
    uint8_t *f = c->flags;
    memset(f, 0, sizeof c->flags);
    // The digits are taken from the right: n7 is the last one and carries the lowest four status
    // bits.
    const uint8_t n7 = conv_hex_nibble(d[7]), n6 = conv_hex_nibble(d[6]), n5 = conv_hex_nibble(d[5]),
                  n4 = conv_hex_nibble(d[4]), n3 = conv_hex_nibble(d[3]);
    // Straight mapping for the two last digits. A '4' in d[7] sets flag 2, low voltage; the digits
    // further left are spread over the indexes the record uses.
    for (int i = 0; i < 4; ++i) {
        f[i] = (n7 >> i) & 1;
        f[4 + i] = (n6 >> i) & 1;
    }
    f[11] = n5 & 1;
    f[12] = (n5 >> 1) & 1;
    f[13] = (n5 >> 2) & 1;
    f[8] = (n5 >> 3) & 1;
    f[14] = n4 & 1;
    f[9] = (n4 >> 1) & 1;
    f[10] = (n4 >> 2) & 1;
    f[15] = (n4 >> 3) & 1;
    f[16] = n3 & 1;
    if (fresh_fw) {
        f[17] = (n3 >> 1) & 1;
        f[18] = 1;
        // The whole byte is stored at this index, unlike its neighbours, which hold 0 or 1. Old
        // firmware leaves indexes 17 to 20 at 0.
        f[TQ246_FLAG_FURTHER] = hex2(d + 8);
        f[TQ246_FLAG_FURTHER_EXISTS] = 1;
    }
    // Flags 4 and 6 belong to the two probes and are cleared while the probe is away, before the
    // flags are copied to the caller.
    if (!f[TQ246_FLAG_PROBE1]) f[4] = 0;
    if (!f[TQ246_FLAG_PROBE2]) f[6] = 0;
    // From here h_set_bluetooth may rely on the busy flag, even if one of the later queries of
    // this call fails.
    c->flags_valid = 1;
    memcpy(out->flags, f, sizeof out->flags);

    if ((rc = query(c, "TE", d, 0, 284)) != 0) return rc;
    tq246_values_t &v = out->values;
    // Eight hex digits each, with bit ch for channel ch, at the start of the answer; reset time
    // and a further word follow before the readings begin at 28.
    const uint32_t present = ascii_hex(d, 8), error = ascii_hex(d + 8, 8);
    for (uint32_t ch = 0; ch < TQ246_CHANNELS; ++ch) {
        v.present[ch] = (present >> ch) & 1;
        // At low voltage the readings of all channels are marked as errors, whatever the meter's
        // own error bits say.
        v.error[ch] = f[TQ246_FLAG_LOW_VOLTAGE] ? 1 : (error >> ch) & 1;
        for (uint32_t k = 0; k < 4; ++k) {
            // Each channel has four values of four digits: channel 2 begins at 28 + 32 = 60, and
            // its second value at 64.
            const char *at = d + 28 + 16 * ch + 4 * k;
            v.value[ch][k] = unsigned_channel(ch) ? static_cast<int16_t>(hex4(at)) : s16(at);
        }
    }
    // The meter counts seconds from the start of 2000; adding the epoch turns 0 into 946684800,
    // the Unix time of that moment.
    v.reset_time = static_cast<int32_t>(ascii_hex(d + 16, 8) + TQ246_EPOCH_2000);
    v.further = hex4(d + 24);

    // The remaining parts go through the caching readers, so polling the status often does not
    // repeat these queries each time. The probes depend on the flags read above.
    if ((rc = read_settings(c, &out->settings)) != 0) return rc;
    if ((rc = read_probe(c, 0, f[TQ246_FLAG_PROBE1] != 0, &out->probe1)) != 0) return rc;
    if ((rc = read_probe(c, 1, f[TQ246_FLAG_PROBE2] != 0, &out->probe2)) != 0) return rc;
    if ((rc = read_alarms(c, &out->alarms)) != 0) return rc;
    if ((rc = read_log_settings(c, &out->log_settings)) != 0) return rc;
    return ascii_read_clock(base, &out->clock);
}

int h_clear_memory(void *context, void *, void *) {
    auto *base = static_cast<ascii_comm_t *>(context);
    tq246_comm_t *c = of(base);
    Data d;
    int rc = query(c, "MZ", d, 0, 0, c->base.long_timeout_ms);
    // The next read fetches the log settings anew. The record itself stays, as only the flag is
    // cleared.
    c->log_settings_valid = 0;
    return rc;
}

int h_get_log_settings(void *base, void *, void *output) {
    tq246_comm_t *c = of(base);
    auto *out = static_cast<tq246_log_settings_t *>(output);
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    return read_log_settings(c, out);
}

// Both probe slots are forgotten by flag alone; the next read_probe for that slot queries the
// meter if the probe is connected.
void clear_probe(tq246_comm_t *c, int n) { c->probe_valid[n] = 0; }

// Three writes in a row: fitted parts with the humidity characteristic, calibration date, then
// serial number with clock correction. A failure stops the sequence and leaves the earlier writes
// in place.
int h_set_service(void *context, void *input, void *) {
    auto *base = static_cast<ascii_comm_t *>(context);
    tq246_comm_t *c = of(base);
    auto *in = static_cast<const tq246_service_settings_t *>(input);
    if (in == nullptr) return ERR_INVALID_PARAMETER;
    const tq246_version_t &v = in->version;
    uint32_t bits = (v.barometer ? 1u : 0u) | (v.thermometer ? 2u : 0u) | (v.hygrometer ? 4u : 0u) |
                    (v.bluetooth ? 8u : 0u);
    Data d;
    ascii_put_hex(d, bits, 2);
    ascii_put_hex(d + 2, v.humidity_characteristic, 2);
    int rc = query(c, "VW", d, 4, 4);
    clear_probe(c, 0);
    clear_probe(c, 1);
    if (rc != 0) return rc;
    rc = ascii_write_date(&c->base, v.panel_calibration.year, v.panel_calibration.month);
    // The kept record no longer matches the meter once the date write has been tried. Until
    // h_version runs again, new_firmware reports false and the shorter answer forms are expected.
    c->version_valid = 0;
    if (rc != 0) return rc;
    return ascii_write_serial_correction(&c->base, v.serial, in->clock_correction);
}

int h_service_bluetooth(void *context, void *, void *output) {
    tq246_comm_t *c = of(context);
    // The serial number is passed as 0 while the version is unread.
    return ascii_get_bluetooth_service(&c->base, output, c->version_valid ? c->version.serial : 0);
}

int h_set_calibration(void *context, void *input, void *) {
    auto *base = static_cast<ascii_comm_t *>(context);
    tq246_comm_t *c = of(base);
    auto *in = static_cast<const tq246_panel_calibration_t *>(input);
    if (in == nullptr) return ERR_INVALID_PARAMETER;
    // The 64-byte panel block is written by the shared routine; the callback lets it drop the
    // probe records kept here, which it has no knowledge of.
    return ascii_write_calibration(base, "M2", in->bytes, 64, [c] {
        clear_probe(c, 0);
        clear_probe(c, 1);
    });
}

int h_store_checksum(void *base, void *, void *) {
    tq246_comm_t *c = of(base);
    Data d;
    // Neither request nor answer carries data. The command gets 5 s of its own instead of the
    // usual timeout.
    int rc = query(c, "SS", d, 0, 0, kChecksumTimeout);
    clear_probe(c, 0);
    clear_probe(c, 1);
    return rc;
}

// Probe service settings: kind and NTC number, then the serial number. A
// kind its two decimal digits cannot hold is refused, never sent as three.
int set_probe(tq246_comm_t *c, int n, const void *input) {
    auto *in = static_cast<const tq246_probe_settings_t *>(input);
    if (in == nullptr || in->kind > kProbeKindMax) return ERR_INVALID_PARAMETER;
    Data d;
    // Kind is sent in decimal and the NTC number in hex: kind 7 with NTC 31 becomes "071F". The
    // limit of 99 keeps the request at the four characters announced below.
    snprintf(d, sizeof d, "%02d%02X", in->kind, static_cast<unsigned>(in->ntc));
    int rc = query(c, n == 0 ? "S2" : "S6", d, 4, 4);
    // Cleared before the error check, so the old record is not served after a write that may have
    // got through. If the serial number write then fails, kind and NTC number are already changed.
    clear_probe(c, n);
    if (rc != 0) return rc;
    ascii_put_hex(d, in->serial, 4);
    return query(c, n == 0 ? "S0" : "S4", d, 4, 4);
}

int get_probe_calibration(tq246_comm_t *c, int n, void *output) {
    auto *out = static_cast<tq246_probe_calibration_t *>(output);
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    return ascii_read_block(&c->base, n == 0 ? "M1" : "M6", out->bytes, 48);
}

int set_probe_calibration(tq246_comm_t *c, int n, const void *input) {
    auto *in = static_cast<const tq246_probe_calibration_t *>(input);
    if (in == nullptr) return ERR_INVALID_PARAMETER;
    int rc = ascii_write_block(&c->base, n == 0 ? "M3" : "M7", in->bytes, 48);
    clear_probe(c, n);
    // A new calibration block also makes alarms, log settings and status flags be read again. With
    // the flags gone, h_set_bluetooth treats the module as not busy until the next status.
    if (rc == 0) c->alarms_valid = c->log_settings_valid = c->flags_valid = 0;
    return rc;
}

int store_probe_checksum(tq246_comm_t *c, int n) {
    Data d;
    // Probe checksums get 7 s, longer than the 5 s of the panel's.
    int rc = query(c, n == 0 ? "S3" : "S7", d, 0, 0, kProbeChecksumTimeout);
    clear_probe(c, n);
    return rc;
}

int h_set_probe1(void *b, void *in, void *) { return set_probe(of(b), 0, in); }
int h_set_probe2(void *b, void *in, void *) { return set_probe(of(b), 1, in); }
int h_get_probe1_cal(void *b, void *, void *out) { return get_probe_calibration(of(b), 0, out); }
int h_get_probe2_cal(void *b, void *, void *out) { return get_probe_calibration(of(b), 1, out); }
int h_set_probe1_cal(void *b, void *in, void *) { return set_probe_calibration(of(b), 0, in); }
int h_set_probe2_cal(void *b, void *in, void *) { return set_probe_calibration(of(b), 1, in); }
int h_store_probe1(void *b, void *, void *) { return store_probe_checksum(of(b), 0); }
int h_store_probe2(void *b, void *, void *) { return store_probe_checksum(of(b), 1); }

int h_log(void *context, void *, void *output) {
    auto *base = static_cast<ascii_comm_t *>(context);
    tq246_comm_t *c = of(base);
    auto *out = static_cast<tq246_log_t *>(output);
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    // Alarms are fetched ahead of the memory read-out, so a meter that does not answer is noticed
    // before the long transfer.
    int rc = read_alarms(c, &out->alarms);
    if (rc != 0) return rc;
    // The log settings are not requested in this handler: the decoder gets the last record kept,
    // even an expired one. After open that record is all zero, and then no derived channel gets
    // entries, so the log settings have to be read before the log.
    return ascii_read_binary_log(&c->base, kMemory, ascii_timing().page_echo_pause_ms, [&](const uint8_t *image) {
        return tq246_log_decode(image, c->log_settings.logged, out);
    });
}

// tq246_comm_call passes this table with its size to the framing, so a new command needs its
// number in the header and a row here.
const proto_command_t kCommands[] = {
    {TQ246_CMD_GET_VERSION, "call: get version", h_version},
    {TQ246_CMD_SET_TIME, "call: set time", ascii_h_set_time},
    {TQ246_CMD_GET_ALARMS, "call: get alarms", h_get_alarms},
    {TQ246_CMD_SET_ALARMS, "call: set alarms", h_set_alarms},
    {TQ246_CMD_GET_SETTINGS, "call: get user settings", h_get_settings},
    {TQ246_CMD_SET_SETTINGS, "call: set user settings", h_set_settings},
    {TQ246_CMD_GET_BLUETOOTH, "call: get bluetooth", h_get_bluetooth},
    {TQ246_CMD_SET_BLUETOOTH, "call: set bluetooth", h_set_bluetooth},
    {TQ246_CMD_GET_STATUS, nullptr, h_status},
    {TQ246_CMD_GET_LOG, "call: get log data", h_log},
    {TQ246_CMD_CLEAR_MEMORY, "call: clear memory", h_clear_memory},
    {TQ246_CMD_RESET_STATISTICS, "call: reset statistics", ascii_h_reset_statistics},
    {TQ246_CMD_SET_DEFAULTS, "call: set defaults", ascii_h_set_defaults},
    {TQ246_CMD_GET_LOG_SETTINGS, "call: get log settings", h_get_log_settings},
    {TQ246_CMD_SET_LOG_SETTINGS, "call: set log settings", ascii_h_set_log_settings16<tq246_comm_t, tq246_log_settings_t, TQ246_CHANNELS>},
    {TQ246_CMD_GET_DISPLAY, "call: get display", ascii_h_get_display},
    {TQ246_CMD_SET_DISPLAY, "call: set display", ascii_h_set_display},
    {TQ246_CMD_SET_SERVICE, "call: set service settings", h_set_service},
    {TQ246_CMD_GET_CLOCK_CORRECTION, "call: get clock correction", ascii_h_clock_correction},
    {TQ246_CMD_GET_SERVICE_BLUETOOTH, "call: get bluetooth service data", h_service_bluetooth},
    {TQ246_CMD_GET_CALIBRATION, "call: get calibration", ascii_h_get_calibration},
    {TQ246_CMD_SET_CALIBRATION, "call: set calibration", h_set_calibration},
    {TQ246_CMD_STORE_CHECKSUM, "call: store checksum", h_store_checksum},
    {TQ246_CMD_CLEAR_CACHES, "call: clear caches", ascii_h_clear_caches},
    {TQ246_CMD_MEMORY_TEST, "call: memory test", ascii_h_memory_test},
    {TQ246_CMD_SET_PROBE1, "call: set probe 1 settings", h_set_probe1},
    {TQ246_CMD_GET_PROBE1_CALIBRATION, "call: get probe 1 calibration", h_get_probe1_cal},
    {TQ246_CMD_SET_PROBE1_CALIBRATION, "call: set probe 1 calibration", h_set_probe1_cal},
    {TQ246_CMD_STORE_PROBE1_CHECKSUM, "call: store probe 1 checksum", h_store_probe1},
    {TQ246_CMD_SET_PROBE2, "call: set probe 2 settings", h_set_probe2},
    {TQ246_CMD_GET_PROBE2_CALIBRATION, "call: get probe 2 calibration", h_get_probe2_cal},
    {TQ246_CMD_SET_PROBE2_CALIBRATION, "call: set probe 2 calibration", h_set_probe2_cal},
    {TQ246_CMD_STORE_PROBE2_CHECKSUM, "call: store probe 2 checksum", h_store_probe2},
};

// Log decoding.
constexpr int16_t kNone = 0x7FFF;

// Header word bit of each channel stored in the memory (-1: derived).
constexpr int kPresentBit[TQ246_CHANNELS] = {13, 11, 7, 12, 9, -1, -1, 6, 10, -1, -1, -1, -1, -1, 5};

template <typename T>
int add(list_t *list, const T &entry) {
    return ascii_list_add(list, entry);
}

// A missing reading is added too, as kNone, so a channel's list keeps one entry per sample set for
// as long as the channel is stored.
int add_value(tq246_log_t *out, uint32_t ch, uint32_t time, int16_t value) {
    tq246_channel_entry_t e{time, value};
    return add(&out->channels[ch], e);
}

// Big-endian word. Channels 3 and 4 mark a missing value with bit 14; the others are signed 15-bit
// numbers with the top bit ignored, where 15000 and above means missing: 0x00EB is 235, 0x3A98 is
// 15000 and becomes kNone. A real reading cannot equal kNone on either path.
int16_t stored_value(uint32_t ch, const uint8_t *p) {
    uint32_t raw = static_cast<uint32_t>(p[0]) << 8 | p[1];
    if (ch == 3 || ch == 4) return (raw & 0x4000) ? kNone : static_cast<int16_t>(raw);
    int32_t v = conv_nbits_to_int(raw & 0x7FFF, 15);
    return v >= 15000 ? kNone : static_cast<int16_t>(v);
}

}  // namespace

const ascii_member_t tq246_member = {
    "tq246comm",
    ASCII_FORM2,
    kSettingCommands,
    sizeof kSettingCommands / sizeof kSettingCommands[0],
    {9600, 3, 0, 0, 1},
    {460800, 3, 0, 0, 3},
    50000,
    false,
    clear_caches_cb,
};

// Flags alone are reset. The log settings must keep their contents for the log decoding, and the
// version stays valid so that the expected answer lengths remain right.
void tq246_clear_caches(tq246_comm_t *c) {
    c->alarms_valid = 0;
    c->log_settings_valid = 0;
    c->flags_valid = 0;
    c->probe_valid[0] = c->probe_valid[1] = 0;
    c->settings_valid = 0;
}

int tq246_comm_open(tq246_comm_t *c, comm_channel_t *channel, const char *path, bool quick) {
    c->version_valid = 0;
    tq246_clear_caches(c);
    // Zeroed because h_log uses this record without looking at its flag. The other cached records
    // are read behind their flags and need no clearing.
    memset(&c->log_settings, 0, sizeof c->log_settings);
    return ascii_comm_open(&c->base, &tq246_member, channel, path, quick);
}

int tq246_comm_close(tq246_comm_t *c) { return ascii_comm_close(&c->base); }

int tq246_comm_line_setup(tq246_comm_t *c, bool full) { return ascii_comm_line_setup(&c->base, full); }

int tq246_comm_call(tq246_comm_t *c, qvxs_comm_request_t *request) {
    return ascii_comm_call(&c->base, kCommands, sizeof kCommands / sizeof kCommands[0], request);
}

int tq246_comm_query(tq246_comm_t *c, const char *command, char *data, uint32_t request_length,
                    uint32_t answer_length, uint32_t other_answer_length, uint32_t timeout_ms,
                    bool crc16) {
    return ascii_comm_query(&c->base, command, data, request_length, answer_length,
                            other_answer_length, timeout_ms, crc16);
}

// The two callbacks share code, flag and present: on_header sets them for a block and on_sample
// applies them to the sample sets after it. A list that cannot grow ends the decoding with an
// error, and entries added up to then stay in out.
int tq246_log_decode(const uint8_t *image, const uint8_t logged[TQ246_CHANNELS], tq246_log_t *out) {
    // The oldest block starts the ring.
    const uint32_t first = ascii_oldest_page(image, TQ246_PAGES, TQ246_PAGE_SIZE, 3);
    uint8_t code = 0, flag = 0;
    bool present[TQ246_CHANNELS] = {};
    // The family's walk keeps every header and sample set inside its page.
    auto on_header = [&](const uint8_t *p) -> uint32_t {
        // Bits 0 to 2 are the event code and bit 14 the flag. The word 0x2A01 has code 1 and bits
        // 13, 11 and 9 set, so channels 0, 1 and 4 are stored and a sample set takes 6 bytes.
        const uint32_t word = conv_get_u16_be(p);
        code = word & 0x07;
        flag = (word >> 14) & 1;
        uint32_t size = 0;
        for (uint32_t ch = 0; ch < TQ246_CHANNELS; ++ch) {
            // Derived channels have bit -1 and are tested first, which avoids a shift by a
            // negative count and keeps them out of the size.
            present[ch] = kPresentBit[ch] >= 0 && ((word >> kPresentBit[ch]) & 1);
            size += present[ch] ? 2 : 0;
        }
        // A block without channels has no samples to step over.
        return size;
    };
    auto on_sample = [&](const uint8_t *s, uint32_t at) {
        // The block's code and flag are repeated for each sample set, so every event entry stands
        // on its own with its time.
        tq246_event_t e{at, static_cast<int8_t>(code), static_cast<int8_t>(flag)};
        int rc = add(&out->events, e);
        if (rc != 0) return rc;
        int16_t v[TQ246_CHANNELS];
        for (uint32_t ch = 0; ch < TQ246_CHANNELS; ++ch) {
            v[ch] = kNone;
            // s moves on just for stored channels, so this loop must run in the order of the
            // values in memory. Absent channels hold kNone.
            if (!present[ch]) continue;
            v[ch] = stored_value(ch, s);
            s += 2;
            if ((rc = add_value(out, ch, at, v[ch])) != 0) return rc;
        }
        auto any_none = [&](std::initializer_list<int> chs) {
            for (int ch : chs)
                if (v[ch] == kNone) return true;
            return false;
        };
        // Decides whether a derived channel gets an entry at all: it must be logged and its
        // sources stored in this block. If the sources are stored but one has no reading, the
        // entry is still added, with kNone.
        auto derive = [&](uint32_t ch, std::initializer_list<int> sources) {
            if (!logged[ch]) return false;
            for (int s2 : sources)
                if (!present[s2]) return false;
            return true;
        };
        // Channel 12 needs the dew point again, so both the value and the fact that it was worked
        // out are kept beyond the block below.
        bool dew_done = false;
        int16_t dew = kNone;
        if (derive(5, {0, 4})) {
            if (!any_none({0, 4})) {
                int32_t dp = 0;
                // The integer division cuts the tenths off channel 0 towards zero: 235 goes in as
                // 23.
                humid_dew_point(v[0] / 10, v[4], &dp, nullptr, nullptr);
                dew = static_cast<int16_t>(dp);
            }
            dew_done = true;
            if ((rc = add_value(out, 5, at, dew)) != 0) return rc;
        }
        if (derive(6, {0, 4})) {
            // RH is in 0.1 %, the conversion takes 0.01 %; out of its range, no value.
            int16_t wet = kNone;
            if (!any_none({0, 4})) {
                double wb = humid_wet_bulb(v[0], static_cast<int32_t>(v[4]) * 10);
                // The result is checked before the conversion, as rounding a value outside the
                // range would give a meaningless number. It is stored in tenths: 15.26 becomes
                // 153.
                if (humid_wet_bulb_valid(wb)) wet = static_cast<int16_t>(std::lround(wb * 10.0));
            }
            if ((rc = add_value(out, 6, at, wet)) != 0) return rc;
        }
        if (derive(9, {7, 8})) {
            // Weights 7 and 3 in integer arithmetic, with the fraction cut off: 200 and 300 give
            // (1400 + 900) / 10 = 230.
            int16_t w = any_none({7, 8}) ? kNone : static_cast<int16_t>((7 * v[7] + 3 * v[8]) / 10);
            if ((rc = add_value(out, 9, at, w)) != 0) return rc;
        }
        if (derive(10, {7, 8, 0})) {
            // Weights 7, 2 and 1: 200, 300 and 250 give (1400 + 600 + 250) / 10 = 225.
            int16_t w = any_none({7, 8, 0}) ? kNone
                                            : static_cast<int16_t>((7 * v[7] + 2 * v[8] + v[0]) / 10);
            if ((rc = add_value(out, 10, at, w)) != 0) return rc;
        }
        if (derive(11, {0, 1})) {
            // Both sources lie between -16384 and 14999, so the difference stays within 31383
            // either way: it fits 16 bits and cannot be mistaken for kNone. The same holds for
            // channel 13.
            int16_t d = any_none({0, 1}) ? kNone : static_cast<int16_t>(v[1] - v[0]);
            if ((rc = add_value(out, 11, at, d)) != 0) return rc;
        }
        // Depends on channel 5 having been derived for this sample set: if that channel is not
        // logged, channel 12 gets no entry even when it is logged itself.
        if (derive(12, {1}) && dew_done) {
            // The dew point is in whole degrees and channel 1 in tenths, hence the factor: 250
            // with a dew point of 12 gives 250 - 120 = 130.
            int16_t d = (v[1] == kNone || dew == kNone) ? kNone : static_cast<int16_t>(v[1] - 10 * dew);
            if ((rc = add_value(out, 12, at, d)) != 0) return rc;
        }
        if (derive(13, {1, 2})) {
            int16_t d = any_none({1, 2}) ? kNone : static_cast<int16_t>(v[1] - v[2]);
            if ((rc = add_value(out, 13, at, d)) != 0) return rc;
        }
        return 0;
    };
    return ascii_walk_log(image, TQ246_PAGES, TQ246_PAGE_SIZE, first, 8, on_header, on_sample);
}
