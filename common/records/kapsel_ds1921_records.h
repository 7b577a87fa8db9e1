// Records of the Kapsel DS1921 logger that the server fills and the desktop
// program reads, with their marshallers (common/marshal.h). The alarm period
// lists are those of the TQ211. Blocks marshalled whole travel in the byte
// layout of the offset comments, unused bytes 0.
#pragma once

#include <cstdint>

#include "common/marshal.h"
#include "common/records/tq211_records.h"

enum : uint32_t {
    KAPSEL_DS1921_VARIANT_UNKNOWN = 0xFFFF,  // also a DS1921G
    KAPSEL_DS1921_HISTOGRAM_BINS = 63,
    KAPSEL_DS1921_SAMPLES_MAX = 2048,
    KAPSEL_DS1921_TEXT_SIZE = 513,  // 512 characters and the NUL
    KAPSEL_DS1921_BLOCK_SIZE = 512,
};

struct kapsel_ds1921_rom_id_t {
    uint32_t variant;   // 0x4F2, 0x3B2 or KAPSEL_DS1921_VARIANT_UNKNOWN
    uint8_t family;     // 0x21
    uint8_t serial[6];
    uint8_t valid;      // not marshalled
};

// 44 bytes.
struct kapsel_ds1921_status_block_t {
    int32_t clock;              // 0
    int32_t temperature;        // 4: tenths, by the variant's conversion
    int32_t low_threshold;      // 8
    int32_t high_threshold;     // 12
    uint32_t sample_rate_min;   // 16
    uint32_t start_delay_min;   // 20
    int32_t mission_start;      // 24
    uint32_t mission_samples;   // 28
    uint32_t device_samples;    // 32
    uint8_t rollover;           // 37: control bit 3
    uint8_t mission_running;    // 38: status bit 5
    uint8_t status_bit3;        // 39
    uint8_t low_alarm;          // 40: status bit 2
    uint8_t high_alarm;         // 41: status bit 1
};

using kapsel_ds1921_period_list_t = tq211_period_list_t;
using kapsel_ds1921_period_lists_t = tq211_period_lists_t;

// 264 bytes.
struct kapsel_ds1921_histogram_t {
    uint32_t counters[KAPSEL_DS1921_HISTOGRAM_BINS];
    int32_t bin_width;    // tenths of a degree
    int32_t low_bound;
    int32_t high_bound;
};

// 8 bytes.
struct kapsel_ds1921_log_range_t {
    int32_t from;
    int32_t to;
};

struct kapsel_ds1921_sample_t {
    uint32_t time;
    int32_t value;  // tenths of a degree
};

struct kapsel_ds1921_log_samples_t {
    uint16_t sample_rate_min;
    uint32_t count;
    kapsel_ds1921_sample_t samples[KAPSEL_DS1921_SAMPLES_MAX];
};

struct kapsel_ds1921_block512_t {
    uint8_t bytes[KAPSEL_DS1921_BLOCK_SIZE];
};

// 20 bytes.
struct kapsel_ds1921_mission_settings_t {
    uint8_t rollover;           // 0
    uint32_t sample_rate_min;   // 4
    uint32_t start_delay_min;   // 8: low 16 bits used
    int32_t low_threshold;      // 12
    int32_t high_threshold;     // 16
};

struct kapsel_ds1921_name_t {
    char name[KAPSEL_DS1921_TEXT_SIZE];
    char description[KAPSEL_DS1921_TEXT_SIZE];
};

struct kapsel_ds1921_status_t {
    uint32_t reader_id;
    kapsel_ds1921_rom_id_t rom_id;
    kapsel_ds1921_status_block_t block;
    kapsel_ds1921_name_t name;
    kapsel_ds1921_period_lists_t periods;
    kapsel_ds1921_histogram_t histogram;
};

// Mode 0 gives the encoded size, modes 1 and 2 write and read (0 or the
// stream's failure; a read whose count or text does not fit the record fails
// with 13).
int marshal_kapsel_ds1921_status(bbuf_t *s, marshal_mode_t mode, kapsel_ds1921_status_t *r);
int marshal_kapsel_ds1921_rom_id(bbuf_t *s, marshal_mode_t mode, kapsel_ds1921_rom_id_t *r);
int marshal_kapsel_ds1921_name(bbuf_t *s, marshal_mode_t mode, kapsel_ds1921_name_t *r);
int marshal_kapsel_ds1921_status_block(bbuf_t *s, marshal_mode_t mode,
                                       kapsel_ds1921_status_block_t *r);
int marshal_kapsel_ds1921_period_lists(bbuf_t *s, marshal_mode_t mode,
                                       kapsel_ds1921_period_lists_t *r);
int marshal_kapsel_ds1921_period_list(bbuf_t *s, marshal_mode_t mode,
                                      kapsel_ds1921_period_list_t *r);
int marshal_kapsel_ds1921_histogram(bbuf_t *s, marshal_mode_t mode, kapsel_ds1921_histogram_t *r);
int marshal_kapsel_ds1921_log_range(bbuf_t *s, marshal_mode_t mode, kapsel_ds1921_log_range_t *r);
int marshal_kapsel_ds1921_log_samples(bbuf_t *s, marshal_mode_t mode,
                                      kapsel_ds1921_log_samples_t *r);
int marshal_kapsel_ds1921_block512(bbuf_t *s, marshal_mode_t mode, kapsel_ds1921_block512_t *r);
int marshal_kapsel_ds1921_mission_settings(bbuf_t *s, marshal_mode_t mode,
                                           kapsel_ds1921_mission_settings_t *r);
