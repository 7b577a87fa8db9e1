// Waits of the tests for what another thread brings about: a condition,
// or a thread blocking in a given system call as /proc/self/task/TID/syscall
// shows it (the sign that the thread has reached its own wait, a poll or a
// lock), so that a test goes on at that event instead of after a guessed
// time. The bounds only keep a broken build from hanging, so they are
// generous for a loaded machine.
#pragma once
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

// Waits until another thread makes done() hold; false when it never does.
inline bool eventually(const std::function<bool()> &done, int seconds = 60) {
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The number of the system call the thread is blocked in; -1 while it runs
// or when it cannot be read.
inline long thread_syscall(pid_t tid) {
    std::string path = "/proc/self/task/" + std::to_string(tid) + "/syscall";
    FILE *file = fopen(path.c_str(), "re");
    if (file == nullptr) return -1;
    long number = -1;
    if (fscanf(file, "%ld", &number) != 1) number = -1;
    fclose(file);
    return number;
}

// A thread's id as the thread itself publishes it (0 until then).
using ThreadId = std::atomic<pid_t>;
inline void publish_thread_id(ThreadId &id) { id = gettid(); }

// Waits until the thread is in the system call `number`, or until `done`
// (when given) holds.
inline bool thread_blocks_in(const ThreadId &id, long number, const std::function<bool()> &done = nullptr,
                             int seconds = 60) {
    return eventually([&] { return (done && done()) || (id != 0 && thread_syscall(id) == number); }, seconds);
}
