// Groups of devices on one path, their poll threads and the device states.
#include "server/qvxs_group.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include "common/comm/comm_serial.h"
#include "common/cstr.h"
#include "common/err.h"
#include "server/drivers/qvxs_driver.h"
#include "server/qvxs.h"

namespace {

qvxs_group_timing_t timing() { return qvxs_test_controls().group; }

// The channel's flag bytes are read here without the group lock while other threads may change
// them, hence the atomic load.
bool flag(uint8_t &f) { return std::atomic_ref<uint8_t>(f).load() != 0; }

bool connected(qvxs_group_t *group) { return flag(group->channel.connected); }

// True when the group is asked to stop (or the wait failed).
bool stop_wait(qvxs_group_t *group, uint32_t ms) {
    // With ms 0 this only looks at the event. The event stays signalled until qvxs_group_start
    // resets it, so looking does not use up the stop.
    uint8_t signalled = 0;
    if (event_wait_for(&group->poll_stop, ms, &signalled) != 0) return true;
    return signalled != 0;
}

void set_group_state(qvxs_group_t *group, int32_t state) {
    list_node_t *cursor = list_begin(&group->devices);
    while (cursor != nullptr) {
        auto *device = static_cast<qvxs_device_t *>(list_next_data(&group->devices, &cursor));
        qvxs_device_set_state(device, state);
    }
}

// 0 stands for an open channel, anything else is the device state of the last failed open.
// poll_thread tests it for 0 before it polls.
void set_open_state(qvxs_group_t *group, int32_t state) {
    std::atomic_ref<int32_t>(group->last_open_state).store(state);
}

bool starts_with(const char *text, const char *prefix) {
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

// Every device's state for a failed open, and the log line when the
// group's last open state changes to it.
void set_open_failure(qvxs_group_t *group, int rc) {
    int32_t state;
    int level = 0;
    const char *line = nullptr;
    // Cases that leave line null change the state without a log entry.
    switch (rc) {
    case ERR_RETRY: state = QVXS_STATE_OPENING; break;
    case ERR_FILE_NOT_FOUND:
        // The same error means different things by path: for a usb path the device itself is
        // missing, for others the port it would hang on.
        if (starts_with(group->path, "usb:")) {
            state = QVXS_STATE_NOT_CONNECTED, level = 5, line = "device not connected <%s>";
        } else {
            state = QVXS_STATE_NO_PORT, level = 4, line = "comm device not found <%s>";
        }
        break;
    case ERR_BAD_NET_NAME:
        state = QVXS_STATE_BAD_PATH, level = 4, line = "comm device path invalid <%s>";
        if (starts_with(group->path, "serial:") && comm_serial_windows_name(group->path + 7))
            line = "comm device path invalid <%s>: a Windows port name; name the Linux "
                   "device, as in serial:/dev/ttyS0 or serial:/dev/ttyUSB0";
        break;
    case ERR_ACCESS_DENIED:
        state = QVXS_STATE_PORT_BUSY, level = 4, line = "comm device access denied <%s>";
        break;
    case ERR_TIMEOUT:
        state = QVXS_STATE_TUNNEL_NOT_READY, level = 5, line = "comm device tunnel not ready <%s>";
        break;
    default: state = QVXS_STATE_RETRYING; break;
    }
    set_group_state(group, state);
    // Compared before the new state is stored below, so an open that keeps failing in the same way
    // is logged once and not at every retry.
    if (qvxs_group_get_open_state(group) != state && line != nullptr) qvxs_log(level, line, group->path);
    set_open_state(group, state);
}

// Opens the channel under the group lock and sets every device's state.
// A reopen (not the first attempt) closes the channel first and gives the
// device time to settle. A device that has gone (its port hung up) has
// nothing to settle: the port is opened again at once, and when it is
// missing the devices say so now rather than after the waits.
void open_channel(qvxs_group_t *group, bool first, const qvxs_group_timing_t &t) {
    if (!first) {
        // Must be worked out before the close, after which the channel no longer counts as
        // connected and a hung-up port could not be told from a slow device.
        const bool gone = connected(group) && !comm_ready(&group->channel);
        if (connected(group)) {
            comm_close(&group->channel);
            qvxs_log(5, "comm device close <%s>", group->path);
            if (!gone && stop_wait(group, t.reopen_ms)) return;
        }
        // A device that is still there gets two tries: close, wait, open, and if that fails wait
        // again and open once more below. Each wait ends early on a stop, and the function then
        // returns without setting a state.
        const int rc = comm_open(&group->channel, group->path, true);
        if (!connected(group)) {
            if (gone) {
                set_open_failure(group, rc);
                return;
            }
            if (stop_wait(group, t.reopen_ms)) return;
        }
    }
    if (!connected(group)) {
        // The last look before the port is taken, so that a stop already signalled does not open
        // it again.
        if (stop_wait(group, 0)) return;
        int rc = comm_open(&group->channel, group->path, true);
        if (rc != 0) {
            set_open_failure(group, rc);
            return;
        }
    }
    if (connected(group)) {
        // Only says that the channel is open; whether the device answers is found out by the polls
        // that follow.
        set_group_state(group, QVXS_STATE_ESTABLISHING);
        set_open_state(group, 0);
        qvxs_log(5, "comm device open <%s>", group->path);
    }
}

void lower(qvxs_time_t &earliest, bool &have, qvxs_time_t t) {
    if (!have || qvxs_time_compare(t, earliest) < 0) earliest = t;
    have = true;
}

// 2500 ms become 2 seconds and 500000 microseconds from now.
qvxs_time_t after_ms(uint32_t ms) {
    return qvxs_time_add(qvxs_time_now(), ms / 1000, (ms % 1000) * 1000);
}

// The time has two fields, so the device lock keeps a reader from seeing the seconds of one time
// with the microseconds of another.
void store_next_poll(qvxs_device_t *device, qvxs_time_t next) {
    qvxs_device_lock(device);
    device->next_poll = next;
    qvxs_device_unlock(device);
}

// The group's thread. Each round waits out what the last one left in pending, opens the channel if
// needed, polls the devices whose time has come and sleeps until the earliest next one. A stop is
// looked for before each of these steps, and it ends any wait.
uint32_t poll_thread(void *argument) {
    auto *group = static_cast<qvxs_group_t *>(argument);
    // Taken once, so changed timings apply from the next start of the thread.
    const qvxs_group_timing_t t = timing();
    bool open_needed = true;
    bool first = true;
    bool first_pass = true;
    uint32_t pending = 0;
    for (;;) {
        if (pending != 0 && stop_wait(group, pending)) break;
        pending = 0;
        qvxs_time_t earliest{};
        bool have_earliest = false;
        if (stop_wait(group, 0)) break;
        // Another thread is closing the channel: let it finish.
        if (!first_pass && flag(group->channel.closing) && connected(group)) {
            // Comes back to the top after a short wait, where a stop is noticed too.
            pending = t.closing_ms;
            continue;
        }
        first_pass = false;
        if (open_needed) {
            // The lock is held through the waits inside the open as well. That does not hold up
            // qvxs_group_stop, which signals the stop before it asks for the lock.
            lock_enter(&group->lock);
            open_channel(group, first, t);
            lock_leave(&group->lock);
            if (stop_wait(group, 0)) break;
            // An open can also end without an error and without a connection, so both are checked.
            // While no device has failed yet, first stays true and the retry goes straight to
            // opening, with no close and no settling time.
            if (qvxs_group_get_open_state(group) != 0 || !connected(group)) {
                pending = t.open_retry_ms;
                continue;
            }
            open_needed = false;
        }
        // The thread ends for good when the group is empty, so devices are attached before the
        // start.
        if (list_count(&group->devices) == 0) break;

        bool restart = false, stop = false;
        list_node_t *cursor = list_begin(&group->devices);
        while (cursor != nullptr) {
            auto *device = static_cast<qvxs_device_t *>(list_next_data(&group->devices, &cursor));
            if (stop_wait(group, 0)) {
                stop = true;
                break;
            }
            // The channel was closed during the pass, by another thread or by a failed reopen
            // below. Polling the remaining devices would only make each of them fail.
            if (!connected(group)) {
                open_needed = restart = true;
                break;
            }
            // The port has hung up (its device unplugged): opened again now,
            // not after the device's next failed exchange.
            if (!comm_ready(&group->channel)) {
                // Needed for open_channel to close the dead channel: on a first attempt it would
                // find it still connected and keep it.
                first = false;
                open_needed = restart = true;
                break;
            }
            qvxs_device_lock(device);
            qvxs_time_t due = device->next_poll;
            qvxs_device_unlock(device);
            // A device not yet due still counts for the sleep at the end of the pass; otherwise
            // the thread could sleep past its time.
            if (qvxs_time_compare(due, qvxs_time_now()) > 0) {
                lower(earliest, have_earliest, due);
                continue;
            }
            qvxs_device_poll_args_t args = {&group->queue, &group->poll_waiter, 1, 0,
                                            &group->channel};
            // Called without the group lock, so that close_channel can get in and cancel a driver
            // that is waiting for an answer.
            int rc = qvxs_device_call(device, QVXS_FN_POLL, &args);
            if (void (*polled)(uint32_t) = qvxs_test_controls().polled) polled(device->number);
            // Too many failures renew the connection on the spot. The count goes back to 0 first,
            // so the next renewal needs a new run of failures. The result of the open is not
            // looked at here: a failed one shows as a missing connection at the next check.
            if (qvxs_device_get_failures(device) > QVXS_FAILURES_REOPEN) {
                qvxs_device_set_failures(device, 0);
                lock_enter(&group->lock);
                comm_close(&group->channel);
                comm_open(&group->channel, group->path, false);
                lock_leave(&group->lock);
            }
            // These two errors concern the port and not one device, so the pass is given up and
            // the channel opened anew for all.
            if (rc == ERR_OPERATION_ABORTED || rc == ERR_IO_DEVICE) {
                // A real reopen, not another first attempt.
                first = false;
                open_needed = restart = true;
                break;
            }
            // Any other error puts off this device alone by the retry gap; the rest of the pass
            // goes on.
            if (rc != 0) {
                first = false;
                qvxs_time_t next = after_ms(t.retry_gap_ms);
                store_next_poll(device, next);
                lower(earliest, have_earliest, next);
                continue;
            }
            int32_t state = qvxs_device_get_state(device);
            // A call can succeed while the state is something other than OK, and then the failure
            // count is left as it is.
            if (state == QVXS_STATE_OK) qvxs_device_set_failures(device, QVXS_FAILURES_START);
            if (!connected(group)) {
                open_needed = restart = true;
                break;
            }
            // A device that is out of range or not connected is tried again after the retry gap.
            // Otherwise the interval comes from the call's arguments, read after the call so that
            // a value set by the driver counts. It runs from the end of the poll, so a slow
            // exchange does not make the next one due at once.
            qvxs_time_t next;
            if (state == QVXS_STATE_OUT_OF_RANGE || state == QVXS_STATE_NOT_CONNECTED)
                next = after_ms(t.retry_gap_ms);
            else
                next = qvxs_time_add(qvxs_time_now(), args.interval_sec, args.interval_usec);
            store_next_poll(device, next);
            lower(earliest, have_earliest, next);
        }
        if (stop) break;
        // Skips the sleep; pending is 0 here, so the channel is opened without delay.
        if (restart) continue;
        if (have_earliest) {
            qvxs_time_t now = qvxs_time_now();
            if (qvxs_time_compare(earliest, now) > 0) {
                // The seconds are widened first, and a smaller microsecond part is made good by
                // them: from 3.9 s to 5.1 s gives 2000000 + 100000 - 900000 = 1200000, that is
                // 1200 ms.
                uint64_t us = (uint64_t(earliest.sec) - now.sec) * 1000000 + earliest.usec - now.usec;
                // Rounded up, since a remainder under a millisecond would become a wait of 0 and
                // the loop would spin until the device is due.
                uint64_t ms = (us + 999) / 1000;
                // The cap brings the thread back to check the connection even when the next poll
                // is far off.
                if (ms > t.sleep_max_ms) ms = t.sleep_max_ms;
                if (stop_wait(group, uint32_t(ms))) break;
            }
        }
    }
    return 0;
}

}  // namespace

// A monotonic clock, so setting the system time neither delays nor hurries the polls. The values
// are good for comparing and adding only, not as a date.
qvxs_time_t qvxs_time_now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return {uint32_t(ts.tv_sec), uint32_t(ts.tv_nsec / 1000)};
}

