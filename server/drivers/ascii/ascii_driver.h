// Model driver shared by the meters of the ASCII family (TQ231, TQ241,
// TQ246, TQ251, TQ251v2): create, poll with the panel mode, requests from
// a table, detection. A model is a traits struct M handed to
// ascii_model_driver<M>; its instance file defines the entry:
//
//   int tq241_model_driver(qvxs_device_t *d, uint32_t f, void *a) {
//       return ascii_model_driver<Tq241Model>(d, f, a);
//   }
//
// What M supplies:
//   types   comm_t (its protocol context, beginning with ascii_comm_t
//           base), version_t (answer of the version command), body_t
//           (answer of the status command), status_t (the record of
//           GET_DATA)
//   text    kType: the type name the driver claims ("TQ241")
//   protocol open(comm_t *, comm_channel_t *, const char *path, bool quick),
//           close(comm_t *), setup(comm_t *, bool full), call(comm_t *,
//           qvxs_comm_request_t *): the protocol driver's operations
//   marshal marshal_status(bbuf_t *, marshal_mode_t, status_t *) and
//           marshal_panel(bbuf_t *, marshal_mode_t, tq241_panel_mode_t *)
//   ids     kVersionCmd (input: the server's one-byte flag), kStatusCmd,
//           kClearCachesCmd (sent when another serial number answers),
//           kPanelCode (the request served by the driver itself)
//   identity
//           kDateCmd: 0, or a command read right after the version into a
//           date_t; store_identity(status_t &, const version_t &) and, with
//           a date command, store_date(status_t &, const date_t &)
//           kVersionExpires: the version is read again once it is older
//           than ascii_driver_timing_t::version_life_ms
//           kOtherModelCmd: 0, or a command run when the version read
//           fails: its ERR_FIRMWARE_VERSION gives state 19, its
//           ERR_OTHER_TYPE state 22
//   serial  kSerialCmd: 0 to take serial_of_version(const version_t &)
//           from each version read; otherwise a command whose answer
//           serial_t gives serial_of(const serial_t &), put into the
//           status body with put_serial(body_t &, int32_t), read again after
//           ascii_driver_timing_t::serial_check_ms when kSerialEveryPoll
//           is false, on every exchanging poll when it is true
//   flags   low_voltage(const body_t &); kHasBusy with busy(const body_t
//           &): a busy body keeps the panel mode off, and a busy last
//           status of a device that stopped answering makes the group
//           reopen its channel
//           kPanelShownLater: the stored status shows the panel mode as
//           it was at the start of the poll (an automatic switch shows in
//           the next one)
//   record  status_t has the members body (body_t) and panel_mode
//           (tq241_panel_mode_t); the rest is the model's
//   tables  kRequests (qvxs_request_row_t, with the rights; the panel
//           code's row QVXS_SERVED), kIdentityCodes (served requests after
//           which version and date are read again): arrays, or references
//           to them
//
// ascii_model_base gives what most models have: no date, other-model or
// serial command, no expiry, busy flag or late panel mode; the version
// and date stored into status_t's members version and date, the serial
// number taken from the version's member serial and put into the body's.
// A model says again only what it has otherwise.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>

#include "common/bbuf.h"
#include "common/err.h"
#include "common/list.h"
#include "common/marshal.h"
#include "common/records/tq241_records.h"
#include "server/drivers/ascii/ascii_frame.h"
#include "server/drivers/ascii/ascii_text_member.h"
#include "server/drivers/qvxs_model.h"
#include "server/qvxs.h"

