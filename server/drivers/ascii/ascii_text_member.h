// The members whose log is the 64 KiB memory in text pages (TQ231, TQ241):
// they number their common commands alike, keep the same answers for a
// while and run those commands alike. A member names its own context's
// further caches, its version, alarms and log-settings readers and the rows
// of the commands it runs its own way; the rest is here.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "common/err.h"
#include "common/records/tq241_records.h"
#include "server/drivers/ascii/ascii_handlers.h"

// Commands that the text-page members number alike.
enum : uint32_t {
    ASCII_TEXT_CMD_GET_VERSION = 1,        // in: uint8_t accept any VS; out: the member's version
    ASCII_TEXT_CMD_SET_TIME = 2,           // in: tq241_clock_t
    ASCII_TEXT_CMD_GET_ALARMS = 3,         // out: the member's alarms
    ASCII_TEXT_CMD_SET_ALARMS = 4,         // in: the member's alarms
    ASCII_TEXT_CMD_GET_STATUS = 5,         // out: the member's status body
    ASCII_TEXT_CMD_GET_DATE = 6,           // out: tq241_date_t
    ASCII_TEXT_CMD_GET_SERIAL = 7,         // out: uint16_t
    ASCII_TEXT_CMD_GET_LOG = 8,            // out: the member's log
    ASCII_TEXT_CMD_CLEAR_MEMORY = 9,
    ASCII_TEXT_CMD_RESET_STATISTICS = 10,
    ASCII_TEXT_CMD_GET_LOG_SETTINGS = 11,  // out: tq241_log_settings_t
    ASCII_TEXT_CMD_SET_LOG_SETTINGS = 12,  // in: tq241_log_settings_t
    ASCII_TEXT_PANEL_CODE = 13,            // the panel mode's request, served by the model driver
    ASCII_TEXT_CMD_SET_SERVICE = 14,       // in: the member's service settings
    ASCII_TEXT_CMD_GET_CLOCK_CORRECTION = 15,  // out: int16_t
    ASCII_TEXT_CMD_GET_CALIBRATION = 16,   // out: tq241_calibration_t
    ASCII_TEXT_CMD_SET_CALIBRATION = 17,   // in: tq241_calibration_t
};

// The context of a text-page member. More holds the member's further
// cached answers: drop() forgets them all, drop_with_version() those that
// go with the version (a service or calibration writing).
template <class Version, class Alarms, size_t FlagCount, class More>
struct ascii_text_comm_t {
    using version_t = Version;
    using alarms_t = Alarms;
    ascii_comm_t base;  // first: the framing's callbacks get it back
    uint8_t version_valid;
    Version version;
    uint8_t alarms_valid;
    uint64_t alarms_time;
    Alarms alarms;
    uint8_t log_settings_valid;
    uint64_t log_settings_time;
    tq241_log_settings_t log_settings;
    uint16_t boundary;  // last non-empty log page found; kept when the caches go
    uint8_t flags_valid;
    uint8_t flags[FlagCount];
    More more;
};

template <class C>
void ascii_text_clear_caches(C *c) {
    c->version_valid = 0;
    c->alarms_valid = 0;
    c->log_settings_valid = 0;
    c->flags_valid = 0;
    c->more.drop();
}

// The member's clear_caches callback.
template <class C>
void ascii_text_clear_caches_cb(ascii_comm_t *base) {
    ascii_text_clear_caches(reinterpret_cast<C *>(base));
}

template <class C>
void ascii_text_drop_version(C *c) {
    c->version_valid = 0;
    c->more.drop_with_version();
}

// The entries of a text-page member: open, close, line set-up and the call
// of a command from the member's table.
template <class C, const ascii_member_t &member>
int ascii_text_open(C *c, comm_channel_t *channel, const char *path, bool quick) {
    ascii_text_clear_caches(c);
    c->boundary = 0;
    return ascii_comm_open(&c->base, &member, channel, path, quick);
}

template <class C>
inline constexpr auto ascii_text_close = ascii_member_close<C>;

template <class C>
int ascii_text_line_setup(C *c, bool full) {
    return ascii_comm_line_setup(&c->base, full);
}

template <class C>
inline constexpr auto ascii_text_call = ascii_member_call<C>;

// The version from the cache, else read(&version) kept.
template <class C, class Read>
int ascii_text_version(C *c, typename C::version_t *out, Read read) {
    if (c->version_valid) {
        *out = c->version;
        return 0;
    }
    typename C::version_t v{};
    int rc = read(&v);
    if (rc != 0) return rc;
    c->version = v;
    c->version_valid = 1;
    *out = v;
    return 0;
}

