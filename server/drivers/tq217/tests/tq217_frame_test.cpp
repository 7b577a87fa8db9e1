#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>

#include "common/err.h"
#include "sim/sim_tq217.h"
#include "tq217_fixture.h"

namespace {

// Answers each complete request frame with the next scripted bytes,
// optionally echoing what it gets first.
class Scripted : public SimDevice {
public:
    void OnReceive(SimLine &line, const uint8_t *data, size_t size) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (echo_) line.Send(data, size);
        for (size_t i = 0; i < size; ++i) {
            received_.push_back(data[i]);
            arrived_.notify_all();
            if (data[i] != 0x8D || answers_.empty()) continue;
            std::vector<uint8_t> a = answers_.front();
            answers_.pop_front();
            if (!a.empty()) line.Send(a.data(), a.size());
        }
    }
    void Add(std::vector<uint8_t> answer) {
        std::lock_guard<std::mutex> lock(mutex_);
        answers_.push_back(std::move(answer));
    }
    std::vector<uint8_t> Received() {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }
    // The line's thread may still be reading what the driver wrote last.
    std::vector<uint8_t> ReceivedAtLeast(size_t count) {
        std::unique_lock<std::mutex> lock(mutex_);
        arrived_.wait_for(lock, std::chrono::seconds(10),
                          [&] { return received_.size() >= count; });
        return received_;
    }
    std::atomic<bool> echo_{false};

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<std::vector<uint8_t>> answers_;
    std::vector<uint8_t> received_;
};

const std::vector<uint8_t> kVersionAnswer = {0x80, 0x31, 0x00, 0x01, 0x00, 0x03, 0x3E, 0x8D};

// The devices are the fixture's: they outlive the line's thread, which
// TearDown stops.
class Tq217Frame : public Tq217LineTest {
protected:
    Scripted dev;
    SimTq217 sim;
};

TEST(Tq217Coding, ChecksumAndNibbles) {
    EXPECT_EQ(0x42, tq217_checksum(0x31, nullptr, 0));
    const uint8_t d[] = {0x04, 0x00};
    EXPECT_EQ(0x06, tq217_checksum(0x69, d, 2));
    uint8_t out[4];
    tq217_put_nibbles16(0xA1B2, out);
    EXPECT_EQ((std::vector<uint8_t>{0x0B, 0x02, 0x0A, 0x01}), std::vector<uint8_t>(out, out + 4));
    EXPECT_EQ(0xA1B2, tq217_get_nibbles16(out));
    const uint8_t wide[] = {0x1F, 0x0F};  // kept to 8 bits
    EXPECT_EQ(0xFF, tq217_get_nibbles8(wide));
    EXPECT_EQ(0x0105, tq217_counter_bias(4));
    EXPECT_EQ(4, tq217_counter_unbias(0x0105));
    EXPECT_EQ(0, tq217_counter_bias(0));
    EXPECT_EQ(0, tq217_counter_unbias(0));
}

TEST_F(Tq217Frame, RequestOnTheWireAndAnswerOfExpectedSize) {
    dev.Add(kVersionAnswer);
    Connect(&dev, false);
    c_.echo_state = TQ217_ECHO_NONE;
    uint8_t buf[TQ217_QUERY_BUFFER] = {};
    ASSERT_EQ(0, tq217_query(&c_, 0x31, buf, 0, 4, c_.timeout_ms));
    EXPECT_EQ((std::vector<uint8_t>{0x80, 0x31, 0x42, 0x8D}), dev.Received());
    EXPECT_EQ(0x01, tq217_get_nibbles8(buf));
    EXPECT_EQ(0x03, tq217_get_nibbles8(buf + 2));
}

