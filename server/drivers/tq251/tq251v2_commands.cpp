// TQ251v2 command set over the ASCII framing in form 2: version record
// with model check, clock, alarms, user and Bluetooth settings, status body
// with the probe, log settings, display, service and probe settings, the
// calibration blocks, and the 2 MiB log read-out whose decoding derives
// dew point, wet bulb, air density, mixing ratio and wind chill.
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
#include "server/drivers/tq251/tq251_util.h"
#include "server/drivers/tq251/tq251v2_comm.h"

static_assert(std::is_standard_layout_v<tq251v2_comm_t>, "the framing hands back its first member");

namespace {

using namespace tq251_util;

const char *const kSettingCommands[] = {"A1", "VW", "SW", "TW", "DW", "IW", "BH", "CW", "M2", "SS", "S0"};

// Every cache but the version flag.
void clear_caches(tq251v2_comm_t *c) {
    c->alarms_valid = 0;
    c->log_settings_valid = 0;
    c->flags_valid = 0;
    c->probe_valid = 0;
    c->settings_valid = 0;
}

void clear_caches_cb(ascii_comm_t *base) { clear_caches(reinterpret_cast<tq251v2_comm_t *>(base)); }

// What an open forgets: the version too.
void reset(tq251v2_comm_t *c) {
    c->version_valid = 0;
    c->version = {};
    clear_caches(c);
    c->flags = {};
    c->log_settings = {};
}

void drop_probe(tq251v2_comm_t *c) { c->probe_valid = 0; }

constexpr char kProbeChecksum[] = "S3";
constexpr uint32_t kClearTimeout = 50000;
constexpr uint64_t kShortLife = 30;
// Empty pages in a row from which the read jumps to the next group, and at which it ends.
constexpr uint32_t kEmptyJump = 3;
constexpr uint32_t kEmptyEnd = 6;
constexpr uint8_t kV1Generation = 10;
constexpr uint8_t kNewerGeneration = 20;
constexpr uint16_t kModel = 251;
constexpr ascii_binary_memory_t kMemory = {TQ251V2_PAGES, TQ251V2_PAGE_SIZE, TQ251V2_GROUP_PAGES,
                                           TQ251V2_PAGE_TRIES, kEmptyJump, kEmptyEnd, false};

enum : uint32_t {
    kPressure = 0, kTemperature = 1, kSpeed = 2, kFlow = 3, kHumidity = 4, kDewPoint = 5,
    kWetBulb = 6, kDensity = 7, kMixingRatio = 8, kAltitude = 9, kWindChill = 10,
};

tq251v2_comm_t *of(void *base) { return static_cast<tq251v2_comm_t *>(base); }

using Data = ascii_data_t;

int query(tq251v2_comm_t *c, const char *command, char *data, uint32_t request_length,
          uint32_t answer_length, uint32_t timeout_ms = 0) {
    return ascii_comm_query(&c->base, command, data, request_length, answer_length, answer_length,
                            timeout_ms == 0 ? c->base.timeout_ms : timeout_ms, false);
}

constexpr char kGetAlarms[] = "call: get alarms";
constexpr char kGetSettings[] = "call: get user settings";
constexpr char kGetLogSettings[] = "call: get log settings";

bool signed_channel(uint32_t j) {
    return j == kTemperature || j == kDewPoint || j == kWetBulb || j == kAltitude || j == kWindChill;
}

int32_t value16(uint32_t j, uint32_t raw) {
    return signed_channel(j) ? conv_nbits_to_int(raw, 16) : static_cast<int32_t>(raw);
}

int read_alarms(tq251v2_comm_t *c, tq251v2_alarms_t *out) {
    return ascii_cached(&c->alarms_valid, &c->alarms_time, &c->alarms,
                        kShortLife, out, [&](tq251v2_alarms_t *fresh) {
        ascii_alarms8_t w;
        int rc = ascii_read_alarms8(&c->base, TQ251V2_CHANNELS, &w);
        if (rc != 0) return rc;
        tq251v2_alarms_t &a = *fresh;
        a.active = w.active;
        for (uint32_t j = 0; j < TQ251V2_CHANNELS; ++j) {
            a.low_triggered[j] = (w.flags1 >> j) & 1;
            a.high_triggered[j] = (w.flags2 >> j) & 1;
            a.low[j] = value16(j, w.lower[j]);
            a.high[j] = value16(j, w.upper[j]);
        }
        return 0;
    });
}

int read_settings(tq251v2_comm_t *c, tq251v2_settings_t *out) {
    return ascii_cached(&c->settings_valid, &c->settings_time, &c->settings,
                        kShortLife, out, [&](tq251v2_settings_t *fresh) {
        Data d;
        int rc = query(c, "OR", d, 0, 14);
        if (rc != 0) return rc;
        tq251v2_settings_t &s = *fresh;
        s.power_off_minutes = ascii_hex2(d);
        s.power_off = s.power_off_minutes != 0;
        s.resolution = ascii_hex2(d + 2);
        s.backlight_minutes = ascii_hex2(d + 4);
        s.backlight_off = s.backlight_minutes != 0;
        s.sea_level_pressure = ascii_hex4(d + 6);
        s.cross_section = ascii_hex4(d + 10);
        return 0;
    });
}

int read_log_settings(tq251v2_comm_t *c, tq251v2_log_settings_t *out) {
    return ascii_cached(&c->log_settings_valid, &c->log_settings_time, &c->log_settings,
                        ascii_log_settings_life(c->log_settings.interval), out, [&](tq251v2_log_settings_t *fresh) {
        tq251v2_log_settings_t &s = *fresh;
        uint16_t logged = 0;
        int rc = ascii_read_log_settings16(&c->base, &s, &logged);
        if (rc != 0) return rc;
        for (uint32_t j = 0; j < TQ251V2_CHANNELS; ++j) s.logged[j] = (logged >> j) & 1;
        return 0;
    });
}

int read_flags(tq251v2_comm_t *c, tq251v2_flags_t *out) {
    return ascii_cached(&c->flags_valid, &c->flags_time, &c->flags, 0, out, [&](tq251v2_flags_t *fresh) {
        Data d;
        int rc = query(c, "ST", d, 0, 10);
        if (rc != 0) return rc;
        const uint32_t w = ascii_hex(d, 8);
        // Record flag i <- status bit kBit[i].
        static const uint8_t kBit[15] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 13, 15, 16, 17};
        tq251v2_flags_t &f = *fresh;
        for (uint32_t i = 0; i < 15; ++i) f.flag[i] = (w >> kBit[i]) & 1;
        f.status = ascii_hex2(d + 8);
        if (!f.flag[TQ251V2_PROBE_CONNECTED]) f.flag[TQ251V2_PROBE_CALIBRATION_ERROR] = 0;
        return 0;
    });
}

