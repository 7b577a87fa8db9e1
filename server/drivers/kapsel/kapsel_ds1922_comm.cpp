/*
 * Talks to the DS1922 temperature logger over 1-Wire and turns its register page into mission
 * state, log samples and calendar time. Requests enter through kapsel_ds1922_comm_call, and the
 * handlers build on paged reads checked by CRC and page writes verified in the scratchpad before
 * they are copied. Register changes are read-modify-write: kapsel_ds1922_read_registers keeps the
 * raw 64-byte image, a caller edits it, and the whole image is written back. A mission start
 * follows a fixed order of reading, converting thresholds, clearing memory, writing registers and
 * sending the start command. The ow_context_t carries the shared state: ROM code, variant, last
 * CRC and progress callback. When the context is opened for the DS1923 variant, the humidity
 * fields are decoded too.
 */
#include "server/drivers/kapsel/kapsel_ds1922_comm.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>

#include "common/crc16.h"
#include "common/err.h"
#include "common/time_calendar.h"
#include "server/drivers/kapsel/kapsel_ds1921_comm.h"
#include "server/drivers/kapsel/kapsel_ds1923_comm.h"

namespace {

// Unit of memory reads, scratchpad writes and copies; addresses and lengths of writes must be
// multiples of it.
constexpr uint32_t PAGE = 32;
// Consecutive failures allowed for one page; a good page resets the count.
constexpr uint32_t PAGE_ATTEMPTS = 4;
// Must hold the whole pages that kapsel_ds1922_read_log fetches; 8224 bytes are 257 pages of 32.
constexpr uint32_t LOG_BUFFER = 8224;
// Largest value of the 14-bit rate register, 16383, counted in seconds or minutes depending on the
// speed bit.
constexpr uint32_t RATE_MAX = 0x3FFF;

// Register offsets in the image.
enum : uint32_t {
    // Multi-byte registers are little-endian, so the offset names the low byte and the high byte
    // follows.
    R_RATE = 0x06,
    R_LOW = 0x08,
    R_HIGH = 0x09,
    R_TEMPERATURE = 0x0C,
    R_HUMIDITY = 0x0E,
    R_LOW_HUMIDITY = 0x0A,
    R_HIGH_HUMIDITY = 0x0B,
    R_ALARM_ENABLE = 0x10,
    R_HUMIDITY_ENABLE = 0x11,
    R_CLOCK_CONTROL = 0x12,
    R_MISSION_CONTROL = 0x13,
    R_ALARM_STATUS = 0x14,
    R_STATUS = 0x15,
    R_DELAY = 0x16,
    R_STAMP = 0x19,
    R_MISSION_SAMPLES = 0x20,
    R_DEVICE_SAMPLES = 0x23,
    R_CONFIGURATION = 0x26,
};

// Sent with page reads, scratchpad copies and the clear, start and stop commands.
const uint8_t PASSWORD[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// Packed BCD to binary: 0x47 gives 4 * 10 + 7 = 47. Flag bits must be masked off first, or they
// count as tens.
uint8_t bcd(uint8_t b) { return static_cast<uint8_t>((b >> 4) * 10 + (b & 0x0F)); }
// Inverse of bcd for 0 to 99: 47 gives 4 << 4 | 7 = 0x47.
uint8_t to_bcd(int v) { return static_cast<uint8_t>((v / 10) << 4 | (v % 10)); }
// Little-endian 24-bit counter: the bytes 0x10 0x27 0x00 give 0x2710 = 10000.
uint32_t u24(const uint8_t *p) { return p[0] | p[1] << 8 | static_cast<uint32_t>(p[2]) << 16; }

ow_context_t *ctx(void *c) { return static_cast<ow_context_t *>(c); }
// The variant pointer set when the context was opened decides the part, not the configuration byte
// read from the chip.
bool is_ds1923(const ow_context_t *c) { return c->variant == &ow_variant_ds1923; }

// Changes one bit and keeps the others, so register bits this driver does not handle survive a
// read-modify-write.
void set_bit(uint8_t *b, int bit, bool on) {
    if (on) {
        *b = static_cast<uint8_t>(*b | (1 << bit));
    } else {
        *b = static_cast<uint8_t>(*b & ~(1 << bit));
    }
}

// The mission stamp: hours taken as plain BCD, a seconds value of 1 as 0.
int32_t stamp_time(const uint8_t *s) {
    // The top bit of the month byte is the century: month 0x83 with year 0x24 is March 2024, month
    // 0x03 with year 0x99 is March 1999.
    int year = 1900 + bcd(s[5]) + ((s[4] & 0x80) != 0 ? 100 : 0);
    int seconds = s[0] == 1 ? 0 : bcd(s[0] & 0x7F);
    // The masks strip the flag bits above the BCD digits before conversion.
    uint32_t t = time_make_utc(year, bcd(s[4] & 0x1F), bcd(s[3] & 0x3F), bcd(s[2] & 0x3F),
                               bcd(s[1] & 0x7F), seconds);
    // The result is signed 32-bit with -1 for "no valid time", so later times are refused rather
    // than turned negative.
    if (t == TIME_INVALID || t > 0x7FFFFFFFu) return -1;
    return static_cast<int32_t>(t);
}

// A password command after Match ROM: command, password, one 0xFF.
bool password_command(ow_context_t *c, uint8_t command) {
    // The caller must have selected the device with ow_access just before, since neither reset nor
    // ROM code is sent here.
    uint8_t b[10];
    b[0] = command;
    memcpy(b + 1, PASSWORD, 8);
    b[9] = 0xFF;
    return ow_block(c, false, b, sizeof b);
}

// Loads the chip's scratchpad without touching memory yet. The block is Match ROM with the ROM
// code, the command, the address low byte first, the data and two slots for the CRC.
bool write_scratchpad(ow_context_t *c, uint32_t address, const uint8_t *data, uint32_t length) {
    if (!ow_touch_reset(c)) return false;
    uint8_t b[14 + PAGE];
    b[0] = 0x55;
    memcpy(b + 1, c->rom, 8);
    b[9] = 0x0F;
    b[10] = static_cast<uint8_t>(address);
    b[11] = static_cast<uint8_t>(address >> 8);
    memcpy(b + 12, data, length);
    // Sending 0xFF leaves the line free, so the chip can put its two CRC bytes into these
    // positions.
    b[12 + length] = 0xFF;
    b[13 + length] = 0xFF;
    if (!ow_block(c, false, b, 14 + length)) return false;
    // ow_block leaves what was seen on the line in the same buffer, so a data byte disturbed on
    // the way shows up here.
    if (memcmp(b + 12, data, length) != 0) return false;
    uint16_t crc = 0;
    crc16_init(&crc, 0);
    // The CRC starts at the command byte, after the nine bytes of ROM selection. Running it over
    // the chip's inverted CRC as well leaves the constant 0xB001 when everything arrived intact.
    for (uint32_t i = 9; i < 14 + length; ++i) crc16_1wire_update(&crc, b[i]);
    c->crc = crc;
    return crc == 0xB001;
}

// Fetches the scratchpad with the target address the chip stored, so the caller can compare both
// before copying.
bool read_scratchpad(ow_context_t *c, uint8_t data[PAGE], uint32_t *address) {
    if (!ow_touch_reset(c)) return false;
    uint8_t b[47];
    b[0] = 0x55;
    memcpy(b + 1, c->rom, 8);
    b[9] = 0xAA;
    // The 37 read slots are 2 address bytes, 1 status byte, 32 data bytes and 2 CRC bytes.
    memset(b + 10, 0xFF, 37);
    if (!ow_block(c, false, b, sizeof b)) return false;
    // The chip sends data from the page offset up to the page end, so the CRC comes earlier for an
    // unaligned address: offset 8 ends the sum after 39 bytes, offset 0 after all 47.
    // kapsel_ds1922_write_memory uses aligned addresses, so the offset is 0 there.
    uint32_t skip = b[10] & 0x1F;
    uint16_t crc = 0;
    crc16_init(&crc, 0);
    for (uint32_t i = 9; i < sizeof b - skip; ++i) crc16_1wire_update(&crc, b[i]);
    c->crc = crc;
    if (crc != 0xB001) return false;
    memcpy(data, b + 13, PAGE);
    *address = static_cast<uint32_t>(b[10] | b[11] << 8);
    return true;
}

// Moves the scratchpad into memory. The address and end offset have to match what the chip holds,
// so this must directly follow a verified write_scratchpad.
bool copy_scratchpad(ow_context_t *c, uint32_t address, uint32_t length) {
    if (!ow_touch_reset(c)) return false;
    uint8_t b[21];
    b[0] = 0x55;
    memcpy(b + 1, c->rom, 8);
    b[9] = 0x99;
    b[10] = static_cast<uint8_t>(address);
    b[11] = static_cast<uint8_t>(address >> 8);
    // Offset of the last byte within the page: address 0x0220 with length 32 gives (0x20 + 31) &
    // 0x1F = 0x1F.
    b[12] = static_cast<uint8_t>((b[10] + length - 1) & 0x1F);
    memcpy(b + 13, PASSWORD, 8);
    if (!ow_block(c, false, b, sizeof b)) return false;
    // This last byte goes out through the power variant of the write, and the pause gives the copy
    // time before the confirmation is read.
    if (!ow_write_byte_power(c, 0x55)) return false;
    proto_pause(c->channel, 10);
    int v = ow_read_byte(c);
    if (v < 0 || v > 0xFF) return false;
    // The chip confirms with alternating ones and zeros. Reading may begin on either bit, so an
    // upper nibble of 1010 or 0101 counts.
    return (v >> 4) == 0xA || (v >> 4) == 0x5;
}

// Capacity per channel and offset of the humidity data, from mission control.
void capacity(kapsel_ds1922_registers_t *r, bool ds1923) {
    // Zero when there is no separate humidity area; otherwise the byte offset from the start of
    // the log.
    r->humidity_offset = 0;
    if (!ds1923) {
        r->capacity = r->format16 ? 4096 : 8192;
        return;
    }
    // Capacity counts samples per channel, not bytes. With two channels the temperature area comes
    // first and humidity_offset is its size.
    bool t = r->temperature_logging, tf = r->format16;
    bool h = r->humidity_logging, hf = r->humidity_format16;
    // One channel alone gets the whole 8192 bytes: 8192 one-byte or 4096 two-byte samples.
    if (t && !h) {
        r->capacity = tf ? 4096 : 8192;
    } else if (t && h) {
        if (!tf && !hf) {
            r->capacity = 4096;
            r->humidity_offset = 4096;
        } else if (!tf && hf) {
            // One temperature byte and two humidity bytes per sample: 2560 + 5120 = 7680 bytes,
            // with humidity starting after 2560.
            r->capacity = 2560;
            r->humidity_offset = 2560;
        } else if (tf && !hf) {
            // Same sample count with the widths exchanged, so the temperature area takes 2560 * 2
            // = 5120 bytes.
            r->capacity = 2560;
            r->humidity_offset = 5120;
        } else {
            // Both channels use two bytes: 2048 * 2 = 4096 bytes each.
            r->capacity = 2048;
            r->humidity_offset = 4096;
        }
    } else if (h) {
        r->capacity = hf ? 4096 : 8192;
    } else {
        r->capacity = 2560;
    }
}

// Answers from a fresh register read. The output is written only after that read succeeds.
int h_status(void *cv, void *, void *output) {
    kapsel_ds1922_registers_t r;
    int rc = kapsel_ds1922_read_registers(ctx(cv), &r);
    if (rc != 0) return rc;
    auto *out = static_cast<kapsel_ds1922_status_block_t *>(output);
    out->clock = static_cast<uint32_t>(r.clock);
    // In hundredths of a degree when format16 is set, otherwise in tenths; the two thresholds are
    // in tenths in both cases.
    out->temperature = static_cast<int16_t>(r.temperature);
    out->low_threshold = static_cast<int16_t>(r.low_threshold);
    out->high_threshold = static_cast<int16_t>(r.high_threshold);
    out->interval_s = r.interval_s;
    out->start_delay_min = r.start_delay;
    out->mission_start = static_cast<uint32_t>(r.mission_start);
    out->mission_samples = r.mission_samples;
    out->capacity = r.capacity;
    out->device_samples = r.device_samples;
    out->rollover = r.rollover;
    out->temperature_logging = r.temperature_logging;
    out->mission_running = r.mission_running;
    out->low_alarm_enable = r.low_alarm_enable;
    out->high_alarm_enable = r.high_alarm_enable;
    out->low_alarm = r.low_alarm;
    out->high_alarm = r.high_alarm;
    out->start_on_alarm = r.start_on_alarm;
    out->waiting_for_alarm = r.waiting_for_alarm;
    out->battery_on_reset = r.battery_on_reset;
    out->format16 = r.format16;
    out->ds1922_part = r.configuration == KAPSEL_DS1922_CONFIG_L ||
                       r.configuration == KAPSEL_DS1922_CONFIG_T;
    return 0;
}

int h_log(void *cv, void *, void *output) {
    ow_context_t *c = ctx(cv);
    auto *out = static_cast<kapsel_ds1922_log_samples_t *>(output);
    // Set before the first transfer, so a failed call reports an empty log.
    out->count = 0;
    kapsel_ds1922_registers_t r;
    int rc = kapsel_ds1922_read_registers(c, &r);
    if (rc != 0) return rc;
    out->interval_s = r.interval_s;
    out->format16 = r.format16;
    out->temperature_logging = r.temperature_logging;
    out->low_alarm_enable = r.low_alarm_enable;
    out->high_alarm_enable = r.high_alarm_enable;
    kapsel_ds1922_log_t log;
    // Uses the registers read just above, because sample format, capacity and mission start must
    // describe the same mission as the data.
    if ((rc = kapsel_ds1922_read_log(c, r, &log)) != 0) return rc;
    if (!r.temperature_logging) return 0;
    const uint8_t *m = log.memory.get();
    // k numbers the output entries and pos is the sample's place in the chip's memory. pos counts
    // samples, not bytes: in 16-bit format, pos 3 is bytes 6 and 7, high byte first.
    log.each_sample(r, [&](uint32_t k, uint32_t time, uint32_t pos) {
        out->samples[k].time = time;
        int32_t v = r.format16 ? kapsel_ds1922_temperature(r.configuration, m[2 * pos], m[2 * pos + 1], true)
                               : kapsel_ds1922_temperature(r.configuration, m[pos], 0, false);
        out->samples[k].value = static_cast<int16_t>(v);
    });
    // Set last, so the count covers entries that have been filled.
    out->count = log.n;
    return 0;
}

int h_start(void *cv, void *input, void *) {
    const auto *s = static_cast<const kapsel_ds1922_mission_settings_t *>(input);
    // Zero initialisation leaves humidity logging and its alarms off, and a configuration of 0
    // makes kapsel_ds1922_start_mission use the chip's own configuration byte.
    kapsel_ds1922_mission_t m{};
    m.dummy_high = 0xB2;
    m.rollover = s->rollover != 0;
    m.interval_s = s->interval_s;
    m.start_delay_min = s->start_delay_min;
    m.temperature_logging = s->temperature_logging != 0;
    m.temperature_format16 = s->format16 != 0;
    m.start_on_alarm = s->start_on_alarm != 0;
    m.low_temperature_enable = s->low_alarm_enable != 0;
    m.high_temperature_enable = s->high_alarm_enable != 0;
    m.low_temperature = s->low_threshold;
    m.high_temperature = s->high_threshold;
    return kapsel_ds1922_start_mission(ctx(cv), m);
}

}  // namespace

// Answers from the ROM code held in the context without line traffic, so a device must have been
// found first. Byte 0 is the family and bytes 1 to 6 are the serial number.
int kapsel_ds1922_h_serial(void *cv, void *, void *output) {
    ow_context_t *c = ctx(cv);
    if (!c->found) return ERR_INVALID_DATA;
    auto *out = static_cast<kapsel_ds1922_rom_id_t *>(output);
    out->family = c->rom[0];
    memcpy(out->serial, c->rom + 1, 6);
    out->valid = 1;
    return 0;
}

// The last address is inclusive, hence the block size minus one. The block must be whole pages,
// since the read fills whole pages.
int kapsel_ds1922_h_get_sram(void *cv, void *, void *output) {
    auto *out = static_cast<kapsel_ds1922_block512_t *>(output);
    return kapsel_ds1922_read_pages(ctx(cv), 0, KAPSEL_DS1922_BLOCK_SIZE - 1, out->bytes);
}

// Pages are written one after another, so after an error the pages before the failing one already
// hold the new data.
int kapsel_ds1922_h_set_sram(void *cv, void *input, void *) {
    const auto *in = static_cast<const kapsel_ds1922_block512_t *>(input);
    return kapsel_ds1922_write_memory(ctx(cv), 0, in->bytes, KAPSEL_DS1922_BLOCK_SIZE);
}

// Sets the clock by rewriting the whole register image with new time bytes.
int kapsel_ds1922_h_set_time(void *cv, void *input, void *) {
    ow_context_t *c = ctx(cv);
    kapsel_ds1922_registers_t r;
    int rc = kapsel_ds1922_read_registers(c, &r);
    if (rc != 0) return rc;
    // A running mission is ended first. The registers are then read again, so the image written
    // back reflects the state after the stop and not the one before.
    if (r.mission_running) {
        if ((rc = kapsel_ds1922_stop_mission(c)) != 0) return rc;
        if ((rc = kapsel_ds1922_read_registers(c, &r)) != 0) return rc;
    }
    // The input is unsigned 32-bit seconds, widened to the 64-bit value that time_gmtime takes.
    int64_t t = *static_cast<const uint32_t *>(input);
    struct tm f = {};
    if ((rc = time_gmtime(&f, &t)) != 0) return rc;
    int year = f.tm_year + 1900;
    // Editing the image in place preserves the mission and alarm registers that share these pages.
    uint8_t *img = r.image;
    img[0] = to_bcd(f.tm_sec);
    img[1] = to_bcd(f.tm_min);
    img[2] = to_bcd(f.tm_hour);
    // Hours are plain 24-hour BCD; values up to 0x23 leave the 12-hour flag clear.
    img[3] = to_bcd(f.tm_mday);
    // tm_mon starts at 0, and the century goes into the top bit: March 2024 is stored as month
    // 0x83 and year 0x24.
    img[4] = static_cast<uint8_t>(to_bcd(f.tm_mon + 1) | (year >= 2000 ? 0x80 : 0));
    img[5] = to_bcd(year % 100);
    // Bit 0 enables the oscillator; without it the new time would stand still.
    img[R_CLOCK_CONTROL] = static_cast<uint8_t>(img[R_CLOCK_CONTROL] | 0x01);
    return kapsel_ds1922_write_registers(c, img) ? 0 : ERR_INVALID_DATA;
}

// Ends a running mission before clearing, and gives up without clearing if the stop fails.
int kapsel_ds1922_h_clear(void *cv, void *, void *) {
    ow_context_t *c = ctx(cv);
    kapsel_ds1922_registers_t r;
    int rc = kapsel_ds1922_read_registers(c, &r);
    if (rc != 0) return rc;
    if (r.mission_running && (rc = kapsel_ds1922_stop_mission(c)) != 0) return rc;
    return kapsel_ds1922_clear_memory(c);
}

// Stopping with no mission running is an error, not a no-op.
int kapsel_ds1922_h_stop(void *cv, void *, void *) { return kapsel_ds1922_stop_mission(ctx(cv)); }

int kapsel_ds1922_h_search(void *cv, void *, void *) { return ow_search(ctx(cv)); }

// The variant given here is what is_ds1923 later tests, so it fixes how registers are decoded for
// this context.
int kapsel_ds1922_comm_open(ow_context_t *c, comm_channel_t *channel, const char *path,
                            bool detection) {
    return ow_open(c, &ow_variant_ds1922, channel, path, detection);
}

int kapsel_ds1922_comm_line_setup(ow_context_t *c) { return ow_line_setup(c); }

int kapsel_ds1922_comm_close(ow_context_t *c) { return ow_close(c); }

// Binds the status, log and start handlers of this file as template arguments; the template does
// the dispatch.
int kapsel_ds1922_comm_call(ow_context_t *c, qvxs_comm_request_t *request) {
    return kapsel_ds1922_call_with<h_status, h_log, h_start>(c, request);
}

// Reads the full log area whatever the number of samples, then works out which part is valid. The
// log owns the buffer; on an error n, start and oldest are not set. r must come from the same
// mission as the data.
int kapsel_ds1922_read_log(ow_context_t *c, const kapsel_ds1922_registers_t &r, kapsel_ds1922_log_t *log) {
    log->memory.reset(new (std::nothrow) uint8_t[LOG_BUFFER]);
    if (!log->memory) return ERR_NOT_ENOUGH_MEMORY;
    int rc = kapsel_ds1922_read_pages(c, KAPSEL_DS1922_LOG_FIRST, KAPSEL_DS1922_LOG_LAST, log->memory.get());
    if (rc != 0) return rc;
    kapsel_ds1922_log_window(r, &log->n, &log->start, &log->oldest);
    return 0;
}

// Converts and checks all thresholds before changing anything on the chip, so an unusable value
// leaves the logger as it was. A running mission is refused, not stopped.
int kapsel_ds1922_start_mission(ow_context_t *c, const kapsel_ds1922_mission_t &m) {
    kapsel_ds1922_registers_t r;
    int rc = kapsel_ds1922_read_registers(c, &r);
    if (rc != 0) return rc;
    if (r.mission_running) return ERR_GEN_FAILURE;
    // The configuration selects the temperature offset for the thresholds; 0 means the chip's own
    // byte.
    const uint8_t conf = m.configuration != 0 ? m.configuration : r.configuration;
    uint8_t low = 0, high = 0, low_h = 0, high_h = 0;
    // The threshold of a disabled alarm is neither checked nor written, so its register keeps the
    // old value.
    if (m.low_temperature_enable && (rc = kapsel_ds1922_tenths_to_raw(conf, m.low_temperature, &low)) != 0)
        return rc;
    if (m.high_temperature_enable && (rc = kapsel_ds1922_tenths_to_raw(conf, m.high_temperature, &high)) != 0)
        return rc;
    if (m.low_humidity_enable && (rc = kapsel_ds1923_humidity_to_raw(m.low_humidity, &low_h)) != 0) return rc;
    if (m.high_humidity_enable && (rc = kapsel_ds1923_humidity_to_raw(m.high_humidity, &high_h)) != 0)
        return rc;
    uint8_t *img = r.image;
    uint8_t &mc = img[R_MISSION_CONTROL];
    // These bit positions mirror the decoding in kapsel_ds1922_read_registers. Bit 4, rollover, is
    // left to kapsel_ds1922_set_timing.
    set_bit(&mc, 0, m.temperature_logging);
    set_bit(&mc, 1, m.humidity_logging);
    set_bit(&mc, 2, m.temperature_format16);
    set_bit(&mc, 3, m.humidity_format16);
    set_bit(&mc, 5, m.start_on_alarm);
    set_bit(&img[R_ALARM_ENABLE], 0, m.low_temperature_enable);
    if (m.low_temperature_enable) img[R_LOW] = low;
    set_bit(&img[R_HUMIDITY_ENABLE], 1, m.high_humidity_enable);
    if (m.high_humidity_enable) img[R_HIGH_HUMIDITY] = high_h;
    set_bit(&img[R_HUMIDITY_ENABLE], 0, m.low_humidity_enable);
    if (m.low_humidity_enable) img[R_LOW_HUMIDITY] = low_h;
    if ((rc = kapsel_ds1922_set_timing(img, m.interval_s, m.start_delay_min, m.rollover)) != 0) return rc;
    // The high temperature alarm is passed on instead of being set above, because
    // kapsel_ds1922_start_prepared borrows that register and its enable bit first.
    return kapsel_ds1922_start_prepared(c, img, m.start_on_alarm, m.dummy_high, m.high_temperature_enable, high);
}

// Reads whole pages, so out needs room for the full pages that first and last fall in: 0x220 to
// 0x25F is pages 17 and 18, or 64 bytes. On failure, pages already read stay in out.
int kapsel_ds1922_read_pages(ow_context_t *c, uint32_t first, uint32_t last, uint8_t *out) {
    uint32_t p0 = first / PAGE, p1 = last / PAGE;
    int64_t total = static_cast<int64_t>(p1) - p0 + 1;
    uint32_t failures = 0;
    // p advances only after a good page; a failed one is requested again.
    for (uint32_t p = p0; p <= p1;) {
        proto_progress_step(c->progress, c->progress_context, p - p0, total);
        bool good = false;
        uint8_t b[11];
        b[0] = 0x69;
        b[1] = static_cast<uint8_t>(p * PAGE);
        // The page's start address, low byte first: page 17 is 0x0220 and goes out as 0x20, 0x02.
        b[2] = static_cast<uint8_t>(p * PAGE / 256);
        memcpy(b + 3, PASSWORD, 8);
        uint8_t data[PAGE];
        // Ones leave the line free for the chip to send its data into this buffer.
        memset(data, 0xFF, sizeof data);
        if (ow_access(c) && ow_block(c, false, b, sizeof b) && ow_block(c, false, data, PAGE)) {
            uint16_t crc = 0;
            // The sum covers command, address and data but not the password, so it is built
            // separately from the block that was sent.
            crc16_init(&crc, 0);
            crc16_1wire_update(&crc, 0x69);
            crc16_1wire_update(&crc, static_cast<uint8_t>(p * PAGE));
            crc16_1wire_update(&crc, static_cast<uint8_t>(p * PAGE / 256));
            for (uint32_t i = 0; i < PAGE; ++i) crc16_1wire_update(&crc, data[i]);
            c->crc = crc;
            // The chip sends the CRC inverted, low byte first: a sum of 0x1234 must be answered by
            // 0xCB. A negative result from a failed read cannot match.
            int v = ow_read_byte(c);
            good = v == static_cast<uint8_t>(~crc & 0xFF);
        }
        proto_pause(c->channel, 2);
        if (good) {
            // Copied only after the check, so damaged data does not reach the caller.
            memcpy(out + (p - p0) * PAGE, data, PAGE);
            failures = 0;
            ++p;
            continue;
        }
        // The fourth failure in a row ends the whole read; before that a longer pause precedes the
        // retry.
        if (++failures >= PAGE_ATTEMPTS) return ERR_INVALID_DATA;
        proto_pause(c->channel, 50);
    }
    proto_progress_step(c->progress, c->progress_context, total, total);
    return 0;
}

// Stops at the first page that fails; pages before it remain written.
int kapsel_ds1922_write_memory(ow_context_t *c, uint32_t address, const uint8_t *data,
                               uint32_t length) {
    // Every write of these drivers covers whole pages.
    if (address % PAGE != 0 || length % PAGE != 0 || length == 0) return ERR_INVALID_PARAMETER;
    for (uint32_t off = 0; off < length; off += PAGE) {
        uint32_t a = address + off;
        uint8_t scratch[PAGE];
        uint32_t ta = 0;
        // The scratchpad is read back and compared, address included, before the copy, so a
        // transfer error stops here and leaves the memory page untouched.
        if (!write_scratchpad(c, a, data + off, PAGE) || !read_scratchpad(c, scratch, &ta) ||
            ta != a || memcmp(scratch, data + off, PAGE) != 0)
            return ERR_INVALID_DATA;
        // The part confirms the copy; without it the page may be unwritten.
        if (!copy_scratchpad(c, a, PAGE)) return ERR_INVALID_DATA;
    }
    return 0;
}

// Writes the full two-page image, so it must come from a recent kapsel_ds1922_read_registers;
// stale bytes would overwrite current settings. Failure is printed and reported as false, without
// the error code.
bool kapsel_ds1922_write_registers(ow_context_t *c, const uint8_t image[64]) {
    if (kapsel_ds1922_write_memory(c, KAPSEL_DS1922_REGISTERS, image, 64) != 0) {
        fputs("writing error.\n", stdout);
        return false;
    }
    return true;
}

// Success is judged by the memory-cleared bit read back from the status register, not by the
// command having been sent.
int kapsel_ds1922_clear_memory(ow_context_t *c) {
    if (!ow_access(c)) return ERR_INVALID_DATA;
    if (!password_command(c, 0x96)) return ERR_INVALID_DATA;
    proto_pause(c->channel, 2);
    kapsel_ds1922_registers_t r;
    int rc = kapsel_ds1922_read_registers(c, &r);
    if (rc != 0) return rc;
    return r.memory_cleared ? 0 : ERR_INVALID_DATA;
}

// Decodes the register pages into r and keeps the raw image for later edits. Failures return
// before r is touched.
int kapsel_ds1922_read_registers(ow_context_t *c, kapsel_ds1922_registers_t *r) {
    uint8_t b[64];
    int rc = kapsel_ds1922_read_pages(c, KAPSEL_DS1922_REGISTERS, KAPSEL_DS1922_REGISTERS + 63, b);
    if (rc != 0) return rc;
    bool ds1923 = is_ds1923(c);
    uint8_t config = b[R_CONFIGURATION];
    // Rejects a part whose configuration belongs to the other family: L or T under the DS1923
    // variant, the DS1923 byte under the other. Other configuration values pass.
    if (ds1923 ? (config == KAPSEL_DS1922_CONFIG_L || config == KAPSEL_DS1922_CONFIG_T)
               : config == KAPSEL_DS1923_CONFIG)
        return ERR_CALL_NOT_IMPLEMENTED;
    // The humidity fields are filled only for a DS1923, so on other parts they stay 0.
    memset(r, 0, sizeof *r);
    memcpy(r->image, b, 64);
    r->configuration = config;
    // The DS1923 converts as a DS1922L whatever its configuration byte.
    uint8_t conv = ds1923 ? static_cast<uint8_t>(KAPSEL_DS1922_CONFIG_L) : config;
    r->clock = kapsel_ds1921_calendar(b[0], b[1], b[2], b[3], b[4], b[5]);
    r->rate = static_cast<uint32_t>(b[R_RATE] | b[R_RATE + 1] << 8);
    r->oscillator = b[R_CLOCK_CONTROL] & 1;
    r->high_speed = (b[R_CLOCK_CONTROL] >> 1) & 1;
    // The rate counts seconds in high-speed mode and minutes otherwise: 10 means 10 s or 600 s.
    r->interval_s = r->high_speed ? r->rate : r->rate * 60;
    uint8_t mc = b[R_MISSION_CONTROL];
    r->temperature_logging = mc & 1;
    r->format16 = (mc >> 2) & 1;
    r->rollover = (mc >> 4) & 1;
    r->start_on_alarm = (mc >> 5) & 1;
    r->low_threshold = kapsel_ds1922_temperature(conv, b[R_LOW], 0, false);
    r->high_threshold = kapsel_ds1922_temperature(conv, b[R_HIGH], 0, false);
    // The high byte follows the low byte in the image. The fraction is used, and the scale becomes
    // hundredths, only when the mission logs in 16-bit format.
    r->temperature = kapsel_ds1922_temperature(conv, b[R_TEMPERATURE + 1], b[R_TEMPERATURE],
                                               r->format16 != 0);
    r->low_alarm_enable = b[R_ALARM_ENABLE] & 1;
    r->high_alarm_enable = (b[R_ALARM_ENABLE] >> 1) & 1;
    uint8_t as = b[R_ALARM_STATUS];
    r->low_alarm = as & 1;
    r->high_alarm = (as >> 1) & 1;
    r->battery_on_reset = (as >> 7) & 1;
    uint8_t gs = b[R_STATUS];
    r->mission_running = (gs >> 1) & 1;
    r->memory_cleared = (gs >> 3) & 1;
    r->waiting_for_alarm = (gs >> 4) & 1;
    r->start_delay = u24(b + R_DELAY);
    // Becomes -1 when the stamp is not a valid date.
    r->mission_start = stamp_time(b + R_STAMP);
    r->mission_samples = u24(b + R_MISSION_SAMPLES);
    r->device_samples = u24(b + R_DEVICE_SAMPLES);
    if (ds1923) {
        r->humidity_logging = (mc >> 1) & 1;
        r->humidity_format16 = (mc >> 3) & 1;
        r->low_humidity = kapsel_ds1923_humidity(b[0x0A], 0, false);
        r->high_humidity = kapsel_ds1923_humidity(b[0x0B], 0, false);
        r->humidity = kapsel_ds1923_humidity(b[R_HUMIDITY + 1], b[R_HUMIDITY],
                                             r->humidity_format16 != 0);
        r->low_humidity_enable = b[R_HUMIDITY_ENABLE] & 1;
        r->high_humidity_enable = (b[R_HUMIDITY_ENABLE] >> 1) & 1;
        r->low_humidity_alarm = (as >> 2) & 1;
        r->high_humidity_alarm = (as >> 3) & 1;
    }
    // Must come after the logging and format bits are decoded, since capacity is derived from
    // them.
    capacity(r, ds1923);
    return 0;
}

// Confirms the stop by reading the registers again, so 0 means the chip itself reports no mission
// running.
int kapsel_ds1922_stop_mission(ow_context_t *c) {
    kapsel_ds1922_registers_t r;
    int rc = kapsel_ds1922_read_registers(c, &r);
    if (rc != 0) return rc;
    if (!r.mission_running) return ERR_INVALID_DATA;
    if (!ow_access(c) || !password_command(c, 0x33)) return ERR_INVALID_DATA;
    if ((rc = kapsel_ds1922_read_registers(c, &r)) != 0) return rc;
    return r.mission_running ? ERR_INVALID_DATA : 0;
}

// Edits only the image; nothing reaches the chip until the caller writes it.
int kapsel_ds1922_set_timing(uint8_t image[64], uint32_t interval_s, uint32_t start_delay,
                             bool rollover) {
    // The shortest interval is one second, so 0 is raised to 1.
    uint32_t s = interval_s == 0 ? 1 : interval_s;
    uint32_t rate;
    bool high_speed;
    // Whole minutes use the minute rate, others the second rate while it fits: 600 s becomes 10
    // minutes, 90 s stays 90 seconds. Above 16383 s the minutes are rounded down, so 20000 s
    // becomes 333 minutes, or 19980 s.
    if (s % 60 == 0 || s > RATE_MAX) {
        high_speed = false;
        rate = s / 60;
    } else {
        high_speed = true;
        rate = s;
    }
    // A rate the 14-bit register cannot hold is refused, never wrapped.
    if (rate > RATE_MAX) return ERR_INVALID_PARAMETER;
    // The image is changed only past the range check, so a refused interval leaves it intact.
    set_bit(&image[R_CLOCK_CONTROL], 1, high_speed);
    image[R_RATE] = static_cast<uint8_t>(rate);
    image[R_RATE + 1] = static_cast<uint8_t>((rate >> 8) & 0x3F);
    image[R_DELAY] = static_cast<uint8_t>(start_delay);
    image[R_DELAY + 1] = static_cast<uint8_t>(start_delay >> 8);
    image[R_DELAY + 2] = static_cast<uint8_t>(start_delay >> 16);
    set_bit(&image[R_MISSION_CONTROL], 4, rollover);
    image[R_CLOCK_CONTROL] = static_cast<uint8_t>(image[R_CLOCK_CONTROL] | 0x01);
    return 0;
}

// Expects an image with timing and logging bits already set and no mission running. Memory is
// cleared before the registers are written and the start command is sent last.
int kapsel_ds1922_start_prepared(ow_context_t *c, uint8_t image[64], bool start_on_alarm,
                                 uint8_t dummy_high, bool high_enable, uint8_t high_raw) {
    int rc = kapsel_ds1922_clear_memory(c);
    if (rc != 0) return rc;
    if (!start_on_alarm) {
        // A conversion before the start, with a high alarm that cannot
        // trigger, so the first sample is not stale.
        set_bit(&image[R_ALARM_ENABLE], 1, true);
        image[R_HIGH] = dummy_high;
        if (!kapsel_ds1922_write_registers(c, image)) return ERR_INVALID_DATA;
        // Requests the single conversion; the pause after it lets the chip finish before the next
        // command.
        uint8_t b[2] = {0x55, 0xFF};
        if (!ow_access(c) || !ow_block(c, false, b, 2)) return ERR_INVALID_DATA;
        proto_pause(c->channel, 500);
        // Clears again after the extra conversion, so the mission begins with empty memory.
        if ((rc = kapsel_ds1922_clear_memory(c)) != 0) return rc;
    }
    // Puts the caller's own high alarm in place of the temporary one. When it is disabled, the
    // enable bit goes off and the threshold byte stays as it is.
    set_bit(&image[R_ALARM_ENABLE], 1, high_enable);
    if (high_enable) image[R_HIGH] = high_raw;
    if (!kapsel_ds1922_write_registers(c, image)) return ERR_INVALID_DATA;
    if (!ow_access(c) || !password_command(c, 0xCC)) return ERR_INVALID_DATA;
    return 0;
}

// Inverse of the 8-bit conversion: 25.0 degrees, t = 250, gives 50 + 82 = 132 on an L part and 50
// + 2 = 52 otherwise. Steps are half degrees and fractions are dropped, so 25.3 also gives 132.
// The accepted range is -41.0 to 86.9 for L and -1.0 to 126.9 for others.
int kapsel_ds1922_tenths_to_raw(uint8_t configuration, int32_t t, uint8_t *raw) {
    double v = (t / 10.0) * 2 + (configuration == KAPSEL_DS1922_CONFIG_L ? 82 : 2);
    if (v < 0 || v >= 256) return ERR_INVALID_PARAMETER;
    *raw = static_cast<uint8_t>(v);
    return 0;
}

// The high byte counts half degrees above the offset: 132 on an L part is 66 - 41 = 25.0, returned
// as 250 tenths. The scale of the result depends on format16, so callers must keep that flag with
// the value.
int32_t kapsel_ds1922_temperature(uint8_t configuration, uint8_t high, uint8_t low,
                                  bool format16) {
    double offset = configuration == KAPSEL_DS1922_CONFIG_L ? 41 : 1;
    double v = high * 0.5 - offset;
    // The low byte adds its value / 512 of a degree: 0x80 adds 0.25, so the same sample becomes
    // 2525 hundredths.
    if (format16) return static_cast<int32_t>((v + low / 512.0) * 100);
    return static_cast<int32_t>(v * 10);
}

// Finds which samples are still in memory, when the first of them was taken and where it lies.
void kapsel_ds1922_log_window(const kapsel_ds1922_registers_t &r, uint32_t *n, int64_t *start,
                              uint32_t *oldest) {
    *n = r.mission_samples;
    *start = r.mission_start;
    *oldest = 0;
    // Avoids a modulo by zero below and reports an empty log.
    if (r.capacity == 0) {
        *n = 0;
        return;
    }
    // Beyond capacity the memory is treated as a ring. With 5000 samples, capacity 4096 and 60 s,
    // 904 samples are gone: the start moves by 54240 s, n becomes 4096, and the oldest sample sits
    // at position 5000 % 4096 = 904.
    if (*n > r.capacity) {
        *start += static_cast<int64_t>(*n - r.capacity) * r.interval_s;
        *n = r.capacity;
        *oldest = r.mission_samples % r.capacity;
    }
}
