// Server-side driver of the TQ211: create, poll, requests, detection.
#include "server/drivers/tq211/tq211_driver.h"

#include <cstring>
#include <iterator>
#include <memory>
#include <new>

#include "common/err.h"
#include "server/drivers/tq211/tq211_comm.h"
#include "server/drivers/tq217/tq217_driver.h"
#include "server/qvxs.h"

namespace {

enum : uint32_t {
    REQ_NAME = 100,
    REQ_SET_NAME = 101,
    MEMORY = 32,
};

struct tq211_device_t {
    tq211_comm_t proto;
    qvxs_comm_queue_t *queue;
    bool line_ready;
    tq211_status_t status;
    bbuf_t stream;
};

int call(void *c, qvxs_comm_request_t *r) {
    return tq211_comm_call(static_cast<tq211_comm_t *>(c), r);
}
int setup(void *c) { return tq211_comm_line_setup(static_cast<tq211_comm_t *>(c)); }

using namespace qvxs_rights;

const qvxs_request_row_t kRequests[] = {
    qvxs_row_out<marshal_tq211_rom_id>(1, R, TQ211_CMD_SERIAL),
    qvxs_row_out<marshal_tq211_block32>(2, R, TQ211_CMD_GET_NVRAM),
    qvxs_row_in<marshal_tq211_block32>(3, W, TQ211_CMD_SET_NVRAM),
    qvxs_row_out<marshal_tq211_status_block>(4, R, TQ211_CMD_STATUS),
    qvxs_row_in<marshal_u32>(5, W, TQ211_CMD_SET_TIME),
    qvxs_row_out<marshal_tq211_period_lists>(6, R, TQ211_CMD_ALARMS),
    qvxs_row_out<marshal_tq211_histogram>(8, R, TQ211_CMD_HISTOGRAM),
    qvxs_row_records<marshal_tq211_log_range, marshal_tq211_log_samples>(10, R, TQ211_CMD_LOG),
    qvxs_row_bare(11, W, TQ211_CMD_CLEAR),
    qvxs_row_in<marshal_tq211_mission_settings>(12, W, TQ211_CMD_START),
    qvxs_row_bare(13, W, TQ211_CMD_STOP),
    qvxs_row_served(REQ_NAME, R),
    qvxs_row_served(REQ_SET_NAME, W),
};

// The 32-byte memory: the name, a NUL, the description.
void names_decode(const uint8_t *memory, tq211_name_t *out) {
    uint32_t n = 0;
    while (n < MEMORY && memory[n] != 0) ++n;
    memcpy(out->name, memory, n);
    out->name[n] = 0;
    uint32_t d = 0;
    if (n + 1 < MEMORY) {
        const uint8_t *p = memory + n + 1;
        while (n + 1 + d < MEMORY && p[d] != 0) ++d;
        memcpy(out->description, p, d);
    }
    out->description[d] = 0;
}

void names_encode(const tq211_name_t *in, uint8_t *memory) {
    memset(memory, 0, MEMORY);
    size_t n = strnlen(in->name, sizeof in->name);
    if (n > MEMORY) n = MEMORY;
    memcpy(memory, in->name, n);
    if (n + 1 >= MEMORY) return;
    size_t d = strnlen(in->description, sizeof in->description);
    if (d > MEMORY - 1 - n) d = MEMORY - 1 - n;
    memcpy(memory + n + 1, in->description, d);
}

int run(tq211_device_t *d, qvxs_comm_queue_t *queue, qvxs_comm_waiter_t *waiter, uint32_t command,
        void *input, void *output, qvxs_progress_fn progress = nullptr, void *context = nullptr) {
    return qvxs_driver_run(queue, waiter, call, &d->proto, command, input, output, progress,
                           context);
}

int create(qvxs_device_t *device, qvxs_device_create_args_t *a) {
    if (a == nullptr || a->type == nullptr || strcmp(a->type, "TQ211") != 0) {
        device->context = nullptr;
        return 0;
    }
    auto *d = new (std::nothrow) tq211_device_t();
    if (d == nullptr) return ERR_NOT_ENOUGH_MEMORY;
    d->queue = a->queue;
    bbuf_zero(&d->stream);
    device->context = d;
    int32_t special = 0;
    if (a->settings != nullptr && a->section != nullptr) {
        qvxs_settings_lock();
        special = cfg_get_int_v(a->settings, 0, "tq211_special", "device", a->section,
                                static_cast<const char *>(nullptr));
        qvxs_settings_unlock();
    }
    qvxs_log(LOG_LEVEL_INFO, "  type: TQ211");
    qvxs_log(LOG_LEVEL_INFO, "  port: %s", a->path != nullptr ? a->path : "");
    int rc = tq211_comm_open(&d->proto, a->channel, a->path, device->quick != 0,
                             static_cast<uint8_t>(special));
    d->line_ready = rc == 0;
    qvxs_device_set_open_state(device, rc);
    int32_t level = d->proto.trace.log_level, attempts = static_cast<int32_t>(d->proto.attempts),
            timeout = static_cast<int32_t>(d->proto.timeout_ms);
    static const char *const keys[] = {"log_level", "error_retries", "timeout"};
    int32_t *const values[] = {&level, &attempts, &timeout};
    qvxs_driver_read_tuning(a->settings, keys, values, std::size(keys));
    d->proto.trace.log = qvxs_log_get();
    d->proto.trace.log_level = level;
    if (attempts > 0) d->proto.attempts = static_cast<uint32_t>(attempts);
    if (timeout > 0) d->proto.timeout_ms = static_cast<uint32_t>(timeout);
    return 0;
}

int destroy(qvxs_device_t *device) {
    auto *d = static_cast<tq211_device_t *>(device->context);
    if (d == nullptr) return 0;
    tq211_comm_close(&d->proto);
    bbuf_free(&d->stream);
    delete d;
    device->context = nullptr;
    return 0;
}

int request(tq211_device_t *d, qvxs_device_request_args_t *a) {
    if (a == nullptr) return ERR_INVALID_PARAMETER;
    if (a->code == REQ_NAME || a->code == REQ_SET_NAME) {
        tq211_block32_t memory = {};
        tq211_name_t name = {};
        int rc;
        if (a->code == REQ_NAME) {
            rc = run(d, d->queue, a->waiter, TQ211_CMD_GET_NVRAM, nullptr, &memory, a->progress,
                     a->progress_context);
            if (rc != 0) return rc;
            names_decode(memory.bytes, &name);
            return qvxs_driver_write_answer(a->answer, qvxs_marshal<marshal_tq211_name>, &name);
        }
        rc = qvxs_driver_read_input(a->input, qvxs_marshal<marshal_tq211_name>, &name);
        if (rc != 0) return rc;
        names_encode(&name, memory.bytes);
        return run(d, d->queue, a->waiter, TQ211_CMD_SET_NVRAM, &memory, nullptr, a->progress,
                   a->progress_context);
    }
    const qvxs_request_row_t *row = qvxs_request_find(kRequests, std::size(kRequests), a->code);
    if (row == nullptr) return ERR_INVALID_PARAMETER;
    return qvxs_request_run(row, a, call, &d->proto);
}

int fail(qvxs_device_t *device, int rc) {
    return qvxs_device_set_error_state(device, rc) ? 0 : rc;
}

int poll(qvxs_device_t *device, tq211_device_t *d, qvxs_device_poll_args_t *a) {
    auto work = std::make_unique<tq211_status_t>();
    int rc;
    if (qvxs_device_get_state(device) != QVXS_STATE_OK) {
        if (!d->line_ready) {
            rc = tq217_line_setup_queued(a->queue, a->waiter, setup, &d->proto);
            if (rc != 0) return rc;
            d->line_ready = true;
        }
        rc = run(d, a->queue, a->waiter, TQ211_CMD_HANDSHAKE, nullptr, nullptr);
        if (rc != 0) return fail(device, rc);
    }
    rc = run(d, a->queue, a->waiter, TQ211_CMD_SERIAL, nullptr, &work->rom_id);
    if (rc == ERR_TIMEOUT) {
        // The reader answers but no logger does: shown as not connected.
        qvxs_device_set_state(device, QVXS_STATE_NOT_CONNECTED);
        return 0;
    }
    if (rc != 0) return fail(device, rc);
    tq211_block32_t memory = {};
    rc = run(d, a->queue, a->waiter, TQ211_CMD_GET_NVRAM, nullptr, &memory);
    if (rc != 0) return fail(device, rc);
    names_decode(memory.bytes, &work->name);
    rc = run(d, a->queue, a->waiter, TQ211_CMD_STATUS, nullptr, &work->block);
    if (rc == 0) rc = run(d, a->queue, a->waiter, TQ211_CMD_ALARMS, nullptr, &work->periods);
    if (rc == 0) rc = run(d, a->queue, a->waiter, TQ211_CMD_HISTOGRAM, nullptr, &work->histogram);
    if (rc != 0) return fail(device, rc);
    work->reader_id = d->proto.reader_id;
    qvxs_device_lock(device);
    d->status = *work;
    int size = marshal_tq211_status(&d->stream, MARSHAL_SIZE, &d->status);
    if (size >= 0 && bbuf_alloc(&d->stream, static_cast<uint32_t>(size)) == 0)
        marshal_tq211_status(&d->stream, MARSHAL_WRITE, &d->status);
    qvxs_device_unlock(device);
    qvxs_device_set_state(device, QVXS_STATE_OK);
    a->interval_sec = 0;
    a->interval_usec = 500000;
    return 0;
}

int detect(tq211_device_t *d, qvxs_device_detect_args_t *a) {
    a->answered = 0;
    if (!d->line_ready) {
        int rc = tq217_line_setup_queued(d->queue, nullptr, setup, &d->proto);
        if (rc != 0) return rc;
        d->line_ready = true;
    }
    int rc = run(d, d->queue, nullptr, TQ211_CMD_HANDSHAKE, nullptr, nullptr);
    if (rc != 0) return rc;
    tq211_rom_id_t rom = {};
    rc = run(d, d->queue, nullptr, TQ211_CMD_SERIAL, nullptr, &rom);
    if (rc != 0) return rc;
    if (rom.version != 23 && rom.version != 25) return ERR_CALL_NOT_IMPLEMENTED;
    a->answered = 1;
    return 0;
}

}  // namespace

