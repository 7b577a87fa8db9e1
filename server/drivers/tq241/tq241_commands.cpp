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

static_assert(std::is_standard_layout_v<tq241_comm_t>, "the framing hands back its first member");

namespace {

tq241_timing_t g_timing = {500};

const char *const kSettingCommands[] = {"A1", "VW", "SW", "TW", "DW", "IW", "BH", "CW", "M2", "SS"};

void clear_caches_cb(ascii_comm_t *base) { tq241_clear_caches(reinterpret_cast<tq241_comm_t *>(base)); }

// Answer time-outs of the long operations.
constexpr uint32_t kClearTimeout = 25000;
constexpr uint32_t kChecksumTimeout = 5000;
constexpr uint32_t kMemoryTestTimeout = 200000;
constexpr uint64_t kShortLife = 30;
// Probes of one memory search: a consistent memory needs at most 10.
constexpr uint32_t kSearchProbes = 64;

tq241_comm_t *of(ascii_comm_t *base) { return reinterpret_cast<tq241_comm_t *>(base); }

int query(tq241_comm_t *c, const char *command, char *data, uint32_t request_length,
          uint32_t answer_length, uint32_t timeout_ms = 0, bool crc16 = false) {
    return tq241_comm_query(c, command, data, request_length, answer_length,
                            timeout_ms == 0 ? c->base.timeout_ms : timeout_ms, crc16);
}

int16_t s16(const char *text) { return static_cast<int16_t>(conv_nbits_to_int(ascii_hex(text, 4), 16)); }

void put_s16(char *out, int16_t v) { ascii_put_hex(out, conv_int_to_nbits(v, 16), 4); }

uint32_t now_seconds() {
    sys_time_t t{};
    sys_time_now(&t);
    return static_cast<uint32_t>(t.sec);
}

bool fresh(uint8_t valid, uint64_t since, uint64_t life) {
    return valid && sys_uptime_seconds() - since < life;
}

#define LOG(c, ...) ascii_comm_log(&(c)->base, PROTO_TRACE_COMMAND, __VA_ARGS__)

// Wire order of the ten thresholds.
int16_t *threshold(tq241_alarms_t *a, int i) {
    int16_t *order[10] = {&a->t1_lower, &a->t1_upper, &a->t2_lower, &a->t2_upper, &a->t1_t2_lower,
                          &a->t1_t2_upper, &a->rh_lower, &a->rh_upper, &a->t2_dew_point_lower,
                          &a->t2_dew_point_upper};
    return order[i];
}

int read_alarms(tq241_comm_t *c, tq241_alarms_t *out) {
    if (fresh(c->alarms_valid, c->alarms_time, kShortLife)) {
        *out = c->alarms;
        return 0;
    }
    char d[ASCII_DATA_ROOM_FORM1];
    int rc = query(c, "A0", d, 0, 42);
    if (rc != 0) return rc;
    tq241_alarms_t a{};
    a.active = conv_hex_nibble(d[1]) & 1;
    for (int i = 0; i < 10; ++i) *threshold(&a, i) = s16(d + 2 + 4 * i);
    c->alarms = a;
    c->alarms_valid = 1;
    c->alarms_time = sys_uptime_seconds();
    *out = a;
    return 0;
}

int read_resolution(tq241_comm_t *c, uint8_t *out) {
    if (fresh(c->resolution_valid, c->resolution_time, kShortLife)) {
        *out = c->resolution;
        return 0;
    }
    char d[ASCII_DATA_ROOM_FORM1];
    int rc = query(c, "RR", d, 0, 2);
    if (rc != 0) return rc;
    c->resolution = static_cast<uint8_t>(ascii_hex(d, 2));
    c->resolution_valid = 1;
    c->resolution_time = sys_uptime_seconds();
    *out = c->resolution;
    return 0;
}

// "MN": whether the page holds data. 13 after five wrong answers.
int probe_page(tq241_comm_t *c, uint32_t page, bool *empty) {
    for (uint32_t k = 1;; ++k) {
        char d[ASCII_DATA_ROOM_FORM1];
        ascii_put_hex(d, page, 2);
        int rc = query(c, "MN", d, 2, 5);
        if (rc != 0) return rc;
        if (ascii_hex(d, 2) != page) {
            if (k >= TQ241_PAGE_TRIES) return ERR_INVALID_DATA;
            proto_pause(g_timing.page_echo_pause_ms);
            continue;
        }
        if (d[4] != 'P') {
            if (k >= TQ241_PAGE_TRIES) return ERR_INVALID_DATA;
            continue;
        }
        *empty = ascii_hex(d + 2, 2) == 0xFF;
        return 0;
    }
}

// A probe that fails with 13 is made again on the same page, a bounded
// number of times.
int probe_again(tq241_comm_t *c, uint32_t page, bool *empty) {
    int rc = ERR_INVALID_DATA;
    for (uint32_t k = 0; k < TQ241_PAGE_TRIES && rc == ERR_INVALID_DATA; ++k) rc = probe_page(c, page, empty);
    return rc;
}

uint16_t fill_of(uint32_t pages) { return static_cast<uint16_t>((pages * 1000) >> 8); }

// Last non-empty page and the fill in 0.1 %. 0, or 13 when the probes keep
// failing; another failure ends the search with what was found.
int memory_fill(tq241_comm_t *c, uint16_t *fill) {
    uint32_t b = c->boundary > 255 ? 0 : c->boundary;
    bool empty = false;
    int rc;
    *fill = 0xFFFF;
    auto failed = [&](int code) {
        if (code == ERR_INVALID_DATA) return code;
        c->boundary = 0xFFFF;
        return 0;
    };
    if (b >= 1 && b <= 254) {
        if ((rc = probe_again(c, b, &empty)) != 0) return failed(rc);
        if (!empty) {
            if ((rc = probe_again(c, b + 1, &empty)) != 0) return failed(rc);
            if (empty) {
                *fill = fill_of(b + 1);
                return 0;
            }
        }
    } else {
        if (b == 0) {
            if ((rc = probe_again(c, 0, &empty)) != 0) return failed(rc);
            if (empty) {
                c->boundary = 0;
                *fill = 0;
                return 0;
            }
        }
        if ((rc = probe_again(c, 255, &empty)) != 0) return failed(rc);
        if (!empty) {
            c->boundary = 255;
            *fill = 1000;
            return 0;
        }
    }
    int32_t low = 0, high = 255, m = 127;
    for (uint32_t probes = 0; probes < kSearchProbes; ++probes) {
        if ((rc = probe_again(c, static_cast<uint32_t>(m), &empty)) != 0) return failed(rc);
        if (!empty) {
            low = m + 1;
            *fill = fill_of(static_cast<uint32_t>(m + 1));
            if (m == 255) {
                c->boundary = 255;
                *fill = 1000;
                return 0;
            }
        } else {
            high = m - 1;
            *fill = fill_of(static_cast<uint32_t>(m));
            if (m == 0) {
                c->boundary = 0;
                *fill = 0;
                return 0;
            }
        }
        if (low > high && m <= high) {
            c->boundary = static_cast<uint16_t>(m);
            return 0;
        }
        m = (low + high) >> 1;
    }
    // Pages that change under the search: give up rather than probe forever.
    return ERR_INVALID_DATA;
}

int read_log_settings(tq241_comm_t *c, tq241_log_settings_t *out) {
    if (c->log_settings_valid) {
        uint64_t life = c->log_settings.interval >= 30 ? 60 : 20;
        if (fresh(1, c->log_settings_time, life)) {
            *out = c->log_settings;
            return 0;
        }
    }
    uint16_t fill = 0xFFFF;
    int rc = memory_fill(c, &fill);
    if (rc != 0) return rc;
    char d[ASCII_DATA_ROOM_FORM1];
    if ((rc = query(c, "IR", d, 0, 8)) != 0) return rc;
    tq241_log_settings_t s{};
    s.interval = static_cast<uint16_t>(ascii_hex(d, 4));
    s.group = static_cast<uint8_t>(ascii_hex(d + 4, 2));
    uint8_t bits = conv_hex_nibble(d[7]);
    s.logging_on = bits & 1;
    s.overwrite = (bits >> 1) & 1;
    s.sound = (conv_hex_nibble(d[6]) >> 3) & 1;
    s.memory_fill = fill;
    c->log_settings = s;
    c->log_settings_valid = 1;
    c->log_settings_time = sys_uptime_seconds();
    *out = s;
    return 0;
}

int h_version(ascii_comm_t *base, qvxs_comm_request_t *r) {
    tq241_comm_t *c = of(base);
    LOG(c, "call: get version");
    auto *out = static_cast<tq241_version_t *>(r->output);
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    if (c->version_valid) {
        *out = c->version;
        return 0;
    }
    char d[ASCII_DATA_ROOM_FORM1];
    int rc = query(c, "VR", d, 0, 10);
    if (rc != 0) return rc;
    if (memcmp(d, "TQ-241", 6) != 0) return ERR_WRONG_DEVICE;
    tq241_version_t v{};
    v.minor = static_cast<uint8_t>(d[9] - '0');
    v.major = static_cast<uint8_t>(d[8] - '0');
    v.variant = d[6];
    if ((rc = query(c, "VS", d, 0, 2)) != 0) return rc;
    if (d[0] < '0' || d[0] > '9' || d[1] < '0' || d[1] > '9') return ERR_INVALID_DATA;
    v.vs = static_cast<uint8_t>((d[0] - '0') * 10 + (d[1] - '0'));
    uint8_t accept = r->input != nullptr ? *static_cast<const uint8_t *>(r->input) : 0;
    if (v.vs > 10 && accept == 0) return ERR_FIRMWARE_VERSION;
    c->version = v;
    c->version_valid = 1;
    *out = v;
    return 0;
}

int h_set_time(ascii_comm_t *base, qvxs_comm_request_t *r) {
    tq241_comm_t *c = of(base);
    LOG(c, "call: set time");
    auto *in = static_cast<const tq241_clock_t *>(r->input);
    if (in == nullptr) return ERR_INVALID_PARAMETER;
    int64_t t = in->time;
    if (in->time == 0 || in->time == 0xFFFFFFFFu) t = static_cast<int64_t>(now_seconds()) + 1;
    if (t < TQ241_EPOCH_2000) return ERR_INVALID_PARAMETER;
    struct tm tm{};
    time_localtime(&tm, &t);
    char d[ASCII_DATA_ROOM_FORM1];
    ascii_put_hex(d, static_cast<uint32_t>(t - TQ241_EPOCH_2000), 8);
    d[8] = tm.tm_isdst > 0 ? '1' : '0';
    return query(c, "TW", d, 9, 9);
}

int h_get_alarms(ascii_comm_t *base, qvxs_comm_request_t *r) {
    tq241_comm_t *c = of(base);
    LOG(c, "call: get alarms");
    auto *out = static_cast<tq241_alarms_t *>(r->output);
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    return read_alarms(c, out);
}

int h_set_alarms(ascii_comm_t *base, qvxs_comm_request_t *r) {
    tq241_comm_t *c = of(base);
    LOG(c, "call: set alarms");
    auto *in = static_cast<tq241_alarms_t *>(r->input);
    if (in == nullptr) return ERR_INVALID_PARAMETER;
    char d[ASCII_DATA_ROOM_FORM1];
    d[0] = '0';
    d[1] = in->active ? '1' : '0';
    for (int i = 0; i < 10; ++i) put_s16(d + 2 + 4 * i, *threshold(in, i));
    int rc = query(c, "A1", d, 42, 42);
    c->alarms_valid = 0;
    return rc;
}

int h_get_turn_off(ascii_comm_t *base, qvxs_comm_request_t *r) {
    tq241_comm_t *c = of(base);
    LOG(c, "call: get turn off");
    auto *out = static_cast<tq241_turn_off_t *>(r->output);
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    char d[ASCII_DATA_ROOM_FORM1];
    int rc = query(c, "OR", d, 0, 2);
    if (rc != 0) return rc;
    uint8_t v = static_cast<uint8_t>(ascii_hex(d, 2));
    out->enabled = v != 0;
    out->minutes = v;
    return 0;
}

int h_set_turn_off(ascii_comm_t *base, qvxs_comm_request_t *r) {
    tq241_comm_t *c = of(base);
    LOG(c, "call: set turn off");
    auto *in = static_cast<const tq241_turn_off_t *>(r->input);
    if (in == nullptr) return ERR_INVALID_PARAMETER;
    char d[ASCII_DATA_ROOM_FORM1];
    ascii_put_hex(d, in->minutes, 2);
    return query(c, "OW", d, 2, 2);
}

int h_get_resolution(ascii_comm_t *base, qvxs_comm_request_t *r) {
    tq241_comm_t *c = of(base);
    LOG(c, "call: get resolution");
    auto *out = static_cast<uint8_t *>(r->output);
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    return read_resolution(c, out);
}

int h_set_resolution(ascii_comm_t *base, qvxs_comm_request_t *r) {
    tq241_comm_t *c = of(base);
    LOG(c, "call: set resolution");
    auto *in = static_cast<const uint8_t *>(r->input);
    if (in == nullptr) return ERR_INVALID_PARAMETER;
    char d[ASCII_DATA_ROOM_FORM1];
    ascii_put_hex(d, *in, 2);
    int rc = query(c, "RW", d, 2, 2);
    c->resolution_valid = 0;
    return rc;
}

int h_status(ascii_comm_t *base, qvxs_comm_request_t *r) {
    tq241_comm_t *c = of(base);
    auto *out = static_cast<tq241_status_body_t *>(r->output);
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    char d[ASCII_DATA_ROOM_FORM1];
    int rc = query(c, "ST", d, 0, 4);
    if (rc != 0) return rc;
    uint8_t low = conv_hex_nibble(d[3]), high = conv_hex_nibble(d[2]);
    for (int i = 0; i < 4; ++i) c->flags[i] = (low >> i) & 1;
    c->flags[TQ241_CLOCK_ERROR] = (high >> 1) & 1;
    c->flags[TQ241_PROBE_CONNECTED] = (high >> 2) & 1;
    c->flags_valid = 1;
    memcpy(out->flags, c->flags, sizeof out->flags);

    tq241_values_t &v = out->values;
    const char variant = c->version_valid ? c->version.variant : 0;
    const bool probe = c->flags[TQ241_PROBE_CONNECTED] != 0;
    const bool broken = c->flags[TQ241_CIRCUIT_ERROR] || c->flags[TQ241_LOW_VOLTAGE] ||
                        c->flags[TQ241_CALIBRATION_ERROR];
    if ((rc = query(c, "TE", d, 0, 16)) != 0) return rc;
    v.t1 = s16(d);
    v.t2 = s16(d + 4);
    v.dew_point = s16(d + 8);
    v.wet_bulb = s16(d + 12);
    v.t1_t2 = static_cast<int16_t>(v.t1 - v.t2);
    v.t2_dew_point = static_cast<int16_t>(v.t2 - v.dew_point);
    v.t1_invalid = v.t1 < -4000 || v.t1 > 8500 || broken;
    v.t2_invalid = v.t2 < -5000 || v.t2 > 12000 || broken || (variant == 'P' && !probe);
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
    if (humidity) {
        if ((rc = query(c, "WR", d, 0, 4)) != 0) return rc;
        v.rh = s16(d);
        v.rh_invalid = v.rh <= 0 || v.rh >= 1000;
    }
    v.t2_dew_point_invalid = v.wet_bulb_invalid = v.dew_point_invalid = v.t1_invalid || v.rh_invalid;

    if ((rc = read_resolution(c, &out->resolution)) != 0) return rc;
    if ((rc = read_alarms(c, &out->alarms)) != 0) return rc;
    if ((rc = read_log_settings(c, &out->log_settings)) != 0) return rc;
    if ((rc = query(c, "TR", d, 0, 9)) != 0) return rc;
    out->clock.time = ascii_hex(d, 8) + TQ241_EPOCH_2000;
    out->clock.difference = static_cast<int32_t>(static_cast<int64_t>(now_seconds()) - out->clock.time);
    out->clock.digit = conv_hex_nibble(d[8]);
    return 0;
}

int h_date(ascii_comm_t *base, qvxs_comm_request_t *r) {
    tq241_comm_t *c = of(base);
    LOG(c, "call: get calibration date");
    auto *out = static_cast<tq241_date_t *>(r->output);
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    char d[ASCII_DATA_ROOM_FORM1];
    int rc = query(c, "DR", d, 0, 4);
    if (rc != 0) return rc;
    out->year = static_cast<uint16_t>(2000 + ascii_hex(d, 2));
    out->month = static_cast<uint8_t>(ascii_hex(d + 2, 2));
    return 0;
}

int h_serial(ascii_comm_t *base, qvxs_comm_request_t *r) {
    tq241_comm_t *c = of(base);
    LOG(c, "call: get serial number");
    auto *out = static_cast<uint16_t *>(r->output);
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    char d[ASCII_DATA_ROOM_FORM1];
    int rc = query(c, "SR", d, 0, 4);
    if (rc == 0) *out = static_cast<uint16_t>(ascii_hex(d, 4));
    return rc;
}

// "MR" of one page into image; 0 also when the page is skipped.
int read_page(tq241_comm_t *c, uint32_t page, uint8_t *image, bool *empty) {
    *empty = false;
    for (uint32_t k = 1;; ++k) {
        char d[ASCII_DATA_ROOM_FORM1];
        ascii_put_hex(d, page, 2);
        int rc = query(c, "MR", d, 2, 515, 0, true);
        if (rc != 0) return rc;
        if (ascii_hex(d, 2) != page) {
            if (k >= TQ241_PAGE_TRIES) return ERR_INVALID_DATA;
            proto_pause(g_timing.page_echo_pause_ms);
            continue;
        }
        if (d[514] != 'P') {
            if (k >= TQ241_PAGE_TRIES) return 0;  // skipped: stays 0xFF
            continue;
        }
        uint8_t bytes[TQ241_PAGE_SIZE];
        for (uint32_t i = 0; i < TQ241_PAGE_SIZE; ++i) bytes[i] = static_cast<uint8_t>(ascii_hex(d + 2 + 2 * i, 2));
        if (bytes[0] == 0xFF) {
            *empty = true;
            return 0;
        }
        memcpy(image + page * TQ241_PAGE_SIZE, bytes, TQ241_PAGE_SIZE);
        return 0;
    }
}

void add_sample(tq241_sample_t *list, uint16_t *count, uint32_t time, int16_t value) {
    if (*count >= TQ241_LOG_ROOM) return;
    list[*count] = {time, value};
    ++*count;
}

int16_t wire_temperature(const uint8_t *p) {
    int32_t v = conv_nbits_to_int(static_cast<uint32_t>(p[0] << 8 | p[1]) & 0x7FFF, 15);
    return v >= 12000 ? 0x7FFF : static_cast<int16_t>(v);
}

int h_log(ascii_comm_t *base, qvxs_comm_request_t *r) {
    tq241_comm_t *c = of(base);
    LOG(c, "call: get log data");
    auto *out = static_cast<tq241_log_t *>(r->output);
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    int rc = read_alarms(c, &out->alarms);
    if (rc != 0) return rc;
    std::vector<uint8_t> image(TQ241_PAGES * TQ241_PAGE_SIZE, 0xFF);
    uint32_t empty_run = 0;
    for (uint32_t page = 0; page < TQ241_PAGES; ++page) {
        int answer = ascii_comm_progress(&c->base, page, TQ241_PAGES);
        if (answer != 0) return answer;
        bool empty = false;
        if ((rc = read_page(c, page, image.data(), &empty)) != 0) return rc;
        empty_run = empty ? empty_run + 1 : 0;
        if (empty_run == 3) break;
    }
    tq241_log_decode(image.data(), out);
    return 0;
}

int h_clear_memory(ascii_comm_t *base, qvxs_comm_request_t *) {
    tq241_comm_t *c = of(base);
    LOG(c, "call: clear memory");
    char d[ASCII_DATA_ROOM_FORM1];
    int rc = query(c, "MZ", d, 0, 0, kClearTimeout);
    c->log_settings_valid = 0;
    return rc;
}

int h_reset_statistics(ascii_comm_t *base, qvxs_comm_request_t *) {
    tq241_comm_t *c = of(base);
    LOG(c, "call: reset statistics");
    char d[ASCII_DATA_ROOM_FORM1];
    return query(c, "TZ", d, 0, 0);
}

int h_get_log_settings(ascii_comm_t *base, qvxs_comm_request_t *r) {
    tq241_comm_t *c = of(base);
    LOG(c, "call: get log settings");
    auto *out = static_cast<tq241_log_settings_t *>(r->output);
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    return read_log_settings(c, out);
}

int h_set_log_settings(ascii_comm_t *base, qvxs_comm_request_t *r) {
    tq241_comm_t *c = of(base);
    LOG(c, "call: set log settings");
    auto *in = static_cast<const tq241_log_settings_t *>(r->input);
    if (in == nullptr) return ERR_INVALID_PARAMETER;
    char d[ASCII_DATA_ROOM_FORM1];
    ascii_put_hex(d, in->interval, 4);
    ascii_put_hex(d + 4, in->group, 2);
    d[6] = '0';
    d[7] = '0';
    if (in->logging_on) d[7] |= 1;
    if (in->overwrite) d[7] |= 2;
    if (in->sound) d[6] |= 8;
    int rc = query(c, "IW", d, 8, 8);
    c->log_settings_valid = 0;
    return rc;
}

int h_set_service(ascii_comm_t *base, qvxs_comm_request_t *r) {
    tq241_comm_t *c = of(base);
    LOG(c, "call: set service settings");
    auto *in = static_cast<const tq241_service_settings_t *>(r->input);
    if (in == nullptr) return ERR_INVALID_PARAMETER;
    char d[ASCII_DATA_ROOM_FORM1];
    d[0] = in->version.variant;
    int rc = query(c, "VW", d, 1, 1);
    c->version_valid = 0;
    if (rc != 0) return rc;
    ascii_put_hex(d, static_cast<uint32_t>(in->date.year - 2000) & 0xFF, 2);
    ascii_put_hex(d + 2, in->date.month, 2);
    if ((rc = query(c, "DW", d, 4, 4)) != 0) return rc;
    ascii_put_hex(d, in->serial, 4);
    if ((rc = query(c, "SW", d, 4, 4)) != 0) return rc;
    put_s16(d, in->clock_correction);
    return query(c, "CW", d, 4, 4);
}

int h_clock_correction(ascii_comm_t *base, qvxs_comm_request_t *r) {
    tq241_comm_t *c = of(base);
    LOG(c, "call: get clock correction");
    auto *out = static_cast<int16_t *>(r->output);
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    char d[ASCII_DATA_ROOM_FORM1];
    int rc = query(c, "CR", d, 0, 4);
    if (rc == 0) *out = s16(d);
    return rc;
}

int h_get_calibration(ascii_comm_t *base, qvxs_comm_request_t *r) {
    tq241_comm_t *c = of(base);
    LOG(c, "call: get calibration");
    auto *out = static_cast<tq241_calibration_t *>(r->output);
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    char d[ASCII_DATA_ROOM_FORM1];
    int rc = query(c, "M0", d, 0, 128);
    if (rc != 0) return rc;
    for (int i = 0; i < 64; ++i) out->bytes[i] = static_cast<uint8_t>(ascii_hex(d + 2 * i, 2));
    return 0;
}

int h_set_calibration(ascii_comm_t *base, qvxs_comm_request_t *r) {
    tq241_comm_t *c = of(base);
    LOG(c, "call: set calibration");
    auto *in = static_cast<const tq241_calibration_t *>(r->input);
    if (in == nullptr) return ERR_INVALID_PARAMETER;
    for (uint32_t i = 0; i < 64; ++i) {
        char d[ASCII_DATA_ROOM_FORM1];
        ascii_put_hex(d, i, 2);
        ascii_put_hex(d + 2, in->bytes[63 - i], 2);
        int rc = query(c, "M2", d, 4, 4);
        if (rc != 0) {
            c->version_valid = 0;
            return rc;
        }
        ascii_comm_progress(&c->base, i, 64);
    }
    tq241_clear_caches(c);
    return 0;
}

int h_store_checksum(ascii_comm_t *base, qvxs_comm_request_t *) {
    tq241_comm_t *c = of(base);
    LOG(c, "call: store checksum");
    char d[ASCII_DATA_ROOM_FORM1];
    int rc = query(c, "SS", d, 0, 0, kChecksumTimeout);
    c->version_valid = 0;
    return rc;
}

int h_clear_caches(ascii_comm_t *base, qvxs_comm_request_t *) {
    tq241_comm_t *c = of(base);
    LOG(c, "call: clear caches");
    tq241_clear_caches(c);
    return 0;
}

int h_memory_test(ascii_comm_t *base, qvxs_comm_request_t *) {
    tq241_comm_t *c = of(base);
    LOG(c, "call: memory test");
    char d[ASCII_DATA_ROOM_FORM1];
    int rc = query(c, "MT", d, 0, 1, kMemoryTestTimeout);
    if (rc != 0) return rc;
    return d[0] == 'P' ? 0 : ERR_UNKNOWN;
}

const ascii_command_t kCommands[] = {
    {TQ241_CMD_GET_VERSION, h_version},
    {TQ241_CMD_SET_TIME, h_set_time},
    {TQ241_CMD_GET_ALARMS, h_get_alarms},
    {TQ241_CMD_SET_ALARMS, h_set_alarms},
    {TQ241_CMD_GET_TURN_OFF, h_get_turn_off},
    {TQ241_CMD_SET_TURN_OFF, h_set_turn_off},
    {TQ241_CMD_GET_RESOLUTION, h_get_resolution},
    {TQ241_CMD_SET_RESOLUTION, h_set_resolution},
    {TQ241_CMD_GET_STATUS, h_status},
    {TQ241_CMD_GET_DATE, h_date},
    {TQ241_CMD_GET_SERIAL, h_serial},
    {TQ241_CMD_GET_LOG, h_log},
    {TQ241_CMD_CLEAR_MEMORY, h_clear_memory},
    {TQ241_CMD_RESET_STATISTICS, h_reset_statistics},
    {TQ241_CMD_GET_LOG_SETTINGS, h_get_log_settings},
    {TQ241_CMD_SET_LOG_SETTINGS, h_set_log_settings},
    {TQ241_CMD_SET_SERVICE, h_set_service},
    {TQ241_CMD_GET_CLOCK_CORRECTION, h_clock_correction},
    {TQ241_CMD_GET_CALIBRATION, h_get_calibration},
    {TQ241_CMD_SET_CALIBRATION, h_set_calibration},
    {TQ241_CMD_STORE_CHECKSUM, h_store_checksum},
    {TQ241_CMD_CLEAR_CACHES, h_clear_caches},
    {TQ241_CMD_MEMORY_TEST, h_memory_test},
};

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
    clear_caches_cb,
};

