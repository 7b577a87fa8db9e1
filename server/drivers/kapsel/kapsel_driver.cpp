// Server-side drivers of the Kapsel DS1922 and DS1923: create, poll,
// requests, detection. The two differ only in their records and protocol
// driver, so one template serves both.
#include "server/drivers/kapsel/kapsel_driver.h"

#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <type_traits>

#include "common/err.h"
#include "server/drivers/kapsel/kapsel_ds1921_comm.h"
#include "server/drivers/kapsel/kapsel_ds1922_comm.h"
#include "server/drivers/kapsel/kapsel_ds1923_comm.h"
#include "server/drivers/tq217/tq217_driver.h"
#include "server/qvxs.h"

namespace {

enum : uint32_t {
    REQ_NAME = 100,
    REQ_SET_NAME = 101,
    FAMILY_DS1921 = 0x21,
    FAMILY_DS1922 = 0x41,
};

int call21(void *c, qvxs_comm_request_t *r) {
    return kapsel_ds1921_comm_call(static_cast<ow_context_t *>(c), r);
}
int call22(void *c, qvxs_comm_request_t *r) {
    return kapsel_ds1922_comm_call(static_cast<ow_context_t *>(c), r);
}
int call23(void *c, qvxs_comm_request_t *r) {
    return kapsel_ds1923_comm_call(static_cast<ow_context_t *>(c), r);
}
int setup(void *c) { return ow_line_setup(static_cast<ow_context_t *>(c)); }

struct Model21 {
    using status_t = kapsel_ds1921_status_t;
    using block512_t = kapsel_ds1921_block512_t;
    static constexpr const char *type = "KAPSEL_21";
    static constexpr qvxs_comm_handler_fn call = call21;
    static constexpr int (*open)(ow_context_t *, comm_channel_t *, const char *,
                                 bool) = kapsel_ds1921_comm_open;
    static constexpr int (*marshal_status)(bbuf_t *, marshal_mode_t,
                                           status_t *) = marshal_kapsel_ds1921_status;
    static constexpr uint32_t search = KAPSEL_DS1921_CMD_SEARCH;
    static const qvxs_request_row_t requests[];
};

struct Model22 {
    using status_t = kapsel_ds1922_status_t;
    using block512_t = kapsel_ds1922_block512_t;
    using block_t = kapsel_ds1922_status_block_t;
    static constexpr const char *type = "KAPSEL_22";
    static constexpr qvxs_comm_handler_fn call = call22;
    static constexpr int (*open)(ow_context_t *, comm_channel_t *, const char *,
                                 bool) = kapsel_ds1922_comm_open;
    static constexpr int (*marshal_status)(bbuf_t *, marshal_mode_t,
                                           status_t *) = marshal_kapsel_ds1922_status;
    static bool model_flag(const block_t &b) { return b.ds1922_part != 0; }
    static constexpr uint32_t search = KAPSEL_DS1922_CMD_SEARCH;
    static const qvxs_request_row_t requests[];
};

struct Model23 {
    using status_t = kapsel_ds1923_status_t;
    using block512_t = kapsel_ds1923_block512_t;
    using block_t = kapsel_ds1923_status_block_t;
    static constexpr const char *type = "KAPSEL_23";
    static constexpr qvxs_comm_handler_fn call = call23;
    static constexpr int (*open)(ow_context_t *, comm_channel_t *, const char *,
                                 bool) = kapsel_ds1923_comm_open;
    static constexpr int (*marshal_status)(bbuf_t *, marshal_mode_t,
                                           status_t *) = marshal_kapsel_ds1923_status;
    static bool model_flag(const block_t &b) { return b.ds1923_part != 0; }
    static constexpr uint32_t search = KAPSEL_DS1922_CMD_SEARCH;
    static const qvxs_request_row_t requests[];
};

using namespace qvxs_rights;

const qvxs_request_row_t Model21::requests[] = {
    qvxs_row_out<marshal_kapsel_ds1921_rom_id>(1, R, KAPSEL_DS1921_CMD_SERIAL),
    qvxs_row_out<marshal_kapsel_ds1921_block512>(2, R, KAPSEL_DS1921_CMD_GET_SRAM),
    qvxs_row_in<marshal_kapsel_ds1921_block512>(3, W, KAPSEL_DS1921_CMD_SET_SRAM),
    qvxs_row_out<marshal_kapsel_ds1921_status_block>(4, R, KAPSEL_DS1921_CMD_STATUS),
    qvxs_row_in<marshal_u32>(5, W, KAPSEL_DS1921_CMD_SET_TIME),
    qvxs_row_out<marshal_kapsel_ds1921_period_lists>(6, R, KAPSEL_DS1921_CMD_ALARMS),
    qvxs_row_out<marshal_kapsel_ds1921_histogram>(7, R, KAPSEL_DS1921_CMD_HISTOGRAM),
    qvxs_row_records<marshal_kapsel_ds1921_log_range, marshal_kapsel_ds1921_log_samples>(
        8, R, KAPSEL_DS1921_CMD_LOG),
    qvxs_row_bare(9, W, KAPSEL_DS1921_CMD_CLEAR),
    qvxs_row_in<marshal_kapsel_ds1921_mission_settings>(10, W, KAPSEL_DS1921_CMD_START),
    qvxs_row_bare(11, W, KAPSEL_DS1921_CMD_STOP),
    qvxs_row_served(REQ_NAME, R),
    qvxs_row_served(REQ_SET_NAME, W),
};

const qvxs_request_row_t Model22::requests[] = {
    qvxs_row_out<marshal_kapsel_ds1922_rom_id>(1, R, KAPSEL_DS1922_CMD_SERIAL),
    qvxs_row_out<marshal_kapsel_ds1922_block512>(2, R, KAPSEL_DS1922_CMD_GET_SRAM),
    qvxs_row_in<marshal_kapsel_ds1922_block512>(3, W, KAPSEL_DS1922_CMD_SET_SRAM),
    qvxs_row_out<marshal_kapsel_ds1922_status_block>(4, R, KAPSEL_DS1922_CMD_STATUS),
    qvxs_row_in<marshal_u32>(5, W, KAPSEL_DS1922_CMD_SET_TIME),
    qvxs_row_out<marshal_kapsel_ds1922_log_samples>(6, R, KAPSEL_DS1922_CMD_LOG),
    qvxs_row_bare(7, W, KAPSEL_DS1922_CMD_CLEAR),
    qvxs_row_in<marshal_kapsel_ds1922_mission_settings>(8, W, KAPSEL_DS1922_CMD_START),
    qvxs_row_bare(9, W, KAPSEL_DS1922_CMD_STOP),
    qvxs_row_served(REQ_NAME, R),
    qvxs_row_served(REQ_SET_NAME, W),
};

const qvxs_request_row_t Model23::requests[] = {
    qvxs_row_out<marshal_kapsel_ds1923_rom_id>(1, R, KAPSEL_DS1922_CMD_SERIAL),
    qvxs_row_out<marshal_kapsel_ds1923_block512>(2, R, KAPSEL_DS1922_CMD_GET_SRAM),
    qvxs_row_in<marshal_kapsel_ds1923_block512>(3, W, KAPSEL_DS1922_CMD_SET_SRAM),
    qvxs_row_out<marshal_kapsel_ds1923_status_block>(4, R, KAPSEL_DS1922_CMD_STATUS),
    qvxs_row_in<marshal_u32>(5, W, KAPSEL_DS1922_CMD_SET_TIME),
    qvxs_row_out<marshal_kapsel_ds1923_log_samples>(6, R, KAPSEL_DS1922_CMD_LOG),
    qvxs_row_bare(7, W, KAPSEL_DS1922_CMD_CLEAR),
    qvxs_row_in<marshal_kapsel_ds1923_mission_settings>(8, W, KAPSEL_DS1922_CMD_START),
    qvxs_row_bare(9, W, KAPSEL_DS1922_CMD_STOP),
    qvxs_row_served(REQ_NAME, R),
    qvxs_row_served(REQ_SET_NAME, W),
};

// The general memory holds the name, a NUL and the description.
void names_decode(const uint8_t *memory, kapsel_ds1921_name_t *out) {
    const uint32_t size = KAPSEL_DS1922_BLOCK_SIZE;
    uint32_t n = 0;
    while (n < size && memory[n] != 0) ++n;
    memcpy(out->name, memory, n);
    out->name[n] = 0;
    uint32_t d = 0;
    if (n + 1 < size) {
        const uint8_t *p = memory + n + 1;
        while (n + 1 + d < size && p[d] != 0) ++d;
        memcpy(out->description, p, d);
    }
    out->description[d] = 0;
}

void names_encode(const kapsel_ds1921_name_t *in, uint8_t *memory) {
    const uint32_t size = KAPSEL_DS1922_BLOCK_SIZE;
    memset(memory, 0, size);
    size_t n = strnlen(in->name, sizeof in->name);
    if (n > size) n = size;
    memcpy(memory, in->name, n);
    if (n + 1 >= size) return;
    size_t d = strnlen(in->description, sizeof in->description);
    if (d > size - 1 - n) d = size - 1 - n;
    memcpy(memory + n + 1, in->description, d);
}

template <typename M>
struct device_t {
    ow_context_t proto;
    qvxs_comm_queue_t *queue;
    bool line_ready;
    typename M::status_t status;
    bbuf_t stream;
};

template <typename M>
int run(device_t<M> *d, qvxs_comm_queue_t *queue, qvxs_comm_waiter_t *waiter, uint32_t command,
        void *input, void *output, qvxs_progress_fn progress = nullptr, void *context = nullptr) {
    return qvxs_driver_run(queue, waiter, M::call, &d->proto, command, input, output, progress,
                           context);
}

template <typename M>
int create(qvxs_device_t *device, qvxs_device_create_args_t *a) {
    if (a == nullptr || a->type == nullptr || strcmp(a->type, M::type) != 0) {
        device->context = nullptr;
        return 0;
    }
    auto *d = new (std::nothrow) device_t<M>();
    if (d == nullptr) return ERR_NOT_ENOUGH_MEMORY;
    d->queue = a->queue;
    bbuf_zero(&d->stream);
    device->context = d;
    qvxs_log(LOG_LEVEL_INFO, "  type: kapsel");
    qvxs_log(LOG_LEVEL_INFO, "  port: %s", a->path != nullptr ? a->path : "");
    int rc = M::open(&d->proto, a->channel, a->path, device->quick);
    d->line_ready = rc == 0;
    qvxs_device_set_open_state(device, rc);
    int32_t level = d->proto.trace.log_level, attempts = static_cast<int32_t>(d->proto.attempts),
            timeout = static_cast<int32_t>(d->proto.timeout_ms);
    static const char *const keys[] = {"log_level", "error_retries", "timeout"};
    int32_t *const values[] = {&level, &attempts, &timeout};
    qvxs_driver_read_tuning(a->settings, keys, values, sizeof keys / sizeof keys[0]);
    if (a->settings != nullptr && a->section != nullptr) {
        qvxs_settings_lock();
        d->proto.interface_mode = cfg_get_int_v(a->settings, 0, "interface", "device", a->section,
                                                static_cast<const char *>(nullptr));
        qvxs_settings_unlock();
    }
    d->proto.trace.log = qvxs_log_get();
    d->proto.trace.log_level = level;
    if (attempts > 0) d->proto.attempts = static_cast<uint32_t>(attempts);
    if (timeout > 0) d->proto.timeout_ms = static_cast<uint32_t>(timeout);
    return 0;
}

template <typename M>
int destroy(qvxs_device_t *device) {
    auto *d = static_cast<device_t<M> *>(device->context);
    if (d == nullptr) return 0;
    ow_close(&d->proto);
    bbuf_free(&d->stream);
    delete d;
    device->context = nullptr;
    return 0;
}

template <typename M>
int request(device_t<M> *d, qvxs_device_request_args_t *a) {
    if (a == nullptr) return ERR_INVALID_PARAMETER;
    if (a->code == REQ_NAME || a->code == REQ_SET_NAME) {
        auto memory = std::make_unique<typename M::block512_t>();
        auto name = std::make_unique<kapsel_ds1921_name_t>();
        int rc;
        if (a->code == REQ_NAME) {
            rc = run(d, d->queue, a->waiter, KAPSEL_DS1922_CMD_GET_SRAM, nullptr, memory.get(),
                     a->progress, a->progress_context);
            if (rc != 0) return rc;
            names_decode(memory->bytes, name.get());
            return qvxs_driver_write_answer(a->answer, qvxs_marshal<marshal_kapsel_ds1922_name>, name.get());
        }
        rc = qvxs_driver_read_input(a->input, qvxs_marshal<marshal_kapsel_ds1922_name>, name.get());
        if (rc != 0) return rc;
        names_encode(name.get(), memory->bytes);
        return run(d, d->queue, a->waiter, KAPSEL_DS1922_CMD_SET_SRAM, memory.get(), nullptr,
                   a->progress, a->progress_context);
    }
    const qvxs_request_row_t *row = qvxs_request_find(M::requests, std::size(M::requests), a->code);
    if (row == nullptr) return ERR_INVALID_PARAMETER;
    return qvxs_request_run(row, a, M::call, &d->proto);
}

template <typename M>
int fail(qvxs_device_t *device, int rc) {
    return qvxs_device_set_error_state(device, rc) ? 0 : rc;
}

// Line set-up when needed, then the ROM search; a failed search counts
// toward reopening the communication device.
template <typename M>
int establish(qvxs_device_t *device, device_t<M> *d, qvxs_comm_queue_t *queue,
              qvxs_comm_waiter_t *waiter, bool count_failure) {
    if (!d->line_ready) {
        int rc = tq217_line_setup_queued(queue, waiter, setup, &d->proto);
        if (rc != 0) return rc;
        d->line_ready = true;
    }
    int rc = run(d, queue, waiter, M::search, nullptr, nullptr);
    if (rc != 0 && count_failure)
        qvxs_device_set_failures(device,
                                 static_cast<uint8_t>(qvxs_device_get_failures(device) + 1));
    return rc;
}

template <typename M>
int poll(qvxs_device_t *device, device_t<M> *d, qvxs_device_poll_args_t *a) {
    auto work = std::make_unique<typename M::status_t>();
    qvxs_device_lock(device);
    *work = d->status;
    qvxs_device_unlock(device);
    int rc;
    if (qvxs_device_get_state(device) != QVXS_STATE_OK) {
        rc = establish(device, d, a->queue, a->waiter, true);
        if (rc != 0) return fail<M>(device, rc);
    }
    auto memory = std::make_unique<typename M::block512_t>();
    if constexpr (std::is_same_v<M, Model21>) {
        rc = run(d, a->queue, a->waiter, KAPSEL_DS1921_CMD_SERIAL, nullptr, &work->rom_id);
        if (rc == 0 && work->rom_id.family != FAMILY_DS1921) rc = ERR_WRONG_DEVICE;
        if (rc == 0) rc = run(d, a->queue, a->waiter, KAPSEL_DS1921_CMD_STATUS, nullptr, &work->block);
        if (rc == 0)
            rc = run(d, a->queue, a->waiter, KAPSEL_DS1921_CMD_ALARMS, nullptr, &work->periods);
        if (rc == 0)
            rc = run(d, a->queue, a->waiter, KAPSEL_DS1921_CMD_HISTOGRAM, nullptr, &work->histogram);
        if (rc == 0)
            rc = run(d, a->queue, a->waiter, KAPSEL_DS1921_CMD_GET_SRAM, nullptr, memory.get());
        if (rc != 0) return fail<M>(device, rc);
    } else {
        rc = run(d, a->queue, a->waiter, KAPSEL_DS1922_CMD_SERIAL, nullptr, &work->rom_id);
        if (rc != 0) return fail<M>(device, rc);
        // Another family on this entry is not a state of the device.
        if (work->rom_id.family != FAMILY_DS1922) return ERR_CALL_NOT_IMPLEMENTED;
        rc = run(d, a->queue, a->waiter, KAPSEL_DS1922_CMD_STATUS, nullptr, &work->block);
        if (rc != 0) return fail<M>(device, rc);
        proto_pause(d->proto.channel, 20);
        rc = run(d, a->queue, a->waiter, KAPSEL_DS1922_CMD_GET_SRAM, nullptr, memory.get());
        if (rc != 0) return fail<M>(device, rc);
        proto_pause(d->proto.channel, 20);
    }
    names_decode(memory->bytes, &work->name);
    work->reader_id = d->proto.reader_id;
    qvxs_device_lock(device);
    d->status = *work;
    int size = M::marshal_status(&d->stream, MARSHAL_SIZE, &d->status);
    if (size >= 0 && bbuf_alloc(&d->stream, static_cast<uint32_t>(size)) == 0)
        M::marshal_status(&d->stream, MARSHAL_WRITE, &d->status);
    qvxs_device_unlock(device);
    qvxs_device_set_state(device, QVXS_STATE_OK);
    a->interval_sec = 0;
    a->interval_usec = 500000;
    return 0;
}

template <typename M>
int detect(device_t<M> *d, qvxs_device_detect_args_t *a) {
    a->answered = 0;
    d->proto.interface_mode = static_cast<int32_t>(a->interface_number);
    if (!d->line_ready) {
        int rc = tq217_line_setup_queued(d->queue, nullptr, setup, &d->proto);
        if (rc != 0) return rc;
        d->line_ready = true;
    }
    int rc = run(d, d->queue, nullptr, M::search, nullptr, nullptr);
    if (rc != 0) return rc;
    if constexpr (std::is_same_v<M, Model21>) {
        proto_pause(d->proto.channel, 50);
        kapsel_ds1921_rom_id_t rom = {};
        rc = run(d, d->queue, nullptr, KAPSEL_DS1921_CMD_SERIAL, nullptr, &rom);
        if (rc != 0) return rc;
        proto_pause(d->proto.channel, 50);
        if (rom.family != FAMILY_DS1921) return ERR_CALL_NOT_IMPLEMENTED;
    } else {
        kapsel_ds1922_rom_id_t rom = {};
        rc = run(d, d->queue, nullptr, KAPSEL_DS1922_CMD_SERIAL, nullptr, &rom);
        if (rc != 0) return rc;
        if (rom.family != FAMILY_DS1922) return ERR_CALL_NOT_IMPLEMENTED;
        typename M::block_t block = {};
        rc = run(d, d->queue, nullptr, KAPSEL_DS1922_CMD_STATUS, nullptr, &block);
        if (rc != 0) return rc;
        if (!M::model_flag(block)) return ERR_CALL_NOT_IMPLEMENTED;
    }
    a->answered = 1;
    return 0;
}

template <typename M>
int entry(qvxs_device_t *device, uint32_t function, void *args) {
    if (device == nullptr) return ERR_INVALID_PARAMETER;
    if (function == QVXS_FN_CREATE)
        return create<M>(device, static_cast<qvxs_device_create_args_t *>(args));
    if (function == QVXS_FN_RIGHTS)
        return qvxs_request_rights(M::requests, std::size(M::requests), args);
    auto *d = static_cast<device_t<M> *>(device->context);
    if (d == nullptr) return ERR_INVALID_PARAMETER;
    switch (function) {
    case QVXS_FN_DESTROY:
        return destroy<M>(device);
    case QVXS_FN_CALL:
        return qvxs_driver_call(static_cast<qvxs_device_call_args_t *>(args), M::call, &d->proto);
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
        return fail<M>(device, rc);
    }
    case QVXS_FN_SPECIFIC: {
        int rc = tq217_line_setup_queued(d->queue, nullptr, setup, &d->proto);
        if (rc == 0) return 0;
        return fail<M>(device, rc);
    }
    default:
        return ERR_INVALID_PARAMETER;
    }
}

}  // namespace

int kapsel21_model_driver(qvxs_device_t *device, uint32_t function, void *args) {
    return entry<Model21>(device, function, args);
}

int kapsel22_model_driver(qvxs_device_t *device, uint32_t function, void *args) {
    return entry<Model22>(device, function, args);
}

int kapsel23_model_driver(qvxs_device_t *device, uint32_t function, void *args) {
    return entry<Model23>(device, function, args);
}
