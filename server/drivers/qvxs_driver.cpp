// The device-type table and the steps every model driver shares.
#include "server/drivers/qvxs_driver.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "common/err.h"
#include "common/sys.h"
#include "server/qvxs.h"
#include "server/qvxs_test_controls.h"
#include "server/drivers/kapsel/kapsel_driver.h"
#include "server/drivers/tq205/tq205_driver.h"
#include "server/drivers/tq211/tq211_driver.h"
#include "server/drivers/tq212/tq212_driver.h"
#include "server/drivers/tq217/tq217_driver.h"
#include "server/drivers/tq224/tq224_driver.h"
#include "server/drivers/tq231/tq231_driver.h"
#include "server/drivers/tq421a/tq421a_driver.h"
#include "server/drivers/tq241/tq241_driver.h"
#include "server/drivers/tq246/tq246_driver.h"
#include "server/drivers/tq251/tq251_driver.h"
#include "server/drivers/tq423/tq423_driver.h"

// Filled in model by model, in the order CREATE is offered: "TQ205",
// "TQ211", "TQ212", "TQ217", "TQ226", "TQ237", "KAPSEL_21", "KAPSEL_22",
// "KAPSEL_23", "TQ421A", "TQ423", "TQ224", "TQ231", "TQ241", "TQ246",
// "TQ251", "TQ251v2", "TQ414".
const qvxs_driver_entry qvxs_device_types[] = {
    tq205_model_driver,
    tq211_model_driver,
    tq212_model_driver,
    tq217_model_driver,
    tq226_model_driver,
    tq237_model_driver,
    kapsel21_model_driver,
    kapsel22_model_driver,
    kapsel23_model_driver,
    tq421a_model_driver,
    tq423_model_driver,
    tq224_model_driver,
    tq231_model_driver,
    tq241_model_driver,
    tq246_model_driver,
    tq251_model_driver,
    tq251v2_model_driver,
    tq414_model_driver,
    nullptr,
};

namespace {
// Null stands for the built-in table, so lookups work before anything is stored. Only the pointer
// is kept: a replacement table must outlive its use.
std::atomic<const qvxs_driver_entry *> g_table{nullptr};
}

const qvxs_driver_entry *qvxs_device_types_get() {
    // Loaded once, so that the test and the answer see the same pointer even if it is replaced in
    // between.
    const qvxs_driver_entry *table = g_table.load();
    return table != nullptr ? table : qvxs_device_types;
}

void qvxs_device_types_replace(const qvxs_driver_entry *table) { g_table.store(table); }

// A driver claims the device by returning 0 from CREATE with the context set. Returning 0 with a
// null context passes the device on to the next entry, so table order decides between drivers that
// would both take it. When nobody claims it the result is still 0, and only *claimed tells the
// caller.
int qvxs_driver_offer(qvxs_device_t *device, qvxs_device_create_args_t *args, bool *claimed) {
    if (claimed != nullptr) *claimed = false;
    if (device == nullptr || args == nullptr) return ERR_INVALID_PARAMETER;
    for (const qvxs_driver_entry *entry = qvxs_device_types_get(); *entry != nullptr; ++entry) {
        device->driver = *entry;
        // Cleared before each offer, or a context left by an earlier driver would pass for a claim
        // by this one.
        device->context = nullptr;
        int rc = qvxs_device_call(device, QVXS_FN_CREATE, args);
        // An error is not a refusal: it ends the search, and later drivers are not asked.
        if (rc != 0) {
            device->driver = nullptr;
            return rc;
        }
        if (device->context != nullptr) {
            if (claimed != nullptr) *claimed = true;
            return 0;
        }
    }
    device->driver = nullptr;
    return 0;
}

const qvxs_request_row_t *qvxs_request_find(const qvxs_request_row_t *table, size_t count,
                                            uint32_t code) {
    for (size_t i = 0; table != nullptr && i < count; ++i)
        if (table[i].code == code) return &table[i];
    return nullptr;
}

