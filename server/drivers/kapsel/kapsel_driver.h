// Model drivers of the Kapsel DS1921, DS1922 and DS1923 loggers
// ("KAPSEL_21", "KAPSEL_22", "KAPSEL_23") over their protocol drivers on the 1-Wire line.
#pragma once
#include <cstdint>

#include "server/drivers/qvxs_driver.h"

int kapsel21_model_driver(qvxs_device_t *device, uint32_t function, void *args);
int kapsel22_model_driver(qvxs_device_t *device, uint32_t function, void *args);
int kapsel23_model_driver(qvxs_device_t *device, uint32_t function, void *args);
