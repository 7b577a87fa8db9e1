/*
 * Checks time arithmetic, a single device's state record, and a device group with its queue,
 * channel and poll thread, using drivers and a channel made for tests. The group fixture registers
 * the test channel, swaps in the test driver table and creates a group on a "test:" path; a device
 * is offered to the drivers before it is attached. Some tests then call the device directly with
 * no poll thread running, others start the group and wait for polls. Faults go in and counters
 * come out through the shared test_control() record, which is reset before each group is set up.
 */
#include "server/qvxs_group.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "common/err.h"
#include "server/drivers/qvxs_driver.h"
#include "server/tests/test_controls.h"
#include "server/tests/test_driver.h"
#include "server/tests/test_util.h"

namespace {

// The microsecond argument may exceed one second, so the carry has to be a division and not a
// single subtraction: 7.000000 plus 3500000 microseconds gives 10.500000, a carry of three. The
// result keeps its microseconds below 1000000, so exactly one full second, as in 0.500000 +
// 0.500000, leaves 0 there.
TEST(PollTime, MicrosecondsCarryIntoSeconds) {
    struct row_t {
        qvxs_time_t t;
        uint32_t sec, usec;
        qvxs_time_t expected;
    };
    const row_t rows[] = {
        {{10, 500000}, 0, 999999, {11, 499999}},
        {{10, 500000}, 0, 500000, {11, 0}},
        {{10, 0}, 0, 1000000, {11, 0}},
        {{10, 999999}, 2, 999999, {13, 999998}},
        {{10, 1}, 1, 0, {11, 1}},
        {{7, 0}, 0, 3500000, {10, 500000}},
    };
    for (const row_t &row : rows) {
        qvxs_time_t got = qvxs_time_add(row.t, row.sec, row.usec);
        EXPECT_EQ(row.expected.sec, got.sec) << row.t.sec << "." << row.t.usec << "+" << row.usec;
        EXPECT_EQ(row.expected.usec, got.usec) << row.t.sec << "." << row.t.usec << "+" << row.usec;
    }
    EXPECT_LT(qvxs_time_compare({1, 5}, {1, 6}), 0);
    // Seconds decide first: {2, 0} is later than {1, 999999} although its microseconds are
    // smaller.
    EXPECT_GT(qvxs_time_compare({2, 0}, {1, 999999}), 0);
    EXPECT_EQ(0, qvxs_time_compare({3, 3}, {3, 3}));
}

// The device here has no driver and no group, so its state changes only through the calls a test
// makes.
class DeviceStateTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(0, qvxs_device_init(&device)); }
    void TearDown() override { qvxs_device_free(&device); }
    qvxs_device_t device;
};

TEST_F(DeviceStateTest, NewDevice) {
    EXPECT_EQ(QVXS_STATE_REASSIGNING, qvxs_device_get_state(&device));
    EXPECT_EQ(1, device.flag1);
    EXPECT_EQ(1, device.flag2);
    EXPECT_EQ(18u, device.model);
    // 18 is the counter's resting value, not a sum of failures: ManyFailuresReopenTheChannel waits
    // for the same 18 once the device has recovered.
    EXPECT_EQ(18, qvxs_device_get_failures(&device));
    EXPECT_EQ(nullptr, device.context);
}

// The return value tells whether the code has an entry of its own, not whether the state changed.
// Code 13 is listed and gives 10 with true; code 1117 is not listed and falls back to the same 10
// with false. During a detection the answer is true even for the unlisted codes.
TEST_F(DeviceStateTest, ResultMapping) {
    struct row_t {
        int code;
        int32_t state;
        bool mapped;
    };
    const row_t rows[] = {
        {13, 10, true},          {31, 12, true},          {995, 16, true},
        {1460, 9, true},         {0x20000000, 23, true},  {0x20000006, 24, true},
        {0x20000007, 17, true},  {0x20000008, 18, true},  {0x2000000a, 19, true},
        {0x2000000b, 3, true},   {0x2000000c, 22, true},  {2, 10, false},
        {5, 10, false},          {1117, 10, false},       {0x20000009, 10, false},
    };
    for (const row_t &row : rows) {
        // Going back to OK for each row keeps a state left by the row before from passing the
        // check, since several neighbouring rows share state 10.
        qvxs_device_set_state(&device, QVXS_STATE_OK);
        EXPECT_EQ(row.mapped, qvxs_device_set_error_state(&device, row.code)) << row.code;
        EXPECT_EQ(row.state, qvxs_device_get_state(&device)) << row.code;
        // A running detection keeps its state whatever the failure.
        qvxs_device_set_state(&device, QVXS_STATE_DETECTING);
        EXPECT_TRUE(qvxs_device_set_error_state(&device, row.code)) << row.code;
        EXPECT_EQ(QVXS_STATE_DETECTING, qvxs_device_get_state(&device)) << row.code;
    }
}