qvxs_time_t qvxs_time_add(qvxs_time_t t, uint32_t sec, uint32_t usec) {
    // The carry goes to the seconds: 1.8 s plus 0.5 s has 1300000 microseconds and gives 2 s and
    // 300000. An argument of a million or more is carried in the same way.
    uint64_t total_usec = uint64_t(t.usec) + usec;
    return {uint32_t(t.sec + sec + total_usec / 1000000), uint32_t(total_usec % 1000000)};
}

// Relies on microseconds below a million, as qvxs_time_now and qvxs_time_add return them.
int qvxs_time_compare(qvxs_time_t a, qvxs_time_t b) {
    if (a.sec != b.sec) return a.sec < b.sec ? -1 : 1;
    if (a.usec != b.usec) return a.usec < b.usec ? -1 : 1;
    return 0;
}

int qvxs_group_create(qvxs_group_t *group, const char *path) {
    if (group == nullptr || path == nullptr) return ERR_INVALID_PARAMETER;
    qvxs_debug(LOG_DEBUG_FLOW, "qvxs_group_create(path = %s)", path);
    memset(static_cast<void *>(group), 0, sizeof *group);
    // Every handle gets its empty form before the first step that can fail, because
    // qvxs_group_destroy closes all of them however far the creation came.
    comm_zero(&group->channel);
    lock_zero(&group->lock);
    thread_zero(&group->poll_thread);
    thread_zero(&group->detect_thread);
    event_zero(&group->poll_stop);
    event_zero(&group->detect_stop);
    list_zero(&group->devices);
    group->detected_model = QVXS_MODEL_UNKNOWN;
    // Refused before anything has been created, so there is nothing to undo on this path.
    if (strlen(path) > QVXS_PATH_MAX)
        return qvxs_report_error(QVXS_ERR_COMM_DEVICE, ERR_BAD_NET_NAME,
                                 "cannot create communication device: %s", path);
    cstr_copy(group->path, path, sizeof group->path);
    int rc = comm_create(&group->channel, path);
    if (rc != 0) {
        qvxs_group_destroy(group);
        return qvxs_report_error(QVXS_ERR_COMM_DEVICE, rc, "cannot create communication device: %s",
                                 path);
    }
    // Each step runs only if the ones before it succeeded, and the first error is the one
    // reported.
    rc = qvxs_comm_queue_init(&group->queue);
    if (rc == 0) rc = qvxs_comm_waiter_init(&group->poll_waiter);
    if (rc == 0) rc = lock_init(&group->lock);
    if (rc == 0) rc = list_init(&group->devices, 0);
    // Manual reset: every wait of the poll thread, in any step, sees a stop.
    if (rc == 0) rc = event_create(&group->poll_stop, 1, 0, nullptr);
    if (rc == 0) rc = event_create(&group->detect_stop, 0, 0, nullptr);
    if (rc != 0) {
        qvxs_group_destroy(group);
        return qvxs_report_error(QVXS_ERR_SYSTEM, rc, "cannot initialize");
    }
    qvxs_debug(LOG_DEBUG_FLOW, "qvxs_group_create(): Ok");
    return 0;
}

