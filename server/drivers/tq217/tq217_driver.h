// Model drivers of the TQ217 and TQ421A loggers (twins over their protocol
// drivers) and the steps they share: the request tables as data, the
// device names in user memory, the line set-up through the request queue.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/records/tq217_records.h"
#include "server/drivers/qvxs_driver.h"

int tq217_model_driver(qvxs_device_t *device, uint32_t function, void *args);
int tq421a_model_driver(qvxs_device_t *device, uint32_t function, void *args);

// Names in user memory: the name up to the first 0 byte, the description up
// to the next; 0xFF reads as 0.
void tq217_names_decode(const uint8_t *bytes, uint32_t length, tq217_ident_t *ident);
// A 256-byte image: the name, a 0 byte, as much of the description as fits.
void tq217_names_encode(const tq217_ident_t *ident, uint8_t image[TQ217_USER_BYTES]);

// A line set-up run as the active call of the queue, so that it never
// overlaps an exchange of a request.
typedef int (*tq217_setup_fn)(void *protocol);
int tq217_line_setup_queued(qvxs_comm_queue_t *queue, qvxs_comm_waiter_t *waiter,
                            tq217_setup_fn setup, void *protocol);

// Milliseconds of the monotonic clock.
uint64_t tq217_now_ms();
