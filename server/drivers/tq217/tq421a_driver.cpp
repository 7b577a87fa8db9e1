// Server-side driver of the TQ421A: the TQ217 driver's twin.
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>

#include "common/err.h"
#include "server/drivers/tq217/tq217_driver.h"
#include "server/drivers/tq217/tq421a_comm.h"
#include "server/qvxs.h"

namespace {

struct tq421a_device_t {
    tq421A_comm_t proto;
    qvxs_comm_queue_t *queue;
    bool line_ready;
    bool status_valid;
    int32_t last_serial;
    bool names_stale;
    bool refresh;
    uint64_t last_read_ms;
    bool read_once;
    tq421a_status_t status;
    bbuf_t stream;
};

template <typename T, int (*F)(bbuf_t *, marshal_mode_t, T *)>
int wrap(bbuf_t *s, marshal_mode_t m, void *r) {
    return F(s, m, static_cast<T *>(r));
}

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

int setup(void *protocol) { return tq421A_comm_line_setup(static_cast<tq421A_comm_t *>(protocol)); }

int run(tq421a_device_t *d, qvxs_comm_queue_t *queue, qvxs_comm_waiter_t *waiter, uint32_t command,
        void *input, void *output, qvxs_progress_fn progress = nullptr, void *context = nullptr) {
    return qvxs_driver_run(queue, waiter, tq421A_comm_call, &d->proto, command, input, output,
                           progress, context);
}

int create(qvxs_device_t *device, qvxs_device_create_args_t *a) {
    if (a == nullptr || a->type == nullptr || strcmp(a->type, "TQ421A") != 0) {
        device->context = nullptr;
        return 0;
    }
    auto *d = new (std::nothrow) tq421a_device_t();
    if (d == nullptr) return ERR_NOT_ENOUGH_MEMORY;
    d->queue = a->queue;
    d->last_serial = -1;
    bbuf_zero(&d->stream);
    device->context = d;
    qvxs_log(LOG_LEVEL_INFO, "  type: TQ421A");
    qvxs_log(LOG_LEVEL_INFO, "  port: %s", a->path != nullptr ? a->path : "");
    qvxs_device_set_open_state(device,
                               tq421A_comm_open(&d->proto, a->channel, a->path, device->quick));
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
    auto *d = static_cast<tq421a_device_t *>(device->context);
    if (d == nullptr) return 0;
    tq421A_comm_close(&d->proto);
    bbuf_free(&d->stream);
    delete d;
    device->context = nullptr;
    return 0;
}

int request(qvxs_device_t *device, tq421a_device_t *d, qvxs_device_request_args_t *a) {
    if (a == nullptr) return ERR_INVALID_PARAMETER;
    int rc;
    if (a->code == 100) {
        auto list = std::make_unique<tq421a_byte_list_t>();
        rc = run(d, d->queue, a->waiter, TQ421A_CMD_GET_USER_DATA, nullptr, list.get(), a->progress,
                 a->progress_context);
        if (rc == 0) {
            tq421a_ident_t ident;
            tq217_names_decode(list->bytes, list->length, &ident);
            rc = qvxs_driver_write_answer(a->answer, wrap<tq421a_ident_t, marshal_tq421a_ident>,
                                          &ident);
        }
    } else if (a->code == 101) {
        auto ident = std::make_unique<tq421a_ident_t>();
        auto list = std::make_unique<tq421a_byte_list_t>();
        rc = qvxs_driver_read_input(a->input, wrap<tq421a_ident_t, marshal_tq421a_ident>,
                                    ident.get());
        if (rc == 0) {
            tq217_names_encode(ident.get(), list->bytes);
            list->length = TQ217_USER_BYTES;
            rc = run(d, d->queue, a->waiter, TQ421A_CMD_SET_USER_DATA, list.get(), nullptr,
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
        rc = tq217_request_run(row, a, tq421A_comm_call, &d->proto,
                               a->code == 8 ? prepare_log : nullptr);
    }
    if (rc == 0) {
        qvxs_device_lock(device);
        d->refresh = true;
        if (a->code == 3) d->names_stale = true;
        qvxs_device_unlock(device);
    }
    return rc;
}

int fail(qvxs_device_t *device, tq421a_device_t *d, int rc) {
    d->status_valid = false;
    d->last_serial = -1;
    return qvxs_device_set_error_state(device, rc) ? 0 : rc;
}

int poll(qvxs_device_t *device, tq421a_device_t *d, qvxs_device_poll_args_t *a) {
    if (!d->line_ready) {
        int rc = tq217_line_setup_queued(a->queue, a->waiter, setup, &d->proto);
        if (rc != 0) return rc;
        d->line_ready = true;
    }
    tq217_driver_timing_t timing;
    tq217_driver_get_timing(&timing);
    for (int pass = 0; pass < 2; ++pass) {
        const uint64_t now = tq217_now_ms();
        // Requests set the flags from their own threads.
        qvxs_device_lock(device);
        const bool fresh = d->read_once && now - d->last_read_ms < timing.tq421a_read_ms;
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
            tq421a_status_head_t head = {};
            rc = run(d, a->queue, a->waiter, TQ421A_CMD_GET_VERSION, &accept, &head);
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
            auto list = std::make_unique<tq421a_byte_list_t>();
            rc = run(d, a->queue, a->waiter, TQ421A_CMD_GET_USER_DATA, nullptr, list.get());
            if (rc != 0) return fail(device, d, rc);
            qvxs_device_lock(device);
            tq217_names_decode(list->bytes, list->length, &d->status.ident);
            d->names_stale = false;
            qvxs_device_unlock(device);
        }
        uint32_t time = 0;
        auto config = std::make_unique<tq421a_config_t>();
        uint16_t percent = 0;
        rc = run(d, a->queue, a->waiter, TQ421A_CMD_GET_TIME, nullptr, &time);
        if (rc == 0) rc = run(d, a->queue, a->waiter, TQ421A_CMD_GET_STATUS, nullptr, config.get());
        if (rc == 0) rc = run(d, a->queue, a->waiter, TQ421A_CMD_MEMORY_PROGRESS, nullptr, &percent);
        if (rc != 0) return fail(device, d, rc);
        if (d->last_serial != -1 && d->last_serial != config->serial) {
            qvxs_device_set_state(device, QVXS_STATE_ESTABLISHING);
            d->status_valid = false;
            d->last_serial = -1;
            continue;
        }
        d->last_serial = config->serial;
        qvxs_device_lock(device);
        d->status.device_time = time;
        d->status.config = *config;
        d->status.memory_percent = percent;
        int size = marshal_tq421a_status(&d->stream, MARSHAL_SIZE, &d->status);
        rc = bbuf_alloc(&d->stream, static_cast<uint32_t>(size));
        if (rc == 0) rc = marshal_tq421a_status(&d->stream, MARSHAL_WRITE, &d->status);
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

int detect(qvxs_device_t *device, tq421a_device_t *d, qvxs_device_detect_args_t *a) {
    a->answered = 0;
    if (!d->line_ready) {
        int rc = tq217_line_setup_queued(d->queue, nullptr, setup, &d->proto);
        if (rc != 0) return rc;
        d->line_ready = true;
    }
    if (!d->status_valid) {
        tq421a_status_head_t head = {};
        int rc = run(d, d->queue, nullptr, TQ421A_CMD_GET_VERSION, nullptr, &head);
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

int tq421a_model_driver(qvxs_device_t *device, uint32_t function, void *args) {
    if (device == nullptr) return ERR_INVALID_PARAMETER;
    if (function == QVXS_FN_CREATE)
        return create(device, static_cast<qvxs_device_create_args_t *>(args));
    if (function == QVXS_FN_RIGHTS) return qvxs_driver_rights(kRights, std::size(kRights), args);
    auto *d = static_cast<tq421a_device_t *>(device->context);
    if (d == nullptr) return ERR_INVALID_PARAMETER;
    switch (function) {
    case QVXS_FN_DESTROY:
        return destroy(device);
    case QVXS_FN_CALL:
        return qvxs_driver_call(static_cast<qvxs_device_call_args_t *>(args), tq421A_comm_call,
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
