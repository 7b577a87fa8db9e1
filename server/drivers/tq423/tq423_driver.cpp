// Server-side drivers of the TQ423 and TQ237: create, poll, requests,
// detection. The two differ in type name, protocol model and record sizes.
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>
#include <string>

#include "common/err.h"
#include "common/sys.h"
#include "server/drivers/tq217/tq217_driver.h"
#include "server/drivers/tq423/tq423_comm.h"
#include "server/drivers/tq423/tq423_driver.h"
#include "server/drivers/usb_recorder.h"
#include "server/qvxs.h"

namespace {

using usb_recorder::wrap;

struct Model {
    uint16_t number;
    const char *type;
    marshal_fn_t clock;
    marshal_fn_t settings;
    size_t settings_size;
    marshal_fn_t block;
    size_t block_size;
    marshal_fn_t alarms;
    size_t alarms_size;
    marshal_fn_t alarm_memory;
    size_t alarm_memory_size;
    marshal_fn_t path;
    marshal_fn_t records;
    marshal_fn_t status;
    int (*open)(tq423_comm_t *, comm_channel_t *, const char *, bool);
    qvxs_comm_handler_fn call;
};

const Model kTq423 = {423,
                      "TQ423",
                      wrap<tq423_clock_t, marshal_tq423_clock>,
                      wrap<tq423_settings_t, marshal_tq423_settings>,
                      sizeof(tq423_settings_t),
                      wrap<tq423_block848_t, marshal_tq423_block848>,
                      sizeof(tq423_block848_t),
                      wrap<tq423_alarms_t, marshal_tq423_alarms>,
                      sizeof(tq423_alarms_t),
                      wrap<tq423_alarm_memory_t, marshal_tq423_alarm_memory>,
                      sizeof(tq423_alarm_memory_t),
                      wrap<tq423_firmware_path_t, marshal_tq423_firmware_path>,
                      wrap<list_t, marshal_tq423_log_records>,
                      wrap<tq423_status_t, marshal_tq423_status>,
                      tq423_comm_open,
                      tq423_comm_call};
const Model kTq237 = {237,
                      "TQ237",
                      wrap<tq423_clock_t, marshal_tq237_clock>,
                      wrap<tq237_settings_t, marshal_tq237_settings>,
                      sizeof(tq237_settings_t),
                      wrap<tq237_block464_t, marshal_tq237_block464>,
                      sizeof(tq237_block464_t),
                      wrap<tq237_alarms_t, marshal_tq237_alarms>,
                      sizeof(tq237_alarms_t),
                      wrap<tq237_alarm_memory_t, marshal_tq237_alarm_memory>,
                      sizeof(tq237_alarm_memory_t),
                      wrap<tq423_firmware_path_t, marshal_tq237_firmware_path>,
                      wrap<list_t, marshal_tq237_log_records>,
                      wrap<tq237_status_t, marshal_tq237_status>,
                      tq237_comm_open,
                      tq237_comm_call};

// Reads need read; changes of the device need write; the firmware update
// is a service function.
const qvxs_request_right_t kRights[] = {
    {1, QVXS_RIGHT_READ},   {2, QVXS_RIGHT_WRITE},  {3, QVXS_RIGHT_WRITE},
    {4, QVXS_RIGHT_READ},   {5, QVXS_RIGHT_READ},   {6, QVXS_RIGHT_WRITE},
    {7, QVXS_RIGHT_WRITE},  {10, QVXS_RIGHT_WRITE}, {11, QVXS_RIGHT_READ},
    {12, QVXS_RIGHT_WRITE}, {13, QVXS_RIGHT_SERVICE},
};

// Status of either model: the clock, the status block, the log progress.
union Status {
    tq423_status_t tq423;
    tq237_status_t tq237;
};

struct tq423_device_t {
    tq423_comm_t proto;
    qvxs_comm_queue_t *queue;
    uint8_t poll_state;       // 1 after a complete poll
    int32_t identity_seen;    // -1: none
    bool refresh;
    bool read_once;
    bool incompatible;        // the detection met a firmware it does not know
    bool firmware_wait;       // polls leave the device alone until a request
    uint64_t last_read_ms;
    Status status;
    bbuf_t stream;
};

// Where the parts of the status sit in either model's record.
void *block_of(const Model &m, Status &s) {
    return m.number == 237 ? static_cast<void *>(&s.tq237.block) : static_cast<void *>(&s.tq423.block);
}
tq423_log_progress_t *progress_of(const Model &m, Status &s) {
    return m.number == 237 ? &s.tq237.progress : &s.tq423.progress;
}
uint16_t identity_of(const Model &m, const Status &s) {
    return m.number == 237 ? s.tq237.block.version.identity : s.tq423.block.version.identity;
}

int run(const Model &m, tq423_device_t *d, qvxs_comm_queue_t *queue, qvxs_comm_waiter_t *waiter,
        uint32_t command, void *input, void *output, qvxs_progress_fn progress = nullptr,
        void *context = nullptr) {
    return qvxs_driver_run(queue, waiter, m.call, &d->proto, command, input, output, progress,
                           context);
}

int create(const Model &m, qvxs_device_t *device, qvxs_device_create_args_t *a) {
    if (!usb_recorder::offered(device, a, m.type)) return 0;
    auto *d = new (std::nothrow) tq423_device_t();
    if (d == nullptr) return ERR_NOT_ENOUGH_MEMORY;
    d->queue = a->queue;
    d->identity_seen = -1;
    bbuf_zero(&d->stream);
    usb_recorder::log_created(a, m.type);
    int rc = m.open(&d->proto, a->channel, a->path, device->quick != 0);
    // A channel that does not open yet is the group's to retry; a context
    // without its memory image is of no use.
    if (d->proto.flash == nullptr && rc == 0) rc = ERR_NOT_ENOUGH_MEMORY;
    if (d->proto.flash != nullptr) rc = qvxs_device_set_open_state(device, rc);
    if (rc != 0) {
        tq423_comm_close(&d->proto);
        delete d;
        device->context = nullptr;
        return rc;
    }
    device->context = d;
    usb_recorder::read_settings(a, &d->proto);
    if (d->proto.timeout_ms < 1) d->proto.timeout_ms = 1;
    return 0;
}

int read_records(const Model &m, tq423_device_t *d, qvxs_device_request_args_t *a) {
    list_t records;
    list_zero(&records);
    int rc = list_init(&records, 1);
    if (rc != 0) return rc;
    rc = run(m, d, a->queue, a->waiter, TQ423_CMD_LOG_RECORDS, nullptr, &records, a->progress,
             a->progress_context);
    if (rc == 0) rc = qvxs_driver_write_answer(a->answer, m.records, &records);
    list_dispose(&records);
    return rc;
}

int request(const Model &m, qvxs_device_t *device, tq423_device_t *d,
            qvxs_device_request_args_t *a) {
    if (a == nullptr) return ERR_INVALID_PARAMETER;
    const tq217_request_row_t rows[] = {
        {1, TQ423_CMD_GET_CLOCK, nullptr, 0, m.clock, sizeof(tq423_clock_t)},
        {2, TQ423_CMD_SET_CLOCK, m.clock, sizeof(tq423_clock_t), nullptr, 0},
        {3, TQ423_CMD_SET_SETTINGS, m.settings, m.settings_size, nullptr, 0},
        {4, TQ423_CMD_STATUS, nullptr, 0, m.block, m.block_size},
        {6, TQ423_CMD_CLEAR_LOG, nullptr, 0, nullptr, 0},
        {7, TQ423_CMD_DF, nullptr, 0, nullptr, 0},
        {10, TQ423_CMD_SET_ALARMS, m.alarms, m.alarms_size, nullptr, 0},
        {11, TQ423_CMD_ALARM_MEMORY, nullptr, 0, m.alarm_memory, m.alarm_memory_size},
        {12, TQ423_CMD_CLEAR_ALARMS, nullptr, 0, nullptr, 0},
        {13, TQ423_CMD_FIRMWARE, m.path, sizeof(tq423_firmware_path_t), nullptr, 0},
    };
    if (a->answer != nullptr) a->answer->length = 0;
    int rc;
    if (a->code == 5) {
        rc = read_records(m, d, a);
    } else {
        const tq217_request_row_t *row = tq217_request_find(rows, std::size(rows), a->code);
        if (row == nullptr) return ERR_INVALID_PARAMETER;
        rc = tq217_request_run(row, a, m.call, &d->proto, nullptr);
        if (rc == 0 && (a->code == 3 || a->code == 10)) proto_pause(d->proto.channel, qvxs_test_controls().tq423.settle_ms);
    }
    if (rc == 0) {
        qvxs_device_lock(device);
        d->refresh = true;
        qvxs_device_unlock(device);
    }
    return rc;
}

int fail(qvxs_device_t *device, tq423_device_t *d, int rc) {
    d->poll_state = 0;
    d->identity_seen = -1;
    return qvxs_device_set_error_state(device, rc) ? 0 : rc;
}

void store(qvxs_device_t *device, tq423_device_t *d, const Status &work) {
    qvxs_device_lock(device);
    d->status = work;
    qvxs_device_unlock(device);
}

int poll(const Model &m, qvxs_device_t *device, tq423_device_t *d, qvxs_device_poll_args_t *a) {
    a->interval_sec = 0;
    a->interval_usec = 250000;
    qvxs_device_lock(device);
    Status work = d->status;
    uint64_t now = sys_tick_count64();
    bool due = !d->read_once || now - d->last_read_ms >= qvxs_test_controls().tq423.read_ms || d->refresh ||
               d->poll_state != 1;
    if (d->firmware_wait && !d->refresh) due = false;
    if (due) {
        d->refresh = false;
        d->firmware_wait = false;
    }
    qvxs_device_unlock(device);
    if (!due) return 0;
    d->last_read_ms = now;
    d->read_once = true;
    // A new identity (another device on the path) reads it again at once.
    for (int pass = 0; pass < 2; ++pass) {
        uint8_t accept = qvxs_get_global_flag();
        int rc = run(m, d, a->queue, a->waiter, TQ423_CMD_STATUS, &accept, block_of(m, work));
        if (rc == ERR_FIRMWARE_VERSION) {
            qvxs_device_set_state(device, QVXS_STATE_FIRMWARE);
            d->poll_state = 1;
            d->firmware_wait = true;
            return 0;
        }
        if (rc != 0) return fail(device, d, rc);
        tq423_clock_t clock{};
        rc = run(m, d, a->queue, a->waiter, TQ423_CMD_GET_CLOCK, nullptr, &clock);
        if (rc != 0) return fail(device, d, rc);
        // Both status records begin with the clock.
        work.tq423.clock = clock;
        store(device, d, work);
        rc = run(m, d, a->queue, a->waiter, TQ423_CMD_READ_LOG, nullptr, nullptr);
        if (rc != 0) return fail(device, d, rc);
        rc = run(m, d, a->queue, a->waiter, TQ423_CMD_LOG_PROGRESS, nullptr, progress_of(m, work));
        if (rc != 0) return fail(device, d, rc);
        store(device, d, work);
        uint16_t identity = identity_of(m, work);
        if (d->identity_seen != -1 && d->identity_seen != identity) {
            qvxs_device_set_state(device, QVXS_STATE_ESTABLISHING);
            d->poll_state = 0;
            d->identity_seen = -1;
            continue;
        }
        d->identity_seen = identity;
        qvxs_device_lock(device);
        d->status = work;
        rc = qvxs_driver_write_answer(&d->stream, m.status, &d->status);
        qvxs_device_unlock(device);
        if (rc != 0) return fail(device, d, rc);
        qvxs_device_set_state(device, QVXS_STATE_OK);
        d->poll_state = 1;
        return 0;
    }
    return 0;
}

int detect(const Model &m, qvxs_device_t *device, tq423_device_t *d,
           qvxs_device_detect_args_t *a) {
    a->answered = 0;
    if (!d->incompatible) {
        uint8_t accept = qvxs_get_global_flag();
        Status scratch;
        std::memset(&scratch, 0, sizeof(scratch));
        int rc = run(m, d, d->queue, nullptr, TQ423_CMD_STATUS, &accept, block_of(m, scratch));
        if (rc == ERR_FIRMWARE_VERSION) {
            qvxs_device_set_state(device, QVXS_STATE_FIRMWARE);
            d->incompatible = true;
            return ERR_CALL_NOT_IMPLEMENTED;
        }
        if (rc != 0) return ERR_CALL_NOT_IMPLEMENTED;
    }
    a->answered = 1;
    return 0;
}

const usb_recorder::driver_t<tq423_device_t, Model> kDriver = {
    create, request, poll, detect, tq423_comm_close, kRights, std::size(kRights)};

}  // namespace

int tq423_model_driver(qvxs_device_t *device, uint32_t function, void *args) {
    return usb_recorder::entry(kDriver, kTq423, device, function, args);
}

int tq237_model_driver(qvxs_device_t *device, uint32_t function, void *args) {
    return usb_recorder::entry(kDriver, kTq237, device, function, args);
}

void tq423_format_tenths(char *text, size_t size, int32_t value) {
    if (text == nullptr || size == 0) return;
    if (value == static_cast<int32_t>(TQ423_NO_VALUE)) {
        std::snprintf(text, size, "----");
        return;
    }
    int64_t v = value;
    const char *sign = v < 0 ? "-" : "";
    if (v < 0) v = -v;
    std::snprintf(text, size, "%s%lld.%lld", sign, static_cast<long long>(v / 10),
                  static_cast<long long>(v % 10));
}
