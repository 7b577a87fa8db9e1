// Server-side drivers of the TQ205 and TQ226: create, poll, requests,
// detection. The two differ in type name, model number and head layout.
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <string>

#include "common/cfg_tree.h"
#include "common/err.h"
#include "common/sys.h"
#include "server/drivers/tq205/tq205_comm.h"
#include "server/drivers/tq205/tq205_driver.h"
#include "server/drivers/tq217/tq217_driver.h"
#include "server/drivers/usb_recorder.h"
#include "server/qvxs.h"

namespace {

struct tq205_device_t {
    tq205_comm_t proto;
    uint16_t model;
    qvxs_comm_queue_t *queue;
    bool status_valid;
    int32_t last_identity;
    uint8_t last_counter;
    bool refresh;
    bool read_once;
    uint64_t last_read_ms;
    tq205_status_t status;  // same size and places for the TQ226 head
    bbuf_t stream;
};

static_assert(sizeof(tq205_status_head_t) == 136 && sizeof(tq226_status_head_t) == 136 &&
              sizeof(tq205_status_t) == sizeof(tq226_status_t));

using usb_recorder::wrap;

constexpr auto kU32 = wrap<uint32_t, marshal_u32>;

struct Model {
    uint16_t number;
    const char *type;
    marshal_fn_t head;
    marshal_fn_t settings;
    marshal_fn_t path;
    marshal_fn_t log_request;
    marshal_fn_t log;
    marshal_fn_t status;
    qvxs_comm_handler_fn call;
};

int marshal_226_status(bbuf_t *s, marshal_mode_t m, void *r) {
    return marshal_tq226_status(s, m, static_cast<tq226_status_t *>(r));
}

const Model kTq205 = {205,
                      "TQ205",
                      wrap<tq205_status_head_t, marshal_tq205_status_head>,
                      wrap<tq205_settings_t, marshal_tq205_mission_settings>,
                      wrap<tq205_firmware_path_t, marshal_tq205_firmware_path>,
                      wrap<tq205_log_request_t, marshal_tq205_log_request>,
                      wrap<tq205_log_t, marshal_tq205_log_records>,
                      wrap<tq205_status_t, marshal_tq205_status>,
                      tq205_comm_call};
const Model kTq226 = {226,
                      "TQ226",
                      wrap<tq226_status_head_t, marshal_tq226_status_head>,
                      wrap<tq205_settings_t, marshal_tq226_mission_settings>,
                      wrap<tq205_firmware_path_t, marshal_tq226_firmware_path>,
                      wrap<tq205_log_request_t, marshal_tq226_log_request>,
                      wrap<tq205_log_t, marshal_tq226_log_records>,
                      marshal_226_status,
                      tq205_comm_call};

const qvxs_request_right_t kRights[] = {
    {1, QVXS_RIGHT_READ},     {2, QVXS_RIGHT_READ},     {3, QVXS_RIGHT_WRITE},
    {4, QVXS_RIGHT_WRITE},    {5, QVXS_RIGHT_READ},     {6, QVXS_RIGHT_WRITE},
    {7, QVXS_RIGHT_WRITE},    {8, QVXS_RIGHT_WRITE},    {11, QVXS_RIGHT_SERVICE},
    {100, QVXS_RIGHT_READ},   {101, QVXS_RIGHT_WRITE},
};

int run(tq205_device_t *d, qvxs_comm_queue_t *queue, qvxs_comm_waiter_t *waiter,
        uint32_t command, void *input, void *output, qvxs_progress_fn progress = nullptr,
        void *context = nullptr) {
    return qvxs_driver_run(queue, waiter, tq205_comm_call, &d->proto, command, input, output,
                           progress, context);
}

int create(const Model &m, qvxs_device_t *device, qvxs_device_create_args_t *a) {
    if (!usb_recorder::offered(device, a, m.type)) return 0;
    auto *d = new (std::nothrow) tq205_device_t();
    if (d == nullptr) return ERR_NOT_ENOUGH_MEMORY;
    d->model = m.number;
    d->queue = a->queue;
    d->last_identity = -1;
    bbuf_zero(&d->stream);
    device->context = d;
    usb_recorder::log_created(a, m.type);
    qvxs_device_set_open_state(
        device, tq205_comm_open_model(&d->proto, m.number, a->channel, a->path, device->quick));
    d->proto.trace.log_level = -1;
    usb_recorder::read_settings(a, &d->proto);
    d->proto.trace.module = m.type;
    return 0;
}

int read_log(const Model &m, tq205_device_t *d, qvxs_device_request_args_t *a) {
    tq205_log_request_t input{};
    int rc = qvxs_driver_read_input(a->input, m.log_request, &input);
    if (rc != 0) return rc;
    tq205_log_t log;
    rc = tq205_log_init(&log);
    if (rc != 0) return rc;
    rc = run(d, a->queue, a->waiter, TQ205_CMD_READ_LOG, &input, &log, a->progress,
             a->progress_context);
    if (rc == 0) rc = qvxs_driver_write_answer(a->answer, m.log, &log);
    tq205_log_free(&log);
    return rc;
}

int request(const Model &m, qvxs_device_t *device, tq205_device_t *d,
            qvxs_device_request_args_t *a) {
    if (a == nullptr) return ERR_INVALID_PARAMETER;
    const tq217_request_row_t rows[] = {
        {1, TQ205_CMD_STATUS, nullptr, 1, m.head, sizeof(tq205_status_head_t)},
        {2, TQ205_CMD_GET_SETTINGS, nullptr, 0, m.settings, sizeof(tq205_settings_t)},
        {3, TQ205_CMD_SET_SETTINGS, m.settings, sizeof(tq205_settings_t), nullptr, 0},
        {4, TQ205_CMD_SET_CLOCK, kU32, sizeof(uint32_t), nullptr, 0},
        {6, TQ205_CMD_CLEAR_MEMORY, nullptr, 0, nullptr, 0},
        {7, TQ205_CMD_RESET_COUNTERS, nullptr, 0, nullptr, 0},
        {8, TQ205_CMD_START, nullptr, 0, nullptr, 0},
        {11, TQ205_CMD_FIRMWARE, m.path, sizeof(tq205_firmware_path_t), nullptr, 0},
        {100, TQ205_CMD_GET_SETTINGS, nullptr, 0, m.settings, sizeof(tq205_settings_t)},
        {101, TQ205_CMD_SET_SETTINGS, m.settings, sizeof(tq205_settings_t), nullptr, 0},
    };
    int rc;
    if (a->code == 5) {
        rc = read_log(m, d, a);
    } else {
        const tq217_request_row_t *row = tq217_request_find(rows, std::size(rows), a->code);
        if (row == nullptr) return ERR_INVALID_PARAMETER;
        rc = tq217_request_run(row, a, tq205_comm_call, &d->proto, nullptr);
    }
    if (a->code != 100 && (rc == 0 || a->code == 101)) {
        qvxs_device_lock(device);
        d->refresh = true;
        qvxs_device_unlock(device);
    }
    return rc;
}

int fail(qvxs_device_t *device, tq205_device_t *d, int rc) {
    d->status_valid = false;
    d->last_identity = -1;
    return qvxs_device_set_error_state(device, rc) ? 0 : rc;
}

void store(const Model &m, qvxs_device_t *device, tq205_device_t *d, const tq205_status_t &work,
           bool marshal, int *rc) {
    qvxs_device_lock(device);
    d->status = work;
    if (marshal) *rc = qvxs_driver_write_answer(&d->stream, m.status, &d->status);
    qvxs_device_unlock(device);
}

int poll(const Model &m, qvxs_device_t *device, tq205_device_t *d, qvxs_device_poll_args_t *a) {
    // A new identity starts the reading again once in the same poll.
    for (int pass = 0; pass < 2; ++pass) {
        qvxs_device_lock(device);
        tq205_status_t work = d->status;
        uint64_t now = sys_tick_count64();
        bool skip = d->read_once && now - d->last_read_ms < qvxs_test_controls().tq205_read_ms && !d->refresh &&
                    d->status_valid;
        if (!skip) d->refresh = false;
        qvxs_device_unlock(device);
        if (skip) {
            a->interval_sec = 0;
            a->interval_usec = 250000;
            return 0;
        }
        d->last_read_ms = now;
        d->read_once = true;
        uint8_t accept = qvxs_get_global_flag();
        int rc = run(d, a->queue, a->waiter, TQ205_CMD_STATUS, &accept, &work.head);
        if (rc == ERR_FIRMWARE_VERSION) {
            qvxs_device_set_state(device, QVXS_STATE_FIRMWARE);
            d->status_valid = true;
            return 0;
        }
        if (rc != 0) return fail(device, d, rc);
        store(m, device, d, work, false, &rc);
        if (!d->status_valid || work.head.settings_counter != d->last_counter) {
            rc = run(d, a->queue, a->waiter, TQ205_CMD_GET_SETTINGS, nullptr, &work.settings);
            if (rc != 0) return fail(device, d, rc);
            d->last_counter = work.head.settings_counter;
            store(m, device, d, work, false, &rc);
        }
        rc = run(d, a->queue, a->waiter, TQ205_CMD_MEMORY_SUMMARY, nullptr, &work.memory);
        if (rc != 0) return fail(device, d, rc);
        store(m, device, d, work, false, &rc);
        rc = run(d, a->queue, a->waiter, TQ205_CMD_UPDATE_CACHE, nullptr, nullptr);
        if (rc != 0) return fail(device, d, rc);
        if (d->last_identity != -1 && d->last_identity != work.head.identity) {
            qvxs_device_set_state(device, QVXS_STATE_ESTABLISHING);
            d->status_valid = false;
            d->last_identity = -1;
            qvxs_device_lock(device);
            d->refresh = true;
            qvxs_device_unlock(device);
            continue;
        }
        d->last_identity = work.head.identity;
        store(m, device, d, work, true, &rc);
        if (rc != 0) return fail(device, d, rc);
        qvxs_device_set_state(device, QVXS_STATE_OK);
        d->status_valid = true;
        a->interval_sec = 0;
        a->interval_usec = 250000;
        return 0;
    }
    return 0;
}

int detect(const Model &, qvxs_device_t *device, tq205_device_t *d,
           qvxs_device_detect_args_t *a) {
    a->answered = 0;
    if (!d->status_valid) {
        uint8_t accept = 0;
        tq205_status_head_t head{};
        int rc = run(d, d->queue, nullptr, TQ205_CMD_STATUS, &accept, &head);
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

const usb_recorder::driver_t<tq205_device_t, Model> kDriver = {
    create, request, poll, detect, tq205_comm_close, kRights, std::size(kRights)};

}  // namespace

int tq205_model_driver(qvxs_device_t *device, uint32_t function, void *args) {
    return usb_recorder::entry(kDriver, kTq205, device, function, args);
}

int tq226_model_driver(qvxs_device_t *device, uint32_t function, void *args) {
    return usb_recorder::entry(kDriver, kTq226, device, function, args);
}
