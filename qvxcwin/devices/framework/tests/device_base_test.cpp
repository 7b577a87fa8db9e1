// The device object base without windows: the value-window selection in a
// site configuration, a request's result and its cancel, and the workers
// that run requests.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <memory>
#include <thread>
#include <vector>

#include "common/err.h"
#include "qvxcwin/devices/framework/CDeviceGeneric.h"
#include "qvxcwin/devices/framework/RequestWorkers.h"

namespace {

// Parses a small configuration for each test. Section 1 has no name, sections 2 and 3 share one,
// and section 2 lists window 7 twice and skips entry 3, so the tests can tell which match wins and
// which number a new entry takes.
class WindowMap : public ::testing::Test {
protected:
    void SetUp() override {
        cfg_zero(&tree);
        ASSERT_EQ(0, cfg_parse(&tree,
                               "/device/1\ntype TQ205\n"
                               "/device/2\nname rejestrator\n"
                               "/device/2/device_window_list/1\nwindow_id 7\nwindow_enable 0\n"
                               "/device/2/device_window_list/2\nwindow_id 7\nwindow_enable 1\n"
                               "/device/2/device_window_list/4\nwindow_id 9\nwindow_enable 1\n"
                               "/device/3\nname rejestrator\n"));
    }
    void TearDown() override { cfg_free(&tree); }
    cfg_tree_t tree;
};

}  // namespace

TEST_F(WindowMap, TheFirstSectionAndEntryOfTheNameCount) {
    // A section without a name matches nothing.
    EXPECT_STREQ("2", FindDeviceSection(&tree, "rejestrator"));
    EXPECT_EQ(nullptr, FindDeviceSection(&tree, "brak"));
    // The default passed differs from the stored value, so the result shows its source: entry 1
    // holds 0, while entry 2 and the default are both 1.
    EXPECT_EQ(0, ReadWindowEnable(&tree, "rejestrator", 7, 1));
    EXPECT_EQ(1, ReadWindowEnable(&tree, "rejestrator", 9, 0));
    // Window 8 has no entry here and the name below has no section; both hand the caller's default
    // back unchanged.
    EXPECT_EQ(-3, ReadWindowEnable(&tree, "rejestrator", 8, -3));
    EXPECT_EQ(5, ReadWindowEnable(&tree, "brak", 7, 5));
}

TEST_F(WindowMap, WritesUpdateTheFirstEntryOrTakeTheSmallestFreeNumber) {
    WriteWindowEnable(&tree, "rejestrator", 7, 1);
    // This entry goes from 0 to 1. Entry 2 held 1 already, so its check only shows that it kept
    // its value.
    EXPECT_STREQ("1", cfg_get(&tree, "device/2/device_window_list/1", "window_enable"));
    EXPECT_STREQ("1", cfg_get(&tree, "device/2/device_window_list/2", "window_enable"));
    WriteWindowEnable(&tree, "rejestrator", 12, 0);
    // Entries 1, 2 and 4 are taken, so the new one fills the gap at 3 rather than following at 5.
    EXPECT_STREQ("12", cfg_get(&tree, "device/2/device_window_list/3", "window_id"));
    EXPECT_STREQ("0", cfg_get(&tree, "device/2/device_window_list/3", "window_enable"));
    // A device without a section gets nothing.
    WriteWindowEnable(&tree, "brak", 1, 1);
    EXPECT_EQ(nullptr, FindDeviceSection(&tree, "brak"));
}