// Each step runs only while rc is 0, in the order read, prepare, command, write; the clean-up
// below runs whatever the outcome.
int qvxs_request_run(const qvxs_request_row_t *row, qvxs_device_request_args_t *args,
                     qvxs_comm_handler_fn dispatcher, void *protocol) {
    if (row == nullptr || args == nullptr || row->command == QVXS_SERVED) return ERR_INVALID_PARAMETER;
    void *input = row->input_size != 0 ? calloc(1, row->input_size) : nullptr;
    void *answer = row->answer_size != 0 ? calloc(1, row->answer_size) : nullptr;
    int rc = 0;
    // A size of 0 leaves its pointer null on purpose and the command receives that null, so null
    // means a lack of memory only where the row asks for a size.
    if ((row->input_size != 0 && input == nullptr) || (row->answer_size != 0 && answer == nullptr))
        rc = ERR_NOT_ENOUGH_MEMORY;
    if (rc == 0 && row->input != nullptr) rc = qvxs_driver_read_input(args->input, row->input, input);
    bool prepared = false;
    if (rc == 0 && row->prepare != nullptr) {
        rc = row->prepare(answer);
        // Remembered apart from rc, which a later step may change: release must follow a
        // successful prepare even when the command fails. A prepare that fails gets no release and
        // has to clean up after itself.
        prepared = rc == 0;
    }
    if (rc == 0)
        rc = qvxs_driver_run(args->queue, args->waiter, dispatcher, protocol, row->command, input,
                             answer, args->progress, args->progress_context);
    if (rc == 0 && row->answer != nullptr) rc = qvxs_driver_write_answer(args->answer, row->answer, answer);
    // Release comes after the answer is written, because the marshaller may read entries the
    // record points to, and before the record itself is freed, because release reaches them
    // through it.
    if (prepared && row->release != nullptr) row->release(answer);
    free(input);
    free(answer);
    return rc;
}

int qvxs_request_rights(const qvxs_request_row_t *table, size_t count, void *args) {
    auto *a = static_cast<qvxs_device_rights_args_t *>(args);
    if (a == nullptr) return ERR_INVALID_PARAMETER;
    const qvxs_request_row_t *row = qvxs_request_find(table, count, a->code);
    // An unknown code is answered with the strictest rights and success, not with an error.
    a->needed = row != nullptr ? row->rights : QVXS_RIGHTS_UNDECLARED;
    return 0;
}

uint32_t qvxs_driver_needed_rights(qvxs_device_t *device, uint32_t code) {
    // Starts at the strictest rights, so a driver that returns 0 without filling in needed does
    // not lower them.
    qvxs_device_rights_args_t args = {code, QVXS_RIGHTS_UNDECLARED};
    if (qvxs_device_call(device, QVXS_FN_RIGHTS, &args) != 0) return QVXS_RIGHTS_UNDECLARED;
    return args.needed;
}

int qvxs_driver_call(qvxs_device_call_args_t *args, qvxs_comm_handler_fn dispatcher,
                     void *protocol) {
    if (args == nullptr) return ERR_INVALID_PARAMETER;
    // The callback goes into the waiter as well as the request, before the request is queued. The
    // waiter must therefore belong to this caller; qvxs_driver_run leaves it untouched.
    qvxs_comm_waiter_set_progress(args->waiter, args->progress, args->progress_context);
    qvxs_comm_request_t request = {args->command, args->input, args->output, args->progress,
                                   args->progress_context};
    return qvxs_comm_queue_run(args->queue, args->waiter, dispatcher, protocol, &request);
}

int qvxs_driver_run(qvxs_comm_queue_t *queue, qvxs_comm_waiter_t *waiter,
                    qvxs_comm_handler_fn dispatcher, void *protocol, uint32_t command,
                    void *input, void *output, qvxs_progress_fn progress, void *context) {
    qvxs_comm_request_t request = {command, input, output, progress, context};
    // A shared waiter would carry another caller's callback: only a waiter
    // that belongs to this call alone (the poll waiter) is used.
    return qvxs_comm_queue_run(queue, waiter, dispatcher, protocol, &request);
}

int qvxs_driver_read_input(bbuf_t *input, marshal_fn_t read, void *record) {
    if (input == nullptr || read == nullptr) return ERR_INVALID_PARAMETER;
    // Reading starts at the beginning wherever an earlier reader left the stream.
    bbuf_rewind(input);
    return read(input, MARSHAL_READ, record);
}

