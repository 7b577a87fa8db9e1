// The model-driver steps the USB recorders (TQ205/TQ226, TQ423/TQ237)
// share: the tuning keys with the boot loader password, and the driver the
// frame runs for one model of a pair.
#pragma once
#include <iterator>
#include <span>

#include "server/drivers/bsl/msp430_bsl.h"
#include "server/drivers/qvxs_model.h"
#include "server/qvxs.h"

namespace usb_recorder {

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

// The driver of the model m (with type, call and its request table) of a
// pair whose steps Steps gives over a device context Steps::device_t:
// open, close, request, poll and detect, each with the model first.
template <class Steps, const auto &m>
struct driver {
    using device_t = typename Steps::device_t;
    static constexpr const char *type = m.type;
    static constexpr qvxs_comm_handler_fn call = m.call;
    static constexpr std::span<const qvxs_request_row_t> requests{m.requests, m.request_count};
    static int open(qvxs_device_t *device, device_t *d, qvxs_device_create_args_t *a) {
        return Steps::open(m, device, d, a);
    }
    static int close(device_t *d) { return Steps::close(d); }
    static int request(qvxs_device_t *device, device_t *d, qvxs_device_request_args_t *a) {
        return Steps::request(m, device, d, a);
    }
    static int poll(qvxs_device_t *device, device_t *d, qvxs_device_poll_args_t *a) {
        return Steps::poll(m, device, d, a);
    }
    static int detect(qvxs_device_t *device, device_t *d, qvxs_device_detect_args_t *a) {
        return Steps::detect(m, device, d, a);
    }
};

}  // namespace usb_recorder
