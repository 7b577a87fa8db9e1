// Steps that every protocol driver shares: trace lines under the driver's
// module tag, progress reports and the pauses of a wire protocol.
#pragma once
#include <cstddef>
#include <cstdint>
#include "common/log.h"
#include "server/qvx700s.h"
#include "server/qvxs_test_controls.h"

// Where a protocol driver writes its trace: the server's log writer, the
// driver's own level (-1 off) and its module tag.
struct proto_trace_t {
    log_t *log;
    int32_t log_level;
    const char *module;
};

// Written at the writer's debug level when level is not above log_level.
void proto_trace(const proto_trace_t *trace, int32_t level, const char *format, ...)
    __attribute__((format(printf, 3, 4)));

// Trace levels of the drivers: commands, frames and attempts, single bytes.
enum : int32_t {
    PROTO_TRACE_COMMAND = 1,
    PROTO_TRACE_FRAME = 2,
    PROTO_TRACE_BYTE = 5,
};

// The callback's answer to (value, length, data); 0 without a callback.
int proto_progress(qvxs_progress_fn progress, void *context, int32_t value, uint32_t length,
                   const void *data);
// Percentage of step out of total: 100 when total <= 0, 0 when step <= 0,
// rounded in between, 100 from total on.
int32_t proto_percent(int64_t step, int64_t total);
// Reports proto_percent(step, total); the callback's answer.
int proto_progress_step(qvxs_progress_fn progress, void *context, int64_t step, int64_t total);

// A protocol pause; none under the test controls' no_pauses.
void proto_pause(uint32_t ms);

// A protocol driver's command table: command id, its trace text and its
// handler over the driver's context and the request's input and output.
typedef int (*proto_handler_fn)(void *context, void *input, void *output);
struct proto_command_t {
    uint32_t id;
    const char *trace;
    proto_handler_fn handler;
};

// Looks the command up in table (87 when absent), traces it and runs its
// handler; the caller has stored the request's progress in its context.
int proto_dispatch(const proto_command_t *table, size_t count, const proto_trace_t *trace,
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