// Opening has a mapping separate from the one for failed requests: 5 gives 5 here but 10 there,
// and 31 gives 7 here but 12 there. Result 0 leads to state 8 and not to zero, because an opened
// port alone does not prove that the device answers.
TEST_F(DeviceStateTest, OpenMapping) {
    const int32_t rows[][2] = {{0, 8}, {2, 4}, {5, 5}, {67, 2}, {31, 7}, {1460, 7}};
    for (const auto &row : rows) {
        EXPECT_EQ(0, qvxs_device_set_open_state(&device, row[0]));
        EXPECT_EQ(row[1], qvxs_device_get_state(&device)) << row[0];
    }
}

// A group on a "test:" path with devices offered to the test drivers.
class GroupTest : public ::testing::Test {
protected:
    // The channel type must be registered before the group is created, because the prefix of
    // "test:line" selects it; an unknown prefix makes the creation fail, as in BadPathIsRefused.
    // The driver table must be in place before the first add().
    void SetUp() override {
        test_control_reset();
        test_comm_register();
        qvxs_device_types_replace(test_device_types);
        controls_.Set([](qvxs_test_controls_t &c) { c.group = {20, 5, 5, 20, 5}; });
        ASSERT_EQ(0, qvxs_group_create(&group, "test:line"));
    }
    // Stopping comes first so that no poll thread uses the group while it is destroyed. The driver
    // table is put back only afterwards, as attached devices point at drivers from the test table.
    // Stop is also reached when the group was never started or was already stopped by the test.
    void TearDown() override {
        qvxs_group_stop(&group);
        qvxs_group_destroy(&group);
        qvxs_device_types_replace(nullptr);
        comm_registry_free();
    }
    // Numbers the device from the length of the group's list, so the first one gets 1. A device no
    // driver claims is attached all the same, with a null driver; the offer itself still returns
    // 0, and only the claimed flag tells the two cases apart.
    qvxs_device_t *add(const char *type, bool *claimed = nullptr) {
        qvxs_device_t *device = nullptr;
        EXPECT_EQ(0, qvxs_device_create(list_count(&group.devices) + 1, "dev", type, &device));
        qvxs_device_create_args_t args = {type,           nullptr, nullptr, &group.queue,
                                          &group.channel, group.path, nullptr};
        bool taken = false;
        EXPECT_EQ(0, qvxs_driver_offer(device, &args, &taken));
        if (claimed != nullptr) *claimed = taken;
        EXPECT_EQ(0, qvxs_group_attach(&group, device));
        return device;
    }
    // Sends the tag as a four-byte body and expects four bytes back. On failure the caller's
    // answer is left untouched, so its initial value remains. Both buffers are released on either
    // outcome.
    int request(qvxs_device_t *device, uint32_t code, uint32_t tag, uint32_t *answer,
                qvxs_progress_fn progress = nullptr, void *context = nullptr) {
        // Only the input gets storage here; the output starts zeroed and is filled during the
        // call.
        bbuf_t in, out;
        bbuf_zero(&in);
        bbuf_zero(&out);
        bbuf_alloc(&in, 4);
        bbuf_write_u32(&in, tag);
        qvxs_device_request_args_t args = {code,    &in,     &out,         progress, context,
                                           nullptr, &group.queue, QVXS_RIGHTS_ALL};
        int rc = qvxs_device_call(device, QVXS_FN_REQUEST, &args);
        if (rc == 0 && answer != nullptr) {
            bbuf_rewind(&out);
            EXPECT_EQ(4u, out.length);
            bbuf_read_u32(&out, answer);
        }
        bbuf_free(&in);
        bbuf_free(&out);
        return rc;
    }
    TestControls controls_;
    qvxs_group_t group;
};