// A log answer of owning lists of small entries, empty: the list first
// and every list of the member channels. 8 without memory.
template <class L, list_t L::*first>
int ascii_lists_prepare(void *answer) {
    auto *log = static_cast<L *>(answer);
    int rc = list_init(&(log->*first), 1);
    for (list_t &l : log->channels)
        if (rc == 0) rc = list_init(&l, 1);
    return rc;
}
template <class L, list_t L::*first>
void ascii_lists_release(void *answer) {
    auto *log = static_cast<L *>(answer);
    list_dispose(&(log->*first));
    for (list_t &l : log->channels) list_dispose(&l);
}
// A log answer of lists that owns them for its lifetime.
template <class L, list_t L::*first>
struct ascii_owned_lists {
    L log{};
    ascii_owned_lists() { ascii_lists_prepare<L, first>(&log); }
    ~ascii_owned_lists() { ascii_lists_release<L, first>(&log); }
    ascii_owned_lists(const ascii_owned_lists &) = delete;
    ascii_owned_lists &operator=(const ascii_owned_lists &) = delete;
};

// The tuning keys of the "device" section into the protocol context.
void ascii_driver_read_tuning(cfg_tree_t *settings, ascii_comm_t *base);

// What most models share (see the top); the traits derive from it.
struct ascii_model_base {
    static constexpr uint32_t kDateCmd = 0;
    static constexpr bool kVersionExpires = false;
    static constexpr uint32_t kOtherModelCmd = 0;
    static constexpr uint32_t kSerialCmd = 0;
    static constexpr bool kSerialEveryPoll = false;
    static constexpr bool kHasBusy = false;
    static constexpr bool kPanelShownLater = false;
    template <class S, class V>
    static void store_identity(S &s, const V &v) {
        s.version = v;
    }
    template <class S, class D>
    static void store_date(S &s, const D &d) {
        s.date = d;
    }
    template <class V>
    static int32_t serial_of_version(const V &v) {
        return v.serial;
    }
    static int32_t serial_of(const uint16_t &serial) { return serial; }
    template <class B>
    static void put_serial(B &b, int32_t serial) {
        b.serial = static_cast<uint16_t>(serial);
    }
};

// What the text-page members' traits share: the commands numbered alike
// and the panel mode's request.
struct ascii_text_model_base : ascii_model_base {
    static constexpr uint32_t kVersionCmd = ASCII_TEXT_CMD_GET_VERSION;
    static constexpr uint32_t kStatusCmd = ASCII_TEXT_CMD_GET_STATUS;
    static constexpr uint32_t kPanelCode = ASCII_TEXT_PANEL_CODE;
    static constexpr uint32_t kDateCmd = ASCII_TEXT_CMD_GET_DATE;
    static constexpr uint32_t kSerialCmd = ASCII_TEXT_CMD_GET_SERIAL;
};

template <typename M>
struct ascii_driver_t {
    typename M::comm_t proto;
    qvxs_comm_queue_t *queue;
    uint32_t model;
    // Set by requests, detection and the line set-up of function 19 on
    // their threads, read by the poll.
    qvxs_line_t line;
    std::atomic<bool> setup_requested;
    std::atomic<bool> communicating;
    std::atomic<bool> identified;
    std::atomic<bool> refresh;
    int32_t last_serial;
    int64_t last_second;
    bool serial_read;
    uint64_t serial_ms;
    bool auto_switched;
    uint64_t auto_panel_ms;
    uint64_t identity_ms;
    uint64_t last_poll_ms;
    bool busy;
    // The panel mode asked for, under the device's lock; the protocol
    // context takes it at the next line set-up.
    tq241_panel_mode_t panel;
    typename M::status_t status;
    bbuf_t stream;
};

