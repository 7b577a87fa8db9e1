// TQ217 command set: identification, configuration, clock, mission and the
// log read-out, each one protocol call through the request queue.
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>

#include "common/err.h"
#include "common/time_calendar.h"
#include "server/drivers/humid.h"
#include "server/drivers/tq217/tq217_comm.h"

namespace {

constexpr int32_t kNoValue = 0x7FFFFFFF;

// Temperatures travel as unsigned raw values with this amount added, so that negative ones fit. In
// variant 2 a raw 610 means 200; in variant 3 the same 200 travels as 2210. Reading and writing
// must both use this function, or limits come back shifted.
int32_t offset_of(int32_t variant) { return variant <= 2 ? 410 : 2010; }
bool variant_known(int32_t variant) { return variant >= 1 && variant <= 6; }

// A zero or negative setting means no wait. Without the test the cast would turn -1 into a pause
// of about 49 days.
uint32_t pause_of(int32_t ms) { return ms > 0 ? static_cast<uint32_t>(ms) : 0; }

tq217_timing_t timing() { return qvxs_test_controls().tq217; }

// A write frame: answer without data; pauses around it unless told.
int write_frame(tq217_comm_t *c, uint8_t type, const uint8_t *data, uint8_t length,
                bool pause_before = true) {
    // tq217_query uses one buffer for the request and the answer, so even a four-byte write needs
    // the full TQ217_QUERY_BUFFER bytes. Passing the caller's short array directly would let the
    // answer run past its end.
    uint8_t buf[TQ217_QUERY_BUFFER] = {};
    memcpy(buf, data, length);
    if (pause_before) proto_pause(c->port, pause_of(c->before_write_delay_ms));
    int rc = tq217_query(c, type, buf, length, 0, c->timeout_ms);
    if (rc != 0) return rc;
    // Reached only after the write was answered; a failed write returns at once without this wait.
    proto_pause(c->port, pause_of(c->after_write_delay_ms));
    return 0;
}

// Each byte is split into two nibbles, one per data byte, because data bytes on the line may not
// have bit 7 set. Two values therefore make a frame of four data bytes.
int write_byte_pair(tq217_comm_t *c, uint8_t type, uint8_t first, uint8_t second) {
    uint8_t d[4];
    tq217_put_nibbles8(first, d);
    tq217_put_nibbles8(second, d + 2);
    return write_frame(c, type, d, 4);
}

int write_word(tq217_comm_t *c, uint8_t type, int32_t value) {
    uint8_t d[4];
    // The cast keeps the low 16 bits, so a value outside that range wraps without an error.
    tq217_put_nibbles16(static_cast<uint16_t>(value), d);
    return write_frame(c, type, d, 4);
}

// This is the one write that skips the pause before sending; the pause after it still applies.
int write_flags(tq217_comm_t *c, uint8_t flags) {
    uint8_t d[2];
    tq217_put_nibbles8(flags, d);
    return write_frame(c, TQ217_T_FLAGS, d, 2, false);
}

int clear_log(tq217_comm_t *c) {
    uint8_t buf[TQ217_QUERY_BUFFER] = {};
    // Sent directly and not through write_frame, because the erase needs its own timeout,
    // mem_clear_timeout_ms, and write_frame always waits timeout_ms.
    int rc = tq217_query(c, TQ217_T_CLEAR, buf, 0, 0, c->mem_clear_timeout_ms);
    if (rc != 0) return rc;
    proto_pause(c->port, pause_of(c->after_write_delay_ms));
    return 0;
}

int step(tq217_comm_t *c, int64_t done, int64_t total) { return tq217_progress_step(c, done, total); }

#define TRY(expr)                  \
    do {                           \
        int rc_ = (expr);          \
        if (rc_ != 0) return rc_;  \
    } while (0)

// Frame 99 decoded: 15 bytes.
int read_status_bytes(tq217_comm_t *c, uint8_t out[15]) {
    uint8_t buf[TQ217_QUERY_BUFFER] = {};
    TRY(tq217_query(c, TQ217_T_STATUS, buf, 0, 30, c->timeout_ms));
    // The 30 data bytes hold 15 values, two nibbles each, so value i starts at data byte 2 * i.
    for (int i = 0; i < 15; ++i) out[i] = tq217_get_nibbles8(buf + 2 * i);
    return 0;
}

// Variants 2 to 6 take a 16-bit setting as two separate writes of address and byte. The value
// 0x03F2 goes out as F2 to low_address, then 03 to high_address. Each write moves the caller's
// counter on by one, so a word counts as two steps in the total. If the second write fails, the
// device holds a mix of new low and old high byte.
int write_config_word(tq217_comm_t *c, int32_t value, uint8_t low_address, uint8_t high_address,
                      int64_t *counter, int64_t total) {
    TRY(write_byte_pair(c, TQ217_T_CONFIG_BYTE, low_address, static_cast<uint8_t>(value & 0xFF)));
    TRY(step(c, ++*counter, total));
    TRY(write_byte_pair(c, TQ217_T_CONFIG_BYTE, high_address,
                        static_cast<uint8_t>((value >> 8) & 0xFF)));
    TRY(step(c, ++*counter, total));
    return 0;
}

// --- commands ---

int cmd_get_version(void *ctx, void *input, void *output) {
    auto *c = static_cast<tq217_comm_t *>(ctx);
    uint8_t accept = input != nullptr ? *static_cast<uint8_t *>(input) : 0;
    // Kept before the attempt, so that the other commands, which identify with c->accept, admit
    // the same firmware as this call.
    c->accept = accept;
    // The scratch head is more than a place for unwanted output: a non-null pointer makes
    // tq217_identify ask the device again even when it is already identified.
    tq217_status_head_t scratch;
    auto *head = output != nullptr ? static_cast<tq217_status_head_t *>(output) : &scratch;
    return tq217_identify(c, head, accept);
}

int cmd_get_user_data(void *ctx, void *, void *output) {
    auto *c = static_cast<tq217_comm_t *>(ctx);
    TRY(tq217_identify(c, nullptr, c->accept));
    // As with the version, a non-null target forces a fresh read from the device instead of using
    // the cached copy.
    tq217_byte_list_t scratch;
    auto *out = output != nullptr ? static_cast<tq217_byte_list_t *>(output) : &scratch;
    return tq217_user_data_load(c, out);
}

int cmd_set_user_data(void *ctx, void *input, void *) {
    auto *c = static_cast<tq217_comm_t *>(ctx);
    if (input == nullptr) return ERR_INVALID_PARAMETER;
    const auto *in = static_cast<const tq217_byte_list_t *>(input);
    TRY(tq217_identify(c, nullptr, c->accept));
    // With a null target the cached copy is used if it is still valid, so the comparison below may
    // need no read at all.
    TRY(tq217_user_data_load(c, nullptr));
    const uint32_t length =
        c->user_memory_length <= TQ217_USER_BYTES ? c->user_memory_length : TQ217_USER_BYTES;
    // The differing bytes are counted first because the progress total must be known before the
    // first write.
    uint32_t differences = 0;
    for (uint32_t k = 0; k < length; ++k)
        if (in->bytes[k] != c->user_memory[k]) ++differences;
    int rc = 0;
    uint32_t written = 0;
    for (uint32_t k = 0; k < length && rc == 0; ++k) {
        if (in->bytes[k] == c->user_memory[k]) continue;
        // Only changed bytes are written. The address fits one byte because the length is 64 or
        // 256, which makes 255 the highest k.
        rc = write_byte_pair(c, TQ217_T_USER_WRITE, static_cast<uint8_t>(k), in->bytes[k]);
        if (rc == 0) rc = step(c, ++written, differences);
    }
    // With nothing to write the loop reports no progress, so completion is reported here.
    if (rc == 0 && differences == 0) rc = step(c, 1, 1);
    // The cache is dropped after success and failure alike: it still holds the old bytes, and a
    // write that broke off may have changed some of them on the device. The next load reads them
    // again.
    c->user_memory_valid = 0;
    return rc;
}

int cmd_get_time(void *ctx, void *, void *output) {
    auto *c = static_cast<tq217_comm_t *>(ctx);
    if (output == nullptr) return ERR_INVALID_PARAMETER;
    uint8_t buf[TQ217_QUERY_BUFFER] = {};
    TRY(tq217_query(c, TQ217_T_CLOCK, buf, 0, 12, c->timeout_ms));
    // The order is seconds, minute, hour, day, month, year since 2000. The seconds count down in
    // tens: 6 means second 0, and 1 means second 50.
    uint8_t b[6];
    for (int i = 0; i < 6; ++i) b[i] = tq217_get_nibbles8(buf + 2 * i);
    *static_cast<uint32_t *>(output) =
        time_make_utc(2000 + b[5], b[4], b[3], b[2], b[1], (6 - b[0]) * 10);
    return 0;
}

int cmd_set_time(void *ctx, void *input, void *) {
    auto *c = static_cast<tq217_comm_t *>(ctx);
    if (input == nullptr) return ERR_INVALID_PARAMETER;
    int64_t t = *static_cast<const uint32_t *>(input);
    // Seconds 51 to 59 move to the next full minute, with carry into hour and date. At second 55,
    // t - 5 + 10 is second 60. Without this step (60 - 55) / 10 would give 0, outside the range 1
    // to 6 in which the device counts.
    if (t % 60 > 50) t = t - t % 10 + 10;
    struct tm tm;
    // The conversion comes before the first write, so a time that cannot be converted leaves the
    // clock untouched.
    TRY(time_gmtime(&tm, &t));
    TRY(step(c, 0, 3));
    // The division rounds the seconds up to the next ten: second 41 gives 19 / 10 = 1, which reads
    // back as 50. The clock is set in three frames, so a failure between them leaves the earlier
    // parts already changed.
    TRY(write_byte_pair(c, TQ217_T_CLOCK_SET1, static_cast<uint8_t>((60 - tm.tm_sec) / 10),
                        static_cast<uint8_t>(tm.tm_min)));
    TRY(step(c, 1, 3));
    TRY(write_byte_pair(c, TQ217_T_CLOCK_SET2, static_cast<uint8_t>(tm.tm_hour),
                        static_cast<uint8_t>(tm.tm_mday)));
    TRY(step(c, 2, 3));
    // tm_mon counts from 0 and tm_year from 1900, hence the + 1 and the remainder: 2024 is held as
    // 124 and sent as 24.
    TRY(write_byte_pair(c, TQ217_T_CLOCK_SET3, static_cast<uint8_t>(tm.tm_mon + 1),
                        static_cast<uint8_t>(tm.tm_year % 100)));
    return step(c, 3, 3);
}

int cmd_get_rate(void *ctx, void *, void *output) {
    auto *c = static_cast<tq217_comm_t *>(ctx);
    if (output == nullptr) return ERR_INVALID_PARAMETER;
    tq217_config_t cfg;
    TRY(tq217_config_read(c, &cfg));
    *static_cast<int32_t *>(output) = cfg.interval_s;
    return 0;
}

int cmd_set_rate(void *ctx, void *input, void *) {
    auto *c = static_cast<tq217_comm_t *>(ctx);
    if (input == nullptr) return ERR_INVALID_PARAMETER;
    int32_t s = *static_cast<const int32_t *>(input);
    // The device takes the interval as one byte in units of ten seconds, so 2550 seconds, sent as
    // 255, is the largest that fits.
    if (s > 2550) s = 2550;
    if (s < 0) s = 0;
    uint8_t d[4] = {};
    // Rounded to the nearest ten seconds: 14 gives 1, 15 gives 2, and anything below 5 gives 0.
    // Only the first two data bytes are filled; the frame still carries four, the rest zero.
    tq217_put_nibbles8(static_cast<uint8_t>((s + 5) / 10), d);
    return write_frame(c, TQ217_T_INTERVAL, d, 4);
}

int cmd_get_status(void *ctx, void *, void *output) {
    auto *c = static_cast<tq217_comm_t *>(ctx);
    if (output == nullptr) return ERR_INVALID_PARAMETER;
    auto *o = static_cast<tq217_status_block_t *>(output);
    TRY(step(c, 0, 3));
    // The block is filled as the answers arrive, so a failure further down leaves a partly filled
    // output behind the error code.
    TRY(tq217_mission_info_read(c, &o->mission_start, &o->mission_value, &o->record_count));
    TRY(step(c, 1, 3));
    tq217_config_t cfg;
    TRY(tq217_config_read(c, &cfg));
    o->t_low = cfg.t_low;
    o->t_high = cfg.t_high;
    o->rh_low = cfg.rh_low;
    o->rh_high = cfg.rh_high;
    o->start_delay = cfg.start_delay;
    o->stop_delay = cfg.stop_delay;
    o->interval_s = cfg.interval_s;
    o->rollover = cfg.rollover;
    o->high_resolution = cfg.high_resolution;
    o->start_key = cfg.start_key;
    o->rate_min = cfg.rate_min;
    TRY(step(c, 2, 3));
    proto_pause(c->port, timing().status_ms);
    uint8_t b[15];
    TRY(read_status_bytes(c, b));
    if (!variant_known(c->variant)) return ERR_INTERNAL;
    int32_t raw_t = b[0] | b[1] << 8;
    int32_t raw_h = b[2] | b[3] << 8;
    // Raw values 0 to 3 are codes, not temperatures. They map to 0x7FFF down to 0x7FFC, which
    // keeps them apart from each other and from real readings.
    o->temperature = raw_t <= 3 ? 0x7FFF - raw_t : raw_t - offset_of(c->variant);
    // The raw values 1000 and 1001 are codes as well and get the two highest markers.
    o->humidity = raw_h == 1000 ? 0x7FFF : raw_h == 1001 ? 0x7FFE : raw_h;
    const uint8_t s1 = b[4], s2 = b[5], s3 = b[6];
    auto bit = [](uint8_t v, int n) { return static_cast<int32_t>((v >> n) & 1); };
    o->s1_bit1 = bit(s1, 1);
    o->s1_bit0 = bit(s1, 0);
    o->s1_bit2 = bit(s1, 2);
    o->s1_any_a = o->s1_any_b = o->s1_any_c = bit(s1, 0) | bit(s1, 1);
    o->s2_bit1 = bit(s2, 1);
    o->s2_bit3 = bit(s2, 3);
    o->s2_bit4 = bit(s2, 4);
    o->s3_bit2 = bit(s3, 2);
    o->s3_bit1 = bit(s3, 1);
    o->s3_bit7 = bit(s3, 7);
    o->s3_bit0 = bit(s3, 0);
    o->s3_bit3 = bit(s3, 3);
    o->s3_bit4 = bit(s3, 4);
    o->logging = bit(s3, 5);
    o->start_pending = bit(s3, 6);
    o->value7 = b[7];
    o->value8 = b[8];
    o->serial_number = b[9] | b[10] << 8;
    o->value11 = b[11];
    o->value13 = b[13];
    // With bit 0 of s1 clear, anything above 999 is cut to 999, the two humidity markers included.
    // This must run before the marker test below, because a humidity cut here counts as a real
    // reading there.
    if (!(s1 & 1) && o->humidity > 999) o->humidity = 999;
    // Covers the four temperature codes and the two humidity codes set above. The derived values
    // cannot be worked out from a code.
    auto special = [](int32_t v) { return v >= 0x7FFC && v <= 0x7FFF; };
    if (!special(o->temperature) && !special(o->humidity)) {
        int32_t dew;
        double mixing, enthalpy;
        humid_dew_point(o->temperature, o->humidity, &dew, &mixing, &enthalpy);
        o->dew_point = dew;
        // Adding 0.5 before the cast rounds a positive value to the nearest: 7.256 becomes 726.
        o->mixing_ratio = static_cast<int32_t>(mixing * 100 + 0.5);
        o->enthalpy = static_cast<int32_t>(enthalpy * 10 + 0.5);
    } else {
        o->dew_point = o->mixing_ratio = o->enthalpy = 0x7FFF;
    }
    return step(c, 3, 3);
}

int cmd_clear_memory(void *ctx, void *, void *) {
    auto *c = static_cast<tq217_comm_t *>(ctx);
    TRY(step(c, 0, 3));
    tq217_config_t cfg;
    TRY(tq217_config_read(c, &cfg));
    TRY(step(c, 1, 3));
    // The current flags are read first and written back with 0x40 added, so the other settings
    // survive. As in the start of a mission, this write comes before the clear.
    TRY(write_flags(c, static_cast<uint8_t>(cfg.flags | 0x40)));
    TRY(step(c, 2, 3));
    TRY(clear_log(c));
    return step(c, 3, 3);
}

int cmd_start_mission(void *ctx, void *input, void *) {
    auto *c = static_cast<tq217_comm_t *>(ctx);
    if (input == nullptr) return ERR_INVALID_PARAMETER;
    // A copy, because the delays are recoded below for old firmware and the caller's settings must
    // stay as they were.
    tq217_settings_t in = *static_cast<const tq217_settings_t *>(input);
    // The real total depends on the variant, which is known only after identification, so the
    // first report uses a total of 1.
    TRY(step(c, 0, 1));
    TRY(tq217_identify(c, nullptr, c->accept));
    if (!variant_known(c->variant)) return ERR_INTERNAL;
    // The totals must match the steps below. Five are common: identify, flags, clear, final flags
    // and rate. Variant 1 adds 5 words for 10, variant 2 adds 6 words of two writes for 17, and
    // the others leave out the two humidity words and reach 13. A new write needs a new count
    // here.
    const int64_t total = c->variant == 1 ? 10 : c->variant == 2 ? 17 : 13;
    int64_t n = 1;
    TRY(step(c, n, total));
    if (c->old_firmware) {
        // The reverse of what tq217_config_read does with the delays of the same firmware.
        in.start_delay = tq217_counter_bias(in.start_delay);
        in.stop_delay = tq217_counter_bias(in.stop_delay);
    }
    TRY(write_flags(c, 0x40));
    TRY(step(c, ++n, total));
    TRY(clear_log(c));
    TRY(step(c, ++n, total));
    if (c->variant == 1) {
        const struct {
            uint8_t type;
            int32_t value;
        } words[] = {{TQ217_T_CONFIG_BYTE, in.t_high + 410}, {TQ217_T_T_LOW, in.t_low + 410},
                     {TQ217_T_RH_HIGH, in.rh_high},          {TQ217_T_RH_LOW, in.rh_low},
                     {TQ217_T_START_DELAY, in.start_delay}};
        // Variant 1 has a frame type for each setting and takes a word in one write. It has no
        // stop delay, so in.stop_delay is not sent.
        for (const auto &w : words) {
            TRY(write_word(c, w.type, w.value));
            TRY(step(c, ++n, total));
        }
    } else {
        const int32_t offset = offset_of(c->variant);
        // The addresses are those tq217_config_read uses for variants 2 to 6; the two must be
        // changed together.
        const struct {
            int32_t value;
            uint8_t low, high;
            bool humidity;
        } words[] = {{in.t_high + offset, 2, 3, false}, {in.t_low + offset, 4, 5, false},
                     {in.rh_high, 6, 7, true},           {in.rh_low, 8, 9, true},
                     {in.start_delay, 10, 11, false},    {in.stop_delay, 0, 1, false}};
        for (const auto &w : words) {
            if (w.humidity && c->variant != 2) continue;
            TRY(write_config_word(c, w.value, w.low, w.high, &n, total));
        }
    }
    // The flag byte is built from zero, so this write also takes back the 0x40 set before the
    // clear.
    uint8_t flags = 0;
    // The high resolution bit is set only where the firmware has it; otherwise the wish is dropped
    // without an error.
    if (c->fine_resolution && in.high_resolution) flags |= 0x01;
    if (in.rollover) flags |= 0x08;
    if (in.start_key) flags |= 0x10;
    TRY(write_flags(c, flags));
    TRY(step(c, ++n, total));
    // The sample rate goes last, after the limits, delays and flags are in place.
    TRY(write_word(c, TQ217_T_RATE, in.rate_min));
    return step(c, ++n, total);
}

int cmd_stop_mission(void *ctx, void *, void *) {
    auto *c = static_cast<tq217_comm_t *>(ctx);
    TRY(step(c, 0, 2));
    tq217_config_t cfg;
    TRY(tq217_config_read(c, &cfg));
    TRY(step(c, 1, 2));
    // Clears only 0x10, the bit tq217_config_read reports as start_key, and writes the other flags
    // back as read.
    TRY(write_flags(c, static_cast<uint8_t>(cfg.flags & 0xEF)));
    return step(c, 2, 2);
}

// The log read-out of commands 9 and 10: which records, where, and the
// decoding of each record's bytes.
struct log_plan_t {
    // These may be at or above the ring capacity; read_ring reduces them to slots. Both ends are
    // included.
    int64_t first, last;     // record numbers since the mission start
    uint32_t rate_min;
    int64_t time0, step_s;   // time of the first record and between records
    // When set, only rate_min is filled as well; the other fields must not be read.
    bool empty;
};

int plan_log(const tq217_log_info_t *in, const tq217_config_t *cfg,
             uint32_t start, uint32_t count, int64_t capacity, log_plan_t *p) {
    p->empty = false;
    if (!in->by_index) {
        p->rate_min = static_cast<uint32_t>(cfg->rate_min);
        const int64_t period = static_cast<int64_t>(cfg->rate_min) * 60;
        // A device without a sample rate has logged nothing one could place.
        if (period <= 0 || count == 0) {
            p->empty = true;
            return 0;
        }
        // Record n lies at start + n * period. The first is rounded up and the last down, so that
        // only records inside the span are taken. With a period of 600, from 1000 s to 1900 s
        // after the start gives (999 + 600) / 600 = 2 and 1900 / 600 = 3, the records at 1200 s
        // and 1800 s.
        int64_t first = (static_cast<int64_t>(in->from) - start - 1 + period) / period;
        int64_t last = (static_cast<int64_t>(in->to) - start) / period;
        int64_t lo, hi;
        // More records were counted than the memory holds. With rollover the newest remain: 25
        // records in a ring of 10 leave 15 to 24. Without it logging ended when the memory was
        // full, which leaves 0 to 9.
        if (count > capacity) {
            if (cfg->rollover) {
                lo = count - capacity;
                hi = count - 1;
            } else {
                lo = 0;
                hi = capacity - 1;
            }
        } else {
            lo = 0;
            hi = static_cast<int64_t>(count) - 1;
        }
        // The wanted span and the stored records do not overlap. This is an empty result, not an
        // error.
        if (first > last || first > hi || last < lo) {
            p->empty = true;
            return 0;
        }
        if (first < lo) first = lo;
        if (last > hi) last = hi;
        p->first = first;
        p->last = last;
        p->step_s = period;
        p->time0 = start + first * period;
        return 0;
    }
    p->rate_min = in->rate_min;
    int64_t first = in->first_index, last = in->last_index;
    // An index outside the ring is replaced by its first or last slot, so two such indexes select
    // the whole memory.
    if (first < 0 || first >= capacity) first = 0;
    if (last < 0 || last >= capacity) last = capacity - 1;
    // The selection runs over the end of the ring. With a capacity of 100, first 90 and last 5
    // become 90 to 105, which is 16 records.
    if (last < first) last += capacity;
    p->first = first;
    p->last = last;
    p->step_s = static_cast<int64_t>(in->rate_min) * 60;
    // The end time is already seconds since 1970 (the program turned the
    // local time typed into them), as the logger's own clock is: the last
    // record is logged at it.
    p->time0 = static_cast<int64_t>(in->end_time) - (last - first) * p->step_s;
    return 0;
}

// Reads the records first..last of the ring into buffer, in record order.
int read_ring(tq217_comm_t *c, const log_plan_t *p, uint32_t area_first, uint32_t size,
              int64_t capacity, uint8_t *buffer) {
    // The remainder turns a record number into its slot. With the area at 992 and 3 bytes a
    // record, slot 10 starts at 1022.
    const uint32_t start = area_first + static_cast<uint32_t>((p->first % capacity) * size);
    const uint32_t end = area_first + static_cast<uint32_t>(((p->last % capacity) + 1) * size) - 1;
    // One read is enough unless the selection wraps, in which case its last byte lies before its
    // first.
    if (end > start) return tq217_log_memory_read(c, start, end, buffer, 0, 100);
    const int64_t span = TQ217_LOG_LAST - area_first;
    // The percentage for the part up to the end of memory, worked in tenths and rounded. From
    // 58000 on, 7503 * 1000 / 64511 = 116, and (116 + 5) / 10 gives 12 percent. p2 does the same
    // for the part from the start of the area.
    const int32_t p1 = static_cast<int32_t>(((TQ217_LOG_LAST - start) * 1000 / span + 5) / 10);
    const int32_t p2 = static_cast<int32_t>(((end - area_first) * 1000 / span + 5) / 10);
    TRY(tq217_log_memory_read(c, start, TQ217_LOG_LAST, buffer, 0, p1));
    // The second part is placed directly behind the first, so the buffer holds the records in time
    // order with no gap at the wrap.
    return tq217_log_memory_read(c, area_first, end, buffer + (TQ217_LOG_LAST - start + 1),
                                 100 - p2, 100);
}

// The log bytes carry seven bits each, so bit 7 of the low byte is kept in bit 3 of b[0]. In high
// resolution b[3] supplies bits 11 to 15, and the result is a signed number without offset: 0x0F,
// 0x7F and 0x1F in b[0], b[1] and b[3] give 0xFFFF, which is -1.
int32_t decode_temperature_ext(const uint8_t *b, bool high) {
    if (high) {
        if (b[3] & 0x60) return kNoValue;
        return static_cast<int16_t>((b[3] & 0x1F) << 11 | (b[0] & 7) << 8 | (b[0] & 8) << 4 | b[1]);
    }
    // An 11-bit value. With b[0] = 0x0A and b[1] = 0x10 it is 512 + 128 + 16 = 656, less the
    // offset 246.
    int32_t raw = (b[0] & 7) << 8 | (b[0] & 8) << 4 | b[1];
    return raw <= 3 ? kNoValue : raw - 410;
}

int32_t decode_humidity_ext(const uint8_t *b) {
    // Bits 4 and 5 of b[0] are bits 8 and 9 of the value, and bit 6 is bit 7. With b[0] = 0x50 and
    // b[2] = 0x2C this gives 256 + 128 + 44 = 428.
    int32_t raw = (b[0] & 0x30) << 4 | (b[0] & 0x40) << 1 | b[2];
    if (raw == 1000 || raw == 1001) return kNoValue;
    return raw > 999 ? 999 : raw;
}

// The record of variants 3 to 6, without humidity. In high resolution b[0] is the low byte and
// b[1] the high byte, and b[2] holds the top bit of each, bit 0 for the low and bit 1 for the
// high.
int32_t decode_temperature(const uint8_t *b, bool high) {
    if (high) {
        if (b[2] & 0x60) return kNoValue;
        return static_cast<int16_t>((b[2] & 2) << 14 | (b[1] & 0x7F) << 8 | (b[2] & 1) << 7 |
                                    (b[0] & 0x7F));
    }
    // Here b[0] is the high part, and its bit 6 is bit 7 of the low byte. With 0x48 and 0x2A this
    // is 2048 + 128 + 42 = 2218, less the offset 208.
    int32_t raw = (b[0] & 0x3F) << 8 | (b[0] & 0x40) << 1 | b[1];
    return raw <= 3 ? kNoValue : raw - 2010;
}

int get_log(tq217_comm_t *c, const tq217_log_info_t *in, bool ext, void *output) {
    TRY(tq217_identify(c, nullptr, c->accept));
    if (!variant_known(c->variant)) return ERR_INTERNAL;
    // Variants 1 and 2 log humidity and answer only the extended command; the others answer only
    // the plain one. The two commands have different output types, so the casts below rely on this
    // test and on the caller's flag.
    if (ext != (c->variant <= 2)) return ERR_CALL_NOT_IMPLEMENTED;
    tq217_config_t cfg;
    TRY(tq217_config_read(c, &cfg));
    TRY(proto_progress(c->progress, c->progress_context, 1, 0, nullptr));
    uint32_t start, value, count;
    TRY(tq217_mission_info_read(c, &start, &value, &count));
    const bool high = cfg.high_resolution != 0;
    const uint32_t size = ext ? (high ? 4 : 3) : (high ? 3 : 2);
    const uint32_t area_first = (!ext && c->variant == 5) ? TQ217_LOG_FIRST_V5 : TQ217_LOG_FIRST;
    // Both areas divide evenly by the record sizes used with them (64512 by 2, 3 and 4, 64320 by 2
    // and 3). A full ring therefore ends exactly at TQ217_LOG_LAST, which the two-part read in
    // read_ring depends on.
    const int64_t capacity = (TQ217_LOG_LAST - area_first + 1) / size;
    log_plan_t plan;
    TRY(plan_log(in, &cfg, start, count, capacity, &plan));
    auto *ext_out = static_cast<tq217_log_samples_ext_t *>(output);
    auto *out = static_cast<tq217_log_samples_t *>(output);
    // The count is zero until all records are decoded, so an output left by a failed read shows no
    // samples.
    if (ext) {
        ext_out->rate_min = plan.rate_min;
        ext_out->count = 0;
    } else {
        out->rate_min = plan.rate_min;
        out->count = 0;
    }
    if (plan.empty) return 0;
    const int64_t records = plan.last - plan.first + 1;
    const int64_t room = ext ? TQ217_EXT_SAMPLES_MAX : TQ217_SAMPLES_MAX;
    // Checked before anything is read, because the sample arrays of the output have a fixed size.
    // A selection that is too large is refused, not shortened.
    if (records > room) return ERR_INVALID_DATA;
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[(records + 1) * size]());
    if (!buffer) return ERR_NOT_ENOUGH_MEMORY;
    TRY(read_ring(c, &plan, area_first, size, capacity, buffer.get()));
    for (int64_t k = 0; k < records; ++k) {
        const uint8_t *b = buffer.get() + k * size;
        const uint32_t t = static_cast<uint32_t>(plan.time0 + k * plan.step_s);
        if (ext) {
            tq217_sample_ext_t &s = ext_out->samples[k];
            s.time = t;
            s.temperature = decode_temperature_ext(b, high);
            s.humidity = decode_humidity_ext(b);
            if (s.temperature != kNoValue && s.humidity != kNoValue) {
                int32_t dew;
                double mixing, enthalpy;
                // High resolution temperatures are ten times finer than the normal ones, and the
                // dew point function is given the normal scale in both cases.
                humid_dew_point(high ? s.temperature / 10 : s.temperature, s.humidity, &dew,
                                &mixing, &enthalpy);
                s.dew_point = dew;
                s.mixing_ratio = static_cast<uint32_t>(static_cast<int32_t>(mixing * 100 + 0.5));
                s.enthalpy = static_cast<int32_t>(enthalpy * 10 + 0.5);
            } else {
                s.dew_point = s.enthalpy = kNoValue;
                s.mixing_ratio = static_cast<uint32_t>(kNoValue);
            }
        } else {
            out->samples[k].time = t;
            out->samples[k].value = decode_temperature(b, high);
        }
    }
    if (ext) ext_out->count = static_cast<uint16_t>(records);
    else out->count = static_cast<uint32_t>(records);
    return 0;
}

