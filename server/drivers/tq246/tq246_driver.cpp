// Server-side driver of the TQ246: what the meter adds to the ASCII
// family's driver (its records, request and rights tables, the version
// that expires, the Bluetooth module that may keep it busy).
#include "server/drivers/tq246/tq246_driver.h"

#include "server/drivers/ascii/ascii_driver.h"
#include "server/drivers/tq246/tq246_comm.h"

namespace {

// The log answer's lists: owning lists of 8-byte entries, empty.
constexpr auto kLogPrepare = ascii_lists_prepare<tq246_log_t, &tq246_log_t::events>;
constexpr auto kLogRelease = ascii_lists_release<tq246_log_t, &tq246_log_t::events>;

// Request code = command id. 12 is the panel mode, served by the driver;
// 18 is the poll's own.
const ascii_request_row_t kTq246Requests[] = {
    ascii_row_version<marshal_tq246_status_head>(TQ246_CMD_GET_VERSION),
    ascii_row_in<marshal_tq246_clock>(TQ246_CMD_SET_TIME),
    ascii_row_out<marshal_tq246_alarms>(TQ246_CMD_GET_ALARMS),
    ascii_row_in<marshal_tq246_alarms>(TQ246_CMD_SET_ALARMS),
    ascii_row_out<marshal_tq246_status_body>(TQ246_CMD_GET_STATUS),
    ascii_row_owning<marshal_tq246_log_records, kLogPrepare, kLogRelease>(TQ246_CMD_GET_LOG),
    ascii_row_bare(TQ246_CMD_CLEAR_MEMORY),
    ascii_row_bare(TQ246_CMD_RESET_STATISTICS),
    ascii_row_bare(TQ246_CMD_SET_DEFAULTS),
    ascii_row_out<marshal_tq246_log_settings>(TQ246_CMD_GET_LOG_SETTINGS),
    ascii_row_in<marshal_tq246_log_settings>(TQ246_CMD_SET_LOG_SETTINGS),
    ascii_row_in<marshal_tq246_service_settings>(TQ246_CMD_SET_SERVICE),
    ascii_row_out<marshal_s16>(TQ246_CMD_GET_CLOCK_CORRECTION),
    ascii_row_out<marshal_tq246_panel_calibration>(TQ246_CMD_GET_CALIBRATION),
    ascii_row_in<marshal_tq246_panel_calibration>(TQ246_CMD_SET_CALIBRATION),
    ascii_row_bare(TQ246_CMD_STORE_CHECKSUM),
    ascii_row_out<marshal_tq246_settings>(TQ246_CMD_GET_SETTINGS),
    ascii_row_in<marshal_tq246_settings>(TQ246_CMD_SET_SETTINGS),
    ascii_row_out<marshal_tq246_bluetooth>(TQ246_CMD_GET_BLUETOOTH),
    ascii_row_in<marshal_tq246_bluetooth>(TQ246_CMD_SET_BLUETOOTH),
    ascii_row_bare(TQ246_CMD_MEMORY_TEST),
    ascii_row_in<marshal_tq246_probe_settings>(TQ246_CMD_SET_PROBE1),
    ascii_row_out<marshal_tq246_probe_calibration>(TQ246_CMD_GET_PROBE1_CALIBRATION),
    ascii_row_in<marshal_tq246_probe_calibration>(TQ246_CMD_SET_PROBE1_CALIBRATION),
    ascii_row_bare(TQ246_CMD_STORE_PROBE1_CHECKSUM),
    ascii_row_in<marshal_tq246_probe_settings>(TQ246_CMD_SET_PROBE2),
    ascii_row_out<marshal_tq246_probe_calibration>(TQ246_CMD_GET_PROBE2_CALIBRATION),
    ascii_row_in<marshal_tq246_probe_calibration>(TQ246_CMD_SET_PROBE2_CALIBRATION),
    ascii_row_bare(TQ246_CMD_STORE_PROBE2_CHECKSUM),
    ascii_row_out<marshal_tq246_display>(TQ246_CMD_GET_DISPLAY),
    ascii_row_in<marshal_tq246_display>(TQ246_CMD_SET_DISPLAY),
    ascii_row_out<marshal_tq246_service_bluetooth>(TQ246_CMD_GET_SERVICE_BLUETOOTH),
};

// Service settings, calibration, the probes' service settings and the
// memory test are service work.
const qvxs_request_right_t kTq246Rights[] = {
    {1, QVXS_RIGHT_READ},     // version
    {2, QVXS_RIGHT_WRITE},    // clock
    {3, QVXS_RIGHT_READ},     // alarms
    {4, QVXS_RIGHT_WRITE},    // alarms
    {5, QVXS_RIGHT_READ},     // status
    {6, QVXS_RIGHT_READ},     // log
    {7, QVXS_RIGHT_WRITE},    // memory erase
    {8, QVXS_RIGHT_WRITE},    // statistics reset
    {9, QVXS_RIGHT_WRITE},    // default settings
    {10, QVXS_RIGHT_READ},    // log settings
    {11, QVXS_RIGHT_WRITE},   // log settings
    {12, QVXS_RIGHT_WRITE},   // panel mode
    {13, QVXS_RIGHT_SERVICE}, // panel service settings
    {14, QVXS_RIGHT_READ},    // clock correction
    {15, QVXS_RIGHT_READ},    // panel calibration
    {16, QVXS_RIGHT_SERVICE}, // panel calibration
    {17, QVXS_RIGHT_SERVICE}, // panel checksum
    {19, QVXS_RIGHT_READ},    // user settings
    {20, QVXS_RIGHT_WRITE},   // user settings
    {21, QVXS_RIGHT_READ},    // Bluetooth
    {22, QVXS_RIGHT_WRITE},   // Bluetooth
    {23, QVXS_RIGHT_SERVICE}, // memory test
    {24, QVXS_RIGHT_SERVICE}, // probe 1 settings
    {25, QVXS_RIGHT_READ},    // probe 1 calibration
    {26, QVXS_RIGHT_SERVICE}, // probe 1 calibration
    {27, QVXS_RIGHT_SERVICE}, // probe 1 checksum
    {28, QVXS_RIGHT_SERVICE}, // probe 2 settings
    {29, QVXS_RIGHT_READ},    // probe 2 calibration
    {30, QVXS_RIGHT_SERVICE}, // probe 2 calibration
    {31, QVXS_RIGHT_SERVICE}, // probe 2 checksum
    {32, QVXS_RIGHT_READ},    // display
    {33, QVXS_RIGHT_WRITE},   // display
    {34, QVXS_RIGHT_READ},    // Bluetooth service data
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
    static constexpr auto &kRights = kTq246Rights;
    static constexpr auto &kIdentityCodes = kTq246IdentityCodes;
};

}  // namespace

int tq246_model_driver(qvxs_device_t *device, uint32_t function, void *args) {
    return ascii_model_driver<Tq246Model>(device, function, args);
}
