// Model drivers of the TQ205 and TQ226 recorders over their protocol driver.
#pragma once
#include <cstdint>

#include "server/drivers/qvxs_driver.h"

int tq205_model_driver(qvxs_device_t *device, uint32_t function, void *args);
int tq226_model_driver(qvxs_device_t *device, uint32_t function, void *args);

// How long a device read stays fresh between polls (4000 ms); tests shorten
// or lengthen it. 0 restores the default.
void tq205_driver_set_read_ms(uint32_t ms);
