// Server-side driver of the TQ241: what the meter adds to the ASCII
// family's driver (its records, request and rights tables).
#include "server/drivers/tq241/tq241_driver.h"

#include <iterator>

#include "server/drivers/ascii/ascii_driver.h"
#include "server/drivers/tq241/tq241_comm.h"

namespace {

template <typename T, int (*F)(bbuf_t *, marshal_mode_t, T *)>
int wrap(bbuf_t *s, marshal_mode_t m, void *r) {
    return F(s, m, static_cast<T *>(r));
}

constexpr auto kClock = wrap<tq241_clock_t, marshal_tq241_clock>;
constexpr auto kAlarms = wrap<tq241_alarms_t, marshal_tq241_alarms>;
constexpr auto kLogSettings = wrap<tq241_log_settings_t, marshal_tq241_log_settings>;
constexpr auto kCalibration = wrap<tq241_calibration_t, marshal_tq241_panel_calibration>;
constexpr auto kTurnOff = wrap<tq241_turn_off_t, marshal_tq241_turn_off>;
constexpr auto kResolution = wrap<uint8_t, marshal_tq241_resolution>;

// Request code = command id. Request 1 asks with the accept flag clear: a
// zeroed byte, not read. 6, 7 and 21 are the poll's own commands; 13 is
// the panel mode, served by the driver.
const ascii_request_row_t kTq241Requests[] = {
    {1, TQ241_CMD_GET_VERSION, nullptr, 1, wrap<tq241_version_t, marshal_tq241_status_head>,
     sizeof(tq241_version_t), nullptr, nullptr},
    {2, TQ241_CMD_SET_TIME, kClock, sizeof(tq241_clock_t), nullptr, 0, nullptr, nullptr},
    {3, TQ241_CMD_GET_ALARMS, nullptr, 0, kAlarms, sizeof(tq241_alarms_t), nullptr, nullptr},
    {4, TQ241_CMD_SET_ALARMS, kAlarms, sizeof(tq241_alarms_t), nullptr, 0, nullptr, nullptr},
    {5, TQ241_CMD_GET_STATUS, nullptr, 0, wrap<tq241_status_body_t, marshal_tq241_status_body>,
     sizeof(tq241_status_body_t), nullptr, nullptr},
    // The seven lists of the log take 0x1C0000 bytes.
    {8, TQ241_CMD_GET_LOG, nullptr, 0, wrap<tq241_log_t, marshal_tq241_log_records>,
     sizeof(tq241_log_t), nullptr, nullptr},
    {9, TQ241_CMD_CLEAR_MEMORY, nullptr, 0, nullptr, 0, nullptr, nullptr},
    {10, TQ241_CMD_RESET_STATISTICS, nullptr, 0, nullptr, 0, nullptr, nullptr},
    {11, TQ241_CMD_GET_LOG_SETTINGS, nullptr, 0, kLogSettings, sizeof(tq241_log_settings_t),
     nullptr, nullptr},
    {12, TQ241_CMD_SET_LOG_SETTINGS, kLogSettings, sizeof(tq241_log_settings_t), nullptr, 0,
     nullptr, nullptr},
    {14, TQ241_CMD_SET_SERVICE, wrap<tq241_service_settings_t, marshal_tq241_service_settings>,
     sizeof(tq241_service_settings_t), nullptr, 0, nullptr, nullptr},
    {15, TQ241_CMD_GET_CLOCK_CORRECTION, nullptr, 0, wrap<int16_t, marshal_s16>, sizeof(int16_t),
     nullptr, nullptr},
    {16, TQ241_CMD_GET_CALIBRATION, nullptr, 0, kCalibration, sizeof(tq241_calibration_t), nullptr,
     nullptr},
    {17, TQ241_CMD_SET_CALIBRATION, kCalibration, sizeof(tq241_calibration_t), nullptr, 0, nullptr,
     nullptr},
    {18, TQ241_CMD_STORE_CHECKSUM, nullptr, 0, nullptr, 0, nullptr, nullptr},
    {19, TQ241_CMD_GET_TURN_OFF, nullptr, 0, kTurnOff, sizeof(tq241_turn_off_t), nullptr, nullptr},
    {20, TQ241_CMD_SET_TURN_OFF, kTurnOff, sizeof(tq241_turn_off_t), nullptr, 0, nullptr, nullptr},
    {22, TQ241_CMD_GET_RESOLUTION, nullptr, 0, kResolution, sizeof(uint8_t), nullptr, nullptr},
    {23, TQ241_CMD_SET_RESOLUTION, kResolution, sizeof(uint8_t), nullptr, 0, nullptr, nullptr},
    {24, TQ241_CMD_MEMORY_TEST, nullptr, 0, nullptr, 0, nullptr, nullptr},
};

// Service settings, calibration and the memory test are service work.
const qvxs_request_right_t kTq241Rights[] = {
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
    {18, QVXS_RIGHT_SERVICE}, // calibration checksum
    {19, QVXS_RIGHT_READ},    // power-off
    {20, QVXS_RIGHT_WRITE},   // power-off
    {22, QVXS_RIGHT_READ},    // resolution
    {23, QVXS_RIGHT_WRITE},   // resolution
    {24, QVXS_RIGHT_SERVICE}, // memory test
};

const uint32_t kTq241IdentityCodes[] = {14, 17, 18};

struct Tq241Model {
    using comm_t = tq241_comm_t;
    using version_t = tq241_version_t;
    using body_t = tq241_status_body_t;
    using status_t = tq241_status_t;
    using date_t = tq241_date_t;
    using serial_t = uint16_t;
    static constexpr const char *kType = "TQ241";
    static constexpr auto open = tq241_comm_open;
    static constexpr auto close = tq241_comm_close;
    static constexpr auto setup = tq241_comm_line_setup;
    static constexpr auto call = tq241_comm_call;
    static constexpr auto marshal_status = marshal_tq241_status;
    static constexpr auto marshal_panel = marshal_tq241_panel_mode;
    static constexpr uint32_t kVersionCmd = TQ241_CMD_GET_VERSION;
    static constexpr uint32_t kStatusCmd = TQ241_CMD_GET_STATUS;
    static constexpr uint32_t kClearCachesCmd = TQ241_CMD_CLEAR_CACHES;
    static constexpr uint32_t kPanelCode = 13;
    static constexpr uint32_t kDateCmd = TQ241_CMD_GET_DATE;
    static constexpr bool kVersionExpires = false;
    static constexpr uint32_t kOtherModelCmd = 0;
    static constexpr uint32_t kSerialCmd = TQ241_CMD_GET_SERIAL;
    static constexpr bool kSerialEveryPoll = false;
    static constexpr bool kHasBusy = false;
    static constexpr bool kPanelShownLater = false;
    static void store_identity(status_t &s, const version_t &v) { s.version = v; }
    static void store_date(status_t &s, const date_t &d) { s.date = d; }
    static int32_t serial_of(const serial_t &serial) { return serial; }
    static void put_serial(body_t &b, int32_t serial) { b.serial = static_cast<uint16_t>(serial); }
    static bool low_voltage(const body_t &b) { return b.flags[TQ241_LOW_VOLTAGE] != 0; }
    static constexpr const ascii_request_row_t *kRequests = kTq241Requests;
    static constexpr size_t kRequestCount = std::size(kTq241Requests);
    static constexpr const qvxs_request_right_t *kRights = kTq241Rights;
    static constexpr size_t kRightCount = std::size(kTq241Rights);
    static constexpr const uint32_t *kIdentityCodes = kTq241IdentityCodes;
    static constexpr size_t kIdentityCodeCount = std::size(kTq241IdentityCodes);
};

}  // namespace

int tq241_model_driver(qvxs_device_t *device, uint32_t function, void *args) {
    return ascii_model_driver<Tq241Model>(device, function, args);
}
