// Records of the TQ241 meter, with one marshaller each (convention of
// marshal.h). Their shapes recur in the TQ231, TQ246, TQ251 and TQ251v2
// records, whose marshallers of the same shape call these.
//
// Temperatures in 0.01 degrees, relative humidity in 0.1 %, times in
// seconds since 1970; 0x7FFF in a 16-bit measured value means no value.
#pragma once

#include <cstdint>

#include "common/marshal.h"

struct tq241_version_t {
    uint8_t minor;    // version digits
    uint8_t major;
    char variant;     // 'H', 'P', ...
    uint8_t vs;       // VS number
};

struct tq241_values_t {
    int16_t t1, t2, wet_bulb, dew_point, t1_t2, t2_dew_point, rh;  // rh 0 without humidity
    uint8_t t1_invalid, t2_invalid, t2_present;
    int16_t t1_min, t1_max, t1_mean, t2_min, t2_max, rh_min, rh_max;
    // Each equal to the status flag "external probe connected".
    uint8_t t2_min_shown, t2_max_shown, t2_flag3;
    uint8_t t2_dew_point_shown, t2_dew_point_invalid, rh_shown, rh_invalid;
    uint8_t wet_bulb_shown, wet_bulb_invalid, dew_point_shown, dew_point_invalid;
    int32_t reset_time;  // of minimum, maximum and mean
};

enum {
    TQ241_MEMORY_ERROR,
    TQ241_CIRCUIT_ERROR,
    TQ241_LOW_VOLTAGE,
    TQ241_CALIBRATION_ERROR,
    TQ241_CLOCK_ERROR,
    TQ241_PROBE_CONNECTED,
};

// Also the TQ231, TQ246, TQ251 and TQ251v2 clock. As the input of the
// set-time request only the time is used: 0 or -1 means now.
struct tq241_clock_t {
    uint32_t time;
    int32_t difference;  // computer's time minus the device's, seconds
    uint8_t digit;       // ninth character of the clock answer
};

struct tq241_alarms_t {
    uint8_t active;
    int16_t t1_lower, t2_lower, t1_t2_lower;
    int16_t t1_upper, t2_upper, t1_t2_upper;
    int16_t rh_lower, rh_upper;
    int16_t t2_dew_point_lower, t2_dew_point_upper;
};

struct tq241_log_settings_t {
    uint16_t interval;     // seconds
    uint16_t memory_fill;  // 0.1 %; 0xFFFF when the memory search failed at once
    uint8_t group;
    uint8_t logging_on;
    uint8_t overwrite;
    uint8_t sound;
};

struct tq241_date_t {
    uint16_t year;
    uint8_t month;
};

struct tq241_panel_mode_t {
    uint8_t on;
    uint16_t counter;  // the client sends the last counter plus one
};

struct tq241_service_settings_t {
    tq241_version_t version;  // only the variant letter is written to the device
    tq241_date_t date;
    uint16_t serial;
    int16_t clock_correction;
};

struct tq241_turn_off_t {
    uint8_t enabled;  // 0 or 1
    uint8_t minutes;
};

struct tq241_calibration_t {
    uint8_t bytes[64];
};

struct tq241_status_body_t {
    uint16_t serial;
    tq241_values_t values;
    uint8_t flags[6];  // indexed by TQ241_MEMORY_ERROR ...
    tq241_clock_t clock;
    tq241_alarms_t alarms;
    tq241_log_settings_t log_settings;
    uint8_t resolution;
};

struct tq241_status_t {
    tq241_version_t version;
    tq241_status_body_t body;
    tq241_date_t date;  // calibration
    tq241_panel_mode_t panel_mode;
};

enum : uint32_t { TQ241_LOG_ROOM = 32768 };  // entries per list

struct tq241_sample_t {
    uint32_t time;
    int16_t value;
};

struct tq241_event_t {
    uint32_t time;
    int8_t code;
    int8_t flag;
};

// The log read-out; its lists have room for TQ241_LOG_ROOM entries each
// (the owner keeps the record on the heap).
struct tq241_log_t {
    uint16_t t1_count, t2_count, t1_t2_count, event_count, rh_count, dew_point_count, wet_bulb_count;
    tq241_alarms_t alarms;
    tq241_sample_t t1[TQ241_LOG_ROOM];
    tq241_sample_t t2[TQ241_LOG_ROOM];
    tq241_sample_t t1_t2[TQ241_LOG_ROOM];
    tq241_event_t events[TQ241_LOG_ROOM];
    tq241_sample_t rh[TQ241_LOG_ROOM];
    tq241_sample_t dew_point[TQ241_LOG_ROOM];
    tq241_sample_t wet_bulb[TQ241_LOG_ROOM];
};

int marshal_tq241_status(bbuf_t *s, marshal_mode_t mode, tq241_status_t *r);
int marshal_tq241_status_head(bbuf_t *s, marshal_mode_t mode, tq241_version_t *r);
int marshal_tq241_status_body(bbuf_t *s, marshal_mode_t mode, tq241_status_body_t *r);
int marshal_tq241_values(bbuf_t *s, marshal_mode_t mode, tq241_values_t *r);
int marshal_tq241_flags6(bbuf_t *s, marshal_mode_t mode, uint8_t *flags);
int marshal_tq241_clock(bbuf_t *s, marshal_mode_t mode, tq241_clock_t *r);
int marshal_tq241_alarms(bbuf_t *s, marshal_mode_t mode, tq241_alarms_t *r);
int marshal_tq241_log_settings(bbuf_t *s, marshal_mode_t mode, tq241_log_settings_t *r);
int marshal_tq241_resolution(bbuf_t *s, marshal_mode_t mode, uint8_t *flag);
int marshal_tq241_word_byte(bbuf_t *s, marshal_mode_t mode, tq241_date_t *r);
int marshal_tq241_panel_mode(bbuf_t *s, marshal_mode_t mode, tq241_panel_mode_t *r);
int marshal_tq241_service_settings(bbuf_t *s, marshal_mode_t mode, tq241_service_settings_t *r);
int marshal_tq241_turn_off(bbuf_t *s, marshal_mode_t mode, tq241_turn_off_t *r);
int marshal_tq241_panel_calibration(bbuf_t *s, marshal_mode_t mode, tq241_calibration_t *r);
int marshal_tq241_log_records(bbuf_t *s, marshal_mode_t mode, tq241_log_t *r);

// Shapes that other models' records share.

// One byte as a flag.
int marshal_tq241_flag(bbuf_t *s, marshal_mode_t mode, uint8_t *flag);
// One unsigned byte.
int marshal_tq241_byte(bbuf_t *s, marshal_mode_t mode, uint8_t *v);
// n raw bytes of a calibration block, one at a time.
int marshal_tq241_bytes(bbuf_t *s, marshal_mode_t mode, uint8_t *bytes, uint32_t n);
// Log entries of 6 bytes: time (u32) and value (s16); time, code, flag.
int marshal_tq241_sample(bbuf_t *s, marshal_mode_t mode, tq241_sample_t *r);
int marshal_tq241_event(bbuf_t *s, marshal_mode_t mode, tq241_event_t *r);
