// A site of simulated devices through the server library's single entry:
// qvxs_open on a folder of its own whose configuration names the
// simulators' paths, requests through qvxs_call, the device states of 133.
#pragma once
#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <chrono>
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
    // Input as the bytes a peer sends.
    SiteCall &WithBytes(const std::vector<uint8_t> &bytes) {
        EXPECT_EQ(0, bbuf_set(&input, bytes.data(), static_cast<uint32_t>(bytes.size())));
        request.input = &input;
        return *this;
    }
    // The answer as the bytes a peer receives.
    std::vector<uint8_t> AnswerBytes() const {
        return answer.start != nullptr ? std::vector<uint8_t>(answer.start, answer.start + answer.length)
                                       : std::vector<uint8_t>();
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

// The device-state answer (133) as a peer splits it, without our readers:
// per device its number, state, model code and two flags (11 bytes), then,
// in state 0, its status record, whose length the peer works out from the
// record itself and the model it configured for that number.
struct PeerEntry {
    uint32_t number = 0;
    uint32_t state = 0;
    uint8_t model = 0;
    uint8_t flag1 = 0;
    uint8_t flag2 = 0;
    std::vector<uint8_t> status;
};

// The length of device number's status record starting at record, with
// left bytes from there on; 0 when it cannot be read.
using PeerRecordLength = std::function<size_t(uint32_t number, const uint8_t *record, size_t left)>;

inline uint32_t peer_u32(const uint8_t *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The bytes that count NUL-terminated texts take from p; 0 when a NUL is
// missing within left.
inline size_t peer_texts(const uint8_t *p, size_t left, int count) {
    size_t at = 0;
    for (int i = 0; i < count; ++i) {
        while (at < left && p[at] != 0) ++at;
        if (at == left) return 0;
        ++at;
    }
    return at;
}

// The answer's entries, which must use it up exactly; false when the call
// fails or the bytes do not split so.
inline bool peer_states(const PeerRecordLength &record_length, std::vector<PeerEntry> *entries,
                        std::vector<uint8_t> *raw = nullptr) {
    SiteCall<> call(133, QVXS_RIGHT_READ);
    if (call.Run() != 0) return false;
    const std::vector<uint8_t> bytes = call.AnswerBytes();
    if (raw != nullptr) *raw = bytes;
    entries->clear();
    size_t at = 0;
    while (at < bytes.size()) {
        if (bytes.size() - at < 11) return false;
        PeerEntry e;
        e.number = peer_u32(&bytes[at]);
        e.state = peer_u32(&bytes[at + 4]);
        e.model = bytes[at + 8];
        e.flag1 = bytes[at + 9];
        e.flag2 = bytes[at + 10];
        at += 11;
        if (e.state == 0) {
            const size_t n = at < bytes.size() ? record_length(e.number, &bytes[at], bytes.size() - at) : 0;
            if (n == 0 || n > bytes.size() - at) return false;
            e.status.assign(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + n));
            at += n;
        }
        entries->push_back(e);
    }
    return true;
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
    // The state of the device numbered as the server holds it; -1 without
    // such a device.
    static int32_t DeviceState(uint32_t number) {
        qvxs_device_t *d = qvxs_site_find_device(qvxs_get_site(), number);
        return d != nullptr ? qvxs_device_get_state(d) : -1;
    }
    // Once the device numbered is in state 0, its line falls silent and
    // every pause of the drivers becomes a hundred thousand times longer.
    // The server is closed as soon as the driver waits on the silent device:
    // a request of it has reached the line (its read waits for the
    // time-out), a pause has begun, or the device has left state 0. The
    // close takes no more than 1.5 s, however long that wait would last.
    void CloseWhileSilent(SimLine &line, uint32_t number = 1) {
        auto state = [number] { return DeviceState(number); };
        ASSERT_TRUE(eventually([&] { return state() == QVXS_STATE_OK; }));
        static std::atomic<uint32_t> pauses;
        pauses = 0;
        SimFaults silent;
        silent.silent = true;
        line.SetFaults(silent);
        const uint64_t heard = line.BytesReceived();
        controls_.Set([](qvxs_test_controls_t &c) {
            c.pause_percent = 10000000;
            c.pausing = [](uint32_t) { ++pauses; };
        });
        EXPECT_TRUE(eventually(
            [&] { return line.BytesReceived() > heard || pauses > 0 || state() != QVXS_STATE_OK; }));
        const auto start = std::chrono::steady_clock::now();
        CloseSite();
        EXPECT_LE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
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
