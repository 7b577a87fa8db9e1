// Device answers as a line delivers them: the input is what a TQ241 sends
// back, byte by byte, to a run of commands. Whatever arrives, the framing
// and the command set end with a code and stay inside their records.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "server/drivers/ascii/fuzz/ascii_fuzz_line.h"
#include "server/drivers/tq241/tq241_comm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    comm_channel_t channel;
    if (ascii_fuzz::open_line(&channel, data, size) != 0) return 0;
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
    ascii_fuzz::close_line(&channel);
    return 0;
}
