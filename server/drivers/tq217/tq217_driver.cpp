// Server-side driver of the TQ217: create, poll, requests, detection.
#include <cstring>
#include <iterator>
#include <memory>
#include <new>

#include "common/err.h"
#include "server/drivers/tq217/tq217_comm.h"
#include "server/drivers/tq217/tq217_driver.h"
#include "server/qvxs.h"

namespace {

struct tq217_device_t {
    tq217_comm_t proto;
    qvxs_comm_queue_t *queue;
    bool line_ready;
    bool status_valid;
    int32_t last_serial;
    bool names_stale;
    bool refresh;
    uint64_t last_read_ms;
    bool read_once;
    tq217_status_t status;
    bbuf_t stream;
};

template <typename T, int (*F)(bbuf_t *, marshal_mode_t, T *)>
int wrap(bbuf_t *s, marshal_mode_t m, void *r) {
    return F(s, m, static_cast<T *>(r));
}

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

int setup(void *protocol) { return tq217_comm_line_setup(static_cast<tq217_comm_t *>(protocol)); }

int run(tq217_device_t *d, qvxs_comm_queue_t *queue, qvxs_comm_waiter_t *waiter, uint32_t command,
        void *input, void *output, qvxs_progress_fn progress = nullptr, void *context = nullptr) {
    return qvxs_driver_run(queue, waiter, tq217_comm_call, &d->proto, command, input, output,
                           progress, context);
}

int create(qvxs_device_t *device, qvxs_device_create_args_t *a) {
    if (a == nullptr || a->type == nullptr || strcmp(a->type, "TQ217") != 0) {
        device->context = nullptr;
        return 0;
    }
    auto *d = new (std::nothrow) tq217_device_t();
    if (d == nullptr) return ERR_NOT_ENOUGH_MEMORY;
    d->queue = a->queue;
    d->last_serial = -1;
    bbuf_zero(&d->stream);
    device->context = d;
    qvxs_log(LOG_LEVEL_INFO, "  type: TQ217");
    qvxs_log(LOG_LEVEL_INFO, "  port: %s", a->path != nullptr ? a->path : "");
    qvxs_device_set_open_state(device, tq217_comm_open(&d->proto, a->channel, a->path, device->quick));
    static const char *const keys[] = {"log_level",        "error_retries",    "timeout",
                                       "mem_clear_timeout", "data_error_delay", "before_8b_delay",
                                       "after_write_delay"};
    int32_t *const values[] = {&d->proto.log_level,           &d->proto.attempts,
                               &d->proto.timeout_ms,          &d->proto.mem_clear_timeout_ms,
                               &d->proto.data_error_delay_ms, &d->proto.before_write_delay_ms,
                               &d->proto.after_write_delay_ms};
    qvxs_driver_read_tuning(a->settings, keys, values, sizeof keys / sizeof keys[0]);
    d->proto.log = qvxs_log_get();
    return 0;
}

int destroy(qvxs_device_t *device) {
    auto *d = static_cast<tq217_device_t *>(device->context);
    if (d == nullptr) return 0;
    tq217_comm_close(&d->proto);
    bbuf_free(&d->stream);
    delete d;
    device->context = nullptr;
    return 0;
}

int request(qvxs_device_t *device, tq217_device_t *d, qvxs_device_request_args_t *a) {
    if (a == nullptr) return ERR_INVALID_PARAMETER;
    int rc;
    if (a->code == 100) {
        auto list = std::make_unique<tq217_byte_list_t>();
        rc = run(d, d->queue, a->waiter, TQ217_CMD_GET_USER_DATA, nullptr, list.get(), a->progress,
                 a->progress_context);
        if (rc == 0) {
            tq217_ident_t ident;
            tq217_names_decode(list->bytes, list->length, &ident);
            rc = qvxs_driver_write_answer(a->answer, wrap<tq217_ident_t, marshal_tq217_ident>, &ident);
        }
    } else if (a->code == 101) {
        auto ident = std::make_unique<tq217_ident_t>();
        auto list = std::make_unique<tq217_byte_list_t>();
        rc = qvxs_driver_read_input(a->input, wrap<tq217_ident_t, marshal_tq217_ident>, ident.get());
        if (rc == 0) {
            tq217_names_encode(ident.get(), list->bytes);
            list->length = TQ217_USER_BYTES;
            rc = run(d, d->queue, a->waiter, TQ217_CMD_SET_USER_DATA, list.get(), nullptr,
                     a->progress, a->progress_context);
        }
        qvxs_device_lock(device);
        d->refresh = d->names_stale = true;
        qvxs_device_unlock(device);
        return rc;
    } else {
        const tq217_request_row_t *row =
            tq217_request_find(kRequests, sizeof kRequests / sizeof kRequests[0], a->code);
        if (row == nullptr) return ERR_INVALID_PARAMETER;
        rc = tq217_request_run(row, a, tq217_comm_call, &d->proto, nullptr);
    }
    if (rc == 0) {
        qvxs_device_lock(device);
        d->refresh = true;
        if (a->code == 3) d->names_stale = true;
        qvxs_device_unlock(device);
    }
    return rc;
}

int fail(qvxs_device_t *device, tq217_device_t *d, int rc) {
    d->status_valid = false;
    d->last_serial = -1;
    return qvxs_device_set_error_state(device, rc) ? 0 : rc;
}

int poll(qvxs_device_t *device, tq217_device_t *d, qvxs_device_poll_args_t *a) {
    if (!d->line_ready) {
        int rc = tq217_line_setup_queued(a->queue, a->waiter, setup, &d->proto);
        if (rc != 0) return rc;
        d->line_ready = true;
    }
    tq217_driver_timing_t timing;
    tq217_driver_get_timing(&timing);
    // A serial number that changes twice in one poll is left to the next.
    for (int pass = 0; pass < 2; ++pass) {
        const uint64_t now = tq217_now_ms();
        // Requests set the flags from their own threads.
        qvxs_device_lock(device);
        const bool fresh = d->read_once && now - d->last_read_ms < timing.tq217_read_ms;
        const bool skip = fresh && !d->refresh && d->status_valid;
        bool names = d->names_stale;
        if (!skip) d->refresh = false;
        qvxs_device_unlock(device);
        if (skip) {
            a->interval_sec = 0;
            a->interval_usec = 250000;
            return 0;
        }
        d->last_read_ms = now;
        d->read_once = true;
        int rc;
        if (!d->status_valid) {
            uint8_t accept = qvxs_get_global_flag();
            tq217_status_head_t head = {};
            rc = run(d, a->queue, a->waiter, TQ217_CMD_GET_VERSION, &accept, &head);
            if (rc == ERR_FIRMWARE_VERSION) {
                qvxs_device_set_state(device, QVXS_STATE_FIRMWARE);
                d->status_valid = true;
                return 0;
            }
            if (rc != 0) return fail(device, d, rc);
            qvxs_device_lock(device);
            d->status.head = head;
            qvxs_device_unlock(device);
            names = true;
        }
        if (names) {
            auto list = std::make_unique<tq217_byte_list_t>();
            rc = run(d, a->queue, a->waiter, TQ217_CMD_GET_USER_DATA, nullptr, list.get());
            if (rc != 0) return fail(device, d, rc);
            qvxs_device_lock(device);
            tq217_names_decode(list->bytes, list->length, &d->status.ident);
            d->names_stale = false;
            qvxs_device_unlock(device);
        }
        uint32_t time = 0;
        tq217_status_block_t block = {};
        rc = run(d, a->queue, a->waiter, TQ217_CMD_GET_TIME, nullptr, &time);
        if (rc == 0) rc = run(d, a->queue, a->waiter, TQ217_CMD_GET_STATUS, nullptr, &block);
        if (rc != 0) return fail(device, d, rc);
        const tq217_status_head_t &h = d->status.head;
        if (h.hardware_version == 1 && h.software_version <= 5 && block.interval_s != 10) {
            int32_t s = 10;
            rc = run(d, a->queue, a->waiter, TQ217_CMD_SET_RATE, &s, nullptr);
            if (rc != 0) return fail(device, d, rc);
        }
        if (h.hardware_version * 10 + h.software_version > 15 && block.interval_s < 30) {
            int32_t s = 120;
            rc = run(d, a->queue, a->waiter, TQ217_CMD_SET_RATE, &s, nullptr);
            if (rc != 0) return fail(device, d, rc);
        }
        if (d->last_serial != -1 && d->last_serial != block.serial_number) {
            qvxs_device_set_state(device, QVXS_STATE_ESTABLISHING);
            d->status_valid = false;
            d->last_serial = -1;
            continue;
        }
        d->last_serial = block.serial_number;
        qvxs_device_lock(device);
        d->status.device_time = time;
        d->status.block = block;
        int size = marshal_tq217_status(&d->stream, MARSHAL_SIZE, &d->status);
        rc = bbuf_alloc(&d->stream, static_cast<uint32_t>(size));
        if (rc == 0) rc = marshal_tq217_status(&d->stream, MARSHAL_WRITE, &d->status);
        qvxs_device_unlock(device);
        if (rc != 0) return fail(device, d, rc);
        qvxs_device_set_state(device, QVXS_STATE_OK);
        d->status_valid = true;
        a->interval_sec = 0;
        a->interval_usec = 250000;
        return 0;
    }
    return 0;
}

int detect(qvxs_device_t *device, tq217_device_t *d, qvxs_device_detect_args_t *a) {
    a->answered = 0;
    if (!d->line_ready) {
        int rc = tq217_line_setup_queued(d->queue, nullptr, setup, &d->proto);
        if (rc != 0) return rc;
        d->line_ready = true;
    }
    if (!d->status_valid) {
        uint8_t accept = qvxs_get_global_flag();
        tq217_status_head_t head = {};
        int rc = run(d, d->queue, nullptr, TQ217_CMD_GET_VERSION, &accept, &head);
        if (rc == ERR_FIRMWARE_VERSION) {
            qvxs_device_set_state(device, QVXS_STATE_FIRMWARE);
            d->status_valid = true;
            return ERR_CALL_NOT_IMPLEMENTED;
        }
        if (rc != 0) return ERR_CALL_NOT_IMPLEMENTED;
    }
    a->answered = 1;
    return 0;
}

}  // namespace

