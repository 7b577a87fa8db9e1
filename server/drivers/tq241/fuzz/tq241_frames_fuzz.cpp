// Device answers as a line delivers them: the input is what a TQ241 sends
// back, byte by byte, to a run of commands. Whatever arrives, the framing
// and the command set end with a code and stay inside their records.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "common/comm/comm.h"
#include "server/drivers/tq241/tq241_comm.h"

namespace {

const uint8_t *g_data;
size_t g_size, g_pos;

int op_ok(void *, const char *) { return 0; }
int op_ok0(void *) { return 0; }
int op_read(void *, uint32_t *length, void *buffer, int32_t) {
    uint32_t n = 0;
    auto *out = static_cast<uint8_t *>(buffer);
    while (n < *length && g_pos < g_size) out[n++] = g_data[g_pos++];
    const bool short_read = n < *length;
    *length = n;
    return short_read ? 1460 : 0;
}
int op_write(void *, uint32_t *, const void *, int32_t) { return 0; }
int op_control(void *, uint32_t, uint32_t, void *) { return 0; }

const comm_driver_t kFuzzDriver = {"fuzz:",  0,       op_ok,   op_ok0,   nullptr,  nullptr,
                                   op_ok,    op_ok0,  nullptr, nullptr,  nullptr,  nullptr,
                                   nullptr,  op_read, op_write, op_ok0,  op_control, nullptr};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool registered = [] {
        comm_registry_init();
        comm_register_driver(&kFuzzDriver);
        ascii_timing_t none = {0, 0, 0, 0};
        ascii_set_timing(&none);
        tq241_timing_t page = {0};
        tq241_set_timing(&page);
        return true;
    }();
    (void)registered;
    g_data = data;
    g_size = size;
    g_pos = 0;
    comm_channel_t channel;
    comm_zero(&channel);
    if (comm_create(&channel, "fuzz:line") != 0) return 0;
    static std::unique_ptr<tq241_comm_t> c(new tq241_comm_t);
    memset(c.get(), 0, sizeof *c);
    tq241_comm_open(c.get(), &channel, "fuzz:line", true);
    c->base.error_pause_ms = 0;
    tq241_comm_line_setup(c.get(), true);
    tq241_version_t version;
    tq241_status_body_t body;
    tq241_calibration_t calibration;
    static std::unique_ptr<tq241_log_t> log(new tq241_log_t);
    log->t1_count = log->event_count = 0;
    uint8_t accept = 1;
    qvxs_comm_request_t calls[] = {
        {TQ241_CMD_GET_VERSION, &accept, &version, nullptr, nullptr},
        {TQ241_CMD_GET_STATUS, nullptr, &body, nullptr, nullptr},
        {TQ241_CMD_GET_CALIBRATION, nullptr, &calibration, nullptr, nullptr},
        {TQ241_CMD_GET_LOG, nullptr, log.get(), nullptr, nullptr},
    };
    for (auto &call : calls) tq241_comm_call(c.get(), &call);
    if (log->t1_count > TQ241_LOG_ROOM || log->event_count > TQ241_LOG_ROOM) __builtin_trap();
    comm_close(&channel);
    comm_destroy(&channel);
    return 0;
}
