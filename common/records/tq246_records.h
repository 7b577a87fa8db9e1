// Records of the TQ246 meter, with one marshaller each (convention of
// marshal.h). Channels 0-14: T1, T2, T3, pressure, relative humidity, dew
// point, wet-bulb, natural wet-bulb, black globe, WBGT indoors, WBGT
// outdoors, T2 - T1, T2 - dew point, T2 - T3, a fifteenth; channels 3, 4
// and 14 hold unsigned values; 0x7FFF means no value.
#pragma once

#include <cstdint>

#include "common/list.h"
#include "common/marshal.h"
#include "common/records/tq241_records.h"

enum : uint32_t { TQ246_CHANNELS = 15 };

using tq246_date_t = tq241_date_t;
using tq246_clock_t = tq241_clock_t;
using tq246_panel_mode_t = tq241_panel_mode_t;
using tq246_panel_calibration_t = tq241_calibration_t;
using tq246_channel_entry_t = tq241_sample_t;  // 8 bytes in memory
using tq246_event_t = tq241_event_t;

struct tq246_version_t {
    uint16_t serial;
    tq246_date_t panel_calibration;
    tq246_date_t date2;
    tq246_date_t date3;
    uint16_t model;
    uint8_t barometer;   // panel version flags
    uint8_t thermometer;
    uint8_t hygrometer;
    uint8_t bluetooth;
    uint8_t humidity_characteristic;
    uint16_t further;
    uint16_t firmware;
};

struct tq246_values_t {
    uint8_t present[TQ246_CHANNELS];
    uint8_t error[TQ246_CHANNELS];
    int16_t value[TQ246_CHANNELS][4];
    int32_t reset_time;  // of the statistics, seconds since 1970
    uint16_t further;
};

struct tq246_alarms_t {
    uint8_t active;
    uint8_t enable[TQ246_CHANNELS];
    uint8_t second[TQ246_CHANNELS];
    int16_t lower[TQ246_CHANNELS];
    int16_t upper[TQ246_CHANNELS];
};

struct tq246_log_settings_t {
    uint16_t interval;     // seconds
    uint16_t memory_fill;
    uint8_t group;
    uint8_t logged[TQ246_CHANNELS];
    uint8_t logging_on;
    uint8_t overwrite;
    uint8_t sound;
};

struct tq246_settings_t {  // one byte each
    uint8_t power_off_enabled;
    uint8_t power_off_minutes;
    uint8_t resolution;
    uint8_t backlight_enabled;
    uint8_t backlight_minutes;
    uint8_t backlight_exists;
};

struct tq246_probe_settings_t {
    uint8_t kind;      // 0 thermometer, 1 black globe, 2 wet
    uint16_t serial;
    uint8_t ntc;       // NTC thermistor characteristic number
    uint16_t year;     // calibration
    uint8_t month;
    uint8_t present;
};

struct tq246_status_body_t {
    tq246_values_t values;
    uint8_t flags[21];  // flags 0-18, the further status byte, the flag that it exists
    tq246_clock_t clock;
    tq246_alarms_t alarms;
    tq246_log_settings_t log_settings;
    tq246_settings_t settings;
    tq246_probe_settings_t probe1;
    tq246_probe_settings_t probe2;
};

struct tq246_status_t {
    tq246_version_t version;
    tq246_status_body_t body;
    tq246_panel_mode_t panel_mode;
};

// 28 bytes whole; the unused bytes travel too.
struct tq246_bluetooth_t {
    uint8_t on;
    uint8_t after_power_off;
    uint8_t unused_2[2];
    uint16_t pin;
    uint8_t unused_6[2];
    char address[12];  // not terminated
    uint16_t printer_pin;
    uint8_t unused_22[2];
    uint8_t printer_pin_exists;
    uint8_t unused_25[3];
};

struct tq246_display_t {
    uint8_t codes[10][3];  // ten screens of three quantity codes
};

struct tq246_service_settings_t {
    tq246_version_t version;  // flags, humidity number, panel date and serial are written
    int16_t clock_correction;
};

// 124 bytes whole.
struct tq246_service_bluetooth_t {
    char text[121];  // as received, not terminated
    uint8_t unused_121;
    uint16_t serial;  // of the panel
};

struct tq246_probe_calibration_t {
    uint8_t bytes[48];
};

// The owner initialises the lists as owning lists of 8-byte elements
// before a read and disposes them afterwards.
struct tq246_log_t {
    tq246_alarms_t alarms;
    list_t channels[TQ246_CHANNELS];  // of tq246_channel_entry_t
    list_t events;                    // of tq246_event_t
};

int marshal_tq246_status(bbuf_t *s, marshal_mode_t mode, tq246_status_t *r);
int marshal_tq246_status_head(bbuf_t *s, marshal_mode_t mode, tq246_version_t *r);
int marshal_tq246_status_body(bbuf_t *s, marshal_mode_t mode, tq246_status_body_t *r);
int marshal_tq246_values(bbuf_t *s, marshal_mode_t mode, tq246_values_t *r);
int marshal_tq246_block21(bbuf_t *s, marshal_mode_t mode, uint8_t *flags);
int marshal_tq246_clock(bbuf_t *s, marshal_mode_t mode, tq246_clock_t *r);
int marshal_tq246_alarms(bbuf_t *s, marshal_mode_t mode, tq246_alarms_t *r);
int marshal_tq246_log_settings(bbuf_t *s, marshal_mode_t mode, tq246_log_settings_t *r);
int marshal_tq246_settings(bbuf_t *s, marshal_mode_t mode, tq246_settings_t *r);
int marshal_tq246_probe_settings(bbuf_t *s, marshal_mode_t mode, tq246_probe_settings_t *r);
int marshal_tq246_panel_mode(bbuf_t *s, marshal_mode_t mode, tq246_panel_mode_t *r);
int marshal_tq246_bluetooth(bbuf_t *s, marshal_mode_t mode, tq246_bluetooth_t *r);
int marshal_tq246_display(bbuf_t *s, marshal_mode_t mode, tq246_display_t *r);
int marshal_tq246_service_settings(bbuf_t *s, marshal_mode_t mode, tq246_service_settings_t *r);
int marshal_tq246_service_bluetooth(bbuf_t *s, marshal_mode_t mode, tq246_service_bluetooth_t *r);
int marshal_tq246_panel_calibration(bbuf_t *s, marshal_mode_t mode, tq246_panel_calibration_t *r);
int marshal_tq246_probe_calibration(bbuf_t *s, marshal_mode_t mode, tq246_probe_calibration_t *r);
int marshal_tq246_log_records(bbuf_t *s, marshal_mode_t mode, tq246_log_t *r);