namespace {

// A server in-process that answers every device request with one code.
struct OneAnswerServer {
    // Static because the server is reached through plain function pointers; it keeps its value
    // from one test to the next, so a test sets it before relying on it.
    static inline std::atomic<int> result{0};
    static int Call(qvxs_request_t *) { return result; }
    static int Free(bbuf_t *answer) {
        free(answer->start);
        memset(answer, 0, sizeof *answer);
        return 0;
    }
};

// Opens a device context on a session that answers in process, so Execute can be tested against a
// chosen result code without a connection.
class Execute : public ::testing::Test {
protected:
    void SetUp() override {
        memset(&session, 0, sizeof session);
        qvxc_session_reset(&session);
        session.in_process = 1;
        session.access_level = 0xFF;
        session.server_call = OneAnswerServer::Call;
        session.server_free = OneAnswerServer::Free;
        memset(&context, 0, sizeof context);
        ASSERT_EQ(0, qvxc_device_open(&context, 1, "x", "TQ217", "1"));
        // The context only points at the session; TearDown closes it while the session member
        // still exists.
        context.session = &session;
    }
    void TearDown() override { qvxc_device_close(&context); }
    qvxc_session_t session;
    qvxc_device_t context;
};

}  // namespace

// The code 995 alone is a failure, reported as a server error with that cause. With the job's
// cancel flag set the same code counts as success, while 1460 still fails although the flag stays
// set.
TEST_F(Execute, ACancelCountsOnlyWhenTheUserAskedForIt) {
    CDeviceGeneric device(&context, nullptr);
    RequestJob job;
    job.request.code = 4;
    // CancelRequested recognises a job by this callback and finds its flag through the context.
    job.request.progress = &RequestJob::Progress;
    job.request.progress_context = &job;
    OneAnswerServer::result = 0;
    EXPECT_TRUE(device.Execute(&job.request));
    OneAnswerServer::result = 995;
    EXPECT_FALSE(device.Execute(&job.request));
    int code = 0, cause = 0;
    qvxc_get_error(&code, &cause, nullptr);
    EXPECT_EQ(QVXC_ERR_SERVER, code);
    EXPECT_EQ(995, cause);
    job.cancel = true;
    EXPECT_TRUE(device.Execute(&job.request));
    OneAnswerServer::result = 1460;
    EXPECT_FALSE(device.Execute(&job.request));
}

TEST(RequestJob, ProgressReportsAndAnswers995OnceCancelled) {
    RequestJob job;
    std::vector<std::pair<int32_t, size_t>> seen;
    job.on_progress = [&](int32_t value, std::vector<uint8_t> data) { seen.emplace_back(value, data.size()); };
    std::vector<uint8_t> record(2000, 'a');
    EXPECT_EQ(0, RequestJob::Progress(&job, -40, 0, nullptr));
    EXPECT_EQ(0, RequestJob::Progress(&job, 1005, static_cast<uint32_t>(record.size()), record.data()));
    job.cancel = true;
    // The report is delivered before the cancel is answered, which is why three are seen below.
    EXPECT_EQ(995, RequestJob::Progress(&job, 1003, 0, nullptr));
    ASSERT_EQ(3u, seen.size());
    EXPECT_EQ(-40, seen[0].first);
    // A record is copied no longer than the longest one.
    EXPECT_EQ(RequestJob::k_progress_data_max, seen[1].second);
    DeviceRequest other{};
    // A zeroed request has no job callback, so it never counts as cancelled.
    EXPECT_FALSE(RequestWorkers::CancelRequested(&other));
    other.progress = &RequestJob::Progress;
    other.progress_context = &job;
    EXPECT_TRUE(RequestWorkers::CancelRequested(&other));
}

namespace {

// A gate a worker waits at until the test opens it.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    int entered = 0;
    void Enter() {
        std::unique_lock<std::mutex> lock(mutex);
        // Counted and announced before the wait, so WaitEntered can return while this thread is
        // still held.
        entered++;
        changed.notify_all();
        // The gate is not closed again once open, so later arrivals pass straight through.
        changed.wait(lock, [this] { return open; });
    }
    void Open() {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        changed.notify_all();
    }
    bool WaitEntered(int n) {
        std::unique_lock<std::mutex> lock(mutex);
        // The time limit turns a worker that never arrives into a failed check instead of a hang.
        return changed.wait_for(lock, std::chrono::seconds(30), [&] { return entered >= n; });
    }
};

}  // namespace