int read_probe(tq251v2_comm_t *c, tq251v2_probe_t *out) {
    if (!c->flags.flag[TQ251V2_PROBE_CONNECTED]) {
        c->probe_valid = 0;
        *out = {};
        return 0;
    }
    return ascii_cached(&c->probe_valid, &c->probe_time, &c->probe, kShortLife, out, [&](tq251v2_probe_t *fresh) {
        Data d;
        int rc = query(c, "S1", d, 0, 16);
        if (rc != 0) return rc;
        tq251v2_probe_t &p = *fresh;
        p.serial = ascii_hex4(d);
        p.temperature_year = static_cast<uint16_t>(2000 + ascii_hex2(d + 4));
        p.temperature_month = ascii_hex2(d + 6);
        p.speed_year = static_cast<uint16_t>(2000 + ascii_hex2(d + 8));
        p.speed_month = ascii_hex2(d + 10);
        p.type = ascii_hex2(d + 12);
        p.subversion = ascii_hex2(d + 14);
        p.present = 1;
        return 0;
    });
}

int read_values(tq251v2_comm_t *c, tq251v2_values_t *v) {
    Data d;
    int rc = query(c, "TA", d, 0, 284);
    if (rc != 0) return rc;
    const uint32_t present = ascii_hex(d, 8);
    uint32_t errors = ascii_hex(d + 8, 8);
    if (c->flags_valid && c->flags.flag[TQ251V2_LOW_VOLTAGE]) errors = 0x7FF;
    *v = {};
    for (uint32_t j = 0; j < TQ251V2_CHANNELS; ++j) {
        v->present[j] = (present >> j) & 1;
        v->error[j] = (errors >> j) & 1;
    }
    v->reset_time = ascii_hex(d + 16, 8) + TQ251V2_EPOCH_2000;
    v->further = ascii_hex4(d + 24);
    uint32_t pos = 28;
    for (uint32_t j = 0; j < TQ251V2_CHANNELS; ++j) {
        int32_t *fields[4] = {&v->current[j], &v->min[j], &v->average[j], &v->max[j]};
        for (int32_t *f : fields) {
            if (j == kTemperature) {
                // Low word first, then the high word.
                *f = static_cast<int32_t>(ascii_hex(d + pos + 4, 4) << 16 | ascii_hex(d + pos, 4));
                pos += 8;
            } else {
                *f = value16(j, ascii_hex(d + pos, 4));
                pos += 4;
            }
        }
    }
    return 0;
}

