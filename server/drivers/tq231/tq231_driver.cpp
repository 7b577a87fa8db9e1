// Server-side driver of the TQ231: what the meter adds to the ASCII
// family's driver (its records, request and rights tables).
#include "server/drivers/tq231/tq231_driver.h"

#include <iterator>

#include "server/drivers/ascii/ascii_driver.h"
#include "server/drivers/tq231/tq231_comm.h"

namespace {

template <typename T, int (*F)(bbuf_t *, marshal_mode_t, T *)>
int wrap(bbuf_t *s, marshal_mode_t m, void *r) {
    return F(s, m, static_cast<T *>(r));
}

constexpr auto kClock = wrap<tq231_clock_t, marshal_tq231_clock>;
constexpr auto kAlarms = wrap<tq231_alarms_t, marshal_tq231_alarms>;
constexpr auto kLogSettings = wrap<tq231_log_settings_t, marshal_tq231_log_settings>;
constexpr auto kPanelCalibration = wrap<tq231_panel_calibration_t, marshal_tq231_panel_calibration>;
constexpr auto kProbeCalibration = wrap<tq231_probe_calibration_t, marshal_tq231_probe_calibration>;
constexpr auto kPsychro = wrap<tq231_psychro_t, marshal_tq231_psychro>;
constexpr auto kSettings = wrap<tq231_settings_t, marshal_tq231_settings>;
constexpr auto kByte = wrap<uint8_t, marshal_tq231_byte>;

// Request code = command id. Request 1 asks with the accept flag clear: a
// zeroed byte, not read. 6, 7 and 27 are the poll's own commands; 13 is
// the panel mode, served by the driver.
const ascii_request_row_t kTq231Requests[] = {
    {1, TQ231_CMD_GET_VERSION, nullptr, 1, wrap<tq231_version_t, marshal_tq231_status_head>,
     sizeof(tq231_version_t), nullptr, nullptr},
    {2, TQ231_CMD_SET_TIME, kClock, sizeof(tq231_clock_t), nullptr, 0, nullptr, nullptr},
    {3, TQ231_CMD_GET_ALARMS, nullptr, 0, kAlarms, sizeof(tq231_alarms_t), nullptr, nullptr},
    {4, TQ231_CMD_SET_ALARMS, kAlarms, sizeof(tq231_alarms_t), nullptr, 0, nullptr, nullptr},
    {5, TQ231_CMD_GET_STATUS, nullptr, 0, wrap<tq231_status_body_t, marshal_tq231_status_body>,
     sizeof(tq231_status_body_t), nullptr, nullptr},
    {8, TQ231_CMD_GET_LOG, nullptr, 0, wrap<tq231_log_t, marshal_tq231_log_records>,
     sizeof(tq231_log_t), nullptr, nullptr},
    {9, TQ231_CMD_CLEAR_MEMORY, nullptr, 0, nullptr, 0, nullptr, nullptr},
    {10, TQ231_CMD_RESET_STATISTICS, nullptr, 0, nullptr, 0, nullptr, nullptr},
    {11, TQ231_CMD_GET_LOG_SETTINGS, nullptr, 0, kLogSettings, sizeof(tq231_log_settings_t),
     nullptr, nullptr},
    {12, TQ231_CMD_SET_LOG_SETTINGS, kLogSettings, sizeof(tq231_log_settings_t), nullptr, 0,
     nullptr, nullptr},
    {14, TQ231_CMD_SET_SERVICE, wrap<tq231_service_settings_t, marshal_tq231_service_settings>,
     sizeof(tq231_service_settings_t), nullptr, 0, nullptr, nullptr},
    {15, TQ231_CMD_GET_CLOCK_CORRECTION, nullptr, 0, wrap<int16_t, marshal_s16>, sizeof(int16_t),
     nullptr, nullptr},
    {16, TQ231_CMD_GET_CALIBRATION, nullptr, 0, kPanelCalibration, sizeof(tq231_panel_calibration_t),
     nullptr, nullptr},
    {17, TQ231_CMD_SET_CALIBRATION, kPanelCalibration, sizeof(tq231_panel_calibration_t), nullptr,
     0, nullptr, nullptr},
    {18, TQ231_CMD_SET_PROBE_CALIBRATION, kProbeCalibration, sizeof(tq231_probe_calibration_t),
     nullptr, 0, nullptr, nullptr},
    {19, TQ231_CMD_STORE_CHECKSUM, nullptr, 0, nullptr, 0, nullptr, nullptr},
    {20, TQ231_CMD_STORE_PROBE_CHECKSUM, nullptr, 0, nullptr, 0, nullptr, nullptr},
    {21, TQ231_CMD_GET_PROBE_CALIBRATION, nullptr, 0, kProbeCalibration,
     sizeof(tq231_probe_calibration_t), nullptr, nullptr},
    {22, TQ231_CMD_SET_PROBE, wrap<tq231_probe_settings_t, marshal_tq231_probe_settings>,
     sizeof(tq231_probe_settings_t), nullptr, 0, nullptr, nullptr},
    {23, TQ231_CMD_GET_PSYCHRO, nullptr, 0, kPsychro, sizeof(tq231_psychro_t), nullptr, nullptr},
    {24, TQ231_CMD_SET_PSYCHRO, kPsychro, sizeof(tq231_psychro_t), nullptr, 0, nullptr, nullptr},
    {25, TQ231_CMD_GET_SETTINGS, nullptr, 0, kSettings, sizeof(tq231_settings_t), nullptr, nullptr},
    {26, TQ231_CMD_SET_SETTINGS, kSettings, sizeof(tq231_settings_t), nullptr, 0, nullptr, nullptr},
    {28, TQ231_CMD_MEMORY_TEST, nullptr, 0, nullptr, 0, nullptr, nullptr},
    {29, TQ231_CMD_SET_RESOLUTION, wrap<uint8_t, marshal_tq231_setting_flag>, sizeof(uint8_t),
     nullptr, 0, nullptr, nullptr},
    {30, TQ231_CMD_SET_DAYLIGHT, kByte, sizeof(uint8_t), nullptr, 0, nullptr, nullptr},
};

// Service settings, calibration and the memory test are service work.
const qvxs_request_right_t kTq231Rights[] = {
    {1, QVXS_RIGHT_READ},     // version
    {2, QVXS_RIGHT_WRITE},    // clock
    {3, QVXS_RIGHT_READ},     // alarms
    {4, QVXS_RIGHT_WRITE},    // alarms
    {5, QVXS_RIGHT_READ},     // status
    {8, QVXS_RIGHT_READ},     // log
    {9, QVXS_RIGHT_WRITE},    // memory erase
    {10, QVXS_RIGHT_WRITE},   // statistics reset
    {11, QVXS_RIGHT_READ},    // log settings
    {12, QVXS_RIGHT_WRITE},   // log settings
    {13, QVXS_RIGHT_WRITE},   // panel mode
    {14, QVXS_RIGHT_SERVICE}, // service settings
    {15, QVXS_RIGHT_READ},    // clock correction
    {16, QVXS_RIGHT_READ},    // panel calibration
    {17, QVXS_RIGHT_SERVICE}, // panel calibration
    {18, QVXS_RIGHT_SERVICE}, // probe calibration
    {19, QVXS_RIGHT_SERVICE}, // panel calibration checksum
    {20, QVXS_RIGHT_SERVICE}, // probe calibration checksum
    {21, QVXS_RIGHT_READ},    // probe calibration
    {22, QVXS_RIGHT_SERVICE}, // probe service settings
    {23, QVXS_RIGHT_READ},    // psychrometer
    {24, QVXS_RIGHT_WRITE},   // psychrometer
    {25, QVXS_RIGHT_READ},    // power-off
    {26, QVXS_RIGHT_WRITE},   // power-off
    {28, QVXS_RIGHT_SERVICE}, // memory test
    {29, QVXS_RIGHT_WRITE},   // resolution
    {30, QVXS_RIGHT_WRITE},   // daylight digit
};

const uint32_t kTq231IdentityCodes[] = {14, 17, 18, 19, 20, 22};

struct Tq231Model {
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
    static constexpr uint32_t kVersionCmd = TQ231_CMD_GET_VERSION;
    static constexpr uint32_t kStatusCmd = TQ231_CMD_GET_STATUS;
    static constexpr uint32_t kClearCachesCmd = TQ231_CMD_CLEAR_CACHES;
    static constexpr uint32_t kPanelCode = 13;
    static constexpr uint32_t kDateCmd = TQ231_CMD_GET_DATE;
    static constexpr bool kVersionExpires = false;
    static constexpr uint32_t kOtherModelCmd = 0;
    static constexpr uint32_t kSerialCmd = TQ231_CMD_GET_SERIAL;
    static constexpr bool kSerialEveryPoll = false;
    static constexpr bool kHasBusy = false;
    static constexpr bool kPanelShownLater = false;
    static void store_identity(status_t &s, const version_t &v) { s.version = v; }
    static void store_date(status_t &s, const date_t &d) { s.date = d; }
    static int32_t serial_of(const serial_t &serial) { return serial; }
    static void put_serial(body_t &b, int32_t serial) { b.serial = static_cast<uint16_t>(serial); }
    static bool low_voltage(const body_t &b) { return b.flags[TQ231_FLAG_LOW_VOLTAGE] != 0; }
    static constexpr const ascii_request_row_t *kRequests = kTq231Requests;
    static constexpr size_t kRequestCount = std::size(kTq231Requests);
    static constexpr const qvxs_request_right_t *kRights = kTq231Rights;
    static constexpr size_t kRightCount = std::size(kTq231Rights);
    static constexpr const uint32_t *kIdentityCodes = kTq231IdentityCodes;
    static constexpr size_t kIdentityCodeCount = std::size(kTq231IdentityCodes);
};

}  // namespace

int tq231_model_driver(qvxs_device_t *device, uint32_t function, void *args) {
    return ascii_model_driver<Tq231Model>(device, function, args);
}
