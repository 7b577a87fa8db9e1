// Records of the TQ205 and TQ226 recorders exchanged between the desktop
// program and the server, with their marshallers (common/marshal.h), and the
// device layouts the protocol driver fills them from. Every record but the
// log answer travels as one fixed-size block: its fields at the offsets in
// the comments, every other byte zero. TQ226 records are the TQ205 ones
// except the status head, where the fields from byte 62 sit one byte lower.
#pragma once

#include <cstdint>

#include "common/list.h"
#include "common/marshal.h"

enum : uint32_t {
    TQ205_CHANNELS = 8,
    TQ205_HEAD_ANSWER_SIZE = 71,     // answer of status read: byte 0, then A1 to A70
    TQ205_SETTINGS_BLOCK_SIZE = 128, // device settings block, W0 to W127
    TQ205_PATH_SIZE = 260,
    TQ205_TIME_BASE = 1514764800,    // 2018-01-01, the device's epoch
};

// 136 bytes.
struct tq205_status_head_t {
    uint16_t model;              // 0: 205 (TQ226: 226)
    uint16_t firmware_major;     // 2
    uint16_t firmware_minor;     // 4
    uint16_t firmware_build;     // 6
    uint8_t a5;                  // 8
    uint8_t protocol;            // 9: 1 for devices the driver accepts
    uint16_t production_year;    // 10
    uint8_t production_month;    // 12
    uint8_t production_day;      // 13
    uint16_t identity;           // 14: a change makes the driver start afresh
    uint8_t channel_type[TQ205_CHANNELS];  // 16: 0 none, 1 to 8 as the device says
    uint8_t active_channels;     // 24: channels whose type is not 0
    uint8_t a19_even[TQ205_CHANNELS];  // 25: bit 2i of A19-20
    uint8_t a19_odd[TQ205_CHANNELS];   // 33: bit 2i + 1 of A19-20
    uint8_t a21_even[TQ205_CHANNELS];  // 41: bit 2i of A21-22
    uint8_t a21_odd[TQ205_CHANNELS];   // 49: bit 2i + 1 of A21-22
    uint8_t memory_empty;        // 57: bit 1 of A23-24
    uint8_t a23_bit2;            // 58
    uint8_t memory_wrapped;      // 59: bit 4
    uint8_t a23_bit5;            // 60
    uint8_t a23_bit6;            // 61
    uint8_t a23_bit7;            // 62
    uint8_t a27_bits[8];         // 63: bits 0 to 7 of A27-28
    uint8_t a27_bit8;            // 71
    uint8_t channel_fault[TQ205_CHANNELS];  // 72: bit i of A29
    int16_t value[TQ205_CHANNELS];          // 80
    uint16_t a47;                // 96
    uint16_t a49;                // 98
    uint32_t device_time;        // 100
    uint16_t write_page;         // 104: 0 to 127
    uint8_t write_position;      // 106
    uint8_t settings_counter;    // 107: a change makes the driver read the settings
    uint32_t time_a59;           // 108: 0 when the device has none
    uint32_t time_a63;           // 112: 0 when the device has none
    uint16_t a67;                // 116
    uint16_t a69;                // 118
    int16_t dew_point;           // 120: 0.1 °C
    uint32_t mixing_ratio;       // 124: 0.01 g/kg
    int32_t enthalpy;            // 128: 0.1 kJ/kg
    uint8_t derived_present;     // 132
    uint8_t derived_fault;       // 133
    uint8_t valid;               // 134
};

// 136 bytes; the TQ226 keeps no bit 7 of A23-24, so its fields from byte 62
// are one byte lower and byte 79 is 0.
struct tq226_status_head_t {
    uint16_t model;
    uint16_t firmware_major;
    uint16_t firmware_minor;
    uint16_t firmware_build;
    uint8_t a5;
    uint8_t protocol;
    uint16_t production_year;
    uint8_t production_month;
    uint8_t production_day;
    uint16_t identity;
    uint8_t channel_type[TQ205_CHANNELS];
    uint8_t active_channels;
    uint8_t a19_even[TQ205_CHANNELS];
    uint8_t a19_odd[TQ205_CHANNELS];
    uint8_t a21_even[TQ205_CHANNELS];
    uint8_t a21_odd[TQ205_CHANNELS];
    uint8_t memory_empty;
    uint8_t a23_bit2;
    uint8_t memory_wrapped;
    uint8_t a23_bit5;
    uint8_t a23_bit6;
    uint8_t a27_bits[8];         // 62
    uint8_t a27_bit8;            // 70
    uint8_t channel_fault[TQ205_CHANNELS];  // 71
    int16_t value[TQ205_CHANNELS];          // 80 and on as in the TQ205 head
    uint16_t a47;
    uint16_t a49;
    uint32_t device_time;
    uint16_t write_page;
    uint8_t write_position;
    uint8_t settings_counter;
    uint32_t time_a59;
    uint32_t time_a63;
    uint16_t a67;
    uint16_t a69;
    int16_t dew_point;
    uint32_t mixing_ratio;
    int32_t enthalpy;
    uint8_t derived_present;
    uint8_t derived_fault;
    uint8_t valid;
};

