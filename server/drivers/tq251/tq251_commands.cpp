// TQ251 command set over the ASCII framing in form 1: version with model
// check, clock, alarms, status body with the probe, log settings, service
// and probe settings, calibration blocks, and the 64 KiB log read-out with
// its decoding.
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <vector>

#include "common/conv.h"
#include "common/err.h"
#include "common/sys.h"
#include "server/drivers/ascii/ascii_handlers.h"
#include "server/drivers/tq251/tq251_comm.h"
#include "server/drivers/tq251/tq251_util.h"

// clear_caches_cb and of() turn the framing's pointer straight into a tq251_comm_t pointer. That
// holds only while base sits at offset 0 of a standard-layout struct, so a member put before it or
// a virtual method would break both casts.
static_assert(std::is_standard_layout_v<tq251_comm_t>, "the framing hands back its first member");
// Each entry takes 8 bytes: 6 * 32768 * 8 = 1572864 = 0x180000. A changed entry size or padding
// stops the build here.
static_assert(sizeof(tq251_log_area_t) == TQ251_LOG_AREA_SIZE, "six parts of 32768 entries");

namespace {

using namespace tq251_util;

// tq251_member takes the length of this list with sizeof, so an added command needs no count
// changed elsewhere.
const char *const kSettingCommands[] = {"A1", "SW", "TW", "DW", "IW", "BH", "CW",
                                        "M2", "M3", "SS", "SP", "S3", "S0"};

// Every cache, the version's too.
void clear_caches(tq251_comm_t *c) {
    // Only the valid marks go; the stored values and times stay as they were. Code that looks at
    // c->flags or c->probe directly can still see the old contents, which is why reset zeroes
    // those two as well.
    c->version_valid = 0;
    c->alarms_valid = 0;
    c->log_settings_valid = 0;
    c->flags_valid = 0;
    c->probe_valid = 0;
}

void clear_caches_cb(ascii_comm_t *base) { clear_caches(reinterpret_cast<tq251_comm_t *>(base)); }

// What an open forgets.
void reset(tq251_comm_t *c) {
    // The marks alone are not enough for a new open: read_probe tests c->flags.probe_connected
    // without asking whether the flags are valid. Zeroed flags read as "no probe" until read_flags
    // has run.
    clear_caches(c);
    c->flags = {};
    c->probe = {};
}

// A named array, because C++ does not take a string literal as a template argument and
// h_store_checksum gets the command that way.
constexpr char kProbeChecksum[] = "SP";
// Cache lives are in seconds, the unit of sys_uptime_seconds, which read_probe stores as the time
// of its entry.
constexpr uint64_t kShortLife = 30;
constexpr uint64_t kLogSettingsLife = 60;
constexpr uint8_t kNewerGeneration = 10;
constexpr uint8_t kV2Generation = 20;

// Wire position of a value -> channel of the records.
constexpr uint32_t kChannelOf[TQ251_CHANNELS] = {4, 2, 1, 5, 0, 3, 6};
// Bit of the TA error word -> channel: internal temperature, pressure,
// temperature, humidity, air flow, dew point, wet bulb.
constexpr uint32_t kErrorChannel[TQ251_CHANNELS] = {2, 4, 1, 0, 5, 3, 6};
// Indices into the per-channel arrays of the records. Put through kChannelOf, the wire order reads
// pressure, internal temperature, temperature, air flow, humidity, dew point, wet bulb. The error
// word has its own order in kErrorChannel, so the two tables can't be swapped.
enum : uint32_t { kHumidity = 0, kTemperature = 1, kInternal = 2, kDewPoint = 3, kPressure = 4, kFlow = 5, kWetBulb = 6 };

tq251_comm_t *of(void *base) { return static_cast<tq251_comm_t *>(base); }

using Data = ascii_data_t;

// One buffer serves both ways: data holds request_length characters going out and answer_length
// characters coming back, so the request text must not be relied on after the call.
int query(tq251_comm_t *c, const char *command, char *data, uint32_t request_length,
          uint32_t answer_length, uint32_t timeout_ms = 0) {
    return ascii_ask(&c->base, command, data, request_length, answer_length, timeout_ms);
}

uint32_t echo_pause() { return ascii_timing().page_echo_pause_ms; }

constexpr char kGetAlarms[] = "call: get alarms";
constexpr char kGetLogSettings[] = "call: get log settings";
constexpr char kGetSettings[] = "call: get switch-off settings";

// Used after writes that can change what the version or the probe record says, so that the next
// read asks the device again. The alarm, log settings and flags caches are left alone.
void drop_identity(tq251_comm_t *c) { c->version_valid = c->probe_valid = 0; }

// Values of TA and TM: humidity and pressure unsigned, the others signed;
// the temperature has 6 digits, the others 4.
int32_t value_of(uint32_t channel, const char *text, unsigned digits) {
    uint32_t raw = ascii_hex(text, digits);
    if (channel == kHumidity || channel == kPressure) return static_cast<int32_t>(raw);
    // The sign bit is the top bit of the field, not of a fixed 16-bit word: FF9C in 4 digits gives
    // 65436 - 65536 = -100, and FFFF9C in 6 digits gives -100 too.
    return conv_nbits_to_int(raw, 4 * digits);
}

// read_values also steps through its answers by this width, so a wrong number here shifts every
// value after that channel.
unsigned digits_of(uint32_t channel) { return channel == kTemperature ? 6 : 4; }

// Alarm thresholds: humidity, pressure and air flow unsigned.
bool unsigned_threshold(uint32_t channel) {
    // Air flow is unsigned here but signed in value_of, so the two rules can't be merged.
    return channel == kHumidity || channel == kPressure || channel == kFlow;
}

int read_alarms(tq251_comm_t *c, tq251_alarms_t *out) {
    return ascii_cached(&c->alarms_valid, &c->alarms_time, &c->alarms,
                        kShortLife, out, [&](tq251_alarms_t *fresh) {
        Data d;
        // 60 characters are 15 words of 4 digits: the flag word, then a low and a high threshold
        // for each of the 7 wire positions.
        int rc = query(c, "A0", d, 0, 60);
        if (rc != 0) return rc;
        tq251_alarms_t &a = *fresh;
        uint16_t flags = ascii_hex4(d);
        a.active = flags & 1;
        // Position w has its low mark in bit 2w+1 and its high mark in bit 2w+2, and its
        // thresholds are the words with the same numbers. For w = 1, internal temperature, these
        // are bits 3 and 4 and the characters from 12 and from 16.
        for (uint32_t w = 0; w < TQ251_CHANNELS; ++w) {
            const uint32_t k = kChannelOf[w];
            a.low_triggered[k] = (flags >> (2 * w + 1)) & 1;
            a.high_triggered[k] = (flags >> (2 * w + 2)) & 1;
            uint32_t low = ascii_hex4(d + 4 * (2 * w + 1)), high = ascii_hex4(d + 4 * (2 * w + 2));
            // The same four digits differ by channel: FFFF is 65535 for humidity and -1 for
            // temperature.
            a.low[k] = unsigned_threshold(k) ? static_cast<int32_t>(low) : conv_nbits_to_int(low, 16);
            a.high[k] = unsigned_threshold(k) ? static_cast<int32_t>(high) : conv_nbits_to_int(high, 16);
        }
        return 0;
    });
}

int read_log_settings(tq251_comm_t *c, tq251_log_settings_t *out) {
    return ascii_cached(&c->log_settings_valid, &c->log_settings_time, &c->log_settings,
                        kLogSettingsLife, out, [&](tq251_log_settings_t *fresh) {
        tq251_log_settings_t &s = *fresh;
        uint16_t logged = 0;
        int rc = ascii_read_log_settings16(&c->base, &s, &logged);
        if (rc != 0) return rc;
        // The shared reader fills the common settings and hands back the channel word, which is
        // split up here. A word of 0x2800 has bits 13 and 11 set: internal temperature and
        // temperature are logged. h_set_log_settings builds the word with the same bits, so change
        // both together.
        s.log_flow = (logged >> 7) & 1;
        s.log_humidity = (logged >> 9) & 1;
        s.log_temperature = (logged >> 11) & 1;
        s.log_pressure = (logged >> 12) & 1;
        s.log_internal = (logged >> 13) & 1;
        return 0;
    });
}

// "ST" and "RR"; cached for the probe and value steps, never served.
int read_flags(tq251_comm_t *c, tq251_flags_t *out) {
    return ascii_cached(&c->flags_valid, &c->flags_time, &c->flags, 0, out, [&](tq251_flags_t *fresh) {
        Data d;
        int rc = query(c, "ST", d, 0, 4);
        if (rc != 0) return rc;
        const uint16_t w = ascii_hex4(d);
        tq251_flags_t &f = *fresh;
        f.memory_error = w & 1;
        f.pressure_sensor_error = (w >> 1) & 1;
        f.low_voltage = (w >> 2) & 1;
        f.panel_calibration_error = (w >> 3) & 1;
        f.probe_calibration_error = (w >> 4) & 1;
        f.clock_error = (w >> 5) & 1;
        f.probe_connected = (w >> 6) & 1;
        f.humidity_sensor_error = (w >> 7) & 1;
        // Bits 8 and 9 are not taken over, so the numbering jumps from 7 to 10.
        f.probe_type_valid = (w >> 10) & 1;
        if ((rc = query(c, "RR", d, 0, 2)) != 0) return rc;
        // The answer is a byte in two hex digits, and its bit 0 is in the second one: "01" gives
        // 1.
        f.resolution_001 = conv_hex_nibble(d[1]) & 1;
        return 0;
    });
}

// "S1" while a probe is connected; cleared (and cached) without one.
int read_probe(tq251_comm_t *c, tq251_probe_t *out) {
    // Goes by the flags last read, so read_flags must come first, as in h_status. Without a probe
    // no "S1" is sent.
    if (!c->flags.probe_connected) {
        // The empty record is stored as a valid one, so set_present finds present = 0 and shows
        // none of the probe's channels.
        c->probe = {};
        c->probe_valid = 1;
        c->probe_time = sys_uptime_seconds();
        *out = c->probe;
        return 0;
    }
    return ascii_cached(&c->probe_valid, &c->probe_time, &c->probe, kShortLife, out, [&](tq251_probe_t *fresh) {
        Data d;
        // 14 characters: 4 for the serial number, 2 each for year and month of the temperature and
        // then the flow calibration, and 2 for the type.
        int rc = query(c, "S1", d, 0, 14);
        if (rc != 0) return rc;
        tq251_probe_t &p = *fresh;
        p.serial = ascii_hex4(d);
        // The year is a hex offset from 2000: "18" is 24, so 2024.
        p.temperature_calibration = {static_cast<uint16_t>(2000 + ascii_hex2(d + 4)), ascii_hex2(d + 6)};
        p.flow_calibration = {static_cast<uint16_t>(2000 + ascii_hex2(d + 8)), ascii_hex2(d + 10)};
        p.type = ascii_hex2(d + 12);
        // Not part of the answer; set here so that set_present can tell a probe that was read from
        // a cleared record.
        p.present = 1;
        return 0;
    });
}

// Which channels the probe type brings (besides internal temperature and pressure).
void set_present(const tq251_comm_t *c, tq251_values_t *v) {
    memset(v->present, 0, sizeof v->present);
    v->present[kInternal] = v->present[kPressure] = 1;
    // Reads the caches of read_flags and read_probe, so both must have run before. If any of the
    // three tests fails, only internal temperature and pressure remain present.
    if (!(c->flags.probe_connected && c->probe_valid && c->probe.present)) return;
    // Type 1 brings temperature, 2 adds air flow, 3 adds humidity instead, and 4 brings all three.
    // Dew point and wet bulb follow humidity. Other types bring no probe channel.
    const uint8_t type = c->probe.type;
    const bool humidity = type == 3 || type == 4;
    v->present[kTemperature] = type >= 1 && type <= 4;
    v->present[kFlow] = type == 2 || type == 4;
    v->present[kHumidity] = v->present[kDewPoint] = v->present[kWetBulb] = humidity;
}

int read_values(tq251_comm_t *c, tq251_values_t *v) {
    Data d;
    // 34 characters: the error word of 4, six values of 4 and the temperature's 6.
    int rc = query(c, "TA", d, 0, 34);
    if (rc != 0) return rc;
    const uint16_t errors = ascii_hex4(d);
    for (uint32_t b = 0; b < TQ251_CHANNELS; ++b) v->error[kErrorChannel[b]] = (errors >> b) & 1;
    uint32_t pos = 4;
    // The offset has to be summed up because the temperature is wider: pressure starts at 4,
    // internal temperature at 8, temperature at 12, and air flow at 18 rather than 16.
    for (uint32_t w = 0; w < TQ251_CHANNELS; ++w) {
        const uint32_t k = kChannelOf[w];
        v->current[k] = value_of(k, d + pos, digits_of(k));
        pos += digits_of(k);
    }
    set_present(c, v);
    // 102 characters: three values for each channel make 90, followed by 8 for the reset time and
    // 4 for the auto-stop time.
    if ((rc = query(c, "TM", d, 0, 102)) != 0) return rc;
    pos = 0;
    for (uint32_t w = 0; w < TQ251_CHANNELS; ++w) {
        const uint32_t k = kChannelOf[w];
        const unsigned n = digits_of(k);
        // Each channel's maximum, minimum and average stand together. For temperature they start
        // at 24, 30 and 36, and the next channel begins at 42.
        v->max[k] = value_of(k, d + pos, n);
        v->min[k] = value_of(k, d + pos + n, n);
        v->average[k] = value_of(k, d + pos + 2 * n, n);
        pos += 3 * n;
    }
    // The device counts seconds from the start of 2000, the records from 1970: a raw 86400 becomes
    // 946771200.
    v->reset_time = ascii_hex(d + pos, 8) + TQ251_EPOCH_2000;
    v->auto_stop = ascii_hex4(d + pos + 8);
    return 0;
}

int read_version(tq251_comm_t *c, uint8_t accept, tq251_version_t *out) {
    uint8_t generation = 0;
    int rc = read_generation(&c->base, kV2Generation, kNewerGeneration, accept, &generation);
    if (rc != 0) return rc;
    // Filled as a local copy, so a failed model check leaves the caller's record untouched.
    tq251_version_t v{};
    if ((rc = ascii_read_model_version(&c->base, "TQ-251", &v)) != 0) return rc;
    v.vs = generation;
    *out = v;
    return 0;
}

int h_version(void *base, void *input, void *output) {
    tq251_comm_t *c = of(base);
    auto *out = static_cast<tq251_version_t *>(output);
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    // This cache has no age limit: it holds until clear_caches or drop_identity. While it is valid
    // nothing is exchanged and the accept flag in input is not looked at.
    if (c->version_valid) {
        *out = c->version;
        return 0;
    }
    tq251_version_t v{};
    int rc = read_version(c, ascii_accept_any(input), &v);
    if (rc != 0) return rc;
    c->version = v;
    c->version_valid = 1;
    *out = v;
    return 0;
}

int h_set_time(void *context, void *input, void *) {
    auto *base = static_cast<ascii_comm_t *>(context);
    auto *in = static_cast<const tq251_clock_t *>(input);
    if (in == nullptr) return ERR_INVALID_PARAMETER;
    return ascii_set_time(base, in, '2');
}

int h_set_clock_mode(void *context, void *input, void *) {
    auto *base = static_cast<ascii_comm_t *>(context);
    return ascii_write_clock_mode(base, static_cast<const uint8_t *>(input));
}

int h_set_alarms(void *base, void *input, void *) {
    tq251_comm_t *c = of(base);
    auto *in = static_cast<const tq251_alarms_t *>(input);
    if (in == nullptr) return ERR_INVALID_PARAMETER;
    Data d;
    // The triggered flags are the device's own: only alarming active is sent.
    ascii_put_hex(d, in->active ? 1 : 0, 4);
    // Thresholds go to the same positions that read_alarms takes them from: 4 flag characters plus
    // 14 words make the 60 sent.
    for (uint32_t w = 0; w < TQ251_CHANNELS; ++w) {
        const uint32_t k = kChannelOf[w];
        ascii_put_s16(d + 4 * (2 * w + 1), in->low[k]);
        ascii_put_s16(d + 4 * (2 * w + 2), in->high[k]);
    }
    int rc = query(c, "A1", d, 60, 60);
    // Dropped on failure too, since a missing answer does not tell whether the device took the new
    // thresholds.
    c->alarms_valid = 0;
    return rc;
}

int h_status(void *context, void *, void *output) {
    auto *base = static_cast<ascii_comm_t *>(context);
    tq251_comm_t *c = of(base);
    auto *out = static_cast<tq251_status_body_t *>(output);
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    int rc;
    // The order matters: the probe step needs the flags, and the value step needs both to mark its
    // present channels. The first failure ends the read and leaves the parts already filled in
    // out. Serial number and panel calibration date are not set here; they come from h_serial.
    if ((rc = read_flags(c, &out->flags)) != 0) return rc;
    if ((rc = read_probe(c, &out->probe)) != 0) return rc;
    if ((rc = read_values(c, &out->values)) != 0) return rc;
    if ((rc = read_alarms(c, &out->alarms)) != 0) return rc;
    if ((rc = read_log_settings(c, &out->log_settings)) != 0) return rc;
    return ascii_read_clock(&c->base, &out->clock);
}

int h_serial(void *base, void *, void *output) {
    tq251_comm_t *c = of(base);
    auto *out = static_cast<tq251_status_body_t *>(output);
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    Data d;
    int rc = query(c, "SR", d, 0, 8);
    if (rc != 0) return rc;
    // Only these two fields of the body are written; the rest stays as the caller passed it.
    out->serial = ascii_hex4(d);
    out->panel_calibration = {static_cast<uint16_t>(2000 + ascii_hex2(d + 4)), ascii_hex2(d + 6)};
    return 0;
}

int h_log(void *context, void *, void *output) {
    auto *base = static_cast<ascii_comm_t *>(context);
    tq251_comm_t *c = of(base);
    auto *out = static_cast<tq251_log_t *>(output);
    // The area belongs to the caller, which must reserve it beforehand and free it afterwards.
    if (out == nullptr || out->area == nullptr) return ERR_INVALID_PARAMETER;
    int rc = read_alarms(c, &out->alarms);
    if (rc != 0) return rc;
    // 65536 bytes, filled with 0xFF so that whatever the page reader does not write has a defined
    // content.
    std::vector<uint8_t> image(TQ251_PAGES * TQ251_PAGE_SIZE, 0xFF);
    // A page given up keeps the run of empty pages going.
    if ((rc = ascii_read_text_pages(&c->base, image.data(), echo_pause(), true)) != 0) return rc;
    // Reached only after the page read has succeeded, so on an error the sample counts in out are
    // not touched.
    tq251_log_decode(image.data(), out);
    return 0;
}

int h_set_log_settings(void *context, void *input, void *) {
    auto *base = static_cast<ascii_comm_t *>(context);
    tq251_comm_t *c = of(base);
    auto *in = static_cast<const tq251_log_settings_t *>(input);
    if (in == nullptr) return ERR_INVALID_PARAMETER;
    // Inverse of the split in read_log_settings: air flow and pressure alone give 0x80 + 0x1000 =
    // 0x1080.
    uint32_t logged = (in->log_flow ? 1u << 7 : 0) | (in->log_humidity ? 1u << 9 : 0) |
                      (in->log_temperature ? 1u << 11 : 0) | (in->log_pressure ? 1u << 12 : 0) |
                      (in->log_internal ? 1u << 13 : 0);
    int rc = ascii_write_log_settings16(&c->base, in, logged);
    c->log_settings_valid = 0;
    return rc;
}

int h_set_service(void *context, void *input, void *) {
    auto *base = static_cast<ascii_comm_t *>(context);
    tq251_comm_t *c = of(base);
    auto *in = static_cast<const tq251_service_settings_t *>(input);
    if (in == nullptr) return ERR_INVALID_PARAMETER;
    // Done before the first write because either write can end the function early, perhaps with
    // part of the service data already changed.
    drop_identity(c);
    int rc = ascii_write_date(&c->base, in->date.year, in->date.month);
    if (rc != 0) return rc;
    return ascii_write_serial_correction(&c->base, in->serial, in->clock_correction);
}

// A failure drops the version and the probe, a completed writing every cache.
int write_calibration(ascii_comm_t *base, const char *command, const void *input) {
    auto *in = static_cast<const tq251_calibration_t *>(input);
    if (in == nullptr) return ERR_INVALID_PARAMETER;
    return ascii_write_calibration(base, command, in->bytes, sizeof in->bytes, [&] { drop_identity(of(base)); });
}

int h_set_panel_calibration(void *context, void *input, void *) {
    return write_calibration(static_cast<ascii_comm_t *>(context), "M2", input);
}

int h_set_probe_calibration(void *context, void *input, void *) {
    return write_calibration(static_cast<ascii_comm_t *>(context), "M3", input);
}

int h_set_probe(void *context, void *input, void *) {
    auto *base = static_cast<ascii_comm_t *>(context);
    tq251_comm_t *c = of(base);
    auto *in = static_cast<const tq251_probe_t *>(input);
    if (in == nullptr) return ERR_INVALID_PARAMETER;
    Data d;
    // The remainder keeps the text to the two characters that query sends: type 4 goes out as
    // "04".
    snprintf(d, sizeof d, "%02d", in->type % 100);
    int rc = query(c, "S3", d, 2, 2);
    // Ahead of the error check, so a failed type write also makes the next status read the probe
    // again. The serial number is sent only once the type has gone through.
    drop_identity(c);
    if (rc != 0) return rc;
    return ascii_write_word(&c->base, "S0", in->serial);
}

int h_set_settings(void *context, void *input, void *) {
    auto *base = static_cast<ascii_comm_t *>(context);
    auto *in = static_cast<const tq251_settings_t *>(input);
    if (in == nullptr) return ERR_INVALID_PARAMETER;
    return ascii_write_turn_off(base, in);
}

int h_set_resolution(void *context, void *input, void *) {
    auto *base = static_cast<ascii_comm_t *>(context);
    tq251_comm_t *c = of(base);
    auto *in = static_cast<const uint8_t *>(input);
    if (in == nullptr) return ERR_INVALID_PARAMETER;
    int rc = ascii_write_byte(&c->base, "RW", *in);
    // The resolution is part of the flags record, as resolution_001.
    c->flags_valid = 0;
    return rc;
}

int h_set_auto_stop(void *context, void *input, void *) {
    auto *base = static_cast<ascii_comm_t *>(context);
    tq251_comm_t *c = of(base);
    auto *in = static_cast<const uint16_t *>(input);
    if (in == nullptr) return ERR_INVALID_PARAMETER;
    // No cache to drop: the auto-stop time is read anew with "TM" on each status.
    return ascii_write_word(&c->base, "TS", *in);
}


// The handlers get the framing's object as a void pointer; some take it as ascii_comm_t, others as
// tq251_comm_t, and both are the same address. Code 12 has no row, as the model driver serves it.
const proto_command_t kCommands[] = {
    {TQ251_CMD_GET_VERSION, "call: get version", h_version},
    {TQ251_CMD_SET_TIME, "call: set time", h_set_time},
    {TQ251_CMD_GET_ALARMS, kGetAlarms, ascii_h_get<tq251_comm_t, tq251_alarms_t, read_alarms>},
    {TQ251_CMD_SET_ALARMS, "call: set alarms", h_set_alarms},
    {TQ251_CMD_GET_STATUS, "call: get status", h_status},
    {TQ251_CMD_GET_SERIAL, "call: get serial number", h_serial},
    {TQ251_CMD_GET_LOG, "call: get log data", h_log},
    {TQ251_CMD_CLEAR_MEMORY, "call: clear memory", ascii_h_clear_memory<tq251_comm_t>},
    {TQ251_CMD_RESET_STATISTICS, "call: reset statistics", ascii_h_reset_statistics},
    {TQ251_CMD_GET_LOG_SETTINGS, kGetLogSettings, ascii_h_get<tq251_comm_t, tq251_log_settings_t, read_log_settings>},
    {TQ251_CMD_SET_LOG_SETTINGS, "call: set log settings", h_set_log_settings},
    {TQ251_CMD_SET_SERVICE, "call: set service settings", h_set_service},
    {TQ251_CMD_GET_CLOCK_CORRECTION, "call: get clock correction", ascii_h_clock_correction},
    {TQ251_CMD_GET_PANEL_CALIBRATION, "call: get panel calibration", ascii_h_get_calibration},
    {TQ251_CMD_SET_PANEL_CALIBRATION, "call: set panel calibration", h_set_panel_calibration},
    {TQ251_CMD_SET_PROBE_CALIBRATION, "call: set probe calibration", h_set_probe_calibration},
    {TQ251_CMD_STORE_CHECKSUM, "call: store checksum",
     h_store_checksum<tq251_comm_t, drop_identity, kPanelChecksum, kPanelChecksumTimeout>},
    {TQ251_CMD_STORE_PROBE_CHECKSUM, "call: store probe checksum",
     h_store_checksum<tq251_comm_t, drop_identity, kProbeChecksum, kProbeChecksumTimeout>},
    {TQ251_CMD_GET_PROBE_CALIBRATION, "call: get probe calibration", h_get_probe_calibration<tq251_calibration_t>},
    {TQ251_CMD_SET_PROBE, "call: set probe settings", h_set_probe},
    {TQ251_CMD_GET_SETTINGS, kGetSettings, ascii_h_get<ascii_comm_t, tq251_settings_t, ascii_read_turn_off>},
    {TQ251_CMD_SET_SETTINGS, "call: set switch-off settings", h_set_settings},
    {TQ251_CMD_CLEAR_CACHES, "call: clear caches", ascii_h_clear_caches},
    {TQ251_CMD_MEMORY_TEST, "call: memory test", ascii_h_memory_test},
    {TQ251_CMD_SET_RESOLUTION, "call: set resolution", h_set_resolution},
    {TQ251_CMD_SET_CLOCK_MODE, "call: set clock mode", h_set_clock_mode},
    {TQ251_CMD_SET_AUTO_STOP, "call: set auto-stop time", h_set_auto_stop},
    // A TQ251v2 listens at 460800 baud without parity; the line is left so.
    {TQ251_CMD_CHECK_V2, "call: check for a TQ251v2", h_check_other<460800, 0, kV2Generation>},
};

// Log decoding.
constexpr int32_t kNone = 0x7FFFFFFF;

void add_sample(tq251_sample_t *part, uint16_t *count, uint32_t time, int32_t value) {
    // A full part drops the samples that follow instead of writing past its end; the other parts
    // go on filling.
    if (*count >= TQ251_LOG_ROOM) return;
    part[*count] = {time, value};
    ++*count;
}

// Bit 14: no value; else the low 14 bits, signed or not.
int32_t value14(const uint8_t *p, bool is_signed) {
    // Bit 15 is ignored. 0x4000 gives kNone, while 0x3FFF gives -1 when signed and 16383 when not.
    const uint32_t raw = conv_get_u16_be(p);
    if (raw & 0x4000) return kNone;
    return is_signed ? conv_nbits_to_int(raw & 0x3FFF, 14) : static_cast<int32_t>(raw & 0x3FFF);
}

}  // namespace