int qvxs_driver_write_answer(bbuf_t *answer, marshal_fn_t write, void *record) {
    if (answer == nullptr || write == nullptr) return ERR_INVALID_PARAMETER;
    // The marshaller runs twice, first to measure and then to write, so the record must not change
    // in between. A negative size is its failure and must be caught before the conversion to
    // unsigned.
    int size = write(answer, MARSHAL_SIZE, record);
    if (size < 0) return ERR_INVALID_PARAMETER;
    int rc = bbuf_alloc(answer, uint32_t(size));
    if (rc != 0) return rc;
    rc = write(answer, MARSHAL_WRITE, record);
    // Asks the stream too, for an error that the marshaller did not return.
    if (rc == 0) rc = bbuf_error(answer);
    return rc;
}

int qvxs_driver_copy_status(qvxs_device_t *device, const bbuf_t *status, bbuf_t *out) {
    if (device == nullptr || status == nullptr || out == nullptr) return ERR_INVALID_PARAMETER;
    int rc = qvxs_device_lock(device);
    if (rc != 0) return rc;
    rc = bbuf_set(out, status->start, status->length);
    qvxs_device_unlock(device);
    return rc;
}

namespace {

// Carries a plain function and its argument through the queue's handler signature: it travels as
// the protocol pointer, and run_queued unpacks it and ignores the request.
struct queued_call_t {
    int (*run)(void *data);
    void *data;
};

int run_queued(void *call, qvxs_comm_request_t *) {
    auto *c = static_cast<queued_call_t *>(call);
    return c->run(c->data);
}

}  // namespace

int qvxs_driver_queued(qvxs_comm_queue_t *queue, qvxs_comm_waiter_t *waiter, int (*run)(void *data),
                       void *data) {
    if (queue == nullptr) return run(data);
    // Both records lie on this stack frame and are valid only until qvxs_comm_queue_run returns.
    queued_call_t call = {run, data};
    qvxs_comm_request_t request = {0, nullptr, nullptr, nullptr, nullptr};
    return qvxs_comm_queue_run(queue, waiter, run_queued, &call, &request);
}

bool qvxs_line_ready(const qvxs_line_t *line) {
    // Read once, so that both tests use the same value. A set-up done at open count 3 stops
    // counting as ready when the channel reaches 4, with nobody having to reset the line.
    const uint32_t open = line->open.load();
    return open != 0 && line->channel != nullptr && open == comm_open_count(line->channel);
}

void qvxs_line_done(qvxs_line_t *line, uint32_t open) { line->open = open; }

int qvxs_driver_line_setup(qvxs_comm_queue_t *queue, qvxs_comm_waiter_t *waiter, int (*setup)(void *),
                           void *protocol, qvxs_line_t *line) {
    if (qvxs_line_ready(line)) return 0;
    // Counted before: a reopen while the set-up runs leaves it not ready.
    const uint32_t open = line->channel != nullptr ? comm_open_count(line->channel) : 0;
    int rc = qvxs_driver_queued(queue, waiter, setup, protocol);
    // Without a channel the count is 0, so the line stays not ready and the next call runs the
    // set-up again; a failure does the same by storing nothing.
    if (rc == 0) qvxs_line_done(line, open);
    return rc;
}

int qvxs_driver_line_setup_again(qvxs_device_t *device, qvxs_comm_queue_t *queue, int (*setup)(void *),
                                 void *protocol) {
    // Runs whether or not the line is ready, and stores no open count: qvxs_driver_line_setup goes
    // on judging by the one it has.
    int rc = qvxs_driver_queued(queue, nullptr, setup, protocol);
    return rc == 0 ? 0 : qvxs_driver_fail(device, rc);
}

uint64_t qvxs_driver_now_ms() {
    if (uint64_t (*now_ms)() = qvxs_test_controls().now_ms) return now_ms();
    return sys_tick_count64();
}

int64_t qvxs_driver_second() {
    if (int64_t (*second)() = qvxs_test_controls().second) return second();
    sys_time_t now = {};
    sys_time_now(&now);
    return now.sec;
}

bool qvxs_driver_claims(qvxs_device_t *device, const qvxs_device_create_args_t *args, const char *type) {
    if (args != nullptr && args->type != nullptr && strcmp(args->type, type) == 0) return true;
    // The null context is what makes qvxs_driver_offer go on to the next driver. After a match the
    // driver must set the context itself, or the device is passed on as well.
    device->context = nullptr;
    return false;
}

