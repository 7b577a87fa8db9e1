// Model driver of the TQ211 logger ("TQ211") behind the maker's reader.
#pragma once
#include <cstdint>

#include "server/drivers/qvxs_driver.h"

int tq211_model_driver(qvxs_device_t *device, uint32_t function, void *args);
