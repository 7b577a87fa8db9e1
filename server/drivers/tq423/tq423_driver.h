// Model drivers of the TQ423 and TQ237 recorders (twins over one protocol
// driver): create, poll, requests with their rights, detection.
#pragma once
#include <cstdint>

#include "server/drivers/qvxs_driver.h"

int tq423_model_driver(qvxs_device_t *device, uint32_t function, void *args);
int tq237_model_driver(qvxs_device_t *device, uint32_t function, void *args);

// How often a poll reads the device (1000 ms) and the pause after a
// settings or alarm write (2500 ms); tests change them. Null restores them.
struct tq423_driver_timing_t {
    uint32_t read_ms;
    uint32_t settle_ms;
};
void tq423_driver_set_timing(const tq423_driver_timing_t *timing);

// "----" for 0x7FFFFFFF, else the value in tenths with one decimal.
void tq423_format_tenths(char *text, size_t size, int32_t value);