// Cached alarms live 30 s.
template <class C, class Read>
int ascii_text_alarms(C *c, typename C::alarms_t *out, Read read) {
    return ascii_cached(&c->alarms_valid, &c->alarms_time, &c->alarms, 30, out, read);
}

// "VW" the variant letter (the version goes with it), then between() (0
// or an error that ends the writing), the date and the serial number with
// the clock correction.
template <class C, class S, class Between>
int ascii_text_set_service(C *c, const S *in, Between between) {
    ascii_data_t d;
    d[0] = in->version.variant;
    int rc = ascii_ask(&c->base, "VW", d, 1, 1);
    ascii_text_drop_version(c);
    if (rc != 0) return rc;
    if ((rc = between()) != 0) return rc;
    if ((rc = ascii_write_date(&c->base, in->date.year, in->date.month)) != 0) return rc;
    return ascii_write_serial_correction(&c->base, in->serial, in->clock_correction);
}

// A calibration block written: a failure drops the version, a completed
// writing every cache.
template <class C>
int ascii_text_write_calibration(C *c, const char *command, const uint8_t *bytes, uint32_t size) {
    return ascii_write_calibration(&c->base, command, bytes, size, [c] { ascii_text_drop_version(c); });
}

// A checksum stored ("SS", "SP"); the version goes with it.
template <class C, uint32_t timeout_ms>
int ascii_text_h_store_checksum(void *context, const char *command) {
    auto *c = static_cast<C *>(context);
    int rc = ascii_ask_plain(&c->base, command, timeout_ms);
    ascii_text_drop_version(c);
    return rc;
}

template <class C>
int ascii_text_h_set_calibration(void *context, void *input, void *) {
    auto *in = static_cast<const tq241_calibration_t *>(input);
    if (in == nullptr) return ERR_INVALID_PARAMETER;
    return ascii_text_write_calibration(static_cast<C *>(context), "M2", in->bytes, sizeof in->bytes);
}

template <class C>
int ascii_text_h_store_panel_checksum(void *context, void *, void *) {
    return ascii_text_h_store_checksum<C, 5000>(context, "SS");
}

inline uint32_t ascii_text_echo_pause() { return ascii_timing().page_echo_pause_ms; }

// The rows of the commands every text-page member runs alike, after the
// member's own rows. Log is the member's log record, read_alarms and
// read_log_settings its cached readers, decode its log decoding.
template <class C, class Log, int (*read_alarms)(C *, typename C::alarms_t *),
          int (*read_log_settings)(C *, tq241_log_settings_t *), void (*decode)(const uint8_t *, Log *),
          size_t N>
constexpr auto ascii_text_commands(const proto_command_t (&own)[N]) {
    const proto_command_t shared[] = {
        {ASCII_TEXT_CMD_GET_ALARMS, "call: get alarms", ascii_h_get<C, typename C::alarms_t, read_alarms>},
        {ASCII_TEXT_CMD_GET_DATE, "call: get calibration date", ascii_h_date},
        {ASCII_TEXT_CMD_GET_SERIAL, "call: get serial number", ascii_h_serial},
        {ASCII_TEXT_CMD_GET_LOG, "call: get log data",
         ascii_h_text_log<C, Log, read_alarms, decode, ascii_text_echo_pause>},
        {ASCII_TEXT_CMD_CLEAR_MEMORY, "call: clear memory", ascii_h_clear_memory<C>},
        {ASCII_TEXT_CMD_RESET_STATISTICS, "call: reset statistics", ascii_h_reset_statistics},
        {ASCII_TEXT_CMD_GET_LOG_SETTINGS, "call: get log settings",
         ascii_h_get<C, tq241_log_settings_t, read_log_settings>},
        {ASCII_TEXT_CMD_SET_LOG_SETTINGS, "call: set log settings", ascii_h_set_log_settings<C>},
        {ASCII_TEXT_CMD_GET_CLOCK_CORRECTION, "call: get clock correction", ascii_h_clock_correction},
        {ASCII_TEXT_CMD_GET_CALIBRATION, "call: get calibration", ascii_h_get_calibration},
        {ASCII_TEXT_CMD_SET_CALIBRATION, "call: set calibration", ascii_text_h_set_calibration<C>},
    };
    constexpr size_t M = sizeof shared / sizeof shared[0];
    std::array<proto_command_t, N + M> all{};
    for (size_t i = 0; i < N; ++i) all[i] = own[i];
    for (size_t i = 0; i < M; ++i) all[N + i] = shared[i];
    return all;
}
