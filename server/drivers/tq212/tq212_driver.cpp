// Server-side driver of the TQ212: create, poll (status with the log
// synchronisation inside it), requests, detection.
#include "server/drivers/tq212/tq212_driver.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>

#include "common/err.h"
#include "server/drivers/tq212/dev_tq212.h"
#include "server/drivers/qvxs_model.h"
#include "server/qvxs.h"

namespace {

struct tq212_device_t {
    dev_tq212_t proto;
    qvxs_comm_queue_t *queue;
    tq212_status_t status;
    bbuf_t stream;
    qvxs_line_t line;
    // Under the device's lock: requests write the text from their threads.
    // The text is stale while the status record holds it as read before
    // the last write (text_seen behind text_writes).
    bool text_read;
    uint32_t text_writes;
    uint32_t text_seen;
    uint16_t generation;  // 0 = none yet
};

using namespace qvxs_rights;

// Room for the records of a log read-out, for the time of the request.
constexpr auto kLogPrepare = qvxs_room_prepare<tq212_log_t, TQ212_LOG_ROOM>;
constexpr auto kLogRelease = qvxs_room_release<tq212_log_t>;

template <uint32_t Code, uint32_t Command>
constexpr qvxs_request_row_t log_row() {
    return qvxs_row_records<nullptr, marshal_tq212_log_records, kLogPrepare, kLogRelease>(Code, R, Command);
}

// The service and configuration blocks hold the calibration and the
// service mode: service functions, reads included.
const qvxs_request_row_t kRequests[] = {
    qvxs_row_in<marshal_tq212_settings>(2, W, TQ212_CMD_SETTINGS),  // mission (stop, clear, start)
    qvxs_row_in<marshal_tq212_clock>(3, W, TQ212_CMD_CLOCK),
    qvxs_row_bare(5, W, TQ212_CMD_STOP),
    qvxs_row_bare(6, W, TQ212_CMD_CLEAR),
    log_row<7, TQ212_CMD_LOG_NEW>(),
    qvxs_row_out<marshal_tq212_service>(12, S, TQ212_CMD_GET_SERVICE),
    qvxs_row_in<marshal_tq212_service>(13, S, TQ212_CMD_SET_SERVICE),
    qvxs_row_out<marshal_tq212_config>(14, S, TQ212_CMD_GET_CONFIG),
    qvxs_row_in<marshal_tq212_config>(15, S, TQ212_CMD_SET_CONFIG),
    qvxs_row_bare(16, S, TQ212_CMD_LEAVE_SERVICE),
    log_row<20, TQ212_CMD_LOG_ALL>(),  // the whole log
    qvxs_row_served(101, W),           // identifier
    qvxs_row_served(102, W),           // password
};

int setup(void *protocol) { return dev_tq212_line_setup(static_cast<dev_tq212_t *>(protocol)); }

int run(tq212_device_t *d, qvxs_comm_queue_t *queue, qvxs_comm_waiter_t *waiter, uint32_t command,
        void *input, void *output, qvxs_progress_fn progress = nullptr, void *context = nullptr) {
    return qvxs_driver_run(queue, waiter, dev_tq212_call, &d->proto, command, input, output,
                           progress, context);
}

int open_device(qvxs_device_t *device, tq212_device_t *d, qvxs_device_create_args_t *a) {
    d->proto.log_level = -1;
    d->line.channel = a->channel;
    // The protocol's open sets the line up.
    const int rc = dev_tq212_open(&d->proto, a->channel, a->path);
    qvxs_device_set_open_state(device, rc);
    if (rc == 0) qvxs_line_done(&d->line, comm_open_count(a->channel));
    if (d->proto.modbus != nullptr) {
        const tq212_driver_timing_t t = qvxs_test_controls().tq212;
        if (t.timeout_ms != 0) d->proto.modbus->timeout_ms = t.timeout_ms;
        if (t.pause_ms != 0) d->proto.modbus->pause_ms = t.pause_ms;
    }
    d->proto.log = qvxs_log_get();
    static const char *const keys[] = {"log_level"};
    int32_t *const values[] = {&d->proto.log_level};
    qvxs_driver_read_tuning(a->settings, keys, values, 1);
    d->proto.accept_any_firmware = qvxs_get_global_flag();
    return 0;
}

int close_device(tq212_device_t *d) {
    dev_tq212_close(&d->proto);
    // A client whose close failed is freed all the same.
    if (d->proto.modbus != nullptr) modbus_call(&d->proto.modbus, MODBUS_OP_DESTROY, nullptr);
    return 0;
}

// Requests 101 and 102: a new user text from the identifier texts and the
// password, one of them new, the other kept. The kept part comes from the
// status record while it is current; otherwise (before the first poll read
// it, or right after another write) from the recorder, so that a write
// never wipes the part it does not change.
int write_user_text(qvxs_device_t *device, tq212_device_t *d, qvxs_device_request_args_t *a) {
    auto ident = std::make_unique<tq212_ident_t>();
    auto kept = std::make_unique<tq212_ident_t>();
    tq212_password_t password = {}, kept_password = {};
    int rc = a->code == 101
                 ? qvxs_driver_read_input(a->input, qvxs_marshal<marshal_tq212_ident>, ident.get())
                 : qvxs_driver_read_input(a->input, qvxs_marshal<marshal_tq212_password>, &password);
    if (rc != 0) return rc;
    qvxs_device_lock(device);
    const bool current = d->text_read && d->text_seen == d->text_writes;
    *kept = d->status.ident;
    kept_password = d->status.password;
    qvxs_device_unlock(device);
    if (!current) {
        uint8_t text[TQ212_USER_TEXT_SIZE];
        rc = run(d, d->queue, a->waiter, TQ212_CMD_GET_USER_TEXT, nullptr, text, a->progress,
                 a->progress_context);
        if (rc != 0) return rc;
        tq212_user_text_split(text, kept.get(), &kept_password);
    }
    if (a->code == 101)
        password = kept_password;
    else
        *ident = *kept;
    password.text[sizeof password.text - 1] = 0;
    uint8_t text[TQ212_USER_TEXT_SIZE];
    tq212_user_text_build(ident.get(), password.text, text);
    rc = run(d, d->queue, a->waiter, TQ212_CMD_SET_USER_TEXT, text, nullptr, a->progress,
             a->progress_context);
    qvxs_device_lock(device);
    ++d->text_writes;
    qvxs_device_unlock(device);
    return rc;
}

int serve(qvxs_device_t *device, tq212_device_t *d, qvxs_device_request_args_t *a) {
    if (a->code == 101 || a->code == 102) return write_user_text(device, d, a);
    const qvxs_request_row_t *row = qvxs_request_find(kRequests, std::size(kRequests), a->code);
    if (row == nullptr) return ERR_INVALID_PARAMETER;
    return qvxs_request_run(row, a, dev_tq212_call, &d->proto);
}

// A failed status read: a recorder that answered before and falls silent
// is not connected (3); a failure without a state counts toward reopening
// the line.
int fail(qvxs_device_t *device, int rc) {
    if (rc == ERR_TIMEOUT) {
        qvxs_device_set_state(device, QVXS_STATE_NOT_CONNECTED);
        return 0;
    }
    if (qvxs_device_set_error_state(device, rc)) return 0;
    qvxs_device_set_failures(device, static_cast<uint8_t>(qvxs_device_get_failures(device) + 1));
    return rc;
}

int poll_device(qvxs_device_t *device, tq212_device_t *d, qvxs_device_poll_args_t *a) {
    if (qvxs_device_get_state(device) != QVXS_STATE_OK) {
        int rc = qvxs_driver_line_setup(a->queue, a->waiter, setup, &d->proto, &d->line);
        if (rc != 0) return rc;
    }
    // A memory cleared twice within one poll is left to the next.
    for (int pass = 0; pass < 2; ++pass) {
        qvxs_device_lock(device);
        const bool read_text = !d->text_read || d->text_seen != d->text_writes;
        // Taken before the read: a text written meanwhile is read again by
        // the next poll.
        const uint32_t writes = d->text_writes;
        qvxs_device_unlock(device);
        int rc;
        if (read_text) {
            uint8_t text[TQ212_USER_TEXT_SIZE];
            rc = run(d, a->queue, a->waiter, TQ212_CMD_GET_USER_TEXT, nullptr, text);
            if (rc != 0) {
                qvxs_device_lock(device);
                d->text_read = false;
                qvxs_device_unlock(device);
                // The text is read first: a recorder silent from the start
                // gets the mapping's state, 9 for no answer.
                return qvxs_driver_fail(device, rc);
            }
            qvxs_device_lock(device);
            tq212_user_text_split(text, &d->status.ident, &d->status.password);
            d->text_seen = writes;
            qvxs_device_unlock(device);
        }
        auto status = std::make_unique<tq212_status_t>();
        rc = run(d, a->queue, a->waiter, TQ212_CMD_STATUS, nullptr, status.get());
        if (rc != 0) return fail(device, rc);
        if (d->generation == 0) d->generation = status->generation;
        if (status->generation != d->generation) {
            // The log memory was cleared since: what is cached is gone.
            rc = run(d, a->queue, a->waiter, TQ212_CMD_FORGET, nullptr, nullptr);
            if (rc != 0) return fail(device, rc);
            d->generation = status->generation;
            qvxs_device_lock(device);
            d->text_read = false;
            qvxs_device_unlock(device);
            continue;
        }
        qvxs_device_lock(device);
        status->ident = d->status.ident;
        status->password = d->status.password;
        d->status = *status;
        d->text_read = true;
        rc = qvxs_driver_store_status(&d->stream, qvxs_marshal<marshal_tq212_status>, &d->status);
        qvxs_device_unlock(device);
        if (rc != 0) return fail(device, rc);
        return qvxs_driver_polled(device, a, 500000);
    }
    return 0;
}

int detect_device(qvxs_device_t *device, tq212_device_t *d, qvxs_device_detect_args_t *a) {
    a->answered = 0;
    int rc = qvxs_driver_line_setup(d->queue, nullptr, setup, &d->proto, &d->line);
    if (rc != 0) return rc;
    rc = run(d, d->queue, nullptr, TQ212_CMD_IDENTIFY, nullptr, nullptr);
    if (rc != 0) return qvxs_driver_fail(device, rc);
    a->answered = 1;
    return 0;
}

struct Tq212 {
    using device_t = tq212_device_t;
    static constexpr const char *type = "TQ212";
    static constexpr auto call = dev_tq212_call;
    static constexpr const auto &requests = kRequests;
    static constexpr auto open = open_device;
    static constexpr auto close = close_device;
    static constexpr auto request = serve;
    static constexpr auto poll = poll_device;
    static constexpr auto detect = detect_device;
    static int specific(qvxs_device_t *device, device_t *d) {
        return qvxs_driver_line_setup_again(device, d->queue, setup, &d->proto);
    }
};

}  // namespace

