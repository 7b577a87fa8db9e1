// The contract between the server core and the model drivers: function
// codes, their argument records, the device-type table and the shared steps
// of every model driver.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <type_traits>
#include "common/bbuf.h"
#include "common/cfg_tree.h"
#include "common/comm/comm.h"
#include "common/comm/comm_io.h"
#include "common/err.h"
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
    QVXS_FN_RIGHTS = 20,    // args: qvxs_device_rights_args_t
};

// The settings tree and the section name are valid during CREATE only: a
// replaced configuration frees them. A driver copies what it keeps.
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

struct qvxs_device_rights_args_t {
    uint32_t code;    // in: the model's request code
    uint32_t needed;  // out
};

// A model's request table, one row per request code of device requests
// (132): the rights the caller needs (every bit; reads need read, changing
// the device (settings, clock, mission start or stop, memory erase, names)
// write, service functions (calibration, firmware update) service; the
// read right of 132 itself is checked before the driver is asked), and the
// protocol command that serves it with its input and answer records, or
// QVXS_SERVED for a request the model driver serves itself.
struct qvxs_request_row_t {
    uint32_t code;
    uint32_t rights;
    uint32_t command;
    marshal_fn_t input;    // null: none read (an input size alone passes a zeroed record)
    size_t input_size;
    marshal_fn_t answer;   // null: none written
    size_t answer_size;
    int (*prepare)(void *answer);   // room an answer owns (8 without memory); null: none
    void (*release)(void *answer);  // after the call, failed or not
};
constexpr uint32_t QVXS_SERVED = 0xFFFFFFFFu;
// A code missing from the table, and any code of a driver without a table,
// needs read, write and service: nothing undeclared runs for a user with
// fewer rights.
constexpr uint32_t QVXS_RIGHTS_UNDECLARED = QVXS_RIGHT_READ | QVXS_RIGHT_WRITE | QVXS_RIGHT_SERVICE;

// The record a marshaller takes, and the marshaller behind the untyped
// pointer of a row.
template <typename F>
struct qvxs_record_of;
template <typename T>
struct qvxs_record_of<int (*)(bbuf_t *, marshal_mode_t, T *)> {
    using type = T;
};
template <auto F>
using qvxs_record_t = typename qvxs_record_of<decltype(F)>::type;
template <auto F>
int qvxs_marshal(bbuf_t *s, marshal_mode_t m, void *r) {
    return F(s, m, static_cast<qvxs_record_t<F> *>(r));
}

// Rows by the marshallers of their records (nullptr: none).
template <auto In, auto Out, int (*Prepare)(void *) = nullptr, void (*Release)(void *) = nullptr>
constexpr qvxs_request_row_t qvxs_row_records(uint32_t code, uint32_t rights, uint32_t command) {
    qvxs_request_row_t row = {code, rights, command, nullptr, 0, nullptr, 0, Prepare, Release};
    if constexpr (!std::is_null_pointer_v<decltype(In)>) {
        row.input = qvxs_marshal<In>;
        row.input_size = sizeof(qvxs_record_t<In>);
    }
    if constexpr (!std::is_null_pointer_v<decltype(Out)>) {
        row.answer = qvxs_marshal<Out>;
        row.answer_size = sizeof(qvxs_record_t<Out>);
    }
    return row;
}
template <auto In, auto Out, int (*Prepare)(void *) = nullptr, void (*Release)(void *) = nullptr>
constexpr qvxs_request_row_t qvxs_row_records(uint32_t code, uint32_t rights) {
    return qvxs_row_records<In, Out, Prepare, Release>(code, rights, code);
}
template <auto F>
constexpr qvxs_request_row_t qvxs_row_in(uint32_t code, uint32_t rights, uint32_t command) {
    return qvxs_row_records<F, nullptr>(code, rights, command);
}
template <auto F>
constexpr qvxs_request_row_t qvxs_row_out(uint32_t code, uint32_t rights, uint32_t command) {
    return qvxs_row_records<nullptr, F>(code, rights, command);
}
constexpr qvxs_request_row_t qvxs_row_bare(uint32_t code, uint32_t rights, uint32_t command) {
    return {code, rights, command, nullptr, 0, nullptr, 0, nullptr, nullptr};
}
// The same where the request code is the command id.
template <auto F>
constexpr qvxs_request_row_t qvxs_row_in(uint32_t code, uint32_t rights) {
    return qvxs_row_in<F>(code, rights, code);
}
template <auto F>
constexpr qvxs_request_row_t qvxs_row_out(uint32_t code, uint32_t rights) {
    return qvxs_row_out<F>(code, rights, code);
}
constexpr qvxs_request_row_t qvxs_row_bare(uint32_t code, uint32_t rights) {
    return qvxs_row_bare(code, rights, code);
}
constexpr qvxs_request_row_t qvxs_row_served(uint32_t code, uint32_t rights) {
    return qvxs_row_bare(code, rights, QVXS_SERVED);
}
// Request 1, the version, asked with the accept flag clear: a zeroed byte
// that is not read.
template <auto F>
constexpr qvxs_request_row_t qvxs_row_version(uint32_t rights, uint32_t command) {
    qvxs_request_row_t row = qvxs_row_out<F>(1, rights, command);
    row.input_size = 1;
    return row;
}

