// The simulated loggers a user tries by hand start as live devices: their
// clock reads the computer's time and runs on, and they carry a name.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <ostream>
#include <string>
#include <vector>

#include "common/comm/comm.h"
#include "common/comm/comm_serial.h"
#include "common/time_calendar.h"
#include "sim/sim_tq224.h"
#include "sim/sim_tq421a.h"
#include "sim/tests/pty_program.h"
#include "sim/tests/sim_channel.h"

namespace {

// Sends bytes and reads up to want bytes back.
std::vector<uint8_t> exchange(comm_channel_t *channel, const std::vector<uint8_t> &out, uint32_t want) {
    uint32_t length = static_cast<uint32_t>(out.size());
    EXPECT_EQ(0, comm_write(channel, &length, out.data(), 1000));
    std::vector<uint8_t> in(want);
    length = want;
    comm_read(channel, &length, in.data(), 3000);
    in.resize(length);
    return in;
}

// A TQ224-family frame: 0x00, length, type, data, checksum, CR; its bytes
// sum to 0.
std::vector<uint8_t> tq224_frame(uint8_t type, std::vector<uint8_t> data) {
    std::vector<uint8_t> f = {0x00, static_cast<uint8_t>(data.size() + 3), type};
    f.insert(f.end(), data.begin(), data.end());
    uint8_t sum = 0x0D;
    for (uint8_t b : f) sum = static_cast<uint8_t>(sum + b);
    f.push_back(static_cast<uint8_t>(-sum));
    f.push_back(0x0D);
    return f;
}

// The data of a TQ224-family read answer at the end of what came back.
std::vector<uint8_t> tq224_data(const std::vector<uint8_t> &in, uint32_t count) {
    if (in.size() < count + 8) return {};
    return std::vector<uint8_t>(in.end() - 2 - count, in.end() - 2);
}

// A ZO-421V request: 0x00, type, a character 0x30 + n per nibble, the
// checksum the same way, CR.
std::vector<uint8_t> tq421a_frame(uint8_t type, const std::vector<uint8_t> &data) {
    std::vector<uint8_t> f = {0x00, type};
    uint8_t sum = type;
    for (uint8_t b : data)
        for (uint8_t c : {static_cast<uint8_t>(0x30 + (b >> 4)), static_cast<uint8_t>(0x30 + (b & 0x0F))}) {
            f.push_back(c);
            sum = static_cast<uint8_t>(sum + c);
        }
    const uint8_t c = static_cast<uint8_t>(-sum);
    f.push_back(static_cast<uint8_t>(0x30 + (c >> 4)));
    f.push_back(static_cast<uint8_t>(0x30 + (c & 0x0F)));
    f.push_back(0x0D);
    return f;
}

std::vector<uint8_t> tq421a_data(const std::vector<uint8_t> &in) {
    std::vector<uint8_t> out;
    for (size_t i = 1; i + 4 < in.size(); i += 2)
        out.push_back(static_cast<uint8_t>((in[i] & 0x0F) << 4 | (in[i + 1] & 0x0F)));
    return out;
}

std::string text_of(const std::vector<uint8_t> &bytes, uint8_t end) {
    std::string out;
    for (uint8_t b : bytes) {
        if (b == end || b == 0) break;
        out.push_back(static_cast<char>(b));
    }
    return out;
}

#ifdef QVXSIM_PTY
struct SeededModel {
    const char *name;
    std::string device_name;  // as the device keeps it
};
void PrintTo(const SeededModel &m, std::ostream *os) { *os << m.name; }

class SimSeededModel : public ::testing::TestWithParam<SeededModel> {
protected:
    void SetUp() override {
        ASSERT_EQ(0, program.Start(QVXSIM_PTY, GetParam().name));
        comm_registry_init();
        ASSERT_EQ(0, comm_register_driver(&comm_serial_driver));
        const std::string path = "serial:" + program.Port() + ":19200/8/N/1/N";
        ASSERT_EQ(0, comm_create(&channel, path.c_str()));
        ASSERT_EQ(0, comm_open(&channel, path.c_str(), false));
    }
    void TearDown() override {
        comm_close(&channel);
        comm_destroy(&channel);
        comm_registry_free();
    }
    PtyProgram program;
    comm_channel_t channel;
};

TEST_P(SimSeededModel, AnswersWithTheComputersTimeAndItsName) {
    const std::string model = GetParam().name;
    int64_t clock = -1;
    std::string name;
    if (model == "tq421a") {
        const std::vector<uint8_t> t = tq421a_data(exchange(&channel, tq421a_frame('A', {}), 16));
        ASSERT_EQ(6u, t.size());
        clock = time_make_local(2000 + t[0], t[1], t[2], t[3], t[4], t[5]);
        // User memory from 128: name, 0, description.
        const std::vector<uint8_t> m = tq421a_data(exchange(&channel, tq421a_frame('R', {0x80, 0x00, 0x80}), 268));
        ASSERT_EQ(132u, m.size());
        name = text_of(std::vector<uint8_t>(m.begin() + 4, m.end()), 0xFF);
    } else {
        // The TQ414 wakes on 0x46 and echoes each command without its
        // length byte; the answer comes last.
        const bool echo = model == "tq414";
        const uint32_t extra = echo ? 7 : 0;
        std::vector<uint8_t> ask = tq224_frame(4, {0x06, 0x04, 6});  // working memory 1030, 6 bytes
        if (echo) ask.insert(ask.begin(), 0x46);
        const std::vector<uint8_t> t = tq224_data(exchange(&channel, ask, 14 + extra), 6);
        ASSERT_EQ(6u, t.size());
        clock = time_make_local(2000 + t[5], t[4], t[3], t[2], t[1], t[0]);
        // The user text of non-volatile memory from 256.
        const std::vector<uint8_t> n = tq224_data(exchange(&channel, tq224_frame(6, {0x00, 0x01, 24}), 32 + extra), 24);
        name = text_of(n, 0xFF);
    }
    EXPECT_LE(std::llabs(clock - static_cast<int64_t>(time(nullptr))), 120) << clock;
    EXPECT_EQ(GetParam().device_name, name);
}

INSTANTIATE_TEST_SUITE_P(Loggers, SimSeededModel,
                         ::testing::Values(SeededModel{"tq224", "Hala 1"}, SeededModel{"tq414", "Magazyn 2"},
                                           SeededModel{"tq421a", "Ch\xB3odnia A"}),
                         [](const auto &info) { return std::string(info.param.name); });
#endif

// A clock that follows another runs on by what passed on it, from the
// time last set, a set time included.
class SimFollowedClock : public SimChannelTest {
protected:
    std::atomic<int64_t> now{1700000000};
    SimTq224 tq224;  // outlive the line's thread
    SimTq421a tq421a;
};

TEST_F(SimFollowedClock, Tq224ClockRunsOnFromWhatWasSet) {
    tq224.SetRam(1030, {50, 59, 23, 31, 12, 26});  // 31.12.2026 23:59:50
    tq224.FollowClock([this] { return now.load(); });
    CreateChannel(&tq224);
    ASSERT_EQ(0, comm_open(&channel_, path_.c_str(), false));
    now += 15;
    EXPECT_EQ((std::vector<uint8_t>{5, 0, 0, 1, 1, 27}),
              tq224_data(exchange(&channel_, tq224_frame(4, {0x06, 0x04, 6}), 14), 6));
    now += 3600;
    EXPECT_EQ((std::vector<uint8_t>{5, 0, 1, 1, 1, 27}),
              tq224_data(exchange(&channel_, tq224_frame(4, {0x06, 0x04, 6}), 14), 6));
}

TEST_F(SimFollowedClock, Tq421aClockRunsOn) {
    tq421a.SetClock(1000);
    tq421a.FollowClock([this] { return now.load(); });
    CreateChannel(&tq421a);
    ASSERT_EQ(0, comm_open(&channel_, path_.c_str(), false));
    now += 90;
    EXPECT_EQ(10u, exchange(&channel_, tq421a_frame('V', {}), 10).size());
    EXPECT_EQ(1090, tq421a.Clock());
}

}  // namespace
