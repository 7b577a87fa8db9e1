/*
 * Marshals the records of two related devices, tq423 and tq237, in a byte layout spelled out field
 * by field, gaps included. Fixed-size records pass their length and a lambda with the field calls
 * to one template that handles the modes. The measurement, version and progress helpers have no
 * length of their own and run inside such lambdas. Blocks nest: a status holds a clock, a large
 * block and the log progress, and the large block holds settings, measurement and version. Log
 * lists vary in length and go through marshal_element_list with a function per entry.
 */
#include "common/records/tq423_records.h"

#include <cstring>

#include "common/records/element_list.h"
#include "common/records/record_util.h"

using namespace record_util;

namespace {

// Bytes between fields: written as zeros, skipped on reading.
void gap(bbuf_t *s, marshal_mode_t mode, uint32_t n)
{
    // Room for 4 bytes at most; the calls below pass 1 to 3.
    uint8_t zeros[4] = {};
    marshal_bytes(s, mode, zeros, n);
}

void u8s(bbuf_t *s, marshal_mode_t mode, uint8_t *a, int n)
{
    for (int i = 0; i < n; i++)
        marshal_u8(s, mode, &a[i]);
}

void u16s(bbuf_t *s, marshal_mode_t mode, uint16_t *a, int n)
{
    for (int i = 0; i < n; i++)
        marshal_u16(s, mode, &a[i]);
}

void u32s(bbuf_t *s, marshal_mode_t mode, uint32_t *a, int n)
{
    for (int i = 0; i < n; i++)
        marshal_u32(s, mode, &a[i]);
}

void s32s(bbuf_t *s, marshal_mode_t mode, int32_t *a, int n)
{
    for (int i = 0; i < n; i++)
        marshal_s32(s, mode, &a[i]);
}

// A fixed text field whole; a text read without its NUL is cut at the
// field's end.
void text_field(bbuf_t *s, marshal_mode_t mode, char *field, int size)
{
    // All bytes go out, even those past the text's NUL, so the length on the wire does not depend
    // on the text.
    u8s(s, mode, reinterpret_cast<uint8_t *>(field), size);
    if (mode == MARSHAL_READ)
        field[size - 1] = '\0';
}

// Every fixed-size record: measured in mode 0, cleared before a read.
template <typename T, typename Fields>
int fixed(bbuf_t *s, marshal_mode_t mode, T *r, int size, Fields fields)
{
    // Nothing adds up the fields, so size must be changed by hand along with them. Measuring
    // returns before fields runs and does not touch r.
    if (mode == MARSHAL_SIZE)
        return size;
    if (!active(mode))
        return 0;
    // Nested records are cleared again by their own call, which loses nothing because it happens
    // before their fields are read.
    if (mode == MARSHAL_READ)
        std::memset(r, 0, sizeof *r);
    fields();
    // The stream's state answers for all the field calls, which is why the lambdas can drop the
    // results of nested marshallers.
    return bbuf_error(s);
}

void log_progress(bbuf_t *s, marshal_mode_t mode, tq423_log_progress_t *r)
{
    // Comes to 16 bytes, the part of both status sizes beyond clock and block: 872 - 8 - 848 and
    // 488 - 8 - 464.
    marshal_u16(s, mode, &r->percent);
    marshal_u16(s, mode, &r->count);
    marshal_u32(s, mode, &r->first);
    marshal_u32(s, mode, &r->last);
    marshal_u8(s, mode, &r->valid);
    gap(s, mode, 3);
}

void tq423_measure(bbuf_t *s, marshal_mode_t mode, tq423_measure_t *r)
{
    // These fields must come to 436 bytes: the 848 of the enclosing block less 380 for the
    // settings and 32 for the version.
    u16s(s, mode, r->words, 6);
    u16s(s, mode, r->input_word1, TQ423_INPUTS);
    u16s(s, mode, r->input_word2, TQ423_INPUTS);
    u16s(s, mode, r->input_word3, TQ423_INPUTS);
    marshal_u16(s, mode, &r->log_page);
    marshal_u16(s, mode, &r->log_offset);
    marshal_u8(s, mode, &r->wrapped);
    // Two-dimensional arrays are passed as one run, row after row: with 8 flags per input, index
    // 10 is flag 2 of input 1.
    u8s(s, mode, &r->flags_a[0][0], TQ423_INPUTS * 8);
    u8s(s, mode, &r->flags_b[0][0], TQ423_INPUTS * 8);
    u8s(s, mode, &r->flags_c[0][0], TQ423_INPUTS * 8);
    u8s(s, mode, r->bit0, TQ423_INPUTS);
    u8s(s, mode, r->bit1, TQ423_INPUTS);
    u8s(s, mode, r->bit2, TQ423_INPUTS);
    u32s(s, mode, r->input_type, TQ423_INPUTS);
    u16s(s, mode, r->further, 3);
    // Brings the 32-bit values that follow to offset 136, a multiple of 4.
    gap(s, mode, 2);
    s32s(s, mode, &r->value[0][0], TQ423_INPUTS * TQ423_CHANNELS);
    u32s(s, mode, &r->quantity[0][0], TQ423_INPUTS * TQ423_CHANNELS);
    u32s(s, mode, &r->no_value[0][0], TQ423_INPUTS * TQ423_CHANNELS);
    u8s(s, mode, r->flags, 10);
    marshal_u16(s, mode, &r->change_counter);
}

void tq423_version(bbuf_t *s, marshal_mode_t mode, tq423_version_t *r)
{
    marshal_u8(s, mode, &r->flag0);
    marshal_u8(s, mode, &r->flag1);
    marshal_u16(s, mode, &r->identity);
    marshal_u16(s, mode, &r->year);
    marshal_u8(s, mode, &r->month);
    gap(s, mode, 1);
    marshal_u16(s, mode, &r->word_7);
    marshal_u16(s, mode, &r->firmware);
    marshal_u16(s, mode, &r->word_11);
    u8s(s, mode, r->identity_block, 16);
    marshal_u8(s, mode, &r->valid);
    gap(s, mode, 1);
}

int tq423_log_record(bbuf_t *s, marshal_mode_t mode, tq423_log_record_t *r)
{
    // An entry must fill the 244 bytes announced to marshal_element_list: 8 for time and flags, 12
    // + 6 + 2 for the inputs, then 96 + 24 + 96 for 3 inputs of 8 channels.
    marshal_u32(s, mode, &r->time);
    marshal_u8(s, mode, &r->flags);
    gap(s, mode, 3);
    u32s(s, mode, r->input_type, TQ423_INPUTS);
    u16s(s, mode, r->words, TQ423_INPUTS);
    gap(s, mode, 2);
    s32s(s, mode, &r->value[0][0], TQ423_INPUTS * TQ423_CHANNELS);
    u8s(s, mode, &r->present[0][0], TQ423_INPUTS * TQ423_CHANNELS);
    u32s(s, mode, &r->quantity[0][0], TQ423_INPUTS * TQ423_CHANNELS);
    return bbuf_error(s);
}

void tq237_measure(bbuf_t *s, marshal_mode_t mode, tq237_measure_t *r)
{
    u16s(s, mode, r->words, 8);
    marshal_u8(s, mode, &r->wrapped);
    marshal_u8(s, mode, &r->device_byte);
    marshal_u16(s, mode, &r->device_word);
    marshal_u16(s, mode, &r->year);
    marshal_u8(s, mode, &r->month);
    gap(s, mode, 1);
    u32s(s, mode, r->group[0].value, 4);
    u32s(s, mode, r->group[1].value, 4);
    // The flags sit between groups 1 and 2, at offsets 56 to 75, so one loop over all six groups
    // would break the layout.
    u8s(s, mode, &r->group_flags[0][0], 20);
    for (int g = 2; g < 6; g++)
        u32s(s, mode, r->group[g].value, 4);
    marshal_u32(s, mode, &r->device_value);
    // With the gap byte, the 17 flags put the counter at offset 162 and end the measurement at 164
    // bytes.
    u8s(s, mode, r->flags, 17);
    gap(s, mode, 1);
    marshal_u16(s, mode, &r->change_counter);
}

// The identity block fills bytes 20-35; the 32-bit field that would sit at
// 32 and stay 0 would overlap its last four bytes, which the firmware
// update sends to the device, so the block is kept whole.
void tq237_version(bbuf_t *s, marshal_mode_t mode, tq237_version_t *r)
{
    // Here flag1 goes before flag0, the other way round than in tq423_version.
    marshal_u8(s, mode, &r->flag1);
    marshal_u8(s, mode, &r->flag0);
    marshal_u16(s, mode, &r->identity);
    marshal_u16(s, mode, &r->year);
    marshal_u8(s, mode, &r->month);
    gap(s, mode, 1);
    marshal_u16(s, mode, &r->year2);
    marshal_u8(s, mode, &r->month2);
    gap(s, mode, 1);
    u16s(s, mode, r->words, 4);
    u8s(s, mode, r->identity_block, 16);
}

int tq237_log_record(bbuf_t *s, marshal_mode_t mode, tq237_log_record_t *r)
{
    // The fields come to 4 + 1 + 1 + 2 + 16 + 6 + 2 = 32, the element size given for this log.
    marshal_u32(s, mode, &r->time);
    marshal_u8(s, mode, &r->flags);
    gap(s, mode, 1);
    marshal_u16(s, mode, &r->word);
    s32s(s, mode, r->value, 4);
    u8s(s, mode, r->mask, 6);
    gap(s, mode, 2);
    return bbuf_error(s);
}

}  // namespace

