// Model drivers of the TQ251 and TQ251v2 recorders over their protocol
// drivers: create, poll, requests, detection and the panel mode.
#pragma once
#include <cstdint>

#include "server/drivers/qvxs_driver.h"

int tq251_model_driver(qvxs_device_t *device, uint32_t function, void *args);
int tq251v2_model_driver(qvxs_device_t *device, uint32_t function, void *args);
