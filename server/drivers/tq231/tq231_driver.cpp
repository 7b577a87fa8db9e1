// Server-side driver of the TQ231: what the meter adds to the ASCII
// family's driver (its records, request and rights tables).
#include "server/drivers/tq231/tq231_driver.h"

#include "server/drivers/ascii/ascii_driver.h"
#include "server/drivers/tq231/tq231_comm.h"

namespace {

using namespace qvxs_rights;

// Request code = command id. 6, 7 and 27 are the poll's own commands; 13
// is the panel mode, served by the driver.
const qvxs_request_row_t kTq231Requests[] = {
    qvxs_row_version<marshal_tq231_status_head>(R, TQ231_CMD_GET_VERSION),
    qvxs_row_in<marshal_tq231_clock>(TQ231_CMD_SET_TIME, W),
    qvxs_row_out<marshal_tq231_alarms>(TQ231_CMD_GET_ALARMS, R),
    qvxs_row_in<marshal_tq231_alarms>(TQ231_CMD_SET_ALARMS, W),
    qvxs_row_out<marshal_tq231_status_body>(TQ231_CMD_GET_STATUS, R),
    qvxs_row_out<marshal_tq231_log_records>(TQ231_CMD_GET_LOG, R),
    qvxs_row_bare(TQ231_CMD_CLEAR_MEMORY, W),
    qvxs_row_bare(TQ231_CMD_RESET_STATISTICS, W),
    qvxs_row_out<marshal_tq231_log_settings>(TQ231_CMD_GET_LOG_SETTINGS, R),
    qvxs_row_in<marshal_tq231_log_settings>(TQ231_CMD_SET_LOG_SETTINGS, W),
    qvxs_row_in<marshal_tq231_service_settings>(TQ231_CMD_SET_SERVICE, S),
    qvxs_row_out<marshal_s16>(TQ231_CMD_GET_CLOCK_CORRECTION, R),
    qvxs_row_out<marshal_tq231_panel_calibration>(TQ231_CMD_GET_CALIBRATION, R),
    qvxs_row_in<marshal_tq231_panel_calibration>(TQ231_CMD_SET_CALIBRATION, S),
    qvxs_row_in<marshal_tq231_probe_calibration>(TQ231_CMD_SET_PROBE_CALIBRATION, S),
    qvxs_row_bare(TQ231_CMD_STORE_CHECKSUM, S),
    qvxs_row_bare(TQ231_CMD_STORE_PROBE_CHECKSUM, S),
    qvxs_row_out<marshal_tq231_probe_calibration>(TQ231_CMD_GET_PROBE_CALIBRATION, R),
    qvxs_row_in<marshal_tq231_probe_settings>(TQ231_CMD_SET_PROBE, S),
    qvxs_row_out<marshal_tq231_psychro>(TQ231_CMD_GET_PSYCHRO, R),
    qvxs_row_in<marshal_tq231_psychro>(TQ231_CMD_SET_PSYCHRO, W),
    qvxs_row_out<marshal_tq231_settings>(TQ231_CMD_GET_SETTINGS, R),
    qvxs_row_in<marshal_tq231_settings>(TQ231_CMD_SET_SETTINGS, W),
    qvxs_row_bare(TQ231_CMD_MEMORY_TEST, S),
    qvxs_row_in<marshal_tq231_setting_flag>(TQ231_CMD_SET_RESOLUTION, W),
    qvxs_row_in<marshal_tq231_byte>(TQ231_CMD_SET_DAYLIGHT, W),
    qvxs_row_served(ASCII_TEXT_PANEL_CODE, W),
};

const uint32_t kTq231IdentityCodes[] = {14, 17, 18, 19, 20, 22};

struct Tq231Model : ascii_text_model_base {
    using comm_t = tq231_comm_t;
    using version_t = tq231_version_t;
    using body_t = tq231_status_body_t;
    using status_t = tq231_status_t;
    using date_t = tq231_date_t;
    using serial_t = uint16_t;
    static constexpr const char *kType = "TQ231";
    static constexpr auto open = tq231_comm_open;
    static constexpr auto close = tq231_comm_close;
    static constexpr auto setup = tq231_comm_line_setup;
    static constexpr auto call = tq231_comm_call;
    static constexpr auto marshal_status = marshal_tq231_status;
    static constexpr auto marshal_panel = marshal_tq231_panel_mode;
    static constexpr uint32_t kClearCachesCmd = TQ231_CMD_CLEAR_CACHES;
    static bool low_voltage(const body_t &b) { return b.flags[TQ231_FLAG_LOW_VOLTAGE] != 0; }
    static constexpr auto &kRequests = kTq231Requests;
    static constexpr auto &kIdentityCodes = kTq231IdentityCodes;
};

}  // namespace

int tq231_model_driver(qvxs_device_t *device, uint32_t function, void *args) {
    return ascii_model_driver<Tq231Model>(device, function, args);
}
