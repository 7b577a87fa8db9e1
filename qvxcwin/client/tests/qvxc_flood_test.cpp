// Connections that connect and never log in, against the server library's
// access point, and a client of this library next to them: it logs in and
// is served, the cap of logged-in sessions holds, and the server's threads
// stay bounded. The library always connects from 127.0.0.1; the flood comes
// from there or from 127.0.0.2.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "common/tests/login_util.h"
#include "qvxcwin/client/tests/client_fixture.h"

namespace {

// Idle connections from one loopback address; with reconnect, one the
// server closes is opened again at once, on a thread of its own.
class IdleFlood {
public:
    IdleFlood(int port, const char *source, int count, bool reconnect) : port_(port), source_(source) {
        for (int i = 0; i < count; ++i) fds_.push_back(connected());
        if (reconnect) thread_ = std::thread([this] { keep_up(); });
    }
    ~IdleFlood() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        for (int fd : fds_)
            if (fd >= 0) close(fd);
    }
    // Connections made, the first ones included.
    long made() const { return made_.load(); }

private:
    int connected() {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        inet_pton(AF_INET, source_, &from.sin_addr);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(uint16_t(port_));
        if (bind(fd, reinterpret_cast<sockaddr *>(&from), sizeof from) != 0 ||
            connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
            close(fd);
            return -1;
        }
        ++made_;
        return fd;
    }
    void keep_up() {
        std::vector<pollfd> polled(fds_.size());
        while (!stop_) {
            for (size_t i = 0; i < fds_.size(); ++i) polled[i] = {fds_[i], POLLIN, 0};
            poll(polled.data(), polled.size(), 10);
            for (size_t i = 0; i < fds_.size(); ++i) {
                if ((polled[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
                char buffer[512];
                ssize_t n = recv(fds_[i], buffer, sizeof buffer, MSG_DONTWAIT);
                if (n > 0 || (n < 0 && errno == EAGAIN)) continue;  // the greeting
                close(fds_[i]);
                fds_[i] = connected();
            }
        }
    }

    int port_;
    const char *source_;
    std::vector<int> fds_;
    std::atomic<long> made_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class Flood : public UserFolder {
protected:
    void SetUp() override {
        UserFolder::SetUp();
        port = free_port();
        ASSERT_GT(port, 0);
        // 16 waiting for their login at most: with the threads of ended
        // connections counted until joined, the access point's threads are
        // bounded by 2 + 16 + 16 / 4 + 1 whatever the machine's load.
        WriteConfig("/server\ntcp:" + std::to_string(port) + " 1\n/server/limits\nsessions 2\nunauthenticated 16\n"
                    "/user/1\nlogin anna\npassword " + md5_hex("pw") + "\nrights r\n");
        ASSERT_EQ(0, qvxc_session_open_file(&local, QVX_SERVER_LIBRARY, dir.c_str(), dir.c_str(), dir.c_str()));
        address = "tcp:127.0.0.1:" + std::to_string(port);
        // The access point listens once a session can be had.
        qvxc_session_t probe = {};
        ASSERT_EQ(0, open_remote_when_listening(&probe, address, "anna", "pw"));
        qvxc_session_close(&probe);
        threads_before = thread_count();
        qvxc_remote_retry_t quick = {1, 1};
        qvxc_remote_set_retry(&quick);
    }
    void TearDown() override {
        qvxc_remote_set_retry(nullptr);
        qvxc_session_close(&local);
        UserFolder::TearDown();
    }
    // Connections may make this many attempts, 1 ms apart at first.
    void attempts(int32_t n) {
        qvxc_remote_retry_t retry = {n, 1};
        qvxc_remote_set_retry(&retry);
    }
    // A session of the library that logs in and is answered a request.
    void served(qvxc_session_t *session) {
        *session = {};
        ASSERT_EQ(0, qvxc_session_open_remote(session, address.c_str(), "anna", "pw"))
            << LastError::Get().text << " (" << LastError::Get().cause << ")";
        bbuf_t answer;
        bbuf_zero(&answer);
        qvxs_request_t r = {};
        r.command = 131;
        r.answer = &answer;
        EXPECT_EQ(0, qvxc_call(session, &r));
        qvxc_free_answer(session, &answer);
    }
    // Once an idle flood has been taken in: the server holds a thread for
    // each logged-in session and for each connection it keeps waiting for
    // a login (four of one address), none for the rest.
    void threads_settle(int logged_in) {
        EXPECT_TRUE(eventually([&] { return thread_count() - threads_before <= 4 + logged_in; }, 30))
            << thread_count() - threads_before << " more threads";
    }
    // While a flood comes back as fast as it is closed: the server's
    // threads stay within the logged-in sessions, those waiting for a login
    // (16) and as many again that are ending; one more is the flood's.
    void threads_bounded() {
        for (int i = 0; i < 20; ++i) {
            int more = thread_count() - threads_before;
            EXPECT_LE(more, 2 + 2 * 16 + 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    qvxc_session_t local = {};
    int port = 0;
    std::string address;
    int threads_before = 0;
};

TEST_F(Flood, AClientFromAnotherAddressIsServedAtOnce) {
    IdleFlood flood(port, "127.0.0.2", 400, false);
    qvxc_session_t session;
    served(&session);
    threads_settle(1);
    qvxc_session_close(&session);
}

// The flood comes from the client's own address, so that the address
// gives no hint: the client still gets through within three attempts.
TEST_F(Flood, AClientFromTheFloodingAddressIsServedWithinThreeAttempts) {
    IdleFlood flood(port, "127.0.0.1", 400, false);
    attempts(3);
    qvxc_session_t session;
    served(&session);
    threads_settle(1);
    qvxc_session_close(&session);
}

TEST_F(Flood, TheCapOfLoggedInSessionsHolds) {
    IdleFlood flood(port, "127.0.0.2", 400, true);
    qvxc_session_t first, second;
    served(&first);
    served(&second);
    attempts(3);
    qvxc_session_t third = {};
    EXPECT_EQ(QVXC_ERR_SERVER, qvxc_session_open_remote(&third, address.c_str(), "anna", "pw"));
    LastError e = LastError::Get();
    EXPECT_EQ(3, e.cause);
    EXPECT_EQ("too many client connections", e.text);
    qvxc_session_close(&first);
    // The ended session's place is free again.
    EXPECT_TRUE(eventually([&] {
        third = {};
        if (qvxc_session_open_remote(&third, address.c_str(), "anna", "pw") != 0) return false;
        qvxc_session_close(&third);
        return true;
    }));
    threads_bounded();
    qvxc_session_close(&second);
}

}  // namespace
