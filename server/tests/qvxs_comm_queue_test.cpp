/*
 * Checks that a communication queue runs one handler at a time, lets five callers wait in arrival
 * order and refuses the next with ERR_BUSY. Tests that need a held line block a handler on a
 * gate_t, start further callers one by one and then release the gate. Progress notes are collected
 * in a notes_t, whose answer can cancel a call or replace its result. Threads are joined before
 * their results are read, and the gate must be released before joining a thread blocked on it.
 */
#include "server/qvxs_comm_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "common/err.h"
#include "server/tests/test_util.h"

namespace {

// A handler that blocks until opened and records who ran.
struct gate_t {
    // Guards the fields below. The condition variable serves both the test waiting for handlers to
    // enter and the handlers waiting for the gate, hence notify_all everywhere.
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    int entered = 0;
    std::vector<int> order;
    int result = 0;

    // The count only grows, so a handler that entered before this call is still seen.
    void wait_entered(int n) {
        std::unique_lock<std::mutex> l(m);
        cv.wait(l, [&] { return entered >= n; });
    }
    void release() {
        std::lock_guard<std::mutex> l(m);
        // The gate stays open, so handlers that enter later pass straight through and a second
        // release does no harm.
        open = true;
        cv.notify_all();
    }
};

struct call_t {
    gate_t *gate;
    int id;
};

int gated_handler(void *data, qvxs_comm_request_t *) {
    auto *call = static_cast<call_t *>(data);
    std::unique_lock<std::mutex> l(call->gate->m);
    call->gate->order.push_back(call->id);
    ++call->gate->entered;
    call->gate->cv.notify_all();
    // Waiting gives up the mutex, which lets release() and wait_entered() lock it while the
    // handler blocks.
    call->gate->cv.wait(l, [&] { return call->gate->open; });
    return call->gate->result;
}

// Bounded, so that a caller that never queues fails the test instead of hanging it.
bool wait_waiting(qvxs_comm_queue_t *queue, uint32_t n) {
    return eventually([&] { return qvxs_comm_queue_waiting(queue) >= n; }, 10);
}

// With the defaults every note is answered with 0, which lets the call go on; setting answer_on
// and answer makes one chosen value return something else.
struct notes_t {
    std::mutex m;
    std::vector<int32_t> values;
    int32_t answer_on = 0;
    int answer = 0;
};

int record_note(void *context, int32_t value, uint32_t, const void *) {
    auto *notes = static_cast<notes_t *>(context);
    std::lock_guard<std::mutex> l(notes->m);
    notes->values.push_back(value);
    return value == notes->answer_on ? notes->answer : 0;
}

class QueueTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(0, qvxs_comm_queue_init(&queue)); }
    void TearDown() override { qvxs_comm_queue_free(&queue); }
    qvxs_comm_queue_t queue;
};

TEST_F(QueueTest, SeventhCallerIsBusyAndWaitersRunInArrivalOrder) {
    gate_t gate;
    std::vector<call_t> calls;
    // Filled completely before a thread starts, because the threads keep pointers to the elements
    // and growth could move them.
    for (int i = 0; i < 7; ++i) calls.push_back({&gate, i});
    // Each thread writes only its own slot, so no lock is needed; the slots are read after the
    // join.
    std::vector<int> results(7, -1);
    std::vector<std::thread> threads;
    auto run = [&](int i) {
        qvxs_comm_request_t request{};
        results[i] = qvxs_comm_queue_run(&queue, nullptr, gated_handler, &calls[i], &request);
    };
    threads.emplace_back(run, 0);
    // Caller 0 must be inside its handler before the others start, or one of them could take the
    // line first.
    gate.wait_entered(1);
    bool five_wait = true;
    for (int i = 1; i <= 5 && five_wait; ++i) {
        threads.emplace_back(run, i);
        // The next caller starts only once this one is counted as waiting, which makes the arrival
        // order certain.
        five_wait = wait_waiting(&queue, i);
        EXPECT_TRUE(five_wait) << "caller " << i << " does not wait";
    }
    if (five_wait) {
        // The line is held and five wait: the next caller is refused at once.
        int seventh = -1;
        // If the seventh call blocks after all, the second function opens the gate, so the test
        // fails instead of hanging.
        EXPECT_TRUE(returns_unblocked(
            [&] {
                qvxs_comm_request_t request{};
                seventh = qvxs_comm_queue_run(&queue, nullptr, gated_handler, &calls[6], &request);
            },
            [&] { gate.release(); }))
            << "the seventh caller waits";
        EXPECT_EQ(ERR_BUSY, seventh);
        EXPECT_EQ(5u, qvxs_comm_queue_waiting(&queue));
    }
    // Also needed when the loop above stopped early, since the started threads could not be joined
    // with the gate closed.
    gate.release();
    for (auto &t : threads) t.join();
    // The missing 6 shows that the refused caller's handler did not run.
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5}), gate.order);
    for (int i = 0; i <= 5; ++i) EXPECT_EQ(0, results[i]) << i;
    EXPECT_EQ(0u, qvxs_comm_queue_waiting(&queue));
    EXPECT_EQ(nullptr, queue.active);
}

int counting_handler(void *data, qvxs_comm_request_t *) {
    ++*static_cast<int *>(data);
    return 0;
}