int marshal_tq423_clock(bbuf_t *s, marshal_mode_t mode, tq423_clock_t *r)
{
    return fixed(s, mode, r, 8, [&] {
        marshal_u32(s, mode, &r->time);
        marshal_u8(s, mode, &r->flags);
        gap(s, mode, 3);
    });
}

int marshal_tq423_alarms(bbuf_t *s, marshal_mode_t mode, tq423_alarms_t *r)
{
    // Four bytes of head and 16 per alarm: 4 + 18 * 16 = 292. Another number of alarms would
    // change this constant and those of the settings, the block and the status.
    return fixed(s, mode, r, 292, [&] {
        marshal_u8(s, mode, &r->on);
        marshal_u8(s, mode, &r->sound);
        gap(s, mode, 2);
        for (auto &a : r->alarm) {
            marshal_u32(s, mode, &a.value_number);
            marshal_u8(s, mode, &a.input);
            marshal_u8(s, mode, &a.limit_side);
            gap(s, mode, 2);
            marshal_s32(s, mode, &a.threshold);
            marshal_u8(s, mode, &a.active);
            gap(s, mode, 3);
        }
    });
}

int marshal_tq423_alarm_memory(bbuf_t *s, marshal_mode_t mode, tq423_alarm_memory_t *r)
{
    return fixed(s, mode, r, 508, [&] {
        marshal_u8(s, mode, &r->count);
        gap(s, mode, 3);
        // An entry repeats the 16-byte layout of an alarm and adds three 32-bit values, so 4 + 18
        // * 28 = 508.
        for (auto &e : r->entry) {
            marshal_u32(s, mode, &e.value_number);
            marshal_u8(s, mode, &e.input);
            marshal_u8(s, mode, &e.limit_side);
            gap(s, mode, 2);
            marshal_s32(s, mode, &e.threshold);
            marshal_u8(s, mode, &e.active);
            gap(s, mode, 3);
            marshal_u32(s, mode, &e.first);
            marshal_u32(s, mode, &e.last);
            marshal_u32(s, mode, &e.number);
        }
    });
}

