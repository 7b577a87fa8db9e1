// Records of the TQ251v2 recorder, with one marshaller each (convention of
// marshal.h). Most are fixed blocks in the device's own byte layout,
// written field by field with the bytes between fields zero. Channels
// 0-10: pressure, temperature, air speed, air flow, relative humidity, dew
// point, wet-bulb temperature, air density, mixing ratio, altitude,
// wind-chill temperature. Times are seconds since 1970; 0x7FFFFFFF in a
// logged value means no value.
#pragma once

#include <cstdint>

#include "common/list.h"
#include "common/marshal.h"
#include "common/records/tq241_records.h"
#include "common/records/tq246_records.h"
#include "common/records/tq251_records.h"

enum : uint32_t { TQ251V2_CHANNELS = 11 };

using tq251v2_clock_t = tq241_clock_t;  // digit: the clock mode digit
using tq251v2_panel_mode_t = tq241_panel_mode_t;
using tq251v2_panel_calibration_t = tq241_calibration_t;
using tq251v2_bt_service_t = tq246_service_bluetooth_t;  // byte 121 zero
using tq251v2_display_t = tq246_display_t;

struct tq251v2_version_t {  // 18 bytes
    uint16_t serial;
    uint16_t panel_year;  // panel calibration
    uint8_t panel_month;
    uint16_t year2;       // the second date
    uint8_t month2;
    uint16_t model;       // 251
    uint8_t bluetooth;    // Bluetooth version, 0 or 1
    uint16_t firmware;    // shown as value / 1000 "." value % 1000
    uint16_t generation;
};

struct tq251v2_values_t {  // 208 bytes
    uint8_t present[TQ251V2_CHANNELS];
    uint8_t error[TQ251V2_CHANNELS];
    int32_t current[TQ251V2_CHANNELS];
    int32_t min[TQ251V2_CHANNELS];
    int32_t average[TQ251V2_CHANNELS];
    int32_t max[TQ251V2_CHANNELS];
    uint32_t reset_time;  // of minimum, maximum and average
    uint16_t further;     // the value after the reset time in the TA answer
};

enum {
    TQ251V2_MEMORY_ERROR,
    TQ251V2_PRESSURE_SENSOR_ERROR,
    TQ251V2_LOW_VOLTAGE,
    TQ251V2_PANEL_CALIBRATION_ERROR,
    TQ251V2_PROBE_CALIBRATION_ERROR,
    TQ251V2_CLOCK_ERROR,
    TQ251V2_DAC_ERROR,
    TQ251V2_HUMIDITY_SENSOR_ERROR,
    TQ251V2_STATUS_BIT8,
    TQ251V2_PT100_ERROR,
    TQ251V2_PT1000_ERROR,
    TQ251V2_PROBE_CONNECTED,
    TQ251V2_BLUETOOTH_ERROR,
    TQ251V2_STATUS_BIT16,
    TQ251V2_ALARM_OCCURRED,
};

struct tq251v2_flags_t {  // 16 bytes
    uint8_t flag[15];  // 0 or 1, indexed by TQ251V2_MEMORY_ERROR ...
    uint8_t status;    // the status byte of the ST answer
};

struct tq251v2_alarms_t {  // 112 bytes
    uint8_t active;
    uint8_t low_triggered[TQ251V2_CHANNELS];
    uint8_t high_triggered[TQ251V2_CHANNELS];
    int32_t low[TQ251V2_CHANNELS];
    int32_t high[TQ251V2_CHANNELS];
};

struct tq251v2_log_settings_t {
    uint16_t interval;     // seconds
    uint16_t memory_fill;  // 0.1 %
    uint8_t group;
    uint8_t logged[TQ251V2_CHANNELS];
    uint8_t logging_on;
    uint8_t overwrite;
    uint8_t sound;
};

struct tq251v2_settings_t {  // 16 bytes
    uint8_t power_off;           // automatic switch-off active
    uint8_t power_off_minutes;
    uint8_t resolution;          // temperature-resolution byte
    uint8_t backlight_off;       // backlight switch-off active
    uint8_t backlight_minutes;
    uint32_t sea_level_pressure;  // 16 bits used
    uint32_t cross_section;       // of the channel, 16 bits used
};

