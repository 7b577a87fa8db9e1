#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "common/dll.h"
#include "common/err.h"
#include "common/event.h"
#include "common/lock.h"
#include "common/thread.h"

namespace {

TEST(Lock, ZeroedLockFailsWithoutBlocking) {
    lock_t lock;
    lock_zero(&lock);
    EXPECT_EQ(lock_enter(&lock), ERR_INTERNAL);
    EXPECT_EQ(lock_leave(&lock), ERR_INTERNAL);
    EXPECT_EQ(lock_destroy(&lock), 0);
}

TEST(Lock, ReentrantAndExclusive) {
    lock_t lock;
    lock_zero(&lock);
    ASSERT_EQ(lock_init(&lock), 0);
    EXPECT_EQ(lock.initialised, 1);
    ASSERT_EQ(lock_enter(&lock), 0);
    ASSERT_EQ(lock_enter(&lock), 0);  // the holder may enter again
    lock_leave(&lock);
    lock_leave(&lock);

    long counter = 0;  // not atomic: only the lock protects it
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                lock_enter(&lock);
                ++counter;
                lock_leave(&lock);
            }
        });
    }
    for (auto &th : threads) th.join();
    EXPECT_EQ(counter, 80000);
    EXPECT_EQ(lock_destroy(&lock), 0);
    EXPECT_EQ(lock.initialised, 0);
    EXPECT_EQ(lock_enter(&lock), ERR_INTERNAL);
}

TEST(Event, ZeroedRecord) {
    event_t ev;
    event_zero(&ev);
    EXPECT_EQ(event_signal(&ev), 0);
    EXPECT_EQ(event_close(&ev), 0);
    uint8_t signalled = 9;
    EXPECT_EQ(event_wait_for(&ev, 0, &signalled), ERR_INVALID_PARAMETER);
}

TEST(Event, ManualAndAutomaticReset) {
    struct Case {
        int manual;
        uint8_t second_wait;
    } cases[] = {{1, 1}, {0, 0}};
    for (const Case &c : cases) {
        event_t ev;
        ASSERT_EQ(event_create(&ev, c.manual, 1, nullptr), 0);
        uint8_t s = 0;
        EXPECT_EQ(event_wait_for(&ev, 0, &s), 0);
        EXPECT_EQ(s, 1);
        EXPECT_EQ(event_wait_for(&ev, 0, &s), 0);
        EXPECT_EQ(s, c.second_wait) << "manual " << c.manual;
        event_reset(&ev);
        EXPECT_EQ(event_wait_for(&ev, 20, &s), 0);  // times out
        EXPECT_EQ(s, 0);
        event_close(&ev);
    }
}

TEST(Event, WakesABlockedWaiter) {
    event_t ev;
    ASSERT_EQ(event_create(&ev, 0, 0, nullptr), 0);
    uint8_t s = 0;
    int rc = -1;
    std::thread waiter([&] { rc = event_wait_for(&ev, SYS_INFINITE, &s); });
    event_signal(&ev);
    waiter.join();
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(s, 1);
    event_close(&ev);
}

TEST(Event, AutomaticResetReleasesOneWaiterPerSignal) {
    event_t ev;
    ASSERT_EQ(event_create(&ev, 0, 0, nullptr), 0);
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i) {
        waiters.emplace_back([&] {
            uint8_t s = 0;
            event_wait_for(&ev, SYS_INFINITE, &s);
            woken += s;
        });
    }
    for (int i = 0; i < 4; ++i) {
        event_signal(&ev);
        // Wait until the signal was consumed before giving the next one.
        while (woken.load() <= i) std::this_thread::yield();
    }
    for (auto &w : waiters) w.join();
    EXPECT_EQ(woken.load(), 4);
    event_close(&ev);
}

TEST(Event, NamedEventsAreShared) {
    event_t a, b, c;
    EXPECT_EQ(event_open(&a, "qvx-test-missing"), ERR_FILE_NOT_FOUND);
    ASSERT_EQ(event_create(&a, 1, 0, "qvx-test-event"), 0);
    ASSERT_EQ(event_open(&b, "qvx-test-event"), 0);
    ASSERT_EQ(event_create(&c, 0, 0, "qvx-test-event"), 0);
    event_signal(&b);
    uint8_t s = 0;
    event_wait_for(&a, 0, &s);
    EXPECT_EQ(s, 1);
    event_wait_for(&c, 0, &s);
    EXPECT_EQ(s, 1);
    event_close(&a);
    event_close(&b);
    event_close(&c);
    // The last close forgets the name.
    EXPECT_EQ(event_open(&a, "qvx-test-event"), ERR_FILE_NOT_FOUND);
}

