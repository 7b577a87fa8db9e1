// One protocol exchange at a time per line. Each call waits on a turn that
// lives on its own stack, so callers never share a wake-up or a callback.
#include "server/qvxs_comm_queue.h"

#include <cstring>
#include <new>
#include <semaphore>

#include "common/err.h"

// One caller's place in the line. The queue stores only its address, so qvxs_comm_queue_run may
// not return while the turn is active or waiting. The callback is copied in, so changing the
// waiter later does not affect a call already queued.
struct qvxs_comm_turn {
    std::binary_semaphore go{0};
    qvxs_progress_fn notify = nullptr;
    void *notify_context = nullptr;
};

int qvxs_comm_queue_init(qvxs_comm_queue_t *queue) {
    if (queue == nullptr) return ERR_INVALID_PARAMETER;
    memset(static_cast<void *>(queue), 0, sizeof *queue);
    lock_zero(&queue->lock);
    return lock_init(&queue->lock);
}

// Wakes nobody: callers still waiting would never be released, so every call must have ended
// before.
int qvxs_comm_queue_free(qvxs_comm_queue_t *queue) {
    if (queue == nullptr) return 0;
    lock_destroy(&queue->lock);
    memset(static_cast<void *>(queue), 0, sizeof *queue);
    lock_zero(&queue->lock);
    return 0;
}

int qvxs_comm_waiter_init(qvxs_comm_waiter_t *waiter) {
    if (waiter == nullptr) return ERR_INVALID_PARAMETER;
    waiter->notify = nullptr;
    waiter->notify_context = nullptr;
    waiter->initialised = 1;
    return 0;
}

int qvxs_comm_waiter_free(qvxs_comm_waiter_t *waiter) {
    if (waiter == nullptr) return 0;
    waiter->initialised = 0;
    waiter->notify = nullptr;
    waiter->notify_context = nullptr;
    return 0;
}

void qvxs_comm_waiter_set_progress(qvxs_comm_waiter_t *waiter, qvxs_progress_fn notify,
                                   void *context) {
    if (waiter == nullptr) return;
    waiter->notify = notify;
    waiter->notify_context = context;
}

namespace {

int notify_turn(const qvxs_comm_turn &turn, int32_t value) {
    if (turn.notify == nullptr) return 0;
    return turn.notify(turn.notify_context, value, 0, nullptr);
}

// Hands the line to the first waiting caller, or leaves it idle.
int pass_on(qvxs_comm_queue_t *queue) {
    int rc = lock_enter(&queue->lock);
    if (rc != 0) return rc;
    qvxs_comm_turn *next = nullptr;
    if (queue->count > 0) {
        next = queue->waiting[0];
        for (uint32_t i = 1; i < queue->count; ++i) queue->waiting[i - 1] = queue->waiting[i];
        queue->waiting[--queue->count] = nullptr;
    }
    // The successor becomes active before the lock is let go, so a newcomer finds the line taken
    // and cannot overtake it. With B, C and D waiting, B is now active and C and D have moved up.
    queue->active = next;
    lock_leave(&queue->lock);
    // The turn is still there, because its owner cannot leave before this release. A release that
    // comes ahead of the acquire is kept by the semaphore.
    if (next != nullptr) next->go.release();
    return 0;
}

}  // namespace

int qvxs_comm_queue_run(qvxs_comm_queue_t *queue, qvxs_comm_waiter_t *waiter,
                        qvxs_comm_handler_fn handler, void *data, qvxs_comm_request_t *request) {
    if (queue == nullptr || handler == nullptr) return ERR_INVALID_PARAMETER;
    qvxs_comm_turn turn;
    if (waiter != nullptr) {
        turn.notify = waiter->notify;
        turn.notify_context = waiter->notify_context;
    } else if (request != nullptr) {
        turn.notify = request->progress;
        turn.notify_context = request->progress_context;
    }

    int rc = lock_enter(&queue->lock);
    if (rc != 0) return rc;
    if (queue->active == nullptr) {
        queue->active = &turn;
        lock_leave(&queue->lock);
    } else if (queue->count >= QVXS_QUEUE_WAITING_MAX) {
        lock_leave(&queue->lock);
        return ERR_BUSY;
    } else {
        queue->waiting[queue->count++] = &turn;
        lock_leave(&queue->lock);
        // Waits without a time limit; when it returns, pass_on has already made this turn the
        // active one.
        turn.go.acquire();
    }

    int result = notify_turn(turn, QVXS_PROGRESS_ACTIVE);
    // A non-zero answer from the callback cancels the call before the handler runs. After the
    // handler, the callback's answer to the done notification becomes the result.
    if (result == 0) {
        result = handler(data, request);
        if (result == 0) result = notify_turn(turn, QVXS_PROGRESS_DONE);
    }
    // Reached on failure as well; without it the line would stay taken and the waiting callers
    // would sleep forever. An error of the call outranks one from passing on.
    rc = pass_on(queue);
    return result != 0 ? result : rc;
}

int qvxs_comm_queue_notify(qvxs_comm_queue_t *queue, int32_t value, uint32_t length,
                           const void *data) {
    if (queue == nullptr) return 0;
    if (lock_enter(&queue->lock) != 0) return 0;
    qvxs_progress_fn notify = nullptr;
    void *context = nullptr;
    if (queue->active != nullptr) {
        notify = queue->active->notify;
        context = queue->active->notify_context;
    }
    // The callback runs without the lock, so a slow one does not keep newcomers from queueing.
    lock_leave(&queue->lock);
    // Only the active caller notifies, so its turn outlives this call.
    return notify != nullptr ? notify(context, value, length, data) : 0;
}

// The active call is not counted, and the number may be out of date on return. A lock failure also
// gives 0.
uint32_t qvxs_comm_queue_waiting(qvxs_comm_queue_t *queue) {
    if (queue == nullptr || lock_enter(&queue->lock) != 0) return 0;
    uint32_t count = queue->count;
    lock_leave(&queue->lock);
    return count;
}