// The values are matched by position, so they must keep the field order of ascii_member_t.
const ascii_member_t tq251_member = {
    "tq251comm",
    ASCII_FORM1,
    kSettingCommands,
    sizeof kSettingCommands / sizeof kSettingCommands[0],
    {9600, 3, 2, 0, 1},
    {115200, 3, 2, 0, 3},
    25000,
    false,
    clear_caches_cb,
    true,
    kCommands,
    sizeof kCommands / sizeof kCommands[0],
};

int tq251_comm_open(tq251_comm_t *c, comm_channel_t *channel, const char *path, bool quick) {
    return open_generation<tq251_comm_t, tq251_member, reset>(c, channel, path, quick);
}

int tq251_comm_line_setup(tq251_comm_t *c, bool full) { return setup_generation(c, full); }

void tq251_log_decode(const uint8_t *image, tq251_log_t *out) {
    // Zeroed before the area is checked, so a log without an area comes back empty rather than
    // with old counts.
    out->internal_count = out->temperature_count = out->pressure_count = 0;
    out->humidity_count = out->flow_count = out->record_count = 0;
    tq251_log_area_t *area = out->area;
    if (area == nullptr) return;
    // The oldest header page starts the ring.
    const uint32_t first = ascii_oldest_page(image, TQ251_PAGES, TQ251_PAGE_SIZE, 3, oldest_key);
    // Layout of the current record, set by on_header and used by on_sample until the next header
    // replaces it.
    int8_t group = 0, flag = 0;
    bool internal = false, pressure = false, temperature = false, wide = false, humidity = false,
         flow = false;
    // The family's walk keeps every header and sample set inside its page.
    auto on_header = [&](const uint8_t *h) -> uint32_t {
        // Example: d = 0x2C means internal temperature and a wide temperature; e = 0x83 adds air
        // flow and group 3.
        const uint8_t d = h[0], e = h[1];
        internal = (d >> 5) & 1;
        pressure = (d >> 4) & 1;
        temperature = (d >> 3) & 1;
        wide = (d >> 2) & 1;
        humidity = (d >> 1) & 1;
        flag = static_cast<int8_t>((d >> 6) & 1);
        flow = (e >> 7) & 1;
        group = static_cast<int8_t>(e & 0x07);
        // Bytes in one sample set, 2 + 3 + 2 = 7 in that example. It must equal what on_sample
        // consumes, or later sets would be read from the wrong place. The wide bit counts only
        // together with temperature.
        return (internal ? 2 : 0) + (pressure ? 2 : 0) + (temperature ? (wide ? 3 : 2) : 0) + (humidity ? 2 : 0) +
               (flow ? 2 : 0);
    };
    auto on_sample = [&](const uint8_t *s, uint32_t time) {
        // One entry per sample set, whichever channels it holds. Channel parts grow only when
        // their channel is logged, so their indices need not match the records; the time links
        // them.
        if (out->record_count < TQ251_LOG_ROOM) area->records[out->record_count++] = {time, group, flag};
        // The values carry no channel mark, so they must be taken in exactly this order, with s
        // moved on past each one present.
        if (internal) {
            add_sample(area->internal, &out->internal_count, time, value14(s, true));
            s += 2;
        }
        if (pressure) {
            add_sample(area->pressure, &out->pressure_count, time, value14(s, false));
            s += 2;
        }
        if (temperature) {
            // The wide form takes 3 bytes and has its own decoder; the step below has to use the
            // same choice.
            add_sample(area->temperature, &out->temperature_count, time, wide ? temperature3(s) : temperature2(s));
            s += wide ? 3 : 2;
        }
        if (humidity) {
            add_sample(area->humidity, &out->humidity_count, time, value14(s, false));
            s += 2;
        }
        // Last in the set, so s need not move on. Signed, like the air flow of "TA" and unlike its
        // alarm thresholds.
        if (flow) add_sample(area->flow, &out->flow_count, time, value14(s, true));
        return 0;
    };
    ascii_walk_log(image, TQ251_PAGES, TQ251_PAGE_SIZE, first, 8, on_header, on_sample);
}
