// Server-side drivers of the TQ423 and TQ237: create, poll, requests,
// detection. The two differ in type name, protocol model and record sizes.
#include <array>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>
#include <string>

#include "common/err.h"
#include "common/sys.h"
#include "server/drivers/tq423/tq423_comm.h"
#include "server/drivers/tq423/tq423_driver.h"
#include "server/drivers/usb_recorder.h"
#include "server/qvxs.h"

namespace {

using namespace qvxs_rights;

// Request 5 answers with a list instead of a plain record, so its row carries this pair to set the
// list up and dispose of it.
int records_prepare(void *answer) { return list_init(static_cast<list_t *>(answer), 1); }
void records_release(void *answer) { list_dispose(static_cast<list_t *>(answer)); }

// Reads need read; changes of the device need write; the firmware update
// is a service function. The two models' tables differ in their records'
// marshallers.
template <auto Clock, auto Settings, auto Block, auto Alarms, auto AlarmMemory, auto Path, auto Records>
constexpr std::array<qvxs_request_row_t, 11> requests() {
    // Each row ties the caller's request code to a right and a protocol command. Codes 8 and 9
    // have no row. serve() tests for codes 3 and 10 by number, so renumbering them has to be done
    // there too. A further row needs a larger array size in the return type.
    return {
        qvxs_row_out<Clock>(1, R, TQ423_CMD_GET_CLOCK),
        qvxs_row_in<Clock>(2, W, TQ423_CMD_SET_CLOCK),
        qvxs_row_in<Settings>(3, W, TQ423_CMD_SET_SETTINGS),
        qvxs_row_out<Block>(4, R, TQ423_CMD_STATUS),
        qvxs_row_records<nullptr, Records, records_prepare, records_release>(5, R, TQ423_CMD_LOG_RECORDS),
        qvxs_row_bare(6, W, TQ423_CMD_CLEAR_LOG),
        qvxs_row_bare(7, W, TQ423_CMD_DF),
        qvxs_row_in<Alarms>(10, W, TQ423_CMD_SET_ALARMS),
        qvxs_row_out<AlarmMemory>(11, R, TQ423_CMD_ALARM_MEMORY),
        qvxs_row_bare(12, W, TQ423_CMD_CLEAR_ALARMS),
        qvxs_row_in<Path>(13, S, TQ423_CMD_FIRMWARE),
    };
}

// Kept at namespace scope because the Model below holds a pointer into the table.
constexpr auto kTq423Requests =
    requests<marshal_tq423_clock, marshal_tq423_settings, marshal_tq423_block848, marshal_tq423_alarms,
             marshal_tq423_alarm_memory, marshal_tq423_firmware_path, marshal_tq423_log_records>();
constexpr auto kTq237Requests =
    requests<marshal_tq237_clock, marshal_tq237_settings, marshal_tq237_block464, marshal_tq237_alarms,
             marshal_tq237_alarm_memory, marshal_tq237_firmware_path, marshal_tq237_log_records>();

// What differs between the drivers, so that the functions below serve both. number also selects
// the member of Status: 237 takes tq237, any other value takes tq423.
struct Model {
    uint16_t number;
    const char *type;
    const qvxs_request_row_t *requests;
    size_t request_count;
    marshal_fn_t status;
    int (*open)(tq423_comm_t *, comm_channel_t *, const char *, bool);
    qvxs_comm_handler_fn call;
};

// status marshals the whole status for the poll, while the Block marshaller in the table covers
// only the status block of request 4.
constexpr Model kTq423 = {423, "TQ423", kTq423Requests.data(), kTq423Requests.size(),
                      qvxs_marshal<marshal_tq423_status>, tq423_comm_open, tq423_comm_call};
constexpr Model kTq237 = {237, "TQ237", kTq237Requests.data(), kTq237Requests.size(),
                      qvxs_marshal<marshal_tq237_status>, tq237_comm_open, tq237_comm_call};

// Status of either model: the clock, the status block, the log progress.
union Status {
    // One member is in use per device, chosen by the Model's number. Both must keep the clock
    // first, as the poll writes it through tq423 for either model.
    tq423_status_t tq423;
    tq237_status_t tq237;
};

// State of one open device. Polls and requests share refresh and status, which are accessed under
// the device lock; the lock is not held during exchanges with the device.
struct tq423_device_t {
    tq423_comm_t proto;
    qvxs_comm_queue_t *queue;
    // While this is not 1 the next poll reads without waiting for the interval, unless
    // firmware_wait holds it back.
    uint8_t poll_state;       // 1 after a complete poll
    // Wider than the 16-bit identity, so -1 cannot equal a real one.
    int32_t identity_seen;    // -1: none
    bool refresh;
    // Makes the first poll read whatever last_read_ms holds.
    bool read_once;
    bool incompatible;        // the detection met a firmware it does not know
    bool firmware_wait;       // polls leave the device alone until a request
    uint64_t last_read_ms;
    Status status;
    bbuf_t stream;
};

// Where the parts of the status sit in either model's record.
void *block_of(const Model &m, Status &s) {
    return m.number == 237 ? static_cast<void *>(&s.tq237.block) : static_cast<void *>(&s.tq423.block);
}
tq423_log_progress_t *progress_of(const Model &m, Status &s) {
    return m.number == 237 ? &s.tq237.progress : &s.tq423.progress;
}
uint16_t identity_of(const Model &m, const Status &s) {
    return m.number == 237 ? s.tq237.block.version.identity : s.tq423.block.version.identity;
}

// The queue is a parameter because polls bring their own queue and waiter, while detection uses
// the device's queue and no waiter.
int run(const Model &m, tq423_device_t *d, qvxs_comm_queue_t *queue, qvxs_comm_waiter_t *waiter,
        uint32_t command, void *input, void *output, qvxs_progress_fn progress = nullptr,
        void *context = nullptr) {
    return qvxs_driver_run(queue, waiter, m.call, &d->proto, command, input, output, progress,
                           context);
}

int open_device(const Model &m, qvxs_device_t *device, tq423_device_t *d, qvxs_device_create_args_t *a) {
    d->identity_seen = -1;
    int rc = m.open(&d->proto, a->channel, a->path, device->quick != 0);
    // A channel that does not open yet is the group's to retry; a context
    // without its memory image is of no use.
    if (d->proto.flash == nullptr && rc == 0) rc = ERR_NOT_ENOUGH_MEMORY;
    // With the image present, the result of this call replaces the open error and decides whether
    // opening goes on.
    if (d->proto.flash != nullptr) rc = qvxs_device_set_open_state(device, rc);
    if (rc != 0) return rc;
    usb_recorder::read_settings(a, &d->proto);
    if (d->proto.timeout_ms < 1) d->proto.timeout_ms = 1;
    return 0;
}

// Runs one client request through the model's table. The answer length is cleared first, so an
// unknown code leaves an empty answer. Every successful request, reads included, sets refresh;
// that makes the next poll due at once and ends a firmware wait.
int serve(const Model &m, qvxs_device_t *device, tq423_device_t *d, qvxs_device_request_args_t *a) {
    if (a->answer != nullptr) a->answer->length = 0;
    const qvxs_request_row_t *row = qvxs_request_find(m.requests, m.request_count, a->code);
    if (row == nullptr) return ERR_INVALID_PARAMETER;
    int rc = qvxs_request_run(row, a, m.call, &d->proto);
    // Codes 3 and 10 write the settings and the alarms. The pause comes before refresh is set, so
    // the reading that refresh asks for starts after it.
    if (rc == 0 && (a->code == 3 || a->code == 10))
        proto_pause(d->proto.channel, qvxs_test_controls().tq423.settle_ms);
    if (rc == 0) {
        qvxs_device_lock(device);
        d->refresh = true;
        qvxs_device_unlock(device);
    }
    return rc;
}

// Forgets the identity along with the poll state: the next poll is due at once and takes whatever
// identity it finds as the first, without a second pass.
int fail(qvxs_device_t *device, tq423_device_t *d, int rc) {
    d->poll_state = 0;
    d->identity_seen = -1;
    return qvxs_driver_fail(device, rc);
}

// Copies the whole record under the lock, so no one holding the lock sees a half-updated status.
void store(qvxs_device_t *device, tq423_device_t *d, const Status &work) {
    qvxs_device_lock(device);
    d->status = work;
    qvxs_device_unlock(device);
}

// Called about every 250 ms, but talks to the device only when a reading is due. It fills a local
// copy, publishes it in stages through store(), and writes the stream once every part has been
// read.
int poll_device(const Model &m, qvxs_device_t *device, tq423_device_t *d, qvxs_device_poll_args_t *a) {
    a->interval_sec = 0;
    a->interval_usec = 250000;
    qvxs_device_lock(device);
    // Starting from the last status keeps the old log progress in place until the new one is read.
    Status work = d->status;
    uint64_t now = sys_tick_count64();
    bool due = !d->read_once || now - d->last_read_ms >= qvxs_test_controls().tq423.read_ms || d->refresh ||
               d->poll_state != 1;
    // Overrides the interval and the poll state; only a refresh gets past it.
    if (d->firmware_wait && !d->refresh) due = false;
    if (due) {
        // Cleared before the reading and under the same lock, so a request that finishes during
        // the reading sets it again and gets a reading of its own.
        d->refresh = false;
        d->firmware_wait = false;
    }
    qvxs_device_unlock(device);
    if (!due) return 0;
    d->last_read_ms = now;
    d->read_once = true;
    // A new identity (another device on the path) reads it again at once.
    for (int pass = 0; pass < 2; ++pass) {
        uint8_t accept = qvxs_get_global_flag();
        int rc = run(m, d, a->queue, a->waiter, TQ423_CMD_STATUS, &accept, block_of(m, work));
        // An unknown firmware is a state, not a failure: the poll returns 0, skips clock and log,
        // and waits for a request.
        if (rc == ERR_FIRMWARE_VERSION) {
            qvxs_device_set_state(device, QVXS_STATE_FIRMWARE);
            d->poll_state = 1;
            d->firmware_wait = true;
            return 0;
        }
        if (rc != 0) return fail(device, d, rc);
        tq423_clock_t clock{};
        rc = run(m, d, a->queue, a->waiter, TQ423_CMD_GET_CLOCK, nullptr, &clock);
        if (rc != 0) return fail(device, d, rc);
        // Both status records begin with the clock.
        work.tq423.clock = clock;
        // Published before the log is read, so block and clock are already visible meanwhile and
        // stay if the log fails.
        store(device, d, work);
        rc = run(m, d, a->queue, a->waiter, TQ423_CMD_READ_LOG, nullptr, nullptr);
        if (rc != 0) return fail(device, d, rc);
        rc = run(m, d, a->queue, a->waiter, TQ423_CMD_LOG_PROGRESS, nullptr, progress_of(m, work));
        if (rc != 0) return fail(device, d, rc);
        store(device, d, work);
        uint16_t identity = identity_of(m, work);
        // With 100 seen and 200 read, the first pass resets the state and goes round again. The
        // second starts from -1, so it cannot mismatch: it takes 200 or ends in another return.
        if (d->identity_seen != -1 && d->identity_seen != identity) {
            qvxs_device_set_state(device, QVXS_STATE_ESTABLISHING);
            d->poll_state = 0;
            d->identity_seen = -1;
            continue;
        }
        d->identity_seen = identity;
        qvxs_device_lock(device);
        d->status = work;
        // A failed reading returns before this point and leaves the stream as it was.
        rc = qvxs_driver_write_answer(&d->stream, m.status, &d->status);
        qvxs_device_unlock(device);
        if (rc != 0) return fail(device, d, rc);
        qvxs_device_set_state(device, QVXS_STATE_OK);
        d->poll_state = 1;
        return 0;
    }
    return 0;
}

int detect_device(const Model &m, qvxs_device_t *device, tq423_device_t *d, qvxs_device_detect_args_t *a) {
    return qvxs_driver_detect(device, a, d->incompatible, [&m, d] {
        uint8_t accept = qvxs_get_global_flag();
        // Detection reads into a scratch record, so the published status stays untouched.
        Status scratch;
        std::memset(&scratch, 0, sizeof(scratch));
        return run(m, d, d->queue, nullptr, TQ423_CMD_STATUS, &accept, block_of(m, scratch));
    });
}

// The steps shared by both entry points, which differ only in the Model given beside it. close
// takes no Model, as both models close the same way.
struct Steps {
    using device_t = tq423_device_t;
    static constexpr auto open = open_device;
    static int close(device_t *d) { return tq423_comm_close(&d->proto); }
    static constexpr auto request = serve;
    static constexpr auto poll = poll_device;
    static constexpr auto detect = detect_device;
};

}  // namespace

int tq423_model_driver(qvxs_device_t *device, uint32_t function, void *args) {
    return qvxs_model_entry<usb_recorder::driver<Steps, kTq423>>(device, function, args);
}

int tq237_model_driver(qvxs_device_t *device, uint32_t function, void *args) {
    return qvxs_model_entry<usb_recorder::driver<Steps, kTq237>>(device, function, args);
}

// Writes tenths as a decimal: 235 becomes "23.5". A null text or a size of 0 writes nothing, and
// snprintf cuts longer output to size.
void tq423_format_tenths(char *text, size_t size, int32_t value) {
    if (text == nullptr || size == 0) return;
    if (value == static_cast<int32_t>(TQ423_NO_VALUE)) {
        std::snprintf(text, size, "----");
        return;
    }
    // Widened so that the lowest 32-bit number can be negated.
    int64_t v = value;
    // The sign is kept apart because the division loses it for small values: -5 / 10 is 0, yet the
    // text must be "-0.5".
    const char *sign = v < 0 ? "-" : "";
    if (v < 0) v = -v;
    std::snprintf(text, size, "%s%lld.%lld", sign, static_cast<long long>(v / 10),
                  static_cast<long long>(v % 10));
}