// Needs a stopped group: the poll thread works on the devices, the queue and the lock given up
// here. The group owns its attached devices and frees them, so each must be allocated as
// qvxs_device_create does it.
int qvxs_group_destroy(qvxs_group_t *group) {
    if (group == nullptr) return 0;
    list_node_t *cursor = list_begin(&group->devices);
    while (cursor != nullptr) {
        auto *device = static_cast<qvxs_device_t *>(list_next_data(&group->devices, &cursor));
        qvxs_debug(LOG_DEBUG_FLOW, "qvxs_device_call(f = DESTROY, name = %s)",
                   device->name != nullptr ? device->name : "");
        // The driver goes first, while its device, the queue and the channel still exist. A device
        // without a driver has nothing to end.
        if (device->driver != nullptr) qvxs_device_call(device, QVXS_FN_DESTROY, nullptr);
        qvxs_device_free(device);
        free(device);
    }
    list_dispose(&group->devices);
    lock_destroy(&group->lock);
    qvxs_comm_waiter_free(&group->poll_waiter);
    qvxs_comm_queue_free(&group->queue);
    comm_destroy(&group->channel);
    event_close(&group->poll_stop);
    event_close(&group->detect_stop);
    memset(static_cast<void *>(group), 0, sizeof *group);
    comm_zero(&group->channel);
    return 0;
}

