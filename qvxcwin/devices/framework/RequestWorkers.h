// The threads that run a device's requests. A request runs on a worker of
// its own while a window waits for it; the worker holds no pointer to that
// window, so a window that stops waiting (its user cancelled and closed it)
// leaves a worker that finishes and whose result is dropped. The device
// owns its workers: destroying it cancels them and waits for them, before
// its readout context goes away.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "qvxcwin/client/qvxc.h"

// One request, shared by its worker and the window that waits for it.
struct RequestJob {
    // Longest progress record a report carries (1005: a percent and a text
    // of up to 1024 bytes).
    static constexpr uint32_t k_progress_data_max = 1025;

    // Set before the start, read by the worker: the request with its input
    // as raw bytes of the job's own and the answer borrowed from the
    // readout context (the worker copies it into answer).
    DeviceRequest request{};
    std::vector<uint8_t> input;
    uint32_t start_delay_ms = 0;
    // Run on the worker after the delay, just before the request: may
    // replace the input.
    std::function<void(std::vector<uint8_t> &input)> input_at_send;

    // Set by the waiting window (any thread may read it).
    std::atomic<bool> cancel{false};

    // Written by the worker before on_done.
    bool ok = false;
    bool ran = false;  // false: cancelled before it was sent
    std::vector<uint8_t> answer;
    int error_code = 0;
    int error_cause = 0;
    std::string error_text;

    // Called on the worker thread: each progress report (value and a copy
    // of at most k_progress_data_max bytes of its data), and once at the
    // end. Both must only post to the GUI thread.
    std::function<void(int32_t value, std::vector<uint8_t> data)> on_progress;
    std::function<void()> on_done;

    // The GUI side's waiting window, or null once nobody waits; touched on
    // the GUI thread only.
    void *waiter = nullptr;

    // The request's progress callback: reports, then answers 995 once
    // cancel was asked for.
    static int Progress(void *job, int32_t value, uint32_t length, const void *data);
};

class RequestWorkers {
public:
    // What a worker runs: the request itself; true when it succeeded.
    using Run = std::function<bool(RequestJob &job)>;

    RequestWorkers() = default;
    RequestWorkers(const RequestWorkers &) = delete;
    RequestWorkers &operator=(const RequestWorkers &) = delete;
    // Cancels every worker and waits for it.
    ~RequestWorkers();

    // Starts the job on a new worker. Workers of one device run their
    // requests one after another: a new request waits for an earlier one
    // that nobody waits for any more.
    void Start(const std::shared_ptr<RequestJob> &job, Run run);
    // Joins the workers that have ended.
    void Reap();
    void CancelAll();
    void JoinAll();
    size_t Count() const { return m_workers.size(); }

    // True when the request runs under a job whose cancel was asked for.
    static bool CancelRequested(const DeviceRequest *request);
    // Workers running in the process (tests: none is left behind).
    static int Live();

private:
    struct Worker {
        std::shared_ptr<RequestJob> job;
        std::shared_ptr<std::atomic<bool>> ended;
        std::thread thread;
    };
    std::shared_ptr<std::mutex> m_serial = std::make_shared<std::mutex>();
    std::list<Worker> m_workers;
};
