/*
 * Converts the meter's records to and from a byte stream, with the mode choosing between size,
 * read and write. Composite records call the marshallers of their parts in stream order, and the
 * byte count handed to record is the sum of those parts. While bytes move, the return values of
 * nested calls are ignored, so a failure has to be found through the buffer's error state. Layouts
 * equal to the TQ241's are forwarded to its functions, and the log passes through element lists.
 */
#include "common/records/tq246_records.h"

#include <cstring>

#include "common/records/element_list.h"
#include "common/records/record_util.h"

using namespace record_util;

namespace {

// Takes void * so that char arrays and the two-dimensional display codes can share one byte loop.
// The array's size is unknown here, so n must not exceed it.
void u8s(bbuf_t *s, marshal_mode_t mode, void *bytes, int n)
{
    uint8_t *b = static_cast<uint8_t *>(bytes);
    for (int i = 0; i < n; i++)
        marshal_u8(s, mode, &b[i]);
}

// The date of the version record: year before month.
void year_month(bbuf_t *s, marshal_mode_t mode, tq246_date_t *d)
{
    marshal_u16(s, mode, &d->year);
    marshal_u8(s, mode, &d->month);
}

}  // namespace

int marshal_tq246_status(bbuf_t *s, marshal_mode_t mode, tq246_status_t *r)
{
    // The panel mode travels first although it is the last member in memory. 442 is the sum in
    // marshal_tq246_status_body, which makes 467 bytes in all; when a part changes its width, this
    // sum must follow.
    return record(s, mode, r, 3 + 22 + 442, [&] {
        marshal_tq246_panel_mode(s, mode, &r->panel_mode);
        marshal_tq246_status_head(s, mode, &r->version);
        marshal_tq246_status_body(s, mode, &r->body);
    });
}

int marshal_tq246_status_head(bbuf_t *s, marshal_mode_t mode, tq246_version_t *r)
{
    // Serial 2, three dates of 3, model 2, five single bytes and two closing words make 22. The
    // service settings embed this record, so a change of layout reaches them too.
    return record(s, mode, r, 22, [&] {
        marshal_u16(s, mode, &r->serial);
        year_month(s, mode, &r->panel_calibration);
        year_month(s, mode, &r->date2);
        year_month(s, mode, &r->date3);
        marshal_u16(s, mode, &r->model);
        // Not the memory order.
        marshal_u8(s, mode, &r->thermometer);
        marshal_u8(s, mode, &r->hygrometer);
        marshal_u8(s, mode, &r->barometer);
        marshal_u8(s, mode, &r->bluetooth);
        marshal_u8(s, mode, &r->humidity_characteristic);
        marshal_u16(s, mode, &r->further);
        marshal_u16(s, mode, &r->firmware);
    });
}

int marshal_tq246_status_body(bbuf_t *s, marshal_mode_t mode, tq246_status_body_t *r)
{
    // The summands stand in the order of the calls below. Both probes come before the settings,
    // unlike in the struct.
    return record(s, mode, r, 276 + 21 + 9 + 91 + 23 + 8 + 8 + 6, [&] {
        marshal_tq246_values(s, mode, &r->values);
        marshal_tq246_block21(s, mode, r->flags);
        marshal_tq246_clock(s, mode, &r->clock);
        marshal_tq246_alarms(s, mode, &r->alarms);
        marshal_tq246_log_settings(s, mode, &r->log_settings);
        marshal_tq246_probe_settings(s, mode, &r->probe1);
        marshal_tq246_probe_settings(s, mode, &r->probe2);
        marshal_tq246_settings(s, mode, &r->settings);
    });
}

// The record's size is 276 bytes; its fields take 156 from the front and
// the rest is zero.
int marshal_tq246_values(bbuf_t *s, marshal_mode_t mode, tq246_values_t *r)
{
    return record(s, mode, r, 276, [&] {
        // A channel takes 10 bytes (two flags and four 16-bit values), so 15 channels take 150;
        // the reset time and the last word bring that to 156.
        for (uint32_t c = 0; c < TQ246_CHANNELS; c++) {
            marshal_bool(s, mode, &r->present[c]);
            marshal_bool(s, mode, &r->error[c]);
            for (int k = 0; k < 4; k++)
                marshal_s16(s, mode, &r->value[c][k]);
        }
        marshal_s32(s, mode, &r->reset_time);
        marshal_u16(s, mode, &r->further);
        // 156 + 120 = 276. The filler is a local array: a write sends zeros, and what a read puts
        // there is dropped.
        uint8_t zeros[120] = {};
        marshal_bytes(s, mode, zeros, sizeof zeros);
    });
}

int marshal_tq246_block21(bbuf_t *s, marshal_mode_t mode, uint8_t *flags)
{
    // The argument is a bare byte pointer, so the answers for the size and inactive modes are
    // spelled out here. It must point to at least 21 bytes.
    if (mode == MARSHAL_SIZE)
        return 21;
    if (!active(mode))
        return 0;
    u8s(s, mode, flags, 21);
    return bbuf_error(s);
}

int marshal_tq246_clock(bbuf_t *s, marshal_mode_t mode, tq246_clock_t *r)
{
    return marshal_tq241_clock(s, mode, r);
}

int marshal_tq246_alarms(bbuf_t *s, marshal_mode_t mode, tq246_alarms_t *r)
{
    // 1 + 15 * (1 + 1 + 2 + 2) = 91, a number that marshal_tq246_log_records repeats for its
    // alarms. The stream goes channel by channel, whereas memory keeps one array per field.
    return record(s, mode, r, 91, [&] {
        marshal_bool(s, mode, &r->active);
        for (uint32_t c = 0; c < TQ246_CHANNELS; c++) {
            marshal_bool(s, mode, &r->enable[c]);
            marshal_bool(s, mode, &r->second[c]);
            marshal_s16(s, mode, &r->lower[c]);
            marshal_s16(s, mode, &r->upper[c]);
        }
    });
}

