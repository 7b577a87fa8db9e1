// Model drivers of the TQ205 and TQ226 recorders over their protocol driver.
#pragma once
#include <cstdint>

#include "server/drivers/qvxs_driver.h"

int tq205_model_driver(qvxs_device_t *device, uint32_t function, void *args);
int tq226_model_driver(qvxs_device_t *device, uint32_t function, void *args);
