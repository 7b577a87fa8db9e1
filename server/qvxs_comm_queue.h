// Request queue of one communication path: one protocol call at a time,
// at most five callers waiting in arrival order, the sixth refused.
#pragma once
#include <cstdint>
#include "common/lock.h"
#include "server/qvx700s.h"

constexpr uint32_t QVXS_QUEUE_WAITING_MAX = 5;

// Notification values sent to the caller through its callback.
enum : int32_t {
    QVXS_PROGRESS_ACTIVE = 1001,  // the call has become active on its channel
    QVXS_PROGRESS_DONE = 1002,    // the call has ended successfully
};

struct qvxs_comm_request_t {
    uint32_t command;
    void *input;
    void *output;
    qvxs_progress_fn progress;
    void *progress_context;
};

// Where a caller's notifications go. Every call through the queue waits on
// a turn of its own, so one waiter may serve several callers at once.
struct qvxs_comm_waiter_t {
    uint8_t initialised;
    qvxs_progress_fn notify;
    void *notify_context;
};

struct qvxs_comm_turn;

struct qvxs_comm_queue_t {
    lock_t lock;
    qvxs_comm_turn *active;
    qvxs_comm_turn *waiting[QVXS_QUEUE_WAITING_MAX];
    uint32_t count;
};

typedef int (*qvxs_comm_handler_fn)(void *data, qvxs_comm_request_t *request);

int qvxs_comm_queue_init(qvxs_comm_queue_t *queue);
int qvxs_comm_queue_free(qvxs_comm_queue_t *queue);
int qvxs_comm_waiter_init(qvxs_comm_waiter_t *waiter);
int qvxs_comm_waiter_free(qvxs_comm_waiter_t *waiter);
void qvxs_comm_waiter_set_progress(qvxs_comm_waiter_t *waiter, qvxs_progress_fn notify,
                                   void *context);

// Runs handler(data, request) once the queue lets the caller through; 170
// when five callers already wait. Notifications go to the waiter's callback,
// or, without a waiter, to the request's own progress callback.
int qvxs_comm_queue_run(qvxs_comm_queue_t *queue, qvxs_comm_waiter_t *waiter,
                        qvxs_comm_handler_fn handler, void *data, qvxs_comm_request_t *request);
// The active call's notification callback's answer, 0 when there is none.
int qvxs_comm_queue_notify(qvxs_comm_queue_t *queue, int32_t value, uint32_t length,
                           const void *data);
// Number of callers waiting now.
uint32_t qvxs_comm_queue_waiting(qvxs_comm_queue_t *queue);
