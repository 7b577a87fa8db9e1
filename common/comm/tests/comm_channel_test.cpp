#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/comm/comm.h"
#include "common/comm/comm_serial.h"
#include "common/err.h"
#include "comm_log_helper.h"
#include "common/tests/test_wait.h"

namespace {

// A scripted driver: results come from the fixture, calls are counted.
struct Script {
    int init_rc = 0;
    int open_rc = 0;
    int read_rc = 0;
    int control_rc = 0;
    int lock_hook_rc = 0;
    int opens = 0;
    int closes = 0;
    int terms = 0;
    int lock_hooks = 0;
    int unlock_hooks = 0;
    std::string open_rest;
    // A read waits here until cancel (or, for children, close client).
    std::mutex mutex;
    std::condition_variable cond;
    bool blocking_read = false;
    bool cancelled = false;
    bool reading = false;  // a blocking read has reached the driver
    int controls = 0;
    bool control_in_read = false;  // a control reached the driver during a read
};
Script *g_script;

struct FakeContext {
    int id;
    bool client_closed;
};

int fake_init(void *, const char *) { return g_script->init_rc; }
int fake_term(void *) {
    ++g_script->terms;
    return 0;
}
int fake_lock_hook(void *) {
    ++g_script->lock_hooks;
    return g_script->lock_hook_rc;
}
int fake_unlock_hook(void *) {
    ++g_script->unlock_hooks;
    return 0;
}
int fake_open(void *, const char *rest) {
    ++g_script->opens;
    g_script->open_rest = rest;
    {
        std::lock_guard<std::mutex> lock(g_script->mutex);
        g_script->cancelled = false;
    }
    return g_script->open_rc;
}
int fake_close(void *) {
    ++g_script->closes;
    return 0;
}
int fake_read(void *, uint32_t *length, void *, int32_t) {
    if (g_script->blocking_read) {
        std::unique_lock<std::mutex> lock(g_script->mutex);
        g_script->reading = true;
        g_script->cond.notify_all();
        g_script->cond.wait(lock, [] { return g_script->cancelled; });
        *length = 0;
        return ERR_IO_DEVICE;
    }
    if (g_script->read_rc != 0) *length = 0;
    return g_script->read_rc;
}
int fake_write(void *, uint32_t *, const void *, int32_t) { return 0; }
int fake_flush(void *) { return 0; }
int fake_control(void *, uint32_t, uint32_t, void *) {
    std::lock_guard<std::mutex> lock(g_script->mutex);
    ++g_script->controls;
    if (g_script->reading && !g_script->cancelled) g_script->control_in_read = true;
    return g_script->control_rc;
}
void fake_cancel(void *) {
    std::lock_guard<std::mutex> lock(g_script->mutex);
    g_script->cancelled = true;
    g_script->cond.notify_all();
}

const comm_driver_t kUsbDriver = {
    "usb:",     sizeof(FakeContext), fake_init,  fake_term, fake_lock_hook, fake_unlock_hook,
    fake_open,  fake_close,          nullptr,    nullptr,   nullptr,        nullptr,
    nullptr,    fake_read,           fake_write, fake_flush, fake_control,  fake_cancel,
};
// No hooks, no control, no cancel.
const comm_driver_t kBareDriver = {
    "bare:",   0,         fake_init,  fake_term,  nullptr, nullptr,    fake_open, fake_close,
    nullptr,   nullptr,   nullptr,    nullptr,    nullptr, fake_read,  fake_write, fake_flush,
    nullptr,   nullptr,
};
// Registered after "usb:", so never chosen for "usb:lib..." paths.
const comm_driver_t kUsbLibDriver = {
    "usb:lib", 0,       fake_init, fake_term, nullptr,   nullptr,    fake_open, fake_close,
    nullptr,   nullptr, nullptr,   nullptr,   nullptr,   fake_read,  fake_write, fake_flush,
    nullptr,   nullptr,
};

class CommChannel : public ::testing::Test {
protected:
    void SetUp() override {
        g_script = &script_;
        comm_registry_init();
        ASSERT_EQ(0, comm_register_driver(&comm_serial_driver));
        ASSERT_EQ(0, comm_register_driver(&kUsbDriver));
        ASSERT_EQ(0, comm_register_driver(&kUsbLibDriver));
        ASSERT_EQ(0, comm_register_driver(&kBareDriver));
        comm_zero(&channel_);
    }
    void TearDown() override {
        comm_destroy(&channel_);
        comm_registry_free();
    }
    // A read of the open channel that blocks in the driver until cancelled,
    // on a thread of its own, once it has reached the driver; its result
    // goes to result.
    std::thread BlockedRead(std::atomic<int> &result) {
        script_.blocking_read = true;
        std::thread reader([this, &result] {
            char buf[8];
            uint32_t length = sizeof buf;
            result = comm_read(&channel_, &length, buf, -1);
        });
        std::unique_lock<std::mutex> lock(script_.mutex);
        script_.cond.wait(lock, [&] { return script_.reading; });
        return reader;
    }