int h_version(void *context, void *input, void *output) {
    auto *base = static_cast<ascii_comm_t *>(context);
    tq251v2_comm_t *c = of(base);
    auto *out = static_cast<tq251v2_version_t *>(output);
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    const uint8_t accept = ascii_accept_any(input);
    uint8_t generation = 0;
    int rc = read_generation(&c->base, kV1Generation, kNewerGeneration, accept, &generation);
    if (rc != 0) return rc;
    Data d;
    if ((rc = query(c, "SR", d, 0, 26)) != 0) return rc;
    tq251v2_version_t v{};
    v.serial = ascii_hex4(d);
    v.panel_year = static_cast<uint16_t>(2000 + ascii_hex2(d + 4));
    v.panel_month = ascii_hex2(d + 6);
    v.year2 = static_cast<uint16_t>(2000 + ascii_hex2(d + 8));
    v.month2 = ascii_hex2(d + 10);
    v.model = ascii_hex4(d + 12);
    v.bluetooth = (ascii_hex2(d + 16) >> 3) & 1;
    v.firmware = ascii_hex4(d + 18);
    v.generation = ascii_hex4(d + 22);
    c->version = v;
    c->version_valid = 1;
    *out = v;
    if (v.model != kModel) return ERR_WRONG_DEVICE;
    if (v.generation > kNewerGeneration && accept == 0) return ERR_FIRMWARE_VERSION;
    return 0;
}

int h_set_alarms(void *context, void *input, void *) {
    auto *base = static_cast<ascii_comm_t *>(context);
    tq251v2_comm_t *c = of(base);
    auto *in = static_cast<const tq251v2_alarms_t *>(input);
    if (in == nullptr) return ERR_INVALID_PARAMETER;
    int rc = ascii_write_alarms8(&c->base, in->active != 0, in->low, in->high, TQ251V2_CHANNELS);
    c->alarms_valid = 0;
    return rc;
}

int h_set_settings(void *base, void *input, void *) {
    tq251v2_comm_t *c = of(base);
    auto *in = static_cast<const tq251v2_settings_t *>(input);
    if (in == nullptr) return ERR_INVALID_PARAMETER;
    struct Step {
        const char *command;
        uint32_t value, digits;
    } steps[] = {
        {"RW", in->resolution, 2},
        {"OW", in->power_off_minutes, 2},
        {"OL", in->backlight_minutes, 2},
        {"WP", in->sea_level_pressure & 0xFFFF, 4},
        {"WK", in->cross_section & 0xFFFF, 4},
    };
    int rc = 0;
    for (const Step &s : steps) {
        Data d;
        ascii_put_hex(d, s.value, s.digits);
        if ((rc = query(c, s.command, d, s.digits, s.digits)) != 0) break;
    }
    c->settings_valid = 0;
    return rc;
}

int h_get_bluetooth(void *base, void *, void *output) {
    tq251v2_comm_t *c = of(base);
    auto *out = static_cast<tq251v2_bluetooth_t *>(output);
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    Data d;
    int rc = query(c, "BR", d, 0, 22);
    if (rc != 0) return rc;
    tq251v2_bluetooth_t b{};
    uint8_t on = 0;
    b.on = decimal2(d, &on) && on != 0;
    b.pin = ascii_hex4(d + 2);
    b.printer_pin = ascii_hex4(d + 6);
    memcpy(b.address, d + 10, sizeof b.address);
    if ((rc = query(c, "B1", d, 0, 2)) != 0) return rc;
    uint8_t after = 0;
    b.after_power_off = decimal2(d, &after) && after != 0;
    *out = b;
    return 0;
}

