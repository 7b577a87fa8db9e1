/*
 * Runs each request job on a thread of its own, while a mutex shared by one device's workers lets
 * one request through at a time. Start hooks the job's progress callback and launches the worker,
 * which waits out the delay, lets the input be replaced, runs the request and records its error
 * before on_done. A cancel only sets a flag, which the delay loop, the check before sending and
 * the progress callback read.
 */
#include "qvxcwin/devices/framework/RequestWorkers.h"

#include <algorithm>
#include <chrono>

namespace {

std::atomic<int> g_live{0};

// The start delay, cut short by a cancel.
void delay(const RequestJob &job) {
    using namespace std::chrono;
    const auto end = steady_clock::now() + milliseconds(job.start_delay_ms);
    while (!job.cancel && steady_clock::now() < end) std::this_thread::sleep_for(milliseconds(10));
}

}  // namespace

int RequestJob::Progress(void *context, int32_t value, uint32_t length, const void *data) {
    auto *job = static_cast<RequestJob *>(context);
    if (job->on_progress) {
        std::vector<uint8_t> copy;
        if (data != nullptr) {
            const auto *bytes = static_cast<const uint8_t *>(data);
            // A record of 2000 bytes is cut to 1025.
            copy.assign(bytes, bytes + std::min(length, k_progress_data_max));
        }
        job->on_progress(value, std::move(copy));
    }
    return job->cancel ? 995 : 0;
}

RequestWorkers::~RequestWorkers() {
    // Cancelling first shortens the joins; a request that does not look at the flag is still
    // waited for to its end.
    CancelAll();
    JoinAll();
}

void RequestWorkers::Start(const std::shared_ptr<RequestJob> &job, Run run) {
    Reap();
    job->request.progress = &RequestJob::Progress;
    job->request.progress_context = job.get();
    auto ended = std::make_shared<std::atomic<bool>>(false);
    g_live++;
    // The thread shares ownership of the job, which keeps progress_context valid when the window
    // lets go of it.
    std::thread thread([job, ended, run = std::move(run), serial = m_serial] {
        {
            // The delay runs under this lock, so a queued job's delay begins only when its turn
            // comes.
            std::lock_guard<std::mutex> one_at_a_time(*serial);
            delay(*job);
            if (!job->cancel) {
                if (job->input_at_send) {
                    job->input_at_send(job->input);
                    job->request.request_size = static_cast<uint32_t>(job->input.size());
                    // Replacing the input may move its bytes, so size and pointer are taken again.
                    job->request.request = job->input.empty() ? nullptr : job->input.data();
                }
                job->ran = true;
                job->ok = run(*job);
                int code = 0, cause = 0;
                const char *text = nullptr;
                qvxc_get_error(&code, &cause, &text);
                job->error_code = code;
                job->error_cause = cause;
                job->error_text = text != nullptr ? text : "";
            }
        }
        // Also called for a job cancelled before sending, with ran still false.
        if (job->on_done) job->on_done();
        *ended = true;
        g_live--;
    });
    m_workers.push_back({job, ended, std::move(thread)});
}

void RequestWorkers::Reap() {
    for (auto it = m_workers.begin(); it != m_workers.end();) {
        if (*it->ended) {
            it->thread.join();
            it = m_workers.erase(it);
        } else {
            ++it;
        }
    }
}

void RequestWorkers::CancelAll() {
    for (Worker &w : m_workers) w.job->cancel = true;
}

void RequestWorkers::JoinAll() {
    for (Worker &w : m_workers) w.thread.join();
    m_workers.clear();
}

bool RequestWorkers::CancelRequested(const DeviceRequest *request) {
    // Only the matching callback proves that the context is a RequestJob, which the cast below
    // relies on.
    if (request == nullptr || request->progress != &RequestJob::Progress || request->progress_context == nullptr)
        return false;
    return static_cast<const RequestJob *>(request->progress_context)->cancel;
}

int RequestWorkers::Live() { return g_live; }
