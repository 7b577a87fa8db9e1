// Small helpers shared by the tests of the server library and its drivers.
#pragma once

#include <dirent.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include "common/bbuf.h"
#include "common/list.h"
#include "common/marshal.h"
#include "common/tests/test_wait.h"


// Runs a call that must return without waiting on the others; where it
// waits instead, unblock() lets it end, so the fault fails the test at once
// rather than hanging it. False when it had to be unblocked.
inline bool returns_unblocked(const std::function<void()> &call, const std::function<void()> &unblock,
                              int seconds = 10) {
    auto done = std::async(std::launch::async, call);
    if (done.wait_for(std::chrono::seconds(seconds)) == std::future_status::ready) return true;
    unblock();
    done.get();
    return false;
}

// The threads of this process now.
inline int thread_count() {
    int n = 0;
    DIR *dir = opendir("/proc/self/task");
    while (dirent *e = readdir(dir))
        if (e->d_name[0] != '.') ++n;
    closedir(dir);
    return n;
}

// A record's typed marshaller as the untyped marshal_fn_t.
template <typename T, int (*F)(bbuf_t *, marshal_mode_t, T *)>
int wrap(bbuf_t *s, marshal_mode_t m, void *r) {
    return F(s, m, static_cast<T *>(r));
}

// The items of a list, copied in order.
template <typename T>
std::vector<T> list_items(const list_t &list) {
    std::vector<T> out;
    list_node_t *cursor = list_begin(&list);
    while (void *d = list_next_data(&list, &cursor)) out.push_back(*static_cast<T *>(d));
    return out;
}