int failing_handler(void *data, qvxs_comm_request_t *) {
    ++*static_cast<int *>(data);
    return ERR_INVALID_DATA;
}

TEST_F(QueueTest, NotificationsAndTheirAnswers) {
    // The expected result follows the first thing that goes wrong: a nonzero answer to 1001
    // returns before the handler (0 runs), a failing handler returns before 1002, and a nonzero
    // answer to 1002 replaces the handler's 0, as in the last row, which gives 995 after one run.
    struct row_t {
        const char *what;
        qvxs_comm_handler_fn handler;
        int32_t answer_on;
        int answer;
        int expected;
        int runs;
        std::vector<int32_t> notes;
    };
    const row_t rows[] = {
        {"plain call", counting_handler, 0, 0, 0, 1, {1001, 1002}},
        {"cancel on 1001 skips the handler", counting_handler, 1001, 995, 995, 0, {1001}},
        {"handler failure has no 1002", failing_handler, 0, 0, ERR_INVALID_DATA, 1, {1001}},
        {"answer to 1002 is the result", counting_handler, 1002, 995, 995, 1, {1001, 1002}},
    };
    for (const row_t &row : rows) {
        SCOPED_TRACE(row.what);
        notes_t notes;
        notes.answer_on = row.answer_on;
        notes.answer = row.answer;
        qvxs_comm_waiter_t waiter;
        ASSERT_EQ(0, qvxs_comm_waiter_init(&waiter));
        // Here the callback hangs on the waiter and the request stays empty; the tests with
        // several threads put it in the request and pass no waiter.
        qvxs_comm_waiter_set_progress(&waiter, record_note, &notes);
        int runs = 0;
        qvxs_comm_request_t request{};
        EXPECT_EQ(row.expected, qvxs_comm_queue_run(&queue, &waiter, row.handler, &runs, &request));
        EXPECT_EQ(row.runs, runs);
        EXPECT_EQ(row.notes, notes.values);
        // The line must be free after a cancelled or failed call too, as the next row uses the
        // same queue.
        EXPECT_EQ(nullptr, queue.active);
        qvxs_comm_waiter_free(&waiter);
    }
}

TEST_F(QueueTest, CancelledWaiterLetsTheNextOneThrough) {
    gate_t gate;
    call_t first{&gate, 0};
    std::thread holder([&] {
        qvxs_comm_request_t request{};
        EXPECT_EQ(0, qvxs_comm_queue_run(&queue, nullptr, gated_handler, &first, &request));
    });
    gate.wait_entered(1);
    notes_t cancel;
    cancel.answer_on = 1001;
    cancel.answer = ERR_OPERATION_ABORTED;
    int cancelled_runs = 0;
    std::thread cancelled([&] {
        qvxs_comm_request_t request{0, nullptr, nullptr, record_note, &cancel};
        EXPECT_EQ(ERR_OPERATION_ABORTED,
                  qvxs_comm_queue_run(&queue, nullptr, counting_handler, &cancelled_runs, &request));
    });
    // Makes sure the caller to be cancelled is queued ahead of the last one.
    EXPECT_TRUE(wait_waiting(&queue, 1));
    int last_runs = 0;
    std::thread last([&] {
        qvxs_comm_request_t request{};
        EXPECT_EQ(0, qvxs_comm_queue_run(&queue, nullptr, counting_handler, &last_runs, &request));
    });
    EXPECT_TRUE(wait_waiting(&queue, 2));
    // The holder finishes, then the cancelled caller gets its turn, answers 1001 with the abort
    // and leaves without running its handler. It must still pass the line on, or last.join() would
    // not return.
    gate.release();
    holder.join();
    cancelled.join();
    last.join();
    EXPECT_EQ(0, cancelled_runs);
    EXPECT_EQ(1, last_runs);
}

// Requests without a shared waiter each hear only their own notifications,
// however many run on the line at once.
TEST_F(QueueTest, ConcurrentCallersKeepTheirOwnCallbacks) {
    constexpr int kThreads = 4;
    constexpr int kCalls = 200;
    notes_t notes[kThreads];
    std::atomic<int> busy{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it while the threads run.
        threads.emplace_back([&, t] {
            int runs = 0;
            for (int i = 0; i < kCalls; ++i) {
                qvxs_comm_request_t request{0, nullptr, nullptr, record_note, &notes[t]};
                int rc = qvxs_comm_queue_run(&queue, nullptr, counting_handler, &runs, &request);
                if (rc == ERR_BUSY) ++busy;
                else EXPECT_EQ(0, rc);
            }
        });
    }
    for (auto &t : threads) t.join();
    EXPECT_EQ(0, busy.load());  // never more than five wait with four callers
    for (int t = 0; t < kThreads; ++t) {
        // Two notes per successful call make 400 for each thread. A note delivered to the wrong
        // caller would upset the count or the strict alternation of 1001 and 1002 checked below.
        ASSERT_EQ(2u * kCalls, notes[t].values.size());
        for (size_t i = 0; i < notes[t].values.size(); ++i)
            EXPECT_EQ(i % 2 == 0 ? 1001 : 1002, notes[t].values[i]);
    }
}

}  // namespace
