// Protocol driver of the Kapsel DS1922 logger (DS1922L, DS1922T) on the
// 1-Wire line: password-capable memory functions (the password field is
// always eight 0xFF bytes), the register pages, mission start with a forced
// conversion, and the ten commands of the model driver. The DS1923 driver
// (kapsel_ds1923_comm.h) shares the memory functions and the registers;
// the context's ow_variant_t tells which part is expected.
#pragma once

#include <cstdint>
#include <iterator>
#include <memory>

#include "common/records/kapsel_ds1922_records.h"
#include "server/drivers/onewire/ow.h"

enum : uint32_t {
    KAPSEL_DS1922_CMD_SERIAL = 1,
    KAPSEL_DS1922_CMD_GET_SRAM = 2,
    KAPSEL_DS1922_CMD_SET_SRAM = 3,
    KAPSEL_DS1922_CMD_STATUS = 4,
    KAPSEL_DS1922_CMD_SET_TIME = 5,
    KAPSEL_DS1922_CMD_LOG = 6,
    KAPSEL_DS1922_CMD_CLEAR = 7,
    KAPSEL_DS1922_CMD_START = 8,
    KAPSEL_DS1922_CMD_STOP = 9,
    KAPSEL_DS1922_CMD_SEARCH = 10,
    KAPSEL_DS1922_CONFIG_L = 0x40,
    KAPSEL_DS1922_CONFIG_T = 0x60,
    KAPSEL_DS1923_CONFIG = 0x20,
    KAPSEL_DS1922_REGISTERS = 0x200,
    KAPSEL_DS1922_LOG_FIRST = 0x1000,
    KAPSEL_DS1922_LOG_LAST = 0x2FFF,
};

// The register pages 0x200-0x23F, decoded. Humidity fields are filled on
// the DS1923 only.
struct kapsel_ds1922_registers_t {
    uint8_t image[64];
    int32_t clock;          // calendar seconds, -1 outside 1970-2038
    uint32_t rate;          // as read
    uint32_t interval_s;
    int32_t low_threshold;  // tenths
    int32_t high_threshold;
    int32_t temperature;    // tenths, hundredths with the 16-bit format
    int32_t low_humidity;   // tenths of a percent
    int32_t high_humidity;
    int32_t humidity;       // tenths, hundredths with the 16-bit format
    uint8_t low_alarm_enable;
    uint8_t high_alarm_enable;
    uint8_t low_humidity_enable;
    uint8_t high_humidity_enable;
    uint8_t oscillator;
    uint8_t high_speed;
    uint8_t temperature_logging;
    uint8_t humidity_logging;
    uint8_t format16;           // temperature
    uint8_t humidity_format16;
    uint8_t rollover;
    uint8_t start_on_alarm;
    uint8_t low_alarm;
    uint8_t high_alarm;
    uint8_t low_humidity_alarm;
    uint8_t high_humidity_alarm;
    uint8_t battery_on_reset;
    uint8_t mission_running;
    uint8_t memory_cleared;
    uint8_t waiting_for_alarm;
    uint32_t start_delay;     // minutes
    int32_t mission_start;    // calendar seconds, -1 when invalid
    uint32_t mission_samples;
    uint32_t device_samples;
    uint8_t configuration;
    uint32_t capacity;        // samples per channel
    uint32_t humidity_offset; // of the humidity data in the log memory
};

int kapsel_ds1922_comm_open(ow_context_t *c, comm_channel_t *channel, const char *path,
                            bool detection);
int kapsel_ds1922_comm_line_setup(ow_context_t *c);
int kapsel_ds1922_comm_close(ow_context_t *c);
int kapsel_ds1922_comm_call(ow_context_t *c, qvxs_comm_request_t *request);

// Whole pages from the page of first to the page of last into out, with
// progress; 0 or 13.
int kapsel_ds1922_read_pages(ow_context_t *c, uint32_t first, uint32_t last, uint8_t *out);
// Whole pages from a page boundary (87 otherwise); 0 or 13.
int kapsel_ds1922_write_memory(ow_context_t *c, uint32_t address, const uint8_t *data,
                               uint32_t length);
bool kapsel_ds1922_write_registers(ow_context_t *c, const uint8_t image[64]);
int kapsel_ds1922_clear_memory(ow_context_t *c);
// 0, 120 for the other model's configuration, or an error.
int kapsel_ds1922_read_registers(ow_context_t *c, kapsel_ds1922_registers_t *r);

// Steps the DS1923 driver shares.
int kapsel_ds1922_stop_mission(ow_context_t *c);

