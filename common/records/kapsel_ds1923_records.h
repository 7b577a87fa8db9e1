// Records of the Kapsel DS1923 temperature and humidity logger that the
// server fills and the desktop program reads, with their marshallers
// (common/marshal.h). The ROM id, the memory block and the name are those of
// the DS1922. Blocks marshalled whole travel in the byte layout of the offset
// comments, unused bytes 0.
#pragma once

#include <cstdint>

#include "common/marshal.h"
#include "common/records/kapsel_ds1922_records.h"

enum : uint32_t {
    KAPSEL_DS1923_SAMPLES_MAX = 8192,
};

using kapsel_ds1923_rom_id_t = kapsel_ds1922_rom_id_t;
using kapsel_ds1923_block512_t = kapsel_ds1922_block512_t;
using kapsel_ds1923_name_t = kapsel_ds1922_name_t;

// 60 bytes.
struct kapsel_ds1923_status_block_t {
    uint32_t clock;                  // 0
    int16_t temperature;             // 4: tenths, hundredths with the 16-bit format
    int16_t low_temperature;         // 6: tenths
    int16_t high_temperature;        // 8
    int16_t humidity;                // 10: tenths of a percent, hundredths with the 16-bit format
    int16_t low_humidity;            // 12
    int16_t high_humidity;           // 14
    uint32_t interval_s;             // 16
    uint32_t start_delay_min;        // 20
    uint32_t mission_start;          // 24
    uint32_t mission_samples;        // 28
    uint32_t capacity;               // 32: samples per channel the log holds
    uint32_t device_samples;         // 36
    uint8_t rollover;                // 41
    uint8_t temperature_logging;     // 42
    uint8_t humidity_logging;        // 43
    uint8_t mission_running;         // 44
    uint8_t low_temperature_enable;  // 45
    uint8_t high_temperature_enable; // 46
    uint8_t low_temperature_alarm;   // 47
    uint8_t high_temperature_alarm;  // 48
    uint8_t low_humidity_enable;     // 49
    uint8_t high_humidity_enable;    // 50
    uint8_t low_humidity_alarm;      // 51
    uint8_t high_humidity_alarm;     // 52
    uint8_t start_on_alarm;          // 53
    uint8_t waiting_for_alarm;       // 54
    uint8_t battery_on_reset;        // 55
    uint8_t temperature_format16;    // 56
    uint8_t humidity_format16;       // 57
    uint8_t ds1923_part;             // 58: configuration 0x20
};

struct kapsel_ds1923_sample_t {
    uint32_t time;
    int16_t temperature;  // tenths, hundredths in the 16-bit format
    int16_t humidity;
};

struct kapsel_ds1923_log_samples_t {
    uint32_t interval_s;
    uint32_t count;
    uint8_t temperature_format16;
    uint8_t humidity_format16;
    uint8_t temperature_logging;
    uint8_t humidity_logging;
    uint8_t low_temperature_enable;
    uint8_t high_temperature_enable;
    uint8_t low_humidity_enable;
    uint8_t high_humidity_enable;
    kapsel_ds1923_sample_t samples[KAPSEL_DS1923_SAMPLES_MAX];
};

struct kapsel_ds1923_mission_settings_t {
    uint8_t rollover;
    uint32_t interval_s;
    uint32_t start_delay_min;  // low 24 bits used
    int16_t low_temperature;   // tenths
    int16_t high_temperature;
    int16_t low_humidity;      // tenths of a percent
    int16_t high_humidity;
    uint8_t temperature_logging;
    uint8_t humidity_logging;
    uint8_t temperature_format16;
    uint8_t humidity_format16;
    uint8_t start_on_alarm;
    uint8_t low_temperature_enable;
    uint8_t high_temperature_enable;
    uint8_t low_humidity_enable;
    uint8_t high_humidity_enable;
};

struct kapsel_ds1923_status_t {
    uint32_t reader_id;
    kapsel_ds1923_rom_id_t rom_id;
    kapsel_ds1923_status_block_t block;
    kapsel_ds1923_name_t name;
};

// Mode 0 gives the encoded size, modes 1 and 2 write and read (0 or the
// stream's failure; a read whose count or text does not fit the record fails
// with 13).
int marshal_kapsel_ds1923_status(bbuf_t *s, marshal_mode_t mode, kapsel_ds1923_status_t *r);
int marshal_kapsel_ds1923_status_block(bbuf_t *s, marshal_mode_t mode,
                                       kapsel_ds1923_status_block_t *r);
int marshal_kapsel_ds1923_log_samples(bbuf_t *s, marshal_mode_t mode,
                                      kapsel_ds1923_log_samples_t *r);
int marshal_kapsel_ds1923_mission_settings(bbuf_t *s, marshal_mode_t mode,
                                           kapsel_ds1923_mission_settings_t *r);
inline constexpr auto marshal_kapsel_ds1923_rom_id = marshal_kapsel_ds1922_rom_id;
inline constexpr auto marshal_kapsel_ds1923_block512 = marshal_kapsel_ds1922_block512;
inline constexpr auto marshal_kapsel_ds1923_name = marshal_kapsel_ds1922_name;
