// Sessions of the access points over loopback TCP, with a plain socket as
// the remote client: greeting, text commands, binary frames with progress,
// login and rights, the client list, and the limits on what a client sends.
#include "server/qvxs_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "common/comm/comm_tcp.h"
#include "common/err.h"
#include "common/tests/login_util.h"
#include "server/tests/site_fixture.h"

namespace {

std::string u32(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[size_t(i)] = char(v >> (8 * i));
    return s;
}

uint32_t get_u32(const std::string &s, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | uint8_t(s[at + size_t(i)]);
    return v;
}

std::string frame(uint8_t command, uint32_t device, uint32_t argument, const std::string &input) {
    return std::string(1, char(command)) + u32(device) + u32(argument) + u32(uint32_t(input.size())) +
           input;
}

// A remote client on a plain socket; every receive is bounded.
class Peer {
public:
    explicit Peer(int port) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        timeval limit = {10, 0};
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(uint16_t(port));
        for (int i = 0; i < 2000; ++i) {
            if (connect(fd_, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
                connected_ = true;
                break;
            }
            close(fd_);
            fd_ = socket(AF_INET, SOCK_STREAM, 0);
            setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    ~Peer() { close(fd_); }
    bool connected() const { return connected_; }
    void send_text(const std::string &text) {
        ASSERT_EQ(ssize_t(text.size()), ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL));
    }
    // Exactly n bytes, or what came before the peer closed.
    std::string receive(size_t n) {
        std::string out;
        char buffer[4096];
        while (out.size() < n) {
            ssize_t got = recv(fd_, buffer, std::min(sizeof buffer, n - out.size()), 0);
            if (got <= 0) break;
            out.append(buffer, size_t(got));
        }
        return out;
    }
    // True when the server closed the connection (nothing more arrives).
    bool closed() {
        char byte;
        return recv(fd_, &byte, 1, 0) == 0;
    }
    std::string local_name() const {
        sockaddr_in address{};
        socklen_t size = sizeof address;
        getsockname(fd_, reinterpret_cast<sockaddr *>(&address), &size);
        return "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    }
    // Status, answer; progress frames before the answer go to progress.
    void answer(uint32_t *status, std::string *bytes, std::vector<std::string> *progress = nullptr) {
        for (;;) {
            std::string head = receive(8);
            ASSERT_EQ(8u, head.size());
            if (get_u32(head, 0) == 12) {
                std::string rest = receive(4);
                ASSERT_EQ(4u, rest.size());
                std::string data = receive(get_u32(rest, 0));
                if (progress != nullptr) progress->push_back(head.substr(4) + rest + data);
                continue;
            }
            *status = get_u32(head, 0);
            *bytes = receive(get_u32(head, 4));
            return;
        }
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

std::atomic<int> g_progress_result{0};

// 140: sends two progress values and answers "done" unless a progress
// write failed. 139: sends progress until a write fails (bounded).
int progress_handler(qvxs_request_t *request) {
    if (request->command == 139) {
        int rc = 0;
        for (int i = 0; i < 5000 && rc == 0; ++i) {
            rc = request->progress(request->progress_context, i, 0, nullptr);
            if (rc == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        g_progress_result = rc;
        return rc;
    }
    if (request->command != 140) return qvxs_call(request);
    g_progress_result = request->progress(request->progress_context, 7, 3, "abc");
    if (g_progress_result == 0)
        g_progress_result = request->progress(request->progress_context, 1002, 0, nullptr);
    if (g_progress_result != 0) return g_progress_result;
    bbuf_alloc(request->answer, 4);
    bbuf_write_bytes(request->answer, "done", 4);
    return 0;
}

class ClientTest : public SiteFixture {
protected:
    void SetUp() override {
        SiteFixture::SetUp();
        comm_register_driver(&comm_tcp_driver);
        ASSERT_EQ(0, rebuild("/site\nname s\n/device/1\nname d1\ntype TEST\npath test:a\n"
                             "/user/1\nlogin anna\npassword " + md5_hex("pw") + "\nrights a\n"
                             "/user/2\nlogin rita\npassword " + md5_hex("") + "\nrights r\n"));
        port = free_port();
        ASSERT_GT(port, 0);
        banner = qvxs_get_banner();
        open_manager(qvxs_call);
    }
    void TearDown() override {
        qvxs_client_manager_set_timeout(QVXS_CLIENT_TIMEOUT_MS);
        SiteFixture::TearDown();
    }
    void open_manager(qvxs_call_fn handler) {
        qvxs_client_manager_close();
        cfg_tree_t settings;
        cfg_zero(&settings);
        cfg_init(&settings);
        cfg_set(&settings, "server", ("tcp:" + std::to_string(port)).c_str(), "1");
        ASSERT_EQ(0, qvxs_client_manager_open(&settings, handler));
        cfg_free(&settings);
    }
    // A connected peer past the greeting.
    std::unique_ptr<Peer> greeted() {
        auto peer = std::make_unique<Peer>(port);
        EXPECT_TRUE(peer->connected());
        EXPECT_EQ(banner + "\r\n\r\n", peer->receive(banner.size() + 4));
        return peer;
    }
    int port = 0;
    std::string banner;
};

TEST_F(ClientTest, TextCommandsAnswerByteForByte) {
    auto peer = greeted();
    std::string id = banner + "\r\n" + std::string(1, '\0');
    std::string long_word(300, 'x');
    std::string cut = "unknown command: " + std::string(256, 'x');
    cut = cut.substr(0, 255);  // the error text holds 255 characters
    struct {
        std::string line;
        std::string reply;
    } cases[] = {
        {"id\r\n", std::to_string(banner.size() + 3) + " 0 Ok\r\n" + id},
        {"\n", "0 0 Ok\r\n"},
        {"  \t \r\n", "0 0 Ok\r\n"},
        {"frob  me\n", "21 11 error\r\nunknown command: frob\r\n"},
        {"ID\n", "19 11 error\r\nunknown command: ID\r\n"},
        {"5id\nabcde", std::to_string(banner.size() + 3) + " 0 Ok\r\n" + id},
        {"login anna wrong\n", "26 14 error\r\nlogin denied for user anna\r\n"},
        {"login rita\n", "0 0 Ok\r\n"},  // no blank: empty password
        {"login anna pw\n", "0 0 Ok\r\n"},
        {long_word + "\n", "255 11 error\r\n" + cut + "\r\n"},
    };
    for (const auto &c : cases) {
        peer->send_text(c.line);
        EXPECT_EQ(c.reply, peer->receive(c.reply.size())) << c.line;
    }
    peer->send_text("bye\n");
    EXPECT_EQ("0 0 Bye\r\n", peer->receive(9));
    EXPECT_TRUE(peer->closed());
    for (const char *word : {"quit", "exit"}) {
        auto other = greeted();
        other->send_text(std::string(word) + "\r\n");
        EXPECT_EQ("0 0 Bye\r\n", other->receive(9));
        EXPECT_TRUE(other->closed());
    }
}

TEST_F(ClientTest, BinaryRequestsNeedALogin) {
    auto peer = greeted();
    uint32_t status = 99;
    std::string answer;
    // Rights 0 before a login: every guarded request is refused.
    for (uint32_t command = 131; command <= 142; ++command) {
        peer->send_text(frame(uint8_t(command), 1, 0, ""));
        peer->answer(&status, &answer);
        uint32_t expected = (command == 137 || command == 141) ? 11 : 14;
        EXPECT_EQ(expected, status) << command;
        EXPECT_EQ("", answer) << command;
    }
    // A refused binary login succeeds with rights 0.
    peer->send_text(frame(130, 0, 0, std::string("anna\0bad\0", 9)));
    peer->answer(&status, &answer);
    EXPECT_EQ(0u, status);
    EXPECT_EQ(std::string(1, '\0'), answer);
    peer->send_text(frame(131, 0, 0, ""));
    peer->answer(&status, &answer);
    EXPECT_EQ(14u, status);
    peer->send_text(frame(130, 0, 0, std::string("anna\0pw\0", 8)));
    peer->answer(&status, &answer);
    EXPECT_EQ(0u, status);
    EXPECT_EQ(std::string(1, char(15)), answer);
    peer->send_text(frame(131, 0, 0, ""));
    peer->answer(&status, &answer);
    EXPECT_EQ(0u, status);
    EXPECT_EQ("1 TEST d1\n", answer);
    // 128 ends the session with a success.
    peer->send_text(frame(128, 0, 0, ""));
    peer->answer(&status, &answer);
    EXPECT_EQ(0u, status);
    EXPECT_EQ("", answer);
    EXPECT_TRUE(peer->closed());
}

TEST_F(ClientTest, ClientListNamesEverySession) {
    auto first = greeted();
    auto second = greeted();
    first->send_text("login anna pw\n");
    EXPECT_EQ("0 0 Ok\r\n", first->receive(8));
    first->send_text(frame(138, 0, 0, ""));
    uint32_t status = 99;
    std::string answer;
    first->answer(&status, &answer);
    EXPECT_EQ(0u, status);
    std::string one = first->local_name() + "\n";
    std::string two = second->local_name() + "\n";
    EXPECT_TRUE(answer == one + two + std::string(1, '\0') || answer == two + one + std::string(1, '\0'))
        << answer;
    // Read right only: refused.
    second->send_text("login rita\n");
    EXPECT_EQ("0 0 Ok\r\n", second->receive(8));
    second->send_text(frame(138, 0, 0, ""));
    second->answer(&status, &answer);
    EXPECT_EQ(14u, status);
}

TEST_F(ClientTest, ProgressFramesComeBeforeTheAnswer) {
    open_manager(progress_handler);
    auto peer = greeted();
    peer->send_text(frame(140, 0, 0, ""));
    uint32_t status = 99;
    std::string answer;
    std::vector<std::string> progress;
    peer->answer(&status, &answer, &progress);
    EXPECT_EQ(0u, status);
    EXPECT_EQ("done", answer);
    ASSERT_EQ(2u, progress.size());
    EXPECT_EQ(u32(7) + u32(3) + "abc", progress[0]);
    EXPECT_EQ(u32(1002) + u32(0), progress[1]);
    EXPECT_EQ(0, g_progress_result.load());
}

TEST_F(ClientTest, DeviceRequestReportsProgressFrames) {
    auto peer = greeted();
    peer->send_text("login anna pw\n");
    EXPECT_EQ("0 0 Ok\r\n", peer->receive(8));
    peer->send_text(frame(132, 1, TEST_REQ_STATUS, ""));
    uint32_t status = 99;
    std::string answer;
    std::vector<std::string> progress;
    peer->answer(&status, &answer, &progress);
    EXPECT_EQ(0u, status);
    EXPECT_EQ(4u, answer.size());
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(u32(1001) + u32(0), progress.front());
}

TEST_F(ClientTest, OversizedInputClosesTheSession) {
    struct {
        std::string bytes;
    } cases[] = {
        {std::string(1, char(0x81)) + u32(1) + u32(0) + u32(0xFFFFFFF0u)},
        {std::string(1, char(0x81)) + u32(1) + u32(0) + u32(QVXS_CLIENT_MAX_INPUT + 1)},
        {"99999999999999999999id\n"},
    };
    for (const auto &c : cases) {
        auto peer = greeted();
        peer->send_text(c.bytes);
        EXPECT_TRUE(peer->closed());
    }
    // The cap itself is accepted.
    auto peer = greeted();
    peer->send_text(frame(131, 0, 0, std::string(QVXS_CLIENT_MAX_INPUT, 'a')));
    uint32_t status = 99;
    std::string answer;
    peer->answer(&status, &answer);
    EXPECT_EQ(14u, status);
}

TEST_F(ClientTest, SilentOrBrokenClientsLoseTheSession) {
    qvxs_client_manager_set_timeout(100);
    auto peer = greeted();
    EXPECT_TRUE(peer->closed());
    // Half a frame, then silence.
    auto half = greeted();
    half->send_text(std::string(1, char(0x83)) + u32(1));
    EXPECT_TRUE(half->closed());
    // A client gone during a request: the progress write fails and stops it.
    qvxs_client_manager_set_timeout(QVXS_CLIENT_TIMEOUT_MS);
    open_manager(progress_handler);
    g_progress_result = -1;
    {
        auto gone = greeted();
        gone->send_text(frame(139, 0, 0, ""));
    }
    ASSERT_TRUE(eventually([] { return g_progress_result.load() != -1; }));
    EXPECT_EQ(ERR_OPERATION_ABORTED, g_progress_result.load());
}

class AccessPointTest : public SiteFixture {};

TEST_F(AccessPointTest, UnservablePathEndsItsThreadOnly) {
    qvxs_close();
    std::ofstream(dir + "/qvxs.cfg") << "/log\npath server.log\nlevel debug\ndebug data\n"
                                        "/server\nnope:1 x\ntcp:bad x\ntcp x\n";
    ASSERT_EQ(0, qvxs_open(dir.c_str(), dir.c_str(), dir.c_str()));
    std::string log;
    ASSERT_TRUE(eventually([&] {
        log = read_file(dir + "/server.log");
        return log.find("cannot open connection at nope:1") != std::string::npos &&
               log.find("cannot open connection at tcp:bad") != std::string::npos &&
               log.find("qvxs_client_access_point_server(path = tcp:2800)") != std::string::npos;
    }));
    qvxs_close();
    log = read_file(dir + "/server.log");
    EXPECT_NE(std::string::npos, log.find("qvxs_client_access_point_create(path = nope:1)"));
    EXPECT_NE(std::string::npos, log.find("closing client connection at tcp:bad"));
    ASSERT_EQ(0, qvxs_open(dir.c_str(), dir.c_str(), dir.c_str()));
}

}  // namespace
