// A site of simulated devices through the server library's single entry:
// qvxs_open on a folder of its own whose configuration names the
// simulators' paths, requests through qvxs_call, the device states of 133.
#pragma once
#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "common/bbuf.h"
#include "common/marshal.h"
#include "server/qvxs.h"
#include "server/qvxs_group.h"
#include "server/qvxs_site.h"
#include "server/tests/test_controls.h"
#include "server/tests/test_util.h"
#include "sim/sim_line.h"

// For a request whose progress nobody watches.
struct NoProgress {};

// One request through qvxs_call and its answer; the progress it reports is
// kept by a Progress with a static Callback, if one is given.
template <typename Progress = NoProgress>
struct SiteCall {
    qvxs_request_t request{};
    bbuf_t input;
    bbuf_t answer;
    Progress progress;
    SiteCall(uint32_t command, uint32_t rights, uint32_t device = 0, uint32_t code = 0) {
        bbuf_zero(&input);
        bbuf_zero(&answer);
        request.command = command;
        request.device = device;
        request.argument = code;
        request.rights = rights;
        request.answer = &answer;
        if constexpr (!std::is_same_v<Progress, NoProgress>) {
            request.progress = Progress::Callback;
            request.progress_context = &progress;
        }
    }
    ~SiteCall() {
        bbuf_free(&input);
        bbuf_free(&answer);
    }
    SiteCall(const SiteCall &) = delete;
    SiteCall &operator=(const SiteCall &) = delete;
    template <typename T>
    SiteCall &With(marshal_fn_t write, T *record) {
        bbuf_alloc(&input, static_cast<uint32_t>(write(&input, MARSHAL_SIZE, record)));
        EXPECT_EQ(0, write(&input, MARSHAL_WRITE, record));
        request.input = &input;
        return *this;
    }
    // Progress to a callback the test keeps, in place of the Progress one.
    SiteCall &Reporting(qvxs_progress_fn callback, void *context) {
        request.progress = callback;
        request.progress_context = context;
        return *this;
    }
    int Run() { return qvxs_call(&request); }
    template <typename T>
    int Read(marshal_fn_t read, T *record) {
        bbuf_rewind(&answer);
        return read(&answer, MARSHAL_READ, record);
    }
};

// The head of one device's part of the 133 answer.
struct SiteEntryHead {
    uint32_t number = 0;
    uint32_t state = 0;
    uint8_t model = 0;
};

// What is left of an answer, read to its end.
inline std::vector<uint8_t> site_rest(bbuf_t *answer) {
    std::vector<uint8_t> rest(bbuf_left(answer));
    if (!rest.empty()) bbuf_read_bytes(answer, rest.data(), static_cast<uint32_t>(rest.size()));
    return rest;
}

// Walks the 133 answer: `status` gets each device's head with the answer
// at its status record (present in state 0), reads that record and says
// whether it could. False when the call, a head or a record fails.
inline bool site_states(const std::function<bool(const SiteEntryHead &, bbuf_t *)> &status) {
    SiteCall<> call(133, QVXS_RIGHT_READ);
    if (call.Run() != 0) return false;
    bbuf_rewind(&call.answer);
    while (bbuf_left(&call.answer) > 0) {
        SiteEntryHead head;
        uint8_t flag = 0;
        bbuf_read_u32(&call.answer, &head.number);
        bbuf_read_u32(&call.answer, &head.state);
        bbuf_read_u8(&call.answer, &head.model);
        bbuf_read_u8(&call.answer, &flag);
        bbuf_read_u8(&call.answer, &flag);
        if (bbuf_error(&call.answer) != 0) return false;
        if (!status(head, &call.answer)) return false;
    }
    return true;
}

// The state in the 133 answer of the device numbered, when it is the
// site's only one; -1 when the answer has no such device or cannot be read.
inline int64_t site_only_state(uint32_t number) {
    int64_t state = -1;
    bool ok = site_states([&](const SiteEntryHead &head, bbuf_t *answer) {
        if (head.number == number) state = head.state;
        site_rest(answer);  // the only device: the rest is its own
        return true;
    });
    return ok ? state : -1;
}

// The server over a configuration in a folder of its own, with fast group
// timing. Fixtures keep their simulators and lines as members, simulators
// first, and stop the lines after this TearDown has closed the server.
class SimSiteTest : public ::testing::Test {
protected:
    void SetUp() override {
        controls_.Set([](qvxs_test_controls_t &c) { c.group = {20, 5, 5, 20, 5}; });
    }
    void TearDown() override { CloseSite(); }
    // The folder with the configuration; the server is not open yet.
    void WriteSite(const std::string &config) {
        char name[] = "/tmp/qvxs_site_XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(name));
        dir_ = name;
        std::ofstream file(dir_ + "/qvxs.cfg");
        file << config;
        file.close();
        ASSERT_TRUE(file.good());
    }
    // The server starts polling at once: tests prepare the devices first.
    void OpenSite() {
        ASSERT_EQ(0, qvxs_open(dir_.c_str(), dir_.c_str(), dir_.c_str()));
        opened_ = true;
    }
    void OpenSite(const std::string &config) {
        WriteSite(config);
        if (HasFatalFailure()) return;
        OpenSite();
    }
    void CloseSite() {
        if (opened_) qvxs_close();
        opened_ = false;
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
        dir_.clear();
    }
    // Once the device numbered is in state 0, its line falls silent and
    // every pause of the drivers becomes a hundred thousand times longer; the server
    // is closed as soon as a pause has begun or the device has left state
    // 0. A close that waited for the device would outlast the test's time.
    void CloseWhileSilent(SimLine &line, uint32_t number = 1) {
        auto state = [number] {
            qvxs_device_t *d = qvxs_site_find_device(qvxs_get_site(), number);
            return d != nullptr ? qvxs_device_get_state(d) : -1;
        };
        ASSERT_TRUE(eventually([&] { return state() == QVXS_STATE_OK; }));
        static std::atomic<uint32_t> pauses;
        pauses = 0;
        SimFaults silent;
        silent.silent = true;
        line.SetFaults(silent);
        controls_.Set([](qvxs_test_controls_t &c) {
            c.pause_percent = 10000000;
            c.pausing = [](uint32_t) { ++pauses; };
        });
        EXPECT_TRUE(eventually([&] { return pauses > 0 || state() != QVXS_STATE_OK; }));
        CloseSite();
    }

    TestControls controls_;
    std::string dir_;
    bool opened_ = false;
};

// A site of one device on a simulator line.
class LineSiteTest : public SimSiteTest {
protected:
    void SetUp() override {
        SimSiteTest::SetUp();
        ASSERT_EQ(0, line_.Open());
    }
    void TearDown() override {
        SimSiteTest::TearDown();
        line_.Stop();
    }
    // The simulator on the line and the server open on device 1 of the
    // type: its path (the line's own when empty), the "device" section's
    // settings and the device's own.
    void Open(SimDevice *sim, const char *type, std::string path = "",
              const std::string &settings = "timeout 2000\nerror_retries 2\n", const std::string &own = "") {
        ASSERT_EQ(0, line_.Start(sim));
        if (path.empty()) path = line_.ChannelPath();
        OpenSite(std::string("/site\nname site\n/device\n") + settings + "/device/1\nname device\ntype " +
                 type + "\npath " + path + "\n" + own);
    }

    SimLine line_;
};
