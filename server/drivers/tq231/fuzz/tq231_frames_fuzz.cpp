// Device answers as a line delivers them: the input is what a TQ231 sends
// back, byte by byte, to a run of commands. Whatever arrives, the framing
// and the command set end with a code and stay inside their records.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "server/drivers/ascii/fuzz/ascii_fuzz_line.h"
#include "server/drivers/tq231/tq231_comm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    comm_channel_t channel;
    if (ascii_fuzz::open_line(&channel, data, size) != 0) return 0;
    static std::unique_ptr<tq231_comm_t> c(new tq231_comm_t);
    memset(c.get(), 0, sizeof *c);
    tq231_comm_open(c.get(), &channel, "fuzz:line", true);
    c->base.error_pause_ms = 0;
    tq231_comm_line_setup(c.get(), true);
    tq231_version_t version;
    tq231_status_body_t body;
    tq231_alarms_t alarms;
    tq231_psychro_t psychro;
    tq231_probe_calibration_t calibration;
    static std::unique_ptr<tq231_log_t> log(new tq231_log_t);
    log->t1_count = log->event_count = 0;
    uint8_t accept = 1;
    qvxs_comm_request_t calls[] = {
        {TQ231_CMD_GET_VERSION, &accept, &version, nullptr, nullptr},
        {TQ231_CMD_GET_STATUS, nullptr, &body, nullptr, nullptr},
        {TQ231_CMD_GET_ALARMS, nullptr, &alarms, nullptr, nullptr},
        {TQ231_CMD_GET_PSYCHRO, nullptr, &psychro, nullptr, nullptr},
        {TQ231_CMD_GET_PROBE_CALIBRATION, nullptr, &calibration, nullptr, nullptr},
        {TQ231_CMD_GET_LOG, nullptr, log.get(), nullptr, nullptr},
    };
    for (auto &call : calls) tq231_comm_call(c.get(), &call);
    if (log->t1_count > TQ231_LOG_ROOM || log->event_count > TQ231_LOG_ROOM) __builtin_trap();
    ascii_fuzz::close_line(&channel);
    return 0;
}
