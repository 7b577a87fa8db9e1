// The mission logger chip that the TQ211 and the DS1921 carry: its
// register block (clock, thresholds, rate, control, status, mission stamp
// and counters), its alarm period records, histogram and log ring. The parts
// differ in how they reach its bytes, in their temperature scales and in
// the meaning of the century bit; the rest is here.
#pragma once

#include <cstdint>
#include <memory>
#include <new>

#include "common/comm/comm.h"
#include "common/err.h"
#include "server/drivers/proto_util.h"

enum : uint32_t {
    MISSION_CHIP_LOW = 0x0B,  // register offsets in the block
    MISSION_CHIP_HIGH = 0x0C,
    MISSION_CHIP_RATE = 0x0D,
    MISSION_CHIP_CONTROL = 0x0E,
    MISSION_CHIP_DELAY = 0x12,
    MISSION_CHIP_STATUS = 0x14,
    MISSION_CHIP_LOG_FIRST = 0x1000,  // the log ring
    MISSION_CHIP_LOG_LAST = 0x17FF,
};

// Which year the month's century bit marks.
enum mission_chip_century_t : uint8_t {
    MISSION_CHIP_CENTURY_1900,  // set: 19xx
    MISSION_CHIP_CENTURY_2000,  // set: 20xx
};

// The register block, decoded.
struct mission_chip_registers_t {
    int32_t clock;          // calendar seconds, -1 outside 1970-2038
    int32_t low_threshold;  // tenths
    int32_t high_threshold;
    int32_t temperature;
    uint32_t rate;         // minutes
    uint32_t start_delay;  // minutes
    uint8_t control;
    uint8_t status;
    uint8_t start_on_alarm;
    uint8_t rollover;
    uint8_t mission_running;
    int32_t mission_start;  // calendar seconds (seconds 0), -1 when invalid
    uint32_t mission_samples;
    uint32_t device_samples;
};

// BCD calendar fields (12- or 24-hour) to calendar seconds, -1 outside
// 1970-2038.
int32_t mission_chip_calendar(mission_chip_century_t century, uint8_t seconds, uint8_t minutes, uint8_t hours,
                              uint8_t date, uint8_t month, uint8_t year);

// Decodes the first 32 bytes b of the block; tenths(raw) is the part's scale.
template <class Tenths>
void mission_chip_decode(const uint8_t *b, mission_chip_century_t century, Tenths tenths,
                         mission_chip_registers_t *r) {
    auto u24 = [](const uint8_t *p) { return p[0] | p[1] << 8 | static_cast<uint32_t>(p[2]) << 16; };
    r->clock = mission_chip_calendar(century, b[0], b[1], b[2], b[4], b[5], b[6]);
    r->low_threshold = tenths(b[MISSION_CHIP_LOW]);
    r->high_threshold = tenths(b[MISSION_CHIP_HIGH]);
    r->rate = b[MISSION_CHIP_RATE];
    r->control = b[MISSION_CHIP_CONTROL];
    r->temperature = tenths(b[0x11]);
    r->start_delay = static_cast<uint32_t>(b[MISSION_CHIP_DELAY] | b[MISSION_CHIP_DELAY + 1] << 8);
    r->status = b[MISSION_CHIP_STATUS];
    r->start_on_alarm = (r->control >> 4) & 1;
    r->rollover = (r->control >> 3) & 1;
    r->mission_running = (r->status >> 5) & 1;
    r->mission_start = mission_chip_calendar(century, 0, b[0x15], b[0x16], b[0x17], b[0x18], b[0x19]);
    r->mission_samples = u24(b + 0x1A);
    r->device_samples = u24(b + 0x1D);
}