int cmd_get_log_ext(void *ctx, void *input, void *output) {
    if (input == nullptr || output == nullptr) return ERR_INVALID_PARAMETER;
    return get_log(static_cast<tq217_comm_t *>(ctx), static_cast<const tq217_log_info_t *>(input),
                   true, output);
}

int cmd_get_log(void *ctx, void *input, void *output) {
    if (input == nullptr || output == nullptr) return ERR_INVALID_PARAMETER;
    return get_log(static_cast<tq217_comm_t *>(ctx), static_cast<const tq217_log_info_t *>(input),
                   false, output);
}

// Ties each command number to its name and handler. A new command needs a row here besides its
// number in the header.
const proto_command_t kCommands[] = {
    {TQ217_CMD_GET_VERSION, "call: get version", cmd_get_version},
    {TQ217_CMD_SET_USER_DATA, "call: set user data", cmd_set_user_data},
    {TQ217_CMD_GET_USER_DATA, "call: get user data", cmd_get_user_data},
    {TQ217_CMD_GET_TIME, "call: get time", cmd_get_time},
    {TQ217_CMD_SET_TIME, "call: set time", cmd_set_time},
    {TQ217_CMD_GET_RATE, "call: get measure rate", cmd_get_rate},
    {TQ217_CMD_SET_RATE, "call: set measure rate", cmd_set_rate},
    {TQ217_CMD_GET_STATUS, "call: get status", cmd_get_status},
    {TQ217_CMD_GET_LOG_EXT, "call: get log data", cmd_get_log_ext},
    {TQ217_CMD_GET_LOG, "call: get log data", cmd_get_log},
    {TQ217_CMD_CLEAR_MEMORY, "call: clear memory", cmd_clear_memory},
    {TQ217_CMD_START_MISSION, "call: start mission", cmd_start_mission},
    {TQ217_CMD_STOP_MISSION, "call: stop mission", cmd_stop_mission},
};

}  // namespace