// atomic_ref wants an object that is not const; the cast serves only to load.
int32_t qvxs_group_get_open_state(const qvxs_group_t *group) {
    return std::atomic_ref<int32_t>(const_cast<int32_t &>(group->last_open_state)).load();
}

int qvxs_group_attach(qvxs_group_t *group, qvxs_device_t *device) {
    if (group == nullptr || device == nullptr) return ERR_INVALID_PARAMETER;
    // On success the group owns the device, on failure it stays with the caller. The list is
    // changed without the group lock, which is one more reason to attach before the thread runs.
    if (list_append(&group->devices, device) == nullptr) return ERR_NOT_ENOUGH_MEMORY;
    device->group = group;
    return 0;
}

int qvxs_group_start(qvxs_group_t *group) {
    if (group == nullptr) return ERR_INVALID_PARAMETER;
    // The event is still signalled after an earlier stop; without the reset the new thread would
    // end at its first look.
    event_reset(&group->poll_stop);
    int rc = thread_start(&group->poll_thread, poll_thread, group, 1);
    if (rc != 0) return qvxs_report_error(QVXS_ERR_SYSTEM, rc, "cannot initialize");
    return 0;
}

namespace {
// Does nothing when the channel is not connected, so qvxs_group_stop can call it twice.
void close_channel(qvxs_group_t *group) {
    lock_enter(&group->lock);
    if (connected(group)) {
        qvxs_debug(LOG_DEBUG_FLOW, "qvxs_group_stop(): closing %s", group->path);
        // A driver waiting on a silent device holds the port for its whole
        // time-out: cut its wait short first, so that RTS goes off and the
        // port closes at once.
        comm_cancel(&group->channel);
        comm_control(&group->channel, COMM_CONTROL_RTS_OFF, 0, nullptr);
        comm_close(&group->channel);
    }
    lock_leave(&group->lock);
}
}  // namespace

