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
    if (ms != 0) sys_sleep(ms);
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