int marshal_tq423_settings(bbuf_t *s, marshal_mode_t mode, tq423_settings_t *r)
{
    return fixed(s, mode, r, 380, [&] {
        marshal_u8(s, mode, &r->logging_on);
        gap(s, mode, 1);
        marshal_u16(s, mode, &r->interval);
        marshal_u8(s, mode, &r->sound);
        marshal_u8(s, mode, &r->overwrite);
        marshal_u8(s, mode, &r->group);
        // Starts at the odd offset 7 and takes 64 bytes; the gap after it brings the input types
        // to 72.
        text_field(s, mode, r->session, sizeof r->session);
        gap(s, mode, 1);
        u32s(s, mode, r->input_type, TQ423_INPUTS);
        marshal_u8(s, mode, &r->power_off);
        marshal_u8(s, mode, &r->backlight_off);
        gap(s, mode, 2);
        marshal_tq423_alarms(s, mode, &r->alarms);
    });
}

int marshal_tq423_block848(bbuf_t *s, marshal_mode_t mode, tq423_block848_t *r)
{
    return fixed(s, mode, r, 848, [&] {
        marshal_tq423_settings(s, mode, &r->settings);
        tq423_measure(s, mode, &r->measure);
        tq423_version(s, mode, &r->version);
    });
}

int marshal_tq423_status(bbuf_t *s, marshal_mode_t mode, tq423_status_t *r)
{
    return fixed(s, mode, r, 872, [&] {
        marshal_tq423_clock(s, mode, &r->clock);
        marshal_tq423_block848(s, mode, &r->block);
        log_progress(s, mode, &r->progress);
    });
}

int marshal_tq423_firmware_path(bbuf_t *s, marshal_mode_t mode, tq423_firmware_path_t *r)
{
    return fixed(s, mode, r, TQ423_PATH_SIZE, [&] { text_field(s, mode, r->path, sizeof r->path); });
}