TEST_F(Tq217Frame, ReceiveCases) {
    struct Case {
        const char *name;
        std::vector<uint8_t> answer;
        uint32_t size;
        int result;
    } cases[] = {
        {"answer longer than expected", kVersionAnswer, 2, ERR_INVALID_DATA},
        {"0x80 restarts the frame", {0x80, 0x31, 0x05, 0x80, 0x31, 0x00, 0x01, 0x00, 0x03, 0x3E, 0x8D}, 4, 0},
        {"stray bytes before the start", {0x11, 0x22, 0x80, 0x31, 0x00, 0x01, 0x00, 0x03, 0x3E, 0x8D}, 4, 0},
        {"checksum error", {0x80, 0x31, 0x00, 0x01, 0x00, 0x03, 0x3F, 0x8D}, 4, ERR_INVALID_DATA},
        {"bit 7 in the type", {0x80, 0x8D}, 4, ERR_INVALID_DATA},
        {"bit 7 in the data", {0x80, 0x31, 0x00, 0x90, 0x00, 0x03, 0x3E, 0x8D}, 4, ERR_INVALID_DATA},
        {"end without data", {0x80, 0x31, 0x8D}, 4, ERR_INVALID_DATA},
        {"early end: another length", {0x80, 0x31, 0x00, 0x01, 0x4D, 0x8D}, 4, ERR_INVALID_DATA},
        {"another type", {0x80, 0x32, 0x00, 0x01, 0x00, 0x03, 0x3D, 0x8D}, 4, ERR_INVALID_DATA},
        {"50 stray bytes", std::vector<uint8_t>(50, 0x11), 4, ERR_INVALID_DATA},
    };
    for (const Case &k : cases) dev.Add(k.answer);
    Connect(&dev, false);
    c_.attempts = 1;
    c_.echo_state = TQ217_ECHO_NONE;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        uint8_t buf[TQ217_QUERY_BUFFER] = {};
        EXPECT_EQ(k.result, tq217_query(&c_, 0x31, buf, 0, k.size, c_.timeout_ms));
        comm_flush(&channel_);
        c_.echo_state = TQ217_ECHO_NONE;
    }
}

TEST_F(Tq217Frame, EchoIsLearnedAndThenChecked) {
    dev.echo_ = true;
    dev.Add(kVersionAnswer);
    Connect(&dev, false);
    // One attempt, and a wait no loaded machine runs out of: a retry would
    // flush the line while the echo or the answer is still arriving.
    c_.attempts = 1;
    c_.timeout_ms = c_.retry_timeout_ms = 10000;
    uint8_t buf[TQ217_QUERY_BUFFER] = {};
    ASSERT_EQ(0, tq217_query(&c_, 0x31, buf, 0, 4, c_.timeout_ms));
    EXPECT_EQ(TQ217_ECHO_PRESENT, c_.echo_state);
    // The line now changes a byte of the echo: a hard error, not a guess.
    dev.echo_ = false;
    dev.Add({0x80, 0x31, 0x43, 0x8D});
    EXPECT_EQ(ERR_INVALID_DATA, tq217_query(&c_, 0x31, buf, 0, 4, c_.timeout_ms));
    EXPECT_EQ(8u, dev.Received().size());  // no second attempt
}

TEST_F(Tq217Frame, EchoMismatchWhileUnknownRetriesWithoutEcho) {
    // First answer: the device answers without echo; the query learns that
    // from the first differing byte, and the next attempt succeeds.
    dev.Add({0x80, 0x35, 0x00, 0x3E, 0x8D});
    dev.Add({0x80, 0x35, 0x00, 0x3E, 0x8D});
    Connect(&dev, false);
    uint8_t buf[TQ217_QUERY_BUFFER] = {0x01, 0x02};
    int rc = tq217_query(&c_, 0x35, buf, 2, 1, c_.timeout_ms);
    ASSERT_EQ(0, rc);
    EXPECT_EQ(TQ217_ECHO_NONE, c_.echo_state);
    EXPECT_EQ((std::vector<int32_t>{-25}), progress_.values);
}

TEST_F(Tq217Frame, SilenceUsesEveryAttemptWithNegativeProgress) {
    Connect(&dev, false);
    c_.timeout_ms = 30;
    c_.retry_timeout_ms = 20;
    uint8_t buf[TQ217_QUERY_BUFFER] = {};
    EXPECT_EQ(ERR_TIMEOUT, tq217_query(&c_, 0x31, buf, 0, 4, c_.timeout_ms));
    EXPECT_EQ((std::vector<int32_t>{-25, -50, -75}), progress_.values);
    EXPECT_EQ(1, c_.retry_timeout_next);
    EXPECT_EQ(16u, dev.ReceivedAtLeast(16).size());  // four frames of four bytes

    // Quick devices try twice; a cancelled retry ends the query at once.
    progress_.values.clear();
    c_.attempts = 2;
    progress_.cancel_at = -50;
    EXPECT_EQ(995, tq217_query(&c_, 0x31, buf, 0, 4, c_.timeout_ms));
    EXPECT_EQ((std::vector<int32_t>{-50}), progress_.values);
}

