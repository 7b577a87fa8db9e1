// The model-driver steps the USB recorders (TQ205/TQ226, TQ423/TQ237)
// share: the claim at CREATE, the tuning keys and the boot loader password,
// the teardown and the function switch over a driver_t.
#pragma once
#include <cstring>
#include <iterator>

#include "common/err.h"
#include "server/drivers/bsl/msp430_bsl.h"
#include "server/drivers/qvxs_driver.h"
#include "server/qvxs.h"

namespace usb_recorder {

// Whether CREATE offers a device of this type; the context is cleared when
// it does not.
inline bool offered(qvxs_device_t *device, const qvxs_device_create_args_t *a, const char *type) {
    if (a != nullptr && a->type != nullptr && std::strcmp(a->type, type) == 0) return true;
    device->context = nullptr;
    return false;
}

inline void log_created(const qvxs_device_create_args_t *a, const char *type) {
    qvxs_log(LOG_LEVEL_INFO, "  type: %s", type);
    qvxs_log(LOG_LEVEL_INFO, "  port: %s", a->path != nullptr ? a->path : "");
}

// The tuning keys of the device section, at least one attempt, the trace
// to the server's log, and the boot loader password ("bsl_password"),
// marked bad when it is set but not 32 hex bytes.
template <class Comm>
void read_settings(const qvxs_device_create_args_t *a, Comm *c) {
    static const char *const keys[] = {"error_retries", "timeout", "log_level"};
    int32_t *const values[] = {&c->attempts, &c->timeout_ms, &c->trace.log_level};
    qvxs_driver_read_tuning(a->settings, keys, values, std::size(keys));
    if (c->attempts < 1) c->attempts = 1;
    c->trace.log = qvxs_log_get();
    if (msp430_bsl_read_password_setting(a->settings, a->section, &c->bsl) != 0)
        c->bsl_setting_bad = 1;
}

// A model driver over a device context Device (with proto and stream) and
// a model description Model (with call, the protocol dispatcher, and its
// request table).
template <class Device, class Model>
struct driver_t {
    using comm_t = decltype(Device::proto);
    int (*create)(const Model &, qvxs_device_t *, qvxs_device_create_args_t *);
    int (*request)(const Model &, qvxs_device_t *, Device *, qvxs_device_request_args_t *);
    int (*poll)(const Model &, qvxs_device_t *, Device *, qvxs_device_poll_args_t *);
    int (*detect)(const Model &, qvxs_device_t *, Device *, qvxs_device_detect_args_t *);
    int (*close)(comm_t *);
};

template <class Device, class Model>
int destroy(const driver_t<Device, Model> &driver, qvxs_device_t *device) {
    auto *d = static_cast<Device *>(device->context);
    if (d == nullptr) return 0;
    driver.close(&d->proto);
    bbuf_free(&d->stream);
    delete d;
    device->context = nullptr;
    return 0;
}

template <class Device, class Model>
int entry(const driver_t<Device, Model> &driver, const Model &m, qvxs_device_t *device,
          uint32_t function, void *args) {
    if (device == nullptr) return ERR_INVALID_PARAMETER;
    if (function == QVXS_FN_CREATE)
        return driver.create(m, device, static_cast<qvxs_device_create_args_t *>(args));
    if (function == QVXS_FN_RIGHTS)
        return qvxs_request_rights(m.requests, m.request_count, args);
    auto *d = static_cast<Device *>(device->context);
    if (d == nullptr) return ERR_INVALID_PARAMETER;
    switch (function) {
    case QVXS_FN_DESTROY:
        return destroy(driver, device);
    case QVXS_FN_CALL:
        return qvxs_driver_call(static_cast<qvxs_device_call_args_t *>(args), m.call, &d->proto);
    case QVXS_FN_REQUEST:
        return driver.request(m, device, d, static_cast<qvxs_device_request_args_t *>(args));
    case QVXS_FN_POLL:
        return driver.poll(m, device, d, static_cast<qvxs_device_poll_args_t *>(args));
    case QVXS_FN_VARIABLES:
    case QVXS_FN_SPECIFIC:
        return 0;
    case QVXS_FN_GET_DATA:
        return qvxs_driver_copy_status(device, &d->stream, static_cast<bbuf_t *>(args));
    case QVXS_FN_DETECT:
        return driver.detect(m, device, d, static_cast<qvxs_device_detect_args_t *>(args));
    default:
        return ERR_INVALID_PARAMETER;
    }
}

}  // namespace usb_recorder
