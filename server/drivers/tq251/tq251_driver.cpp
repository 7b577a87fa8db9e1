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
const ascii_request_row_t kTq251Requests[] = {
    ascii_row_version<marshal_tq251_status_head>(TQ251_CMD_GET_VERSION),
    ascii_row_in<marshal_tq251_clock>(2),
    ascii_row_out<marshal_tq251_alarms>(3),
    ascii_row_in<marshal_tq251_alarms>(4),
    ascii_row_out<marshal_tq251_status_body>(5),
    ascii_row_owning<marshal_tq251_log_records, log_prepare, log_release>(TQ251_CMD_GET_LOG),
    ascii_row_bare(8),
    ascii_row_bare(9),
    ascii_row_out<marshal_tq251_log_settings>(10),
    ascii_row_in<marshal_tq251_log_settings>(11),
    ascii_row_in<marshal_tq251_service_settings>(13),
    ascii_row_out<marshal_s16>(14),
    ascii_row_out<marshal_tq251_panel_calibration>(15),
    ascii_row_in<marshal_tq251_panel_calibration>(16),
    ascii_row_in<marshal_tq251_probe_calibration>(17),
    ascii_row_bare(18),
    ascii_row_bare(19),
    ascii_row_out<marshal_tq251_probe_calibration>(20),
    ascii_row_in<marshal_tq251_probe_settings>(21),
    ascii_row_out<marshal_tq251_settings>(22),
    ascii_row_in<marshal_tq251_settings>(23),
    ascii_row_bare(25),
    ascii_row_in<marshal_tq251_setting_flag>(26),
    ascii_row_in<marshal_tq251_byte>(27),
    ascii_row_in<marshal_tq251_word>(28),
    ascii_row_bare(29),
};

// 12 is the panel mode; 18 is the poll's own.
const ascii_request_row_t kTq251v2Requests[] = {
    ascii_row_version<marshal_tq251v2_status_head>(TQ251V2_CMD_GET_VERSION),
    ascii_row_in<marshal_tq251v2_clock>(2),
    ascii_row_out<marshal_tq251v2_alarms>(3),
    ascii_row_in<marshal_tq251v2_alarms>(4),
    ascii_row_out<marshal_tq251v2_status_body>(5),
    ascii_row_owning<marshal_tq251v2_log_records, kLog2Prepare, kLog2Release>(TQ251V2_CMD_GET_LOG),
    ascii_row_bare(7),
    ascii_row_bare(8),
    ascii_row_bare(9),
    ascii_row_out<marshal_tq251v2_log_settings>(10),
    ascii_row_in<marshal_tq251v2_log_settings>(11),
    ascii_row_in<marshal_tq251v2_service_settings>(13),
    ascii_row_out<marshal_s16>(14),
    ascii_row_out<marshal_tq251v2_panel_calibration>(15),
    ascii_row_in<marshal_tq251v2_panel_calibration>(16),
    ascii_row_bare(17),
    ascii_row_out<marshal_tq251v2_settings>(19),
    ascii_row_in<marshal_tq251v2_settings>(20),
    ascii_row_out<marshal_tq251v2_bluetooth>(21),
    ascii_row_in<marshal_tq251v2_bluetooth>(22),
    ascii_row_bare(23),
    ascii_row_in<marshal_tq251v2_probe_settings>(24),
    ascii_row_out<marshal_tq251v2_probe_calibration>(25),
    ascii_row_in<marshal_tq251v2_probe_calibration>(26),
    ascii_row_bare(27),
    ascii_row_out<marshal_tq251v2_display>(28),
    ascii_row_in<marshal_tq251v2_display>(29),
    ascii_row_out<marshal_tq251v2_service_bluetooth>(30),
    ascii_row_bare(31),
};

constexpr uint32_t R = QVXS_RIGHT_READ, W = QVXS_RIGHT_WRITE, S = QVXS_RIGHT_SERVICE;

// Reads need read; changes of the device write; service settings,
// calibration, probe settings, the service commands and the memory test
// service.
const qvxs_request_right_t kTq251Rights[] = {
    {1, R},  {2, W},  {3, R},  {4, W},  {5, R},  {7, R},  {8, W},  {9, W},  {10, R}, {11, W},
    {12, W}, {13, S}, {14, R}, {15, R}, {16, S}, {17, S}, {18, S}, {19, S}, {20, R}, {21, S},
    {22, R}, {23, W}, {25, S}, {26, W}, {27, W}, {28, W}, {29, R},
};

const qvxs_request_right_t kTq251v2Rights[] = {
    {1, R},  {2, W},  {3, R},  {4, W},  {5, R},  {6, R},  {7, W},  {8, W},  {9, W},  {10, R}, {11, W},
    {12, W}, {13, S}, {14, R}, {15, R}, {16, S}, {17, S}, {19, R}, {20, W}, {21, R}, {22, W}, {23, S},
    {24, S}, {25, R}, {26, S}, {27, S}, {28, R}, {29, W}, {30, R}, {31, R},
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

struct Tq251Model : ascii_model_base {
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
    static constexpr uint32_t kVersionCmd = TQ251_CMD_GET_VERSION;
    static constexpr uint32_t kStatusCmd = TQ251_CMD_GET_STATUS;
    static constexpr uint32_t kClearCachesCmd = TQ251_CMD_CLEAR_CACHES;
    static constexpr uint32_t kPanelCode = 12;
    static constexpr uint32_t kDateCmd = TQ251_CMD_GET_SERIAL;
    static constexpr uint32_t kOtherModelCmd = TQ251_CMD_CHECK_V2;
    static constexpr uint32_t kSerialCmd = TQ251_CMD_GET_SERIAL;
    static constexpr bool kSerialEveryPoll = true;
    static constexpr bool kPanelShownLater = true;
    static void store_date(status_t &s, const date_t &d) { s.panel_calibration = d.panel_calibration; }
    static int32_t serial_of(const serial_t &b) { return b.serial; }
    static bool low_voltage(const body_t &b) { return b.flags.low_voltage != 0; }
    static constexpr auto &kRequests = kTq251Requests;
    static constexpr auto &kRights = kTq251Rights;
    static constexpr auto &kIdentityCodes = kTq251IdentityCodes;
};

struct Tq251v2Model : ascii_model_base {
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
    static constexpr uint32_t kVersionCmd = TQ251V2_CMD_GET_VERSION;
    static constexpr uint32_t kStatusCmd = TQ251V2_CMD_GET_STATUS;
    static constexpr uint32_t kClearCachesCmd = TQ251V2_CMD_CLEAR_CACHES;
    static constexpr uint32_t kPanelCode = 12;
    static constexpr bool kVersionExpires = true;
    static constexpr uint32_t kOtherModelCmd = TQ251V2_CMD_CHECK_V1;
    static constexpr bool kHasBusy = true;
    static constexpr bool kPanelShownLater = true;
    static bool low_voltage(const body_t &b) { return b.flags.flag[TQ251V2_LOW_VOLTAGE] != 0; }
    static bool busy(const body_t &b) { return b.flags.flag[TQ251V2_STATUS_BIT16] != 0; }
    static constexpr auto &kRequests = kTq251v2Requests;
    static constexpr auto &kRights = kTq251v2Rights;
    static constexpr auto &kIdentityCodes = kTq251v2IdentityCodes;
};

}  // namespace

int tq251_model_driver(qvxs_device_t *device, uint32_t function, void *args) {
    return ascii_model_driver<Tq251Model>(device, function, args);
}

int tq251v2_model_driver(qvxs_device_t *device, uint32_t function, void *args) {
    return ascii_model_driver<Tq251v2Model>(device, function, args);
}