// Old firmware holds a delay with each of its two bytes one higher than a plain count. 262 is
// 0x0106 and gives 262 - 1 - 256 = 5. When the low byte is 0, the subtraction already borrows from
// the high byte, so 512 gives 511 with no further step. Zero stays zero and means no delay in
// either form.
int32_t tq217_counter_unbias(int32_t w) {
    if (w == 0) return 0;
    int32_t v = w - 1;
    if (w & 0xFF) v -= 256;
    return v;
}

// The inverse of tq217_counter_unbias: 5 becomes 6 + 256 = 262, and 511 becomes 512, where the
// carry has already raised the high byte.
int32_t tq217_counter_bias(int32_t v) {
    if (v == 0) return 0;
    int32_t w = v + 1;
    if (w & 0xFF) w += 256;
    return w;
}

int tq217_identify(tq217_comm_t *c, tq217_status_head_t *version, uint8_t accept) {
    // Callers that only need the variant pass null and cause no traffic once the device is known.
    if (version == nullptr && c->identified) return 0;
    uint8_t buf[TQ217_QUERY_BUFFER] = {};
    TRY(tq217_query(c, TQ217_T_VERSION, buf, 0, 4, c->timeout_ms));
    const uint8_t hardware = tq217_get_nibbles8(buf);
    const uint8_t software = tq217_get_nibbles8(buf + 2);
    // One number for comparison: hardware 1 with software 4 is 260. The accept flag widens two of
    // the ranges below, 266 to 510 and everything above 770.
    const int32_t v = hardware * 256 + software;
    if (version != nullptr) {
        version->hardware_version = hardware;
        version->software_version = software;
    }
    int32_t variant = 0;
    if (v >= 257 && v <= 259) {
        variant = 1;
    } else if ((v >= 260 && v <= 265) || (accept && v >= 266 && v <= 510)) {
        variant = 2;
    } else if (v >= 512 && v <= 515) {
        variant = 3;
    } else if (v >= 516 && v <= 519) {
        uint8_t b[15];
        TRY(read_status_bytes(c, b));
        // These versions exist in two variants that only a status bit tells apart.
        variant = (b[5] & 0x20) ? 5 : 4;
    } else if ((v >= 768 && v <= 770) || (accept && v > 770)) {
        proto_pause(c->port, timing().status_ms);
        uint8_t b[15];
        TRY(read_status_bytes(c, b));
        // The order decides when several bits are set: 0x04 wins over 0x20, and 0x20 over 0x80.
        if (b[5] & 0x04) variant = 2;
        else if (b[5] & 0x20) variant = 5;
        else if ((b[5] & 0x80) && !(b[5] & 0x40)) variant = 6;
        else variant = 4;
    } else {
        // 7 is reported only to the caller and never stored in c->variant. Clearing identified
        // makes the next command ask the device again.
        if (version != nullptr) version->variant = 7;
        c->identified = 0;
        return ERR_FIRMWARE_VERSION;
    }
    // The stored identity changes only here, after the status read some versions need has
    // succeeded.
    c->firmware_version = static_cast<uint16_t>(v);
    c->variant = variant;
    c->old_firmware = v >= 257 && v <= 262;
    c->fine_resolution = v >= 769 && variant >= 1 && variant <= 4;
    c->identified = 1;
    if (version != nullptr) version->variant = variant;
    return 0;
}

