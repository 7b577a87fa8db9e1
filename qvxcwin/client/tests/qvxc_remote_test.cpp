// The remote transport against a scripted access point on a serial line:
// greeting, login and the binary frames with progress.
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "qvxcwin/client/tests/client_fixture.h"
#include "sim/sim_line.h"

namespace {

// The least significant byte goes out first, whatever the host's byte order: 1001 (0x3E9) is
// appended as E9 03 00 00.
void put_u32(std::vector<uint8_t> &out, uint32_t v) {
    for (int i = 0; i < 4; i++) out.push_back(uint8_t(v >> (8 * i)));
}

// The inverse of put_u32; the caller must have four readable bytes. Each byte is widened before
// its shift, so a top byte of 0x80 or more does not shift into the sign of an int.
uint32_t get_u32(const uint8_t *b) {
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

// Answers each whole binary frame: 130 with the login byte, 132 with a
// progress frame and an echo of the input, anything else with a failure.
class FakeAccessPoint : public SimDevice {
public:
    void SetLogin(std::vector<uint8_t> answer) {
        std::lock_guard<std::mutex> lock(mutex_);
        login_answer_ = std::move(answer);
    }
    // The result sent for a command that is neither 130 nor 132. It is atomic because a test
    // changes it between requests without taking mutex_.
    std::atomic<uint32_t> failure{0x0e};
    // Input may arrive in pieces or with several frames at once, so it is collected in in_ and
    // taken off frame by frame. The 13 header bytes hold the command at 0, the argument at 5 and
    // the input length at 9; the input follows.
    void OnReceive(SimLine &line, const uint8_t *data, size_t size) override {
        std::lock_guard<std::mutex> lock(mutex_);
        in_.insert(in_.end(), data, data + size);
        while (in_.size() >= 13) {
            uint32_t length = get_u32(&in_[9]);
            // An incomplete frame stays in in_, and the next receive carries on with it.
            if (in_.size() < 13 + length) return;
            uint8_t command = in_[0];
            uint32_t argument = get_u32(&in_[5]);
            std::vector<uint8_t> input(in_.begin() + 13, in_.begin() + 13 + length);
            in_.erase(in_.begin(), in_.begin() + 13 + length);
            std::vector<uint8_t> out;
            // A login is answered with result 0, the size of the login bytes and the bytes
            // themselves, so a test can also send a size the client does not expect.
            if (command == 130) {
                put_u32(out, 0);
                put_u32(out, uint32_t(login_answer_.size()));
                out.insert(out.end(), login_answer_.begin(), login_answer_.end());
            } else if (command == 132) {
                // The progress frame comes ahead of the result: the marker 12, the value 1001, the
                // data size 2 and the two data bytes.
                put_u32(out, 12);
                put_u32(out, 1001);
                put_u32(out, 2);
                out.push_back('p');
                out.push_back('q');
                // The final frame's size counts the argument as well: for the input "abc" it is 3
                // + 4 = 7, the answer length the test expects.
                put_u32(out, 0);
                put_u32(out, uint32_t(input.size() + 4));
                put_u32(out, argument);
                out.insert(out.end(), input.begin(), input.end());
            } else {
                put_u32(out, failure);
                put_u32(out, 0);
            }
            line.Send(out.data(), out.size());
        }
    }

private:
    std::mutex mutex_;
    std::vector<uint8_t> in_;
    std::vector<uint8_t> login_answer_ = {0xFF};
};

struct Progress {
    std::vector<int32_t> values;
    std::string data;
    // Values pile up over a request, while data keeps only the latest bytes. They are copied, so
    // the test can look at them after the callback's buffer is gone.
    static int Callback(void *context, int32_t value, uint32_t length, const void *data) {
        auto *self = static_cast<Progress *>(context);
        self->values.push_back(value);
        self->data.assign(static_cast<const char *>(data), length);
        return 0;
    }
};

class RemoteTest : public ::testing::Test {
protected:
    // The session is reset before the first assertion, because TearDown closes it even when the
    // line fails to open.
    void SetUp() override {
        qvxc_session_reset(&session);
        ASSERT_EQ(0, line.Open());
        ASSERT_EQ(0, line.Start(&peer));
        address = line.ChannelPath();
    }
    void TearDown() override {
        qvxc_session_close(&session);
        line.Stop();
    }
    // Called before the open, so the greeting is already under way when the client starts to read.
    void Greet(const std::string &text) { line.Send(text.data(), text.size()); }
    qvxc_session_t session;
    SimLine line;
    FakeAccessPoint peer;
    std::string address;
};

TEST_F(RemoteTest, GreetingLoginAndFramesWithProgress) {
    // The blank line ends the greeting and is not kept in server_id. Build 41 is read from the
    // third number of V2.1.41, and access level 255 is the peer's default login byte 0xFF.
    Greet("QVX server V2.1.41 P1.2\r\n\r\n");
    ASSERT_EQ(0, qvxc_session_open_remote(&session, address.c_str(), "anna", "secret"));
    EXPECT_EQ(1, session.open);
    EXPECT_EQ(0, session.in_process);
    EXPECT_STREQ("QVX server V2.1.41 P1.2", session.server_id);
    EXPECT_EQ(41u, session.server_version.build);
    EXPECT_EQ(255u, session.access_level);

    bbuf_t input, answer;
    bbuf_zero(&input);
    bbuf_zero(&answer);
    ASSERT_EQ(0, bbuf_set(&input, "abc", 3));
    Progress progress;
    EXPECT_EQ(0, qvxc_device_request(&session, 1, 0x01020304, &input, &answer, Progress::Callback,
                                     &progress));
    ASSERT_EQ(std::vector<int32_t>{1001}, progress.values);
    EXPECT_EQ("pq", progress.data);
    ASSERT_EQ(7u, answer.length);
    EXPECT_EQ(0x01020304u, get_u32(answer.start));
    EXPECT_EQ(0, memcmp(answer.start + 4, "abc", 3));
    // The cursor stands at the first byte, ready for a reader to unpack the answer from its start.
    EXPECT_EQ(answer.start, answer.cursor);

    // Access denied, and any other failure.
    qvxs_request_t r = {};
    // The peer has no branch for 135, so it answers with failure: first 0x0e, which the client
    // reports as an access error, then 0x0b, which becomes a general server error with the number
    // kept as cause.
    r.command = 135;
    r.answer = &answer;
    EXPECT_EQ(QVXC_ERR_ACCESS, qvxc_call(&session, &r));
    peer.failure = 0x0b;
    EXPECT_EQ(QVXC_ERR_SERVER, qvxc_call(&session, &r));
    LastError e = LastError::Get();
    EXPECT_EQ(0x0b, e.cause);
    EXPECT_EQ("server error", e.text);
    bbuf_free(&input);
    qvxc_free_answer(&session, &answer);
}

// The rows fail at different steps: a login byte of 0 grants nothing, two login bytes are one too
// many, and the last greeting is refused although its login answer would have the right size.
TEST_F(RemoteTest, RefusedLoginAndBadAnswersCloseTheSession) {
    struct row_t {
        const char *greeting;
        std::vector<uint8_t> login;
        int code;
        const char *text;
    };
    // The rows hold only a pointer into this string, so it must outlive them.
    const std::string at = "anna@" + address;
    const row_t rows[] = {
        {"QVX server V2.1.41\r\n\r\n", {0}, QVXC_ERR_ACCESS, at.c_str()},
        {"QVX server V2.1.41\r\n\r\n", {1, 2}, QVXC_ERR_ANSWER, "invalid server answer"},
        {"Other server 2.1\r\n\r\n", {1}, QVXC_ERR_ANSWER, "invalid server id string"},
    };
    for (const row_t &row : rows) {
        SCOPED_TRACE(row.text);
        // The login answer is set before the greeting starts the exchange. All rows share one
        // session and one line, so each failed open must leave both fit for the next.
        peer.SetLogin(row.login);
        Greet(row.greeting);
        EXPECT_EQ(row.code, qvxc_session_open_remote(&session, address.c_str(), "anna", "pw"));
        LastError e = LastError::Get();
        EXPECT_EQ(row.code, e.code);
        EXPECT_EQ(row.text, e.text);
        EXPECT_EQ(0, session.open);
        EXPECT_EQ(1, session.in_process);  // reset
    }
}

TEST(Remote, UnknownPrefixCannotCreateTheChannel) {
    qvxc_session_t session;
    qvxc_session_reset(&session);
    EXPECT_EQ(QVXC_ERR_INIT, qvxc_session_open_remote(&session, "nope:host", "u", "p"));
    EXPECT_EQ(0, session.open);
}

}  // namespace
