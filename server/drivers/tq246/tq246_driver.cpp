// Server-side driver of the TQ246: what the meter adds to the ASCII
// family's driver (its records, request and rights tables, the version
// that expires, the Bluetooth module that may keep it busy).
#include "server/drivers/tq246/tq246_driver.h"

#include <iterator>

#include "common/list.h"
#include "server/drivers/ascii/ascii_driver.h"
#include "server/drivers/tq246/tq246_comm.h"

namespace {

template <typename T, int (*F)(bbuf_t *, marshal_mode_t, T *)>
int wrap(bbuf_t *s, marshal_mode_t m, void *r) {
    return F(s, m, static_cast<T *>(r));
}

constexpr auto kClock = wrap<tq246_clock_t, marshal_tq246_clock>;
constexpr auto kAlarms = wrap<tq246_alarms_t, marshal_tq246_alarms>;
constexpr auto kLogSettings = wrap<tq246_log_settings_t, marshal_tq246_log_settings>;
constexpr auto kPanelCalibration = wrap<tq246_panel_calibration_t, marshal_tq246_panel_calibration>;
constexpr auto kProbeCalibration = wrap<tq246_probe_calibration_t, marshal_tq246_probe_calibration>;
constexpr auto kProbe = wrap<tq246_probe_settings_t, marshal_tq246_probe_settings>;
constexpr auto kSettings = wrap<tq246_settings_t, marshal_tq246_settings>;
constexpr auto kBluetooth = wrap<tq246_bluetooth_t, marshal_tq246_bluetooth>;
constexpr auto kDisplay = wrap<tq246_display_t, marshal_tq246_display>;

// The log answer's lists: owning lists of 8-byte entries, empty.
int log_prepare(void *answer) {
    auto *log = static_cast<tq246_log_t *>(answer);
    int rc = list_init(&log->events, 1);
    for (list_t &l : log->channels)
        if (rc == 0) rc = list_init(&l, 1);
    return rc;
}

void log_release(void *answer) {
    auto *log = static_cast<tq246_log_t *>(answer);
    list_dispose(&log->events);
    for (list_t &l : log->channels) list_dispose(&l);
}

// Request code = command id. Request 1 asks with the accept flag clear: a
// zeroed byte, not read. 12 is the panel mode, served by the driver; 18
// is the poll's own.
const ascii_request_row_t kTq246Requests[] = {
    {1, TQ246_CMD_GET_VERSION, nullptr, 1, wrap<tq246_version_t, marshal_tq246_status_head>,
     sizeof(tq246_version_t), nullptr, nullptr},
    {2, TQ246_CMD_SET_TIME, kClock, sizeof(tq246_clock_t), nullptr, 0, nullptr, nullptr},
    {3, TQ246_CMD_GET_ALARMS, nullptr, 0, kAlarms, sizeof(tq246_alarms_t), nullptr, nullptr},
    {4, TQ246_CMD_SET_ALARMS, kAlarms, sizeof(tq246_alarms_t), nullptr, 0, nullptr, nullptr},
    {5, TQ246_CMD_GET_STATUS, nullptr, 0, wrap<tq246_status_body_t, marshal_tq246_status_body>,
     sizeof(tq246_status_body_t), nullptr, nullptr},
    {6, TQ246_CMD_GET_LOG, nullptr, 0, wrap<tq246_log_t, marshal_tq246_log_records>,
     sizeof(tq246_log_t), log_prepare, log_release},
    {7, TQ246_CMD_CLEAR_MEMORY, nullptr, 0, nullptr, 0, nullptr, nullptr},
    {8, TQ246_CMD_RESET_STATISTICS, nullptr, 0, nullptr, 0, nullptr, nullptr},
    {9, TQ246_CMD_SET_DEFAULTS, nullptr, 0, nullptr, 0, nullptr, nullptr},
    {10, TQ246_CMD_GET_LOG_SETTINGS, nullptr, 0, kLogSettings, sizeof(tq246_log_settings_t),
     nullptr, nullptr},
    {11, TQ246_CMD_SET_LOG_SETTINGS, kLogSettings, sizeof(tq246_log_settings_t), nullptr, 0,
     nullptr, nullptr},
    {13, TQ246_CMD_SET_SERVICE, wrap<tq246_service_settings_t, marshal_tq246_service_settings>,
     sizeof(tq246_service_settings_t), nullptr, 0, nullptr, nullptr},
    {14, TQ246_CMD_GET_CLOCK_CORRECTION, nullptr, 0, wrap<int16_t, marshal_s16>, sizeof(int16_t),
     nullptr, nullptr},
    {15, TQ246_CMD_GET_CALIBRATION, nullptr, 0, kPanelCalibration,
     sizeof(tq246_panel_calibration_t), nullptr, nullptr},
    {16, TQ246_CMD_SET_CALIBRATION, kPanelCalibration, sizeof(tq246_panel_calibration_t), nullptr,
     0, nullptr, nullptr},
    {17, TQ246_CMD_STORE_CHECKSUM, nullptr, 0, nullptr, 0, nullptr, nullptr},
    {19, TQ246_CMD_GET_SETTINGS, nullptr, 0, kSettings, sizeof(tq246_settings_t), nullptr, nullptr},
    {20, TQ246_CMD_SET_SETTINGS, kSettings, sizeof(tq246_settings_t), nullptr, 0, nullptr, nullptr},
    {21, TQ246_CMD_GET_BLUETOOTH, nullptr, 0, kBluetooth, sizeof(tq246_bluetooth_t), nullptr,
     nullptr},
    {22, TQ246_CMD_SET_BLUETOOTH, kBluetooth, sizeof(tq246_bluetooth_t), nullptr, 0, nullptr,
     nullptr},
    {23, TQ246_CMD_MEMORY_TEST, nullptr, 0, nullptr, 0, nullptr, nullptr},
    {24, TQ246_CMD_SET_PROBE1, kProbe, sizeof(tq246_probe_settings_t), nullptr, 0, nullptr,
     nullptr},
    {25, TQ246_CMD_GET_PROBE1_CALIBRATION, nullptr, 0, kProbeCalibration,
     sizeof(tq246_probe_calibration_t), nullptr, nullptr},
    {26, TQ246_CMD_SET_PROBE1_CALIBRATION, kProbeCalibration, sizeof(tq246_probe_calibration_t),
     nullptr, 0, nullptr, nullptr},
    {27, TQ246_CMD_STORE_PROBE1_CHECKSUM, nullptr, 0, nullptr, 0, nullptr, nullptr},
    {28, TQ246_CMD_SET_PROBE2, kProbe, sizeof(tq246_probe_settings_t), nullptr, 0, nullptr,
     nullptr},
    {29, TQ246_CMD_GET_PROBE2_CALIBRATION, nullptr, 0, kProbeCalibration,
     sizeof(tq246_probe_calibration_t), nullptr, nullptr},
    {30, TQ246_CMD_SET_PROBE2_CALIBRATION, kProbeCalibration, sizeof(tq246_probe_calibration_t),
     nullptr, 0, nullptr, nullptr},
    {31, TQ246_CMD_STORE_PROBE2_CHECKSUM, nullptr, 0, nullptr, 0, nullptr, nullptr},
    {32, TQ246_CMD_GET_DISPLAY, nullptr, 0, kDisplay, sizeof(tq246_display_t), nullptr, nullptr},
    {33, TQ246_CMD_SET_DISPLAY, kDisplay, sizeof(tq246_display_t), nullptr, 0, nullptr, nullptr},
    {34, TQ246_CMD_GET_SERVICE_BLUETOOTH, nullptr, 0,
     wrap<tq246_service_bluetooth_t, marshal_tq246_service_bluetooth>,
     sizeof(tq246_service_bluetooth_t), nullptr, nullptr},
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

struct Tq246Model {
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
    static constexpr uint32_t kDateCmd = 0;
    static constexpr bool kVersionExpires = true;
    static constexpr uint32_t kOtherModelCmd = 0;
    static constexpr uint32_t kSerialCmd = 0;
    static constexpr bool kHasBusy = true;
    static constexpr bool kPanelShownLater = false;
    static void store_identity(status_t &s, const version_t &v) { s.version = v; }
    static int32_t serial_of_version(const version_t &v) { return v.serial; }
    static bool low_voltage(const body_t &b) { return b.flags[TQ246_FLAG_LOW_VOLTAGE] != 0; }
    static bool busy(const body_t &b) { return b.flags[TQ246_FLAG_BLUETOOTH_BUSY] != 0; }
    static constexpr const ascii_request_row_t *kRequests = kTq246Requests;
    static constexpr size_t kRequestCount = std::size(kTq246Requests);
    static constexpr const qvxs_request_right_t *kRights = kTq246Rights;
    static constexpr size_t kRightCount = std::size(kTq246Rights);
    static constexpr const uint32_t *kIdentityCodes = kTq246IdentityCodes;
    static constexpr size_t kIdentityCodeCount = std::size(kTq246IdentityCodes);
};

}  // namespace

int tq246_model_driver(qvxs_device_t *device, uint32_t function, void *args) {
    return ascii_model_driver<Tq246Model>(device, function, args);
}
