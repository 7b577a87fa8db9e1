// Server-side driver of the TQ231: what the meter adds to the ASCII
// family's driver (its records, request and rights tables).
#include "server/drivers/tq231/tq231_driver.h"

#include "server/drivers/ascii/ascii_driver.h"
#include "server/drivers/tq231/tq231_comm.h"

namespace {

// Request code = command id. 6, 7 and 27 are the poll's own commands; 13
// is the panel mode, served by the driver.
const ascii_request_row_t kTq231Requests[] = {
    ascii_row_version<marshal_tq231_status_head>(TQ231_CMD_GET_VERSION),
    ascii_row_in<marshal_tq231_clock>(TQ231_CMD_SET_TIME),
    ascii_row_out<marshal_tq231_alarms>(TQ231_CMD_GET_ALARMS),
    ascii_row_in<marshal_tq231_alarms>(TQ231_CMD_SET_ALARMS),
    ascii_row_out<marshal_tq231_status_body>(TQ231_CMD_GET_STATUS),
    ascii_row_out<marshal_tq231_log_records>(TQ231_CMD_GET_LOG),
    ascii_row_bare(TQ231_CMD_CLEAR_MEMORY),
    ascii_row_bare(TQ231_CMD_RESET_STATISTICS),
    ascii_row_out<marshal_tq231_log_settings>(TQ231_CMD_GET_LOG_SETTINGS),
    ascii_row_in<marshal_tq231_log_settings>(TQ231_CMD_SET_LOG_SETTINGS),
    ascii_row_in<marshal_tq231_service_settings>(TQ231_CMD_SET_SERVICE),
    ascii_row_out<marshal_s16>(TQ231_CMD_GET_CLOCK_CORRECTION),
    ascii_row_out<marshal_tq231_panel_calibration>(TQ231_CMD_GET_CALIBRATION),
    ascii_row_in<marshal_tq231_panel_calibration>(TQ231_CMD_SET_CALIBRATION),
    ascii_row_in<marshal_tq231_probe_calibration>(TQ231_CMD_SET_PROBE_CALIBRATION),
    ascii_row_bare(TQ231_CMD_STORE_CHECKSUM),
    ascii_row_bare(TQ231_CMD_STORE_PROBE_CHECKSUM),
    ascii_row_out<marshal_tq231_probe_calibration>(TQ231_CMD_GET_PROBE_CALIBRATION),
    ascii_row_in<marshal_tq231_probe_settings>(TQ231_CMD_SET_PROBE),
    ascii_row_out<marshal_tq231_psychro>(TQ231_CMD_GET_PSYCHRO),
    ascii_row_in<marshal_tq231_psychro>(TQ231_CMD_SET_PSYCHRO),
    ascii_row_out<marshal_tq231_settings>(TQ231_CMD_GET_SETTINGS),
    ascii_row_in<marshal_tq231_settings>(TQ231_CMD_SET_SETTINGS),
    ascii_row_bare(TQ231_CMD_MEMORY_TEST),
    ascii_row_in<marshal_tq231_setting_flag>(TQ231_CMD_SET_RESOLUTION),
    ascii_row_in<marshal_tq231_byte>(TQ231_CMD_SET_DAYLIGHT),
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

struct Tq231Model : ascii_model_base {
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
    static constexpr uint32_t kSerialCmd = TQ231_CMD_GET_SERIAL;
    static bool low_voltage(const body_t &b) { return b.flags[TQ231_FLAG_LOW_VOLTAGE] != 0; }
    static constexpr auto &kRequests = kTq231Requests;
    static constexpr auto &kRights = kTq231Rights;
    static constexpr auto &kIdentityCodes = kTq231IdentityCodes;
};

}  // namespace

int tq231_model_driver(qvxs_device_t *device, uint32_t function, void *args) {
    return ascii_model_driver<Tq231Model>(device, function, args);
}