TEST_F(GroupTest, DriversClaimTheirOwnTypeInTableOrder) {
    bool claimed = false;
    qvxs_device_t *second = add("TEST2", &claimed);
    EXPECT_TRUE(claimed);
    EXPECT_EQ(&test_model_driver2, second->driver);
    qvxs_device_t *first = add("TEST", &claimed);
    EXPECT_TRUE(claimed);
    EXPECT_EQ(&test_model_driver, first->driver);
    qvxs_device_t *unknown = add("TQ999", &claimed);
    EXPECT_FALSE(claimed);
    EXPECT_EQ(nullptr, unknown->driver);
    EXPECT_EQ(nullptr, unknown->context);
    // Two devices were claimed, and TQ999 added no creation.
    EXPECT_EQ(2, test_control().creates.load());
    // The first driver opened the channel at CREATE: the device waits for
    // its first poll.
    EXPECT_EQ(QVXS_STATE_ESTABLISHING, qvxs_device_get_state(second));
}

// Two levels of refusal give the same error: a function code unknown to the interface, and further
// down a valid function carrying a request code the driver does not know (99).
TEST_F(GroupTest, FunctionCodesOutsideTheInterfaceAreRefused) {
    qvxs_device_t *device = add("TEST");
    for (uint32_t code : {0u, 8u, 17u, 20u, 0xFFFFFFFFu})
        EXPECT_EQ(ERR_INVALID_PARAMETER, qvxs_device_call(device, code, nullptr)) << code;
    EXPECT_EQ(0, qvxs_device_call(device, QVXS_FN_VARIABLES, nullptr));
    uint32_t answer = 0;
    EXPECT_EQ(ERR_INVALID_PARAMETER, request(device, 99, 0, &answer));
}

// The arguments name the section "d1", which has no keys in this tree, so 2500 can only have come
// from the general "device" section. The tree is freed while the device lives on, so the driver
// has to take its values while it is being offered the device.
TEST_F(GroupTest, TuningKeysComeFromTheDeviceSection) {
    cfg_tree_t settings;
    cfg_zero(&settings);
    ASSERT_EQ(0, cfg_init(&settings));
    ASSERT_EQ(0, cfg_set(&settings, "device", "timeout", "2500"));
    qvxs_device_t *device = nullptr;
    ASSERT_EQ(0, qvxs_device_create(1, "dev", "TEST", &device));
    qvxs_device_create_args_t args = {"TEST", &settings, "d1", &group.queue, &group.channel,
                                      group.path, nullptr};
    bool claimed = false;
    ASSERT_EQ(0, qvxs_driver_offer(device, &args, &claimed));
    ASSERT_EQ(0, qvxs_group_attach(&group, device));
    EXPECT_EQ(2500, test_control().tuning_timeout.load());
    cfg_free(&settings);
}

// Returning 0 lets the request go on; a nonzero result would end it, as cancel_on_active shows.
int hold_progress(void *, int32_t, uint32_t, const void *) { return 0; }

// Polling is not started: seven requests to one device, one runs, five
// wait, the seventh is refused, and the waiting ones run in arrival order.
TEST_F(GroupTest, SevenParallelRequestsOnOnePath) {
    qvxs_device_t *device = add("TEST");
    test_control_t &c = test_control();
    std::vector<int> results(7, -1);
    std::vector<uint32_t> answers(7, 0);
    std::vector<std::thread> threads;
    // Each thread writes only its own elements, and both vectors have their full size before the
    // first thread starts, so they need no lock.
    auto run = [&](int i) {
        results[i] = request(device, TEST_REQ_HOLD, uint32_t(i), &answers[i], hold_progress);
    };
    // The first request must be held inside the driver before the others start. Otherwise it could
    // still count as waiting, and the queue lengths checked below would be off by one.
    threads.emplace_back(run, 0);
    {
        std::unique_lock<std::mutex> l(c.m);
        c.cv.wait(l, [&] { return c.held == 1; });
    }
    // The gate stays open once set, so the waiting requests pass through it in turn without
    // another signal. The flag changes under the mutex so that a thread about to wait cannot miss
    // the notification.
    auto open_gate = [&] {
        std::lock_guard<std::mutex> l(c.m);
        c.gate_open = true;
        c.cv.notify_all();
    };
    // Bounded waits: a wrong limit fails here instead of hanging the test.
    bool five_wait = true;
    // The next thread starts only when the queue already counts the previous one, which makes the
    // arrival order equal to the index i.
    for (int i = 1; i <= 5 && five_wait; ++i) {
        threads.emplace_back(run, i);
        five_wait = eventually([&] { return qvxs_comm_queue_waiting(&group.queue) == uint32_t(i); }, 10);
        EXPECT_TRUE(five_wait) << "caller " << i << " does not wait";
    }
    if (five_wait) {
        uint32_t answer = 0;
        int seventh = -1;
        // If the seventh request waits after all, open_gate is the way to release it, so the test
        // reports a failure and can still finish.
        EXPECT_TRUE(returns_unblocked([&] { seventh = request(device, TEST_REQ_HOLD, 6, &answer); }, open_gate))
            << "the seventh request waits";
        EXPECT_EQ(ERR_BUSY, seventh);
    }
    // Needed after a failed step too: with the gate closed the held request would not return and
    // the joins below would block.
    open_gate();
    for (auto &t : threads) t.join();
    // Six entries are the one running and the five waiting; the refused request left no trace.
    // This has to stop the test on failure, as the loop reads six elements.
    ASSERT_EQ(6, c.order_count);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(i, c.order[i]);
        EXPECT_EQ(0, results[i]) << i;
        EXPECT_EQ(uint32_t(i), answers[i]) << i;
    }
}

