// Device answers as a line delivers them: the input is what a TQ251 or a
// TQ251v2 (byte 0, bit 0) sends back, byte by byte, to a run of commands.
// Whatever arrives, the framing and the command sets end with a code and
// stay inside their records.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "server/drivers/proto_fuzz.h"
#include "server/drivers/tq251/tq251_comm.h"
#include "server/drivers/tq251/tq251v2_comm.h"

namespace {

void run_v1(comm_channel_t *channel) {
    static std::unique_ptr<tq251_comm_t> c(new tq251_comm_t);
    static std::unique_ptr<tq251_log_area_t> area(new tq251_log_area_t);
    memset(c.get(), 0, sizeof *c);
    tq251_comm_open(c.get(), channel, "fuzz:line", true);
    c->base.error_pause_ms = 0;
    tq251_comm_line_setup(c.get(), true);
    tq251_version_t version;
    tq251_status_body_t body{};
    tq251_calibration_t calibration;
    tq251_log_t log{};
    log.area = area.get();
    uint8_t accept = 1;
    qvxs_comm_request_t calls[] = {
        {TQ251_CMD_GET_VERSION, &accept, &version, nullptr, nullptr},
        {TQ251_CMD_GET_SERIAL, nullptr, &body, nullptr, nullptr},
        {TQ251_CMD_GET_STATUS, nullptr, &body, nullptr, nullptr},
        {TQ251_CMD_GET_PANEL_CALIBRATION, nullptr, &calibration, nullptr, nullptr},
        {TQ251_CMD_GET_LOG, nullptr, &log, nullptr, nullptr},
    };
    for (auto &call : calls) tq251_comm_call(c.get(), &call);
    if (log.record_count > TQ251_LOG_ROOM || log.temperature_count > TQ251_LOG_ROOM) __builtin_trap();
}

void run_v2(comm_channel_t *channel) {
    static std::unique_ptr<tq251v2_comm_t> c(new tq251v2_comm_t);
    memset(c.get(), 0, sizeof *c);
    tq251v2_comm_open(c.get(), channel, "fuzz:line", true);
    c->base.error_pause_ms = 0;
    tq251v2_comm_line_setup(c.get(), true);
    tq251v2_version_t version;
    tq251v2_status_body_t body;
    tq251v2_bluetooth_t bluetooth;
    tq251v2_bt_service_t service;
    tq251v2_log_t log{};
    list_init(&log.records, 1);
    for (auto &l : log.channels) list_init(&l, 1);
    uint8_t accept = 1;
    qvxs_comm_request_t calls[] = {
        {TQ251V2_CMD_GET_VERSION, &accept, &version, nullptr, nullptr},
        {TQ251V2_CMD_GET_STATUS, nullptr, &body, nullptr, nullptr},
        {TQ251V2_CMD_GET_BLUETOOTH, nullptr, &bluetooth, nullptr, nullptr},
        {TQ251V2_CMD_GET_SERVICE_BLUETOOTH, nullptr, &service, nullptr, nullptr},
        {TQ251V2_CMD_GET_LOG, nullptr, &log, nullptr, nullptr},
    };
    for (auto &call : calls) tq251v2_comm_call(c.get(), &call);
    list_dispose(&log.records);
    for (auto &l : log.channels) list_dispose(&l);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    proto_fuzz_setup();
    if (size < 1) return 0;
    fuzz_line::Line line(data + 1, size - 1);
    if (!line.ok()) return 0;
    if (data[0] & 1) run_v2(line.channel());
    else run_v1(line.channel());
    return 0;
}