int tq217_user_data_load(tq217_comm_t *c, tq217_byte_list_t *out) {
    if (out == nullptr && c->user_memory_valid) return 0;
    TRY(tq217_identify(c, nullptr, c->accept));
    if (!variant_known(c->variant)) return ERR_INTERNAL;
    const uint32_t last = c->variant == 1 ? 63 : 255;
    c->user_memory_length = last + 1;
    memset(c->user_memory, 0, sizeof c->user_memory);
    TRY(tq217_user_memory_read(c, 0, last, c->user_memory));
    if (out != nullptr) {
        out->length = c->user_memory_length;
        // Copies the whole array whatever the length; bytes past a 64-byte memory are the zeros
        // set above.
        memcpy(out->bytes, c->user_memory, sizeof out->bytes);
    }
    c->user_memory_valid = 1;
    return 0;
}

int tq217_config_read(tq217_comm_t *c, tq217_config_t *o) {
    TRY(tq217_identify(c, nullptr, c->accept));
    if (!variant_known(c->variant)) return ERR_INTERNAL;
    proto_pause(c->port, timing().status_ms);
    const bool v1 = c->variant == 1;
    uint8_t buf[TQ217_QUERY_BUFFER] = {};
    // Variant 1 answers with 13 values, the others with 15, at two data bytes each.
    TRY(tq217_query(c, TQ217_T_CONFIG, buf, 0, v1 ? 26 : 30, c->timeout_ms));
    // Addresses of the variants 2-6; variant 1 lacks the stop delay.
    const int shift = v1 ? 2 : 0;
    // The shift lets both layouts use the same addresses: address 4 is read at data byte 4 in
    // variant 1 and at data byte 8 in the others.
    auto word = [&](int address) { return tq217_get_nibbles16(buf + 2 * (address - shift)); };
    auto byte = [&](int address) { return tq217_get_nibbles8(buf + 2 * (address - shift)); };
    const int32_t offset = offset_of(c->variant);
    memset(o, 0, sizeof *o);
    o->stop_delay = v1 ? 0 : word(0);
    o->t_high = word(2) - offset;
    o->t_low = word(4) - offset;
    o->rh_high = word(6);
    o->rh_low = word(8);
    o->start_delay = word(10);
    o->interval_s = byte(12) * 10;
    o->flags = byte(13);
    o->rate_min = byte(14);
    o->rollover = (o->flags >> 3) & 1;
    o->start_key = (o->flags >> 4) & 1;
    // The raw bit stays visible in flags, but counts as high resolution only where the firmware
    // supports it.
    o->high_resolution = c->fine_resolution ? (o->flags & 1) : 0;
    if (c->old_firmware) {
        o->start_delay = tq217_counter_unbias(o->start_delay);
        o->stop_delay = tq217_counter_unbias(o->stop_delay);
    }
    return 0;
}

