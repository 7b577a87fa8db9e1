// Records of the TQ212 recorder, with one marshaller each (convention of
// marshal.h). Texts are sized by their full fields in mode 0, so the status
// record has one encoded size.
#pragma once

#include <cstdint>

#include "common/marshal.h"

// Carried as one 32-byte block; the unused words travel unchanged.
struct tq212_settings_t {
    uint16_t interval;       // minutes (low byte used)
    uint16_t mission_flags;  // holding register 3; bit 1: start on the key
    uint16_t start_delay;    // minutes
    uint16_t unused_6;
    int32_t start_time;      // seconds since 1970; 0 or less: use the delay
    uint16_t stop_count;     // samples until the end, 0 = ended by hand
    uint16_t unused_14;
    int32_t stop_time;       // seconds since 1970; 0 or less: use the count
    int16_t alarm[4];        // holding registers 5, 7, 6, 8
    int16_t utc_offset;      // seconds
    uint16_t unused_30;
};

struct tq212_ident_t {
    char text1[257];
    char text2[257];
};

struct tq212_password_t {
    char text[11];  // at most 10 characters
};

struct tq212_status_t {
    uint8_t version_a[3];  // major, minor, build
    uint16_t generation;
    uint8_t version_b[3];  // major, minor, build
    uint16_t state[4];     // input registers 4, 9, 10, 11
    uint16_t flags;        // bit 2 temperature, bit 3 humidity out of range
    uint16_t state5;       // input register 16 (0 on older firmware)
    uint16_t state6;       // input register 17
    uint16_t log_file;
    int16_t temperature;   // tenths of a degree; 0x8000 below, 0x8001 above the range
    int16_t humidity;      // tenths of a percent; 0 out of range
    uint32_t device_time;  // seconds since 1970
    uint32_t stamp;        // of input registers 5-7; 0xFFFFFFFF invalid
    tq212_settings_t settings;
    int16_t log_count;     // 0xFFFF while the log is not synchronised
    int16_t log_progress;  // tenths of a percent
    int32_t log_first;     // sample times; -1 while not known
    int32_t log_last;
    tq212_ident_t ident;
    tq212_password_t password;
};

// Calibration values; value 6 is signed.
struct tq212_service_t {
    uint16_t value[22];
};

struct tq212_config_t {
    uint16_t flags;  // bit 0 humidity measurement, bit 1 service mode
    uint16_t clock_correction;
    uint16_t battery_sensitivity;
    uint16_t battery_min;
};

struct tq212_clock_t {
    int32_t time;        // seconds since 1970; -1 = now
    int16_t utc_offset;  // seconds
};

struct tq212_log_entry_t {
    uint32_t time;         // seconds since 1970
    int16_t temperature;   // tenths of a degree
    int16_t humidity;      // tenths of a percent, 0xFFFF not measured
    uint16_t extra[2];     // 0xFFFF when absent
    int32_t dew_point;     // tenths of a degree
    uint32_t mixing_ratio; // hundredths of g/kg
    int32_t enthalpy;      // tenths of kJ/kg
};

enum : uint32_t { TQ212_LOG_ROOM = 36000 };  // records a reader provides room for

// The records live in the owner's buffer of capacity entries; a read
// refuses a count above the capacity.
struct tq212_log_t {
    uint32_t count;
    uint32_t period;     // seconds
    uint8_t humidity;    // humidity measured
    uint8_t extra;       // extra values present
    tq212_log_entry_t *records;
    uint32_t capacity;
};

// Mode 0 counts every text at its full field (status 608, identifier 516,
// password 12, log 32 per record + 10). The status is written as its fields
// and texts with their NULs only; the identifier, the password and the log
// are followed by zeros up to that size. Reading takes the fields and texts
// only and never requires the rest.
int marshal_tq212_status(bbuf_t *s, marshal_mode_t mode, tq212_status_t *r);
int marshal_tq212_settings(bbuf_t *s, marshal_mode_t mode, tq212_settings_t *r);
int marshal_tq212_service(bbuf_t *s, marshal_mode_t mode, tq212_service_t *r);
int marshal_tq212_config(bbuf_t *s, marshal_mode_t mode, tq212_config_t *r);
int marshal_tq212_clock(bbuf_t *s, marshal_mode_t mode, tq212_clock_t *r);
int marshal_tq212_ident(bbuf_t *s, marshal_mode_t mode, tq212_ident_t *r);
int marshal_tq212_password(bbuf_t *s, marshal_mode_t mode, tq212_password_t *r);
int marshal_tq212_log_records(bbuf_t *s, marshal_mode_t mode, tq212_log_t *r);
