// Server-side driver of the TQ241: what the meter adds to the ASCII
// family's driver (its records, request and rights tables).
#include "server/drivers/tq241/tq241_driver.h"

#include "server/drivers/ascii/ascii_driver.h"
#include "server/drivers/tq241/tq241_comm.h"

namespace {

using namespace qvxs_rights;

// Request code = command id. 6, 7 and 21 are the poll's own commands; 13
// is the panel mode, served by the driver.
const qvxs_request_row_t kTq241Requests[] = {
    qvxs_row_version<marshal_tq241_status_head>(R, TQ241_CMD_GET_VERSION),
    qvxs_row_in<marshal_tq241_clock>(TQ241_CMD_SET_TIME, W),
    qvxs_row_out<marshal_tq241_alarms>(TQ241_CMD_GET_ALARMS, R),
    qvxs_row_in<marshal_tq241_alarms>(TQ241_CMD_SET_ALARMS, W),
    qvxs_row_out<marshal_tq241_status_body>(TQ241_CMD_GET_STATUS, R),
    // The seven lists of the log take 0x1C0000 bytes.
    qvxs_row_out<marshal_tq241_log_records>(TQ241_CMD_GET_LOG, R),
    qvxs_row_bare(TQ241_CMD_CLEAR_MEMORY, W),
    qvxs_row_bare(TQ241_CMD_RESET_STATISTICS, W),
    qvxs_row_out<marshal_tq241_log_settings>(TQ241_CMD_GET_LOG_SETTINGS, R),
    qvxs_row_in<marshal_tq241_log_settings>(TQ241_CMD_SET_LOG_SETTINGS, W),
    qvxs_row_in<marshal_tq241_service_settings>(TQ241_CMD_SET_SERVICE, S),
    qvxs_row_out<marshal_s16>(TQ241_CMD_GET_CLOCK_CORRECTION, R),
    qvxs_row_out<marshal_tq241_panel_calibration>(TQ241_CMD_GET_CALIBRATION, R),
    qvxs_row_in<marshal_tq241_panel_calibration>(TQ241_CMD_SET_CALIBRATION, S),
    qvxs_row_bare(TQ241_CMD_STORE_CHECKSUM, S),
    qvxs_row_out<marshal_tq241_turn_off>(TQ241_CMD_GET_TURN_OFF, R),
    qvxs_row_in<marshal_tq241_turn_off>(TQ241_CMD_SET_TURN_OFF, W),
    qvxs_row_out<marshal_tq241_resolution>(TQ241_CMD_GET_RESOLUTION, R),
    qvxs_row_in<marshal_tq241_resolution>(TQ241_CMD_SET_RESOLUTION, W),
    qvxs_row_bare(TQ241_CMD_MEMORY_TEST, S),
    qvxs_row_served(ASCII_TEXT_PANEL_CODE, W),
};

// By the rule of the request table these are command ids too. The shared driver gets them through
// kIdentityCodes in the model below.
const uint32_t kTq241IdentityCodes[] = {14, 17, 18};

// A compile-time description with no state: ascii_model_driver is instantiated with it and finds
// the types, functions and tables by their names. Renaming a member therefore breaks the link to
// the shared driver.
struct Tq241Model : ascii_text_model_base {
    using comm_t = tq241_comm_t;
    using version_t = tq241_version_t;
    using body_t = tq241_status_body_t;
    using status_t = tq241_status_t;
    using date_t = tq241_date_t;
    using serial_t = uint16_t;
    static constexpr const char *kType = "TQ241";
    // The functions are bound as constants, so the choice of meter is made at compile time, not
    // looked up for each call.
    static constexpr auto open = tq241_comm_open;
    static constexpr auto close = tq241_comm_close;
    static constexpr auto setup = tq241_comm_line_setup;
    static constexpr auto call = tq241_comm_call;
    static constexpr auto marshal_status = marshal_tq241_status;
    static constexpr auto marshal_panel = marshal_tq241_panel_mode;
    static constexpr uint32_t kClearCachesCmd = TQ241_CMD_CLEAR_CACHES;
    // Reads the flag that the status command took from the ST answer, so it means something only
    // for a body whose status call returned 0.
    static bool low_voltage(const body_t &b) { return b.flags[TQ241_LOW_VOLTAGE] != 0; }
    // A reference to the array rather than a pointer, so the number of rows stays part of the type
    // and a row added to the table is counted without further change.
    static constexpr auto &kRequests = kTq241Requests;
    static constexpr auto &kIdentityCodes = kTq241IdentityCodes;
};

}  // namespace

// The meter's one entry point outside the unnamed namespace. It passes device, function and args
// on unchanged, and the result is the shared driver's.
int tq241_model_driver(qvxs_device_t *device, uint32_t function, void *args) {
    return ascii_model_driver<Tq241Model>(device, function, args);
}