int qvxs_group_stop(qvxs_group_t *group) {
    if (group == nullptr) return 0;
    qvxs_debug(LOG_DEBUG_FLOW, "qvxs_group_stop(path = %s)", group->path);
    event_signal(&group->detect_stop);
    // Signalled before the group lock is taken, so that a poll thread waiting
    // inside a reopen lets the lock go at once.
    event_signal(&group->poll_stop);
    close_channel(group);
    if (thread_is_valid(&group->poll_thread)) {
        // Waits without a limit, so the poll thread itself must never get here. Once it has ended,
        // nothing in it can open the channel any more, which makes the close below the last one.
        thread_wait(&group->poll_thread, SYS_INFINITE, nullptr);
        thread_forget(&group->poll_thread);
    }
    // The thread may have opened the channel again before it saw the stop.
    close_channel(group);
    qvxs_debug(LOG_DEBUG_FLOW, "qvxs_group_stop(): Ok");
    return 0;
}

int qvxs_device_init(qvxs_device_t *device) {
    if (device == nullptr) return ERR_INVALID_PARAMETER;
    // Overwrites whatever was there without freeing it, so this is for new memory only, not for a
    // device in use.
    memset(static_cast<void *>(device), 0, sizeof *device);
    lock_zero(&device->lock);
    device->state = QVXS_STATE_REASSIGNING;
    device->flag1 = device->flag2 = 1;
    device->model = QVXS_MODEL_UNKNOWN;
    // The same value a successful poll sets, so a new device starts with the same allowance of
    // failures.
    device->failures = QVXS_FAILURES_START;
    int rc = lock_init(&device->lock);
    if (rc == 0) rc = qvxs_comm_waiter_init(&device->waiter);
    if (rc != 0) {
        // Works on a half-made device too: name and type are still null, and free accepts that.
        qvxs_device_free(device);
        return qvxs_report_error(QVXS_ERR_SYSTEM, rc, "cannot initialize");
    }
    return 0;
}

