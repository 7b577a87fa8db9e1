// Server-side driver of the TQ246: what the meter adds to the ASCII
// family's driver (its records, request and rights tables, the version
// that expires, the Bluetooth module that may keep it busy).
#include "server/drivers/tq246/tq246_driver.h"

#include "server/drivers/ascii/ascii_driver.h"
#include "server/drivers/tq246/tq246_comm.h"

namespace {

using namespace qvxs_rights;

// The log answer's lists: owning lists of 8-byte entries, empty.
constexpr auto kLogPrepare = ascii_lists_prepare<tq246_log_t, &tq246_log_t::events>;
constexpr auto kLogRelease = ascii_lists_release<tq246_log_t, &tq246_log_t::events>;

// Request code = command id. 12 is the panel mode, served by the driver;
// 18 is the poll's own.
const qvxs_request_row_t kTq246Requests[] = {
    qvxs_row_version<marshal_tq246_status_head>(R, TQ246_CMD_GET_VERSION),
    qvxs_row_in<marshal_tq246_clock>(TQ246_CMD_SET_TIME, W),
    qvxs_row_out<marshal_tq246_alarms>(TQ246_CMD_GET_ALARMS, R),
    qvxs_row_in<marshal_tq246_alarms>(TQ246_CMD_SET_ALARMS, W),
    qvxs_row_out<marshal_tq246_status_body>(TQ246_CMD_GET_STATUS, R),
    qvxs_row_records<nullptr, marshal_tq246_log_records, kLogPrepare, kLogRelease>(TQ246_CMD_GET_LOG, R),
    qvxs_row_bare(TQ246_CMD_CLEAR_MEMORY, W),
    qvxs_row_bare(TQ246_CMD_RESET_STATISTICS, W),
    qvxs_row_bare(TQ246_CMD_SET_DEFAULTS, W),
    qvxs_row_out<marshal_tq246_log_settings>(TQ246_CMD_GET_LOG_SETTINGS, R),
    qvxs_row_in<marshal_tq246_log_settings>(TQ246_CMD_SET_LOG_SETTINGS, W),
    qvxs_row_in<marshal_tq246_service_settings>(TQ246_CMD_SET_SERVICE, S),
    qvxs_row_out<marshal_s16>(TQ246_CMD_GET_CLOCK_CORRECTION, R),
    qvxs_row_out<marshal_tq246_panel_calibration>(TQ246_CMD_GET_CALIBRATION, R),
    qvxs_row_in<marshal_tq246_panel_calibration>(TQ246_CMD_SET_CALIBRATION, S),
    qvxs_row_bare(TQ246_CMD_STORE_CHECKSUM, S),
    qvxs_row_out<marshal_tq246_settings>(TQ246_CMD_GET_SETTINGS, R),
    qvxs_row_in<marshal_tq246_settings>(TQ246_CMD_SET_SETTINGS, W),
    qvxs_row_out<marshal_tq246_bluetooth>(TQ246_CMD_GET_BLUETOOTH, R),
    qvxs_row_in<marshal_tq246_bluetooth>(TQ246_CMD_SET_BLUETOOTH, W),
    qvxs_row_bare(TQ246_CMD_MEMORY_TEST, S),
    qvxs_row_in<marshal_tq246_probe_settings>(TQ246_CMD_SET_PROBE1, S),
    qvxs_row_out<marshal_tq246_probe_calibration>(TQ246_CMD_GET_PROBE1_CALIBRATION, R),
    qvxs_row_in<marshal_tq246_probe_calibration>(TQ246_CMD_SET_PROBE1_CALIBRATION, S),
    qvxs_row_bare(TQ246_CMD_STORE_PROBE1_CHECKSUM, S),
    qvxs_row_in<marshal_tq246_probe_settings>(TQ246_CMD_SET_PROBE2, S),
    qvxs_row_out<marshal_tq246_probe_calibration>(TQ246_CMD_GET_PROBE2_CALIBRATION, R),
    qvxs_row_in<marshal_tq246_probe_calibration>(TQ246_CMD_SET_PROBE2_CALIBRATION, S),
    qvxs_row_bare(TQ246_CMD_STORE_PROBE2_CHECKSUM, S),
    qvxs_row_out<marshal_tq246_display>(TQ246_CMD_GET_DISPLAY, R),
    qvxs_row_in<marshal_tq246_display>(TQ246_CMD_SET_DISPLAY, W),
    qvxs_row_out<marshal_tq246_service_bluetooth>(TQ246_CMD_GET_SERVICE_BLUETOOTH, R),
    qvxs_row_served(12, W),
};

const uint32_t kTq246IdentityCodes[] = {13, 16, 17, 24, 26, 27, 28, 30, 31};

struct Tq246Model : ascii_model_base {
    using comm_t = tq246_comm_t;
    using version_t = tq246_version_t;
    using body_t = tq246_status_body_t;
    using status_t = tq246_status_t;
    static constexpr const char *kType = "TQ246";
    static constexpr auto open = tq246_comm_open;
    static constexpr auto close = tq246_comm_close;
    static constexpr auto setup = tq246_comm_line_setup;
    static constexpr auto call = tq246_comm_call;
    static constexpr auto marshal_status = marshal_tq246_status;
    static constexpr auto marshal_panel = marshal_tq246_panel_mode;
    static constexpr uint32_t kVersionCmd = TQ246_CMD_GET_VERSION;
    static constexpr uint32_t kStatusCmd = TQ246_CMD_GET_STATUS;
    static constexpr uint32_t kClearCachesCmd = TQ246_CMD_CLEAR_CACHES;
    static constexpr uint32_t kPanelCode = 12;
    static constexpr bool kVersionExpires = true;
    static constexpr bool kHasBusy = true;
    static bool low_voltage(const body_t &b) { return b.flags[TQ246_FLAG_LOW_VOLTAGE] != 0; }
    static bool busy(const body_t &b) { return b.flags[TQ246_FLAG_BLUETOOTH_BUSY] != 0; }
    static constexpr auto &kRequests = kTq246Requests;
    static constexpr auto &kIdentityCodes = kTq246IdentityCodes;
};

}  // namespace

int tq246_model_driver(qvxs_device_t *device, uint32_t function, void *args) {
    return ascii_model_driver<Tq246Model>(device, function, args);
}