namespace ascii_driver_detail {

template <typename M>
using D = ascii_driver_t<M>;

template <typename M>
int dispatch(void *protocol, qvxs_comm_request_t *request) {
    return M::call(static_cast<typename M::comm_t *>(protocol), request);
}

template <typename M>
int run(D<M> *d, qvxs_comm_queue_t *queue, qvxs_comm_waiter_t *waiter, uint32_t command,
        void *input, void *output) {
    return qvxs_driver_run(queue, waiter, dispatch<M>, &d->proto, command, input, output, nullptr,
                           nullptr);
}

template <typename M>
tq241_panel_mode_t panel_of(qvxs_device_t *device, D<M> *d) {
    qvxs_device_lock(device);
    tq241_panel_mode_t p = d->panel;
    qvxs_device_unlock(device);
    return p;
}

// The line set-up as the active call of the queue, with the panel mode the
// driver wants put into the protocol context first (only here, so that it
// never changes under an exchange).
template <typename M>
int line_setup(qvxs_device_t *device, D<M> *d, qvxs_comm_queue_t *queue,
               qvxs_comm_waiter_t *waiter, bool full) {
    struct call_t {
        D<M> *d;
        bool full;
        tq241_panel_mode_t panel;
    } call = {d, full, panel_of(device, d)};
    const uint32_t open = comm_open_count(d->line.channel);
    const int rc = qvxs_driver_queued(queue, waiter, [](void *data) {
        auto *c = static_cast<call_t *>(data);
        c->d->proto.base.panel_mode = c->panel.on;
        c->d->proto.base.panel_mode_value = c->panel.counter;
        return M::setup(&c->d->proto, c->full);
    }, &call);
    if (rc == 0) qvxs_line_done(&d->line, open);
    return rc;
}

template <typename M>
int open_device(qvxs_device_t *device, D<M> *d, qvxs_device_create_args_t *a) {
    d->model = device->model;
    d->last_serial = -1;
    d->last_second = -1;
    d->last_poll_ms = qvxs_driver_now_ms();
    d->panel = {0, 1};
    d->line.channel = a->channel;
    qvxs_device_set_open_state(device, M::open(&d->proto, a->channel, a->path, device->quick != 0));
    d->proto.base.log = qvxs_log_get();
    d->proto.base.panel_mode = 0;
    d->proto.base.panel_mode_value = 1;
    ascii_driver_read_tuning(a->settings, &d->proto.base);
    return 0;
}

template <typename M>
bool is_identity_code(uint32_t code) {
    for (uint32_t identity : M::kIdentityCodes)
        if (identity == code) return true;
    return false;
}

template <typename M>
int serve(qvxs_device_t *device, D<M> *d, qvxs_device_request_args_t *a) {
    if (a->code == M::kPanelCode) {
        tq241_panel_mode_t want = {};
        int rc = qvxs_driver_read_input(a->input, qvxs_marshal<M::marshal_panel>, &want);
        if (rc != 0) return rc;
        want.on = want.on != 0;
        qvxs_device_lock(device);
        if (want.on != d->panel.on || want.counter != d->panel.counter) {
            d->panel = want;
            d->setup_requested = true;
        }
        qvxs_device_unlock(device);
        d->refresh = true;
        return 0;
    }
    const qvxs_request_row_t *row = qvxs_request_find(std::data(M::kRequests), std::size(M::kRequests), a->code);
    if (row == nullptr) return ERR_INVALID_PARAMETER;
    int rc = qvxs_request_run(row, a, dispatch<M>, &d->proto);
    // Also after a failure: a write may have reached the device.
    d->refresh = true;
    if (is_identity_code<M>(a->code)) d->identified = false;
    return rc;
}

template <typename M>
int fail(qvxs_device_t *device, D<M> *d, int rc) {
    d->communicating = false;
    d->last_serial = -1;
    return qvxs_driver_fail(device, rc);
}

// The status record with the body (null: panel mode, an empty body) and
// the panel mode, marshalled for GET_DATA; the stream keeps its old
// content when the new one cannot be made.
template <typename M>
int store(qvxs_device_t *device, D<M> *d, const typename M::body_t *body,
          const tq241_panel_mode_t &panel) {
    bbuf_t fresh;
    bbuf_zero(&fresh);
    qvxs_device_lock(device);
    if (body != nullptr)
        d->status.body = *body;
    else
        memset(static_cast<void *>(&d->status.body), 0, sizeof d->status.body);
    d->status.panel_mode = panel;
    int rc = qvxs_driver_store_status(&fresh, qvxs_marshal<M::marshal_status>, &d->status);
    if (rc == 0) rc = bbuf_error(&fresh);
    if (rc == 0) {
        bbuf_free(&d->stream);
        d->stream = fresh;
        bbuf_zero(&fresh);
    }
    qvxs_device_unlock(device);
    bbuf_free(&fresh);
    return rc;
}

template <typename M>
int poll_device(qvxs_device_t *device, D<M> *d, qvxs_device_poll_args_t *a) {
    const ascii_driver_timing_t t = qvxs_test_controls().ascii_driver;
    if constexpr (M::kHasBusy) {
        // A module that kept the device busy may hold the port: reopen it.
        const uint64_t now = qvxs_driver_now_ms();
        if (!d->communicating && d->busy && now - d->last_poll_ms > t.reopen_ms) {
            qvxs_device_set_failures(device, 21);
            d->last_poll_ms = now;
        }
    }
    // Behind a port opened again there may be another device, or one just
    // switched on: it is read whole.
    if (!qvxs_line_ready(&d->line)) d->communicating = false;
    if (!d->communicating || d->setup_requested) {
        const bool requested = d->setup_requested.exchange(false);
        int rc = line_setup(device, d, a->queue, a->waiter, !requested);
        if (rc != 0) {
            if (requested) d->setup_requested = true;
            return rc;
        }
    }
    const tq241_panel_mode_t start_panel = panel_of(device, d);
    auto finish = [&](const typename M::body_t *body) {
        const tq241_panel_mode_t shown = M::kPanelShownLater ? start_panel : panel_of(device, d);
        int rc = store(device, d, body, shown);
        if (rc != 0) return fail(device, d, rc);
        d->communicating = true;
        d->last_poll_ms = qvxs_driver_now_ms();
        return qvxs_driver_polled(device, a, 250000);
    };
    if (start_panel.on) return finish(nullptr);

    // A serial number that changes twice in one poll is left to the next.
    for (int pass = 0; pass < 2; ++pass) {
        const int64_t second = qvxs_driver_second();
        // Taken whole: a request's refresh set meanwhile is not lost.
        const bool refresh = d->refresh.exchange(false);
        if (second <= d->last_second && !refresh && d->communicating) {
            a->interval_sec = 0;
            a->interval_usec = 250000;
            return 0;
        }
        d->last_second = second;
        const uint64_t now = qvxs_driver_now_ms();
        int rc;

        bool version_read = false;
        typename M::version_t version{};
        bool need = !d->communicating || !d->identified;
        if constexpr (M::kVersionExpires) need = need || now - d->identity_ms > t.version_life_ms;
        if (need) {
            uint8_t accept = qvxs_get_global_flag();
            rc = run(d, a->queue, a->waiter, M::kVersionCmd, &accept, &version);
            if (rc == ERR_FIRMWARE_VERSION) {
                qvxs_device_set_state(device, QVXS_STATE_FIRMWARE);
                return 0;
            }
            if constexpr (M::kOtherModelCmd != 0) {
                if (rc != 0) {
                    uint8_t flag = qvxs_get_global_flag();
                    int other = run(d, a->queue, a->waiter, M::kOtherModelCmd, &flag, nullptr);
                    if (other == ERR_FIRMWARE_VERSION || other == ERR_OTHER_TYPE) {
                        qvxs_device_set_state(device, other == ERR_FIRMWARE_VERSION
                                                          ? QVXS_STATE_FIRMWARE
                                                          : QVXS_STATE_OTHER_TYPE);
                        return 0;
                    }
                }
            }
            if (rc != 0) return fail(device, d, rc);
            if constexpr (M::kDateCmd != 0) {
                auto date = std::make_unique<typename M::date_t>();
                rc = run(d, a->queue, a->waiter, M::kDateCmd, nullptr, date.get());
                if (rc != 0) return fail(device, d, rc);
                qvxs_device_lock(device);
                M::store_date(d->status, *date);
                qvxs_device_unlock(device);
            }
            qvxs_device_lock(device);
            M::store_identity(d->status, version);
            qvxs_device_unlock(device);
            d->identified = true;
            d->identity_ms = now;
            version_read = true;
        }

        int32_t serial = d->last_serial;
        bool serial_fresh = false;
        if constexpr (M::kSerialCmd != 0) {
            if (M::kSerialEveryPoll || d->last_serial == -1 || !d->serial_read ||
                now - d->serial_ms > t.serial_check_ms) {
                auto answer = std::make_unique<typename M::serial_t>();
                rc = run(d, a->queue, a->waiter, M::kSerialCmd, nullptr, answer.get());
                if (rc != 0) return fail(device, d, rc);
                serial = M::serial_of(*answer);
                serial_fresh = true;
            }
        } else if (version_read) {
            serial = M::serial_of_version(version);
        }
        if (d->last_serial != -1 && serial != d->last_serial) {
            // Another device answers behind the path.
            run(d, a->queue, a->waiter, M::kClearCachesCmd, nullptr, nullptr);
            qvxs_device_set_state(device, QVXS_STATE_ESTABLISHING);
            d->communicating = false;
            d->last_serial = -1;
            d->serial_read = false;
            continue;
        }
        d->last_serial = serial;
        if (serial_fresh) {
            d->serial_read = true;
            d->serial_ms = now;
        }

        auto body = std::make_unique<typename M::body_t>();
        rc = run(d, a->queue, a->waiter, M::kStatusCmd, nullptr, body.get());
        if (rc != 0) return fail(device, d, rc);
        if constexpr (M::kSerialCmd != 0) M::put_serial(*body, serial);
        bool busy = false;
        if constexpr (M::kHasBusy) busy = M::busy(*body);
        if (M::low_voltage(*body) && !busy &&
            (!d->auto_switched || now - d->auto_panel_ms > t.auto_panel_ms)) {
            d->auto_switched = true;
            d->auto_panel_ms = now;
            qvxs_device_lock(device);
            d->panel.on = 1;
            qvxs_device_unlock(device);
            d->setup_requested = true;
        }
        d->busy = busy;
        return finish(body.get());
    }
    return 0;
}

template <typename M>
int detect_device(qvxs_device_t *device, D<M> *d, qvxs_device_detect_args_t *a) {
    a->answered = 0;
    if (!qvxs_line_ready(&d->line)) {
        int rc = line_setup(device, d, d->queue, nullptr, true);
        if (rc != 0) return rc;
    }
    return qvxs_driver_detect(device, a, d->communicating, [d] {
        uint8_t accept = qvxs_get_global_flag();
        auto version = std::make_unique<typename M::version_t>();
        return run(d, d->queue, nullptr, M::kVersionCmd, &accept, version.get());
    });
}

// The driver the frame runs for a model description M.
template <typename M>
struct driver {
    using device_t = D<M>;
    static constexpr const char *type = M::kType;
    static constexpr auto call = dispatch<M>;
    static constexpr const auto &requests = M::kRequests;
    static constexpr auto open = open_device<M>;
    static int close(device_t *d) { return M::close(&d->proto); }
    static constexpr auto request = serve<M>;
    static constexpr auto poll = poll_device<M>;
    static constexpr auto detect = detect_device<M>;
    static int specific(qvxs_device_t *device, device_t *d) {
        int rc = line_setup<M>(device, d, d->queue, nullptr, true);
        if (rc != 0) return qvxs_driver_fail(device, rc);
        return 0;
    }
};

}  // namespace ascii_driver_detail

template <typename M>
int ascii_model_driver(qvxs_device_t *device, uint32_t function, void *args) {
    return qvxs_model_entry<ascii_driver_detail::driver<M>>(device, function, args);
}