void tq212_user_text_split(const uint8_t text[256], tq212_ident_t *ident,
                           tq212_password_t *password) {
    memset(ident, 0, sizeof *ident);
    memset(password, 0, sizeof *password);
    auto at = [&](uint32_t i) { return text[i] == 0xFF ? 0 : text[i]; };
    uint32_t i = 0;
    for (; i < TQ212_USER_TEXT_SIZE && at(i) != 0; ++i) ident->text1[i] = static_cast<char>(text[i]);
    uint32_t n = 0;
    for (uint32_t k = i + 1; k < TQ212_PASSWORD_AT && at(k) != 0; ++k)
        ident->text2[n++] = static_cast<char>(text[k]);
    n = 0;
    for (uint32_t k = TQ212_PASSWORD_AT; k < TQ212_USER_TEXT_SIZE && at(k) != 0; ++k)
        password->text[n++] = static_cast<char>(text[k]);
}

void tq212_user_text_build(const tq212_ident_t *ident, const char *password, uint8_t text[256]) {
    memset(text, 0, TQ212_USER_TEXT_SIZE);
    // Both texts end with their 0 before byte 246: a first text that ran up
    // to the password would read back with the password's characters.
    constexpr size_t kEnd = TQ212_PASSWORD_AT - 1;
    const size_t n1 = strnlen(ident->text1, kEnd);
    memcpy(text, ident->text1, n1);
    const size_t start2 = n1 + 1;
    if (start2 < kEnd) memcpy(text + start2, ident->text2, strnlen(ident->text2, kEnd - start2));
    memcpy(text + TQ212_PASSWORD_AT, password, strnlen(password, sizeof(tq212_password_t::text) - 1));
}

int tq212_model_driver(qvxs_device_t *device, uint32_t function, void *args) {
    return qvxs_model_entry<Tq212>(device, function, args);
}
