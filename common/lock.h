// Re-entrant lock that knows whether it was initialised.
#pragma once

#include <cstdint>

struct lock_t {
    uint8_t initialised;
    struct lock_impl *impl;
};

int lock_init(lock_t *lock);
int lock_destroy(lock_t *lock);
void lock_zero(lock_t *lock);
// 0x20000002 without effect on a lock that was never initialised.
int lock_enter(lock_t *lock);
int lock_leave(lock_t *lock);
