// Model driver of the TQ217 logger (the TQ421A's twin) and the device names
// in user memory the twins share.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/records/tq217_records.h"
#include "server/drivers/qvxs_driver.h"

int tq217_model_driver(qvxs_device_t *device, uint32_t function, void *args);

// Names in user memory: the name up to the first 0 byte, the description up
// to the next; 0xFF reads as 0.
void tq217_names_decode(const uint8_t *bytes, uint32_t length, tq217_ident_t *ident);
// A 256-byte image: the name, a 0 byte, as much of the description as fits.
void tq217_names_encode(const tq217_ident_t *ident, uint8_t image[TQ217_USER_BYTES]);