int marshal_tq423_log_records(bbuf_t *s, marshal_mode_t mode, list_t *r)
{
    return marshal_element_list(s, mode, r, 244, tq423_log_record);
}

int marshal_tq423_block12(bbuf_t *s, marshal_mode_t mode, tq423_block12_t *r)
{
    return fixed(s, mode, r, 12, [&] { u8s(s, mode, r->bytes, 12); });
}

int marshal_tq237_clock(bbuf_t *s, marshal_mode_t mode, tq423_clock_t *r)
{
    return marshal_tq423_clock(s, mode, r);
}

int marshal_tq237_alarms(bbuf_t *s, marshal_mode_t mode, tq237_alarms_t *r)
{
    return fixed(s, mode, r, 184, [&] {
        marshal_u8(s, mode, &r->on);
        marshal_u8(s, mode, &r->sound);
        gap(s, mode, 2);
        // Shorter than a tq423 alarm, with no input byte and the threshold straight after the
        // channel: 4 + 15 * 12 = 184.
        for (auto &a : r->alarm) {
            marshal_u32(s, mode, &a.channel);
            marshal_s32(s, mode, &a.threshold);
            marshal_u8(s, mode, &a.limit_side);
            marshal_u8(s, mode, &a.active);
            gap(s, mode, 2);
        }
    });
}

int marshal_tq237_alarm_memory(bbuf_t *s, marshal_mode_t mode, tq237_alarm_memory_t *r)
{
    return fixed(s, mode, r, 364, [&] {
        marshal_u8(s, mode, &r->count);
        gap(s, mode, 3);
        for (auto &e : r->entry) {
            // The limit side leads here, unlike in the alarm list, so the two layouts cannot share
            // code: 4 + 15 * 24 = 364.
            marshal_u8(s, mode, &e.limit_side);
            gap(s, mode, 3);
            marshal_u32(s, mode, &e.channel);
            marshal_s32(s, mode, &e.threshold);
            marshal_u32(s, mode, &e.first);
            marshal_u32(s, mode, &e.last);
            marshal_u32(s, mode, &e.number);
        }
    });
}

int marshal_tq237_settings(bbuf_t *s, marshal_mode_t mode, tq237_settings_t *r)
{
    return fixed(s, mode, r, 260, [&] {
        marshal_u8(s, mode, &r->logging_on);
        gap(s, mode, 1);
        marshal_u16(s, mode, &r->interval);
        marshal_u8(s, mode, &r->sound);
        marshal_u8(s, mode, &r->overwrite);
        marshal_u8(s, mode, &r->resolution);
        marshal_u8(s, mode, &r->group);
        // The resolution byte, which tq423 does not have, moves this to offset 8; the 64 bytes end
        // at 72 and need no gap.
        text_field(s, mode, r->session, sizeof r->session);
        marshal_u8(s, mode, &r->power_off);
        marshal_u8(s, mode, &r->backlight_off);
        gap(s, mode, 2);
        marshal_tq237_alarms(s, mode, &r->alarms);
    });
}

int marshal_tq237_block464(bbuf_t *s, marshal_mode_t mode, tq237_block464_t *r)
{
    return fixed(s, mode, r, 464, [&] {
        marshal_tq237_settings(s, mode, &r->settings);
        tq237_measure(s, mode, &r->measure);
        tq237_version(s, mode, &r->version);
        // The valid byte lies outside the version here, while tq423_version carries its own. With
        // the gap: 260 + 164 + 36 + 4 = 464.
        marshal_u8(s, mode, &r->valid);
        gap(s, mode, 3);
    });
}

int marshal_tq237_status(bbuf_t *s, marshal_mode_t mode, tq237_status_t *r)
{
    return fixed(s, mode, r, 488, [&] {
        marshal_tq237_clock(s, mode, &r->clock);
        marshal_tq237_block464(s, mode, &r->block);
        log_progress(s, mode, &r->progress);
    });
}

int marshal_tq237_firmware_path(bbuf_t *s, marshal_mode_t mode, tq423_firmware_path_t *r)
{
    return marshal_tq423_firmware_path(s, mode, r);
}

int marshal_tq237_log_records(bbuf_t *s, marshal_mode_t mode, list_t *r)
{
    return marshal_element_list(s, mode, r, 32, tq237_log_record);
}

int marshal_tq237_block20(bbuf_t *s, marshal_mode_t mode, tq237_block20_t *r)
{
    return fixed(s, mode, r, 20, [&] { u8s(s, mode, r->bytes, 20); });
}
