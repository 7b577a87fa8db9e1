// Steps of the ASCII family's model driver that do not depend on the model.
#include "server/drivers/ascii/ascii_driver.h"

#include <cstdlib>

#include "common/sys.h"

namespace {

struct setup_call_t {
    ascii_comm_t *base;
    ascii_setup_fn setup;
    void *protocol;
    bool full;
    uint8_t panel_on;
    uint16_t panel_value;
};

int run_setup(void *data, qvxs_comm_request_t *) {
    auto *call = static_cast<setup_call_t *>(data);
    call->base->panel_mode = call->panel_on;
    call->base->panel_mode_value = call->panel_value;
    return call->setup(call->protocol, call->full);
}

}  // namespace

uint64_t ascii_driver_now_ms() { return sys_tick_count64(); }

int64_t ascii_driver_second() {
    sys_time_t now = {};
    sys_time_now(&now);
    return now.sec;
}

const ascii_request_row_t *ascii_request_find(const ascii_request_row_t *table, size_t count,
                                              uint32_t code) {
    for (size_t i = 0; i < count; ++i)
        if (table[i].code == code) return &table[i];
    return nullptr;
}

int ascii_request_run(const ascii_request_row_t *row, qvxs_device_request_args_t *args,
                      qvxs_comm_handler_fn dispatcher, void *protocol) {
    if (row == nullptr || args == nullptr) return ERR_INVALID_PARAMETER;
    void *input = row->input_size != 0 ? calloc(1, row->input_size) : nullptr;
    void *answer = row->answer_size != 0 ? calloc(1, row->answer_size) : nullptr;
    int rc = 0;
    if ((row->input_size != 0 && input == nullptr) || (row->answer_size != 0 && answer == nullptr))
        rc = ERR_NOT_ENOUGH_MEMORY;
    if (rc == 0 && row->input != nullptr) rc = qvxs_driver_read_input(args->input, row->input, input);
    bool prepared = false;
    if (rc == 0 && row->prepare != nullptr) {
        rc = row->prepare(answer);
        prepared = rc == 0;
    }
    if (rc == 0)
        rc = qvxs_driver_run(args->queue, args->waiter, dispatcher, protocol, row->command, input,
                             answer, args->progress, args->progress_context);
    if (rc == 0 && row->answer != nullptr)
        rc = qvxs_driver_write_answer(args->answer, row->answer, answer);
    if (prepared && row->release != nullptr) row->release(answer);
    free(input);
    free(answer);
    return rc;
}

int ascii_driver_line_setup(qvxs_comm_queue_t *queue, qvxs_comm_waiter_t *waiter,
                            ascii_comm_t *base, ascii_setup_fn setup, void *protocol, bool full,
                            uint8_t panel_on, uint16_t panel_value) {
    setup_call_t call = {base, setup, protocol, full, panel_on, panel_value};
    qvxs_comm_request_t request = {0, nullptr, nullptr, nullptr, nullptr};
    if (queue == nullptr) return run_setup(&call, &request);
    return qvxs_comm_queue_run(queue, waiter, run_setup, &call, &request);
}

void ascii_driver_read_tuning(cfg_tree_t *settings, ascii_comm_t *base) {
    static const char *const keys[] = {"log_level",         "error_retries",    "timeout",
                                       "mem_clear_timeout", "data_error_delay", "after_write_delay"};
    int32_t values[] = {base->log_level,
                        static_cast<int32_t>(base->attempts),
                        static_cast<int32_t>(base->timeout_ms),
                        static_cast<int32_t>(base->long_timeout_ms),
                        static_cast<int32_t>(base->error_pause_ms),
                        static_cast<int32_t>(base->after_write_delay_ms)};
    int32_t *const pointers[] = {&values[0], &values[1], &values[2],
                                 &values[3], &values[4], &values[5]};
    qvxs_driver_read_tuning(settings, keys, pointers, sizeof keys / sizeof keys[0]);
    base->log_level = values[0];
    // A negative count or time makes no sense: the open's value stays.
    uint32_t *const fields[] = {&base->attempts, &base->timeout_ms, &base->long_timeout_ms,
                                &base->error_pause_ms, &base->after_write_delay_ms};
    for (size_t i = 0; i < 5; ++i)
        if (values[i + 1] >= 0) *fields[i] = static_cast<uint32_t>(values[i + 1]);
}
