// Sessions of the access points over loopback TCP, with a plain socket as
// the remote client: greeting, text commands, binary frames with progress,
// login and rights, the client list, and the limits on what a client sends.
#include "server/qvxs_client.h"

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "common/err.h"
#include "server/tests/access_point_fixture.h"

namespace {

// Atomic because the test body polls it while the handler may still be running on another thread.
std::atomic<int> g_progress_result{0};

// 140: sends two progress values and answers "done" unless a progress
// write failed. 139: sends progress until a write fails (bounded).
int progress_handler(qvxs_request_t *request) {
    // With a 1 ms sleep per step the loop lasts at least five seconds if no write fails; it then
    // stores 0, which the test of a vanished client does not accept.
    if (request->command == 139) {
        int rc = 0;
        for (int i = 0; i < 5000 && rc == 0; ++i) {
            rc = request->progress(request->progress_context, i, 0, nullptr);
            if (rc == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Stored only after the loop, so a test that waits for the value to change sees the final
        // result and not an intermediate 0.
        g_progress_result = rc;
        return rc;
    }
    // Every other command takes the normal path, so the rights checks behind qvxs_call still apply
    // to it.
    if (request->command != 140) return qvxs_call(request);
    g_progress_result = request->progress(request->progress_context, 7, 3, "abc");
    if (g_progress_result == 0)
        g_progress_result = request->progress(request->progress_context, 1002, 0, nullptr);
    if (g_progress_result != 0) return g_progress_result;
    bbuf_alloc(request->answer, 4);
    bbuf_write_bytes(request->answer, "done", 4);
    return 0;
}

using ClientTest = AccessPointFixture;

TEST_F(ClientTest, TextCommandsAnswerByteForByte) {
    auto peer = greeted();
    // The reply to id is the banner, CR LF and a zero byte, hence the banner.size() + 3 in the
    // expected count.
    std::string id = banner + "\r\n" + std::string(1, '\0');
    std::string long_word(300, 'x');
    std::string cut = "unknown command: " + std::string(256, 'x');
    // The prefix has 17 characters, so 238 of the 300 x remain in the expected text.
    cut = cut.substr(0, 255);  // the error text holds 255 characters
    // A reply line holds the byte count, the status and a word. For errors the count leaves out
    // the closing CR LF: "unknown command: frob" is 17 + 4 = 21. In "5id" the leading number
    // announces five input bytes after the line, which the session must consume even though id has
    // no use for them.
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
    // All rows share one session, so order matters: input left unread, such as the "abcde" of the
    // 5id row, would be taken as the start of the next command, and surplus reply bytes would
    // spoil the next comparison.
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
    // No case expects 99, so an answer that left the status unset would fail the check.
    uint32_t status = 99;
    std::string answer;
    // Rights 0 before a login: every guarded request is refused.
    for (uint32_t command = 131; command <= 142; ++command) {
        peer->send_text(frame(uint8_t(command), 1, 0, ""));
        peer->answer(&status, &answer);
        // 137 and 141 give 11, the status a text session gives an unknown command; the others give
        // 14, the status of a denied login.
        uint32_t expected = (command == 137 || command == 141) ? 11 : 14;
        EXPECT_EQ(expected, status) << command;
        EXPECT_EQ("", answer) << command;
    }
    // A refused binary login succeeds with rights 0.
    peer->send_text(frame(130, 0, 0, std::string("anna\0bad\0", 9)));
    peer->answer(&status, &answer);
    EXPECT_EQ(0u, status);
    // The answer to a binary login is one byte of rights, so a wrong password shows up here as 0
    // and not in the status.
    EXPECT_EQ(std::string(1, '\0'), answer);
    peer->send_text(frame(131, 0, 0, ""));
    peer->answer(&status, &answer);
    EXPECT_EQ(14u, status);
    // Name and password each end in a zero byte. The explicit length is needed because a string
    // built from the bare literal would stop at the first zero: 4 + 1 + 2 + 1 = 8.
    peer->send_text(frame(130, 0, 0, std::string("anna\0pw\0", 8)));
    peer->answer(&status, &answer);
    EXPECT_EQ(0u, status);
    // 15 has the four lowest bits set; the same request 131 that was refused above now gets its
    // answer.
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
    // The name of the client's own end of the connection is what the server lists for that
    // session.
    std::string one = first->local_name() + "\n";
    std::string two = second->local_name() + "\n";
    // Either order of the two sessions is accepted; one zero byte closes the whole list, not each
    // line.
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
    // Opened before the client connects, so that its request reaches progress_handler. That
    // handler answers 140 itself without calling qvxs_call, which is why no login is needed here.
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
    // A progress frame carries the value, the data length and then the data, so the handler's call
    // with 7, 3 and "abc" arrives as two 32-bit numbers and three bytes. A call with no data ends
    // after the zero length.
    EXPECT_EQ(u32(7) + u32(3) + "abc", progress[0]);
    EXPECT_EQ(u32(1002) + u32(0), progress[1]);
    EXPECT_EQ(0, g_progress_result.load());
}

TEST_F(ClientTest, DeviceRequestReportsProgressFrames) {
    auto peer = greeted();
    peer->send_text("login anna pw\n");
    EXPECT_EQ("0 0 Ok\r\n", peer->receive(8));
    // The login above is required: without one, 132 is answered with 14.
    peer->send_text(frame(132, 1, TEST_REQ_STATUS, ""));
    uint32_t status = 99;
    std::string answer;
    std::vector<std::string> progress;
    peer->answer(&status, &answer, &progress);
    EXPECT_EQ(0u, status);
    EXPECT_EQ(4u, answer.size());
    ASSERT_FALSE(progress.empty());
    // Only the first frame is fixed: 1001 without data, the note that the queue sends before it
    // runs a handler.
    EXPECT_EQ(u32(1001) + u32(0), progress.front());
}

// Before a login only a login's worth of input is read; after it, up to
// the cap. More ends the session before anything is allocated.
TEST_F(ClientTest, OversizedInputClosesTheSession) {
    qvxs_client_limits_t limits;
    qvxs_client_limits_default(&limits);
    // Taken from the defaults so that the rows stay exactly one byte over the limit if it is
    // changed.
    const uint32_t before = limits.login_input;
    // The rows starting with 0x81 send a header alone, so the announced length by itself must end
    // the session. 0xFFFFFFF0 would wrap to 0 if 16 were added in 32 bits, and the twenty nines do
    // not fit in 64 bits.
    struct {
        bool logged_in;
        std::string bytes;
    } cases[] = {
        {false, frame(130, 0, 0, std::string(before + 1, 'a'))},
        {false, std::to_string(before + 1) + "id\n"},
        {true, std::string(1, char(0x81)) + u32(1) + u32(0) + u32(0xFFFFFFF0u)},
        {true, std::string(1, char(0x81)) + u32(1) + u32(0) + u32(QVXS_CLIENT_MAX_INPUT + 1)},
        {true, "99999999999999999999id\n"},
    };
    for (const auto &c : cases) {
        // Each row needs a new session because the previous one has been closed.
        auto peer = greeted();
        if (c.logged_in) {
            peer->send_text("login rita\n");
            EXPECT_EQ("0 0 Ok\r\n", peer->receive(8));
        }
        peer->send_text(c.bytes);
        EXPECT_TRUE(peer->closed()) << c.bytes.substr(0, 24);
    }
    uint32_t status = 99;
    std::string answer;
    // A login's worth before the login is read and answered.
    auto early = greeted();
    // Exactly at the limit the frame is read in full, and the refusal with 14 comes from the
    // missing rights while the session stays open.
    early->send_text(frame(131, 0, 0, std::string(before, 'a')));
    early->answer(&status, &answer);
    EXPECT_EQ(14u, status);
    // The cap itself is accepted once logged in.
    auto peer = greeted();
    peer->send_text("login rita\n");
    EXPECT_EQ("0 0 Ok\r\n", peer->receive(8));
    peer->send_text(frame(131, 0, 0, std::string(QVXS_CLIENT_MAX_INPUT, 'a')));
    peer->answer(&status, &answer);
    EXPECT_EQ(0u, status);
    EXPECT_EQ("1 TEST d1\n", answer);
}

TEST_F(ClientTest, SilentOrBrokenClientsLoseTheSession) {
    // Short limits keep the two waits for a closed session brief.
    limit([](qvxs_client_limits_t *l) {
        l->unit_ms = 100;
        l->login_ms = 100;
    });
    auto peer = greeted();
    EXPECT_TRUE(peer->closed());
    // Half a frame, then silence.
    auto half = greeted();
    // Five of the thirteen header bytes: the command and the first of three 32-bit numbers.
    half->send_text(std::string(1, char(0x83)) + u32(1));
    EXPECT_TRUE(half->closed());
    // A client gone during a request: the progress write fails and stops it.
    qvxs_client_set_limits(nullptr);
    open_manager(progress_handler);
    // Set before the request is sent; it marks that the handler has not finished yet.
    g_progress_result = -1;
    {
        // The client goes out of scope right after sending, so the handler is left writing
        // progress to a connection whose other end is gone.
        auto gone = greeted();
        gone->send_text(frame(139, 0, 0, ""));
    }
    ASSERT_TRUE(eventually([] { return g_progress_result.load() != -1; }));
    EXPECT_EQ(ERR_OPERATION_ABORTED, g_progress_result.load());
}

class AccessPointTest : public SiteFixture {};

TEST_F(AccessPointTest, UnservablePathEndsItsThreadOnly) {
    qvxs_close();
    // The temporary stream is destroyed at the end of the statement, so the file is complete
    // before qvxs_open reads it.
    std::ofstream(dir + "/qvxs.cfg") << "/log\npath server.log\nlevel debug\ndebug data\n"
                                        "/server\nnope:1 x\ntcp:bad x\ntcp x\n";
    // Opening succeeds although two of the three paths cannot be served; those failures show only
    // in the log.
    ASSERT_EQ(0, qvxs_open(dir.c_str(), dir.c_str(), dir.c_str()));
    std::string log;
    // The paths are handled on their own threads, so their lines can appear after qvxs_open
    // returns and in any order. The plain "tcp" path is logged with port 2800.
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
    // Opened again so that the library is not left closed when the test body ends.
    ASSERT_EQ(0, qvxs_open(dir.c_str(), dir.c_str(), dir.c_str()));
}

}  // namespace
