// The device-type table and the steps every model driver shares.
#include "server/drivers/qvxs_driver.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "common/err.h"
#include "server/qvxs.h"
#include "server/drivers/kapsel/kapsel_driver.h"
#include "server/drivers/tq205/tq205_driver.h"
#include "server/drivers/tq211/tq211_driver.h"
#include "server/drivers/tq212/tq212_driver.h"
#include "server/drivers/tq217/tq217_driver.h"
#include "server/drivers/tq224/tq224_driver.h"
#include "server/drivers/tq231/tq231_driver.h"
#include "server/drivers/tq241/tq241_driver.h"
#include "server/drivers/tq246/tq246_driver.h"
#include "server/drivers/tq251/tq251_driver.h"
#include "server/drivers/tq423/tq423_driver.h"

// Filled in model by model, in the order CREATE is offered: "TQ205",
// "TQ211", "TQ212", "TQ217", "TQ226", "TQ237", "KAPSEL_21", "KAPSEL_22",
// "KAPSEL_23", "TQ421A", "TQ423", "TQ224", "TQ231", "TQ241", "TQ246",
// "TQ251", "TQ251v2", "TQ414".
const qvxs_driver_entry qvxs_device_types[] = {
    tq205_model_driver,
    tq211_model_driver,
    tq212_model_driver,
    tq217_model_driver,
    tq226_model_driver,
    tq237_model_driver,
    kapsel21_model_driver,
    kapsel22_model_driver,
    kapsel23_model_driver,
    tq421a_model_driver,
    tq423_model_driver,
    tq224_model_driver,
    tq231_model_driver,
    tq241_model_driver,
    tq246_model_driver,
    tq251_model_driver,
    tq251v2_model_driver,
    tq414_model_driver,
    nullptr,
};

namespace {
std::atomic<const qvxs_driver_entry *> g_table{nullptr};
}

const qvxs_driver_entry *qvxs_device_types_get() {
    const qvxs_driver_entry *table = g_table.load();
    return table != nullptr ? table : qvxs_device_types;
}

void qvxs_device_types_replace(const qvxs_driver_entry *table) { g_table.store(table); }

int qvxs_driver_offer(qvxs_device_t *device, qvxs_device_create_args_t *args, bool *claimed) {
    if (claimed != nullptr) *claimed = false;
    if (device == nullptr || args == nullptr) return ERR_INVALID_PARAMETER;
    for (const qvxs_driver_entry *entry = qvxs_device_types_get(); *entry != nullptr; ++entry) {
        device->driver = *entry;
        device->context = nullptr;
        int rc = qvxs_device_call(device, QVXS_FN_CREATE, args);
        if (rc != 0) {
            device->driver = nullptr;
            return rc;
        }
        if (device->context != nullptr) {
            if (claimed != nullptr) *claimed = true;
            return 0;
        }
    }
    device->driver = nullptr;
    return 0;
}

int qvxs_command_dispatch(const qvxs_command_t *table, size_t count, void *protocol,
                          qvxs_comm_request_t *request) {
    if (table == nullptr || request == nullptr) return ERR_INVALID_PARAMETER;
    for (size_t i = 0; i < count; ++i)
        if (table[i].command == request->command) return table[i].handler(protocol, request);
    return ERR_INVALID_PARAMETER;
}

const qvxs_request_row_t *qvxs_request_find(const qvxs_request_row_t *table, size_t count,
                                            uint32_t code) {
    for (size_t i = 0; table != nullptr && i < count; ++i)
        if (table[i].code == code) return &table[i];
    return nullptr;
}