// 132 bytes, from the device's 128-byte settings block (W = block byte).
struct tq205_settings_t {
    uint8_t w0_bit0;             // 0
    uint8_t w0_bit1;             // 1: cleared before the device is started
    uint8_t w0_bit4;             // 2
    uint8_t w0_bit2_clear;       // 3: 1 when bit 2 of W0-1 is 0
    uint8_t w0_bit3;             // 4
    uint8_t w0_bit5;             // 5
    uint8_t w0_bit6;             // 6
    uint8_t w2_low_bits[8];      // 7: bits 0 to 7 of W2-3
    uint8_t w2_high_bits[8];     // 15: bits 8 to 15 of W2-3
    uint8_t interval_min;        // 23: W4
    uint8_t w5;                  // 24
    uint32_t w6;                 // 28
    uint32_t w10;                // 32
    uint16_t channel_w14[TQ205_CHANNELS];  // 36: W(14 + 4i)
    uint16_t channel_w16[TQ205_CHANNELS];  // 52: W(16 + 4i)
    uint8_t w64[16];             // 68
    uint8_t w80[16];             // 84
    uint8_t w96[16];             // 100
    uint8_t w112[8];             // 116
    uint32_t w120;               // 124
    uint16_t w124;               // 128
};

// 16 bytes.
struct tq205_memory_summary_t {
    uint16_t samples;            // 0
    uint16_t fill;               // 2: 0.01 %, 0 to 10000
    uint32_t first_time;         // 4
    uint32_t last_time;          // 8
    uint8_t valid;               // 12
};

// 284 bytes.
struct tq205_status_t {
    tq205_status_head_t head;        // 0
    tq205_settings_t settings;       // 136
    tq205_memory_summary_t memory;   // 268
};

struct tq226_status_t {
    tq226_status_head_t head;
    tq205_settings_t settings;
    tq205_memory_summary_t memory;
};

// 44 bytes; an element of the log answer's list, whose elements travel as
// they lie in memory, so this is the wire layout.
struct tq205_sample_t {
    uint32_t time;                        // 0
    int16_t value[TQ205_CHANNELS];        // 4: -1 absent, 0x7FFF out of range
    uint8_t present[TQ205_CHANNELS];      // 20
    uint8_t reserved[16];                 // 28: 0
};

// Answer of the log read-out: owning list of tq205_sample_t, then the
// logging interval in seconds.
struct tq205_log_t {
    list_t samples;
    uint16_t interval_s;
};

struct tq205_firmware_path_t {
    char path[TQ205_PATH_SIZE];  // NUL-terminated, on the server's machine
};

struct tq205_log_request_t {
    uint8_t read_all;  // 1: read the whole memory again; 0: what the polls read
};

// An empty owning sample list; free releases the samples a read allocated.
int tq205_log_init(tq205_log_t *r);
int tq205_log_free(tq205_log_t *r);

// Mode 0 gives the encoded size, modes 1 and 2 write and read (0 or the
// stream's failure; a read that does not fit the record fails with 13).
int marshal_tq205_status(bbuf_t *s, marshal_mode_t mode, tq205_status_t *r);
int marshal_tq205_status_head(bbuf_t *s, marshal_mode_t mode, tq205_status_head_t *r);
int marshal_tq205_mission_settings(bbuf_t *s, marshal_mode_t mode, tq205_settings_t *r);
int marshal_tq205_memory_summary(bbuf_t *s, marshal_mode_t mode, tq205_memory_summary_t *r);
int marshal_tq205_firmware_path(bbuf_t *s, marshal_mode_t mode, tq205_firmware_path_t *r);
int marshal_tq205_log_request(bbuf_t *s, marshal_mode_t mode, tq205_log_request_t *r);
int marshal_tq205_log_records(bbuf_t *s, marshal_mode_t mode, tq205_log_t *r);

int marshal_tq226_status(bbuf_t *s, marshal_mode_t mode, tq226_status_t *r);
int marshal_tq226_status_head(bbuf_t *s, marshal_mode_t mode, tq226_status_head_t *r);
int marshal_tq226_mission_settings(bbuf_t *s, marshal_mode_t mode, tq205_settings_t *r);
int marshal_tq226_firmware_path(bbuf_t *s, marshal_mode_t mode, tq205_firmware_path_t *r);
int marshal_tq226_log_request(bbuf_t *s, marshal_mode_t mode, tq205_log_request_t *r);
int marshal_tq226_log_records(bbuf_t *s, marshal_mode_t mode, tq205_log_t *r);

// The device layouts. The head comes from the status answer (71 bytes:
// byte 0, then A1 to A70); the values derived from temperature and humidity
// (bytes 120 to 133) and the valid flag are left to the caller. 13 when the
// answer is shorter.
int tq205_status_head_decode(const uint8_t *answer, uint32_t length, tq205_status_head_t *head);
int tq226_status_head_decode(const uint8_t *answer, uint32_t length, tq226_status_head_t *head);
// The 128-byte settings block; encoding is the exact inverse of decoding and
// ends the block with the CRC-16/CCITT-FALSE of W0 to W125, high byte first.
void tq205_settings_decode(const uint8_t block[TQ205_SETTINGS_BLOCK_SIZE], tq205_settings_t *r);
void tq205_settings_encode(const tq205_settings_t *r, uint8_t block[TQ205_SETTINGS_BLOCK_SIZE]);
