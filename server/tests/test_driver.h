// A model driver and a channel driver for tests: the model "TEST" answers
// polls and requests from values a test sets, and the "test:" channel opens
// with the result a test sets. Faults are injected through test_control().
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "server/drivers/qvxs_driver.h"

enum : uint32_t {
    TEST_REQ_STATUS = 1,  // answer: u32 number of protocol exchanges so far
    TEST_REQ_HOLD = 2,    // waits until the test opens the gate; answer: u32 caller tag
};

struct test_control_t {
    std::atomic<int> open_result{0};     // what opening a "test:" channel answers
    std::atomic<int> opens{0};
    std::atomic<int> closes{0};
    std::atomic<int> rts_off{0};
    std::atomic<int> poll_fault{0};      // what the status exchange answers
    std::atomic<int> ok_state{0};        // state after a good poll
    std::atomic<uint32_t> interval_sec{0};
    std::atomic<uint32_t> interval_usec{20000};
    std::atomic<int> exchanges{0};       // protocol exchanges run
    std::atomic<int> polls{0};
    std::atomic<int> creates{0};
    std::atomic<int> destroys{0};
    std::atomic<int32_t> tuning_timeout{0};
    // Gate of TEST_REQ_HOLD.
    std::mutex m;
    std::condition_variable cv;
    bool gate_open = false;
    int held = 0;
    int order[16] = {};
    int order_count = 0;
};

test_control_t &test_control();
// Back to the defaults (no fault, gate closed).
void test_control_reset();

// The model driver of type "TEST".
int test_model_driver(qvxs_device_t *device, uint32_t function, void *args);
// Another that claims "TEST2", to check the order of the table.
int test_model_driver2(qvxs_device_t *device, uint32_t function, void *args);
// A table with both drivers.
extern const qvxs_driver_entry test_device_types[];

extern const comm_driver_t test_comm_driver;
// The same under "usb:", for what the server does differently on USB paths.
extern const comm_driver_t test_usb_driver;
// Registry with the "test:" and "usb:" test drivers only.
void test_comm_register();
