/*
 * Implements waitable objects on a mutex, a condition variable and a flag, plus the handle
 * functions that wrap them. A signal sets the flag and wakes waiters, which test it under the same
 * mutex, so a signal sent before the wait is not lost.
 */
#include <chrono>

#include "common/err.h"
#include "common/sys.h"
#include "common/sys_object.h"

void sys_named_release(sys_object *obj);  // event.cpp

bool sys_object::wait(uint32_t milliseconds) {
    std::unique_lock<std::mutex> lock(mutex);
    auto ready = [this] { return signalled; };
    if (milliseconds == SYS_INFINITE) {
        // The predicate is rechecked after every wake-up, so a spurious one does not end the wait.
        cond.wait(lock, ready);
    } else if (!cond.wait_until(lock, std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds),
                                ready)) {
        return false;
    }
    // An auto-reset object is consumed here, still under the lock, so one signal releases a single
    // waiter.
    if (!manual_reset) signalled = false;
    return true;
}

void sys_object::signal() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        signalled = true;
    }
    if (manual_reset) cond.notify_all();
    else cond.notify_one();
}

void sys_object::reset() {
    std::lock_guard<std::mutex> lock(mutex);
    signalled = false;
}

void sys_object::release() {
    // A named object may be found again by name at any time, so its count
    // only drops under the name registry's lock.
    if (!name.empty()) {
        sys_named_release(this);
        return;
    }
    if (refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

void sys_handle_zero(sys_handle_t *h) { h->object = nullptr; }

int sys_handle_close(sys_handle_t *h) {
    if (h->object != nullptr) h->object->release();
    // Clearing the pointer makes a second close of the same handle harmless.
    h->object = nullptr;
    return 0;
}

int sys_wait_handle(const sys_handle_t *h, uint32_t milliseconds, uint8_t *signalled) {
    if (h == nullptr || h->object == nullptr) return ERR_INVALID_PARAMETER;
    bool hit = h->object->wait(milliseconds);
    if (signalled) *signalled = hit ? 1 : 0;
    return 0;
}
