// Server-side drivers of the TQ205 and TQ226: create, poll, requests,
// detection. The two differ in type name, model number and head layout.
#include <array>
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

using namespace qvxs_rights;

int log_prepare(void *answer) { return tq205_log_init(static_cast<tq205_log_t *>(answer)); }
void log_release(void *answer) { tq205_log_free(static_cast<tq205_log_t *>(answer)); }

// The two models' tables differ in their records' marshallers.
template <auto Head, auto Settings, auto Path, auto LogRequest, auto Log>
constexpr std::array<qvxs_request_row_t, 11> requests() {
    return {
        qvxs_row_version<Head>(R, TQ205_CMD_STATUS),
        qvxs_row_out<Settings>(2, R, TQ205_CMD_GET_SETTINGS),
        qvxs_row_in<Settings>(3, W, TQ205_CMD_SET_SETTINGS),
        qvxs_row_in<marshal_u32>(4, W, TQ205_CMD_SET_CLOCK),
        qvxs_row_records<LogRequest, Log, log_prepare, log_release>(5, R, TQ205_CMD_READ_LOG),
        qvxs_row_bare(6, W, TQ205_CMD_CLEAR_MEMORY),
        qvxs_row_bare(7, W, TQ205_CMD_RESET_COUNTERS),
        qvxs_row_bare(8, W, TQ205_CMD_START),
        qvxs_row_in<Path>(11, S, TQ205_CMD_FIRMWARE),
        qvxs_row_out<Settings>(100, R, TQ205_CMD_GET_SETTINGS),
        qvxs_row_in<Settings>(101, W, TQ205_CMD_SET_SETTINGS),
    };
}

constexpr auto kTq205Requests =
    requests<marshal_tq205_status_head, marshal_tq205_mission_settings, marshal_tq205_firmware_path,
             marshal_tq205_log_request, marshal_tq205_log_records>();
constexpr auto kTq226Requests =
    requests<marshal_tq226_status_head, marshal_tq226_mission_settings, marshal_tq226_firmware_path,
             marshal_tq226_log_request, marshal_tq226_log_records>();

struct Model {
    uint16_t number;
    const char *type;
    const qvxs_request_row_t *requests;
    size_t request_count;
    marshal_fn_t status;
    qvxs_comm_handler_fn call;
};

constexpr Model kTq205 = {205, "TQ205", kTq205Requests.data(), kTq205Requests.size(),
                      qvxs_marshal<marshal_tq205_status>, tq205_comm_call};
constexpr Model kTq226 = {226, "TQ226", kTq226Requests.data(), kTq226Requests.size(),
                      qvxs_marshal<marshal_tq226_status>, tq205_comm_call};

int run(tq205_device_t *d, qvxs_comm_queue_t *queue, qvxs_comm_waiter_t *waiter,
        uint32_t command, void *input, void *output, qvxs_progress_fn progress = nullptr,
        void *context = nullptr) {
    return qvxs_driver_run(queue, waiter, tq205_comm_call, &d->proto, command, input, output,
                           progress, context);
}

int open_device(const Model &m, qvxs_device_t *device, tq205_device_t *d, qvxs_device_create_args_t *a) {
    d->model = m.number;
    d->last_identity = -1;
    qvxs_device_set_open_state(
        device, tq205_comm_open_model(&d->proto, m.number, a->channel, a->path, device->quick));
    d->proto.trace.log_level = -1;
    usb_recorder::read_settings(a, &d->proto);
    d->proto.trace.module = m.type;
    return 0;
}

int serve(const Model &m, qvxs_device_t *device, tq205_device_t *d, qvxs_device_request_args_t *a) {
    const qvxs_request_row_t *row = qvxs_request_find(m.requests, m.request_count, a->code);
    if (row == nullptr) return ERR_INVALID_PARAMETER;
    int rc = qvxs_request_run(row, a, m.call, &d->proto);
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
    return qvxs_driver_fail(device, rc);
}

void store(const Model &m, qvxs_device_t *device, tq205_device_t *d, const tq205_status_t &work,
           bool marshal, int *rc) {
    qvxs_device_lock(device);
    d->status = work;
    if (marshal) *rc = qvxs_driver_write_answer(&d->stream, m.status, &d->status);
    qvxs_device_unlock(device);
}

int poll_device(const Model &m, qvxs_device_t *device, tq205_device_t *d, qvxs_device_poll_args_t *a) {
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
        d->status_valid = true;
        return qvxs_driver_polled(device, a, 250000);
    }
    return 0;
}

int detect_device(const Model &, qvxs_device_t *device, tq205_device_t *d, qvxs_device_detect_args_t *a) {
    return qvxs_driver_detect(device, a, d->status_valid, [d] {
        uint8_t accept = 0;
        tq205_status_head_t head{};
        return run(d, d->queue, nullptr, TQ205_CMD_STATUS, &accept, &head);
    });
}

struct Steps {
    using device_t = tq205_device_t;
    static constexpr auto open = open_device;
    static int close(device_t *d) { return tq205_comm_close(&d->proto); }
    static constexpr auto request = serve;
    static constexpr auto poll = poll_device;
    static constexpr auto detect = detect_device;
};

}  // namespace

int tq205_model_driver(qvxs_device_t *device, uint32_t function, void *args) {
    return qvxs_model_entry<usb_recorder::driver<Steps, kTq205>>(device, function, args);
}

int tq226_model_driver(qvxs_device_t *device, uint32_t function, void *args) {
    return qvxs_model_entry<usb_recorder::driver<Steps, kTq226>>(device, function, args);
}
