/*
 * Carries the shared path of a wire protocol: a command id is looked up, its handler runs, and
 * handlers exchange bytes, pause and report progress through the helpers here. A nonzero code ends
 * the sequence it occurs in, except that a failed exchange is tried again while attempts remain.
 * The pauses go through one function, so the test controls scale them all. The ring functions work
 * as a pair: one turns a time span into sample numbers, the other turns those into addresses, and
 * both need the same lo and hi.
 */
#include "server/drivers/proto_util.h"

#include <cstdio>

#include "common/err.h"

#include "common/sys.h"

int proto_progress(qvxs_progress_fn progress, void *context, int32_t value, uint32_t length,
                   const void *data) {
    if (progress == nullptr) return 0;
    return progress(context, value, length, data);
}

int32_t proto_percent(int64_t step, int64_t total) {
    if (total <= 0) return 100;
    if (step <= 0) return 0;
    // Division gives tenths of a percent and the 5 rounds them: 2 of 3 gives 666, then 671 / 10 =
    // 67. 999 of 1000 already gives 100, so 100 does not prove the last step is done.
    if (step < total) return static_cast<int32_t>((step * 1000 / total + 5) / 10);
    return 100;
}

int proto_progress_step(qvxs_progress_fn progress, void *context, int64_t step, int64_t total) {
    return proto_progress(progress, context, proto_percent(step, total), 0, nullptr);
}

int proto_pause(comm_channel_t *channel, uint32_t ms) {
    const qvxs_test_controls_t t = qvxs_test_controls();
    // Widened first, as the product can pass 32 bits. The division truncates: 1 ms at 50 percent
    // becomes 0, which skips the hook but still calls comm_pause.
    const uint64_t scaled = static_cast<uint64_t>(ms) * t.pause_percent / 100;
    const uint32_t wait = scaled > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(scaled);
    if (wait != 0 && t.pausing != nullptr) t.pausing(wait);
    return comm_pause(channel, wait);
}

int proto_retry(qvxs_progress_fn progress, void *context, int32_t attempt, int32_t attempts,
                comm_channel_t *channel, uint32_t pause_ms) {
    // attempts divides, so it must not be 0. Attempt 1 of 3 reports -33, while attempt 0 reports
    // plain 0.
    const int32_t used = -static_cast<int32_t>((attempt * 1000 / attempts + 5) / 10);
    int answer = proto_progress(progress, context, used, 0, nullptr);
    if (answer != 0) return answer;
    return proto_pause(channel, pause_ms);
}

namespace {

// Bytes on one trace line: "    tx: 0x01 0x02".
void trace_bytes(const comm_trace_t *trace, const char *prefix, const uint8_t *b, uint32_t n) {
    if (trace == nullptr || trace->log == nullptr || trace->log_level < COMM_TRACE_BYTE) return;
    char line[34 * 5 + 1] = "";
    size_t used = 0;
    // A byte takes five characters and the buffer holds 171, so the test passes for used up to
    // 160: 33 bytes are shown and the rest dropped.
    for (uint32_t i = 0; i < n && used + 6 < sizeof line; ++i)
        used += static_cast<size_t>(snprintf(line + used, sizeof line - used, " 0x%02x", b[i]));
    comm_trace(trace, COMM_TRACE_BYTE, "    %s:%s", prefix, line);
}

}  // namespace

int proto_exchange(comm_channel_t *channel, const comm_trace_t *trace, uint32_t attempts,
                   uint32_t timeout_ms, uint32_t retry_pause_ms, const uint8_t *out,
                   uint32_t count_out, uint32_t count_in, uint8_t *in, bool trace_in) {
    int rc = 0;
    for (uint32_t attempt = 1; attempt <= attempts; ++attempt) {
        comm_trace(trace, COMM_TRACE_FRAME, "  query: attempt #%u/%u", attempt, attempts);
        // rc is still the previous attempt's result, 0 at first, so only bad data brings a pause;
        // other errors retry at once, from the write on.
        if (rc == ERR_INVALID_DATA && proto_pause(channel, retry_pause_ms) != 0) return ERR_CLOSED;
        if (count_out <= 3) {
            trace_bytes(trace, "tx", out, count_out);
        } else {
            for (uint32_t i = 0; i < count_out; ++i)
                comm_trace(trace, COMM_TRACE_BYTE, "    tx: 0x%02x", out[i]);
        }
        rc = comm_write_exact(channel, out, count_out, static_cast<int32_t>(timeout_ms));
        if (rc != 0) {
            comm_trace(trace, COMM_TRACE_FRAME, "  tx byte: error %d", rc);
            continue;
        }
        if (count_in == 0) return 0;
        rc = comm_read_exact(channel, in, count_in, static_cast<int32_t>(timeout_ms));
        if (rc == 0) {
            if (trace_in) trace_bytes(trace, "rx", in, count_in);
            return 0;
        }
        comm_trace(trace, COMM_TRACE_FRAME, "  rx byte: error %d", rc);
    }
    return rc;
}

