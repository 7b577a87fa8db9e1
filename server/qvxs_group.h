// Devices and the groups of devices that share one communication path: the
// group owns the channel, its request queue and the poll thread; every
// device carries a state code that tells the client how its link is doing.
#pragma once
#include <cstdint>
#include "common/comm/comm.h"
#include "common/event.h"
#include "common/list.h"
#include "common/lock.h"
#include "common/thread.h"
#include "server/qvxs_comm_queue.h"
#include "server/qvxs_test_controls.h"

struct qvxs_device_t;
struct qvxs_group_t;

// A model driver's entry: device, function code, argument record.
typedef int (*qvxs_driver_entry)(qvxs_device_t *device, uint32_t function, void *args);

// Device state codes.
enum : int32_t {
    QVXS_STATE_OK = 0,
    QVXS_STATE_BAD_PATH = 2,
    QVXS_STATE_NOT_CONNECTED = 3,
    QVXS_STATE_NO_PORT = 4,
    QVXS_STATE_PORT_BUSY = 5,
    QVXS_STATE_OPENING = 6,
    QVXS_STATE_RETRYING = 7,
    QVXS_STATE_ESTABLISHING = 8,
    QVXS_STATE_TIMEOUT = 9,
    QVXS_STATE_TRANSMISSION = 10,
    QVXS_STATE_GENERAL_FAILURE = 12,
    QVXS_STATE_TUNNEL_NOT_READY = 15,
    QVXS_STATE_BROKEN = 16,
    QVXS_STATE_WRONG_DEVICE = 17,
    QVXS_STATE_EXCEPTION = 18,
    QVXS_STATE_FIRMWARE = 19,
    QVXS_STATE_DETECTING = 20,
    QVXS_STATE_OUT_OF_RANGE = 21,
    QVXS_STATE_OTHER_TYPE = 22,
    QVXS_STATE_CLOSED = 23,
    QVXS_STATE_CANCELLED = 24,
    QVXS_STATE_REASSIGNING = 25,
};

constexpr uint32_t QVXS_MODEL_UNKNOWN = 18;
constexpr uint8_t QVXS_FAILURES_START = 18;
constexpr uint8_t QVXS_FAILURES_REOPEN = 20;  // above this the channel is reopened
constexpr size_t QVXS_PATH_MAX = 259;

// A point on the monotonic clock.
struct qvxs_time_t {
    uint32_t sec;
    uint32_t usec;  // below 1000000
};

struct qvxs_device_t {
    uint32_t number;   // 1-based
    char *name;        // owned
    char *type;        // owned
    qvxs_driver_entry driver;
    lock_t lock;       // state, next poll, the driver's cached status
    int32_t state;     // qvxs_device_get_state / qvxs_device_set_state
    uint8_t flag1;
    uint8_t flag2;
    void *context;     // the model driver's, null when none claimed the device
    qvxs_group_t *group;
    qvxs_comm_waiter_t waiter;
    qvxs_time_t next_poll;
    uint32_t model;
    uint8_t quick;     // temporary device of an automatic detection
    uint8_t failures;  // qvxs_device_get_failures / qvxs_device_set_failures
};

struct qvxs_group_t {
    char path[QVXS_PATH_MAX + 1];
    int32_t last_open_state;  // 0 while the channel is open; qvxs_group_get_open_state
    comm_channel_t channel;
    qvxs_comm_queue_t queue;
    qvxs_comm_waiter_t poll_waiter;
    lock_t lock;              // opening, closing and reopening the channel
    list_t devices;           // qvxs_device_t *, in order of attachment
    thread_t poll_thread;
    thread_t detect_thread;
    event_t detect_stop;
    event_t poll_stop;
    uint32_t detected_model;
    uint32_t detected_interface;
    uint8_t scan;
    uint8_t detection_done;
};

int qvxs_group_create(qvxs_group_t *group, const char *path);
// Destroys the group's devices (DESTROY through their drivers) with it.
int qvxs_group_destroy(qvxs_group_t *group);
// The group takes the device (freed with the group).
int qvxs_group_attach(qvxs_group_t *group, qvxs_device_t *device);
int qvxs_group_start(qvxs_group_t *group);
int32_t qvxs_group_get_open_state(const qvxs_group_t *group);
int qvxs_group_stop(qvxs_group_t *group);

int qvxs_device_init(qvxs_device_t *device);
int qvxs_device_free(qvxs_device_t *device);
// A new device with copies of name and type (both may be null).
int qvxs_device_create(uint32_t number, const char *name, const char *type, qvxs_device_t **out);
int qvxs_device_lock(qvxs_device_t *device);
int qvxs_device_unlock(qvxs_device_t *device);
int qvxs_device_call(qvxs_device_t *device, uint32_t function, void *args);

int32_t qvxs_device_get_state(const qvxs_device_t *device);
void qvxs_device_set_state(qvxs_device_t *device, int32_t state);
uint8_t qvxs_device_get_failures(const qvxs_device_t *device);
void qvxs_device_set_failures(qvxs_device_t *device, uint8_t failures);

// The state for the result of opening the channel; always 0.
int qvxs_device_set_open_state(qvxs_device_t *device, int result);
// The state for a failed protocol call; true when the code has one.
bool qvxs_device_set_error_state(qvxs_device_t *device, int code);

// Monotonic time and the poll schedule's arithmetic.
qvxs_time_t qvxs_time_now();
qvxs_time_t qvxs_time_add(qvxs_time_t t, uint32_t sec, uint32_t usec);
int qvxs_time_compare(qvxs_time_t a, qvxs_time_t b);
