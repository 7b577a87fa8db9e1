// The remote session against servers that stall over loopback TCP: a
// silent server after the login, a greeting sent a byte at a time, and an
// access point that refuses the session. Every wait ends with an error.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/tests/login_util.h"
#include "qvxcwin/client/tests/client_fixture.h"

namespace {

// Connections on a loopback port, each served by its script in turn on a
// thread of the server's and closed when its script returns (hold() keeps
// it open, silent, until the test ends).
class ScriptedServer {
public:
    using Script = std::function<void(int fd, const std::atomic<bool> &stop)>;
    explicit ScriptedServer(Script script) : ScriptedServer(std::vector<Script>{std::move(script)}) {}
    explicit ScriptedServer(std::vector<Script> scripts) {
        port_ = free_port();
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        int on = 1;
        setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(uint16_t(port_));
        listening_ = bind(listener_, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
                     listen(listener_, 1) == 0;
        thread_ = std::thread([this, scripts] {
            for (size_t i = 0; i < scripts.size(); ++i) {
                int fd = accept(listener_, nullptr, nullptr);
                if (fd < 0) return;
                ++accepted_;
                scripts[i](fd, stop_);
                close(fd);
            }
        });
    }
    int accepted() const { return accepted_.load(); }
    ~ScriptedServer() {
        stop_ = true;
        shutdown(listener_, SHUT_RDWR);
        thread_.join();
        close(listener_);
    }
    bool listening() const { return listening_; }
    std::string address() const { return "tcp:127.0.0.1:" + std::to_string(port_); }

private:
    int port_ = 0;
    int listener_ = -1;
    bool listening_ = false;
    std::atomic<int> accepted_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

void send_all(int fd, const std::string &bytes) { send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }

void hold(const std::atomic<bool> &stop) {
    while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

const char kGreeting[] = "QVX server V2.1.41 P1.2\r\n\r\n";

// Greets, answers the login frame with all rights, and says no more.
void greet_and_fall_silent(int fd, const std::atomic<bool> &stop) {
    send_all(fd, kGreeting);
    char frame[64];
    recv(fd, frame, sizeof frame, 0);
    send_all(fd, std::string("\0\0\0\0\1\0\0\0\xff", 9));
    hold(stop);
}

// Turned away as a full access point does it.
void refuse_as_full(int fd, const std::atomic<bool> &) {
    send_all(fd, "27 3 error\r\ntoo many client connections\r\n");
}

// Greets, then drops the connection without a word once the login comes,
// as an access point that makes room for another.
void drop_at_login(int fd, const std::atomic<bool> &) {
    send_all(fd, kGreeting);
    char frame[64];
    recv(fd, frame, sizeof frame, 0);
}

// Greets and answers the login frame with rights 0: a wrong password.
void deny_login(int fd, const std::atomic<bool> &) {
    send_all(fd, kGreeting);
    char frame[64];
    recv(fd, frame, sizeof frame, 0);
    send_all(fd, std::string("\0\0\0\0\1\0\0\0\0", 9));
}

class RemoteDeadlines : public ::testing::Test {
protected:
    void SetUp() override {
        qvxc_session_reset(&session);
        qvxc_remote_timing_t fast = {200, 300};
        qvxc_remote_set_timing(&fast);
    }
    void TearDown() override {
        qvxc_session_close(&session);
        qvxc_remote_set_timing(nullptr);
        qvxc_remote_set_retry(nullptr);
    }
    qvxc_session_t session;
};

// A silent server gives the connection error at the read time-out; the
// calls waiting for the session's lock get it at once after it, and no later
// call reads what the server might still send.
TEST_F(RemoteDeadlines, SilentServerGivesTheConnectionError) {
    ScriptedServer server(greet_and_fall_silent);
    ASSERT_TRUE(server.listening());
    ASSERT_EQ(0, qvxc_session_open_remote(&session, server.address().c_str(), "anna", "pw"));
    std::atomic<int> results[3];
    std::atomic<int> causes[3];
    std::thread callers[3];
    for (int i = 0; i < 3; ++i)
        callers[i] = std::thread([&, i] {
            bbuf_t answer;
            bbuf_zero(&answer);
            results[i] = qvxc_request_server_id(&session, &answer);
            causes[i] = LastError::Get().cause;
            qvxc_free_answer(&session, &answer);
        });
    for (auto &t : callers) t.join();
    int timed_out = 0;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(QVXC_ERR_CHANNEL, results[i].load());
        timed_out += causes[i].load() == ERR_TIMEOUT;
    }
    // One waited for the answer; the others found the session closed.
    EXPECT_EQ(1, timed_out);
}

TEST_F(RemoteDeadlines, GreetingHasOneDeadlineForAllItsBytes) {
    // Never ends: each byte well within any time-out of its own.
    ScriptedServer server([](int fd, const std::atomic<bool> &stop) {
        const std::string greeting = "QVX server V2.1.41 P1.2\r\n\r\n";
        for (size_t i = 0; !stop; ++i) {
            send_all(fd, greeting.substr(i % 2, 1));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    ASSERT_TRUE(server.listening());
    EXPECT_EQ(QVXC_ERR_CHANNEL, qvxc_session_open_remote(&session, server.address().c_str(), "a", "b"));
    LastError e = LastError::Get();
    EXPECT_EQ(ERR_TIMEOUT, e.cause);
    EXPECT_EQ("read failure", e.text);
    EXPECT_EQ(0, session.open);
}

// A connection turned away before its login is tried again after a short
// wait, as often as the attempts allow; the last one's failure is the
// error. A wrong password or a silent server is not tried again.
TEST_F(RemoteDeadlines, TurnedAwayConnectionsAreTriedAgain) {
    qvxc_remote_retry_t three = {3, 1};
    qvxc_remote_set_retry(&three);
    {
        ScriptedServer server({refuse_as_full, drop_at_login, greet_and_fall_silent});
        ASSERT_TRUE(server.listening());
        EXPECT_EQ(0, qvxc_session_open_remote(&session, server.address().c_str(), "anna", "pw"));
        EXPECT_EQ(3, server.accepted());
        EXPECT_EQ(0xffu, session.access_level);
        qvxc_session_close(&session);
    }
    struct {
        std::vector<ScriptedServer::Script> scripts;
        int code;
        int cause;
        int connections;
    } cases[] = {
        {{drop_at_login, refuse_as_full, refuse_as_full}, QVXC_ERR_SERVER, 3, 3},
        {{refuse_as_full, refuse_as_full, drop_at_login}, QVXC_ERR_CHANNEL, ERR_CLOSED, 3},
        {{deny_login, greet_and_fall_silent}, QVXC_ERR_ACCESS, 0, 1},
        {{[](int, const std::atomic<bool> &stop) { hold(stop); }}, QVXC_ERR_CHANNEL, ERR_TIMEOUT, 1},
    };
    for (auto &c : cases) {
        ScriptedServer server(c.scripts);
        ASSERT_TRUE(server.listening());
        EXPECT_EQ(c.code, qvxc_session_open_remote(&session, server.address().c_str(), "anna", "pw"));
        EXPECT_EQ(c.cause, LastError::Get().cause);
        EXPECT_EQ(0, session.open);
        EXPECT_EQ(c.connections, server.accepted());
    }
}

// The server library's own access point, full: the refusal is the error.
class RefusedSession : public UserFolder {};

TEST_F(RefusedSession, FullAccessPointSaysSo) {
    int port = free_port();
    WriteConfig("/server\ntcp:" + std::to_string(port) + " 1\n/server/limits\nsessions 1\n/user/1\nlogin anna\n"
                "password " + md5_hex("pw") + "\nrights r\n");
    qvxc_session_t local = {};
    ASSERT_EQ(0, qvxc_session_open_file(&local, QVX_SERVER_LIBRARY, dir.c_str(), dir.c_str(), dir.c_str()));
    const std::string address = "tcp:127.0.0.1:" + std::to_string(port);
    qvxc_session_t first = {};
    ASSERT_EQ(0, open_remote_when_listening(&first, address, "anna", "pw"));
    qvxc_session_t second = {};
    EXPECT_EQ(QVXC_ERR_SERVER, qvxc_session_open_remote(&second, address.c_str(), "anna", "pw"));
    LastError e = LastError::Get();
    EXPECT_EQ(3, e.cause);
    EXPECT_EQ("too many client connections", e.text);
    EXPECT_EQ(0, qvxc_session_close(&first));
    EXPECT_EQ(0, qvxc_session_close(&local));
}

}  // namespace
