// Records of the Kapsel DS1922 logger that the server fills and the desktop
// program reads, with their marshallers (common/marshal.h). The name is that
// of the DS1921. Blocks marshalled whole travel in the byte layout of the
// offset comments, unused bytes 0.
#pragma once

#include <cstdint>

#include "common/marshal.h"
#include "common/records/kapsel_ds1921_records.h"

enum : uint32_t {
    KAPSEL_DS1922_SAMPLES_MAX = 8192,
    KAPSEL_DS1922_BLOCK_SIZE = 512,
};

struct kapsel_ds1922_rom_id_t {
    uint8_t family;     // 0x41
    uint8_t serial[6];
    uint8_t valid;      // not marshalled
};

// 52 bytes.
struct kapsel_ds1922_status_block_t {
    uint32_t clock;             // 0
    int16_t temperature;        // 4: tenths, hundredths with the 16-bit format
    int16_t low_threshold;      // 6: tenths
    int16_t high_threshold;     // 8
    uint32_t interval_s;        // 12
    uint32_t start_delay_min;   // 16
    uint32_t mission_start;     // 20
    uint32_t mission_samples;   // 24
    uint32_t capacity;          // 28: samples the log holds, 4096 or 8192
    uint32_t device_samples;    // 32
    uint8_t rollover;           // 37
    uint8_t temperature_logging;  // 38
    uint8_t mission_running;    // 39
    uint8_t low_alarm_enable;   // 40
    uint8_t high_alarm_enable;  // 41
    uint8_t low_alarm;          // 42
    uint8_t high_alarm;         // 43
    uint8_t start_on_alarm;     // 44
    uint8_t waiting_for_alarm;  // 45
    uint8_t battery_on_reset;   // 46
    uint8_t format16;           // 47: 16-bit temperature format
    uint8_t ds1922_part;        // 48: a DS1922L or DS1922T
};

struct kapsel_ds1922_sample_t {
    uint32_t time;
    int16_t value;  // tenths, hundredths with the 16-bit format
};

struct kapsel_ds1922_log_samples_t {
    uint32_t interval_s;
    uint32_t count;
    uint8_t format16;
    uint8_t temperature_logging;
    uint8_t low_alarm_enable;
    uint8_t high_alarm_enable;
    kapsel_ds1922_sample_t samples[KAPSEL_DS1922_SAMPLES_MAX];
};

struct kapsel_ds1922_block512_t {
    uint8_t bytes[KAPSEL_DS1922_BLOCK_SIZE];
};

struct kapsel_ds1922_mission_settings_t {
    uint8_t rollover;
    uint32_t interval_s;
    uint32_t start_delay_min;  // low 24 bits used
    int16_t low_threshold;     // tenths
    int16_t high_threshold;
    uint8_t temperature_logging;
    uint8_t format16;
    uint8_t start_on_alarm;
    uint8_t low_alarm_enable;
    uint8_t high_alarm_enable;
};

using kapsel_ds1922_name_t = kapsel_ds1921_name_t;

struct kapsel_ds1922_status_t {
    uint32_t reader_id;
    kapsel_ds1922_rom_id_t rom_id;
    kapsel_ds1922_status_block_t block;
    kapsel_ds1922_name_t name;
};

// Mode 0 gives the encoded size, modes 1 and 2 write and read (0 or the
// stream's failure; a read whose count or text does not fit the record fails
// with 13).
int marshal_kapsel_ds1922_status(bbuf_t *s, marshal_mode_t mode, kapsel_ds1922_status_t *r);
int marshal_kapsel_ds1922_rom_id(bbuf_t *s, marshal_mode_t mode, kapsel_ds1922_rom_id_t *r);
int marshal_kapsel_ds1922_name(bbuf_t *s, marshal_mode_t mode, kapsel_ds1922_name_t *r);
int marshal_kapsel_ds1922_status_block(bbuf_t *s, marshal_mode_t mode,
                                       kapsel_ds1922_status_block_t *r);
int marshal_kapsel_ds1922_log_samples(bbuf_t *s, marshal_mode_t mode,
                                      kapsel_ds1922_log_samples_t *r);
int marshal_kapsel_ds1922_block512(bbuf_t *s, marshal_mode_t mode, kapsel_ds1922_block512_t *r);
int marshal_kapsel_ds1922_mission_settings(bbuf_t *s, marshal_mode_t mode,
                                           kapsel_ds1922_mission_settings_t *r);
