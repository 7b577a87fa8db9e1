// The model driver the TQ217 and TQ421A share: create, requests, poll and
// detection over a model description M. A model supplies its protocol
// driver, its request and rights tables, and how it reads its status block.
//
// M provides:
//   comm_t, status_t, head_t          protocol context and status records
//   reading_t                         what one poll reads after the clock
//   static constexpr const char *type; bool version_accept (the version
//   command takes the accept flag); uint32_t cmd_version, cmd_get_user,
//   cmd_set_user, cmd_time
//   open, close, call, line_setup     the protocol driver
//   requests                          the request table (an array)
//   read_ms(timing)                   how long a read stays fresh
//   read(run, head, reading)          the status block, with any fix-ups
//   serial(reading), store(status, reading), marshal_status, marshal_head
#pragma once
#include <cstring>
#include <iterator>
#include <memory>
#include <new>

#include "common/err.h"
#include "server/drivers/qvxs_model.h"
#include "server/drivers/tq217/tq217_driver.h"
#include "server/qvxs.h"

namespace tq217_twin {

template <class M>
struct device_t {
    typename M::comm_t proto;
    qvxs_comm_queue_t *queue;
    qvxs_line_t line;
    bool status_valid;
    int32_t last_serial;
    bool names_stale;
    bool refresh;
    uint64_t last_read_ms;
    bool read_once;
    typename M::status_t status;
    bbuf_t stream;
};

template <class M>
int setup(void *protocol) {
    return M::line_setup(static_cast<typename M::comm_t *>(protocol));
}

template <class M>
int line_setup(device_t<M> *d, qvxs_comm_queue_t *queue, qvxs_comm_waiter_t *waiter) {
    return qvxs_driver_line_setup(queue, waiter, setup<M>, &d->proto, &d->line);
}

template <class M>
int run(device_t<M> *d, qvxs_comm_queue_t *queue, qvxs_comm_waiter_t *waiter, uint32_t command,
        void *input, void *output, qvxs_progress_fn progress = nullptr, void *context = nullptr) {
    return qvxs_driver_run(queue, waiter, M::call, &d->proto, command, input, output, progress,
                           context);
}

// The version command, with the accept flag where the model takes one.
template <class M>
int read_version(device_t<M> *d, qvxs_comm_queue_t *queue, qvxs_comm_waiter_t *waiter,
                 typename M::head_t *head) {
    uint8_t accept = qvxs_get_global_flag();
    return run(d, queue, waiter, M::cmd_version, M::version_accept ? &accept : nullptr, head);
}

template <class M>
int open_device(qvxs_device_t *device, device_t<M> *d, qvxs_device_create_args_t *a) {
    d->last_serial = -1;
    d->line.channel = a->channel;
    qvxs_device_set_open_state(device, M::open(&d->proto, a->channel, a->path, device->quick));
    static const char *const keys[] = {"log_level",        "error_retries",    "timeout",
                                       "mem_clear_timeout", "data_error_delay", "before_8b_delay",
                                       "after_write_delay"};
    int32_t *const values[] = {&d->proto.log_level,           &d->proto.attempts,
                               &d->proto.timeout_ms,          &d->proto.mem_clear_timeout_ms,
                               &d->proto.data_error_delay_ms, &d->proto.before_write_delay_ms,
                               &d->proto.after_write_delay_ms};
    qvxs_driver_read_tuning(a->settings, keys, values, std::size(keys));
    d->proto.log = qvxs_log_get();
    return 0;
}

template <class M>
int serve(qvxs_device_t *device, device_t<M> *d, qvxs_device_request_args_t *a) {
    constexpr auto kIdent = qvxs_marshal<marshal_tq217_ident>;
    int rc;
    if (a->code == 100) {
        auto list = std::make_unique<tq217_byte_list_t>();
        rc = run(d, d->queue, a->waiter, M::cmd_get_user, nullptr, list.get(), a->progress,
                 a->progress_context);
        if (rc == 0) {
            tq217_ident_t ident;
            tq217_names_decode(list->bytes, list->length, &ident);
            rc = qvxs_driver_write_answer(a->answer, kIdent, &ident);
        }
    } else if (a->code == 101) {
        auto ident = std::make_unique<tq217_ident_t>();
        auto list = std::make_unique<tq217_byte_list_t>();
        rc = qvxs_driver_read_input(a->input, kIdent, ident.get());
        if (rc == 0) {
            tq217_names_encode(ident.get(), list->bytes);
            list->length = TQ217_USER_BYTES;
            rc = run(d, d->queue, a->waiter, M::cmd_set_user, list.get(), nullptr, a->progress,
                     a->progress_context);
        }
        qvxs_device_lock(device);
        d->refresh = d->names_stale = true;
        qvxs_device_unlock(device);
        return rc;
    } else {
        const qvxs_request_row_t *row =
            qvxs_request_find(std::data(M::requests), std::size(M::requests), a->code);
        if (row == nullptr) return ERR_INVALID_PARAMETER;
        rc = qvxs_request_run(row, a, M::call, &d->proto);
    }
    if (rc == 0) {
        qvxs_device_lock(device);
        d->refresh = true;
        if (a->code == 3) d->names_stale = true;
        qvxs_device_unlock(device);
    }
    return rc;
}

template <class M>
int fail(qvxs_device_t *device, device_t<M> *d, int rc) {
    d->status_valid = false;
    d->last_serial = -1;
    return qvxs_driver_fail(device, rc);
}

template <class M>
int poll_device(qvxs_device_t *device, device_t<M> *d, qvxs_device_poll_args_t *a) {
    // Behind a port opened again there may be another logger, or one just
    // switched on: it is read whole.
    if (!qvxs_line_ready(&d->line)) {
        d->status_valid = false;
        d->last_serial = -1;
    }
    if (int rc = line_setup(d, a->queue, a->waiter); rc != 0) return rc;
    const tq217_driver_timing_t timing = qvxs_test_controls().tq217_driver;
    auto exchange = [&](uint32_t command, void *input, void *output) {
        return run(d, a->queue, a->waiter, command, input, output);
    };
    // A serial number that changes twice in one poll is left to the next.
    for (int pass = 0; pass < 2; ++pass) {
        const uint64_t now = qvxs_driver_now_ms();
        // Requests set the flags from their own threads.
        qvxs_device_lock(device);
        const bool fresh = d->read_once && now - d->last_read_ms < M::read_ms(timing);
        const bool skip = fresh && !d->refresh && d->status_valid;
        bool names = d->names_stale;
        if (!skip) d->refresh = false;
        qvxs_device_unlock(device);
        if (skip) {
            a->interval_sec = 0;
            a->interval_usec = 250000;
            return 0;
        }
        d->last_read_ms = now;
        d->read_once = true;
        int rc;
        if (!d->status_valid) {
            typename M::head_t head = {};
            rc = read_version(d, a->queue, a->waiter, &head);
            if (rc == ERR_FIRMWARE_VERSION) {
                qvxs_device_set_state(device, QVXS_STATE_FIRMWARE);
                d->status_valid = true;
                return 0;
            }
            if (rc != 0) return fail(device, d, rc);
            qvxs_device_lock(device);
            d->status.head = head;
            qvxs_device_unlock(device);
            names = true;
        }
        if (names) {
            auto list = std::make_unique<tq217_byte_list_t>();
            rc = exchange(M::cmd_get_user, nullptr, list.get());
            if (rc != 0) return fail(device, d, rc);
            qvxs_device_lock(device);
            tq217_names_decode(list->bytes, list->length, &d->status.ident);
            d->names_stale = false;
            qvxs_device_unlock(device);
        }
        uint32_t time = 0;
        auto reading = std::make_unique<typename M::reading_t>();
        rc = exchange(M::cmd_time, nullptr, &time);
        if (rc == 0) rc = M::read(exchange, d->status.head, reading.get());
        if (rc != 0) return fail(device, d, rc);
        const int32_t serial = M::serial(*reading);
        if (d->last_serial != -1 && d->last_serial != serial) {
            qvxs_device_set_state(device, QVXS_STATE_ESTABLISHING);
            d->status_valid = false;
            d->last_serial = -1;
            continue;
        }
        d->last_serial = serial;
        qvxs_device_lock(device);
        d->status.device_time = time;
        M::store(&d->status, *reading);
        rc = qvxs_driver_store_status(&d->stream, qvxs_marshal<M::marshal_status>, &d->status);
        qvxs_device_unlock(device);
        if (rc != 0) return fail(device, d, rc);
        d->status_valid = true;
        return qvxs_driver_polled(device, a, 250000);
    }
    return 0;
}

template <class M>
int detect_device(qvxs_device_t *device, device_t<M> *d, qvxs_device_detect_args_t *a) {
    a->answered = 0;
    if (int rc = line_setup(d, d->queue, nullptr); rc != 0) return rc;
    return qvxs_driver_detect(device, a, d->status_valid, [d] {
        typename M::head_t head = {};
        return read_version(d, d->queue, nullptr, &head);
    });
}

// The driver the frame runs for a model description M.
template <class M>
struct driver {
    using device_t = tq217_twin::device_t<M>;
    static constexpr const char *type = M::type;
    static constexpr auto call = M::call;
    static constexpr const auto &requests = M::requests;
    static constexpr auto open = open_device<M>;
    static int close(device_t *d) { return M::close(&d->proto); }
    static constexpr auto request = serve<M>;
    static constexpr auto poll = poll_device<M>;
    static constexpr auto detect = detect_device<M>;
    static int specific(qvxs_device_t *device, device_t *d) {
        return qvxs_driver_line_setup_again(device, d->queue, setup<M>, &d->proto);
    }
};

}  // namespace tq217_twin