// Aborts at note 1001, the first of the two that RawCallAndStatusCopy records for a completed
// call. The counter behind context shows whether further notes follow the abort.
int cancel_on_active(void *context, int32_t value, uint32_t, const void *) {
    ++*static_cast<int *>(context);
    return value == 1001 ? ERR_OPERATION_ABORTED : 0;
}

int count_notes(void *context, int32_t value, uint32_t, const void *) {
    static_cast<std::vector<int32_t> *>(context)->push_back(value);
    return 0;
}

TEST_F(GroupTest, RawCallAndStatusCopy) {
    qvxs_device_t *device = add("TEST");
    // Before the first poll the status is empty.
    bbuf_t data;
    bbuf_zero(&data);
    ASSERT_EQ(0, qvxs_device_call(device, QVXS_FN_GET_DATA, &data));
    EXPECT_EQ(0u, data.length);
    bbuf_free(&data);

    std::vector<int32_t> notes;
    qvxs_comm_waiter_t waiter;
    ASSERT_EQ(0, qvxs_comm_waiter_init(&waiter));
    uint32_t output = 0;
    qvxs_device_call_args_t args = {&group.queue, &waiter, count_notes, &notes,
                                    TEST_REQ_STATUS, nullptr, &output};
    // The waiter is the caller's own and is used again for the second call, so it is freed only
    // after both.
    EXPECT_EQ(0, qvxs_device_call(device, QVXS_FN_CALL, &args));
    EXPECT_EQ(1u, output);
    EXPECT_EQ((std::vector<int32_t>{1001, 1002}), notes);
    args.command = 77;  // not in the protocol's table
    EXPECT_EQ(ERR_INVALID_PARAMETER, qvxs_device_call(device, QVXS_FN_CALL, &args));
    qvxs_comm_waiter_free(&waiter);

    qvxs_device_detect_args_t detect = {0, 1};
    EXPECT_EQ(0, qvxs_device_call(device, QVXS_FN_DETECT, &detect));
    EXPECT_EQ(1, detect.answered);
}

// The callback's nonzero return becomes the result of the request. One note means that 1002 did
// not follow. The exchange count has to be read before the second request.
TEST_F(GroupTest, CancelOnActiveCausesNoTraffic) {
    qvxs_device_t *device = add("TEST");
    int notes = 0;
    uint32_t answer = 0;
    EXPECT_EQ(ERR_OPERATION_ABORTED,
              request(device, TEST_REQ_STATUS, 0, &answer, cancel_on_active, &notes));
    EXPECT_EQ(1, notes);
    EXPECT_EQ(0, test_control().exchanges.load());
    // The line is free again.
    EXPECT_EQ(0, request(device, TEST_REQ_STATUS, 0, &answer));
    EXPECT_EQ(1u, answer);
}