// A mission as both parts start it (the DS1922 logs no humidity).
struct kapsel_ds1922_mission_t {
    uint8_t configuration;  // of the temperature thresholds; 0: the part's own
    uint8_t dummy_high;     // raw high alarm of the conversion before the start
    bool rollover;
    uint32_t interval_s;
    uint32_t start_delay_min;
    bool temperature_logging, humidity_logging;
    bool temperature_format16, humidity_format16;
    bool start_on_alarm;
    bool low_temperature_enable, high_temperature_enable;
    bool low_humidity_enable, high_humidity_enable;
    int32_t low_temperature, high_temperature;  // tenths
    int32_t low_humidity, high_humidity;        // tenths of a percent
};
// The registers read, 1 while a mission runs, the thresholds turned raw
// (87 when one cannot be), the image prepared and the mission started.
int kapsel_ds1922_start_mission(ow_context_t *c, const kapsel_ds1922_mission_t &m);

// The log memory of a mission and the window of the samples it holds.
struct kapsel_ds1922_log_t {
    std::unique_ptr<uint8_t[]> memory;
    uint32_t n = 0, oldest = 0;
    int64_t start = 0;
    // each(k, time, position) for the n samples of a channel, the oldest first.
    template <class Each>
    void each_sample(const kapsel_ds1922_registers_t &r, Each each) const {
        uint32_t pos = oldest;
        for (uint32_t k = 0; k < n; ++k) {
            each(k, static_cast<uint32_t>(start + static_cast<int64_t>(k) * r.interval_s), pos);
            if (++pos == r.capacity) pos = 0;
        }
    }
};
// Reads the log memory of the registers' mission; 0, 8 or 13.
int kapsel_ds1922_read_log(ow_context_t *c, const kapsel_ds1922_registers_t &r, kapsel_ds1922_log_t *log);
// Interval, start delay, rollover and oscillator into the image; 87 for an
// interval the part cannot count.
int kapsel_ds1922_set_timing(uint8_t image[64], uint32_t interval_s, uint32_t start_delay,
                             bool rollover);
// The mission start after the image is prepared: clear, the forced
// conversion with a high alarm that cannot trigger (`dummy_high` raw), the
// real high alarm, the start command.
int kapsel_ds1922_start_prepared(ow_context_t *c, uint8_t image[64], bool start_on_alarm,
                                 uint8_t dummy_high, bool high_enable, uint8_t high_raw);
// Raw temperature threshold of t tenths; 87 when the raw byte cannot hold it.
int kapsel_ds1922_tenths_to_raw(uint8_t configuration, int32_t t, uint8_t *raw);
// Temperature of a reading: tenths (8-bit), hundredths (16-bit).
int32_t kapsel_ds1922_temperature(uint8_t configuration, uint8_t high, uint8_t low, bool format16);
// Oldest sample's position and the first time of a log of `capacity`.
void kapsel_ds1922_log_window(const kapsel_ds1922_registers_t &r, uint32_t *n, int64_t *start,
                              uint32_t *oldest);

// The commands of both parts, with the part's own status, log and start.
template <proto_handler_fn status, proto_handler_fn log, proto_handler_fn start>
int kapsel_ds1922_call_with(ow_context_t *c, qvxs_comm_request_t *request);

// Command handlers the DS1923 table shares.
int kapsel_ds1922_h_serial(void *c, void *input, void *output);
int kapsel_ds1922_h_get_sram(void *c, void *input, void *output);
int kapsel_ds1922_h_set_sram(void *c, void *input, void *output);
int kapsel_ds1922_h_set_time(void *c, void *input, void *output);
int kapsel_ds1922_h_clear(void *c, void *input, void *output);
int kapsel_ds1922_h_stop(void *c, void *input, void *output);
int kapsel_ds1922_h_search(void *c, void *input, void *output);

template <proto_handler_fn status, proto_handler_fn log, proto_handler_fn start>
int kapsel_ds1922_call_with(ow_context_t *c, qvxs_comm_request_t *request) {
    static const proto_command_t table[] = {
        {KAPSEL_DS1922_CMD_SERIAL, "call: get serial number", kapsel_ds1922_h_serial},
        {KAPSEL_DS1922_CMD_GET_SRAM, "call: get sram", kapsel_ds1922_h_get_sram},
        {KAPSEL_DS1922_CMD_SET_SRAM, "call: set sram", kapsel_ds1922_h_set_sram},
        {KAPSEL_DS1922_CMD_SET_TIME, "call: set time", kapsel_ds1922_h_set_time},
        {KAPSEL_DS1922_CMD_STATUS, "call: get status", status},
        {KAPSEL_DS1922_CMD_LOG, "call: get log data", log},
        {KAPSEL_DS1922_CMD_CLEAR, "call: clear memory", kapsel_ds1922_h_clear},
        {KAPSEL_DS1922_CMD_START, "call: start mission", start},
        {KAPSEL_DS1922_CMD_STOP, "call: stop mission", kapsel_ds1922_h_stop},
        {KAPSEL_DS1922_CMD_SEARCH, "call: search rom", kapsel_ds1922_h_search},
    };
    return ow_call(c, table, std::size(table), request);
}