int tq217_model_driver(qvxs_device_t *device, uint32_t function, void *args) {
    if (device == nullptr) return ERR_INVALID_PARAMETER;
    if (function == QVXS_FN_CREATE)
        return create(device, static_cast<qvxs_device_create_args_t *>(args));
    if (function == QVXS_FN_RIGHTS) return qvxs_driver_rights(kRights, std::size(kRights), args);
    auto *d = static_cast<tq217_device_t *>(device->context);
    if (d == nullptr) return ERR_INVALID_PARAMETER;
    switch (function) {
    case QVXS_FN_DESTROY:
        return destroy(device);
    case QVXS_FN_CALL:
        return qvxs_driver_call(static_cast<qvxs_device_call_args_t *>(args), tq217_comm_call,
                                &d->proto);
    case QVXS_FN_REQUEST:
        return request(device, d, static_cast<qvxs_device_request_args_t *>(args));
    case QVXS_FN_POLL:
        return poll(device, d, static_cast<qvxs_device_poll_args_t *>(args));
    case QVXS_FN_VARIABLES:
        return 0;
    case QVXS_FN_GET_DATA:
        return qvxs_driver_copy_status(device, &d->stream, static_cast<bbuf_t *>(args));
    case QVXS_FN_DETECT:
        return detect(device, d, static_cast<qvxs_device_detect_args_t *>(args));
    case QVXS_FN_SPECIFIC: {
        int rc = tq217_line_setup_queued(d->queue, nullptr, setup, &d->proto);
        if (rc == 0) return 0;
        return qvxs_device_set_error_state(device, rc) ? 0 : rc;
    }
    default:
        return ERR_INVALID_PARAMETER;
    }
}
