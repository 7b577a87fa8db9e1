// Records of the TQ414 temperature and humidity logger, with one marshaller
// each (convention of marshal.h). Identifier, byte list and version head
// are those of the TQ224.
#pragma once

#include <cstdint>

#include "common/marshal.h"
#include "common/records/tq224_records.h"

using tq414_ident_t = tq224_ident_t;
using tq414_byte_list_t = tq224_byte_list_t;

// Tenths: a0/a1 temperature lower/upper alarm, a2/a3 humidity lower/upper
// alarm, a4/a5 humidity that switches the dehumidifier off/on, a6 the level
// that blocks the purge.
struct tq414_alarms_t {
    int16_t a[7];
};

struct tq414_config_t {
    int16_t measured[3];   // 904, 906, 908
    uint8_t flags_910[7];  // bits 0-6
    uint8_t flag_911;      // bit 2
    uint32_t counter;      // 24-bit value of 912-914
    uint8_t state_948[4];  // bits 0-3; 0: no memory fill, 1/2: running/waiting
    uint8_t flag_952;      // bit 0
    uint32_t clock;        // seconds since 1970
    tq414_alarms_t alarms;
    uint16_t log_address;
    uint8_t block_samples;
    uint16_t memory_fill;  // tenths of a percent
};

struct tq414_status_body_t {
    uint16_t serial;
    tq414_config_t config;
};

struct tq414_status_t {
    uint8_t build;
    uint8_t minor;
    uint8_t major;
    tq414_status_body_t body;
    tq414_ident_t ident;
};

enum : uint32_t { TQ414_LOG_MAX = 20000 };

struct tq414_log_entry_t {
    uint32_t time;         // seconds since 1970
    int16_t humidity;      // tenths of a percent, 0x7FFF none
    int16_t temperature;   // tenths of a degree, 0x7FFF none
    uint32_t counter;
    uint8_t block_flag;    // 0x80 on the first record of a block that began a mission
};

struct tq414_log_t {
    uint16_t count;
    tq414_log_entry_t records[TQ414_LOG_MAX];
    int16_t a[4];  // thresholds a0-a3
};

int marshal_tq414_status_body(bbuf_t *s, marshal_mode_t mode, tq414_status_body_t *r);
inline constexpr auto marshal_tq414_status_head = marshal_tq224_head_of<tq414_status_t>;
inline constexpr auto marshal_tq414_status = marshal_tq224_status_of<tq414_status_t, marshal_tq414_status_body>;
int marshal_tq414_config(bbuf_t *s, marshal_mode_t mode, tq414_config_t *r);
int marshal_tq414_alarms(bbuf_t *s, marshal_mode_t mode, tq414_alarms_t *r);
inline constexpr auto marshal_tq414_ident = marshal_tq224_ident;
inline constexpr auto marshal_tq414_byte_list = marshal_tq224_byte_list;
int marshal_tq414_log_records(bbuf_t *s, marshal_mode_t mode, tq414_log_t *r);
