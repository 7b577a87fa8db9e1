// Server-side driver of the TQ421A: the TQ217 driver's twin.
#include <cstdlib>

#include "server/drivers/tq217/tq217_twin.h"
#include "server/drivers/tq421a/tq421a_comm.h"
#include "server/drivers/tq421a/tq421a_driver.h"

namespace {

using namespace qvxs_rights;

// The log answer's record array, for the time of the request.
constexpr auto kLogPrepare = qvxs_room_prepare<tq421a_log_records_t, TQ421A_LOG_RECORDS_MAX>;
constexpr auto kLogRelease = qvxs_room_release<tq421a_log_records_t>;

// The logger has no service function.
const qvxs_request_row_t kRequests[] = {
    qvxs_row_out<marshal_tq421a_status_head>(1, R, TQ421A_CMD_GET_VERSION),
    qvxs_row_out<marshal_tq421a_byte_list>(2, R, TQ421A_CMD_GET_USER_DATA),
    qvxs_row_in<marshal_tq421a_byte_list>(3, W, TQ421A_CMD_SET_USER_DATA),
    qvxs_row_out<marshal_u32>(4, R, TQ421A_CMD_GET_TIME),
    qvxs_row_in<marshal_u32>(5, W, TQ421A_CMD_SET_TIME),
    // The configuration: alarms, interval, serial.
    qvxs_row_in<marshal_tq421a_alarms>(6, W, TQ421A_CMD_SET_CONFIG),
    qvxs_row_out<marshal_tq421a_config>(7, R, TQ421A_CMD_GET_STATUS),
    qvxs_row_records<nullptr, marshal_tq421a_log_records, kLogPrepare, kLogRelease>(8, R, TQ421A_CMD_GET_LOG),
    qvxs_row_bare(9, W, TQ421A_CMD_CLEAR_MEMORY),
    qvxs_row_in<marshal_tq421a_mission_start>(10, W, TQ421A_CMD_START_MISSION),
    qvxs_row_bare(11, W, TQ421A_CMD_STOP_MISSION),
    qvxs_row_out<marshal_tq421a_word>(12, R, TQ421A_CMD_MEMORY_PROGRESS),
    qvxs_row_served(100, R),  // names
    qvxs_row_served(101, W),
};

struct Reading {
    tq421a_config_t config;
    uint16_t percent;
};

struct Tq421a {
    using comm_t = tq421A_comm_t;
    using status_t = tq421a_status_t;
    using head_t = tq421a_status_head_t;
    using reading_t = Reading;
    static constexpr const char *type = "TQ421A";
    static constexpr bool version_accept = false;
    static constexpr uint32_t cmd_version = TQ421A_CMD_GET_VERSION;
    static constexpr uint32_t cmd_get_user = TQ421A_CMD_GET_USER_DATA;
    static constexpr uint32_t cmd_set_user = TQ421A_CMD_SET_USER_DATA;
    static constexpr uint32_t cmd_time = TQ421A_CMD_GET_TIME;
    static constexpr auto open = tq421A_comm_open;
    static constexpr auto close = tq421A_comm_close;
    static constexpr auto call = tq421A_comm_call;
    static constexpr auto line_setup = tq421A_comm_line_setup;
    static constexpr auto marshal_status = marshal_tq421a_status;
    static constexpr const auto &requests = kRequests;
    static uint32_t read_ms(const tq217_driver_timing_t &t) { return t.tq421a_read_ms; }
    static int32_t serial(const reading_t &r) { return r.config.serial; }
    static void store(status_t *s, const reading_t &r) {
        s->config = r.config;
        s->memory_percent = r.percent;
    }
    template <class Run>
    static int read(Run &run, const head_t &, reading_t *r) {
        int rc = run(TQ421A_CMD_GET_STATUS, nullptr, &r->config);
        if (rc == 0) rc = run(TQ421A_CMD_MEMORY_PROGRESS, nullptr, &r->percent);
        return rc;
    }
};

}  // namespace

int tq421a_model_driver(qvxs_device_t *device, uint32_t function, void *args) {
    return qvxs_model_entry<tq217_twin::driver<Tq421a>>(device, function, args);
}