// The status fields both parts' records carry.
template <class Block>
void mission_chip_status(const mission_chip_registers_t &r, Block *out) {
    out->clock = r.clock;
    out->temperature = r.temperature;
    out->low_threshold = r.low_threshold;
    out->high_threshold = r.high_threshold;
    out->sample_rate_min = r.rate;
    out->start_delay_min = r.start_delay;
    out->mission_start = r.mission_start;
    out->mission_samples = r.mission_samples;
    out->device_samples = r.device_samples;
    out->rollover = r.rollover;
    out->mission_running = r.mission_running;
    out->status_bit3 = (r.status >> 3) & 1;
}

// The seven clock registers of time t (UTC); 0 or the calendar's error.
int mission_chip_clock(int64_t t, mission_chip_century_t century, uint8_t regs[7]);

// An alarm period record (first sample number, 24 bits, and the count):
// false when it holds no period.
template <class Pair>
bool mission_chip_period(const mission_chip_registers_t &r, const uint8_t *p, Pair *pair) {
    const uint32_t n = p[0] | p[1] << 8 | static_cast<uint32_t>(p[2]) << 16;
    const uint32_t count = p[3];
    if (n == 0 || count == 0) return false;
    const int64_t start = static_cast<int64_t>(r.mission_start) + (static_cast<int64_t>(n) * 60 - 60) * r.rate;
    pair->start = static_cast<uint32_t>(start);
    pair->duration = r.rate * (count - 1);
    return true;
}

// The histogram's 16-bit counters, least significant byte first.
template <class Histogram>
void mission_chip_histogram(const uint8_t *b, uint32_t bins, Histogram *out) {
    for (uint32_t i = 0; i < bins; ++i) out->counters[i] = static_cast<uint32_t>(b[2 * i] | b[2 * i + 1] << 8);
}

// After a memory clear: the pause the chip needs and the byte it may leave
// on the line.
void mission_chip_settle(comm_channel_t *channel);

// The log samples of the mission within [from, to] read from the ring
// through read, each value tenths(raw); nothing for a mission without rate
// or samples, 13 for one without a valid start.
template <class Out, class Tenths>
int mission_chip_log(const mission_chip_registers_t &r, proto_read_range_fn read,
                     void *context, uint32_t from, uint32_t to, Tenths tenths, Out *out) {
    // A chip that reports rate 0 has nothing to deliver (and no divisor).
    if (r.rate == 0 || r.mission_samples == 0) return 0;
    const int64_t d = static_cast<int64_t>(r.rate) * 60;
    if (r.mission_start < 0) return ERR_INVALID_DATA;
    const int64_t start = r.mission_start;
    int64_t b = 0, e = 0;
    if (!proto_ring_window(start, d, r.mission_samples, MISSION_CHIP_LOG_FIRST, MISSION_CHIP_LOG_LAST, r.rollover,
                           from, to, &b, &e))
        return 0;
    const uint32_t n = static_cast<uint32_t>(e - b + 1);
    std::unique_ptr<uint8_t[]> buf(new (std::nothrow) uint8_t[n]);
    if (!buf) return ERR_NOT_ENOUGH_MEMORY;
    int rc = proto_ring_read(read, context, MISSION_CHIP_LOG_FIRST, MISSION_CHIP_LOG_LAST, b, e, buf.get());
    if (rc != 0) return rc;
    for (uint32_t k = 0; k < n; ++k) {
        out->samples[k].time = static_cast<uint32_t>(start + (b + k) * d);
        out->samples[k].value = tenths(buf[k]);
    }
    out->count = n;
    return 0;
}

// The mission stopped: the control without the mission bits (rollover
// kept), then the status without the running bit. write(address, byte)
// writes a register of the block.
template <class Write>
int mission_chip_stop(const mission_chip_registers_t &r, Write write) {
    const uint8_t control = static_cast<uint8_t>((r.control & 0x07) + (r.rollover ? 0x08 : 0));
    int rc = write(MISSION_CHIP_CONTROL, control);
    if (rc != 0) return rc;
    return write(MISSION_CHIP_STATUS, static_cast<uint8_t>(r.status & 0xDF));
}