int marshal_tq246_log_settings(bbuf_t *s, marshal_mode_t mode, tq246_log_settings_t *r)
{
    // Two words, the group, three flags and 15 channel flags make 23. Memory fill precedes the
    // interval and the channel flags come last, both unlike the struct.
    return record(s, mode, r, 23, [&] {
        marshal_u16(s, mode, &r->memory_fill);
        marshal_u16(s, mode, &r->interval);
        marshal_u8(s, mode, &r->group);
        marshal_bool(s, mode, &r->logging_on);
        marshal_bool(s, mode, &r->overwrite);
        marshal_bool(s, mode, &r->sound);
        for (auto &f : r->logged)
            marshal_bool(s, mode, &f);
    });
}

int marshal_tq246_settings(bbuf_t *s, marshal_mode_t mode, tq246_settings_t *r)
{
    return record(s, mode, r, 6, [&] {
        marshal_u8(s, mode, &r->power_off_enabled);
        marshal_u8(s, mode, &r->power_off_minutes);
        marshal_u8(s, mode, &r->resolution);
        marshal_u8(s, mode, &r->backlight_enabled);
        marshal_u8(s, mode, &r->backlight_minutes);
        marshal_u8(s, mode, &r->backlight_exists);
    });
}

int marshal_tq246_probe_settings(bbuf_t *s, marshal_mode_t mode, tq246_probe_settings_t *r)
{
    return record(s, mode, r, 8, [&] {
        marshal_u8(s, mode, &r->kind);
        marshal_u16(s, mode, &r->serial);
        marshal_u8(s, mode, &r->ntc);
        marshal_u16(s, mode, &r->year);
        marshal_u8(s, mode, &r->month);
        marshal_bool(s, mode, &r->present);
    });
}

int marshal_tq246_panel_mode(bbuf_t *s, marshal_mode_t mode, tq246_panel_mode_t *r)
{
    return marshal_tq241_panel_mode(s, mode, r);
}

int marshal_tq246_bluetooth(bbuf_t *s, marshal_mode_t mode, tq246_bluetooth_t *r)
{
    // The numbers in the unused members' names are their offsets in the record, for example 2 + 2
    // + 2 = 6 for the bytes after the PIN. Leaving one out would shift the fields behind it.
    return record(s, mode, r, 28, [&] {
        marshal_u8(s, mode, &r->on);
        marshal_u8(s, mode, &r->after_power_off);
        u8s(s, mode, r->unused_2, 2);
        marshal_u16(s, mode, &r->pin);
        u8s(s, mode, r->unused_6, 2);
        u8s(s, mode, r->address, 12);
        marshal_u16(s, mode, &r->printer_pin);
        u8s(s, mode, r->unused_22, 2);
        marshal_u8(s, mode, &r->printer_pin_exists);
        u8s(s, mode, r->unused_25, 3);
    });
}

int marshal_tq246_display(bbuf_t *s, marshal_mode_t mode, tq246_display_t *r)
{
    // The codes go row by row, so code 1 of screen 2, both counted from zero, is byte 2 * 3 + 1 =
    // 7.
    return record(s, mode, r, 30, [&] { u8s(s, mode, r->codes, 30); });
}

int marshal_tq246_service_settings(bbuf_t *s, marshal_mode_t mode, tq246_service_settings_t *r)
{
    return record(s, mode, r, 24, [&] {
        marshal_tq246_status_head(s, mode, &r->version);
        marshal_s16(s, mode, &r->clock_correction);
    });
}

int marshal_tq246_service_bluetooth(bbuf_t *s, marshal_mode_t mode, tq246_service_bluetooth_t *r)
{
    // 121 + 1 + 2 = 124; the single byte after the text puts the serial at offset 122.
    return record(s, mode, r, 124, [&] {
        u8s(s, mode, r->text, 121);
        marshal_u8(s, mode, &r->unused_121);
        marshal_u16(s, mode, &r->serial);
    });
}

int marshal_tq246_panel_calibration(bbuf_t *s, marshal_mode_t mode, tq246_panel_calibration_t *r)
{
    return marshal_tq241_panel_calibration(s, mode, r);
}

int marshal_tq246_probe_calibration(bbuf_t *s, marshal_mode_t mode, tq246_probe_calibration_t *r)
{
    // This block has 48 bytes, not the 64 of the panel's, so it needs the call that takes a
    // length.
    return marshal_tq241_bytes(s, mode, r->bytes, sizeof r->bytes);
}

int marshal_tq246_log_records(bbuf_t *s, marshal_mode_t mode, tq246_log_t *r)
{
    if (mode == MARSHAL_SIZE) {
        // 6 is the width of an entry in the stream; in memory an element takes 8 bytes. The 91
        // added below is for the alarms.
        int size = marshal_element_list(s, mode, &r->events, 6, marshal_tq241_event);
        for (auto &list : r->channels)
            size += marshal_element_list(s, mode, &list, 6, marshal_tq241_sample);
        return size + 91;
    }
    if (!active(mode))
        return 0;
    // The events lead, then channels 0 to 14, and the alarms close the record. An error in one
    // list does not stop the calls after it; it is reported at the end.
    marshal_element_list(s, mode, &r->events, 6, marshal_tq241_event);
    for (auto &list : r->channels)
        marshal_element_list(s, mode, &list, 6, marshal_tq241_sample);
    marshal_tq246_alarms(s, mode, &r->alarms);
    return bbuf_error(s);
}