// An answer whose entries lie in an array it points to (members records
// and capacity): room for Room entries for the time of the request.
template <class L, uint32_t Room>
int qvxs_room_prepare(void *answer) {
    auto *a = static_cast<L *>(answer);
    using entry_t = std::remove_pointer_t<decltype(a->records)>;
    a->records = static_cast<entry_t *>(calloc(Room, sizeof(entry_t)));
    if (a->records == nullptr) return 8;
    a->capacity = Room;
    return 0;
}
template <class L>
void qvxs_room_release(void *answer) {
    auto *a = static_cast<L *>(answer);
    free(a->records);
    a->records = nullptr;
}

// Short names for the rights in request tables.
namespace qvxs_rights {
constexpr uint32_t R = QVXS_RIGHT_READ;
constexpr uint32_t W = QVXS_RIGHT_WRITE;
constexpr uint32_t S = QVXS_RIGHT_SERVICE;
}  // namespace qvxs_rights

const qvxs_request_row_t *qvxs_request_find(const qvxs_request_row_t *table, size_t count,
                                            uint32_t code);
// Input read from the request's stream, the command through the request's
// queue and waiter with its progress, the answer written to the answer
// stream. Records live on the heap (log answers are large). 87 for a row
// the model driver serves.
int qvxs_request_run(const qvxs_request_row_t *row, qvxs_device_request_args_t *args,
                     qvxs_comm_handler_fn dispatcher, void *protocol);
// RIGHTS from the table.
int qvxs_request_rights(const qvxs_request_row_t *table, size_t count, void *args);
// The rights the device's driver asks for the request code.
uint32_t qvxs_driver_needed_rights(qvxs_device_t *device, uint32_t code);

// The model drivers in the order CREATE is offered; null-terminated.
extern const qvxs_driver_entry qvxs_device_types[];
// The table in use: qvxs_device_types unless a test put its own in place.
const qvxs_driver_entry *qvxs_device_types_get();
// Null restores the built-in table. Only while no site exists.
void qvxs_device_types_replace(const qvxs_driver_entry *table);

// Offers the device to each driver of the table in turn through CREATE;
// *claimed tells whether one took it (its context is set then).
int qvxs_driver_offer(qvxs_device_t *device, qvxs_device_create_args_t *args, bool *claimed);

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
// Runs run(data) as the active call of the queue, so that it never
// overlaps an exchange of a request (a line set-up); at once without a
// queue.
int qvxs_driver_queued(qvxs_comm_queue_t *queue, qvxs_comm_waiter_t *waiter, int (*run)(void *data),
                       void *data);
// Whether a protocol's line is set up (wake-up, line settings, baud
// switch): for the open of the channel it was done on only. Once the group
// has opened the port again (an adapter unplugged, a logger power-cycled),
// the line is brought up again.
struct qvxs_line_t {
    comm_channel_t *channel = nullptr;  // the group's
    std::atomic<uint32_t> open{0};      // the channel's open count at the set-up; 0: none
};
// Whether the set-up holds for the channel's current open.
bool qvxs_line_ready(const qvxs_line_t *line);
// The set-up succeeded on the open counted (comm_open_count before it ran).
void qvxs_line_done(qvxs_line_t *line, uint32_t open);
// A protocol's line set-up, setup(protocol), as the active call of the
// queue unless the line is ready; ready once it succeeded.
int qvxs_driver_line_setup(qvxs_comm_queue_t *queue, qvxs_comm_waiter_t *waiter, int (*setup)(void *),
                           void *protocol, qvxs_line_t *line);
// Function 19: the line set-up again, a failure as the device's state.
int qvxs_driver_line_setup_again(qvxs_device_t *device, qvxs_comm_queue_t *queue, int (*setup)(void *),
                                 void *protocol);
// A failed exchange of a poll or detection: 0 once the code gives the
// device a state, the code otherwise (the poll thread then acts on it).
inline int qvxs_driver_fail(qvxs_device_t *device, int rc) {
    return qvxs_device_set_error_state(device, rc) ? 0 : rc;
}

// The model drivers' clocks: milliseconds of the monotonic clock, and
// seconds of calendar time.
uint64_t qvxs_driver_now_ms();
int64_t qvxs_driver_second();

