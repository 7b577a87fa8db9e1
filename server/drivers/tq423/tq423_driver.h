// Model drivers of the TQ423 and TQ237 recorders (twins over one protocol
// driver): create, poll, requests with their rights, detection.
#pragma once
#include <cstdint>

#include "server/drivers/qvxs_driver.h"

int tq423_model_driver(qvxs_device_t *device, uint32_t function, void *args);
int tq237_model_driver(qvxs_device_t *device, uint32_t function, void *args);

// "----" for 0x7FFFFFFF, else the value in tenths with one decimal.
void tq423_format_tenths(char *text, size_t size, int32_t value);
