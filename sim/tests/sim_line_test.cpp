#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "common/comm/comm.h"
#include "common/comm/comm_serial.h"
#include "common/err.h"
#include "common/tests/test_wait.h"
#include "sim/sim_line.h"
#include "sim/tests/pty_program.h"
#include "sim/tests/sim_channel.h"

namespace {

// The system's end of the line is an ordinary "serial:" channel.
class SimLineTest : public SimChannelTest {
protected:
    void SetUp() override {
        SimChannelTest::SetUp();
        if (HasFatalFailure()) return;
        CreateChannel(&echo_, "9600/8/N/1/N");
        if (HasFatalFailure()) return;
        ASSERT_EQ(0, comm_open(&channel_, path_.c_str(), false));
    }
    // Sends bytes and reads what comes back within the time-out.
    std::vector<uint8_t> Exchange(const std::vector<uint8_t> &out, uint32_t want, int32_t timeout) {
        uint32_t length = static_cast<uint32_t>(out.size());
        EXPECT_EQ(0, comm_write(&channel_, &length, out.data(), 1000));
        std::vector<uint8_t> in(want);
        length = want;
        comm_read(&channel_, &length, in.data(), timeout);
        in.resize(length);
        return in;
    }
    SimEcho echo_;  // outlives the line's thread
};

const std::vector<uint8_t> kNine = {1, 2, 3, 4, 5, 6, 7, 8, 9};

TEST_F(SimLineTest, DropsEveryNthByte) {
    SimFaults faults;
    faults.drop_every = 3;
    line_.SetFaults(faults);
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 4, 5, 7, 8}), Exchange(kNine, 9, 100));
}

TEST_F(SimLineTest, CorruptsEveryNthByte) {
    SimFaults faults;
    faults.corrupt_every = 2;
    faults.corrupt_mask = 0x80;
    line_.SetFaults(faults);
    EXPECT_EQ((std::vector<uint8_t>{1, 0x82, 3, 0x84, 5, 0x86, 7, 0x88, 9}), Exchange(kNine, 9, 1000));
}

TEST_F(SimLineTest, SilentDeviceHearsAndAnswersNothing) {
    SimFaults faults;
    faults.silent = true;
    line_.SetFaults(faults);
    EXPECT_TRUE(Exchange(kNine, 9, 50).empty());
    line_.SetFaults(SimFaults());
    EXPECT_EQ(kNine, Exchange(kNine, 9, 1000));
}

TEST_F(SimLineTest, DelayedAnswerArrivesLater) {
    SimFaults faults;
    faults.delay_ms = 200;
    line_.SetFaults(faults);
    EXPECT_TRUE(Exchange(kNine, 9, 0).empty());
    std::vector<uint8_t> in(9);
    uint32_t length = 9;
    EXPECT_EQ(0, comm_read(&channel_, &length, in.data(), 2000));
    EXPECT_EQ(kNine, in);
}

std::atomic<int64_t> g_line_ns{0};

// By the line's clock, held still and stepped: a byte of 10 bits at 9600
// baud goes every 1.04 ms, the first at once.
TEST_F(SimLineTest, PacedAnswerTakesTheLineTime) {
    g_line_ns = 1000000000;
    line_.SetClock([] { return g_line_ns.load(); });
    line_.SetPaced(true);
    EXPECT_EQ(9600u, line_.Baud());
    const int64_t byte_ns = 10000000000LL / 9600;
    const std::vector<uint8_t> out(48, 0x5A);
    uint32_t length = static_cast<uint32_t>(out.size());
    ASSERT_EQ(0, comm_write(&channel_, &length, out.data(), 1000));
    // The request crosses the line by the monotonic clock; the echo waits
    // for the held one.
    ASSERT_TRUE(eventually([&] { return line_.BytesHeard() == 48 && line_.BytesSent() >= 1; }));
    EXPECT_EQ(1u, line_.BytesSent());
    auto step = [&](int64_t bytes, uint64_t sent) {
        g_line_ns += bytes * byte_ns;
        line_.Interrupt();
        EXPECT_TRUE(eventually([&] { return line_.BytesSent() >= sent; }));
        EXPECT_EQ(sent, line_.BytesSent());
    };
    step(10, 11);
    step(37, 48);
    std::vector<uint8_t> in(48);
    length = 48;
    EXPECT_EQ(0, comm_read(&channel_, &length, in.data(), 2000));
    EXPECT_EQ(out, in);
}

#ifdef QVXSIM_PTY
TEST(SimPtyProgram, PrintsThePortAndEchoes) {
    PtyProgram program;
    ASSERT_EQ(0, program.Start(QVXSIM_PTY, "echo"));
    comm_registry_init();
    ASSERT_EQ(0, comm_register_driver(&comm_serial_driver));
    std::string path = "serial:" + program.Port() + ":19200/8/N/1/N";
    comm_channel_t channel;
    ASSERT_EQ(0, comm_create(&channel, path.c_str()));
    ASSERT_EQ(0, comm_open(&channel, path.c_str(), false));
    const char ping[] = "ping";
    uint32_t length = 4;
    EXPECT_EQ(0, comm_write(&channel, &length, ping, 1000));
    char back[4] = {};
    length = 4;
    EXPECT_EQ(0, comm_read(&channel, &length, back, 2000));
    EXPECT_EQ(0, memcmp(ping, back, 4));
    comm_close(&channel);
    comm_destroy(&channel);
    comm_registry_free();

    int status = 0;
    ASSERT_TRUE(program.Stop(&status));
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
}

// Stopped and started again with the same link, the program is a device
// unplugged and plugged in again: the port goes with it and comes back
// under its name.
TEST(SimPtyProgram, RestartedOnItsLinkKeepsThePortName) {
    char folder[] = "/tmp/qvx_sim_link_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::string link = std::string(folder) + "/port";
    comm_registry_init();
    ASSERT_EQ(0, comm_register_driver(&comm_serial_driver));
    const std::string path = "serial:" + link + ":19200/8/N/1/N";
    auto echoes = [&path] {
        comm_channel_t channel;
        if (comm_create(&channel, path.c_str()) != 0) return false;
        bool ok = comm_open(&channel, path.c_str(), false) == 0;
        uint32_t length = 4;
        ok = ok && comm_write(&channel, &length, "ping", 1000) == 0;
        char back[4] = {};
        length = 4;
        ok = ok && comm_read(&channel, &length, back, 2000) == 0 && memcmp(back, "ping", 4) == 0;
        comm_close(&channel);
        comm_destroy(&channel);
        return ok;
    };
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        PtyProgram program;
        ASSERT_EQ(0, program.Start(QVXSIM_PTY, {"--link", link.c_str(), "echo"}));
        EXPECT_EQ(link, program.Port());
        EXPECT_TRUE(echoes());
        int status = 0;
        ASSERT_TRUE(program.Stop(&status));
        struct stat st;
        EXPECT_NE(0, lstat(link.c_str(), &st));
    }
    comm_registry_free();
    rmdir(folder);
}
#endif

}  // namespace