    Script script_;
    comm_channel_t channel_;
};

void expect_empty(const comm_channel_t &c) {
    EXPECT_EQ(nullptr, c.path);
    EXPECT_EQ(nullptr, c.driver);
    EXPECT_EQ(nullptr, c.context);
    EXPECT_EQ(nullptr, c.clients);
    EXPECT_EQ(0, c.state_lock.initialised);
}

TEST_F(CommChannel, PrefixPicksTheFirstRegisteredDriver) {
    ASSERT_EQ(0, comm_create(&channel_, "usb:libusb/2047/0A46////1/0/1/129/0"));
    EXPECT_EQ(&kUsbDriver, channel_.driver);
    EXPECT_STREQ("usb:libusb/2047/0A46////1/0/1/129/0", channel_.path);
    EXPECT_NE(nullptr, channel_.context);
    comm_destroy(&channel_);
    EXPECT_EQ(1, script_.terms);
    expect_empty(channel_);

    ASSERT_EQ(0, comm_create(&channel_, "serial:ttyS0"));
    EXPECT_EQ(&comm_serial_driver, channel_.driver);
}

TEST_F(CommChannel, UnknownPrefixIs67AndLeavesTheRecordEmpty) {
    for (const char *path : {"tcp:2800", "Serial:/dev/ttyS0", "serial", "", "usb"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(ERR_BAD_NET_NAME, comm_create(&channel_, path));
        expect_empty(channel_);
    }
    comm_registry_free();
    EXPECT_EQ(ERR_BAD_NET_NAME, comm_create(&channel_, "usb:x"));
}

TEST_F(CommChannel, InitFailureDestroysTheChannel) {
    script_.init_rc = ERR_IO_DEVICE;
    EXPECT_EQ(ERR_IO_DEVICE, comm_create(&channel_, "usb:x"));
    expect_empty(channel_);
    EXPECT_EQ(0, script_.terms);  // nothing was prepared
}

TEST_F(CommChannel, DestroyOfAZeroedRecordSucceeds) {
    EXPECT_EQ(0, comm_destroy(&channel_));
    EXPECT_EQ(0, comm_destroy(&channel_));
}

TEST_F(CommChannel, OpenSharedAndExclusive) {
    ASSERT_EQ(0, comm_create(&channel_, "usb:a"));
    EXPECT_EQ(0, comm_open(&channel_, "usb:ftd2xx/X/0", true));
    EXPECT_EQ("ftd2xx/X/0", script_.open_rest);
    EXPECT_EQ(0, comm_open(&channel_, "usb:ftd2xx/X/0", true));
    EXPECT_EQ(ERR_ACCESS_DENIED, comm_open(&channel_, "usb:ftd2xx/X/0", false));
    EXPECT_EQ(1, script_.opens);
    EXPECT_EQ(0, comm_close(&channel_));
    EXPECT_EQ(0, comm_open(&channel_, "usb:a", false));
    EXPECT_EQ(ERR_ACCESS_DENIED, comm_open(&channel_, "usb:a", true));
}

TEST_F(CommChannel, FailedOpenLeavesTheChannelUnconnected) {
    ASSERT_EQ(0, comm_create(&channel_, "usb:a"));
    script_.open_rc = ERR_FILE_NOT_FOUND;
    EXPECT_EQ(ERR_FILE_NOT_FOUND, comm_open(&channel_, "usb:a", false));
    uint32_t length = 4;
    char buf[4];
    EXPECT_EQ(ERR_INTERNAL, comm_read(&channel_, &length, buf, 10));
}

TEST_F(CommChannel, ReadBeforeOpenAndAfterClose) {
    ASSERT_EQ(0, comm_create(&channel_, "usb:a"));
    char buf[8];
    uint32_t length = sizeof buf;
    EXPECT_EQ(ERR_INTERNAL, comm_read(&channel_, &length, buf, 10));
    EXPECT_EQ(0u, length);
    length = sizeof buf;
    EXPECT_EQ(ERR_INTERNAL, comm_write(&channel_, &length, buf, 10));
    EXPECT_EQ(ERR_INTERNAL, comm_flush(&channel_));
    ASSERT_EQ(0, comm_open(&channel_, "usb:a", false));
    length = sizeof buf;
    EXPECT_EQ(0, comm_read(&channel_, &length, buf, 10));
    EXPECT_EQ(0, comm_close(&channel_));
    length = sizeof buf;
    EXPECT_EQ(ERR_CLOSED, comm_read(&channel_, &length, buf, 10));
    length = sizeof buf;
    EXPECT_EQ(ERR_CLOSED, comm_write(&channel_, &length, buf, 10));
}

TEST_F(CommChannel, ReadFailureIsPassedOn) {
    ASSERT_EQ(0, comm_create(&channel_, "usb:a"));
    ASSERT_EQ(0, comm_open(&channel_, "usb:a", false));
    script_.read_rc = ERR_TIMEOUT;
    char buf[8];
    uint32_t length = sizeof buf;
    EXPECT_EQ(ERR_TIMEOUT, comm_read(&channel_, &length, buf, 10));
}

TEST_F(CommChannel, CloseWakesABlockedReadAtOnce) {
    ASSERT_EQ(0, comm_create(&channel_, "usb:a"));
    ASSERT_EQ(0, comm_open(&channel_, "usb:a", false));
    std::atomic<int> result{-1};
    // Once the reader is in the driver, the close must not wait for it.
    std::thread reader = BlockedRead(result);
    EXPECT_EQ(0, comm_close(&channel_));
    reader.join();
    EXPECT_EQ(ERR_CLOSED, result.load());
}

// The first step of a close for a caller that still sets the port's lines:
// the running read gives the channel up at once, the control then reaches
// the port, and reads and pauses end at once until the channel is opened
// again.
TEST_F(CommChannel, CancelEndsARunningReadAndLeavesControlsToThePort) {
    ASSERT_EQ(0, comm_create(&channel_, "usb:a"));
    ASSERT_EQ(0, comm_open(&channel_, "usb:a", false));
    std::atomic<int> result{-1};
    std::thread reader = BlockedRead(result);
    EXPECT_EQ(0, comm_cancel(&channel_));
    reader.join();
    EXPECT_EQ(ERR_CLOSED, result.load());
    EXPECT_EQ(0, comm_control(&channel_, COMM_CONTROL_RTS_OFF, 0, nullptr));
    EXPECT_EQ(1, script_.controls);
    char buf[8];
    uint32_t length = sizeof buf;
    EXPECT_EQ(ERR_CLOSED, comm_read(&channel_, &length, buf, -1));
    EXPECT_EQ(ERR_CLOSED, comm_pause(&channel_, 60000));
    ASSERT_EQ(0, comm_close(&channel_));
    EXPECT_EQ(1, script_.closes);

    ASSERT_EQ(0, comm_open(&channel_, "usb:a", false));
    script_.blocking_read = false;
    EXPECT_EQ(0, comm_pause(&channel_, 1));
    EXPECT_EQ(0, comm_read(&channel_, &length, buf, 10));
}

TEST_F(CommChannel, ControlWaitsForARunningRead) {
    ASSERT_EQ(0, comm_create(&channel_, "usb:a"));
    ASSERT_EQ(0, comm_open(&channel_, "usb:a", false));
    std::atomic<int> result{-1};
    std::thread reader = BlockedRead(result);
    std::atomic<bool> done{false};
    ThreadId control_id{0};
    std::thread control([&] {
        publish_thread_id(control_id);
        comm_control(&channel_, COMM_CONTROL_DTR_ON, 0, nullptr);
        done = true;
    });
    // The control waits on the channel's lock, or (wrongly) reaches the
    // driver while the read is still in it.
    auto reached = [&] {
        std::lock_guard<std::mutex> lock(script_.mutex);
        return script_.controls > 0;
    };
    EXPECT_TRUE(thread_blocks_in(control_id, SYS_futex, reached));
    EXPECT_FALSE(done.load());
    fake_cancel(nullptr);  // the read returns
    reader.join();
    control.join();
    EXPECT_TRUE(done.load());
    EXPECT_EQ(1, script_.controls);
    EXPECT_FALSE(script_.control_in_read);
}

TEST_F(CommChannel, ControlNameFallsBackToThePath) {
    char name[8];
    // A driver without control: codes 1 and 2 give the path, truncated.
    ASSERT_EQ(0, comm_create(&channel_, "bare:abcdefghij"));
    memset(name, 'x', sizeof name);
    EXPECT_EQ(0, comm_control(&channel_, COMM_CONTROL_NAME, sizeof name, name));
    EXPECT_STREQ("bare:ab", name);
    EXPECT_EQ(0, comm_control(&channel_, COMM_CONTROL_NAME2, sizeof name, name));
    EXPECT_EQ(ERR_CALL_NOT_IMPLEMENTED, comm_control(&channel_, 5, 0, nullptr));
    comm_destroy(&channel_);

    // A driver answering 87.
    ASSERT_EQ(0, comm_create(&channel_, "usb:xyz"));
    script_.control_rc = ERR_INVALID_PARAMETER;
    EXPECT_EQ(0, comm_control(&channel_, COMM_CONTROL_NAME, sizeof name, name));
    EXPECT_STREQ("usb:xyz", name);
    EXPECT_EQ(ERR_INVALID_PARAMETER, comm_control(&channel_, 999, 0, nullptr));
    // Other failures pass, or become 0x20000000 once the channel closes.
    script_.control_rc = ERR_IO_DEVICE;
    EXPECT_EQ(ERR_IO_DEVICE, comm_control(&channel_, 103, 0, nullptr));
    ASSERT_EQ(0, comm_open(&channel_, "usb:xyz", false));
    ASSERT_EQ(0, comm_close(&channel_));
    EXPECT_EQ(ERR_CLOSED, comm_control(&channel_, 103, 0, nullptr));
}

TEST_F(CommChannel, UserLockRunsTheHooks) {
    ASSERT_EQ(0, comm_create(&channel_, "usb:a"));
    EXPECT_EQ(0, comm_lock(&channel_));
    EXPECT_EQ(0, comm_unlock(&channel_));
    EXPECT_EQ(1, script_.lock_hooks);
    EXPECT_EQ(1, script_.unlock_hooks);
    // A failing hook releases the user lock again: another thread gets it.
    script_.lock_hook_rc = ERR_IO_DEVICE;
    EXPECT_EQ(ERR_IO_DEVICE, comm_lock(&channel_));
    script_.lock_hook_rc = 0;
    std::thread other([&] {
        EXPECT_EQ(0, comm_lock(&channel_));
        EXPECT_EQ(0, comm_unlock(&channel_));
    });
    other.join();
    comm_channel_t never;
    comm_zero(&never);
    EXPECT_EQ(ERR_INTERNAL, comm_lock(&never));
}

int open_through(comm_channel_t *channel, const char *path, void *data) {
    ++*static_cast<int *>(data);
    return comm_open(channel, path, false);
}

TEST_F(CommChannel, OpenHookReplacesTheDriverOpen) {
    ASSERT_EQ(0, comm_create(&channel_, "usb:a"));
    int hook_calls = 0;
    comm_set_open_hook(&channel_, open_through, &hook_calls);
    EXPECT_EQ(0, comm_open(&channel_, "usb:a", false));
    EXPECT_EQ(1, hook_calls);
    EXPECT_EQ(1, script_.opens);
    EXPECT_EQ(1, channel_.connected);
    EXPECT_EQ(0, channel_.in_hook);
}

int record_handler(comm_channel_t *channel, void *data) {
    auto *seen = static_cast<std::pair<comm_channel_t *, std::thread::id> *>(data);
    seen->first = channel;
    seen->second = std::this_thread::get_id();
    return ERR_CLOSED;
}

TEST_F(CommChannel, ServeOnASerialChannelRunsTheHandlerOnceHere) {
    ASSERT_EQ(0, comm_create(&channel_, "serial:/dev/null"));
    std::pair<comm_channel_t *, std::thread::id> seen{nullptr, {}};
    EXPECT_EQ(0, comm_serve(&channel_, "serial:/dev/null", record_handler, &seen));
    EXPECT_EQ(&channel_, seen.first);
    EXPECT_EQ(std::this_thread::get_id(), seen.second);
}

// A driver that serves connections: accept hands out a connection each time
// the test allows one, until stop listening.
struct Listener {
    std::mutex mutex;
    std::condition_variable cond;
    int to_accept = 0;
    bool stopped = false;
    int attached = 0;
    int fail_attach = 0;
    int clients_closed = 0;
    int handlers_running = 0;
    int handlers_done = 0;
    std::vector<comm_channel_t *> served;  // in the order their handlers started
    comm_channel_t *first_served() {
        std::lock_guard<std::mutex> lock(mutex);
        return served.empty() ? nullptr : served[0];
    }
};
Listener *g_listener;

int conn_accept(void *, const char *, uint8_t *accepted) {
    std::unique_lock<std::mutex> lock(g_listener->mutex);
    g_listener->cond.wait(lock, [] { return g_listener->stopped || g_listener->to_accept > 0; });
    if (g_listener->stopped) return ERR_OPERATION_ABORTED;
    --g_listener->to_accept;
    *accepted = 1;
    return 0;
}
int conn_stop(void *) {
    std::lock_guard<std::mutex> lock(g_listener->mutex);
    g_listener->stopped = true;
    g_listener->cond.notify_all();
    return 0;
}
int conn_attach(void *child, void *) {
    std::lock_guard<std::mutex> lock(g_listener->mutex);
    if (g_listener->fail_attach > 0) {
        --g_listener->fail_attach;
        return ERR_RESOURCES;
    }
    static_cast<FakeContext *>(child)->id = 1;
    ++g_listener->attached;
    return 0;
}
int conn_close_client(void *context) {
    std::lock_guard<std::mutex> lock(g_listener->mutex);
    auto *c = static_cast<FakeContext *>(context);
    if (c->id == 1 && !c->client_closed) {
        c->client_closed = true;
        ++g_listener->clients_closed;
    }
    g_listener->cond.notify_all();
    return 0;
}
int conn_noop(void *) { return 0; }
int conn_init(void *, const char *) { return 0; }
int conn_rw(void *, uint32_t *, const void *, int32_t) { return 0; }
int conn_read(void *, uint32_t *, void *, int32_t) { return 0; }

const comm_driver_t kConnDriver = {
    "conn:",      sizeof(FakeContext), conn_init, conn_noop, nullptr,   nullptr,
    conn_init,    conn_noop,           conn_accept, conn_stop, conn_attach, conn_close_client,
    nullptr,      conn_read,           conn_rw,   conn_noop, nullptr,   nullptr,
};

// Runs until its connection is closed by the server's stop.
int session(comm_channel_t *child, void *) {
    std::unique_lock<std::mutex> lock(g_listener->mutex);
    ++g_listener->handlers_running;
    g_listener->served.push_back(child);
    g_listener->cond.notify_all();
    auto *c = static_cast<FakeContext *>(child->context);
    g_listener->cond.wait(lock, [c] { return c->client_closed; });
    ++g_listener->handlers_done;
    return ERR_CLOSED;
}

// Stops the server; its accept loop ends with 0.
void stop_serving(comm_channel_t *channel, std::thread *server, const std::atomic<int> &served) {
    EXPECT_EQ(0, comm_stop_server(channel));
    server->join();
    EXPECT_EQ(0, served.load());
}

TEST_F(CommChannel, ServeRunsEachConnectionOnItsThreadUntilStop) {
    Listener listener;
    g_listener = &listener;
    ASSERT_EQ(0, comm_register_driver(&kConnDriver));
    ASSERT_EQ(0, comm_create(&channel_, "conn:7"));
    std::atomic<int> served{-1};
    std::thread server([&] { served = comm_serve(&channel_, "conn:7", session, nullptr); });
    {
        std::unique_lock<std::mutex> lock(listener.mutex);
        listener.to_accept = 3;
        listener.cond.notify_all();
        listener.cond.wait(lock, [&] { return listener.handlers_running == 3; });
    }
    stop_serving(&channel_, &server, served);
    std::lock_guard<std::mutex> lock(listener.mutex);
    EXPECT_EQ(3, listener.attached);
    EXPECT_EQ(3, listener.handlers_done);
    EXPECT_EQ(3, listener.clients_closed);
}

TEST_F(CommChannel, ServeDropsAConnectionItCannotTakeOverAndGoesOn) {
    CapturedLog log;
    Listener listener;
    listener.fail_attach = 1;
    g_listener = &listener;
    ASSERT_EQ(0, comm_register_driver(&kConnDriver));
    ASSERT_EQ(0, comm_create(&channel_, "conn:7"));
    std::atomic<int> served{-1};
    std::thread server([&] { served = comm_serve(&channel_, "conn:7", session, nullptr); });
    {
        std::unique_lock<std::mutex> lock(listener.mutex);
        listener.to_accept = 2;
        listener.cond.notify_all();
        listener.cond.wait(lock, [&] { return listener.handlers_running == 1; });
    }
    stop_serving(&channel_, &server, served);
    EXPECT_NE(std::string::npos,
              log.Text().find("comm: error: dropping new client connection (out of system resources"));
}

std::atomic<int> g_refused{0};

int refuse_connection(comm_channel_t *child, void *) {
    if (static_cast<FakeContext *>(child->context)->id == 1) ++g_refused;
    return 0;
}

// Waits until the listener has handed out all it was allowed and n
// handlers run (started, not yet ended).
bool handlers_settle(Listener &listener, int started, int done) {
    std::unique_lock<std::mutex> lock(listener.mutex);
    return listener.cond.wait_for(lock, std::chrono::seconds(60), [&] {
        return listener.handlers_running == started && listener.handlers_done == done;
    });
}

// After the stop: of three connections taken over and closed, so many
// refused and so many served by a handler.
void expect_served(Listener &listener, int refused, int handled) {
    EXPECT_EQ(refused, g_refused.load());
    std::lock_guard<std::mutex> lock(listener.mutex);
    EXPECT_EQ(3, listener.attached);
    EXPECT_EQ(3, listener.clients_closed);
    EXPECT_EQ(handled, listener.handlers_done);
}

// At the limit the accept loop takes no connection until one ends; the
// waiting one is then served, none is turned away.
TEST_F(CommChannel, ServeWaitsForRoomAtTheLimit) {
    Listener listener;
    g_listener = &listener;
    g_refused = 0;
    ASSERT_EQ(0, comm_register_driver(&kConnDriver));
    ASSERT_EQ(0, comm_create(&channel_, "conn:7"));
    ASSERT_EQ(0, comm_set_client_limit(&channel_, 2, nullptr, refuse_connection));
    std::atomic<int> served{-1};
    ThreadId loop{0};
    std::thread server([&] {
        publish_thread_id(loop);
        served = comm_serve(&channel_, "conn:7", session, nullptr);
    });
    {
        std::lock_guard<std::mutex> lock(listener.mutex);
        listener.to_accept = 3;
        listener.cond.notify_all();
    }
    ASSERT_TRUE(handlers_settle(listener, 2, 0));
    // Parked on its wait, not in accept: the third is still in the backlog.
    ASSERT_TRUE(thread_blocks_in(loop, SYS_futex));
    {
        std::lock_guard<std::mutex> lock(listener.mutex);
        EXPECT_EQ(1, listener.to_accept);
    }
    EXPECT_EQ(0, comm_hang_up(listener.first_served()));
    ASSERT_TRUE(handlers_settle(listener, 3, 1));
    stop_serving(&channel_, &server, served);
    expect_served(listener, 0, 3);
}

// Admission runs on the accept loop before a connection's thread: one it
// turns down goes to the refusal and is closed without a handler; it may
// hang up another connection, whose handler then ends.
int g_admitted = 0;
int admit_connection(comm_channel_t *, void *) {
    ++g_admitted;
    if (g_admitted == 2) return ERR_BUSY;
    if (g_admitted == 3) comm_hang_up(g_listener->first_served());
    return 0;
}

TEST_F(CommChannel, ServeAsksAdmissionFirst) {
    Listener listener;
    g_listener = &listener;
    g_refused = 0;
    g_admitted = 0;
    ASSERT_EQ(0, comm_register_driver(&kConnDriver));
    ASSERT_EQ(0, comm_create(&channel_, "conn:7"));
    ASSERT_EQ(0, comm_set_client_limit(&channel_, 0, admit_connection, refuse_connection));
    std::atomic<int> served{-1};
    std::thread server([&] { served = comm_serve(&channel_, "conn:7", session, nullptr); });
    {
        std::unique_lock<std::mutex> lock(listener.mutex);
        listener.to_accept = 1;
        listener.cond.notify_all();
        listener.cond.wait(lock, [&] { return listener.handlers_running == 1; });
        listener.to_accept = 2;
        listener.cond.notify_all();
        listener.cond.wait(lock, [&] { return listener.to_accept == 0; });
    }
    ASSERT_TRUE(handlers_settle(listener, 2, 1));
    stop_serving(&channel_, &server, served);
    expect_served(listener, 1, 2);
}

}  // namespace