int h_set_bluetooth(void *base, void *input, void *) {
    tq251v2_comm_t *c = of(base);
    auto *in = static_cast<const tq251v2_bluetooth_t *>(input);
    if (in == nullptr) return ERR_INVALID_PARAMETER;
    Data d;
    int rc;
    // The module takes no settings while status flag 13 is up.
    if (!(c->flags_valid && c->flags.flag[TQ251V2_STATUS_BIT16])) {
        char text[16];
        snprintf(text, sizeof text, "%02u%04X%04X", in->on ? 1u : 0u, static_cast<unsigned>(in->pin & 0xFFFF),
                 static_cast<unsigned>(in->printer_pin & 0xFFFF));
        memcpy(d, text, 10);
        if ((rc = query(c, "BW", d, 10, 22)) != 0) return rc;
    }
    snprintf(d, sizeof d, "%02u", in->after_power_off ? 1u : 0u);
    return query(c, "B2", d, 2, 2);
}

int h_status(void *context, void *, void *output) {
    auto *base = static_cast<ascii_comm_t *>(context);
    tq251v2_comm_t *c = of(base);
    auto *out = static_cast<tq251v2_status_body_t *>(output);
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    int rc;
    if ((rc = read_flags(c, &out->flags)) != 0) return rc;
    if ((rc = read_values(c, &out->values)) != 0) return rc;
    if ((rc = read_settings(c, &out->settings)) != 0) return rc;
    if ((rc = read_probe(c, &out->probe)) != 0) return rc;
    if ((rc = read_alarms(c, &out->alarms)) != 0) return rc;
    if ((rc = read_log_settings(c, &out->log_settings)) != 0) return rc;
    return ascii_read_clock(&c->base, &out->clock);
}

int h_set_service(void *context, void *input, void *) {
    auto *base = static_cast<ascii_comm_t *>(context);
    tq251v2_comm_t *c = of(base);
    auto *in = static_cast<const tq251v2_service_settings_t *>(input);
    if (in == nullptr) return ERR_INVALID_PARAMETER;
    const tq251v2_version_t &v = in->version;
    Data d;
    ascii_put_hex(d, v.bluetooth ? 8 : 0, 2);
    int rc = query(c, "VW", d, 2, 2);
    c->probe_valid = 0;
    if (rc != 0) return rc;
    if ((rc = ascii_write_date(&c->base, v.panel_year, v.panel_month)) != 0) return rc;
    c->version_valid = 0;
    return ascii_write_serial_correction(&c->base, v.serial, in->clock_correction);
}

int h_service_bluetooth(void *context, void *, void *output) {
    return ascii_get_bluetooth_service(static_cast<ascii_comm_t *>(context), output, of(context)->version.serial);
}

int h_set_panel_calibration(void *context, void *input, void *) {
    auto *base = static_cast<ascii_comm_t *>(context);
    tq251v2_comm_t *c = of(base);
    auto *in = static_cast<const tq251v2_panel_calibration_t *>(input);
    if (in == nullptr) return ERR_INVALID_PARAMETER;
    // A failure drops the probe cache.
    return ascii_write_calibration(base, "M2", in->bytes, sizeof in->bytes, [c] { c->probe_valid = 0; });
}

int h_set_probe_calibration(void *context, void *input, void *) {
    auto *base = static_cast<ascii_comm_t *>(context);
    tq251v2_comm_t *c = of(base);
    auto *in = static_cast<const tq251v2_probe_calibration_t *>(input);
    if (in == nullptr) return ERR_INVALID_PARAMETER;
    int rc = ascii_write_block(base, "M3", in->bytes, sizeof in->bytes);
    c->probe_valid = 0;
    if (rc == 0) c->alarms_valid = c->log_settings_valid = c->flags_valid = 0;
    return rc;
}

