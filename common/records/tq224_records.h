// Records of the TQ224 logger as the server fills them and the desktop
// program reads them, with one marshaller each (convention of marshal.h).
#pragma once

#include <cstdint>

#include "common/marshal.h"

// Temperature 1-4 measured, input 1-4 measured, input 1-4 active level.
struct tq224_channel_flags_t {
    uint8_t temp_measured[4];
    uint8_t input_measured[4];
    uint8_t input_level[4];
};

struct tq224_alarms_t {
    uint8_t temp_alarm[4];   // temperature 1-4 alarm enabled
    uint8_t input_alarm[4];  // input 1-4 alarm enabled
    int16_t lower[4];        // tenths of a degree
    int16_t upper[4];
};

// Measured values, state and configuration read from the logger's memory;
// the names carry the working-memory address and bit they come from.
struct tq224_config_t {
    int16_t measured[4];       // 904, 906, 908, 910
    uint8_t flags_930[4];      // bits 4-7
    uint16_t values_912[3];    // 912, 914, 916
    int16_t values_918[3];     // 918, 920, 922
    uint16_t values_924[3];    // 924, 926, 928
    uint8_t flags_936[4];      // bits 0, 1, 4, 5
    uint8_t state_948[6];      // bits 0-5; 0: no memory fill, 1: mission running
    uint8_t flags_950[4];      // bits 1-4
    uint8_t flags_951[5];      // bits 1-4 and 7
    uint8_t flag_952;          // bit 0
    uint8_t flags_954[8];      // bits 0-7
    uint32_t clock;            // seconds since 1970
    uint16_t log_address;
    uint8_t block_samples;
    uint16_t memory_fill;      // tenths of a percent
    uint8_t interval;          // minutes
    uint8_t measure_period;
    uint8_t report[6];         // printer report options
    tq224_channel_flags_t channels;
    tq224_alarms_t alarms;
    uint8_t overwrite;
    uint8_t buzzer;
    uint8_t start_sync;
    uint8_t keyboard_lock;
};

// Texts in code page 1250, NUL-terminated.
struct tq224_desc_t {
    char temp[4][9];
    char input[4][9];
    char active[4][5];
    char inactive[4][5];
};

struct tq224_status_body_t {
    uint16_t serial;
    uint8_t flags_847[4];  // bits 0-3
    tq224_config_t config;
    tq224_desc_t desc;
};

struct tq224_ident_t {
    uint32_t word;  // not marshalled
    char text[257];
};

struct tq224_status_t {
    uint8_t build;
    uint8_t minor;
    uint8_t major;
    tq224_status_body_t body;
    tq224_ident_t ident;
};

struct tq224_settings_t {
    uint8_t measure_period;
    uint8_t overwrite;
    uint8_t buzzer;
    uint8_t start_sync;
    uint8_t keyboard_lock;
    uint8_t report[6];
    tq224_channel_flags_t channels;
};

struct tq224_mission_start_t {
    uint8_t interval;  // minutes
    uint8_t overwrite;
    uint8_t buzzer;
    uint8_t start_sync;
};

enum : uint32_t {
    TQ224_LOG_MAX = 65536,
    TQ224_TEXT_MAX = 256,
};

struct tq224_log_entry_t {
    uint8_t channel;     // 0-3 temperatures 1-4, 4-7 inputs 1-4
    uint32_t time;       // seconds since 1970
    int16_t value;       // tenths of a degree or the input byte; 0x7FFF none
    uint8_t block_flag;  // 0x80 on a block's first sample that began a mission
};

struct tq224_log_t {
    uint16_t count;
    tq224_log_entry_t records[TQ224_LOG_MAX];
    uint32_t interval;  // minutes
    int16_t lower[4];
    int16_t upper[4];
    uint8_t temp_alarm[4];
    uint8_t input_alarm[4];
};

// Answer of request 2 and input of request 3: the user text.
struct tq224_byte_list_t {
    uint32_t count;
    uint8_t bytes[TQ224_TEXT_MAX];
};

int marshal_tq224_status_body(bbuf_t *s, marshal_mode_t mode, tq224_status_body_t *r);
int marshal_tq224_config(bbuf_t *s, marshal_mode_t mode, tq224_config_t *r);
int marshal_tq224_flags4(bbuf_t *s, marshal_mode_t mode, uint8_t *flags);
int marshal_tq224_flags4_b(bbuf_t *s, marshal_mode_t mode, uint8_t *flags);
int marshal_tq224_flags6(bbuf_t *s, marshal_mode_t mode, uint8_t *flags);
int marshal_tq224_alarm_flags(bbuf_t *s, marshal_mode_t mode, tq224_channel_flags_t *r);
int marshal_tq224_alarms(bbuf_t *s, marshal_mode_t mode, tq224_alarms_t *r);
int marshal_tq224_desc(bbuf_t *s, marshal_mode_t mode, tq224_desc_t *r);
int marshal_tq224_settings(bbuf_t *s, marshal_mode_t mode, tq224_settings_t *r);
int marshal_tq224_mission_start(bbuf_t *s, marshal_mode_t mode, tq224_mission_start_t *r);
// The text and NUL, then a zero for the byte the size adds; reading stops
// after the NUL.
int marshal_tq224_ident(bbuf_t *s, marshal_mode_t mode, tq224_ident_t *r);
// The identifier's text and NUL, without the byte its size adds.
void marshal_tq224_ident_text(bbuf_t *s, marshal_mode_t mode, tq224_ident_t *r);

// The version head (build, minor, major) of the TQ224's status and of the
// loggers that share its identifier (TQ414).
template <class S>
int marshal_tq224_head_of(bbuf_t *s, marshal_mode_t mode, S *r)
{
    if (mode == MARSHAL_SIZE)
        return 3;
    if (mode != MARSHAL_WRITE && mode != MARSHAL_READ)
        return 0;
    marshal_u8(s, mode, &r->build);
    marshal_u8(s, mode, &r->minor);
    marshal_u8(s, mode, &r->major);
    return bbuf_error(s);
}

// Their status: the head, the identifier's text and NUL, the body. The
// byte the identifier's size adds is counted only: the record travels among
// others in the device-state answer, whose readers take it field by field.
template <class S, int (*body)(bbuf_t *, marshal_mode_t, decltype(S::body) *)>
int marshal_tq224_status_of(bbuf_t *s, marshal_mode_t mode, S *r)
{
    if (mode == MARSHAL_SIZE)
        return 3 + marshal_tq224_ident(s, mode, &r->ident) + body(s, mode, &r->body);
    if (mode != MARSHAL_WRITE && mode != MARSHAL_READ)
        return 0;
    marshal_tq224_head_of(s, mode, r);
    marshal_tq224_ident_text(s, mode, &r->ident);
    body(s, mode, &r->body);
    return bbuf_error(s);
}
int marshal_tq224_byte_list(bbuf_t *s, marshal_mode_t mode, tq224_byte_list_t *r);
int marshal_tq224_log_records(bbuf_t *s, marshal_mode_t mode, tq224_log_t *r);

inline constexpr auto marshal_tq224_status_head = marshal_tq224_head_of<tq224_status_t>;
inline constexpr auto marshal_tq224_status = marshal_tq224_status_of<tq224_status_t, marshal_tq224_status_body>;
