// Meters of the ASCII family through the server library's single entry: a
// site opened by qvxs_open from a configuration whose device paths are the
// simulators' pseudo-terminals; device states (133) and device requests
// (132) with the caller's rights.
#pragma once
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/err.h"
#include "server/drivers/ascii/ascii_driver.h"
#include "server/drivers/ascii/tests/ascii_fixture.h"
#include "server/qvxs.h"
#include "server/qvxs_group.h"
#include "server/qvxs_site.h"
#include "sim/sim_line.h"

inline bool ascii_eventually(const std::function<bool()> &done, int seconds = 30) {
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

template <typename T, int (*F)(bbuf_t *, marshal_mode_t, T *)>
int ascii_wrap(bbuf_t *s, marshal_mode_t m, void *r) {
    return F(s, m, static_cast<T *>(r));
}

// One request through qvxs_call and its answer.
struct AsciiCall {
    qvxs_request_t request{};
    bbuf_t input;
    bbuf_t answer;
    AsciiProgress progress;
    AsciiCall(uint32_t command, uint32_t rights, uint32_t device = 0, uint32_t code = 0) {
        bbuf_zero(&input);
        bbuf_zero(&answer);
        request.command = command;
        request.device = device;
        request.argument = code;
        request.rights = rights;
        request.answer = &answer;
        request.progress = AsciiProgress::Callback;
        request.progress_context = &progress;
    }
    ~AsciiCall() {
        bbuf_free(&input);
        bbuf_free(&answer);
    }
    AsciiCall(const AsciiCall &) = delete;
    AsciiCall &operator=(const AsciiCall &) = delete;
    template <typename T>
    AsciiCall &With(marshal_fn_t write, T *record) {
        bbuf_alloc(&input, static_cast<uint32_t>(write(&input, MARSHAL_SIZE, record)));
        EXPECT_EQ(0, write(&input, MARSHAL_WRITE, record));
        request.input = &input;
        return *this;
    }
    int Run() { return qvxs_call(&request); }
    template <typename T>
    int Read(marshal_fn_t read, T *record) {
        bbuf_rewind(&answer);
        return read(&answer, MARSHAL_READ, record);
    }
};

// One device's part of the 133 answer, its status record still marshalled.
struct AsciiEntry {
    uint32_t number = 0;
    uint32_t state = 0;
    uint8_t model = 0;
    std::vector<uint8_t> status;
};

// A site of one meter (device number 1) on a simulator line.
class AsciiSiteTest : public ::testing::Test {
protected:
    void SetUp() override {
        ascii_fast_timing();
        qvxs_group_timing_t fast = {20, 5, 5, 20, 5};
        qvxs_group_set_timing(&fast);
        ascii_driver_timing_t drivers = {15000, 15000, 1200000, 10000};
        ascii_driver_set_timing(&drivers);
        ASSERT_EQ(0, line_.Open());
    }
    void TearDown() override {
        if (opened_) qvxs_close();
        line_.Stop();
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
        qvxs_group_set_timing(nullptr);
        ascii_driver_set_timing(nullptr);
        ascii_default_timing();
    }
    // Starts the simulator and opens the site with the meter of the type.
    void Open(SimDevice *sim, const char *type, uint32_t timeout_ms = 2000) {
        ASSERT_EQ(0, line_.Start(sim));
        char name[] = "/tmp/qvxs_ascii_XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(name));
        dir_ = name;
        // By default a long time-out for a loaded machine, for tests that
        // inject no fault.
        std::ofstream cfg(dir_ + "/qvxs.cfg");
        cfg << "/site\nname meters\n"
            << "/device\ntimeout " << timeout_ms << "\nerror_retries 2\ndata_error_delay 1\n"
            << "after_write_delay 0\nmem_clear_timeout 4000\n"
            << "/device/1\nname meter\ntype " << type << "\npath " << line_.ChannelPath() << "\n";
        cfg.close();
        ASSERT_EQ(0, qvxs_open(dir_.c_str(), dir_.c_str(), dir_.c_str()));
        opened_ = true;
    }
    qvxs_device_t *Device() { return qvxs_site_find_device(qvxs_get_site(), 1); }
    // The meter's entry of the 133 answer.
    bool State(AsciiEntry *e) {
        AsciiCall call(133, QVXS_RIGHT_READ);
        if (call.Run() != 0) return false;
        bbuf_rewind(&call.answer);
        uint8_t flag = 0;
        bbuf_read_u32(&call.answer, &e->number);
        bbuf_read_u32(&call.answer, &e->state);
        bbuf_read_u8(&call.answer, &e->model);
        bbuf_read_u8(&call.answer, &flag);
        bbuf_read_u8(&call.answer, &flag);
        if (bbuf_error(&call.answer) != 0) return false;
        const uint8_t *at = call.answer.cursor;
        const uint8_t *end = call.answer.start + call.answer.length;
        e->status.assign(at, end);
        return true;
    }
    bool WaitState(uint32_t state) {
        return ascii_eventually([&] {
            AsciiEntry e;
            return State(&e) && e.state == state;
        });
    }
    // The status record of the 133 answer, once the meter is in state 0.
    template <typename S>
    bool Status(int (*read)(bbuf_t *, marshal_mode_t, S *), S *status) {
        AsciiEntry e;
        if (!State(&e) || e.state != 0 || e.status.empty()) return false;
        bbuf_t b;
        bbuf_zero(&b);
        bbuf_set(&b, e.status.data(), static_cast<uint32_t>(e.status.size()));
        bbuf_rewind(&b);
        int rc = read(&b, MARSHAL_READ, status);
        bbuf_free(&b);
        return rc == 0;
    }

    SimLine line_;
    std::string dir_;
    bool opened_ = false;
};