TEST_F(GroupTest, PollingReachesStateZeroAndPublishesTheStatus) {
    qvxs_device_t *device = add("TEST");
    // Counted before the start, so that the same number after the stop proves the poll thread has
    // ended.
    int threads = thread_count();
    ASSERT_EQ(0, qvxs_group_start(&group));
    // A poll may be counted before its state and data are stored. Polls run one after another on
    // the group's thread, so at the third the earlier ones are complete.
    ASSERT_TRUE(eventually([&] { return test_control().polls.load() >= 3; }));
    EXPECT_EQ(QVXS_STATE_OK, qvxs_device_get_state(device));
    bbuf_t data;
    bbuf_zero(&data);
    ASSERT_EQ(0, qvxs_device_call(device, QVXS_FN_GET_DATA, &data));
    EXPECT_EQ(4u, data.length);
    bbuf_free(&data);
    EXPECT_EQ(0, qvxs_group_stop(&group));
    EXPECT_FALSE(thread_is_valid(&group.poll_thread));
    EXPECT_EQ(threads, thread_count());
    EXPECT_GE(test_control().rts_off.load(), 1);
    EXPECT_FALSE(group.channel.connected);
}

TEST_F(GroupTest, PollFailuresGiveTheirStatesAndRecover) {
    struct row_t {
        int fault;
        int32_t state;
    };
    const row_t rows[] = {
        {1460, 9},        {13, 10},         {31, 12},         {995, 16},
        {2, 10},          {5, 10},          {1117, 10},       {0x20000000, 23},
        {0x20000006, 24}, {0x20000007, 17}, {0x20000008, 18}, {0x2000000a, 19},
        {0x2000000b, 3},  {0x2000000c, 22},
    };
    qvxs_device_t *device = add("TEST");
    test_control_t &c = test_control();
    ASSERT_EQ(0, qvxs_group_start(&group));
    ASSERT_TRUE(eventually([&] { return qvxs_device_get_state(device) == QVXS_STATE_OK; }));
    // The recovery at the end of each round is also what makes the next round meaningful: codes 2,
    // 5 and 1117 follow each other and all give 10, so without a return to OK the second could
    // pass on the state left by the first.
    for (const row_t &row : rows) {
        SCOPED_TRACE(row.fault);
        c.poll_fault = row.fault;
        int polls = c.polls.load();
        EXPECT_TRUE(eventually([&] {
            // The poll running when the fault is set may still succeed, so one more poll is not
            // enough. With 7 polls counted, the wait lasts until 9, and the ninth began with the
            // fault in place.
            return c.polls.load() > polls + 1 && qvxs_device_get_state(device) == row.state;
        }));
        c.poll_fault = 0;
        EXPECT_TRUE(eventually([&] { return qvxs_device_get_state(device) == QVXS_STATE_OK; }));
    }
}

TEST_F(GroupTest, InputOutputFailureReopensTheChannel) {
    qvxs_device_t *device = add("TEST");
    test_control_t &c = test_control();
    ASSERT_EQ(0, qvxs_group_start(&group));
    ASSERT_TRUE(eventually([&] { return qvxs_device_get_state(device) == QVXS_STATE_OK; }));
    // Both counts are taken before the fault is set, so only closes and opens that come after it
    // satisfy the wait.
    int closes = c.closes.load(), opens = c.opens.load();
    c.poll_fault = ERR_IO_DEVICE;
    EXPECT_TRUE(eventually([&] { return c.closes.load() > closes && c.opens.load() > opens; }));
    c.poll_fault = 0;
    EXPECT_TRUE(eventually([&] { return qvxs_device_get_state(device) == QVXS_STATE_OK; }));
}

TEST_F(GroupTest, ManyFailuresReopenTheChannel) {
    qvxs_device_t *device = add("TEST");
    test_control_t &c = test_control();
    ASSERT_EQ(0, qvxs_group_start(&group));
    ASSERT_TRUE(eventually([&] { return qvxs_device_get_state(device) == QVXS_STATE_OK; }));
    int closes = c.closes.load();
    c.poll_fault = ERR_TIMEOUT;  // the test driver counts each failure
    EXPECT_TRUE(eventually([&] { return c.closes.load() > closes; }));
    c.poll_fault = 0;
    EXPECT_TRUE(eventually([&] { return qvxs_device_get_state(device) == QVXS_STATE_OK; }));
    // The counter has a wait of its own, because the state may already be OK before the count is
    // back at its starting value.
    EXPECT_TRUE(eventually([&] { return qvxs_device_get_failures(device) == 18; }));
}

