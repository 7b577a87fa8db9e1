// Server-side drivers of the TQ251 and TQ251v2: create, poll, requests and
// detection. The two share their frame (one template over the model); the
// polls differ: the TQ251 reads its serial number on every exchanging
// poll, the TQ251v2 its version record every 15 s.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "common/err.h"
#include "common/sys.h"
#include "server/drivers/tq217/tq217_driver.h"
#include "server/drivers/tq251/tq251_comm.h"
#include "server/drivers/tq251/tq251_driver.h"
#include "server/drivers/tq251/tq251v2_comm.h"
#include "server/qvxs.h"

namespace {

template <typename T, int (*F)(bbuf_t *, marshal_mode_t, T *)>
int wrap(bbuf_t *s, marshal_mode_t m, void *r) {
    return F(s, m, static_cast<T *>(r));
}

template <typename T, int (*F)(bbuf_t *, marshal_mode_t, T *)>
constexpr tq217_request_row_t in(uint32_t code) {
    return {code, code, wrap<T, F>, sizeof(T), nullptr, 0};
}
template <typename T, int (*F)(bbuf_t *, marshal_mode_t, T *)>
constexpr tq217_request_row_t out(uint32_t code) {
    return {code, code, nullptr, 0, wrap<T, F>, sizeof(T)};
}
constexpr tq217_request_row_t bare(uint32_t code) { return {code, code, nullptr, 0, nullptr, 0}; }

// Request 1 passes an empty input: the version check without the
// permission for a newer generation.
const tq217_request_row_t kTq251Requests[] = {
    {1, TQ251_CMD_GET_VERSION, nullptr, 1, wrap<tq251_version_t, marshal_tq251_status_head>,
     sizeof(tq251_version_t)},
    in<tq251_clock_t, marshal_tq251_clock>(2),
    out<tq251_alarms_t, marshal_tq251_alarms>(3),
    in<tq251_alarms_t, marshal_tq251_alarms>(4),
    out<tq251_status_body_t, marshal_tq251_status_body>(5),
    bare(8),
    bare(9),
    out<tq251_log_settings_t, marshal_tq251_log_settings>(10),
    in<tq251_log_settings_t, marshal_tq251_log_settings>(11),
    in<tq251_service_settings_t, marshal_tq251_service_settings>(13),
    out<int16_t, marshal_s16>(14),
    out<tq251_calibration_t, marshal_tq251_panel_calibration>(15),
    in<tq251_calibration_t, marshal_tq251_panel_calibration>(16),
    in<tq251_calibration_t, marshal_tq251_probe_calibration>(17),
    bare(18),
    bare(19),
    out<tq251_calibration_t, marshal_tq251_probe_calibration>(20),
    in<tq251_probe_t, marshal_tq251_probe_settings>(21),
    out<tq251_settings_t, marshal_tq251_settings>(22),
    in<tq251_settings_t, marshal_tq251_settings>(23),
    bare(25),
    in<uint8_t, marshal_tq251_setting_flag>(26),
    in<uint8_t, marshal_tq251_byte>(27),
    in<uint16_t, marshal_tq251_word>(28),
    bare(29),
};

const tq217_request_row_t kTq251v2Requests[] = {
    {1, TQ251V2_CMD_GET_VERSION, nullptr, 1, wrap<tq251v2_version_t, marshal_tq251v2_status_head>,
     sizeof(tq251v2_version_t)},
    in<tq251v2_clock_t, marshal_tq251v2_clock>(2),
    out<tq251v2_alarms_t, marshal_tq251v2_alarms>(3),
    in<tq251v2_alarms_t, marshal_tq251v2_alarms>(4),
    out<tq251v2_status_body_t, marshal_tq251v2_status_body>(5),
    bare(7),
    bare(8),
    bare(9),
    out<tq251v2_log_settings_t, marshal_tq251v2_log_settings>(10),
    in<tq251v2_log_settings_t, marshal_tq251v2_log_settings>(11),
    in<tq251v2_service_settings_t, marshal_tq251v2_service_settings>(13),
    out<int16_t, marshal_s16>(14),
    out<tq251v2_panel_calibration_t, marshal_tq251v2_panel_calibration>(15),
    in<tq251v2_panel_calibration_t, marshal_tq251v2_panel_calibration>(16),
    bare(17),
    out<tq251v2_settings_t, marshal_tq251v2_settings>(19),
    in<tq251v2_settings_t, marshal_tq251v2_settings>(20),
    out<tq251v2_bluetooth_t, marshal_tq251v2_bluetooth>(21),
    in<tq251v2_bluetooth_t, marshal_tq251v2_bluetooth>(22),
    bare(23),
    in<tq251v2_probe_settings_t, marshal_tq251v2_probe_settings>(24),
    out<tq251v2_probe_calibration_t, marshal_tq251v2_probe_calibration>(25),
    in<tq251v2_probe_calibration_t, marshal_tq251v2_probe_calibration>(26),
    bare(27),
    out<tq251v2_display_t, marshal_tq251v2_display>(28),
    in<tq251v2_display_t, marshal_tq251v2_display>(29),
    out<tq251v2_bt_service_t, marshal_tq251v2_service_bluetooth>(30),
    bare(31),
};

constexpr uint32_t R = QVXS_RIGHT_READ, W = QVXS_RIGHT_WRITE, S = QVXS_RIGHT_SERVICE;

// Reads need read; changes of the device write; calibration, service
// settings and the service commands service.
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

constexpr uint32_t kPollUsec = 250000;
constexpr uint64_t kPanelSwitchGap = 1200;
constexpr uint64_t kIdentityLife = 15;
constexpr uint64_t kReopenAfter = 10;
constexpr uint8_t kReopenFailures = 21;

template <typename M>
struct Driver {
    typename M::comm_t proto;
    qvxs_comm_queue_t *queue = nullptr;
    // Written by requests and detection on their threads, read by the poll.
    std::atomic<bool> line_ready{false};
    std::atomic<bool> communicating{false};
    std::atomic<bool> setup_requested{false};
    std::atomic<bool> identity_read{false};
    std::atomic<bool> refresh{false};
    int32_t last_serial = -1;
    int64_t last_second = -1;
    uint64_t last_panel_switch = 0;
    bool panel_switched = false;
    // TQ251v2: the version record's age, the last stored poll, flag 13.
    uint64_t identity_time = 0;
    uint64_t last_poll_time = 0;
    bool flag13 = false;
    // The panel mode as requested, under the device's lock; the protocol
    // context takes it with the next line set-up.
    typename M::panel_t panel{0, 1};
    typename M::status_t status{};
    bbuf_t stream;
};

struct Tq251Model {
    using comm_t = tq251_comm_t;
    using status_t = tq251_status_t;
    using body_t = tq251_status_body_t;
    using version_t = tq251_version_t;
    using panel_t = tq251_panel_mode_t;
    static constexpr const char *kType = "TQ251";
    static constexpr uint32_t kLastCode = 29;
    static constexpr uint32_t kLogCode = 7;
    static constexpr const tq217_request_row_t *kRequests = kTq251Requests;
    static constexpr size_t kRequestCount = sizeof kTq251Requests / sizeof kTq251Requests[0];
    static constexpr const qvxs_request_right_t *kRights = kTq251Rights;
    static constexpr size_t kRightCount = sizeof kTq251Rights / sizeof kTq251Rights[0];
    static bool identity_code(uint32_t code) {
        return code == 13 || code == 16 || code == 17 || code == 18 || code == 19 || code == 21;
    }
    static int open(comm_t *c, comm_channel_t *p, const char *path, bool quick) {
        return tq251_comm_open(c, p, path, quick);
    }
    static int setup(comm_t *c, bool full) { return tq251_comm_line_setup(c, full); }
    static int close(comm_t *c) { return tq251_comm_close(c); }
    static int call(void *c, qvxs_comm_request_t *r) { return tq251_comm_call(static_cast<comm_t *>(c), r); }
    static int marshal(bbuf_t *s, marshal_mode_t m, status_t *r) { return marshal_tq251_status(s, m, r); }
    static int marshal_panel(bbuf_t *s, marshal_mode_t m, void *r) {
        return marshal_tq251_panel_mode(s, m, static_cast<panel_t *>(r));
    }
    static int log_request(Driver<Tq251Model> *d, qvxs_device_request_args_t *a);
};

struct Tq251v2Model {
    using comm_t = tq251v2_comm_t;
    using status_t = tq251v2_status_t;
    using body_t = tq251v2_status_body_t;
    using version_t = tq251v2_version_t;
    using panel_t = tq251v2_panel_mode_t;
    static constexpr const char *kType = "TQ251v2";
    static constexpr uint32_t kLastCode = 31;
    static constexpr uint32_t kLogCode = 6;
    static constexpr const tq217_request_row_t *kRequests = kTq251v2Requests;
    static constexpr size_t kRequestCount = sizeof kTq251v2Requests / sizeof kTq251v2Requests[0];
    static constexpr const qvxs_request_right_t *kRights = kTq251v2Rights;
    static constexpr size_t kRightCount = sizeof kTq251v2Rights / sizeof kTq251v2Rights[0];
    static bool identity_code(uint32_t code) {
        return code == 13 || code == 16 || code == 17 || code == 24 || code == 26 || code == 27;
    }
    static int open(comm_t *c, comm_channel_t *p, const char *path, bool quick) {
        return tq251v2_comm_open(c, p, path, quick);
    }
    static int setup(comm_t *c, bool full) { return tq251v2_comm_line_setup(c, full); }
    static int close(comm_t *c) { return tq251v2_comm_close(c); }
    static int call(void *c, qvxs_comm_request_t *r) { return tq251v2_comm_call(static_cast<comm_t *>(c), r); }
    static int marshal(bbuf_t *s, marshal_mode_t m, status_t *r) { return marshal_tq251v2_status(s, m, r); }
    static int marshal_panel(bbuf_t *s, marshal_mode_t m, void *r) {
        return marshal_tq251v2_panel_mode(s, m, static_cast<panel_t *>(r));
    }
    static int log_request(Driver<Tq251v2Model> *d, qvxs_device_request_args_t *a);
};

template <typename M>
int run(Driver<M> *d, qvxs_comm_queue_t *queue, qvxs_comm_waiter_t *waiter, uint32_t command, void *input,
        void *output) {
    return qvxs_driver_run(queue, waiter, M::call, &d->proto, command, input, output, nullptr, nullptr);
}

// The TQ251 log: the six parts of its area live for the request only.
int Tq251Model::log_request(Driver<Tq251Model> *d, qvxs_device_request_args_t *a) {
    auto *area = static_cast<tq251_log_area_t *>(calloc(1, sizeof(tq251_log_area_t)));
    if (area == nullptr) return ERR_NOT_ENOUGH_MEMORY;
    tq251_log_t log{};
    log.area = area;
    int rc = qvxs_driver_run(a->queue, a->waiter, call, &d->proto, TQ251_CMD_GET_LOG, nullptr, &log,
                             a->progress, a->progress_context);
    if (rc == 0) rc = qvxs_driver_write_answer(a->answer, wrap<tq251_log_t, marshal_tq251_log_records>, &log);
    free(area);
    return rc;
}

// The TQ251v2 log: owning lists, disposed once the answer is written.
int Tq251v2Model::log_request(Driver<Tq251v2Model> *d, qvxs_device_request_args_t *a) {
    std::unique_ptr<tq251v2_log_t> log(new (std::nothrow) tq251v2_log_t());
    if (log == nullptr) return ERR_NOT_ENOUGH_MEMORY;
    list_init(&log->records, 1);
    for (auto &l : log->channels) list_init(&l, 1);
    int rc = qvxs_driver_run(a->queue, a->waiter, call, &d->proto, TQ251V2_CMD_GET_LOG, nullptr, log.get(),
                             a->progress, a->progress_context);
    if (rc == 0)
        rc = qvxs_driver_write_answer(a->answer, wrap<tq251v2_log_t, marshal_tq251v2_log_records>, log.get());
    list_dispose(&log->records);
    for (auto &l : log->channels) list_dispose(&l);
    return rc;
}

template <typename M>
struct SetupCall {
    qvxs_device_t *device;
    Driver<M> *driver;
    bool full;
};

// Runs as the queue's active call: the panel mode goes into the protocol
// context only here, never beside an exchange.
template <typename M>
int run_setup(void *p) {
    auto *call = static_cast<SetupCall<M> *>(p);
    Driver<M> *d = call->driver;
    qvxs_device_lock(call->device);
    d->proto.base.panel_mode = d->panel.on ? 1 : 0;
    d->proto.base.panel_mode_value = d->panel.counter;
    qvxs_device_unlock(call->device);
    return M::setup(&d->proto, call->full);
}

template <typename M>
int line_setup(qvxs_device_t *device, Driver<M> *d, qvxs_comm_queue_t *queue, qvxs_comm_waiter_t *waiter,
               bool full) {
    SetupCall<M> call = {device, d, full};
    return tq217_line_setup_queued(queue, waiter, run_setup<M>, &call);
}

template <typename M>
int create(qvxs_device_t *device, qvxs_device_create_args_t *a) {
    if (a == nullptr || a->type == nullptr || strcmp(a->type, M::kType) != 0) {
        device->context = nullptr;
        return 0;
    }
    auto *d = new (std::nothrow) Driver<M>();
    if (d == nullptr) return ERR_NOT_ENOUGH_MEMORY;
    d->queue = a->queue;
    d->last_poll_time = sys_uptime_seconds();
    bbuf_zero(&d->stream);
    qvxs_log(LOG_LEVEL_INFO, "  type: %s", M::kType);
    qvxs_log(LOG_LEVEL_INFO, "  port: %s", a->path != nullptr ? a->path : "");
    int rc = qvxs_device_set_open_state(device, M::open(&d->proto, a->channel, a->path, device->quick));
    if (rc != 0) {
        delete d;
        return rc;
    }
    ascii_comm_t &base = d->proto.base;
    base.log = qvxs_log_get();
    base.panel_mode = 0;
    base.panel_mode_value = 1;
    static const char *const keys[] = {"log_level",         "error_retries",    "timeout",
                                       "mem_clear_timeout", "data_error_delay", "after_write_delay"};
    int32_t values[] = {base.log_level,
                        static_cast<int32_t>(base.attempts),
                        static_cast<int32_t>(base.timeout_ms),
                        static_cast<int32_t>(base.long_timeout_ms),
                        static_cast<int32_t>(base.error_pause_ms),
                        static_cast<int32_t>(base.after_write_delay_ms)};
    int32_t *const pointers[] = {&values[0], &values[1], &values[2], &values[3], &values[4], &values[5]};
    qvxs_driver_read_tuning(a->settings, keys, pointers, sizeof keys / sizeof keys[0]);
    base.log_level = values[0];
    base.attempts = static_cast<uint32_t>(values[1]);
    base.timeout_ms = static_cast<uint32_t>(values[2]);
    base.long_timeout_ms = static_cast<uint32_t>(values[3]);
    base.error_pause_ms = static_cast<uint32_t>(values[4]);
    base.after_write_delay_ms = static_cast<uint32_t>(values[5]);
    device->context = d;
    return 0;
}

template <typename M>
int destroy(qvxs_device_t *device, Driver<M> *d) {
    M::close(&d->proto);
    d->refresh = true;
    bbuf_free(&d->stream);
    delete d;
    device->context = nullptr;
    return 0;
}

template <typename M>
int request(qvxs_device_t *device, Driver<M> *d, qvxs_device_request_args_t *a) {
    if (a == nullptr) return ERR_INVALID_PARAMETER;
    if (a->code == 12) {
        typename M::panel_t p{};
        int rc = qvxs_driver_read_input(a->input, M::marshal_panel, &p);
        if (rc != 0) return rc;
        p.on = p.on ? 1 : 0;
        qvxs_device_lock(device);
        const bool changed = p.on != d->panel.on || p.counter != d->panel.counter;
        if (changed) d->panel = p;
        qvxs_device_unlock(device);
        if (changed) d->setup_requested = true;
        return 0;
    }
    if (a->code < 1 || a->code > M::kLastCode) return ERR_INVALID_PARAMETER;
    int rc;
    if (a->code == M::kLogCode) {
        rc = M::log_request(d, a);
    } else {
        const tq217_request_row_t *row = tq217_request_find(M::kRequests, M::kRequestCount, a->code);
        if (row == nullptr) return ERR_INVALID_PARAMETER;
        rc = tq217_request_run(row, a, M::call, &d->proto, nullptr);
    }
    if (rc != 0) return rc;
    d->refresh = true;
    if (M::identity_code(a->code)) d->identity_read = false;
    return 0;
}

template <typename M>
int fail(qvxs_device_t *device, Driver<M> *d, int rc) {
    d->communicating = false;
    d->last_serial = -1;
    return qvxs_device_set_error_state(device, rc) ? 0 : rc;
}

// Stores the body with the panel mode as it was when the poll began.
template <typename M>
void store(qvxs_device_t *device, Driver<M> *d, const typename M::body_t &body, const typename M::panel_t &panel,
           qvxs_device_poll_args_t *a) {
    qvxs_device_lock(device);
    d->status.body = body;
    d->status.panel_mode = panel;
    // When no room can be had the last marshalled status stays.
    bbuf_t fresh;
    bbuf_zero(&fresh);
    const int size = M::marshal(&fresh, MARSHAL_SIZE, &d->status);
    if (size >= 0 && bbuf_alloc(&fresh, static_cast<uint32_t>(size)) == 0 &&
        M::marshal(&fresh, MARSHAL_WRITE, &d->status) == 0) {
        bbuf_free(&d->stream);
        d->stream = fresh;
    } else {
        bbuf_free(&fresh);
    }
    qvxs_device_unlock(device);
    qvxs_device_set_state(device, QVXS_STATE_OK);
    d->communicating = true;
    a->interval_sec = 0;
    a->interval_usec = kPollUsec;
}

// Line set-up when needed, then the panel mode of this poll.
template <typename M>
int prepare_line(qvxs_device_t *device, Driver<M> *d, qvxs_device_poll_args_t *a, typename M::panel_t *panel) {
    const bool requested = d->setup_requested;
    if (!d->line_ready || !d->communicating || requested) {
        int rc = line_setup(device, d, a->queue, a->waiter, !requested);
        if (rc != 0) return rc;
        d->line_ready = true;
        d->setup_requested = false;
    }
    qvxs_device_lock(device);
    *panel = d->panel;
    qvxs_device_unlock(device);
    return 0;
}

// Pace: at most one exchange a second unless a request asked for one.
template <typename M>
bool paced(Driver<M> *d, qvxs_device_poll_args_t *a) {
    sys_time_t now{};
    sys_time_now(&now);
    if (now.sec <= d->last_second && !d->refresh && d->communicating) {
        a->interval_sec = 0;
        a->interval_usec = kPollUsec;
        return true;
    }
    d->last_second = now.sec;
    d->refresh = false;
    return false;
}

// Low supply voltage switches to panel mode, at most once every 1200 s.
template <typename M>
void auto_panel(qvxs_device_t *device, Driver<M> *d) {
    const uint64_t now = sys_uptime_seconds();
    if (d->panel_switched && now - d->last_panel_switch <= kPanelSwitchGap) return;
    d->panel_switched = true;
    d->last_panel_switch = now;
    qvxs_device_lock(device);
    d->panel.on = 1;
    qvxs_device_unlock(device);
    d->setup_requested = true;
}

int poll_tq251(qvxs_device_t *device, Driver<Tq251Model> *d, qvxs_device_poll_args_t *a) {
    tq251_panel_mode_t panel{};
    int rc = prepare_line(device, d, a, &panel);
    if (rc != 0) return rc;
    auto body = std::make_unique<tq251_status_body_t>();
    if (panel.on) {
        store(device, d, *body, panel, a);
        return 0;
    }
    // A serial number that changes again at once is left to the next poll.
    for (int pass = 0; pass < 2; ++pass) {
        if (paced(d, a)) return 0;
        if (!d->communicating || !d->identity_read) {
            uint8_t accept = qvxs_get_global_flag();
            tq251_version_t version{};
            rc = run(d, a->queue, a->waiter, TQ251_CMD_GET_VERSION, &accept, &version);
            if (rc == ERR_FIRMWARE_VERSION) {
                qvxs_device_set_state(device, QVXS_STATE_FIRMWARE);
                return 0;
            }
            if (rc != 0) {
                int other = run(d, a->queue, a->waiter, TQ251_CMD_CHECK_V2, nullptr, nullptr);
                if (other == ERR_FIRMWARE_VERSION || other == ERR_OTHER_TYPE) {
                    qvxs_device_set_state(device, other == ERR_OTHER_TYPE ? QVXS_STATE_OTHER_TYPE : QVXS_STATE_FIRMWARE);
                    return 0;
                }
                return fail(device, d, rc);
            }
            if ((rc = run(d, a->queue, a->waiter, TQ251_CMD_GET_SERIAL, nullptr, body.get())) != 0)
                return fail(device, d, rc);
            qvxs_device_lock(device);
            d->status.version = version;
            d->status.body.panel_calibration = body->panel_calibration;
            qvxs_device_unlock(device);
            d->identity_read = true;
        }
        if ((rc = run(d, a->queue, a->waiter, TQ251_CMD_GET_SERIAL, nullptr, body.get())) != 0)
            return fail(device, d, rc);
        if (d->last_serial != -1 && d->last_serial != body->serial) {
            // Another recorder answers on the path.
            run(d, a->queue, a->waiter, TQ251_CMD_CLEAR_CACHES, nullptr, nullptr);
            qvxs_device_set_state(device, QVXS_STATE_ESTABLISHING);
            d->communicating = false;
            d->last_serial = -1;
            continue;
        }
        d->last_serial = body->serial;
        if ((rc = run(d, a->queue, a->waiter, TQ251_CMD_GET_STATUS, nullptr, body.get())) != 0)
            return fail(device, d, rc);
        if (body->flags.low_voltage) auto_panel(device, d);
        store(device, d, *body, panel, a);
        return 0;
    }
    return 0;
}

int poll_tq251v2(qvxs_device_t *device, Driver<Tq251v2Model> *d, qvxs_device_poll_args_t *a) {
    const uint64_t uptime = sys_uptime_seconds();
    // Silent since the Bluetooth module was busy: the group reopens the channel.
    if (!d->communicating && d->flag13 && uptime - d->last_poll_time > kReopenAfter) {
        qvxs_device_set_failures(device, kReopenFailures);
        d->last_poll_time = uptime;
    }
    tq251v2_panel_mode_t panel{};
    int rc = prepare_line(device, d, a, &panel);
    if (rc != 0) return rc;
    auto body = std::make_unique<tq251v2_status_body_t>();
    if (panel.on) {
        store(device, d, *body, panel, a);
        d->last_poll_time = sys_uptime_seconds();
        return 0;
    }
    for (int pass = 0; pass < 2; ++pass) {
        if (paced(d, a)) return 0;
        int32_t serial = d->last_serial;
        const uint64_t now = sys_uptime_seconds();
        if (!(d->communicating && d->identity_read && now - d->identity_time <= kIdentityLife)) {
            uint8_t accept = qvxs_get_global_flag();
            tq251v2_version_t version{};
            rc = run(d, a->queue, a->waiter, TQ251V2_CMD_GET_VERSION, &accept, &version);
            if (rc == ERR_FIRMWARE_VERSION) {
                qvxs_device_set_state(device, QVXS_STATE_FIRMWARE);
                return 0;
            }
            if (rc != 0) {
                int other = run(d, a->queue, a->waiter, TQ251V2_CMD_CHECK_V1, nullptr, nullptr);
                if (other == ERR_FIRMWARE_VERSION || other == ERR_OTHER_TYPE) {
                    qvxs_device_set_state(device, other == ERR_OTHER_TYPE ? QVXS_STATE_OTHER_TYPE : QVXS_STATE_FIRMWARE);
                    return 0;
                }
                return fail(device, d, rc);
            }
            qvxs_device_lock(device);
            d->status.version = version;
            qvxs_device_unlock(device);
            d->identity_read = true;
            d->identity_time = now;
            serial = version.serial;
        }
        if (d->last_serial != -1 && d->last_serial != serial) {
            run(d, a->queue, a->waiter, TQ251V2_CMD_CLEAR_CACHES, nullptr, nullptr);
            qvxs_device_set_state(device, QVXS_STATE_ESTABLISHING);
            d->communicating = false;
            d->last_serial = -1;
            continue;
        }
        d->last_serial = serial;
        if ((rc = run(d, a->queue, a->waiter, TQ251V2_CMD_GET_STATUS, nullptr, body.get())) != 0)
            return fail(device, d, rc);
        d->flag13 = body->flags.flag[TQ251V2_STATUS_BIT16] != 0;
        if (body->flags.flag[TQ251V2_LOW_VOLTAGE] && !d->flag13) auto_panel(device, d);
        store(device, d, *body, panel, a);
        d->last_poll_time = sys_uptime_seconds();
        return 0;
    }
    return 0;
}

int poll_model(qvxs_device_t *device, Driver<Tq251Model> *d, qvxs_device_poll_args_t *a) { return poll_tq251(device, d, a); }
int poll_model(qvxs_device_t *device, Driver<Tq251v2Model> *d, qvxs_device_poll_args_t *a) {
    return poll_tq251v2(device, d, a);
}

template <typename M>
int detect(qvxs_device_t *device, Driver<M> *d, qvxs_device_detect_args_t *a) {
    a->answered = 0;
    if (!d->line_ready) {
        int rc = line_setup(device, d, d->queue, nullptr, true);
        if (rc != 0) return rc;
        d->line_ready = true;
    }
    if (!d->communicating) {
        uint8_t accept = qvxs_get_global_flag();
        typename M::version_t version{};
        int rc = run(d, d->queue, nullptr, 1, &accept, &version);
        if (rc == ERR_FIRMWARE_VERSION) {
            qvxs_device_set_state(device, QVXS_STATE_FIRMWARE);
            d->communicating = true;
            return ERR_CALL_NOT_IMPLEMENTED;
        }
        if (rc != 0) return ERR_CALL_NOT_IMPLEMENTED;
    }
    a->answered = 1;
    return 0;
}

template <typename M>
int entry(qvxs_device_t *device, uint32_t function, void *args) {
    if (device == nullptr) return ERR_INVALID_PARAMETER;
    if (function == QVXS_FN_CREATE) return create<M>(device, static_cast<qvxs_device_create_args_t *>(args));
    if (function == QVXS_FN_RIGHTS) return qvxs_driver_rights(M::kRights, M::kRightCount, args);
    auto *d = static_cast<Driver<M> *>(device->context);
    if (d == nullptr) return ERR_INVALID_PARAMETER;
    switch (function) {
    case QVXS_FN_DESTROY:
        return destroy<M>(device, d);
    case QVXS_FN_CALL:
        return qvxs_driver_call(static_cast<qvxs_device_call_args_t *>(args), M::call, &d->proto);
    case QVXS_FN_REQUEST:
        return request<M>(device, d, static_cast<qvxs_device_request_args_t *>(args));
    case QVXS_FN_POLL:
        return poll_model(device, d, static_cast<qvxs_device_poll_args_t *>(args));
    case QVXS_FN_VARIABLES:
        return 0;
    case QVXS_FN_GET_DATA:
        return qvxs_driver_copy_status(device, &d->stream, static_cast<bbuf_t *>(args));
    case QVXS_FN_DETECT:
        return detect<M>(device, d, static_cast<qvxs_device_detect_args_t *>(args));
    case QVXS_FN_SPECIFIC: {
        int rc = line_setup(device, d, d->queue, nullptr, true);
        if (rc == 0) return 0;
        return qvxs_device_set_error_state(device, rc) ? 0 : rc;
    }
    default:
        return ERR_INVALID_PARAMETER;
    }
}

}  // namespace

int tq251_model_driver(qvxs_device_t *device, uint32_t function, void *args) {
    return entry<Tq251Model>(device, function, args);
}

int tq251v2_model_driver(qvxs_device_t *device, uint32_t function, void *args) {
    return entry<Tq251v2Model>(device, function, args);
}