int h_set_probe(void *context, void *input, void *) {
    auto *base = static_cast<ascii_comm_t *>(context);
    tq251v2_comm_t *c = of(base);
    auto *in = static_cast<const tq251v2_probe_settings_t *>(input);
    if (in == nullptr) return ERR_INVALID_PARAMETER;
    Data d;
    snprintf(d, sizeof d, "%02d%02X", in->type % 100, static_cast<unsigned>(in->subversion));
    int rc = query(c, "S2", d, 4, 4);
    c->probe_valid = 0;
    if (rc != 0) return rc;
    return ascii_write_word(&c->base, "S0", in->serial);
}

void empty_log(tq251v2_log_t *out) {
    for (auto &l : out->channels) list_free_nodes(&l);
    list_free_nodes(&out->records);
}

int h_log(void *context, void *, void *output) {
    auto *base = static_cast<ascii_comm_t *>(context);
    tq251v2_comm_t *c = of(base);
    auto *out = static_cast<tq251v2_log_t *>(output);
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    empty_log(out);
    int rc = read_alarms(c, &out->alarms);
    if (rc != 0) return rc;
    return ascii_read_binary_log(&c->base, kMemory, ascii_timing().page_echo_pause_ms, [&](const uint8_t *image) {
        return tq251v2_log_decode(image, c->log_settings.logged, out);
    });
}

const proto_command_t kCommands[] = {
    {TQ251V2_CMD_GET_VERSION, "call: get version", h_version},
    {TQ251V2_CMD_SET_TIME, "call: set time", ascii_h_set_time},
    {TQ251V2_CMD_GET_ALARMS, kGetAlarms, ascii_h_get<tq251v2_comm_t, tq251v2_alarms_t, read_alarms>},
    {TQ251V2_CMD_SET_ALARMS, "call: set alarms", h_set_alarms},
    {TQ251V2_CMD_GET_SETTINGS, kGetSettings, ascii_h_get<tq251v2_comm_t, tq251v2_settings_t, read_settings>},
    {TQ251V2_CMD_SET_SETTINGS, "call: set user settings", h_set_settings},
    {TQ251V2_CMD_GET_BLUETOOTH, "call: get bluetooth", h_get_bluetooth},
    {TQ251V2_CMD_SET_BLUETOOTH, "call: set bluetooth", h_set_bluetooth},
    {TQ251V2_CMD_GET_STATUS, "call: get status", h_status},
    {TQ251V2_CMD_GET_LOG, "call: get log data", h_log},
    {TQ251V2_CMD_CLEAR_MEMORY, "call: clear memory", ascii_h_clear_memory<tq251v2_comm_t, kClearTimeout>},
    {TQ251V2_CMD_RESET_STATISTICS, "call: reset statistics", ascii_h_reset_statistics},
    {TQ251V2_CMD_SET_DEFAULTS, "call: set defaults", ascii_h_set_defaults},
    {TQ251V2_CMD_GET_LOG_SETTINGS, kGetLogSettings, ascii_h_get<tq251v2_comm_t, tq251v2_log_settings_t, read_log_settings>},
    {TQ251V2_CMD_SET_LOG_SETTINGS, "call: set log settings", ascii_h_set_log_settings16<tq251v2_comm_t, tq251v2_log_settings_t, TQ251V2_CHANNELS>},
    {TQ251V2_CMD_GET_DISPLAY, "call: get display", ascii_h_get_display},
    {TQ251V2_CMD_SET_DISPLAY, "call: set display", ascii_h_set_display},
    {TQ251V2_CMD_SET_SERVICE, "call: set service settings", h_set_service},
    {TQ251V2_CMD_GET_CLOCK_CORRECTION, "call: get clock correction", ascii_h_clock_correction},
    {TQ251V2_CMD_GET_SERVICE_BLUETOOTH, "call: get bluetooth service data", h_service_bluetooth},
    {TQ251V2_CMD_GET_PANEL_CALIBRATION, "call: get calibration", ascii_h_get_calibration},
    {TQ251V2_CMD_SET_PANEL_CALIBRATION, "call: set panel calibration", h_set_panel_calibration},
    {TQ251V2_CMD_STORE_CHECKSUM, "call: store checksum",
     h_store_checksum<tq251v2_comm_t, drop_probe, kPanelChecksum, kPanelChecksumTimeout>},
    {TQ251V2_CMD_CLEAR_CACHES, "call: clear caches", ascii_h_clear_caches},
    {TQ251V2_CMD_MEMORY_TEST, "call: memory test", ascii_h_memory_test},
    {TQ251V2_CMD_SET_PROBE, "call: set probe settings", h_set_probe},
    {TQ251V2_CMD_GET_PROBE_CALIBRATION, "call: get probe calibration",
     h_get_probe_calibration<tq251v2_probe_calibration_t>},
    {TQ251V2_CMD_SET_PROBE_CALIBRATION, "call: set probe calibration", h_set_probe_calibration},
    {TQ251V2_CMD_STORE_PROBE_CHECKSUM, "call: store probe checksum",
     h_store_checksum<tq251v2_comm_t, drop_probe, kProbeChecksum, kProbeChecksumTimeout>},
    // A TQ251 listens at 115200 baud with odd parity; the line is left so.
    {TQ251V2_CMD_CHECK_V1, "call: check for a TQ251", h_check_other<115200, 2, kV1Generation>},
};

