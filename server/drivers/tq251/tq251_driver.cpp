// Server-side drivers of the TQ251 and TQ251v2: what the recorders add to
// the ASCII family's driver (their records, request and rights tables,
// the check for the other generation behind the path). The TQ251 reads its
// serial number on every exchanging poll; the TQ251v2 its version record
// every 15 s, and its Bluetooth module may keep it busy.
#include "server/drivers/tq251/tq251_driver.h"

#include <cstdlib>

#include "server/drivers/ascii/ascii_driver.h"
#include "server/drivers/tq251/tq251_comm.h"
#include "server/drivers/tq251/tq251v2_comm.h"

namespace {

using namespace qvxs_rights;

// The TQ251 log answer: its 0x180000-byte area, cleared, for the request only.
int log_prepare(void *answer) {
    auto *log = static_cast<tq251_log_t *>(answer);
    log->area = static_cast<tq251_log_area_t *>(calloc(1, sizeof(tq251_log_area_t)));
    return log->area != nullptr ? 0 : ERR_NOT_ENOUGH_MEMORY;
}

void log_release(void *answer) {
    auto *log = static_cast<tq251_log_t *>(answer);
    free(log->area);
    log->area = nullptr;
}

// The TQ251v2 log answer: owning lists, empty.
constexpr auto kLog2Prepare = ascii_lists_prepare<tq251v2_log_t, &tq251v2_log_t::records>;
constexpr auto kLog2Release = ascii_lists_release<tq251v2_log_t, &tq251v2_log_t::records>;

// 12 is the panel mode, served by the driver; 6 and 24 are not served.
const qvxs_request_row_t kTq251Requests[] = {
    qvxs_row_version<marshal_tq251_status_head>(R, TQ251_CMD_GET_VERSION),
    qvxs_row_in<marshal_tq251_clock>(2, W),
    qvxs_row_out<marshal_tq251_alarms>(3, R),
    qvxs_row_in<marshal_tq251_alarms>(4, W),
    qvxs_row_out<marshal_tq251_status_body>(5, R),
    qvxs_row_records<nullptr, marshal_tq251_log_records, log_prepare, log_release>(TQ251_CMD_GET_LOG, R),
    qvxs_row_bare(8, W),
    qvxs_row_bare(9, W),
    qvxs_row_out<marshal_tq251_log_settings>(10, R),
    qvxs_row_in<marshal_tq251_log_settings>(11, W),
    qvxs_row_in<marshal_tq251_service_settings>(13, S),
    qvxs_row_out<marshal_s16>(14, R),
    qvxs_row_out<marshal_tq251_panel_calibration>(15, R),
    qvxs_row_in<marshal_tq251_panel_calibration>(16, S),
    qvxs_row_in<marshal_tq251_probe_calibration>(17, S),
    qvxs_row_bare(18, S),
    qvxs_row_bare(19, S),
    qvxs_row_out<marshal_tq251_probe_calibration>(20, R),
    qvxs_row_in<marshal_tq251_probe_settings>(21, S),
    qvxs_row_out<marshal_tq251_settings>(22, R),
    qvxs_row_in<marshal_tq251_settings>(23, W),
    qvxs_row_bare(25, S),
    qvxs_row_in<marshal_tq251_setting_flag>(26, W),
    qvxs_row_in<marshal_tq251_byte>(27, W),
    qvxs_row_in<marshal_tq251_word>(28, W),
    qvxs_row_bare(29, R),
    qvxs_row_served(12, W),
};

// 12 is the panel mode; 18 is the poll's own.
const qvxs_request_row_t kTq251v2Requests[] = {
    qvxs_row_version<marshal_tq251v2_status_head>(R, TQ251V2_CMD_GET_VERSION),
    qvxs_row_in<marshal_tq251v2_clock>(2, W),
    qvxs_row_out<marshal_tq251v2_alarms>(3, R),
    qvxs_row_in<marshal_tq251v2_alarms>(4, W),
    qvxs_row_out<marshal_tq251v2_status_body>(5, R),
    qvxs_row_records<nullptr, marshal_tq251v2_log_records, kLog2Prepare, kLog2Release>(TQ251V2_CMD_GET_LOG, R),
    qvxs_row_bare(7, W),
    qvxs_row_bare(8, W),
    qvxs_row_bare(9, W),
    qvxs_row_out<marshal_tq251v2_log_settings>(10, R),
    qvxs_row_in<marshal_tq251v2_log_settings>(11, W),
    qvxs_row_in<marshal_tq251v2_service_settings>(13, S),
    qvxs_row_out<marshal_s16>(14, R),
    qvxs_row_out<marshal_tq251v2_panel_calibration>(15, R),
    qvxs_row_in<marshal_tq251v2_panel_calibration>(16, S),
    qvxs_row_bare(17, S),
    qvxs_row_out<marshal_tq251v2_settings>(19, R),
    qvxs_row_in<marshal_tq251v2_settings>(20, W),
    qvxs_row_out<marshal_tq251v2_bluetooth>(21, R),
    qvxs_row_in<marshal_tq251v2_bluetooth>(22, W),
    qvxs_row_bare(23, S),
    qvxs_row_in<marshal_tq251v2_probe_settings>(24, S),
    qvxs_row_out<marshal_tq251v2_probe_calibration>(25, R),
    qvxs_row_in<marshal_tq251v2_probe_calibration>(26, S),
    qvxs_row_bare(27, S),
    qvxs_row_out<marshal_tq251v2_display>(28, R),
    qvxs_row_in<marshal_tq251v2_display>(29, W),
    qvxs_row_out<marshal_tq251v2_service_bluetooth>(30, R),
    qvxs_row_bare(31, R),
    qvxs_row_served(12, W),
};


const uint32_t kTq251IdentityCodes[] = {13, 16, 17, 18, 19, 21};
const uint32_t kTq251v2IdentityCodes[] = {13, 16, 17, 24, 26, 27};

// The TQ251 status record as the driver keeps it: the serial number and
// the panel calibration date come with the identity and the serial reads,
// not with the status body, and are put into the body when it is marshalled.
struct tq251_driver_status_t {
    tq251_version_t version;
    tq251_status_body_t body;
    tq251_panel_mode_t panel_mode;
    tq251_date_t panel_calibration;
};

int marshal_driver_status(bbuf_t *s, marshal_mode_t mode, tq251_driver_status_t *r) {
    tq251_status_t status{r->version, r->body, r->panel_mode};
    status.body.panel_calibration = r->panel_calibration;
    return marshal_tq251_status(s, mode, &status);
}

// What both generations' traits share: the version and status commands,
// the panel mode's request and the panel mode shown once the poll has read
// the device.
struct tq251_model_base : ascii_model_base {
    static constexpr uint32_t kVersionCmd = TQ251_CMD_GET_VERSION;
    static constexpr uint32_t kStatusCmd = TQ251_CMD_GET_STATUS;
    static constexpr uint32_t kPanelCode = 12;
    static constexpr bool kPanelShownLater = true;
};
static_assert(uint32_t{TQ251V2_CMD_GET_VERSION} == tq251_model_base::kVersionCmd &&
              uint32_t{TQ251V2_CMD_GET_STATUS} == tq251_model_base::kStatusCmd);

struct Tq251Model : tq251_model_base {
    using comm_t = tq251_comm_t;
    using version_t = tq251_version_t;
    using body_t = tq251_status_body_t;
    using status_t = tq251_driver_status_t;
    using date_t = tq251_status_body_t;    // command 6: serial number and panel date
    using serial_t = tq251_status_body_t;
    static constexpr const char *kType = "TQ251";
    static constexpr auto open = tq251_comm_open;
    static constexpr auto close = tq251_comm_close;
    static constexpr auto setup = tq251_comm_line_setup;
    static constexpr auto call = tq251_comm_call;
    static constexpr auto marshal_status = marshal_driver_status;
    static constexpr auto marshal_panel = marshal_tq251_panel_mode;
    static constexpr uint32_t kClearCachesCmd = TQ251_CMD_CLEAR_CACHES;
    static constexpr uint32_t kDateCmd = TQ251_CMD_GET_SERIAL;
    static constexpr uint32_t kOtherModelCmd = TQ251_CMD_CHECK_V2;
    static constexpr uint32_t kSerialCmd = TQ251_CMD_GET_SERIAL;
    static constexpr bool kSerialEveryPoll = true;
    static void store_date(status_t &s, const date_t &d) { s.panel_calibration = d.panel_calibration; }
    static int32_t serial_of(const serial_t &b) { return b.serial; }
    static bool low_voltage(const body_t &b) { return b.flags.low_voltage != 0; }
    static constexpr auto &kRequests = kTq251Requests;
    static constexpr auto &kIdentityCodes = kTq251IdentityCodes;
};

struct Tq251v2Model : tq251_model_base {
    using comm_t = tq251v2_comm_t;
    using version_t = tq251v2_version_t;
    using body_t = tq251v2_status_body_t;
    using status_t = tq251v2_status_t;
    static constexpr const char *kType = "TQ251v2";
    static constexpr auto open = tq251v2_comm_open;
    static constexpr auto close = tq251v2_comm_close;
    static constexpr auto setup = tq251v2_comm_line_setup;
    static constexpr auto call = tq251v2_comm_call;
    static constexpr auto marshal_status = marshal_tq251v2_status;
    static constexpr auto marshal_panel = marshal_tq251v2_panel_mode;
    static constexpr uint32_t kClearCachesCmd = TQ251V2_CMD_CLEAR_CACHES;
    static constexpr bool kVersionExpires = true;
    static constexpr uint32_t kOtherModelCmd = TQ251V2_CMD_CHECK_V1;
    static constexpr bool kHasBusy = true;
    static bool low_voltage(const body_t &b) { return b.flags.flag[TQ251V2_LOW_VOLTAGE] != 0; }
    static bool busy(const body_t &b) { return b.flags.flag[TQ251V2_STATUS_BIT16] != 0; }
    static constexpr auto &kRequests = kTq251v2Requests;
    static constexpr auto &kIdentityCodes = kTq251v2IdentityCodes;
};

}  // namespace

int tq251_model_driver(qvxs_device_t *device, uint32_t function, void *args) {
    return ascii_model_driver<Tq251Model>(device, function, args);
}

int tq251v2_model_driver(qvxs_device_t *device, uint32_t function, void *args) {
    return ascii_model_driver<Tq251v2Model>(device, function, args);
}
