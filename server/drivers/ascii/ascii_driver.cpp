// Steps of the ASCII family's model driver that do not depend on the model.
#include "server/drivers/ascii/ascii_driver.h"

#include <cstdlib>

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