// Log decoding.
constexpr int32_t kNone = 0x7FFFFFFF;

template <typename T>
int add(list_t *list, const T &entry) {
    // A full list takes no more; the memory cannot hold more sets anyway.
    return ascii_list_add(list, entry, TQ251V2_LOG_CAP);
}

// Bit 14: no value; else the 16-bit value, or 14 bits sign-extended.
int32_t value16_log(const uint8_t *p) {
    const uint32_t raw = conv_get_u16_be(p);
    return (raw & 0x4000) ? kNone : static_cast<int32_t>(raw);
}

int32_t altitude(const uint8_t *p) {
    const uint32_t raw = conv_get_u16_be(p);
    return (raw & 0x4000) ? kNone : conv_nbits_to_int(raw & 0x3FFF, 14);
}

// What a header says is logged.
struct Header {
    uint32_t time = 0;  // of the sample set being decoded
    int8_t group = 0, flag = 0;
    bool temperature = false, wide = false, pressure = false, altitude = false, humidity = false,
         speed = false, flow = false;

    uint32_t size() const {
        return (temperature ? (wide ? 3 : 2) : 0) + 2 * (pressure + altitude + humidity + speed + flow);
    }
};

// Derived quantities of one sample set; the temperature t in 0.01 degrees.
int derive(const Header &h, const uint8_t logged[TQ251V2_CHANNELS], const int32_t v[TQ251V2_CHANNELS],
           int32_t t, tq251v2_log_t *out) {
    auto none = [&](std::initializer_list<uint32_t> inputs) {
        for (uint32_t j : inputs)
            if (v[j] == kNone) return true;
        return false;
    };
    int rc;
    auto put = [&](uint32_t j, int32_t value) { return add(&out->channels[j], tq251_sample_t{h.time, value}); };
    if (logged[kDewPoint] && h.temperature && h.humidity) {
        int32_t dp = kNone;
        if (!none({kTemperature, kHumidity})) humid_dew_point(t / 10, v[kHumidity], &dp, nullptr, nullptr);
        if ((rc = put(kDewPoint, dp)) != 0) return rc;
    }
    if (logged[kWetBulb] && h.temperature && h.humidity) {
        int32_t wb = kNone;
        if (!none({kTemperature, kHumidity})) {
            // Out of the conversion's range there is no temperature to give.
            const double w = humid_wet_bulb(t, v[kHumidity] * 10);
            if (humid_wet_bulb_valid(w)) wb = static_cast<int32_t>(w * 10 + (w < 0 ? -0.5 : 0.5));
        }
        if ((rc = put(kWetBulb, wb)) != 0) return rc;
    }
    if (logged[kDensity] && h.temperature && h.pressure) {
        int32_t density = kNone;
        const bool humidity_missing = h.humidity && v[kHumidity] == kNone;
        if (!none({kTemperature, kPressure}) && !humidity_missing) {
            const uint32_t rh = h.humidity ? static_cast<uint32_t>(v[kHumidity]) : 500;
            density = humid_air_density(t, rh * 10, static_cast<uint32_t>(v[kPressure]));
        }
        if ((rc = put(kDensity, density)) != 0) return rc;
    }
    if (logged[kMixingRatio] && h.temperature && h.humidity && h.pressure) {
        int32_t ratio = kNone;
        if (!none({kTemperature, kHumidity, kPressure}))
            ratio = humid_mixing_ratio(t, static_cast<uint32_t>(v[kHumidity]) * 10, static_cast<uint32_t>(v[kPressure]));
        if ((rc = put(kMixingRatio, ratio)) != 0) return rc;
    }
    if (logged[kWindChill] && h.temperature && h.speed) {
        int32_t chill = kNone;
        if (!none({kTemperature, kSpeed})) chill = humid_wind_chill(t, static_cast<uint32_t>(v[kSpeed]));
        if ((rc = put(kWindChill, chill)) != 0) return rc;
    }
    return 0;
}

}  // namespace

