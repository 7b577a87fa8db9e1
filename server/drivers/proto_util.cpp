#include "server/drivers/proto_util.h"

#include <cstdarg>

#include "common/sys.h"

void proto_trace(const proto_trace_t *trace, int32_t level, const char *format, ...) {
    if (trace == nullptr || trace->log == nullptr || level > trace->log_level) return;
    va_list args;
    va_start(args, format);
    log_print_v(trace->log, LOG_LEVEL_DEBUG, trace->module, format, args);
    va_end(args);
}

int proto_progress(qvxs_progress_fn progress, void *context, int32_t value, uint32_t length,
                   const void *data) {
    if (progress == nullptr) return 0;
    return progress(context, value, length, data);
}

int32_t proto_percent(int64_t step, int64_t total) {
    if (total <= 0) return 100;
    if (step <= 0) return 0;
    if (step < total) return static_cast<int32_t>((step * 1000 / total + 5) / 10);
    return 100;
}

int proto_progress_step(qvxs_progress_fn progress, void *context, int64_t step, int64_t total) {
    return proto_progress(progress, context, proto_percent(step, total), 0, nullptr);
}

void proto_pause(uint32_t ms) {
    if (ms != 0 && !qvxs_test_controls().no_pauses) sys_sleep(ms);
}

int proto_dispatch(const proto_command_t *table, size_t count, const proto_trace_t *trace,
                   uint32_t id, void *context, void *input, void *output) {
    proto_trace(trace, PROTO_TRACE_COMMAND, "call: command %d", static_cast<int>(id));
    for (size_t i = 0; i < count; ++i) {
        if (table[i].id != id) continue;
        proto_trace(trace, PROTO_TRACE_COMMAND, "%s", table[i].trace);
        int rc = table[i].handler(context, input, output);
        proto_trace(trace, PROTO_TRACE_COMMAND, "call: status %d", rc);
        return rc;
    }
    proto_trace(trace, PROTO_TRACE_COMMAND, "call: unknown command");
    return 87;
}

namespace {

// Floor division: a time before the mission start is before sample 0.
int64_t floor_div(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

}  // namespace

bool proto_ring_window(int64_t start, int64_t interval, int64_t count, uint32_t lo, uint32_t hi,
                       bool rollover, int64_t from, int64_t to, int64_t *first, int64_t *last) {
    if (interval <= 0 || count <= 0 || hi < lo) return false;
    const int64_t ring = static_cast<int64_t>(hi) - lo + 1;
    int64_t kept_first = 0, kept_last = count - 1;
    if (count > ring) {
        if (rollover) {
            kept_first = count - ring;
        } else {
            kept_last = ring - 1;
        }
    }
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
    const uint32_t a = lo + static_cast<uint32_t>(first % ring);
    const uint32_t b = lo + static_cast<uint32_t>(last % ring);
    if (b >= a) return read(context, a, b, out);
    int rc = read(context, a, hi, out);
    return rc != 0 ? rc : read(context, lo, b, out + (hi - a + 1));
}