// Each row needs a fresh group, because the driver opens the channel while it is offered the
// device and open_result must be set by then. A failed open does not fail the offer: the device is
// kept and the poll thread retries.
TEST_F(GroupTest, OpenFailuresGiveTheirStatesAndRecover) {
    struct row_t {
        int result;
        int32_t state;
    };
    // Code 1460 gives 15 on this route, while qvxs_device_set_open_state maps it to 7.
    const row_t rows[] = {{2, 4}, {5, 5}, {67, 2}, {1460, 15}, {1237, 6}, {31, 7}};
    for (const row_t &row : rows) {
        SCOPED_TRACE(row.result);
        test_control_t &c = test_control();
        c.open_result = row.result;
        qvxs_group_t g;
        ASSERT_EQ(0, qvxs_group_create(&g, "test:other"));
        qvxs_device_t *device = nullptr;
        ASSERT_EQ(0, qvxs_device_create(1, "dev", "TEST", &device));
        qvxs_device_create_args_t args = {"TEST",     nullptr, nullptr, &g.queue,
                                          &g.channel, g.path,  nullptr};
        ASSERT_EQ(0, qvxs_driver_offer(device, &args, nullptr));
        ASSERT_EQ(0, qvxs_group_attach(&g, device));
        ASSERT_EQ(0, qvxs_group_start(&g));
        int opens = c.opens.load();
        // Two further opens show that the retries go on, and that at least one attempt made by the
        // running group is complete when the state is read.
        EXPECT_TRUE(eventually([&] { return c.opens.load() > opens + 1; }));
        EXPECT_EQ(row.state, qvxs_device_get_state(device));
        EXPECT_EQ(row.state, qvxs_group_get_open_state(&g));
        c.open_result = 0;
        EXPECT_TRUE(eventually([&] { return qvxs_device_get_state(device) == QVXS_STATE_OK; }));
        EXPECT_EQ(0, qvxs_group_get_open_state(&g));
        qvxs_group_stop(&g);
        qvxs_group_destroy(&g);
    }
}

TEST_F(GroupTest, OutOfRangeDeviceIsNotPolledInABusyLoop) {
    // Only the last value differs from the fixture's, 60000 in place of 5. It puts the next try
    // about a minute ahead and must be set before the group starts.
    controls_.Set([](qvxs_test_controls_t &c) { c.group = {20, 5, 5, 20, 60000}; });
    qvxs_device_t *device = add("TEST");
    test_control_t &c = test_control();
    c.ok_state = QVXS_STATE_OUT_OF_RANGE;
    ASSERT_EQ(0, qvxs_group_start(&group));
    ASSERT_TRUE(eventually([&] { return c.polls.load() >= 1; }));
    ASSERT_TRUE(eventually([&] { return qvxs_device_get_state(device) == 21; }));
    qvxs_time_t now = qvxs_time_now();
    // The poll thread writes next_poll, so it is read under the device's lock.
    qvxs_device_lock(device);
    qvxs_time_t next = device->next_poll;
    qvxs_device_unlock(device);
    // The next try lies about a minute ahead, not one microsecond.
    EXPECT_GT(qvxs_time_compare(next, qvxs_time_add(now, 30, 0)), 0);
    EXPECT_EQ(1, c.polls.load());
}

TEST_F(GroupTest, EmptyGroupEndsItsThread) {
    ASSERT_EQ(0, qvxs_group_start(&group));
    uint8_t ended = 0;
    ASSERT_EQ(0, thread_wait(&group.poll_thread, 20000, &ended));
    // A wait that runs out of time is told apart by this flag, not by the return value alone.
    EXPECT_TRUE(ended);
}

TEST_F(GroupTest, BadPathIsRefused) {
    qvxs_group_t g;
    EXPECT_EQ(0x30000006, qvxs_group_create(&g, "nowhere:x"));
    int code = 0, inner = 0;
    const char *text = nullptr;
    err_get(&code, &inner, nullptr, &text);
    // The outer code names the failed step, and the inner one keeps the cause, 67, which the open
    // tables turn into state 2.
    EXPECT_EQ(67, inner);
    EXPECT_NE(nullptr, strstr(text, "cannot create communication device: nowhere:x"));
}

}  // namespace
