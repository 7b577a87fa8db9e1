// Server-side driver of the TQ421A: the TQ217 driver's twin.
#include <cstdlib>

#include "server/drivers/tq217/tq217_twin.h"
#include "server/drivers/tq217/tq421a_comm.h"

namespace {

using tq217_twin::wrap;

constexpr auto kU32 = wrap<uint32_t, marshal_u32>;

const tq217_request_row_t kRequests[] = {
    {1, TQ421A_CMD_GET_VERSION, nullptr, 0, wrap<tq421a_status_head_t, marshal_tq421a_status_head>,
     sizeof(tq421a_status_head_t)},
    {2, TQ421A_CMD_GET_USER_DATA, nullptr, 0, wrap<tq421a_byte_list_t, marshal_tq421a_byte_list>,
     sizeof(tq421a_byte_list_t)},
    {3, TQ421A_CMD_SET_USER_DATA, wrap<tq421a_byte_list_t, marshal_tq421a_byte_list>,
     sizeof(tq421a_byte_list_t), nullptr, 0},
    {4, TQ421A_CMD_GET_TIME, nullptr, 0, kU32, sizeof(uint32_t)},
    {5, TQ421A_CMD_SET_TIME, kU32, sizeof(uint32_t), nullptr, 0},
    {6, TQ421A_CMD_SET_CONFIG, wrap<tq421a_alarms_t, marshal_tq421a_alarms>, sizeof(tq421a_alarms_t),
     nullptr, 0},
    {7, TQ421A_CMD_GET_STATUS, nullptr, 0, wrap<tq421a_config_t, marshal_tq421a_config>,
     sizeof(tq421a_config_t)},
    {8, TQ421A_CMD_GET_LOG, nullptr, 0, wrap<tq421a_log_records_t, marshal_tq421a_log_records>,
     sizeof(tq421a_log_records_t)},
    {9, TQ421A_CMD_CLEAR_MEMORY, nullptr, 0, nullptr, 0},
    {10, TQ421A_CMD_START_MISSION, wrap<tq421a_mission_start_t, marshal_tq421a_mission_start>,
     sizeof(tq421a_mission_start_t), nullptr, 0},
    {11, TQ421A_CMD_STOP_MISSION, nullptr, 0, nullptr, 0},
    {12, TQ421A_CMD_MEMORY_PROGRESS, nullptr, 0, wrap<uint16_t, marshal_tq421a_word>,
     sizeof(uint16_t)},
};

// The logger has no service function.
const qvxs_request_right_t kRights[] = {
    {1, QVXS_RIGHT_READ},     // version
    {2, QVXS_RIGHT_READ},     // user memory
    {3, QVXS_RIGHT_WRITE},    // user memory
    {4, QVXS_RIGHT_READ},     // clock
    {5, QVXS_RIGHT_WRITE},    // clock
    {6, QVXS_RIGHT_WRITE},    // configuration: alarms, interval, serial
    {7, QVXS_RIGHT_READ},     // status
    {8, QVXS_RIGHT_READ},     // log
    {9, QVXS_RIGHT_WRITE},    // memory erase
    {10, QVXS_RIGHT_WRITE},   // mission start
    {11, QVXS_RIGHT_WRITE},   // mission stop
    {12, QVXS_RIGHT_READ},    // memory progress
    {100, QVXS_RIGHT_READ},   // names
    {101, QVXS_RIGHT_WRITE},  // names
};

// The log answer's record array, for the time of the request.
int prepare_log(void *, void *answer, void **owned) {
    auto *records = static_cast<tq421a_log_records_t *>(answer);
    *owned = calloc(TQ421A_LOG_RECORDS_MAX, sizeof(tq421a_log_record_t));
    if (*owned == nullptr) return ERR_NOT_ENOUGH_MEMORY;
    records->records = static_cast<tq421a_log_record_t *>(*owned);
    records->capacity = TQ421A_LOG_RECORDS_MAX;
    return 0;
}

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
    static constexpr const auto &rights = kRights;
    static tq217_prepare_fn prepare(uint32_t code) { return code == 8 ? prepare_log : nullptr; }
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
    return tq217_twin::entry<Tq421a>(device, function, args);
}
