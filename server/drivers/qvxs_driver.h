// The contract between the server core and the model drivers: function
// codes, their argument records, the device-type table and the shared steps
// of every model driver.
#pragma once
#include <cstdint>
#include "common/bbuf.h"
#include "common/cfg_tree.h"
#include "common/comm/comm.h"
#include "common/marshal.h"
#include "server/qvxs_comm_queue.h"
#include "server/qvxs_group.h"

// Function codes of a model driver's entry; any other is answered 87.
enum : uint32_t {
    QVXS_FN_CREATE = 1,
    QVXS_FN_DESTROY = 2,
    QVXS_FN_CALL = 3,
    QVXS_FN_REQUEST = 4,
    QVXS_FN_POLL = 5,
    QVXS_FN_VARIABLES = 6,
    QVXS_FN_GET_DATA = 7,   // args: bbuf_t * that receives the status record
    QVXS_FN_DETECT = 18,
    QVXS_FN_SPECIFIC = 19,
};

struct qvxs_device_create_args_t {
    const char *type;
    cfg_tree_t *settings;   // null for a detection's temporary device
    const char *section;    // the device's subsection of "device"; null for a temporary device
    qvxs_comm_queue_t *queue;
    comm_channel_t *channel;
    const char *path;
    const char *address;    // "address" of the entry, or null
};

struct qvxs_device_call_args_t {
    qvxs_comm_queue_t *queue;
    qvxs_comm_waiter_t *waiter;
    qvxs_progress_fn progress;
    void *progress_context;
    uint32_t command;
    void *input;
    void *output;
};

struct qvxs_device_request_args_t {
    uint32_t code;          // the model's request numbering
    bbuf_t *input;          // marshalled request record
    bbuf_t *answer;         // receives the marshalled answer record
    qvxs_progress_fn progress;
    void *progress_context;
    qvxs_comm_waiter_t *waiter;  // null: a turn of the request's own
    qvxs_comm_queue_t *queue;
    uint32_t rights;
};

struct qvxs_device_poll_args_t {
    qvxs_comm_queue_t *queue;
    qvxs_comm_waiter_t *waiter;  // the group's poll waiter
    uint32_t interval_sec;       // in 1, out: what the driver wants
    uint32_t interval_usec;      // in 0
    comm_channel_t *channel;
};

struct qvxs_device_detect_args_t {
    uint8_t answered;
    uint32_t interface_number;
};

// The model drivers in the order CREATE is offered; null-terminated.
extern const qvxs_driver_entry qvxs_device_types[];
// The table in use: qvxs_device_types unless a test put its own in place.
const qvxs_driver_entry *qvxs_device_types_get();
// Null restores the built-in table. Only while no site exists.
void qvxs_device_types_replace(const qvxs_driver_entry *table);

// Offers the device to each driver of the table in turn through CREATE;
// *claimed tells whether one took it (its context is set then).
int qvxs_driver_offer(qvxs_device_t *device, qvxs_device_create_args_t *args, bool *claimed);

// Protocol driver frame: a model's protocol context and its command table.
typedef int (*qvxs_command_handler_fn)(void *protocol, qvxs_comm_request_t *request);
struct qvxs_command_t {
    uint32_t command;
    qvxs_command_handler_fn handler;
};
// Looks the command up (87 when absent) and runs its handler.
int qvxs_command_dispatch(const qvxs_command_t *table, size_t count, void *protocol,
                          qvxs_comm_request_t *request);

// CALL: the request through the given queue and waiter.
int qvxs_driver_call(qvxs_device_call_args_t *args, qvxs_comm_handler_fn dispatcher,
                     void *protocol);
// A protocol command through the request's queue, with its progress; a
// request without a waiter waits on a turn of its own.
int qvxs_driver_run(qvxs_comm_queue_t *queue, qvxs_comm_waiter_t *waiter,
                    qvxs_comm_handler_fn dispatcher, void *protocol, uint32_t command,
                    void *input, void *output, qvxs_progress_fn progress, void *context);
// Reads the request record from a marshalled input stream (13 when short).
int qvxs_driver_read_input(bbuf_t *input, marshal_fn_t read, void *record);
// Writes the answer record into the answer stream, sized to fit.
int qvxs_driver_write_answer(bbuf_t *answer, marshal_fn_t write, void *record);
// GET_DATA: out becomes a copy of the status stream, under the device's lock.
int qvxs_driver_copy_status(qvxs_device_t *device, const bbuf_t *status, bbuf_t *out);
// Tuning keys of the "device" section, read under the settings lock; an
// absent or non-numeric key keeps *value.
void qvxs_driver_read_tuning(cfg_tree_t *settings, const char *const *keys, int32_t *const *values,
                             size_t count);