const ascii_member_t tq251v2_member = {
    "tq251v2comm",
    ASCII_FORM2,
    kSettingCommands,
    sizeof kSettingCommands / sizeof kSettingCommands[0],
    {9600, 3, 2, 0, 1},
    {460800, 3, 0, 0, 3},
    50000,
    false,
    clear_caches_cb,
    false,
    kCommands,
    sizeof kCommands / sizeof kCommands[0],
};

int tq251v2_comm_open(tq251v2_comm_t *c, comm_channel_t *channel, const char *path, bool quick) {
    return open_generation<tq251v2_comm_t, tq251v2_member, reset>(c, channel, path, quick);
}

int tq251v2_comm_line_setup(tq251v2_comm_t *c, bool full) { return setup_generation(c, full); }

int tq251v2_log_decode(const uint8_t *image, const uint8_t logged[TQ251V2_CHANNELS], tq251v2_log_t *out) {
    // The oldest header page starts the ring.
    const uint32_t first = ascii_oldest_page(image, TQ251V2_PAGES, TQ251V2_PAGE_SIZE, 3, oldest_key);
    Header h;
    // The family's walk keeps every header and sample set inside its page.
    auto on_header = [&](const uint8_t *p) -> uint32_t {
        const uint32_t word = conv_get_u16_be(p);
        h.group = static_cast<int8_t>(word & 0x07);
        h.flow = (word >> 5) & 1;
        h.speed = (word >> 7) & 1;
        h.humidity = (word >> 9) & 1;
        h.wide = (word >> 10) & 1;
        h.altitude = (word >> 11) & 1;
        h.pressure = (word >> 12) & 1;
        h.temperature = (word >> 13) & 1;
        h.flag = static_cast<int8_t>((word >> 14) & 1);
        return h.size();
    };
    auto on_sample = [&](const uint8_t *s, uint32_t time) {
        h.time = time;
        int rc = add(&out->records, tq251_record_entry_t{time, h.group, h.flag});
        if (rc != 0) return rc;
        int32_t v[TQ251V2_CHANNELS];
        for (int32_t &x : v) x = kNone;
        struct Field {
            bool logged;
            uint32_t channel;
        } fields[] = {{h.temperature, kTemperature}, {h.pressure, kPressure}, {h.altitude, kAltitude},
                      {h.humidity, kHumidity},       {h.speed, kSpeed},       {h.flow, kFlow}};
        for (const Field &f : fields) {
            if (!f.logged) continue;
            if (f.channel == kTemperature) {
                v[f.channel] = h.wide ? temperature3(s) : temperature2(s);
                s += h.wide ? 3 : 2;
            } else {
                v[f.channel] = f.channel == kAltitude ? altitude(s) : value16_log(s);
                s += 2;
            }
            if ((rc = add(&out->channels[f.channel], tq251_sample_t{time, v[f.channel]})) != 0) return rc;
        }
        // The conversions take 0.01 degrees; the short form stores 0.1.
        int32_t t = v[kTemperature];
        if (t != kNone && !h.wide) t *= 10;
        return derive(h, logged, v, t, out);
    };
    return ascii_walk_log(image, TQ251V2_PAGES, TQ251V2_PAGE_SIZE, first, 8, on_header, on_sample);
}
