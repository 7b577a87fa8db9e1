// Answers as the line delivers them: after a selector byte, the input is
// what a TQ224 or TQ414 sends back, byte by byte, to a run of commands
// (version, user text, status, serial number, log). Whatever arrives, the
// protocol driver ends with a code and stays inside its buffers and records.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "server/drivers/proto_fuzz.h"
#include "server/drivers/tq224/tq224_comm.h"

namespace {

template <typename Body, typename Log>
void run_commands(tq224_comm_t *c, int (*call)(void *, qvxs_comm_request_t *), uint32_t version,
                  uint32_t user_data, uint32_t status, uint32_t serial, uint32_t log_command) {
    uint8_t accept = 1;
    uint8_t head[3];
    qvxs_comm_request_t r_version = {version, &accept, head, nullptr, nullptr};
    call(c, &r_version);
    auto text = std::make_unique<tq224_byte_list_t>();
    qvxs_comm_request_t r_text = {user_data, nullptr, text.get(), nullptr, nullptr};
    call(c, &r_text);
    if (text->count > TQ224_TEXT_MAX) __builtin_trap();
    auto body = std::make_unique<Body>();
    qvxs_comm_request_t r_status = {status, nullptr, body.get(), nullptr, nullptr};
    call(c, &r_status);
    int16_t sn = 0;
    qvxs_comm_request_t r_sn = {serial, nullptr, &sn, nullptr, nullptr};
    call(c, &r_sn);
    static std::unique_ptr<Log> log(new Log);
    log->count = 0;
    qvxs_comm_request_t r_log = {log_command, nullptr, log.get(), nullptr, nullptr};
    call(c, &r_log);
    if (log->count > sizeof log->records / sizeof log->records[0]) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    proto_fuzz_setup();
    if (size < 1) return 0;
    fuzz_line::Line line(data + 1, size - 1);
    if (!line.ok()) return 0;
    // Selector: bit 0 the model, bit 1 a TQ414 line known to have no echo.
    tq224_comm_t c;
    memset(&c, 0, sizeof c);
    if (data[0] & 1) {
        tq414_comm_open(&c, line.channel(), "fuzz:line", true);
        if (data[0] & 2) c.echo_state = TQ414_ECHO_NONE;
    } else {
        tq224_comm_open(&c, line.channel(), "fuzz:line", true);
    }
    c.data_error_delay_ms = 0;
    c.after_write_delay_ms = 0;
    if (data[0] & 1)
        run_commands<tq414_status_body_t, tq414_log_t>(
            &c, tq414_comm_call, TQ414_CMD_GET_VERSION, TQ414_CMD_GET_USER_DATA,
            TQ414_CMD_GET_STATUS, TQ414_CMD_GET_SN, TQ414_CMD_GET_LOG);
    else
        run_commands<tq224_status_body_t, tq224_log_t>(
            &c, tq224_comm_call, TQ224_CMD_GET_VERSION, TQ224_CMD_GET_USER_DATA,
            TQ224_CMD_GET_STATUS, TQ224_CMD_GET_SN, TQ224_CMD_GET_LOG);
    return 0;
}
