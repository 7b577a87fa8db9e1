// Server-side driver of the TQ217: create, poll, requests, detection.
#include "server/drivers/tq217/tq217_comm.h"
#include "server/drivers/tq217/tq217_twin.h"

namespace {

using namespace qvxs_rights;

// The logger has no service function.
const qvxs_request_row_t kRequests[] = {
    // Request 1 asks with the accept flag clear: a zeroed byte, not read.
    qvxs_row_version<marshal_tq217_status_head>(R, TQ217_CMD_GET_VERSION),
    qvxs_row_out<marshal_tq217_byte_list>(2, R, TQ217_CMD_GET_USER_DATA),
    qvxs_row_in<marshal_tq217_byte_list>(3, W, TQ217_CMD_SET_USER_DATA),
    qvxs_row_out<marshal_u32>(4, R, TQ217_CMD_GET_TIME),
    qvxs_row_in<marshal_u32>(5, W, TQ217_CMD_SET_TIME),
    qvxs_row_out<marshal_s32>(6, R, TQ217_CMD_GET_RATE),
    qvxs_row_in<marshal_s32>(7, W, TQ217_CMD_SET_RATE),
    qvxs_row_out<marshal_tq217_status_block>(8, R, TQ217_CMD_GET_STATUS),
    qvxs_row_records<marshal_tq217_log_info, marshal_tq217_log_samples_ext>(9, R, TQ217_CMD_GET_LOG_EXT),
    qvxs_row_records<marshal_tq217_log_info, marshal_tq217_log_samples>(10, R, TQ217_CMD_GET_LOG),
    qvxs_row_bare(11, W, TQ217_CMD_CLEAR_MEMORY),
    qvxs_row_in<marshal_tq217_settings>(12, W, TQ217_CMD_START_MISSION),
    qvxs_row_bare(13, W, TQ217_CMD_STOP_MISSION),
    qvxs_row_served(100, R),  // names
    qvxs_row_served(101, W),
};

struct Tq217 {
    using comm_t = tq217_comm_t;
    using status_t = tq217_status_t;
    using head_t = tq217_status_head_t;
    using reading_t = tq217_status_block_t;
    static constexpr const char *type = "TQ217";
    static constexpr bool version_accept = true;
    static constexpr uint32_t cmd_version = TQ217_CMD_GET_VERSION;
    static constexpr uint32_t cmd_get_user = TQ217_CMD_GET_USER_DATA;
    static constexpr uint32_t cmd_set_user = TQ217_CMD_SET_USER_DATA;
    static constexpr uint32_t cmd_time = TQ217_CMD_GET_TIME;
    static constexpr auto open = tq217_comm_open;
    static constexpr auto close = tq217_comm_close;
    static constexpr auto call = tq217_comm_call;
    static constexpr auto line_setup = tq217_comm_line_setup;
    static constexpr auto marshal_status = marshal_tq217_status;
    static constexpr const auto &requests = kRequests;
    static uint32_t read_ms(const tq217_driver_timing_t &t) { return t.tq217_read_ms; }
    static int32_t serial(const reading_t &r) { return r.serial_number; }
    static void store(status_t *s, const reading_t &r) { s->block = r; }

    // Early firmware keeps a 10 s rate; later firmware no less than 30 s.
    template <class Run>
    static int read(Run &run, const head_t &h, reading_t *block) {
        int rc = run(TQ217_CMD_GET_STATUS, nullptr, block);
        if (rc == 0 && h.hardware_version == 1 && h.software_version <= 5 &&
            block->interval_s != 10) {
            int32_t s = 10;
            rc = run(TQ217_CMD_SET_RATE, &s, nullptr);
        }
        if (rc == 0 && h.hardware_version * 10 + h.software_version > 15 && block->interval_s < 30) {
            int32_t s = 120;
            rc = run(TQ217_CMD_SET_RATE, &s, nullptr);
        }
        return rc;
    }
};

}  // namespace

int tq217_model_driver(qvxs_device_t *device, uint32_t function, void *args) {
    return qvxs_model_entry<tq217_twin::driver<Tq217>>(device, function, args);
}
