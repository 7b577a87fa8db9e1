// Records of the TQ211 recorder that the server fills and the desktop
// program reads, with their marshallers (common/marshal.h). Blocks marshalled
// whole travel in the byte layout of the offset comments, unused bytes 0.
#pragma once

#include <cstdint>

#include "common/marshal.h"

enum : uint32_t {
    TQ211_PERIODS_MAX = 12,
    TQ211_HISTOGRAM_BINS = 63,
    TQ211_SAMPLES_MAX = 2048,
    TQ211_TEXT_SIZE = 33,  // 32 characters and the NUL
};

struct tq211_rom_id_t {
    uint8_t version;    // 23 or 25: the first byte of the chip's serial number
    uint8_t serial[6];
    uint8_t valid;      // not marshalled
};

// 44 bytes.
struct tq211_status_block_t {
    int32_t clock;              // 0: -1 when the year is outside 1970-2038
    int32_t temperature;        // 4: tenths of a degree
    int32_t low_threshold;      // 8
    int32_t high_threshold;     // 12
    uint32_t sample_rate_min;   // 16
    uint32_t start_delay_min;   // 20
    int32_t mission_start;      // 24
    uint32_t mission_samples;   // 28
    uint32_t device_samples;    // 32
    uint8_t start_on_alarm;     // 36: control bit 4
    uint8_t rollover;           // 37: control bit 3
    uint8_t mission_running;    // 38: status bit 5
    uint8_t status_bit3;        // 39
    uint8_t status_bit2;        // 40
    uint8_t status_bit1;        // 41
};

struct tq211_period_t {
    uint32_t start;
    uint32_t duration;  // the sample rate in minutes times (count - 1)
};

struct tq211_period_list_t {
    tq211_period_t pairs[TQ211_PERIODS_MAX];
    uint32_t count;  // pairs in use
};

struct tq211_period_lists_t {
    tq211_period_list_t low;
    tq211_period_list_t high;
};

// 252 bytes.
struct tq211_histogram_t {
    uint32_t counters[TQ211_HISTOGRAM_BINS];
};

// 8 bytes.
struct tq211_log_range_t {
    int32_t from;
    int32_t to;
};

struct tq211_sample_t {
    uint32_t time;
    int32_t value;  // tenths of a degree
};

struct tq211_log_samples_t {
    uint32_t sample_rate_min;
    uint32_t count;
    tq211_sample_t samples[TQ211_SAMPLES_MAX];
};

struct tq211_block32_t {
    uint8_t bytes[32];
};

// 32 bytes.
struct tq211_mission_settings_t {
    uint8_t start_on_alarm;     // 0
    uint8_t rollover;           // 1
    uint32_t sample_rate_min;   // 4
    uint32_t start_delay_min;   // 8: low 16 bits used
    int32_t low_threshold;      // 12
    int32_t high_threshold;     // 16
    uint8_t v25_flags[4];       // 20: register 0x29 bits 6, 5, 4, 3
    uint8_t v25_settings[6];    // 24: registers 0x23 to 0x28
};

struct tq211_name_t {
    char name[TQ211_TEXT_SIZE];
    char description[TQ211_TEXT_SIZE];
};

struct tq211_status_t {
    tq211_rom_id_t rom_id;
    uint32_t reader_id;  // the 16-bit id of the reader handshake
    tq211_name_t name;
    tq211_status_block_t block;
    tq211_period_lists_t periods;
    tq211_histogram_t histogram;
};

// Mode 0 gives the encoded size, modes 1 and 2 write and read (0 or the
// stream's failure; a read whose count or text does not fit the record fails
// with 13).
int marshal_tq211_status(bbuf_t *s, marshal_mode_t mode, tq211_status_t *r);
int marshal_tq211_rom_id(bbuf_t *s, marshal_mode_t mode, tq211_rom_id_t *r);
int marshal_tq211_name(bbuf_t *s, marshal_mode_t mode, tq211_name_t *r);
int marshal_tq211_status_block(bbuf_t *s, marshal_mode_t mode, tq211_status_block_t *r);
int marshal_tq211_period_lists(bbuf_t *s, marshal_mode_t mode, tq211_period_lists_t *r);
int marshal_tq211_period_list(bbuf_t *s, marshal_mode_t mode, tq211_period_list_t *r);
int marshal_tq211_histogram(bbuf_t *s, marshal_mode_t mode, tq211_histogram_t *r);
int marshal_tq211_log_range(bbuf_t *s, marshal_mode_t mode, tq211_log_range_t *r);
int marshal_tq211_log_samples(bbuf_t *s, marshal_mode_t mode, tq211_log_samples_t *r);
int marshal_tq211_block32(bbuf_t *s, marshal_mode_t mode, tq211_block32_t *r);
int marshal_tq211_mission_settings(bbuf_t *s, marshal_mode_t mode, tq211_mission_settings_t *r);
