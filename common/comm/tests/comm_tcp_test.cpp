#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <netinet/in.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <thread>
#include <vector>
#include <unistd.h>

#include "common/comm/comm.h"
#include "common/comm/comm_tcp.h"
#include "common/err.h"

namespace {

// A loopback port that was free a moment ago.
int FreePort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr *>(&address), size) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size) != 0) {
        close(fd);
        return -1;
    }
    close(fd);
    return ntohs(address.sin_port);
}

// Echoes what it reads, up to the peer's close; counts the sessions.
std::atomic<int> g_sessions{0};
std::atomic<int> g_ended{0};
int Echo(comm_channel_t *channel, void *) {
    ++g_sessions;
    char byte;
    int rc;
    for (;;) {
        uint32_t length = 1;
        rc = comm_read(channel, &length, &byte, -1);
        if (rc != 0) break;
        rc = comm_write(channel, &length, &byte, 1000);
        if (rc != 0) break;
    }
    ++g_ended;
    return rc;
}

// Reads five bytes without a time-out, echoes them and waits for more;
// leaves its channel, thread and last code for the test.
std::atomic<comm_channel_t *> g_session{nullptr};
std::atomic<pid_t> g_session_tid{0};
std::atomic<int> g_session_rc{-1};
std::atomic<bool> g_closed{false};
int EchoFive(comm_channel_t *channel, void *) {
    g_session_tid = gettid();
    g_session = channel;
    ++g_sessions;
    char text[5];
    uint32_t length = 5;
    int rc = comm_read(channel, &length, text, -1);
    if (rc == 0) rc = comm_write(channel, &length, text, 1000);
    if (rc == 0) {
        length = 1;
        rc = comm_read(channel, &length, text, -1);
    }
    g_session_rc = rc;
    ++g_ended;
    // The channel is the closer's until its close has returned.
    for (int i = 0; i < 5000 && !g_closed; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return rc;
}

class CommTcp : public ::testing::Test {
protected:
    void SetUp() override {
        comm_registry_init();
        ASSERT_EQ(0, comm_register_driver(&comm_tcp_driver));
        comm_zero(&server_);
        comm_zero(&client_);
        g_sessions = 0;
        g_ended = 0;
        port_ = FreePort();
        ASSERT_GT(port_, 0);
        path_ = "tcp:" + std::to_string(port_);
    }
    void TearDown() override {
        comm_destroy(&client_);
        comm_destroy(&server_);
        comm_registry_free();
    }
    void Serve(comm_handler_t handler = Echo) {
        ASSERT_EQ(0, comm_create(&server_, path_.c_str()));
        serve_rc_ = -1;
        thread_ = std::thread([this, handler] {
            serve_tid_ = gettid();
            serve_rc_ = comm_serve(&server_, path_.c_str(), handler, nullptr);
        });
    }
    // The system call the accept loop's thread is in, read again through a
    // descriptor opened while there were some.
    int OpenServeSyscall() {
        return open(("/proc/self/task/" + std::to_string(serve_tid_.load()) + "/syscall").c_str(),
                    O_RDONLY | O_CLOEXEC);
    }
    // True while that thread waits with a time-out: the pause after a failed
    // accept (waiting for a connection has none).
    static bool ServePausing(int syscall_fd) {
        char text[256] = {};
        if (pread(syscall_fd, text, sizeof text - 1, 0) <= 0) return false;
        long number = -1;
        unsigned long long fds = 0, count = 0, timeout = 0;
        if (sscanf(text, "%ld %llx %llx %llx", &number, &fds, &count, &timeout) != 4) return false;
        return number == SYS_ppoll && timeout != 0;
    }
    void Stop() {
        EXPECT_EQ(0, comm_stop_server(&server_));
        thread_.join();
        EXPECT_EQ(0, serve_rc_.load());
    }
    // Connects, retrying while the server thread has not bound yet.
    int Connect(comm_channel_t *channel, const std::string &path) {
        int rc = comm_create(channel, path.c_str());
        if (rc != 0) return rc;
        for (int i = 0; i < 500; ++i) {
            rc = comm_open(channel, path.c_str(), false);
            if (rc != ERR_FILE_NOT_FOUND) return rc;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return rc;
    }

    comm_channel_t server_;
    comm_channel_t client_;
    int port_ = 0;
    std::string path_;
    std::thread thread_;
    std::atomic<int> serve_rc_{0};
    std::atomic<pid_t> serve_tid_{0};
};

TEST_F(CommTcp, EchoesNamesPeerAndStopsBlockedSessions) {
    Serve();
    ASSERT_EQ(0, Connect(&client_, path_));
    comm_channel_t second;
    comm_zero(&second);
    ASSERT_EQ(0, Connect(&second, path_));
    const char text[] = "hello";
    uint32_t length = 5;
    ASSERT_EQ(0, comm_write(&client_, &length, text, 1000));
    char back[8] = {};
    length = 5;
    ASSERT_EQ(0, comm_read(&client_, &length, back, 2000));
    EXPECT_EQ(5u, length);
    EXPECT_STREQ("hello", back);
    char name[64];
    ASSERT_EQ(0, comm_control(&client_, COMM_CONTROL_NAME2, sizeof name, name));
    EXPECT_EQ("127.0.0.1:" + std::to_string(port_), std::string(name));
    // Both sessions wait in a read without time-out; stopping wakes them.
    for (int i = 0; i < 1000 && g_sessions < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(2, g_sessions.load());
    Stop();
    EXPECT_EQ(2, g_ended.load());
    length = 1;
    EXPECT_EQ(ERR_CLOSED, comm_read(&second, &length, back, 2000));
    comm_destroy(&second);
}

// A session waiting without a time-out sleeps in the receive call itself;
// closing its channel from another thread still ends that wait.
TEST_F(CommTcp, UntimedReadGathersPartsAndEndsWhenItsChannelCloses) {
    g_session = nullptr;
    g_session_tid = 0;
    g_session_rc = -1;
    g_closed = false;
    Serve(EchoFive);
    ASSERT_EQ(0, Connect(&client_, path_));
    uint32_t length = 2;
    ASSERT_EQ(0, comm_write(&client_, &length, "he", 1000));
    length = 3;
    ASSERT_EQ(0, comm_write(&client_, &length, "llo", 1000));
    char back[8] = {};
    length = 5;
    ASSERT_EQ(0, comm_read(&client_, &length, back, 5000));
    EXPECT_STREQ("hello", back);
    // Wait until the session sleeps in its next read.
    bool in_recv = false;
    for (int i = 0; i < 5000 && !in_recv; ++i) {
        char text[64] = {};
        FILE *f = fopen(("/proc/self/task/" + std::to_string(g_session_tid.load()) + "/syscall").c_str(), "r");
        if (f != nullptr) {
            in_recv = fgets(text, sizeof text, f) != nullptr && atol(text) == SYS_recvfrom;
            fclose(f);
        }
        if (!in_recv) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(in_recv);
    std::thread closer([] {
        comm_close(g_session.load());
        g_closed = true;
    });
    for (int i = 0; i < 5000 && g_ended < 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(1, g_ended.load()) << "the close did not end the untimed read";
    // Ends a read the close left waiting, so that the test can finish.
    if (g_ended < 1) comm_close(&client_);
    closer.join();
    EXPECT_EQ(ERR_CLOSED, g_session_rc.load());
    Stop();
}

TEST_F(CommTcp, ReadTimesOutKeepingWhatArrived) {
    Serve();
    ASSERT_EQ(0, Connect(&client_, path_));
    uint32_t length = 2;
    ASSERT_EQ(0, comm_write(&client_, &length, "ab", 1000));
    char back[4] = {};
    length = 3;
    EXPECT_EQ(ERR_TIMEOUT, comm_read(&client_, &length, back, 100));
    EXPECT_EQ(2u, length);
    EXPECT_EQ(0, memcmp(back, "ab", 2));
    Stop();
}

TEST_F(CommTcp, PeerCloseEndsTheSession) {
    Serve();
    ASSERT_EQ(0, Connect(&client_, path_));
    for (int i = 0; i < 1000 && g_sessions < 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    comm_close(&client_);
    for (int i = 0; i < 1000 && g_ended < 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(1, g_ended.load());
    Stop();
}

TEST_F(CommTcp, BadAddressesAndBusyPort) {
    struct {
        const char *path;
        int rc;
    } cases[] = {
        {"tcp:abc", ERR_BAD_NET_NAME},
        {"tcp:70000", ERR_BAD_NET_NAME},
        {"tcp:127.0.0.1:", ERR_BAD_NET_NAME},
        {"tcp:-1", ERR_BAD_NET_NAME},
    };
    for (const auto &c : cases) {
        comm_channel_t channel;
        comm_zero(&channel);
        ASSERT_EQ(0, comm_create(&channel, c.path)) << c.path;
        EXPECT_EQ(c.rc, comm_open(&channel, c.path, false)) << c.path;
        EXPECT_EQ(c.rc, comm_serve(&channel, c.path, Echo, nullptr)) << c.path;
        comm_destroy(&channel);
    }
    // Nobody listens: refused.
    ASSERT_EQ(0, comm_create(&client_, path_.c_str()));
    EXPECT_EQ(ERR_FILE_NOT_FOUND, comm_open(&client_, path_.c_str(), false));
    // A second listener on a bound port is refused as busy.
    comm_destroy(&client_);
    Serve();
    ASSERT_EQ(0, Connect(&client_, "tcp:127.0.0.1:" + std::to_string(port_)));
    comm_channel_t other;
    comm_zero(&other);
    ASSERT_EQ(0, comm_create(&other, path_.c_str()));
    EXPECT_EQ(ERR_ACCESS_DENIED, comm_serve(&other, path_.c_str(), Echo, nullptr));
    comm_destroy(&other);
    Stop();
}

// Out of descriptors, the listener keeps its place and takes the waiting
// connection once some are free again.
TEST_F(CommTcp, AcceptOutOfDescriptorsTriesAgainLater) {
    Serve();
    ASSERT_EQ(0, Connect(&client_, path_));
    // Nothing of the server may need a descriptor meanwhile but the accept
    // (the sanitizers' checks open files too).
    for (int i = 0; i < 5000 && g_sessions < 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(1, g_sessions.load());
    int raw = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(raw, 0);
    timeval limit = {10, 0};
    setsockopt(raw, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    int syscall_fd = OpenServeSyscall();
    ASSERT_GE(syscall_fd, 0);
    rlimit old;
    ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &old));
    rlimit low = old;
    if (low.rlim_cur > 256) low.rlim_cur = 256;
    ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &low));
    std::vector<int> held;
    for (int fd = dup(raw); fd >= 0; fd = dup(raw)) held.push_back(fd);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port_));
    EXPECT_EQ(0, connect(raw, reinterpret_cast<sockaddr *>(&address), sizeof address));
    bool paused = false;
    for (int i = 0; i < 30000 && !paused; ++i) {
        paused = ServePausing(syscall_fd);
        if (!paused) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    for (int fd : held) close(fd);
    EXPECT_TRUE(paused);
    ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &old));
    EXPECT_EQ(1, send(raw, "x", 1, MSG_NOSIGNAL));
    char back = 0;
    EXPECT_EQ(1, recv(raw, &back, 1, 0));
    EXPECT_EQ('x', back);
    close(raw);
    close(syscall_fd);
    Stop();
}

}  // namespace
