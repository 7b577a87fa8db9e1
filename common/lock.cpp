#include "common/lock.h"

#include <mutex>
#include <new>

#include "common/err.h"

namespace {

constexpr int kSpins = 100;

inline void pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

}  // namespace

struct lock_impl {
    std::recursive_mutex mutex;
};

int lock_init(lock_t *lock) {
    lock->impl = new (std::nothrow) lock_impl;
    if (lock->impl == nullptr) {
        lock->initialised = 0;
        return ERR_NOT_ENOUGH_MEMORY;
    }
    lock->initialised = 1;
    return 0;
}

int lock_destroy(lock_t *lock) {
    if (lock->initialised) delete lock->impl;
    lock_zero(lock);
    return 0;
}

void lock_zero(lock_t *lock) {
    lock->initialised = 0;
    lock->impl = nullptr;
}

int lock_enter(lock_t *lock) {
    if (!lock->initialised) return ERR_INTERNAL;
    // Most locks are held for a moment (a copy, a counter): a short spin
    // takes them without the sleep and wake-up, which cost more than the
    // holder's whole work, above all on a virtual machine.
    for (int i = 0; i < kSpins; ++i) {
        if (lock->impl->mutex.try_lock()) return 0;
        pause();
    }
    lock->impl->mutex.lock();
    return 0;
}

int lock_leave(lock_t *lock) {
    if (!lock->initialised) return ERR_INTERNAL;
    lock->impl->mutex.unlock();
    return 0;
}
