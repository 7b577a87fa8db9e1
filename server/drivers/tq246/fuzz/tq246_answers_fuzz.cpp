// Device answers as a line delivers them: the input is what a TQ246 sends
// back, byte by byte, to a run of commands (text answers and the binary
// log pages). Whatever arrives, the framing and the command set end with a
// code and stay inside their records.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "server/drivers/ascii/ascii_driver.h"
#include "server/drivers/ascii/fuzz/ascii_fuzz_line.h"
#include "server/drivers/tq246/tq246_comm.h"

namespace {

// The log's lists, owned for one run.
using Log = ascii_owned_lists<tq246_log_t, &tq246_log_t::events>;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    comm_channel_t channel;
    if (ascii_fuzz::open_line(&channel, data, size) != 0) return 0;
    static std::unique_ptr<tq246_comm_t> c(new tq246_comm_t);
    memset(c.get(), 0, sizeof *c);
    tq246_comm_open(c.get(), &channel, "fuzz:line", true);
    c->base.error_pause_ms = 0;
    tq246_comm_line_setup(c.get(), true);
    tq246_version_t version;
    tq246_status_body_t body;
    tq246_settings_t settings;
    tq246_bluetooth_t bluetooth;
    tq246_log_settings_t log_settings;
    tq246_display_t display;
    int16_t correction;
    tq246_service_bluetooth_t service;
    tq246_panel_calibration_t panel;
    tq246_probe_calibration_t probe1, probe2;
    tq246_bluetooth_t new_bluetooth{1, 1, {}, 0x1234, {}, {}, 0x5678, {}, 1, {}};
    tq246_probe_settings_t new_probe{1, 0x0101, 7, 2024, 5, 1};
    Log log;
    uint8_t accept = 1;
    qvxs_comm_request_t calls[] = {
        {TQ246_CMD_GET_VERSION, &accept, &version, nullptr, nullptr},
        {TQ246_CMD_GET_STATUS, nullptr, &body, nullptr, nullptr},
        {TQ246_CMD_GET_SETTINGS, nullptr, &settings, nullptr, nullptr},
        {TQ246_CMD_GET_BLUETOOTH, nullptr, &bluetooth, nullptr, nullptr},
        {TQ246_CMD_GET_LOG_SETTINGS, nullptr, &log_settings, nullptr, nullptr},
        {TQ246_CMD_GET_DISPLAY, nullptr, &display, nullptr, nullptr},
        {TQ246_CMD_GET_CLOCK_CORRECTION, nullptr, &correction, nullptr, nullptr},
        {TQ246_CMD_GET_SERVICE_BLUETOOTH, nullptr, &service, nullptr, nullptr},
        {TQ246_CMD_GET_CALIBRATION, nullptr, &panel, nullptr, nullptr},
        {TQ246_CMD_GET_PROBE1_CALIBRATION, nullptr, &probe1, nullptr, nullptr},
        {TQ246_CMD_GET_PROBE2_CALIBRATION, nullptr, &probe2, nullptr, nullptr},
        {TQ246_CMD_SET_BLUETOOTH, &new_bluetooth, nullptr, nullptr, nullptr},
        {TQ246_CMD_SET_PROBE1, &new_probe, nullptr, nullptr, nullptr},
        {TQ246_CMD_MEMORY_TEST, nullptr, nullptr, nullptr, nullptr},
        {TQ246_CMD_GET_LOG, nullptr, &log.log, nullptr, nullptr},
    };
    for (auto &call : calls) tq246_comm_call(c.get(), &call);
    // Every stored value belongs to a sample row, which has its event.
    for (const list_t &l : log.log.channels)
        if (list_count(&l) > list_count(&log.log.events)) __builtin_trap();
    ascii_fuzz::close_line(&channel);
    return 0;
}