std::atomic<int> g_runs;
uint32_t count_run(void *) {
    ++g_runs;
    return 0;
}

std::atomic<bool> g_begun;
std::atomic<bool> g_past_wait;
uint32_t wait_for_event(void *arg) {
    g_begun = true;
    uint8_t s;
    event_wait_for(static_cast<event_t *>(arg), SYS_INFINITE, &s);
    g_past_wait = true;  // the event is not touched after this
    return 0;
}

TEST(Thread, RunsAndEnds) {
    g_runs = 0;
    thread_t th;
    ASSERT_EQ(thread_start(&th, count_run, nullptr, 1), 0);
    EXPECT_TRUE(thread_is_valid(&th));
    EXPECT_EQ(th.state, 1);
    uint8_t ended = 0;
    EXPECT_EQ(thread_wait(&th, SYS_INFINITE, &ended), 0);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(g_runs.load(), 1);
    EXPECT_EQ(thread_forget(&th), 0);
    EXPECT_FALSE(thread_is_valid(&th));
}

TEST(Thread, SuspendedUntilResumed) {
    g_runs = 0;
    thread_t th;
    ASSERT_EQ(thread_start(&th, count_run, nullptr, 0), 0);
    EXPECT_EQ(th.state, 0);
    uint8_t ended = 1;
    EXPECT_EQ(thread_wait(&th, 30, &ended), 0);
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(g_runs.load(), 0);
    EXPECT_EQ(thread_suspend(&th), 0);  // not begun: still held
    ASSERT_EQ(thread_resume(&th), 0);
    EXPECT_EQ(thread_wait(&th, SYS_INFINITE, &ended), 0);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(g_runs.load(), 1);
    thread_forget(&th);
}

TEST(Thread, RunningThreadCannotBeSuspendedAndCanBeForgotten) {
    event_t stop;
    ASSERT_EQ(event_create(&stop, 1, 0, nullptr), 0);
    thread_t th;
    g_begun = false;
    g_past_wait = false;
    ASSERT_EQ(thread_start(&th, wait_for_event, &stop, 1), 0);
    uint8_t ended = 1;
    EXPECT_EQ(thread_wait(&th, 0, &ended), 0);
    EXPECT_EQ(ended, 0);
    while (!g_begun) std::this_thread::yield();
    EXPECT_EQ(thread_suspend(&th), ERR_NOT_SUPPORTED);
    thread_forget(&th);  // the thread keeps its own reference
    event_signal(&stop);
    thread_t none;
    thread_zero(&none);
    EXPECT_EQ(thread_forget(&none), 0);
    EXPECT_EQ(thread_wait(&none, 0, &ended), ERR_INVALID_PARAMETER);
    // The forgotten thread must be done with the event before it goes away.
    while (!g_past_wait) std::this_thread::yield();
    event_close(&stop);
}

TEST(Dll, LoadSymbolFree) {
    dll_t lib;
    dll_zero(&lib);
    EXPECT_EQ(dll_free(&lib), 0);
    EXPECT_EQ(dll_load(&lib, "libqvx-no-such-library.so"), ERR_DLL_NOT_FOUND);
    EXPECT_EQ(lib.module, nullptr);

    ASSERT_EQ(dll_load(&lib, "libm.so.6"), 0);
    void *sym = reinterpret_cast<void *>(1);
    EXPECT_EQ(dll_symbol(&lib, "qvx_no_such_symbol", &sym), ERR_PROC_NOT_FOUND);
    EXPECT_EQ(sym, nullptr);
    ASSERT_EQ(dll_symbol(&lib, "cos", &sym), 0);
    auto cosine = reinterpret_cast<double (*)(double)>(sym);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(dll_free(&lib), 0);
    EXPECT_EQ(lib.module, nullptr);
}

}  // namespace