int qvxs_request_run(const qvxs_request_row_t *row, qvxs_device_request_args_t *args,
                     qvxs_comm_handler_fn dispatcher, void *protocol) {
    if (row == nullptr || args == nullptr || row->command == QVXS_SERVED) return ERR_INVALID_PARAMETER;
    void *input = row->input_size != 0 ? calloc(1, row->input_size) : nullptr;
    void *answer = row->answer_size != 0 ? calloc(1, row->answer_size) : nullptr;
    int rc = 0;
    if ((row->input_size != 0 && input == nullptr) || (row->answer_size != 0 && answer == nullptr))
        rc = ERR_NOT_ENOUGH_MEMORY;
    if (rc == 0 && row->input != nullptr) rc = qvxs_driver_read_input(args->input, row->input, input);
    bool prepared = false;
    if (rc == 0 && row->prepare != nullptr) {
        rc = row->prepare(answer);
        prepared = rc == 0;
    }
    if (rc == 0)
        rc = qvxs_driver_run(args->queue, args->waiter, dispatcher, protocol, row->command, input,
                             answer, args->progress, args->progress_context);
    if (rc == 0 && row->answer != nullptr) rc = qvxs_driver_write_answer(args->answer, row->answer, answer);
    if (prepared && row->release != nullptr) row->release(answer);
    free(input);
    free(answer);
    return rc;
}

int qvxs_request_rights(const qvxs_request_row_t *table, size_t count, void *args) {
    auto *a = static_cast<qvxs_device_rights_args_t *>(args);
    if (a == nullptr) return ERR_INVALID_PARAMETER;
    const qvxs_request_row_t *row = qvxs_request_find(table, count, a->code);
    a->needed = row != nullptr ? row->rights : QVXS_RIGHTS_UNDECLARED;
    return 0;
}

uint32_t qvxs_driver_needed_rights(qvxs_device_t *device, uint32_t code) {
    qvxs_device_rights_args_t args = {code, QVXS_RIGHTS_UNDECLARED};
    if (qvxs_device_call(device, QVXS_FN_RIGHTS, &args) != 0) return QVXS_RIGHTS_UNDECLARED;
    return args.needed;
}

int qvxs_driver_call(qvxs_device_call_args_t *args, qvxs_comm_handler_fn dispatcher,
                     void *protocol) {
    if (args == nullptr) return ERR_INVALID_PARAMETER;
    qvxs_comm_waiter_set_progress(args->waiter, args->progress, args->progress_context);
    qvxs_comm_request_t request = {args->command, args->input, args->output, args->progress,
                                   args->progress_context};
    return qvxs_comm_queue_run(args->queue, args->waiter, dispatcher, protocol, &request);
}

int qvxs_driver_run(qvxs_comm_queue_t *queue, qvxs_comm_waiter_t *waiter,
                    qvxs_comm_handler_fn dispatcher, void *protocol, uint32_t command,
                    void *input, void *output, qvxs_progress_fn progress, void *context) {
    qvxs_comm_request_t request = {command, input, output, progress, context};
    // A shared waiter would carry another caller's callback: only a waiter
    // that belongs to this call alone (the poll waiter) is used.
    return qvxs_comm_queue_run(queue, waiter, dispatcher, protocol, &request);
}

int qvxs_driver_read_input(bbuf_t *input, marshal_fn_t read, void *record) {
    if (input == nullptr || read == nullptr) return ERR_INVALID_PARAMETER;
    bbuf_rewind(input);
    return read(input, MARSHAL_READ, record);
}

int qvxs_driver_write_answer(bbuf_t *answer, marshal_fn_t write, void *record) {
    if (answer == nullptr || write == nullptr) return ERR_INVALID_PARAMETER;
    int size = write(answer, MARSHAL_SIZE, record);
    if (size < 0) return ERR_INVALID_PARAMETER;
    int rc = bbuf_alloc(answer, uint32_t(size));
    if (rc != 0) return rc;
    rc = write(answer, MARSHAL_WRITE, record);
    if (rc == 0) rc = bbuf_error(answer);
    return rc;
}

int qvxs_driver_copy_status(qvxs_device_t *device, const bbuf_t *status, bbuf_t *out) {
    if (device == nullptr || status == nullptr || out == nullptr) return ERR_INVALID_PARAMETER;
    int rc = qvxs_device_lock(device);
    if (rc != 0) return rc;
    rc = bbuf_set(out, status->start, status->length);
    qvxs_device_unlock(device);
    return rc;
}

void qvxs_driver_read_tuning(cfg_tree_t *settings, const char *const *keys, int32_t *const *values,
                             size_t count) {
    if (settings == nullptr) return;
    qvxs_settings_lock();
    for (size_t i = 0; i < count; ++i)
        *values[i] = cfg_get_int(settings, "device", keys[i], *values[i]);
    qvxs_settings_unlock();
}
