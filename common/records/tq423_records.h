// Request, answer and status records of the recorders TQ423 and TQ237, with
// their marshallers (convention of marshal.h). Every record but the log
// lists has a fixed byte layout, written field by field with the bytes
// between fields zero; "time" fields are seconds since 1970.
#pragma once

#include <cstdint>

#include "common/list.h"
#include "common/marshal.h"

struct tq423_clock_t {  // 8 bytes, both models
    uint32_t time;
    uint8_t flags;      // the fifth "T0" data byte
};

struct tq423_log_progress_t {  // 16 bytes, both models
    uint16_t percent;   // of a running partial read-out, 0 when none
    uint16_t count;     // log records
    uint32_t first;     // time of the first record
    uint32_t last;
    uint8_t valid;      // 1 once a read-out has run
};

struct tq423_alarm_t {  // 16 bytes
    uint32_t value_number;  // within the input, 0-127
    uint8_t input;          // 0-based; TQ423_NO_INPUT for none
    uint8_t limit_side;
    int32_t threshold;      // the value's raw units
    uint8_t active;
};

enum : uint32_t {
    TQ423_ALARMS = 18,
    TQ423_INPUTS = 3,
    TQ423_NO_INPUT = 255,  // alarm entry without an input (nibble 0 on the wire)
    TQ423_CHANNELS = 8,
    TQ237_ALARMS = 15,
    TQ423_PATH_SIZE = 260,
};

struct tq423_alarms_t {  // 292 bytes
    uint8_t on;
    uint8_t sound;
    tq423_alarm_t alarm[TQ423_ALARMS];
};

struct tq423_alarm_memory_entry_t {  // 28 bytes
    uint32_t value_number;
    uint8_t input;
    uint8_t limit_side;
    int32_t threshold;
    uint8_t active;
    uint32_t first;
    uint32_t last;
    uint32_t number;
};

struct tq423_alarm_memory_t {  // 508 bytes
    uint8_t count;  // at most 18 used
    tq423_alarm_memory_entry_t entry[TQ423_ALARMS];
};

struct tq423_settings_t {  // 380 bytes
    uint8_t logging_on;
    uint16_t interval;      // seconds
    uint8_t sound;
    uint8_t overwrite;
    uint8_t group;
    char session[64];       // NUL-terminated
    uint32_t input_type[TQ423_INPUTS];
    uint8_t power_off;      // minutes, 0 = off
    uint8_t backlight_off;  // minutes, 0 = off
    tq423_alarms_t alarms;
};

struct tq423_measure_t {  // 436 bytes; names give the MR data they come from
    uint16_t words[6];      // data 4-15; the sixth is the log word
    uint16_t input_word1[TQ423_INPUTS];  // data 21, 27, 33
    uint16_t input_word2[TQ423_INPUTS];  // data 23, 29, 35
    uint16_t input_word3[TQ423_INPUTS];  // data 25, 31, 37
    uint16_t log_page;      // 0-2047
    uint16_t log_offset;
    uint8_t wrapped;
    uint8_t flags_a[TQ423_INPUTS][8];  // bits of data 39, 43, 47
    uint8_t flags_b[TQ423_INPUTS][8];  // bits of data 40, 44, 48
    uint8_t flags_c[TQ423_INPUTS][8];  // bits of data 41, 45, 49
    uint8_t bit0[TQ423_INPUTS];        // of data 42, 46, 50
    uint8_t bit1[TQ423_INPUTS];
    uint8_t bit2[TQ423_INPUTS];
    uint32_t input_type[TQ423_INPUTS];
    uint16_t further[3];    // data 54-59
    int32_t value[TQ423_INPUTS][TQ423_CHANNELS];
    uint32_t quantity[TQ423_INPUTS][TQ423_CHANNELS];
    uint32_t no_value[TQ423_INPUTS][TQ423_CHANNELS];
    uint8_t flags[10];      // bits 0-9 of the flag word
    uint16_t change_counter;
};

struct tq423_version_t {  // 32 bytes; names give the VR data they come from
    uint8_t flag0;          // bit 0 of data 2
    uint8_t flag1;          // bit 1
    uint16_t identity;      // serial number
    uint16_t year;
    uint8_t month;
    uint16_t word_7;
    uint16_t firmware;
    uint16_t word_11;
    uint8_t identity_block[16];
    uint8_t valid;
};

struct tq423_block848_t {
    tq423_settings_t settings;
    tq423_measure_t measure;
    tq423_version_t version;
};

struct tq423_status_t {  // 872 bytes
    tq423_clock_t clock;
    tq423_block848_t block;
    tq423_log_progress_t progress;
};

struct tq423_log_record_t {  // 244 bytes
    uint32_t time;
    uint8_t flags;
    uint32_t input_type[TQ423_INPUTS];
    uint16_t words[TQ423_INPUTS];
    int32_t value[TQ423_INPUTS][TQ423_CHANNELS];  // 0x7FFFFFFF = no value
    uint8_t present[TQ423_INPUTS][TQ423_CHANNELS];
    uint32_t quantity[TQ423_INPUTS][TQ423_CHANNELS];
};