struct tq251v2_probe_t {  // 12 bytes
    uint16_t serial;
    uint8_t type;         // 1-4: TQ252, TQ253, TQ254, TQ255
    uint8_t subversion;
    uint16_t temperature_year;  // calibration
    uint8_t temperature_month;
    uint16_t speed_year;
    uint8_t speed_month;
    uint8_t present;
};

using tq251v2_probe_settings_t = tq251v2_probe_t;

struct tq251v2_bluetooth_t {  // 24 bytes
    uint8_t on;
    uint8_t after_power_off;
    uint32_t pin;          // 16 bits used
    char address[12];      // not terminated
    uint32_t printer_pin;  // 16 bits used
};

struct tq251v2_service_settings_t {
    tq251v2_version_t version;  // serial, panel date and Bluetooth flag are written
    int16_t clock_correction;
};

struct tq251v2_probe_calibration_t {
    uint8_t bytes[128];
};

struct tq251v2_status_body_t {
    tq251v2_values_t values;
    tq251v2_flags_t flags;
    tq251v2_clock_t clock;
    tq251v2_alarms_t alarms;
    tq251v2_log_settings_t log_settings;
    tq251v2_settings_t settings;
    tq251v2_probe_t probe;
};

struct tq251v2_status_t {
    tq251v2_version_t version;
    tq251v2_status_body_t body;
    tq251v2_panel_mode_t panel_mode;
};

// The owner makes the lists owning before a read and disposes them after.
struct tq251v2_log_t {
    tq251v2_alarms_t alarms;
    list_t channels[TQ251V2_CHANNELS];  // of tq251_sample_t
    list_t records;                     // of tq251_record_entry_t
};

int marshal_tq251v2_status(bbuf_t *s, marshal_mode_t mode, tq251v2_status_t *r);
int marshal_tq251v2_status_head(bbuf_t *s, marshal_mode_t mode, tq251v2_version_t *r);
int marshal_tq251v2_status_body(bbuf_t *s, marshal_mode_t mode, tq251v2_status_body_t *r);
int marshal_tq251v2_values(bbuf_t *s, marshal_mode_t mode, tq251v2_values_t *r);
int marshal_tq251v2_block16(bbuf_t *s, marshal_mode_t mode, tq251v2_flags_t *r);
int marshal_tq251v2_clock(bbuf_t *s, marshal_mode_t mode, tq251v2_clock_t *r);
int marshal_tq251v2_alarms(bbuf_t *s, marshal_mode_t mode, tq251v2_alarms_t *r);
int marshal_tq251v2_log_settings(bbuf_t *s, marshal_mode_t mode, tq251v2_log_settings_t *r);
int marshal_tq251v2_settings(bbuf_t *s, marshal_mode_t mode, tq251v2_settings_t *r);
int marshal_tq251v2_probe_settings(bbuf_t *s, marshal_mode_t mode, tq251v2_probe_t *r);
int marshal_tq251v2_bluetooth(bbuf_t *s, marshal_mode_t mode, tq251v2_bluetooth_t *r);
int marshal_tq251v2_service_bluetooth(bbuf_t *s, marshal_mode_t mode, tq251v2_bt_service_t *r);
int marshal_tq251v2_service_settings(bbuf_t *s, marshal_mode_t mode, tq251v2_service_settings_t *r);
int marshal_tq251v2_panel_mode(bbuf_t *s, marshal_mode_t mode, tq251v2_panel_mode_t *r);
int marshal_tq251v2_display(bbuf_t *s, marshal_mode_t mode, tq251v2_display_t *r);
int marshal_tq251v2_panel_calibration(bbuf_t *s, marshal_mode_t mode, tq251v2_panel_calibration_t *r);
int marshal_tq251v2_probe_calibration(bbuf_t *s, marshal_mode_t mode, tq251v2_probe_calibration_t *r);
int marshal_tq251v2_log_records(bbuf_t *s, marshal_mode_t mode, tq251v2_log_t *r);