TEST(RequestWorkers, RequestsOfOneDeviceRunOneAfterAnother) {
    // The count covers the whole process, so the test compares with what it was at the start.
    const int live = RequestWorkers::Live();
    Gate gate;
    std::atomic<int> done{0};
    {
        RequestWorkers workers;
        auto first = std::make_shared<RequestJob>();
        auto second = std::make_shared<RequestJob>();
        first->on_done = [&] { done++; };
        second->on_done = [&] { done++; };
        workers.Start(first, [&](RequestJob &) {
            gate.Enter();
            return true;
        });
        // The first job must be inside its run, and so hold the device's lock, before the second
        // starts; otherwise the second might take the lock first.
        ASSERT_TRUE(gate.WaitEntered(1));
        workers.Start(second, [&](RequestJob &) {
            gate.Enter();
            return false;
        });
        // Start reaps ended workers, but the first is still held at the gate, so both are counted.
        EXPECT_EQ(2u, workers.Count());
        EXPECT_EQ(live + 2, RequestWorkers::Live());
        // The second waits for the first: it has not entered.
        EXPECT_EQ(1, gate.entered);
        // One opening releases both: the first leaves, then the second takes the lock and finds
        // the gate open.
        gate.Open();
        workers.JoinAll();
        EXPECT_EQ(2, gate.entered);
        EXPECT_TRUE(first->ok && first->ran);
        EXPECT_FALSE(second->ok);
        EXPECT_EQ(2, done.load());
    }
    // Each worker lowers the count before its thread ends, so after the joins it is back at the
    // start value.
    EXPECT_EQ(live, RequestWorkers::Live());
}

TEST(RequestWorkers, ACancelledJobIsNotSentAndDestructionWaits) {
    Gate gate;
    auto waiting = std::make_shared<RequestJob>();
    auto cancelled = std::make_shared<RequestJob>();
    std::atomic<bool> second_ran{false};
    {
        RequestWorkers workers;
        // A request that ends only when it is cancelled.
        workers.Start(waiting, [&](RequestJob &job) {
            // The worker opens the gate itself, so Enter only records its arrival and does not
            // block.
            gate.Open();
            gate.Enter();
            while (!job.cancel) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return false;
        });
        // Without this wait the destructor's cancel could come before the job was sent, and ran
        // would stay false.
        ASSERT_TRUE(gate.WaitEntered(1));
        workers.Start(cancelled, [&](RequestJob &) {
            second_ran = true;
            return true;
        });
        // The second worker is still queued behind the first, which ends only on a cancel, so this
        // flag is set before the worker checks it.
        cancelled->cancel = true;
    }
    // Destruction cancelled the first and waited for both.
    EXPECT_TRUE(waiting->ran);
    EXPECT_FALSE(waiting->ok);
    EXPECT_FALSE(cancelled->ran);
    EXPECT_FALSE(second_ran);
}

TEST(RequestWorkers, InputAtSendingReplacesTheInputBeforeTheRequest) {
    RequestWorkers workers;
    auto job = std::make_shared<RequestJob>();
    job->input = {1, 2, 3, 4};
    // Points at the old four bytes; the worker must redirect it once input_at_send has replaced
    // them.
    job->request.request = job->input.data();
    job->request.request_size = 4;
    job->input_at_send = [&](std::vector<uint8_t> &input) { input = {9, 8}; };
    std::vector<uint8_t> sent;
    std::mutex mutex;
    std::condition_variable done_cv;
    bool done = false;
    job->on_done = [&] {
        // Setting done under the mutex keeps the waiting thread from missing the notification
        // between its check and its sleep.
        std::lock_guard<std::mutex> guard(mutex);
        done = true;
        done_cv.notify_all();
    };
    workers.Start(job, [&](RequestJob &j) {
        // Reads through the request rather than the input, so the test shows that both pointer and
        // size were renewed.
        const auto *bytes = static_cast<const uint8_t *>(j.request.request);
        sent.assign(bytes, bytes + j.request.request_size);
        return true;
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        done_cv.wait(lock, [&] { return done; });
    }
    // The workers object is declared before the locals its thread captures and so is destroyed
    // after them; joining here ends the thread while they still exist.
    workers.JoinAll();
    EXPECT_EQ((std::vector<uint8_t>{9, 8}), sent);
}
