// The remote session against the server library's own access point on
// loopback: greeting, login with a configured user, requests as frames.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "common/md5.h"
#include "qvxcwin/client/tests/client_fixture.h"

namespace {

int free_port() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = -1;
    if (bind(fd, reinterpret_cast<sockaddr *>(&address), size) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

std::string md5_hex(const std::string &text) {
    md5_ctx_t context;
    uint8_t digest[MD5_DIGEST_SIZE];
    md5_init(&context);
    md5_update(&context, text.data(), text.size());
    md5_final(digest, &context);
    std::string hex;
    char two[3];
    for (uint8_t b : digest) {
        snprintf(two, sizeof two, "%02x", b);
        hex += two;
    }
    return hex;
}

class RemoteAccessPoint : public UserFolder {};

TEST_F(RemoteAccessPoint, RemoteSessionLogsInAndCalls) {
    int port = free_port();
    ASSERT_GT(port, 0);
    WriteConfig("/server\ntcp:" + std::to_string(port) + " 1\n/user/1\nlogin anna\npassword " +
                md5_hex("pw") + "\nrights r\n");
    qvxc_session_t local = {};
    ASSERT_EQ(0, qvxc_session_open_file(&local, QVX_SERVER_LIBRARY, dir.c_str(), dir.c_str(), dir.c_str()));

    const std::string address = "tcp:127.0.0.1:" + std::to_string(port);
    qvxc_session_t remote = {};
    // The access point's thread starts listening on its own; allow it a moment.
    int rc = -1;
    for (int i = 0; i < 200 && rc != 0; ++i) {
        remote = {};
        rc = qvxc_session_open_remote(&remote, address.c_str(), "anna", "pw");
        if (rc != 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(0, rc);
    EXPECT_EQ(0, remote.in_process);
    EXPECT_STREQ("QVX server V2.1.41 P1.2", remote.server_id);

    // Read right: the device list; no administration right: the configuration text.
    bbuf_t answer;
    bbuf_zero(&answer);
    qvxs_request_t r = {};
    r.command = 131;
    r.answer = &answer;
    EXPECT_EQ(0, qvxc_call(&remote, &r));
    qvxc_free_answer(&remote, &answer);
    r = {};
    r.command = 136;
    r.answer = &answer;
    EXPECT_NE(0, qvxc_call(&remote, &r));
    qvxc_free_answer(&remote, &answer);
    EXPECT_EQ(0, qvxc_session_close(&remote));

    qvxc_session_t refused = {};
    EXPECT_NE(0, qvxc_session_open_remote(&refused, address.c_str(), "anna", "wrong"));
    EXPECT_EQ(0, qvxc_session_close(&local));
}

}  // namespace