TEST_F(Tq217Frame, SuccessClearsTheRetryTimeout) {
    dev.Add({});
    dev.Add(kVersionAnswer);
    Connect(&dev, false);
    c_.timeout_ms = 30;
    c_.retry_timeout_ms = 30;
    c_.echo_state = TQ217_ECHO_NONE;
    uint8_t buf[TQ217_QUERY_BUFFER] = {};
    ASSERT_EQ(0, tq217_query(&c_, 0x31, buf, 0, 4, c_.timeout_ms));
    EXPECT_EQ(0, c_.retry_timeout_next);
}

TEST_F(Tq217Frame, LineSetupWakesTheLoggerAndSwitchesTo115200) {
    Connect(&sim, false);
    uint8_t buf[TQ217_QUERY_BUFFER] = {};
    c_.attempts = 1;
    c_.timeout_ms = 50;
    c_.retry_timeout_ms = 50;
    c_.echo_state = TQ217_ECHO_NONE;
    EXPECT_EQ(ERR_TIMEOUT, tq217_query(&c_, TQ217_T_VERSION, buf, 0, 4, c_.timeout_ms));
    ASSERT_EQ(0, tq217_comm_line_setup(&c_));
    EXPECT_EQ(115200u, line_.Baud());
    // No flush here: the asleep logger sent nothing back, and a flush could
    // discard the wake byte before a busy simulator has read it.
    // Generous: a loaded machine may be slow to pass the switch to the simulator.
    c_.timeout_ms = c_.retry_timeout_ms = 2000;
    c_.attempts = 3;  // the first answer after a link reset teaches the echo state
    EXPECT_EQ(0, tq217_query(&c_, TQ217_T_VERSION, buf, 0, 4, c_.timeout_ms));
}

TEST_F(Tq217Frame, MemoryReadersCopyTheirOwnRange) {
    for (uint32_t a = 0; a < 65536; a += 7) sim.SetLogByte(a, static_cast<uint8_t>(a / 7));
    uint8_t user[256];
    for (int i = 0; i < 256; ++i) user[i] = static_cast<uint8_t>(255 - i);
    sim.SetUserMemory(user, sizeof user);
    Connect(&sim);
    c_.firmware_version = 0x0301;

    struct Range {
        uint32_t first, last;
    } ranges[] = {{1000, 1020}, {1030, 1040}, {0, 1}, {4096 - 5, 4096 + 300}, {65400, 65535}};
    for (const Range &r : ranges) {
        SCOPED_TRACE(r.first);
        std::vector<uint8_t> out(r.last - r.first + 1);
        progress_.percents.clear();
        ASSERT_EQ(0, tq217_log_memory_read(&c_, r.first, r.last, out.data(), 0, 100));
        for (uint32_t a = r.first; a <= r.last; ++a)
            ASSERT_EQ(sim.LogByte(a), out[a - r.first]) << a;
        EXPECT_EQ(100, progress_.percents.back());
    }
    EXPECT_GT(sim.FramesOfType(TQ217_T_LOG_READ128), 0u);

    std::vector<uint8_t> out(256);
    ASSERT_EQ(0, tq217_user_memory_read(&c_, 0, 255, out.data()));
    EXPECT_EQ(std::vector<uint8_t>(user, user + 256), out);
}

TEST_F(Tq217Frame, WrongBlockAddressIsAskedAgainAndThenRefused) {
    SimTq217Faults f;
    f.wrong_block = 1;
    sim.SetFaults(f);
    Connect(&sim);
    c_.firmware_version = 0x0301;
    uint8_t out[32];
    ASSERT_EQ(0, tq217_log_memory_read(&c_, 992, 1023, out, 0, 100));
    f.wrong_block = -1;
    sim.SetFaults(f);
    EXPECT_EQ(ERR_INVALID_DATA, tq217_log_memory_read(&c_, 992, 1023, out, 0, 100));
}

}  // namespace