void tq241_get_timing(tq241_timing_t *timing) { *timing = g_timing; }
void tq241_set_timing(const tq241_timing_t *timing) { g_timing = *timing; }

void tq241_clear_caches(tq241_comm_t *c) {
    c->version_valid = 0;
    c->alarms_valid = 0;
    c->log_settings_valid = 0;
    c->flags_valid = 0;
    c->resolution_valid = 0;
}

int tq241_comm_open(tq241_comm_t *c, comm_channel_t *channel, const char *path, bool quick) {
    tq241_clear_caches(c);
    c->boundary = 0;
    return ascii_comm_open(&c->base, &tq241_member, channel, path, quick);
}

int tq241_comm_close(tq241_comm_t *c) { return ascii_comm_close(&c->base); }

int tq241_comm_line_setup(tq241_comm_t *c, bool full) { return ascii_comm_line_setup(&c->base, full); }

int tq241_comm_call(tq241_comm_t *c, qvxs_comm_request_t *request) {
    return ascii_comm_call(&c->base, kCommands, sizeof kCommands / sizeof kCommands[0], request);
}

int tq241_comm_query(tq241_comm_t *c, const char *command, char *data, uint32_t request_length,
                     uint32_t answer_length, uint32_t timeout_ms, bool crc16) {
    return ascii_comm_query(&c->base, command, data, request_length, answer_length, answer_length,
                            timeout_ms, crc16);
}