// Frees what the device holds but not the device itself; the caller does that afterwards. The
// driver's own data is not touched, so its DESTROY call comes before.
int qvxs_device_free(qvxs_device_t *device) {
    if (device == nullptr) return 0;
    qvxs_comm_waiter_free(&device->waiter);
    lock_destroy(&device->lock);
    free(device->name);
    free(device->type);
    memset(static_cast<void *>(device), 0, sizeof *device);
    lock_zero(&device->lock);
    return 0;
}

int qvxs_device_create(uint32_t number, const char *name, const char *type, qvxs_device_t **out) {
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    *out = nullptr;
    auto *device = static_cast<qvxs_device_t *>(malloc(sizeof(qvxs_device_t)));
    if (device == nullptr) return qvxs_report_error(QVXS_ERR_SYSTEM, ERR_NOT_ENOUGH_MEMORY, nullptr);
    int rc = qvxs_device_init(device);
    if (rc != 0) {
        free(device);
        return rc;
    }
    device->number = number;
    // Name and type are copies that belong to the device, and null becomes an empty text, so both
    // can be read without a check after creation.
    device->name = strdup(name != nullptr ? name : "");
    device->type = strdup(type != nullptr ? type : "");
    if (device->name == nullptr || device->type == nullptr) {
        qvxs_device_free(device);
        free(device);
        return qvxs_report_error(QVXS_ERR_SYSTEM, ERR_NOT_ENOUGH_MEMORY, nullptr);
    }
    *out = device;
    return 0;
}

// Guards next_poll in this code. State and failures are single values, read and written atomically
// by the functions below without this lock.
int qvxs_device_lock(qvxs_device_t *device) {
    int rc = lock_enter(&device->lock);
    if (rc != 0) return qvxs_report_error(QVXS_ERR_SYSTEM, rc, "cannot lock data access");
    return 0;
}

int qvxs_device_unlock(qvxs_device_t *device) {
    int rc = lock_leave(&device->lock);
    if (rc != 0) return qvxs_report_error(QVXS_ERR_SYSTEM, rc, "cannot unlock data access");
    return 0;
}

int qvxs_device_call(qvxs_device_t *device, uint32_t function, void *args) {
    // A device without a driver fails here, and poll_thread then simply tries it again after the
    // retry gap.
    if (device == nullptr || device->driver == nullptr) return ERR_INVALID_PARAMETER;
    int rc = device->driver(device, function, args);
    qvxs_debug(LOG_DEBUG_FLOW, "qvxs_device_call(): status %u", unsigned(rc));
    return rc;
}

