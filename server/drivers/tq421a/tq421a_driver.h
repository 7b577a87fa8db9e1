// Model driver of the TQ421A logger: the TQ217's twin over its own
// protocol driver.
#pragma once
#include <cstdint>

#include "server/drivers/qvxs_driver.h"

int tq421a_model_driver(qvxs_device_t *device, uint32_t function, void *args);
