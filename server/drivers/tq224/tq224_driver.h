// Model drivers of the TQ224 and TQ414 loggers over their protocol drivers.
#pragma once
#include <cstdint>

#include "server/drivers/qvxs_driver.h"

int tq224_model_driver(qvxs_device_t *device, uint32_t function, void *args);
int tq414_model_driver(qvxs_device_t *device, uint32_t function, void *args);