int32_t qvxs_device_get_state(const qvxs_device_t *device) {
    return std::atomic_ref<int32_t>(const_cast<int32_t &>(device->state)).load();
}

void qvxs_device_set_state(qvxs_device_t *device, int32_t state) {
    std::atomic_ref<int32_t>(device->state).store(state);
}

uint8_t qvxs_device_get_failures(const qvxs_device_t *device) {
    return std::atomic_ref<uint8_t>(const_cast<uint8_t &>(device->failures)).load();
}

void qvxs_device_set_failures(qvxs_device_t *device, uint8_t failures) {
    std::atomic_ref<uint8_t>(device->failures).store(failures);
}

// The answer is 0 even for a failed open: the outcome is told by the state alone. Unlike
// set_open_failure, this logs at every call, also when the state has not changed.
int qvxs_device_set_open_state(qvxs_device_t *device, int result) {
    int32_t state;
    const char *line;
    switch (result) {
    case 0: state = QVXS_STATE_ESTABLISHING, line = "connection successfully open"; break;
    case ERR_FILE_NOT_FOUND:
        state = QVXS_STATE_NO_PORT, line = "connection path not found - device will stay inactive";
        break;
    case ERR_ACCESS_DENIED:
        state = QVXS_STATE_PORT_BUSY,
        line = "connection already open - device will stay inactive";
        break;
    case ERR_BAD_NET_NAME:
        state = QVXS_STATE_BAD_PATH, line = "device path is invalid - device will stay inactive";
        break;
    default:
        state = QVXS_STATE_RETRYING,
        line = "cannot open device connection - device will stay inactive";
        break;
    }
    qvxs_device_set_state(device, state);
    qvxs_log(LOG_LEVEL_INFO, "%s", line);
    return 0;
}

// Answers true when the code has a state of its own or a detection is running, in which case
// nothing is changed. False means that the port has gone and the state was left alone, or that the
// code is not in the list.
bool qvxs_device_set_error_state(qvxs_device_t *device, int code) {
    // A running detection owns the state.
    if (qvxs_device_get_state(device) == QVXS_STATE_DETECTING) return true;
    // A port that has gone is opened again by the group at once, which then
    // sets the state from what it finds: no "transmission errors" before
    // that.
    if (code == ERR_IO_DEVICE && device->group != nullptr && !comm_ready(&device->group->channel))
        return false;
    // An ERR_IO_DEVICE that gets this far belongs to a port that is still there, or to a device
    // without a group; it takes the default branch.
    int32_t state;
    bool mapped = true;
    switch (code) {
    // The same state as the default gives, but answered with true, so a caller can tell damaged
    // data from an unlisted code.
    case ERR_INVALID_DATA: state = QVXS_STATE_TRANSMISSION; break;
    case ERR_GEN_FAILURE: state = QVXS_STATE_GENERAL_FAILURE; break;
    case ERR_OPERATION_ABORTED: state = QVXS_STATE_BROKEN; break;
    case ERR_TIMEOUT: state = QVXS_STATE_TIMEOUT; break;
    case ERR_CLOSED: state = QVXS_STATE_CLOSED; break;
    case ERR_USER_CANCELLED: state = QVXS_STATE_CANCELLED; break;
    case ERR_WRONG_DEVICE: state = QVXS_STATE_WRONG_DEVICE; break;
    case ERR_DEVICE_EXCEPTION: state = QVXS_STATE_EXCEPTION; break;
    case ERR_FIRMWARE_VERSION: state = QVXS_STATE_FIRMWARE; break;
    case ERR_NO_DEVICE: state = QVXS_STATE_NOT_CONNECTED; break;
    case ERR_OTHER_TYPE: state = QVXS_STATE_OTHER_TYPE; break;
    default: state = QVXS_STATE_TRANSMISSION, mapped = false; break;
    }
    qvxs_device_set_state(device, state);
    return mapped;
}
