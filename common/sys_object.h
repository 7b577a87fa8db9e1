// Internal: the waitable objects behind sys_handle_t, event_t and thread_t.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

struct sys_object {
    std::atomic<int> refs{1};
    std::mutex mutex;
    std::condition_variable cond;
    bool signalled = false;
    bool manual_reset = true;
    std::string name;  // named events only

    virtual ~sys_object() = default;
    // Waits while holding no lock of the caller; returns true when signalled.
    bool wait(uint32_t milliseconds);
    void signal();
    void reset();
    sys_object *retain() {
        refs.fetch_add(1, std::memory_order_relaxed);
        return this;
    }
    // Drops one reference; the last one deletes (and unregisters a name).
    void release();
};
