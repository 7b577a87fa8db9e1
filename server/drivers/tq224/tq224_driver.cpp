// Server-side drivers of the TQ224 and TQ414: create, poll, requests and
// detection. The two differ only in their constants, commands and records,
// so one template serves both.
#include <cstring>
#include <iterator>
#include <memory>
#include <new>

#include "common/err.h"
#include "common/sys.h"
#include "server/drivers/qvxs_model.h"
#include "server/drivers/tq224/tq224_comm.h"
#include "server/drivers/tq224/tq224_driver.h"
#include "server/qvxs.h"

namespace {

using namespace qvxs_rights;

// Keeps a live status record of one logger and answers client requests, for both models through
// one template. Exchanges run through the command queue: poll_device identifies the logger by
// version, reads its text when needed, then status and serial number, and stores the result under
// the device lock. serve runs client requests and only marks the record or the text as out of
// date, which makes the next poll read again instead of skipping. A failed exchange or a changed
// serial number drops the identification, so the logger is then read from the start.
constexpr auto kIdent = qvxs_marshal<marshal_tq224_ident>;

// Request 1 asks with the accept flag clear: a zeroed byte, not read. Its
// answer is the version head at the start of a status record.
const qvxs_request_row_t kTq224Requests[] = {
    qvxs_row_version<marshal_tq224_status_head>(R, TQ224_CMD_GET_VERSION),
    qvxs_row_out<marshal_tq224_byte_list>(2, R, TQ224_CMD_GET_USER_DATA),
    qvxs_row_in<marshal_tq224_byte_list>(3, W, TQ224_CMD_SET_USER_DATA),
    qvxs_row_in<marshal_u32>(4, W, TQ224_CMD_SET_TIME),
    qvxs_row_in<marshal_tq224_settings>(5, W, TQ224_CMD_SET_SETTINGS),
    qvxs_row_in<marshal_tq224_alarms>(6, W, TQ224_CMD_SET_ALARMS),
    qvxs_row_in<marshal_tq224_desc>(7, W, TQ224_CMD_SET_DESC),
    qvxs_row_out<marshal_tq224_status_body>(8, R, TQ224_CMD_GET_STATUS),
    qvxs_row_out<marshal_tq224_log_records>(10, R, TQ224_CMD_GET_LOG),
    qvxs_row_bare(11, W, TQ224_CMD_CLEAR_MEMORY),
    qvxs_row_in<marshal_tq224_mission_start>(12, W, TQ224_CMD_SET_START),
    qvxs_row_bare(13, W, TQ224_CMD_STOP_MISSION),
    qvxs_row_served(100, R),  // the user text
    qvxs_row_served(101, W),
};

// The request codes are this model's own: 6 is the status here and 8 on the TQ224. The serial
// number command, 7 here and 9 there, has no row, so clients get the number only inside the
// status. serve handles 100 and 101 before it searches the table.
const qvxs_request_row_t kTq414Requests[] = {
    qvxs_row_version<marshal_tq414_status_head>(R, TQ414_CMD_GET_VERSION),
    qvxs_row_out<marshal_tq224_byte_list>(2, R, TQ414_CMD_GET_USER_DATA),
    qvxs_row_in<marshal_tq224_byte_list>(3, W, TQ414_CMD_SET_USER_DATA),
    qvxs_row_in<marshal_u32>(4, W, TQ414_CMD_SET_TIME),
    qvxs_row_in<marshal_tq414_alarms>(5, W, TQ414_CMD_SET_CONFIG),
    qvxs_row_out<marshal_tq414_status_body>(6, R, TQ414_CMD_GET_STATUS),
    qvxs_row_out<marshal_tq414_log_records>(8, R, TQ414_CMD_GET_LOG),
    qvxs_row_bare(9, W, TQ414_CMD_CLEAR_MEMORY),
    qvxs_row_bare(10, W, TQ414_CMD_SET_START),
    qvxs_row_bare(11, W, TQ414_CMD_STOP_MISSION),
    qvxs_row_served(100, R),
    qvxs_row_served(101, W),
};

// What differs between the two models.
struct Tq224Model {
    using status_t = tq224_status_t;
    using body_t = tq224_status_body_t;
    static constexpr const char *kType = "TQ224";
    // Status and serial number have different command numbers in the two sets, so the template
    // must take them from here. Version and the two user text commands are 1, 2 and 3 in both,
    // which is why the shared code can use the TQ224 names for them.
    static constexpr uint32_t kStatusCmd = TQ224_CMD_GET_STATUS;
    static constexpr uint32_t kSnCmd = TQ224_CMD_GET_SN;
    static constexpr const auto &kRequests = kTq224Requests;
    static int open(tq224_comm_t *c, comm_channel_t *p, const char *path, bool quick) {
        return tq224_comm_open(c, p, path, quick);
    }
    // Takes void * because it is handed to the queue helpers as a callback, together with a
    // pointer to the link state.
    static int setup(void *c) { return tq224_comm_line_setup(static_cast<tq224_comm_t *>(c)); }
    static int call(void *c, qvxs_comm_request_t *r) { return tq224_comm_call(c, r); }
    static int marshal(bbuf_t *s, marshal_mode_t m, status_t *r) { return marshal_tq224_status(s, m, r); }
};

struct Tq414Model {
    using status_t = tq414_status_t;
    using body_t = tq414_status_body_t;
    static constexpr const char *kType = "TQ414";
    static constexpr uint32_t kStatusCmd = TQ414_CMD_GET_STATUS;
    static constexpr uint32_t kSnCmd = TQ414_CMD_GET_SN;
    static constexpr const auto &kRequests = kTq414Requests;
    static int open(tq224_comm_t *c, comm_channel_t *p, const char *path, bool quick) {
        return tq414_comm_open(c, p, path, quick);
    }
    static int setup(void *c) { return tq414_comm_line_setup(static_cast<tq414_comm_t *>(c)); }
    static int call(void *c, qvxs_comm_request_t *r) { return tq414_comm_call(c, r); }
    static int marshal(bbuf_t *s, marshal_mode_t m, status_t *r) { return marshal_tq414_status(s, m, r); }
};

// State of one device. refresh and text_stale pass from serve to the poll and are accessed under
// the device lock, as are updates of status and stream. identified, last_serial and last_second
// belong to the poll.
template <typename M>
struct Driver {
    tq224_comm_t proto;
    qvxs_comm_queue_t *queue;
    qvxs_line_t line;
    bool identified;
    // -1 while no serial number is known; the next one read is then accepted without a comparison.
    int32_t last_serial;
    bool text_stale;
    bool refresh;
    // The second in which the last full read began, or -1 to force a read.
    int64_t last_second;
    typename M::status_t status;
    // The marshalled form of status, rebuilt each time the poll stores a new body.
    bbuf_t stream;
};

// The user text up to its first 0 (0xFF read as 0), at most 256 characters.
void text_to_ident(const uint8_t *bytes, char *text) {
    uint32_t n = 0;
    while (n < TQ224_TEXT_MAX && bytes[n] != 0 && bytes[n] != 0xFF) {
        text[n] = static_cast<char>(bytes[n]);
        ++n;
    }
    // A text that uses the full length puts its terminator at index TQ224_TEXT_MAX, so the target
    // needs one byte more than that.
    text[n] = 0;
}

// The one way to the logger for the commands this driver issues itself: the queue calls M::call
// with the link state. The queue is a parameter because the poll uses the one from its arguments,
// while serve and detection use the device's own.
template <typename M>
int run(Driver<M> *d, qvxs_comm_queue_t *queue, qvxs_comm_waiter_t *waiter, uint32_t command,
        void *input, void *output, qvxs_progress_fn progress = nullptr, void *context = nullptr) {
    return qvxs_driver_run(queue, waiter, M::call, &d->proto, command, input, output, progress,
                           context);
}

template <typename M>
int open_device(qvxs_device_t *device, Driver<M> *d, qvxs_device_create_args_t *a) {
    d->last_serial = -1;
    d->last_second = -1;
    d->line.channel = a->channel;
    // The result of opening goes into the device state and not into the return value, so a device
    // whose port failed to open still exists and can be polled.
    qvxs_device_set_open_state(device, M::open(&d->proto, a->channel, a->path, device->quick));
    d->proto.log = qvxs_log_get();
    static const char *const keys[] = {"log_level",         "error_retries",    "timeout",
                                       "mem_clear_timeout", "data_error_delay", "after_write_delay"};
    // Paired with keys by position, so both arrays must keep the same order and length; the count
    // is taken from keys.
    int32_t *const values[] = {&d->proto.log_level,       &d->proto.attempts,
                               &d->proto.timeout_ms,      &d->proto.long_timeout_ms,
                               &d->proto.data_error_delay_ms, &d->proto.after_write_delay_ms};
    // Runs after M::open, so values from the settings are not overwritten by what opening puts
    // into the link state.
    qvxs_driver_read_tuning(a->settings, keys, values, sizeof keys / sizeof keys[0]);
    return 0;
}

template <typename M>
int serve(qvxs_device_t *device, Driver<M> *d, qvxs_device_request_args_t *a) {
    int rc;
    if (a->code == 100) {
        // The text is read from the logger, not taken from the polled status. The records live on
        // the heap and are freed on each way out.
        auto list = std::make_unique<tq224_byte_list_t>();
        rc = run(d, d->queue, a->waiter, TQ224_CMD_GET_USER_DATA, nullptr, list.get(), a->progress,
                 a->progress_context);
        if (rc == 0) {
            auto ident = std::make_unique<tq224_ident_t>();
            text_to_ident(list->bytes, ident->text);
            rc = qvxs_driver_write_answer(a->answer, kIdent, ident.get());
        }
        return rc;
    }
    if (a->code == 101) {
        auto ident = std::make_unique<tq224_ident_t>();
        auto list = std::make_unique<tq224_byte_list_t>();
        rc = qvxs_driver_read_input(a->input, kIdent, ident.get());
        if (rc == 0) {
            list->count = TQ224_TEXT_MAX;
            // make_unique zeroes the list, so the bytes after the text stay 0. strnlen keeps the
            // copy within the list when the text has no terminator in range.
            memcpy(list->bytes, ident->text, strnlen(ident->text, TQ224_TEXT_MAX));
            rc = run(d, d->queue, a->waiter, TQ224_CMD_SET_USER_DATA, list.get(), nullptr,
                     a->progress, a->progress_context);
        }
        qvxs_device_lock(device);
        // Set whatever rc is: after a write that failed part way the next poll must read back what
        // the logger really holds.
        d->refresh = d->text_stale = true;
        qvxs_device_unlock(device);
        return rc;
    }
    const qvxs_request_row_t *row = qvxs_request_find(M::kRequests, std::size(M::kRequests), a->code);
    if (row == nullptr) return ERR_INVALID_PARAMETER;
    rc = qvxs_request_run(row, a, M::call, &d->proto);
    // A successful request, even one that only reads, makes the next poll read the logger again
    // without waiting for the second to change.
    if (rc == 0) {
        qvxs_device_lock(device);
        d->refresh = true;
        // Code 3 writes the user text directly in both tables, so the copy in the status is out of
        // date as well.
        if (a->code == 3) d->text_stale = true;
        qvxs_device_unlock(device);
    }
    return rc;
}

template <typename M>
int fail(qvxs_device_t *device, Driver<M> *d, int rc) {
    // Without identification the next poll begins again with version and text, since a logger that
    // failed to answer may have been exchanged.
    d->identified = false;
    d->last_serial = -1;
    return qvxs_driver_fail(device, rc);
}

template <typename M>
int poll_device(qvxs_device_t *device, Driver<M> *d, qvxs_device_poll_args_t *a) {
    // Behind a port opened again there may be another logger, or one just
    // switched on: it is read whole.
    if (!qvxs_line_ready(&d->line)) {
        d->identified = false;
        d->last_serial = -1;
    }
    if (int rc = qvxs_driver_line_setup(a->queue, a->waiter, M::setup, &d->proto, &d->line); rc != 0)
        return rc;
    // A serial number that changes twice in one poll is left to the next.
    for (int pass = 0; pass < 2; ++pass) {
        const int64_t second = qvxs_driver_second();
        qvxs_device_lock(device);
        // Polls come every 250 ms but a full read is made at most once per second, unless a
        // request asked for one or the logger is not yet identified.
        const bool skip = second == d->last_second && !d->refresh && d->identified;
        bool text = d->text_stale;
        // Cleared before the exchanges, not after them: a request that finishes during this poll
        // sets it again, and the next poll sees it.
        if (!skip) d->refresh = false;
        qvxs_device_unlock(device);
        if (skip) {
            a->interval_sec = 0;
            a->interval_usec = 250000;
            return 0;
        }
        d->last_second = second;
        int rc;
        if (!d->identified) {
            uint8_t accept = qvxs_get_global_flag();
            uint8_t version[3] = {};
            rc = run(d, a->queue, a->waiter, TQ224_CMD_GET_VERSION, &accept, version);
            // Not treated as a failure: the device shows the firmware state and stays
            // unidentified, so the next poll asks again and goes on once the global flag accepts
            // the version.
            if (rc == ERR_FIRMWARE_VERSION) {
                qvxs_device_set_state(device, QVXS_STATE_FIRMWARE);
                return 0;
            }
            if (rc != 0) return fail(device, d, rc);
            qvxs_device_lock(device);
            d->status.build = version[0];
            d->status.minor = version[1];
            d->status.major = version[2];
            qvxs_device_unlock(device);
            // A newly identified logger has its own text, so it is read whether or not text_stale
            // was set.
            text = true;
        }
        if (text) {
            auto list = std::make_unique<tq224_byte_list_t>();
            rc = run(d, a->queue, a->waiter, TQ224_CMD_GET_USER_DATA, nullptr, list.get());
            if (rc != 0) return fail(device, d, rc);
            qvxs_device_lock(device);
            text_to_ident(list->bytes, d->status.ident.text);
            // Cleared only after a successful read, so a failed one leaves the request for the
            // text standing.
            d->text_stale = false;
            qvxs_device_unlock(device);
        }
        auto body = std::make_unique<typename M::body_t>();
        rc = run(d, a->queue, a->waiter, M::kStatusCmd, nullptr, body.get());
        int16_t serial = 0;
        // Runs only if the status was read; one check below covers both exchanges.
        if (rc == 0) rc = run(d, a->queue, a->waiter, M::kSnCmd, nullptr, &serial);
        if (rc != 0) return fail(device, d, rc);
        // Undoes the sign of the command's answer: -25536 becomes 40000 again.
        body->serial = static_cast<uint16_t>(serial);
        if (d->last_serial != -1 && d->last_serial != serial) {
            // Another logger answers on the line.
            qvxs_device_set_state(device, QVXS_STATE_ESTABLISHING);
            d->identified = false;
            // The body just read is thrown away and the second pass starts with version and text,
            // so that data of two loggers are not mixed in one record. With -1 here that pass
            // takes whatever serial number it reads.
            d->last_serial = -1;
            d->last_second = -1;
            continue;
        }
        d->last_serial = serial;
        qvxs_device_lock(device);
        d->status.body = *body;
        // The body and its marshalled form change under one lock, so a reader that holds it finds
        // them matching.
        rc = qvxs_driver_store_status(&d->stream, qvxs_marshal<M::marshal>, &d->status);
        qvxs_device_unlock(device);
        if (rc != 0) return fail(device, d, rc);
        // Set only once the record is stored; until then a poll in the same second is not skipped.
        d->identified = true;
        return qvxs_driver_polled(device, a, 250000);
    }
    return 0;
}

template <typename M>
int detect_device(qvxs_device_t *device, Driver<M> *d, qvxs_device_detect_args_t *a) {
    // Cleared first, so a line setup that fails reports no answer.
    a->answered = 0;
    if (int rc = qvxs_driver_line_setup(d->queue, nullptr, M::setup, &d->proto, &d->line); rc != 0)
        return rc;
    // A version exchange is the probe. There is no waiter, and the version itself is discarded;
    // only the return code is handed to the helper, along with whether the poll has already
    // identified the logger.
    return qvxs_driver_detect(device, a, d->identified, [d] {
        uint8_t accept = qvxs_get_global_flag();
        uint8_t version[3] = {};
        return run(d, d->queue, nullptr, TQ224_CMD_GET_VERSION, &accept, version);
    });
}

// The set of names that qvxs_model_entry works with, for either model in spite of its own name.
// Only what M supplies differs; closing is the same link layer call for both.
template <typename M>
struct Tq224 {
    using device_t = Driver<M>;
    static constexpr const char *type = M::kType;
    static constexpr auto call = M::call;
    static constexpr const auto &requests = M::kRequests;
    static constexpr auto open = open_device<M>;
    static int close(device_t *d) { return tq224_comm_close(&d->proto); }
    static constexpr auto request = serve<M>;
    static constexpr auto poll = poll_device<M>;
    static constexpr auto detect = detect_device<M>;
    // Runs the line setup again through the device's queue, so it takes its turn with other
    // exchanges.
    static int specific(qvxs_device_t *device, device_t *d) {
        return qvxs_driver_line_setup_again(device, d->queue, M::setup, &d->proto);
    }
};

}  // namespace

// Each entry point is its own instance of the template, so the models share code but not state,
// which is held per device.
int tq224_model_driver(qvxs_device_t *device, uint32_t function, void *args) {
    return qvxs_model_entry<Tq224<Tq224Model>>(device, function, args);
}

int tq414_model_driver(qvxs_device_t *device, uint32_t function, void *args) {
    return qvxs_model_entry<Tq224<Tq414Model>>(device, function, args);
}
