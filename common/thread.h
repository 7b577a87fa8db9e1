// The one thread starter of both deliverables.
#pragma once

#include <cstdint>

#include "common/sys.h"

typedef uint32_t (*thread_routine_t)(void *argument);

struct thread_t {
    sys_handle_t handle;
    int state;  // 1 started running, 0 created suspended
};

// run 0 creates the thread suspended until thread_resume.
int thread_start(thread_t *thread, thread_routine_t routine, void *argument, int run);
bool thread_is_valid(const thread_t *thread);
int thread_wait(thread_t *thread, uint32_t milliseconds, uint8_t *ended);
int thread_resume(thread_t *thread);
// Only a thread that has not begun running can be held back here.
int thread_suspend(thread_t *thread);
int thread_forget(thread_t *thread);
void thread_zero(thread_t *thread);
