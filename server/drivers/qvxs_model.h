// The frame every model driver is written in: one entry over the function
// codes with the claim, the teardown, the raw call, the rights, the status
// copy and function 6 alike for all, and the model's own steps from a
// description D handed to qvxs_model_entry<D>:
//
//   device_t        the driver's context: members proto (the protocol
//                   context), queue and stream (the marshalled status)
//   type            the type name claimed; logged_type, when present, the
//                   one logged in its place
//   call            the protocol dispatcher
//   requests        the request table (an array)
//   open(device, d, args)     at CREATE, once the context is made: opens
//                             the protocol driver and reads the tuning
//                             keys; a failure undoes CREATE
//   close(d)                  at DESTROY: closes the protocol driver
//   request(device, d, args)  REQUEST
//   poll(device, d, args)     POLL
//   detect(device, d, args)   DETECT
//   specific(device, d)       function 19, when present (else 0)
#pragma once
#include <iterator>
#include <new>

#include "common/err.h"
#include "server/drivers/qvxs_driver.h"

namespace qvxs_model_detail {

template <class D>
const char *logged_type() {
    if constexpr (requires { D::logged_type; }) return D::logged_type;
    else return D::type;
}

template <class D>
int create(qvxs_device_t *device, qvxs_device_create_args_t *a) {
    if (!qvxs_driver_claims(device, a, D::type)) return 0;
    auto *d = new (std::nothrow) typename D::device_t();
    if (d == nullptr) return ERR_NOT_ENOUGH_MEMORY;
    d->queue = a->queue;
    bbuf_zero(&d->stream);
    device->context = d;
    qvxs_driver_log_claim(a, logged_type<D>());
    int rc = D::open(device, d, a);
    if (rc != 0) {
        device->context = nullptr;
        D::close(d);
        delete d;
    }
    return rc;
}

template <class D>
int destroy(qvxs_device_t *device, typename D::device_t *d) {
    D::close(d);
    bbuf_free(&d->stream);
    delete d;
    device->context = nullptr;
    return 0;
}

}  // namespace qvxs_model_detail

template <class D>
int qvxs_model_entry(qvxs_device_t *device, uint32_t function, void *args) {
    namespace x = qvxs_model_detail;
    if (device == nullptr) return ERR_INVALID_PARAMETER;
    if (function == QVXS_FN_CREATE)
        return x::create<D>(device, static_cast<qvxs_device_create_args_t *>(args));
    if (function == QVXS_FN_RIGHTS)
        return qvxs_request_rights(std::data(D::requests), std::size(D::requests), args);
    auto *d = static_cast<typename D::device_t *>(device->context);
    if (d == nullptr) return ERR_INVALID_PARAMETER;
    switch (function) {
    case QVXS_FN_DESTROY:
        return x::destroy<D>(device, d);
    case QVXS_FN_CALL:
        return qvxs_driver_call(static_cast<qvxs_device_call_args_t *>(args), D::call, &d->proto);
    case QVXS_FN_REQUEST:
        if (args == nullptr) return ERR_INVALID_PARAMETER;
        return D::request(device, d, static_cast<qvxs_device_request_args_t *>(args));
    case QVXS_FN_POLL:
        if (args == nullptr) return ERR_INVALID_PARAMETER;
        return D::poll(device, d, static_cast<qvxs_device_poll_args_t *>(args));
    case QVXS_FN_VARIABLES:
        return 0;
    case QVXS_FN_GET_DATA:
        return qvxs_driver_copy_status(device, &d->stream, static_cast<bbuf_t *>(args));
    case QVXS_FN_DETECT:
        if (args == nullptr) return ERR_INVALID_PARAMETER;
        return D::detect(device, d, static_cast<qvxs_device_detect_args_t *>(args));
    case QVXS_FN_SPECIFIC:
        if constexpr (requires { D::specific(device, d); }) return D::specific(device, d);
        else return 0;
    default:
        return ERR_INVALID_PARAMETER;
    }
}