int tq241_comm_baud_high(tq241_comm_t *c) { return ascii_comm_baud_high(&c->base); }

void tq241_log_decode(const uint8_t *image, tq241_log_t *out) {
    out->t1_count = out->t2_count = out->t1_t2_count = out->event_count = 0;
    out->rh_count = out->dew_point_count = out->wet_bulb_count = 0;
    // The oldest block starts the ring.
    uint32_t first = 0;
    bool found = false;
    uint32_t oldest = 0;
    for (uint32_t p = 0; p < TQ241_PAGES; ++p) {
        const uint8_t *page = image + p * TQ241_PAGE_SIZE;
        if (page[0] == 0xFF || !(page[1] & 0x80)) continue;
        uint32_t t = conv_get_u32_be(page + 2);
        if (!found || t < oldest) {
            found = true;
            oldest = t;
            first = p;
        }
    }
    uint32_t time = 0, interval = 0, index = 0;
    uint8_t code = 0, flag = 0;
    bool humidity = false, t2 = false, header = false;
    for (uint32_t n = 0; n < TQ241_PAGES; ++n) {
        const uint8_t *page = image + ((first + n) % TQ241_PAGES) * TQ241_PAGE_SIZE;
        if (page[0] == 0xFF) continue;
        uint32_t pos = 1;
        while (pos < TQ241_PAGE_SIZE) {
            uint8_t b = page[pos];
            if (b == 0xFF) break;
            if (b & 0x80) {
                if (pos + 7 > TQ241_PAGE_SIZE) break;
                code = b & 0x07;
                humidity = (b & 0x10) != 0;
                t2 = (b & 0x20) != 0;
                flag = (b >> 6) & 1;
                time = conv_get_u32_be(page + pos + 1) + TQ241_EPOCH_2000;
                interval = conv_get_u16_be(page + pos + 5);
                index = 0;
                header = true;
                pos += 7;
                continue;
            }
            const uint32_t size = 2 + (t2 ? 2 : 0) + (humidity ? 2 : 0);
            if (!header || pos + size > TQ241_PAGE_SIZE) break;
            const uint32_t at = time + interval * index++;
            const uint8_t *s = page + pos;
            int16_t v1 = wire_temperature(s);
            add_sample(out->t1, &out->t1_count, at, v1);
            uint32_t next = 2;
            if (t2) {
                int16_t v2 = wire_temperature(s + next);
                next += 2;
                add_sample(out->t2, &out->t2_count, at, v2);
                int16_t d = (v1 == 0x7FFF || v2 == 0x7FFF) ? 0x7FFF : static_cast<int16_t>(v1 - v2);
                add_sample(out->t1_t2, &out->t1_t2_count, at, d);
            }
            if (humidity) {
                int16_t rh = (s[next] & 0x40) ? 0x7FFF : static_cast<int16_t>(s[next] << 8 | s[next + 1]);
                next += 2;
                add_sample(out->rh, &out->rh_count, at, rh);
                int16_t dew = 0x7FFF, wet = 0x7FFF;
                if (v1 != 0x7FFF && rh != 0x7FFF) {
                    int32_t t01 = static_cast<int32_t>(std::lround(v1 / 10.0));
                    int32_t dp = 0;
                    humid_dew_point(t01, rh, &dp, nullptr, nullptr);
                    dew = static_cast<int16_t>(dp);
                    // RH is in 0.1 %, the conversion takes 0.01 %; out of its range, no value.
                    double wb = humid_wet_bulb(v1, static_cast<int32_t>(rh) * 10);
                    if (humid_wet_bulb_valid(wb)) wet = static_cast<int16_t>(std::lround(wb * 10.0));
                }
                add_sample(out->dew_point, &out->dew_point_count, at, dew);
                add_sample(out->wet_bulb, &out->wet_bulb_count, at, wet);
            }
            if (out->event_count < TQ241_LOG_ROOM) {
                out->events[out->event_count++] = {at, static_cast<int8_t>(code), static_cast<int8_t>(flag)};
            }
            pos += size;
        }
    }
}
