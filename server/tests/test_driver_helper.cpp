#include "server/tests/test_driver.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "common/cstr.h"
#include "common/err.h"
#include "server/drivers/proto_util.h"
#include "server/qvxs.h"

namespace {

test_control_t *g_control = new test_control_t;

// The "test:" channel driver.
int tc_init(void *, const char *) { return 0; }
int tc_term(void *) { return 0; }
int tc_open(void *, const char *path) {
    {
        std::lock_guard<std::mutex> guard(g_control->open_lock);
        g_control->open_paths.push_back(path != nullptr ? path : "");
    }
    ++g_control->opens;
    return g_control->open_result.load();
}
int tc_close(void *) {
    ++g_control->closes;
    return 0;
}
int tc_accept(void *, const char *, uint8_t *accepted) {
    *accepted = 0;
    return 0;
}
int tc_none(void *) { return 0; }
int tc_attach(void *, void *) { return 0; }
int tc_read(void *, uint32_t *length, void *, int32_t) {
    *length = 0;
    return ERR_TIMEOUT;
}
int tc_write(void *, uint32_t *, const void *, int32_t) { return 0; }
int tc_control(void *, uint32_t code, uint32_t, void *) {
    if (code == COMM_CONTROL_RTS_OFF) ++g_control->rts_off;
    return 0;
}

struct test_context_t {
    char type[16];
    bbuf_t status;      // the marshalled status of the last good poll
    int32_t timeout;
    int32_t retries;
};

int status_exchange(void *, void *, void *output) {
    ++g_control->exchanges;
    int rc = g_control->poll_fault.load();
    if (rc == 0 && output != nullptr)
        *static_cast<uint32_t *>(output) = uint32_t(g_control->exchanges.load());
    return rc;
}

int hold_exchange(void *, void *input, void *output) {
    ++g_control->exchanges;
    std::unique_lock<std::mutex> l(g_control->m);
    uint32_t tag = *static_cast<uint32_t *>(input);
    if (g_control->order_count < 16) g_control->order[g_control->order_count++] = int(tag);
    ++g_control->held;
    g_control->cv.notify_all();
    g_control->cv.wait(l, [] { return g_control->gate_open; });
    *static_cast<uint32_t *>(output) = tag;
    return 0;
}

const proto_command_t kCommands[] = {
    {TEST_REQ_STATUS, nullptr, status_exchange},
    {TEST_REQ_HOLD, nullptr, hold_exchange},
    {TEST_REQ_SET, nullptr, status_exchange},
    {TEST_REQ_CALIBRATE, nullptr, status_exchange},
    {TEST_REQ_UNDECLARED, nullptr, status_exchange},
};

// Served by the driver itself; an undeclared request has no row.
const qvxs_request_row_t kRequests[] = {
    qvxs_row_served(TEST_REQ_STATUS, QVXS_RIGHT_READ),
    qvxs_row_served(TEST_REQ_HOLD, QVXS_RIGHT_READ),
    qvxs_row_served(TEST_REQ_SET, QVXS_RIGHT_WRITE),
    qvxs_row_served(TEST_REQ_CALIBRATE, QVXS_RIGHT_SERVICE),
};

int dispatch(void *protocol, qvxs_comm_request_t *request) {
    return proto_dispatch(kCommands, sizeof kCommands / sizeof kCommands[0], nullptr,
                          request->command, protocol, request->input, request->output);
}

int marshal_u32_record(bbuf_t *s, marshal_mode_t mode, void *record) {
    return marshal_u32(s, mode, static_cast<uint32_t *>(record));
}

int model_driver(const char *own_type, qvxs_device_t *device, uint32_t function, void *args) {
    auto *context = static_cast<test_context_t *>(device->context);
    switch (function) {
    case QVXS_FN_CREATE: {
        auto *a = static_cast<qvxs_device_create_args_t *>(args);
        device->context = nullptr;
        const char *extra = g_control->extra_type.load();
        bool own = a->type != nullptr && (strcmp(a->type, own_type) == 0 ||
                                          (strcmp(own_type, "TEST") == 0 && extra != nullptr &&
                                           strcmp(a->type, extra) == 0));
        if (!own) return 0;
        if (int fault = g_control->create_fault.load(); fault != 0) return fault;
        context = new (std::nothrow) test_context_t{};
        if (context == nullptr) return ERR_NOT_ENOUGH_MEMORY;
        cstr_copy(context->type, a->type, sizeof context->type);
        bbuf_zero(&context->status);
        context->timeout = 1000;
        context->retries = 3;
        device->context = context;
        ++g_control->creates;
        qvxs_log(LOG_LEVEL_INFO, "  type: %s", own_type);
        qvxs_log(LOG_LEVEL_INFO, "  port: %s", a->path);
        qvxs_device_set_open_state(device, comm_open(a->channel, a->path, false));
        const char *keys[] = {"error_retries", "timeout"};
        int32_t *values[] = {&context->retries, &context->timeout};
        qvxs_driver_read_tuning(a->settings, keys, values, 2);
        g_control->tuning_timeout = context->timeout;
        return 0;
    }
    case QVXS_FN_DESTROY:
        if (context != nullptr) {
            bbuf_free(&context->status);
            delete context;
            device->context = nullptr;
            ++g_control->destroys;
        }
        return 0;
    case QVXS_FN_CALL:
        return qvxs_driver_call(static_cast<qvxs_device_call_args_t *>(args), dispatch, context);
    case QVXS_FN_REQUEST: {
        auto *a = static_cast<qvxs_device_request_args_t *>(args);
        uint32_t input = 0, output = 0;
        if (a->code == TEST_REQ_HOLD) {
            int rc = qvxs_driver_read_input(a->input, marshal_u32_record, &input);
            if (rc != 0) return rc;
        } else if (a->code < TEST_REQ_STATUS || a->code > TEST_REQ_UNDECLARED) {
            return ERR_INVALID_PARAMETER;
        }
        int rc = qvxs_driver_run(a->queue, a->waiter, dispatch, context, a->code, &input, &output,
                                 a->progress, a->progress_context);
        if (rc != 0) return rc;
        return qvxs_driver_write_answer(a->answer, marshal_u32_record, &output);
    }
    case QVXS_FN_POLL: {
        auto *a = static_cast<qvxs_device_poll_args_t *>(args);
        ++g_control->polls;
        a->interval_sec = g_control->interval_sec.load();
        a->interval_usec = g_control->interval_usec.load();
        uint32_t value = 0;
        int rc = qvxs_driver_run(a->queue, a->waiter, dispatch, context, TEST_REQ_STATUS, nullptr,
                                 &value, nullptr, nullptr);
        if (rc != 0) {
            qvxs_device_set_failures(device, uint8_t(qvxs_device_get_failures(device) + 1));
            return qvxs_device_set_error_state(device, rc) ? 0 : rc;
        }
        qvxs_device_lock(device);
        bbuf_alloc(&context->status, 4);
        bbuf_write_u32(&context->status, value);
        qvxs_device_unlock(device);
        qvxs_device_set_state(device, g_control->ok_state.load());
        return 0;
    }
    case QVXS_FN_RIGHTS:
        return qvxs_request_rights(kRequests, sizeof kRequests / sizeof kRequests[0], args);
    case QVXS_FN_VARIABLES:
    case QVXS_FN_SPECIFIC:
        return 0;
    case QVXS_FN_GET_DATA:
        return qvxs_driver_copy_status(device, &context->status, static_cast<bbuf_t *>(args));
    case QVXS_FN_DETECT:
        static_cast<qvxs_device_detect_args_t *>(args)->answered = 1;
        return 0;
    default:
        return ERR_INVALID_PARAMETER;
    }
}

}  // namespace

test_control_t &test_control() { return *g_control; }

void test_control_reset() {
    delete g_control;
    g_control = new test_control_t;
}

int test_model_driver(qvxs_device_t *device, uint32_t function, void *args) {
    return model_driver("TEST", device, function, args);
}

int test_model_driver2(qvxs_device_t *device, uint32_t function, void *args) {
    return model_driver("TEST2", device, function, args);
}

const qvxs_driver_entry test_device_types[] = {test_model_driver, test_model_driver2, nullptr};

const comm_driver_t test_comm_driver = {
    "test:",   0,       tc_init,   tc_term,  nullptr,  nullptr,    tc_open, tc_close,
    tc_accept, tc_none, tc_attach, tc_none,  nullptr,  tc_read,    tc_write, tc_none,
    tc_control, nullptr,
};

const comm_driver_t test_usb_driver = {
    "usb:",    0,       tc_init,   tc_term,  nullptr,  nullptr,    tc_open, tc_close,
    tc_accept, tc_none, tc_attach, tc_none,  nullptr,  tc_read,    tc_write, tc_none,
    tc_control, nullptr,
};

void test_comm_register() {
    comm_registry_init();
    comm_register_driver(&test_comm_driver);
    comm_register_driver(&test_usb_driver);
}
