// Server-side driver of the TQ217: create, poll, requests, detection.
#include "server/drivers/tq217/tq217_comm.h"
#include "server/drivers/tq217/tq217_twin.h"

namespace {

using tq217_twin::wrap;

constexpr auto kU32 = wrap<uint32_t, marshal_u32>;
constexpr auto kS32 = wrap<int32_t, marshal_s32>;

const tq217_request_row_t kRequests[] = {
    // Request 1 asks with the accept flag clear: a zeroed byte, not read.
    {1, TQ217_CMD_GET_VERSION, nullptr, 1, wrap<tq217_status_head_t, marshal_tq217_status_head>,
     sizeof(tq217_status_head_t)},
    {2, TQ217_CMD_GET_USER_DATA, nullptr, 0, wrap<tq217_byte_list_t, marshal_tq217_byte_list>,
     sizeof(tq217_byte_list_t)},
    {3, TQ217_CMD_SET_USER_DATA, wrap<tq217_byte_list_t, marshal_tq217_byte_list>,
     sizeof(tq217_byte_list_t), nullptr, 0},
    {4, TQ217_CMD_GET_TIME, nullptr, 0, kU32, sizeof(uint32_t)},
    {5, TQ217_CMD_SET_TIME, kU32, sizeof(uint32_t), nullptr, 0},
    {6, TQ217_CMD_GET_RATE, nullptr, 0, kS32, sizeof(int32_t)},
    {7, TQ217_CMD_SET_RATE, kS32, sizeof(int32_t), nullptr, 0},
    {8, TQ217_CMD_GET_STATUS, nullptr, 0, wrap<tq217_status_block_t, marshal_tq217_status_block>,
     sizeof(tq217_status_block_t)},
    {9, TQ217_CMD_GET_LOG_EXT, wrap<tq217_log_info_t, marshal_tq217_log_info>,
     sizeof(tq217_log_info_t), wrap<tq217_log_samples_ext_t, marshal_tq217_log_samples_ext>,
     sizeof(tq217_log_samples_ext_t)},
    {10, TQ217_CMD_GET_LOG, wrap<tq217_log_info_t, marshal_tq217_log_info>,
     sizeof(tq217_log_info_t), wrap<tq217_log_samples_t, marshal_tq217_log_samples>,
     sizeof(tq217_log_samples_t)},
    {11, TQ217_CMD_CLEAR_MEMORY, nullptr, 0, nullptr, 0},
    {12, TQ217_CMD_START_MISSION, wrap<tq217_settings_t, marshal_tq217_settings>,
     sizeof(tq217_settings_t), nullptr, 0},
    {13, TQ217_CMD_STOP_MISSION, nullptr, 0, nullptr, 0},
};

// The logger has no service function.
const qvxs_request_right_t kRights[] = {
    {1, QVXS_RIGHT_READ},     // version
    {2, QVXS_RIGHT_READ},     // user memory
    {3, QVXS_RIGHT_WRITE},    // user memory
    {4, QVXS_RIGHT_READ},     // clock
    {5, QVXS_RIGHT_WRITE},    // clock
    {6, QVXS_RIGHT_READ},     // measure rate
    {7, QVXS_RIGHT_WRITE},    // measure rate
    {8, QVXS_RIGHT_READ},     // status
    {9, QVXS_RIGHT_READ},     // log
    {10, QVXS_RIGHT_READ},    // log
    {11, QVXS_RIGHT_WRITE},   // memory erase
    {12, QVXS_RIGHT_WRITE},   // mission start
    {13, QVXS_RIGHT_WRITE},   // mission stop
    {100, QVXS_RIGHT_READ},   // names
    {101, QVXS_RIGHT_WRITE},  // names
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
    static constexpr const auto &rights = kRights;
    static tq217_prepare_fn prepare(uint32_t) { return nullptr; }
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
    return tq217_twin::entry<Tq217>(device, function, args);
}
