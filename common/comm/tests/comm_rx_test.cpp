// The receive buffer of the serial and FTDI ports: what one read of the
// port brought is served to later reads, and time-outs, cancellation,
// purges and the counts of short reads are those of an unbuffered port.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

#include "common/comm/comm.h"
#include "common/comm/comm_io.h"
#include "common/comm/comm_rx.h"
#include "common/comm/comm_serial.h"
#include "common/comm/comm_tcp.h"
#include "common/comm/comm_wait.h"
#include "common/comm/ftdi.h"
#include "common/err.h"
#include "ftdi_tree_helper.h"
#include "sim/sim_line.h"
#include "sim/tests/sim_channel.h"

namespace {

class Quiet : public SimDevice {
public:
    void OnReceive(SimLine &, const uint8_t *, size_t) override {}
};

// Bytes waiting in the terminal's input queue.
int Waiting(int fd) {
    int n = 0;
    ioctl(fd, FIONREAD, &n);
    return n;
}

// Until the terminal holds count bytes (or 2 s pass).
void WaitWaiting(int fd, int count) {
    for (int i = 0; i < 2000 && Waiting(fd) != count; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(count, Waiting(fd));
}

TEST(CommRx, TakesAndSettlesByTheLineRate) {
    comm_rx_t rx;
    comm_rx_clear(&rx);
    uint8_t out[4];
    EXPECT_EQ(0u, comm_rx_take(&rx, out, sizeof out));
    // 100 bytes at 9600 baud are 104 ms on the line: capped at 10 ms.
    EXPECT_EQ(10000000, comm_rx_settle_ns(100, 9600, -1));
    EXPECT_EQ(2 * 10000000000LL / 115200, comm_rx_settle_ns(2, 115200, -1));
    // One byte missing: waiting for it is as good; an unknown rate: no guess.
    EXPECT_EQ(0, comm_rx_settle_ns(1, 9600, -1));
    EXPECT_EQ(0, comm_rx_settle_ns(50, 0, -1));
    // Never past the deadline.
    EXPECT_EQ(0, comm_rx_settle_ns(100, 9600, comm_now_ns() - 1));
    EXPECT_GE(2000000, comm_rx_settle_ns(100, 9600, comm_now_ns() + 2000000));
}

class SerialRx : public SimChannelTest {
protected:
    void SetUp() override {
        SimChannelTest::SetUp();
        if (HasFatalFailure()) return;
        CreateChannel(&quiet_, "9600/8/N/1/N");
        if (HasFatalFailure()) return;
        ASSERT_EQ(0, comm_open(&channel_, path_.c_str(), false));
    }
    int Port() { return static_cast<comm_serial_t *>(channel_.context)->port; }
    // Sends bytes and waits until they are at the system's end.
    void Arrive(const char *text) {
        line_.Send(text, strlen(text));
        WaitWaiting(Port(), static_cast<int>(strlen(text)));
    }
    int Read(uint8_t *buf, uint32_t want, int32_t timeout_ms, uint32_t *got) {
        *got = want;
        return comm_read(&channel_, got, buf, timeout_ms);
    }
    Quiet quiet_;
};

TEST_F(SerialRx, OneReadOfThePortServesTheBytesThatFollow) {
    Arrive("frame");
    uint8_t buf[8] = {};
    uint32_t got = 0;
    ASSERT_EQ(0, Read(buf, 1, 1000, &got));
    EXPECT_EQ(1u, got);
    // The port was emptied by that one read; the rest comes without waiting.
    EXPECT_EQ(0, Waiting(Port()));
    for (const char c : std::string("rame")) {
        ASSERT_EQ(0, Read(buf, 1, 0, &got));
        EXPECT_EQ(1u, got);
        EXPECT_EQ(c, static_cast<char>(buf[0]));
    }
    EXPECT_EQ(ERR_TIMEOUT, Read(buf, 1, 0, &got));
    EXPECT_EQ(0u, got);
}

TEST_F(SerialRx, ShortReadsCountHeldAndNewBytes) {
    Arrive("abc");
    uint8_t buf[16] = {};
    uint32_t got = 0;
    ASSERT_EQ(0, Read(buf, 1, 1000, &got));
    Arrive("de");
    // Two held, two from the port, then the time-out.
    EXPECT_EQ(ERR_TIMEOUT, Read(buf, 10, 30, &got));
    ASSERT_EQ(4u, got);
    EXPECT_EQ(0, memcmp(buf, "bcde", 4));
    // With time-out 0 too.
    Arrive("xyz");
    ASSERT_EQ(0, Read(buf, 1, 0, &got));
    EXPECT_EQ(ERR_TIMEOUT, Read(buf, 5, 0, &got));
    ASSERT_EQ(2u, got);
    EXPECT_EQ(0, memcmp(buf, "yz", 2));
}

TEST_F(SerialRx, PurgeAndReopenDropWhatIsHeld) {
    Arrive("abc");
    uint8_t buf[4];
    uint32_t got = 0;
    ASSERT_EQ(0, Read(buf, 1, 1000, &got));
    ASSERT_EQ(0, comm_control(&channel_, COMM_CONTROL_PURGE_RX, 0, nullptr));
    EXPECT_EQ(ERR_TIMEOUT, Read(buf, 1, 0, &got));
    EXPECT_EQ(0u, got);
    Arrive("def");
    ASSERT_EQ(0, Read(buf, 1, 1000, &got));
    ASSERT_EQ(0, comm_close(&channel_));
    ASSERT_EQ(0, comm_open(&channel_, path_.c_str(), false));
    EXPECT_EQ(ERR_TIMEOUT, Read(buf, 1, 0, &got));
    EXPECT_EQ(0u, got);
}

// A read waiting for the rest of a frame, at any point of its wait, ends
// at the close with what it had.
TEST_F(SerialRx, CloseEndsAReadWaitingForTheRest) {
    std::atomic<int> result{-1};
    std::atomic<uint32_t> count{0};
    uint8_t buf[64] = {};
    Arrive("ab");
    std::thread reader([&] {
        uint32_t got = sizeof buf;
        result = comm_read(&channel_, &got, buf, -1);
        count = got;
    });
    // The reader has taken the bytes from the port.
    WaitWaiting(Port(), 0);
    line_.Send("c", 1);
    EXPECT_EQ(0, comm_close(&channel_));
    reader.join();
    EXPECT_EQ(ERR_CLOSED, result.load());
    ASSERT_GE(count.load(), 2u);
    EXPECT_EQ(0, memcmp(buf, "ab", 2));
}

// A frame at the line rate: the reader waits for it as a whole, and gets
// every byte in order.
TEST_F(SerialRx, FrameAtTheLineRateArrivesWhole) {
    line_.SetPaced(true);
    std::string frame(200, '\0');
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<char>(i);
    line_.Send(frame.data(), frame.size());
    std::string back(frame.size(), '\0');
    uint32_t got = 0;
    ASSERT_EQ(0, Read(reinterpret_cast<uint8_t *>(back.data()), 200, 2000, &got));
    EXPECT_EQ(200u, got);
    EXPECT_EQ(frame, back);
}

class FtdiRx : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(0, line_.Open());
        ASSERT_EQ(0, line_.Start(&quiet_));
        tree_.AddDevice("1-1", "QELTRO TQ-212", "FT01", {{"ttyUSB0", line_.SlavePath()}});
        tree_.Use();
        // The terminal's queue, seen from beside the converter's handle.
        watch_ = open(line_.SlavePath(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_LE(0, watch_);
        uint32_t n = 0;
        ASSERT_EQ(FT_OK, FT_CreateDeviceInfoList(&n));
        ASSERT_EQ(1u, n);
        ASSERT_EQ(FT_OK, FT_Open(0, &h_));
        ASSERT_EQ(FT_OK, FT_SetBaudRate(h_, 9600));
    }
    void TearDown() override {
        if (h_ != nullptr) FT_Close(h_);
        if (watch_ >= 0) close(watch_);
        line_.Stop();
    }
    void Arrive(const char *text) {
        line_.Send(text, strlen(text));
        WaitWaiting(watch_, static_cast<int>(strlen(text)));
    }
    Quiet quiet_;
    SimLine line_;
    FtdiTree tree_;
    int watch_ = -1;
    FT_HANDLE h_ = nullptr;
};

TEST_F(FtdiRx, HeldBytesShortReadsAndPurge) {
    ASSERT_EQ(FT_OK, FT_SetTimeouts(h_, 1000, 1000));
    Arrive("abc");
    uint8_t buf[16] = {};
    uint32_t done = 0;
    ASSERT_EQ(FT_OK, FT_Read(h_, buf, 1, &done));
    EXPECT_EQ(1u, done);
    EXPECT_EQ(0, Waiting(watch_));
    Arrive("de");
    ASSERT_EQ(FT_OK, FT_SetTimeouts(h_, 30, 1000));
    // A time-out is a success with the count that came.
    EXPECT_EQ(FT_OK, FT_Read(h_, buf, 10, &done));
    ASSERT_EQ(4u, done);
    EXPECT_EQ(0, memcmp(buf, "bcde", 4));
    Arrive("xyz");
    ASSERT_EQ(FT_OK, FT_Read(h_, buf, 1, &done));
    ASSERT_EQ(FT_OK, FT_Purge(h_, FT_PURGE_RX));
    ASSERT_EQ(FT_OK, FT_SetTimeouts(h_, 0, 1000));
    EXPECT_EQ(FT_OK, FT_Read(h_, buf, 4, &done));
    EXPECT_EQ(0u, done);
}

// As on the serial port: what a reader says is on its way changes when its
// reads return, never what they return.
TEST_F(FtdiRx, ExpectedBytesChangeNoResult) {
    ASSERT_EQ(FT_OK, FT_SetTimeouts(h_, 1000, 1000));
    ftdi_expect(h_, 10);
    Arrive("abcd");
    uint8_t b = 0;
    uint32_t done = 0;
    for (const char c : std::string("abcd")) {
        ASSERT_EQ(FT_OK, FT_Read(h_, &b, 1, &done));
        ASSERT_EQ(1u, done);
        EXPECT_EQ(c, static_cast<char>(b));
    }
    // Six more were announced; none come: the time-out's count as before.
    ASSERT_EQ(FT_OK, FT_SetTimeouts(h_, 30, 1000));
    EXPECT_EQ(FT_OK, FT_Read(h_, &b, 1, &done));
    EXPECT_EQ(0u, done);
    // A write starts a new exchange: the hint is gone, the bytes still read.
    ftdi_expect(h_, 50);
    ASSERT_EQ(FT_OK, FT_Write(h_, "q", 1, &done));
    Arrive("ef");
    uint8_t two[2] = {};
    ASSERT_EQ(FT_OK, FT_Read(h_, two, 2, &done));
    EXPECT_EQ(2u, done);
    EXPECT_EQ(0, memcmp(two, "ef", 2));
    // A handle that is not open takes the hint without a fault.
    ftdi_expect(nullptr, 3);
}

TEST_F(FtdiRx, CancelEndsAReadWaitingForTheRest) {
    ASSERT_EQ(FT_OK, FT_SetTimeouts(h_, FT_WAIT_FOREVER, FT_WAIT_FOREVER));
    std::atomic<FT_STATUS> status{FT_OK};
    std::atomic<uint32_t> count{0};
    uint8_t buf[64] = {};
    Arrive("ab");
    std::thread reader([&] {
        uint32_t done = 0;
        status = FT_Read(h_, buf, sizeof buf, &done);
        count = done;
    });
    WaitWaiting(watch_, 0);
    ftdi_cancel(h_);
    reader.join();
    EXPECT_EQ(FT_IO_ERROR, status.load());
    ASSERT_EQ(2u, count.load());
    EXPECT_EQ(0, memcmp(buf, "ab", 2));
}

}  // namespace

namespace {

// A channel connected to a bare loopback socket that the test drives.
class TcpRx : public ::testing::Test {
protected:
    void SetUp() override {
        comm_registry_init();
        ASSERT_EQ(0, comm_register_driver(&comm_tcp_driver));
        comm_zero(&channel_);
        int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_LE(0, listener);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ASSERT_EQ(0, bind(listener, reinterpret_cast<sockaddr *>(&address), size));
        ASSERT_EQ(0, listen(listener, 1));
        ASSERT_EQ(0, getsockname(listener, reinterpret_cast<sockaddr *>(&address), &size));
        const std::string path = "tcp:" + std::to_string(ntohs(address.sin_port));
        ASSERT_EQ(0, comm_create(&channel_, path.c_str()));
        ASSERT_EQ(0, comm_open(&channel_, path.c_str(), false));
        peer_ = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        close(listener);
        ASSERT_LE(0, peer_);
    }
    void TearDown() override {
        if (peer_ >= 0) close(peer_);
        comm_destroy(&channel_);
        comm_registry_free();
    }
    int Read(void *buf, uint32_t want, int32_t timeout_ms, uint32_t *got) {
        *got = want;
        return comm_read(&channel_, got, buf, timeout_ms);
    }
    std::string Receive(size_t count) {
        std::string bytes(count, '\0');
        size_t got = 0;
        while (got < count) {
            ssize_t n = recv(peer_, bytes.data() + got, count - got, 0);
            if (n <= 0) break;
            got += size_t(n);
        }
        bytes.resize(got);
        return bytes;
    }
    comm_channel_t channel_;
    int peer_ = -1;
};

TEST_F(TcpRx, AFrameIsOneReceiveAndTheRestIsServedFromIt) {
    const std::string frame = std::string(1, '\x81') + std::string(12, 'h') + std::string(100, 'd') + "tail";
    ASSERT_EQ(ssize_t(frame.size()), send(peer_, frame.data(), frame.size(), 0));
    ASSERT_EQ(0, shutdown(peer_, SHUT_WR));
    char buf[128] = {};
    uint32_t got = 0;
    ASSERT_EQ(0, Read(buf, 1, 1000, &got));
    int queued = -1;
    ioctl(static_cast<comm_tcp_t *>(channel_.context)->sock, FIONREAD, &queued);
    EXPECT_EQ(0, queued);
    ASSERT_EQ(0, Read(buf, 12, 0, &got));
    EXPECT_EQ(std::string(12, 'h'), std::string(buf, 12));
    ASSERT_EQ(0, Read(buf, 100, 0, &got));
    EXPECT_EQ(std::string(100, 'd'), std::string(buf, 100));
    // The held tail comes before the end of the connection is seen.
    EXPECT_EQ(ERR_CLOSED, Read(buf, 10, 1000, &got));
    ASSERT_EQ(4u, got);
    EXPECT_EQ("tail", std::string(buf, 4));
}

TEST_F(TcpRx, LargeReadsAndShortReadCounts) {
    std::string data(20000, '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = char(i * 7);
    ASSERT_EQ(ssize_t(data.size()), send(peer_, data.data(), data.size(), 0));
    std::string back(data.size() + 10, '\0');
    uint32_t got = 0;
    ASSERT_EQ(0, Read(back.data(), 1, 1000, &got));
    ASSERT_EQ(0, Read(back.data() + 1, 19999, 2000, &got));
    back.resize(data.size());
    EXPECT_EQ(data, back);
    ASSERT_EQ(ssize_t(3), send(peer_, "xyz", 3, 0));
    char buf[8];
    ASSERT_EQ(0, Read(buf, 1, 1000, &got));
    EXPECT_EQ(ERR_TIMEOUT, Read(buf, 8, 30, &got));
    ASSERT_EQ(2u, got);
    EXPECT_EQ("yz", std::string(buf, 2));
}

TEST_F(TcpRx, JoinedWritesCarryHeadAndData) {
    const std::string head = "HEADhead";
    struct Case {
        size_t data;
    } cases[] = {{0}, {100}, {5000}, {100000}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.data);
        const std::string data(c.data, 'z');
        std::string received;
        std::thread reader([&] { received = Receive(head.size() + data.size()); });
        uint32_t sent = 0;
        EXPECT_EQ(0, comm_write_joined(&channel_, head.data(), uint32_t(head.size()), data.data(),
                                       uint32_t(data.size()), 2000, &sent));
        reader.join();
        EXPECT_EQ(head.size() + data.size(), sent);
        EXPECT_EQ(head + data, received);
    }
    // A closed channel sends nothing and says so.
    ASSERT_EQ(0, comm_close(&channel_));
    uint32_t sent = 99;
    EXPECT_NE(0, comm_write_joined(&channel_, "ab", 2, "cd", 2, 100, &sent));
    EXPECT_EQ(0u, sent);
}

}  // namespace

namespace {

// What a reader says is on its way changes when its reads return, never
// what they return: the bytes that came, then the time-out as before.
TEST_F(SerialRx, ExpectedBytesChangeNoResult) {
    line_.SetPaced(true);
    comm_expect(&channel_, 10);
    line_.Send("abcd", 4);
    uint8_t b = 0;
    uint32_t got = 0;
    for (const char c : std::string("abcd")) {
        ASSERT_EQ(0, Read(&b, 1, 1000, &got));
        EXPECT_EQ(c, static_cast<char>(b));
    }
    // Six more were announced; none come.
    EXPECT_EQ(ERR_TIMEOUT, Read(&b, 1, 30, &got));
    EXPECT_EQ(0u, got);
    // A channel that has no use for the hint takes it without a fault.
    comm_channel_t tcp;
    comm_zero(&tcp);
    comm_expect(&tcp, 3);
}

}  // namespace