struct tq423_firmware_path_t {  // a TI-TXT image, NUL-terminated
    char path[TQ423_PATH_SIZE];
};

struct tq423_block12_t {
    uint8_t bytes[12];
};

struct tq237_alarm_t {  // 12 bytes
    uint32_t channel;   // 0-3; 255 = none
    int32_t threshold;
    uint8_t limit_side;
    uint8_t active;
};

struct tq237_alarms_t {  // 184 bytes
    uint8_t on;
    uint8_t sound;
    tq237_alarm_t alarm[TQ237_ALARMS];
};

struct tq237_alarm_memory_entry_t {  // 24 bytes
    uint8_t limit_side;
    uint32_t channel;   // 255 = none
    int32_t threshold;
    uint32_t first;
    uint32_t last;
    uint32_t number;
};

struct tq237_alarm_memory_t {  // 364 bytes
    uint8_t count;
    tq237_alarm_memory_entry_t entry[TQ237_ALARMS];
};

struct tq237_settings_t {  // 260 bytes
    uint8_t logging_on;
    uint16_t interval;      // seconds
    uint8_t sound;
    uint8_t overwrite;
    uint8_t resolution;     // bit 0 of CF data 0
    uint8_t group;
    char session[64];
    uint8_t power_off;
    uint8_t backlight_off;
    tq237_alarms_t alarms;
};

// Two 32-bit values and two 16-bit values held as 32-bit.
struct tq237_channel_group_t {
    uint32_t value[4];
};

struct tq237_measure_t {  // 164 bytes; names give the MR data they come from
    uint16_t words[8];      // data 6-21: sixth log word, seventh page, eighth offset
    uint8_t wrapped;        // data 22
    uint8_t device_byte;    // data 23
    uint16_t device_word;   // data 24-25
    uint16_t year;          // 2000 + data 27
    uint8_t month;          // data 26
    tq237_channel_group_t group[6];
    uint8_t group_flags[5][4];  // bits 0-3 of data 52-56
    uint32_t device_value;  // data 105-108
    uint8_t flags[17];      // bits 0-16 of the flag word
    uint16_t change_counter;
};

struct tq237_version_t {  // 36 bytes
    uint8_t flag1;          // bit 1 of VR data 2
    uint8_t flag0;          // bit 0
    uint16_t identity;
    uint16_t year;
    uint8_t month;
    uint16_t year2;
    uint8_t month2;
    uint16_t words[4];      // the second is the firmware version
    uint8_t identity_block[16];
};

struct tq237_block464_t {
    tq237_settings_t settings;
    tq237_measure_t measure;
    tq237_version_t version;
    uint8_t valid;
};

struct tq237_status_t {  // 488 bytes
    tq423_clock_t clock;
    tq237_block464_t block;
    tq423_log_progress_t progress;
};

struct tq237_log_record_t {  // 32 bytes
    uint32_t time;
    uint8_t flags;
    uint16_t word;
    int32_t value[4];   // 0x7FFFFFFF = no value
    uint8_t mask[6];    // bits 0-5 of the time mark's mask
};

struct tq237_block20_t {
    uint8_t bytes[20];
};

int marshal_tq423_status(bbuf_t *s, marshal_mode_t mode, tq423_status_t *r);
int marshal_tq423_alarms(bbuf_t *s, marshal_mode_t mode, tq423_alarms_t *r);
int marshal_tq423_alarm_memory(bbuf_t *s, marshal_mode_t mode, tq423_alarm_memory_t *r);
int marshal_tq423_block848(bbuf_t *s, marshal_mode_t mode, tq423_block848_t *r);
int marshal_tq423_settings(bbuf_t *s, marshal_mode_t mode, tq423_settings_t *r);
int marshal_tq423_firmware_path(bbuf_t *s, marshal_mode_t mode, tq423_firmware_path_t *r);
// A list of tq423_log_record_t.
int marshal_tq423_log_records(bbuf_t *s, marshal_mode_t mode, list_t *r);
int marshal_tq423_block12(bbuf_t *s, marshal_mode_t mode, tq423_block12_t *r);
int marshal_tq423_clock(bbuf_t *s, marshal_mode_t mode, tq423_clock_t *r);

int marshal_tq237_status(bbuf_t *s, marshal_mode_t mode, tq237_status_t *r);
int marshal_tq237_alarms(bbuf_t *s, marshal_mode_t mode, tq237_alarms_t *r);
int marshal_tq237_alarm_memory(bbuf_t *s, marshal_mode_t mode, tq237_alarm_memory_t *r);
int marshal_tq237_block464(bbuf_t *s, marshal_mode_t mode, tq237_block464_t *r);
int marshal_tq237_settings(bbuf_t *s, marshal_mode_t mode, tq237_settings_t *r);
int marshal_tq237_firmware_path(bbuf_t *s, marshal_mode_t mode, tq423_firmware_path_t *r);
// A list of tq237_log_record_t.
int marshal_tq237_log_records(bbuf_t *s, marshal_mode_t mode, list_t *r);
int marshal_tq237_block20(bbuf_t *s, marshal_mode_t mode, tq237_block20_t *r);
int marshal_tq237_clock(bbuf_t *s, marshal_mode_t mode, tq423_clock_t *r);