int proto_dispatch(const proto_command_t *table, size_t count, const comm_trace_t *trace,
                   uint32_t id, void *context, void *input, void *output) {
    comm_trace(trace, COMM_TRACE_COMMAND, "call: command %d", static_cast<int>(id));
    for (size_t i = 0; i < count; ++i) {
        // The first row with the id wins; a later duplicate is never reached.
        if (table[i].id != id) continue;
        if (table[i].trace != nullptr) comm_trace(trace, COMM_TRACE_COMMAND, "%s", table[i].trace);
        int rc = table[i].handler(context, input, output);
        comm_trace(trace, COMM_TRACE_COMMAND, "call: status %d", rc);
        return rc;
    }
    comm_trace(trace, COMM_TRACE_COMMAND, "call: unknown command");
    return 87;
}

namespace {

// Floor division: a time before the mission start is before sample 0.
int64_t floor_div(int64_t a, int64_t b) {
    int64_t q = a / b;
    // C++ truncates toward zero, so -1 / 60 gives 0 and is taken down to -1; -120 / 60 has no
    // remainder and stays -2.
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

}  // namespace

bool proto_ring_window(int64_t start, int64_t interval, int64_t count, uint32_t lo, uint32_t hi,
                       bool rollover, int64_t from, int64_t to, int64_t *first, int64_t *last) {
    if (interval <= 0 || count <= 0 || hi < lo) return false;
    const int64_t ring = static_cast<int64_t>(hi) - lo + 1;
    int64_t kept_first = 0, kept_last = count - 1;
    // With a ring of 100 and 250 samples, rollover keeps 150..249, otherwise 0..99.
    if (count > ring) {
        if (rollover) {
            kept_first = count - ring;
        } else {
            kept_last = ring - 1;
        }
    }
    // The first sample is rounded up, the last down. With start 1000 and interval 60, the span
    // 1030..1125 gives b = 89 / 60 = 1 and e = 125 / 60 = 2; a span between two samples gives e <
    // b.
    int64_t b = floor_div(from + interval - start - 1, interval);
    int64_t e = floor_div(to - start, interval);
    if (e < b || kept_last < b || e < kept_first) return false;
    *first = b < kept_first ? kept_first : b;
    *last = e > kept_last ? kept_last : e;
    return true;
}

int proto_ring_read(proto_read_range_fn read, void *context, uint32_t lo, uint32_t hi,
                    int64_t first, int64_t last, uint8_t *out) {
    const int64_t ring = static_cast<int64_t>(hi) - lo + 1;
    // Sample n lies at lo + n % ring. For addresses 0..99, samples 195..204 give a = 95 and b = 4:
    // 95..99 fill five bytes, then 0..4 follow at out + 5. The window must not exceed the ring,
    // which proto_ring_window ensures.
    const uint32_t a = lo + static_cast<uint32_t>(first % ring);
    const uint32_t b = lo + static_cast<uint32_t>(last % ring);
    if (b >= a) return read(context, a, b, out);
    int rc = read(context, a, hi, out);
    return rc != 0 ? rc : read(context, lo, b, out + (hi - a + 1));
}

int proto_wake_line(comm_channel_t *channel, comm_serial_settings_t line, uint32_t baud, uint8_t wake,
                    int32_t timeout_ms, uint32_t settle_ms, uint32_t step_ms) {
    // A pause cut short by a close ends the wake-up there: nothing more
    // goes to the port.
    int rc = comm_control(channel, COMM_CONTROL_SET_SETTINGS, 0, &line);
    if (rc == 0) rc = proto_pause(channel, settle_ms);
    if (rc == 0) rc = comm_control(channel, COMM_CONTROL_RTS_OFF, 0, nullptr);
    if (rc == 0) rc = proto_pause(channel, step_ms);
    if (rc == 0) rc = comm_write_exact(channel, &wake, 1, timeout_ms);
    if (rc == 0) rc = proto_pause(channel, step_ms);
    if (rc == 0) rc = comm_control(channel, COMM_CONTROL_RTS_ON, 0, nullptr);
    // line is this function's own copy, so the caller's settings keep their baud.
    line.baud = baud;
    if (rc == 0) rc = comm_control(channel, COMM_CONTROL_SET_SETTINGS, 0, &line);
    if (rc == 0) rc = proto_pause(channel, step_ms);
    return rc;
}
