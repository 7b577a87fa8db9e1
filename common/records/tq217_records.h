// Records of the TQ217 logger exchanged between the desktop program and the
// server: the status kept per device and the request and answer records,
// each with its marshaller (common/marshal.h).
#pragma once

#include <cstdint>

#include "common/marshal.h"

enum : uint32_t {
    TQ217_TEXT_SIZE = 257,          // 256 characters and the NUL
    TQ217_USER_BYTES = 256,
    TQ217_EXT_SAMPLES_MAX = 21504,
    TQ217_SAMPLES_MAX = 32256,
};

struct tq217_status_head_t {
    int32_t variant;  // 1-6, 7 incompatible firmware
    uint32_t hardware_version;
    uint32_t software_version;
};

struct tq217_status_block_t {
    uint32_t mission_start;  // 0xFFFFFFFF when the device's date is invalid
    uint32_t mission_value;
    uint32_t record_count;
    int32_t t_low;
    int32_t t_high;
    int32_t rh_low;
    int32_t rh_high;
    int32_t start_delay;
    int32_t stop_delay;
    int32_t interval_s;
    int32_t rollover;
    int32_t high_resolution;
    int32_t start_key;
    int32_t rate_min;
    int32_t temperature;
    int32_t humidity;
    int32_t dew_point;
    int32_t mixing_ratio;
    int32_t enthalpy;
    int32_t s1_bit1;
    int32_t s1_bit0;
    int32_t s1_any_a;
    int32_t s1_any_b;
    int32_t s1_any_c;
    int32_t s1_bit2;
    int32_t s2_bit1;
    int32_t s2_bit3;
    int32_t s2_bit4;
    int32_t s3_bit2;
    int32_t s3_bit1;
    int32_t s3_bit7;
    int32_t s3_bit0;
    int32_t s3_bit3;
    int32_t s3_bit4;
    int32_t logging;
    int32_t start_pending;
    int32_t value7;
    int32_t value8;
    int32_t serial_number;
    int32_t value11;
    int32_t value13;
};

struct tq217_ident_t {
    uint32_t reserved;  // not marshalled
    char name[TQ217_TEXT_SIZE];
    char description[TQ217_TEXT_SIZE];
};

struct tq217_status_t {
    tq217_status_head_t head;
    uint32_t device_time;
    tq217_status_block_t block;
    tq217_ident_t ident;
};

struct tq217_byte_list_t {
    uint32_t length;  // valid bytes
    uint8_t bytes[TQ217_USER_BYTES];
};

struct tq217_settings_t {
    int32_t t_low;
    int32_t t_high;
    int32_t rh_low;
    int32_t rh_high;
    int32_t start_delay;
    int32_t stop_delay;
    int32_t rollover;
    int32_t start_key;
    int32_t rate_min;
    int32_t high_resolution;
};

struct tq217_log_info_t {
    uint32_t from;
    uint32_t to;
    uint8_t by_index;
    uint32_t rate_min;
    int32_t first_index;
    int32_t last_index;
    uint32_t end_time;
};

struct tq217_sample_ext_t {
    uint32_t time;
    int32_t temperature;
    int32_t humidity;
    int32_t dew_point;
    uint32_t mixing_ratio;
    int32_t enthalpy;
};

struct tq217_log_samples_ext_t {
    uint32_t rate_min;
    uint16_t count;
    tq217_sample_ext_t samples[TQ217_EXT_SAMPLES_MAX];
};

struct tq217_sample_t {
    uint32_t time;
    int32_t value;
};

struct tq217_log_samples_t {
    uint32_t rate_min;
    uint32_t count;
    tq217_sample_t samples[TQ217_SAMPLES_MAX];
};

// Mode 0 gives the encoded size, modes 1 and 2 write and read (0 or the
// stream's failure; a read whose count or text does not fit the record fails
// with 13).
int marshal_tq217_status_head(bbuf_t *s, marshal_mode_t mode, tq217_status_head_t *r);
int marshal_tq217_status_block(bbuf_t *s, marshal_mode_t mode, tq217_status_block_t *r);
int marshal_tq217_ident(bbuf_t *s, marshal_mode_t mode, tq217_ident_t *r);
int marshal_tq217_status(bbuf_t *s, marshal_mode_t mode, tq217_status_t *r);
int marshal_tq217_byte_list(bbuf_t *s, marshal_mode_t mode, tq217_byte_list_t *r);
int marshal_tq217_settings(bbuf_t *s, marshal_mode_t mode, tq217_settings_t *r);
int marshal_tq217_log_info(bbuf_t *s, marshal_mode_t mode, tq217_log_info_t *r);
int marshal_tq217_log_samples_ext(bbuf_t *s, marshal_mode_t mode, tq217_log_samples_ext_t *r);
int marshal_tq217_log_samples(bbuf_t *s, marshal_mode_t mode, tq217_log_samples_t *r);
