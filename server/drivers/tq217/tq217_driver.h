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

// One row of a request table: the model's request code, the protocol
// command, and the input and answer records with their marshallers (null
// when there is none).
struct tq217_request_row_t {
    uint32_t code;
    uint32_t command;
    marshal_fn_t input;
    size_t input_size;
    marshal_fn_t answer;
    size_t answer_size;
};

// Runs one row: the input record read from the request's stream, the
// command through the queue, the answer record written to the answer
// stream. prepare, when given, fills what the protocol needs beyond the
// record (room the owner provides); 8 when records cannot be allocated.
typedef int (*tq217_prepare_fn)(void *input, void *answer, void **owned);
int tq217_request_run(const tq217_request_row_t *row, qvxs_device_request_args_t *args,
                      qvxs_comm_handler_fn dispatcher, void *protocol, tq217_prepare_fn prepare);
const tq217_request_row_t *tq217_request_find(const tq217_request_row_t *table, size_t count,
                                              uint32_t code);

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