int tq217_mission_info_read(tq217_comm_t *c, uint32_t *start, uint32_t *value, uint32_t *count) {
    uint8_t buf[TQ217_QUERY_BUFFER] = {};
    TRY(tq217_query(c, TQ217_T_MISSION, buf, 0, 22, c->timeout_ms));
    // The first five values are minute, hour, day, month and year since 2000, with no seconds. Two
    // 24-bit numbers follow, low byte first.
    uint8_t b[11];
    for (int i = 0; i < 11; ++i) b[i] = tq217_get_nibbles8(buf + 2 * i);
    *start = time_make_utc(2000 + b[4], b[3], b[2], b[1], b[0], 0);
    *value = static_cast<uint32_t>(b[5] | b[6] << 8 | b[7] << 16);
    *count = static_cast<uint32_t>(b[8] | b[9] << 8 | b[10] << 16);
    return 0;
}

int tq217_comm_call(void *context, qvxs_comm_request_t *request) {
    auto *c = static_cast<tq217_comm_t *>(context);
    // Set anew for each request, so that the steps reported deep in the link layer reach the
    // caller of this request and not the previous one.
    c->progress = request->progress;
    c->progress_context = request->progress_context;
    comm_trace_t trace = tq217_trace_of(c);
    return proto_dispatch(kCommands, sizeof kCommands / sizeof kCommands[0], &trace,
                          request->command, c, request->input, request->output);
}
