// Records of the TQ421A logger exchanged between the desktop program and
// the server, each with its marshaller (common/marshal.h). The name and the
// user-memory records are those of the TQ217.
#pragma once

#include <cstdint>

#include "common/marshal.h"
#include "common/records/tq217_records.h"

enum : uint32_t {
    TQ421A_SLOTS = 8,
    TQ421A_STATE_FLAGS = 11,
    TQ421A_LOG_CHANNELS = 16,
};

struct tq421a_status_head_t {
    uint8_t version[3];  // the version bytes of frame 86, in order
};

// Also the decoded configuration memory.
struct tq421a_alarms_t {
    uint8_t flags[8];  // configuration flag bits 0-7
    uint8_t interval_min;
    uint8_t type_a;  // 0xFF: no probe
    uint8_t type_b;
    uint16_t serial;
    int16_t alarm_low_a[TQ421A_SLOTS];
    int16_t alarm_high_a[TQ421A_SLOTS];
    int16_t alarm_low_b[TQ421A_SLOTS];
    int16_t alarm_high_b[TQ421A_SLOTS];
    uint8_t alarm_flag_a[TQ421A_SLOTS];
    uint8_t alarm_flag_b[TQ421A_SLOTS];
};

struct tq421a_config_t {
    uint16_t serial;
    uint8_t flags[8];
    uint8_t interval_min;
    uint8_t type_a;
    uint8_t type_b;
    int16_t alarm_low_a[TQ421A_SLOTS];
    int16_t alarm_high_a[TQ421A_SLOTS];
    int16_t alarm_low_b[TQ421A_SLOTS];
    int16_t alarm_high_b[TQ421A_SLOTS];
    int32_t value_a[TQ421A_SLOTS];
    int32_t value_b[TQ421A_SLOTS];
    uint8_t alarm_flag_a[TQ421A_SLOTS];
    uint8_t alarm_flag_b[TQ421A_SLOTS];
    uint16_t word1;  // frame 69 bytes 32-33
    uint16_t word2;  // frame 69 bytes 34-35
    uint8_t state[TQ421A_STATE_FLAGS];  // frame 68: byte 0 bits 0-2, byte 2 bits 0-7
    uint16_t log_address;
    uint8_t state_byte5;
    int32_t reserved[6];  // not filled
};

using tq421a_ident_t = tq217_ident_t;
using tq421a_byte_list_t = tq217_byte_list_t;

struct tq421a_status_t {
    tq421a_status_head_t head;
    uint32_t device_time;
    tq421a_config_t config;
    tq421a_ident_t ident;
    uint16_t memory_percent;
};

struct tq421a_mission_start_t {
    uint8_t interval_min;
    uint8_t flags[6];  // become configuration flag bits 0, 2, 3, 5, 6 and 7
};

struct tq421a_log_record_t {
    uint8_t probe_a;  // 1: channel A
    uint8_t channel;
    uint32_t time;
    int32_t value;
};

struct tq421a_log_channel_t {
    int16_t alarm_low;
    int16_t alarm_high;
    uint8_t alarm_flag;
};

// The records array belongs to the owner of the record, with room for
// capacity entries; a read fills it and refuses a count beyond the room.
struct tq421a_log_records_t {
    uint32_t count;
    tq421a_log_record_t *records;
    uint32_t capacity;
    uint32_t interval_min;
    uint8_t type_a;
    uint8_t type_b;
    tq421a_log_channel_t channels[TQ421A_LOG_CHANNELS];  // A slots 0-7, then B slots 0-7
};

// Mode 0 gives the encoded size, modes 1 and 2 write and read (0 or the
// stream's failure; a read whose count or text does not fit the record fails
// with 13).
int marshal_tq421a_status_head(bbuf_t *s, marshal_mode_t mode, tq421a_status_head_t *r);
int marshal_tq421a_alarms(bbuf_t *s, marshal_mode_t mode, tq421a_alarms_t *r);
int marshal_tq421a_config(bbuf_t *s, marshal_mode_t mode, tq421a_config_t *r);
int marshal_tq421a_ident(bbuf_t *s, marshal_mode_t mode, tq421a_ident_t *r);
// The memory percentage of the status, also the answer of request 12.
int marshal_tq421a_word(bbuf_t *s, marshal_mode_t mode, uint16_t *r);
int marshal_tq421a_status(bbuf_t *s, marshal_mode_t mode, tq421a_status_t *r);
int marshal_tq421a_byte_list(bbuf_t *s, marshal_mode_t mode, tq421a_byte_list_t *r);
int marshal_tq421a_mission_start(bbuf_t *s, marshal_mode_t mode, tq421a_mission_start_t *r);
int marshal_tq421a_log_records(bbuf_t *s, marshal_mode_t mode, tq421a_log_records_t *r);