// The end of a poll that read the device: state 0, and the next poll in
// usec microseconds.
inline int qvxs_driver_polled(qvxs_device_t *device, qvxs_device_poll_args_t *a, uint32_t usec) {
    qvxs_device_set_state(device, QVXS_STATE_OK);
    a->interval_sec = 0;
    a->interval_usec = usec;
    return 0;
}
// DETECT by the model's version read (read(), unless known is set): a
// firmware the driver does not take gives the device state 19 and sets
// known; it, and any failure, answers no (120).
template <class Known, class Read>
int qvxs_driver_detect(qvxs_device_t *device, qvxs_device_detect_args_t *a, Known &known, Read read) {
    a->answered = 0;
    if (!known) {
        int rc = read();
        if (rc == ERR_FIRMWARE_VERSION) {
            qvxs_device_set_state(device, QVXS_STATE_FIRMWARE);
            known = true;
            return ERR_CALL_NOT_IMPLEMENTED;
        }
        if (rc != 0) return ERR_CALL_NOT_IMPLEMENTED;
    }
    a->answered = 1;
    return 0;
}

// CREATE's claim: whether the device's type is this driver's; the context
// is cleared when it is not.
bool qvxs_driver_claims(qvxs_device_t *device, const qvxs_device_create_args_t *args, const char *type);
// The lines a claiming driver logs: "  type: %s" and "  port: %s".
void qvxs_driver_log_claim(const qvxs_device_create_args_t *args, const char *type);
// Marshals the status record into the stream, sized to fit; under the
// device's lock, as GET_DATA reads the stream.
int qvxs_driver_store_status(bbuf_t *stream, marshal_fn_t marshal, void *status);
// The names a logger keeps in its memory: the name up to the first 0 byte,
// then the description up to the next (0xFF ends a text too with
// ff_ends); the texts' rooms are cleared first.
void qvxs_names_decode(const uint8_t *memory, size_t size, bool ff_ends, char *name, size_t name_room,
                       char *description, size_t description_room);
// Their image of size bytes: the name (at most name_max characters), a 0
// byte, as much of the description (at most description_max) as fits, the
// rest 0.
void qvxs_names_encode(const char *name, size_t name_max, const char *description,
                       size_t description_max, uint8_t *memory, size_t size);
// Requests 100 and 101 of loggers whose name and description fill a block
// of their memory (Block, with member bytes): the block read with command
// get and the names in it answered, or the names asked for written as a
// block with command set. MarshalName's record has members name and
// description.
template <class Block, auto MarshalName>
int qvxs_names_request(qvxs_device_request_args_t *a, qvxs_comm_handler_fn call, void *protocol,
                       uint32_t get, uint32_t set) {
    using name_t = qvxs_record_t<MarshalName>;
    auto *memory = static_cast<Block *>(calloc(1, sizeof(Block)));
    auto *name = static_cast<name_t *>(calloc(1, sizeof(name_t)));
    int rc = memory == nullptr || name == nullptr ? 8 : 0;
    if (rc == 0 && a->code == 100) {
        rc = qvxs_driver_run(a->queue, a->waiter, call, protocol, get, nullptr, memory, a->progress,
                             a->progress_context);
        if (rc == 0) {
            qvxs_names_decode(memory->bytes, sizeof memory->bytes, false, name->name, sizeof name->name,
                              name->description, sizeof name->description);
            rc = qvxs_driver_write_answer(a->answer, qvxs_marshal<MarshalName>, name);
        }
    } else if (rc == 0) {
        rc = qvxs_driver_read_input(a->input, qvxs_marshal<MarshalName>, name);
        if (rc == 0) {
            qvxs_names_encode(name->name, sizeof name->name, name->description, sizeof name->description,
                              memory->bytes, sizeof memory->bytes);
            rc = qvxs_driver_run(a->queue, a->waiter, call, protocol, set, memory, nullptr, a->progress,
                                 a->progress_context);
        }
    }
    free(memory);
    free(name);
    return rc;
}

// The keys "log_level", "error_retries" and "timeout" of the "device"
// section into a protocol's trace (which also gets the server's log),
// attempts and time-out; counts and times that are not positive keep the
// protocol's own.
void qvxs_driver_read_link_tuning(cfg_tree_t *settings, comm_trace_t *trace, uint32_t *attempts,
                                  uint32_t *timeout_ms);
// An integer of the device's own subsection of "device", under the
// settings lock; fallback when there is none.
int32_t qvxs_driver_device_setting(cfg_tree_t *settings, const char *section, const char *key,
                                   int32_t fallback);
// Tuning keys of the "device" section, read under the settings lock; an
// absent or non-numeric key keeps *value.
void qvxs_driver_read_tuning(cfg_tree_t *settings, const char *const *keys, int32_t *const *values,
                             size_t count);
