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

#include "common/tests/login_util.h"
#include "qvxcwin/client/tests/client_fixture.h"

namespace {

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
    ASSERT_EQ(0, open_remote_when_listening(&remote, address, "anna", "pw"));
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
