// Records of the TQ231 thermometer and psychrometer, with one marshaller
// each (convention of marshal.h). Temperatures are signed 32-bit values in
// 0.001 degrees, relative humidity in 0.1 %, times seconds since 1970.
#pragma once

#include <cstdint>

#include "common/marshal.h"
#include "common/records/tq241_records.h"
#include "common/records/tq246_records.h"

using tq231_date_t = tq241_date_t;
using tq231_clock_t = tq241_clock_t;
using tq231_log_settings_t = tq241_log_settings_t;
using tq231_panel_mode_t = tq241_panel_mode_t;
using tq231_settings_t = tq241_turn_off_t;  // power-off enabled, minutes
using tq231_panel_calibration_t = tq241_calibration_t;
using tq231_probe_calibration_t = tq246_probe_calibration_t;
using tq231_event_t = tq241_event_t;

struct tq231_version_t {
    uint8_t minor;
    uint8_t major;
    char variant;
    uint8_t vs;
    uint8_t precision;  // the P mark
};

// In old-firmware records the second T2 presence flag carries the
// humidity-shown flag.
struct tq231_values_t {
    int32_t t1, t2, t1_t2;
    int16_t rh;
    uint8_t t1_invalid, t2_present1, t2_invalid, second_probe;
    int32_t t1_min, t1_max, t1_mean, t2_min, t2_max;
    uint8_t t2_present2, t2_present3, t2_present4;
    uint8_t humidity_kind1, humidity_kind2;
    uint8_t rh_read;
    uint8_t humidity_invalid;
    int32_t reset_time;  // of the statistics
};

struct tq231_alarms_t {
    uint8_t active;
    int32_t t1_lower, t2_lower, t1_t2_lower;
    int32_t t1_upper, t2_upper, t1_t2_upper;
    uint16_t rh_lower, rh_upper;
};

struct tq231_probe_settings_t {
    uint8_t version;  // 1-4: the probes TQ-232 to TQ-235
    uint16_t year;    // calibration
    uint8_t month;
    uint16_t serial;
    uint8_t present;
};

struct tq231_status_body_t {
    uint16_t serial;
    tq231_values_t values;
    uint8_t flags[8];  // 6 probe connected, 7 the resolution bit
    tq231_clock_t clock;
    tq231_alarms_t alarms;
    tq231_log_settings_t log_settings;
    tq231_probe_settings_t probe;
};

struct tq231_status_t {
    tq231_version_t version;
    tq231_status_body_t body;
    tq231_date_t date;  // calibration
    tq231_panel_mode_t panel_mode;
};

struct tq231_service_settings_t {
    tq231_version_t version;  // its variant letter and P mark are written
    tq231_date_t date;
    uint16_t serial;
    int16_t clock_correction;
};

struct tq231_psychro_t {
    uint8_t active;
    uint16_t constant;  // psychrometric constant
};

// A 64 KiB log memory holds no more samples than this in one list.
enum : uint32_t { TQ231_LOG_ROOM = 32768 };

struct tq231_sample_t {
    uint8_t high_resolution;  // temperatures in 0.001 rather than 0.01 degrees
    uint32_t time;
    int32_t value;            // 0x7FFFFFFF no value (RH: 0x7FFF)
};

// The log read-out; the owner keeps the record on the heap.
struct tq231_log_t {
    uint16_t t1_count, t2_count, t1_t2_count, event_count, rh_count;
    tq231_alarms_t alarms;
    tq231_sample_t t1[TQ231_LOG_ROOM];
    tq231_sample_t t2[TQ231_LOG_ROOM];
    tq231_sample_t t1_t2[TQ231_LOG_ROOM];
    tq231_event_t events[TQ231_LOG_ROOM];
    tq231_sample_t rh[TQ231_LOG_ROOM];
};

int marshal_tq231_status(bbuf_t *s, marshal_mode_t mode, tq231_status_t *r);
int marshal_tq231_status_head(bbuf_t *s, marshal_mode_t mode, tq231_version_t *r);
int marshal_tq231_status_body(bbuf_t *s, marshal_mode_t mode, tq231_status_body_t *r);
int marshal_tq231_values(bbuf_t *s, marshal_mode_t mode, tq231_values_t *r);
int marshal_tq231_flags8(bbuf_t *s, marshal_mode_t mode, uint8_t *flags);
int marshal_tq231_clock(bbuf_t *s, marshal_mode_t mode, tq231_clock_t *r);
int marshal_tq231_alarms(bbuf_t *s, marshal_mode_t mode, tq231_alarms_t *r);
int marshal_tq231_log_settings(bbuf_t *s, marshal_mode_t mode, tq231_log_settings_t *r);
int marshal_tq231_probe_settings(bbuf_t *s, marshal_mode_t mode, tq231_probe_settings_t *r);
int marshal_tq231_word_byte(bbuf_t *s, marshal_mode_t mode, tq231_date_t *r);
int marshal_tq231_panel_mode(bbuf_t *s, marshal_mode_t mode, tq231_panel_mode_t *r);
int marshal_tq231_psychro(bbuf_t *s, marshal_mode_t mode, tq231_psychro_t *r);
int marshal_tq231_service_settings(bbuf_t *s, marshal_mode_t mode, tq231_service_settings_t *r);
int marshal_tq231_settings(bbuf_t *s, marshal_mode_t mode, tq231_settings_t *r);
int marshal_tq231_setting_flag(bbuf_t *s, marshal_mode_t mode, uint8_t *flag);
int marshal_tq231_byte(bbuf_t *s, marshal_mode_t mode, uint8_t *v);
int marshal_tq231_panel_calibration(bbuf_t *s, marshal_mode_t mode, tq231_panel_calibration_t *r);
int marshal_tq231_probe_calibration(bbuf_t *s, marshal_mode_t mode, tq231_probe_calibration_t *r);
int marshal_tq231_log_records(bbuf_t *s, marshal_mode_t mode, tq231_log_t *r);
