// Records of the TQ251 recorder, with one marshaller each (convention of
// marshal.h). Channels 0-6: relative humidity (0.1 %RH), temperature
// (0.01 degrees), internal temperature of the panel, dew point (0.1
// degrees), pressure (0.1 hPa), air flow (0.01 m/s), wet-bulb temperature
// (0.1 degrees). Times are seconds since 1970; 0x7FFFFFFF in a logged
// value means no value.
#pragma once

#include <cstdint>

#include "common/marshal.h"
#include "common/records/tq241_records.h"

enum : uint32_t {
    TQ251_CHANNELS = 7,
    TQ251_LOG_ROOM = 32768,  // entries in each part of the log area
};

using tq251_version_t = tq241_version_t;  // vs: the firmware generation
using tq251_clock_t = tq241_clock_t;      // digit: the clock mode digit
using tq251_date_t = tq241_date_t;
using tq251_panel_mode_t = tq241_panel_mode_t;  // counter: the panel value
using tq251_service_settings_t = tq241_service_settings_t;
using tq251_settings_t = tq241_turn_off_t;  // switch-off active, minutes
using tq251_calibration_t = tq241_calibration_t;

struct tq251_values_t {
    int32_t current[TQ251_CHANNELS];
    int32_t min[TQ251_CHANNELS];
    int32_t max[TQ251_CHANNELS];
    int32_t average[TQ251_CHANNELS];
    uint8_t error[TQ251_CHANNELS];
    uint8_t present[TQ251_CHANNELS];
    uint32_t reset_time;  // of minimum, maximum and average
    uint16_t auto_stop;   // seconds, 0 = off
};

struct tq251_flags_t {
    uint8_t memory_error;
    uint8_t pressure_sensor_error;
    uint8_t humidity_sensor_error;
    uint8_t low_voltage;
    uint8_t panel_calibration_error;
    uint8_t probe_calibration_error;
    uint8_t clock_error;
    uint8_t probe_connected;
    uint8_t resolution_001;  // temperature resolution 0.01 degrees
    uint8_t probe_type_valid;
};

struct tq251_alarms_t {
    uint8_t active;
    uint8_t low_triggered[TQ251_CHANNELS];
    uint8_t high_triggered[TQ251_CHANNELS];
    int32_t low[TQ251_CHANNELS];
    int32_t high[TQ251_CHANNELS];
};

struct tq251_log_settings_t {
    uint16_t interval;     // seconds
    uint16_t memory_fill;  // 0.1 %
    uint8_t group;
    uint8_t logging_on;
    uint8_t overwrite;
    uint8_t sound;
    uint8_t log_flow;
    uint8_t log_humidity;
    uint8_t log_temperature;
    uint8_t log_internal;
    uint8_t log_pressure;
};

struct tq251_probe_t {
    uint8_t type;  // 1-4: TQ252, TQ253, TQ254, TQ255
    tq251_date_t temperature_calibration;
    tq251_date_t flow_calibration;
    uint16_t serial;
    uint8_t present;
};

struct tq251_status_body_t {
    uint16_t serial;
    tq251_values_t values;
    tq251_flags_t flags;
    tq251_clock_t clock;
    tq251_alarms_t alarms;
    tq251_log_settings_t log_settings;
    tq251_probe_t probe;
    tq251_date_t panel_calibration;
};

struct tq251_status_t {
    tq251_version_t version;
    tq251_status_body_t body;
    tq251_panel_mode_t panel_mode;
};

// Also the TQ251v2 log entries.
struct tq251_sample_t {
    uint32_t time;
    int32_t value;
};

struct tq251_record_entry_t {
    uint32_t time;
    int8_t group;  // measurement group
    int8_t flag;
};

// 0x180000 bytes in six equal parts, in this memory order.
struct tq251_log_area_t {
    tq251_sample_t internal[TQ251_LOG_ROOM];
    tq251_sample_t pressure[TQ251_LOG_ROOM];
    tq251_sample_t temperature[TQ251_LOG_ROOM];
    tq251_sample_t humidity[TQ251_LOG_ROOM];
    tq251_sample_t flow[TQ251_LOG_ROOM];
    tq251_record_entry_t records[TQ251_LOG_ROOM];
};

// The entries live in an area the owner reserves (and clears) for the
// read-out and releases after marshalling.
struct tq251_log_t {
    uint16_t internal_count, temperature_count, pressure_count, humidity_count, flow_count, record_count;
    tq251_alarms_t alarms;
    tq251_log_area_t *area;
};

int marshal_tq251_status(bbuf_t *s, marshal_mode_t mode, tq251_status_t *r);
int marshal_tq251_status_head(bbuf_t *s, marshal_mode_t mode, tq251_version_t *r);
int marshal_tq251_status_body(bbuf_t *s, marshal_mode_t mode, tq251_status_body_t *r);
int marshal_tq251_values(bbuf_t *s, marshal_mode_t mode, tq251_values_t *r);
int marshal_tq251_flags10(bbuf_t *s, marshal_mode_t mode, tq251_flags_t *r);
int marshal_tq251_clock(bbuf_t *s, marshal_mode_t mode, tq251_clock_t *r);
int marshal_tq251_alarms(bbuf_t *s, marshal_mode_t mode, tq251_alarms_t *r);
int marshal_tq251_log_settings(bbuf_t *s, marshal_mode_t mode, tq251_log_settings_t *r);
int marshal_tq251_probe_settings(bbuf_t *s, marshal_mode_t mode, tq251_probe_t *r);
int marshal_tq251_word_byte(bbuf_t *s, marshal_mode_t mode, tq251_date_t *r);
int marshal_tq251_service_settings(bbuf_t *s, marshal_mode_t mode, tq251_service_settings_t *r);
int marshal_tq251_panel_mode(bbuf_t *s, marshal_mode_t mode, tq251_panel_mode_t *r);
int marshal_tq251_settings(bbuf_t *s, marshal_mode_t mode, tq251_settings_t *r);
int marshal_tq251_setting_flag(bbuf_t *s, marshal_mode_t mode, uint8_t *flag);
int marshal_tq251_byte(bbuf_t *s, marshal_mode_t mode, uint8_t *v);
int marshal_tq251_word(bbuf_t *s, marshal_mode_t mode, uint16_t *v);
int marshal_tq251_panel_calibration(bbuf_t *s, marshal_mode_t mode, tq251_calibration_t *r);
int marshal_tq251_probe_calibration(bbuf_t *s, marshal_mode_t mode, tq251_calibration_t *r);
int marshal_tq251_log_sample(bbuf_t *s, marshal_mode_t mode, tq251_sample_t *r);
// A record entry: time (u32), group, flag; 6 bytes.
int marshal_tq251_log_entry(bbuf_t *s, marshal_mode_t mode, tq251_record_entry_t *r);
int marshal_tq251_log_records(bbuf_t *s, marshal_mode_t mode, tq251_log_t *r);
