#include "common/thread.h"

#include <new>
#include <system_error>
#include <thread>

#include "common/err.h"
#include "common/sys_object.h"

namespace {

// The thread's handle: signalled when the routine has returned. The
// std::thread is joined by the first waiter that sees the end, so no code of
// this library is still running when a waiter unloads it.
struct thread_object : sys_object {
    std::thread thread;
    std::mutex join_mutex;
    std::mutex gate_mutex;
    std::condition_variable gate_cond;
    bool gate_open = false;
    bool begun = false;

    ~thread_object() override {
        if (thread.joinable()) thread.detach();
    }
    void join() {
        std::lock_guard<std::mutex> lock(join_mutex);
        if (thread.joinable() && thread.get_id() != std::this_thread::get_id()) thread.join();
    }
};

void run(thread_object *obj, thread_routine_t routine, void *argument) {
    {
        std::unique_lock<std::mutex> lock(obj->gate_mutex);
        obj->gate_cond.wait(lock, [obj] { return obj->gate_open; });
        obj->begun = true;
    }
    routine(argument);
    obj->signal();
    obj->release();
}

}  // namespace

int thread_start(thread_t *thread, thread_routine_t routine, void *argument, int run_now) {
    thread_zero(thread);
    if (routine == nullptr) return ERR_INVALID_PARAMETER;
    thread_object *obj = new (std::nothrow) thread_object;
    if (obj == nullptr) return ERR_NOT_ENOUGH_MEMORY;
    obj->gate_open = run_now != 0;
    obj->retain();  // the running thread's own reference
    try {
        obj->thread = std::thread(run, obj, routine, argument);
    } catch (const std::system_error &e) {
        delete obj;
        return err_from_errno(e.code().value());
    }
    thread->handle.object = obj;
    thread->state = run_now ? 1 : 0;
    return 0;
}

bool thread_is_valid(const thread_t *thread) { return thread->handle.object != nullptr; }

int thread_wait(thread_t *thread, uint32_t milliseconds, uint8_t *ended) {
    uint8_t done = 0;
    int rc = sys_wait_handle(&thread->handle, milliseconds, &done);
    if (rc == 0 && done) static_cast<thread_object *>(thread->handle.object)->join();
    if (ended) *ended = done;
    return rc;
}

int thread_resume(thread_t *thread) {
    auto *obj = static_cast<thread_object *>(thread->handle.object);
    if (obj == nullptr) return ERR_INVALID_PARAMETER;
    {
        std::lock_guard<std::mutex> lock(obj->gate_mutex);
        obj->gate_open = true;
    }
    obj->gate_cond.notify_all();
    return 0;
}

// A running thread cannot be stopped from outside on this system; the gate
// only holds back one that has not yet begun.
int thread_suspend(thread_t *thread) {
    auto *obj = static_cast<thread_object *>(thread->handle.object);
    if (obj == nullptr) return ERR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(obj->gate_mutex);
    if (obj->begun) return ERR_NOT_SUPPORTED;
    obj->gate_open = false;
    return 0;
}

int thread_forget(thread_t *thread) {
    sys_handle_close(&thread->handle);
    thread->state = 0;
    return 0;
}

void thread_zero(thread_t *thread) {
    thread->handle.object = nullptr;
    thread->state = 0;
}