int tq211_model_driver(qvxs_device_t *device, uint32_t function, void *args) {
    if (device == nullptr) return ERR_INVALID_PARAMETER;
    if (function == QVXS_FN_CREATE)
        return create(device, static_cast<qvxs_device_create_args_t *>(args));
    if (function == QVXS_FN_RIGHTS) return qvxs_request_rights(kRequests, std::size(kRequests), args);
    auto *d = static_cast<tq211_device_t *>(device->context);
    if (d == nullptr) return ERR_INVALID_PARAMETER;
    switch (function) {
    case QVXS_FN_DESTROY:
        return destroy(device);
    case QVXS_FN_CALL:
        return qvxs_driver_call(static_cast<qvxs_device_call_args_t *>(args), call, &d->proto);
    case QVXS_FN_REQUEST:
        return request(d, static_cast<qvxs_device_request_args_t *>(args));
    case QVXS_FN_POLL:
        return poll(device, d, static_cast<qvxs_device_poll_args_t *>(args));
    case QVXS_FN_VARIABLES:
        return 0;
    case QVXS_FN_GET_DATA:
        return qvxs_driver_copy_status(device, &d->stream, static_cast<bbuf_t *>(args));
    case QVXS_FN_DETECT: {
        int rc = detect(d, static_cast<qvxs_device_detect_args_t *>(args));
        if (rc == 0 || rc == ERR_CALL_NOT_IMPLEMENTED) return rc;
        return fail(device, rc);
    }
    case QVXS_FN_SPECIFIC: {
        int rc = tq217_line_setup_queued(d->queue, nullptr, setup, &d->proto);
        if (rc == 0) return 0;
        return fail(device, rc);
    }
    default:
        return ERR_INVALID_PARAMETER;
    }
}
