// Steps that every protocol driver shares: trace lines under the driver's
// module tag, progress reports and the pauses of a wire protocol.
#pragma once
#include <cstddef>
#include <cstdint>
#include "common/comm/comm_io.h"
#include "common/err.h"
#include "server/qvx700s.h"
#include "server/qvxs_test_controls.h"

// The callback's answer to (value, length, data); 0 without a callback.
int proto_progress(qvxs_progress_fn progress, void *context, int32_t value, uint32_t length,
                   const void *data);
// Percentage of step out of total: 100 when total <= 0, 0 when step <= 0,
// rounded in between, 100 from total on.
int32_t proto_percent(int64_t step, int64_t total);
// Reports proto_percent(step, total); the callback's answer.
int proto_progress_step(qvxs_progress_fn progress, void *context, int64_t step, int64_t total);

// A protocol's pause on its channel, cut short when the channel is closed
// (0x20000000 then); scaled by the test controls.
int proto_pause(comm_channel_t *channel, uint32_t ms);

// The wake-up of a logger that listens for a byte sent with RTS low: the
// line set to line, settle_ms, RTS off, step_ms, the wake byte, step_ms,
// RTS on, the line set again at baud, step_ms. The first failure ends it,
// a pause cut short by a close (0x20000000) too.
int proto_wake_line(comm_channel_t *channel, comm_serial_settings_t line, uint32_t baud, uint8_t wake,
                    int32_t timeout_ms, uint32_t settle_ms, uint32_t step_ms);

// The start of a retry, attempt (from 0) of attempts: the progress
// callback hears the share of attempts used as a negative percentage, then
// the pause on the channel. The callback's answer, or 0x20000000 when the
// channel is closed: either ends the attempts.
int proto_retry(qvxs_progress_fn progress, void *context, int32_t attempt, int32_t attempts,
                comm_channel_t *channel, uint32_t pause_ms);

// One exchange of a byte protocol, with attempts: count_out bytes out,
// exactly count_in back into in (none when 0), each within timeout_ms; an
// attempt after bad data (13) first pauses retry_pause_ms. The bytes sent
// are traced (on one line when they are three at most), those read back
// too with trace_in. The last attempt's code.
int proto_exchange(comm_channel_t *channel, const comm_trace_t *trace, uint32_t attempts,
                   uint32_t timeout_ms, uint32_t retry_pause_ms, const uint8_t *out,
                   uint32_t count_out, uint32_t count_in, uint8_t *in, bool trace_in);

// A protocol driver's command table: command id, its trace text (null:
// none) and its handler over the driver's context and the request's input
// and output.
typedef int (*proto_handler_fn)(void *context, void *input, void *output);
struct proto_command_t {
    uint32_t id;
    const char *trace;
    proto_handler_fn handler;
};

// Handlers over a model's context C that fill an output record or take an
// input record through fn; 87 without the record.
template <class C, class T, int (*fn)(C *, T *)>
int proto_h_out(void *context, void *, void *output) {
    auto *out = static_cast<T *>(output);
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    return fn(static_cast<C *>(context), out);
}
template <class C, class T, int (*fn)(C *, const T *)>
int proto_h_in(void *context, void *input, void *) {
    const auto *in = static_cast<const T *>(input);
    if (in == nullptr) return ERR_INVALID_PARAMETER;
    return fn(static_cast<C *>(context), in);
}

// Looks the command up in table (87 when absent), traces it and runs its
// handler; the caller has stored the request's progress in its context.
int proto_dispatch(const proto_command_t *table, size_t count, const comm_trace_t *trace,
                   uint32_t id, void *context, void *input, void *output);

// A ring log of one byte a sample at addresses lo..hi, count samples taken
// every interval seconds from start: with rollover the ring keeps the newest,
// else the first. Gives the numbers first..last of the samples whose times
// fall in [from, to]; false when none does.
bool proto_ring_window(int64_t start, int64_t interval, int64_t count, uint32_t lo, uint32_t hi,
                       bool rollover, int64_t from, int64_t to, int64_t *first, int64_t *last);

// Reads samples first..last of that ring into out through read (addresses a
// to b inclusive), in two reads where the window wraps.
typedef int (*proto_read_range_fn)(void *context, uint32_t a, uint32_t b, uint8_t *out);
int proto_ring_read(proto_read_range_fn read, void *context, uint32_t lo, uint32_t hi,
                    int64_t first, int64_t last, uint8_t *out);