void qvxs_driver_log_claim(const qvxs_device_create_args_t *args, const char *type) {
    qvxs_log(LOG_LEVEL_INFO, "  type: %s", type);
    qvxs_log(LOG_LEVEL_INFO, "  port: %s", args->path != nullptr ? args->path : "");
}

int qvxs_driver_store_status(bbuf_t *stream, marshal_fn_t marshal, void *status) {
    int size = marshal(stream, MARSHAL_SIZE, status);
    // A failed measuring pass becomes ERR_INTERNAL here, as the record is the server's own and not
    // a caller's.
    int rc = size < 0 ? ERR_INTERNAL : bbuf_alloc(stream, static_cast<uint32_t>(size));
    if (rc == 0) rc = marshal(stream, MARSHAL_WRITE, status);
    return rc;
}

void qvxs_names_decode(const uint8_t *memory, size_t size, bool ff_ends, char *name, size_t name_room,
                       char *description, size_t description_room) {
    memset(name, 0, name_room);
    memset(description, 0, description_room);
    auto ends = [&](size_t i) { return memory[i] == 0 || (ff_ends && memory[i] == 0xFF); };
    size_t i = 0;
    // i runs on to the end of the text even when the room is full, so an overlong name is cut
    // without shifting the description: COOLER in a room of 4 becomes COO. The last byte stays 0
    // from the memset.
    for (size_t n = 0; i < size && !ends(i); ++i)
        if (n + 1 < name_room) name[n++] = static_cast<char>(memory[i]);
    // If the name fills the memory, i is now past size and the description stays empty.
    ++i;  // the 0 byte between them
    for (size_t n = 0; i < size && !ends(i); ++i)
        if (n + 1 < description_room) description[n++] = static_cast<char>(memory[i]);
}

void qvxs_names_encode(const char *name, size_t name_max, const char *description,
                       size_t description_max, uint8_t *memory, size_t size) {
    memset(memory, 0, size);
    size_t n = strnlen(name, name_max);
    if (n > size) n = size;
    memcpy(memory, name, n);
    // No room is left for the separator and a character after it. A name of exactly size bytes is
    // stored without a 0; the decoder stops at size instead.
    if (n + 1 >= size) return;
    size_t d = strnlen(description, description_max);
    // With size 16 and a name of 10, the description starts at byte 11 and gets at most 5
    // characters. The memset supplies the separator.
    if (d > size - 1 - n) d = size - 1 - n;
    memcpy(memory + n + 1, description, d);
}

void qvxs_driver_read_link_tuning(cfg_tree_t *settings, comm_trace_t *trace, uint32_t *attempts,
                                  uint32_t *timeout_ms) {
    // Signed copies, so that a negative setting is seen and dropped: converted directly, a timeout
    // of -1 would become 4294967295. The log level is taken as it comes, 0 or negative too.
    int32_t level = trace->log_level, count = static_cast<int32_t>(*attempts),
            timeout = static_cast<int32_t>(*timeout_ms);
    static const char *const keys[] = {"log_level", "error_retries", "timeout"};
    int32_t *const values[] = {&level, &count, &timeout};
    // Keys and values pair up by position, so the two arrays and the 3 change together. Without
    // settings the copies keep their values, and the log is still attached below.
    qvxs_driver_read_tuning(settings, keys, values, 3);
    trace->log = qvxs_log_get();
    trace->log_level = level;
    if (count > 0) *attempts = static_cast<uint32_t>(count);
    if (timeout > 0) *timeout_ms = static_cast<uint32_t>(timeout);
}

int32_t qvxs_driver_device_setting(cfg_tree_t *settings, const char *section, const char *key,
                                   int32_t fallback) {
    if (settings == nullptr || section == nullptr) return fallback;
    qvxs_settings_lock();
    // The typed null ends the variable argument list and is passed as a pointer like the names
    // before it.
    int32_t value = cfg_get_int_v(settings, fallback, key, "device", section, static_cast<const char *>(nullptr));
    qvxs_settings_unlock();
    return value;
}

void qvxs_driver_read_tuning(cfg_tree_t *settings, const char *const *keys, int32_t *const *values,
                             size_t count) {
    if (settings == nullptr) return;
    // One hold of the lock covers the whole loop, so the values come from the same configuration.
    qvxs_settings_lock();
    for (size_t i = 0; i < count; ++i)
        *values[i] = cfg_get_int(settings, "device", keys[i], *values[i]);
    qvxs_settings_unlock();
}
