// Model drivers of the TQ224 and TQ414 loggers over their protocol drivers.
#pragma once
#include <cstdint>

#include "server/drivers/qvxs_driver.h"

int tq224_model_driver(qvxs_device_t *device, uint32_t function, void *args);
// The calendar second by which the polls read the status at most once a
// second: the system clock's, or a test's own (null restores the system's).
void tq224_driver_set_clock(int64_t (*second)());
int tq414_model_driver(qvxs_device_t *device, uint32_t function, void *args);
