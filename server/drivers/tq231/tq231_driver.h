// Model driver of the TQ231 meter over its protocol driver (an instance of
// the ASCII family's driver).
#pragma once
#include <cstdint>

#include "server/drivers/qvxs_driver.h"

int tq231_model_driver(qvxs_device_t *device, uint32_t function, void *args);
