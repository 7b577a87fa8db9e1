/*
 * Runs the line protocol of the TQ224 and TQ414 from single frames up to memory transfers. The
 * fixture opens a protocol context on a simulated line. Malformed or absent answers come from a
 * scripted device, whose bytes are queued before the query that takes them; memory, echo and
 * wake-up run against the logger simulators. Return codes, frame counts and reported progress show
 * what the driver did.
 */
#include <gtest/gtest.h>

#include <deque>
#include <mutex>

#include "common/err.h"
#include "server/tests/test_util.h"
#include "sim/sim_tq224.h"
#include "sim/sim_tq414.h"
#include "tq224_fixture.h"

namespace {

// Answers each complete command frame with the next scripted bytes.
class Scripted : public SimDevice {
public:
    // Collects bytes until a frame is complete, as it may arrive in pieces. The length byte counts
    // what follows it, so a frame is that value plus 2 bytes long: a query without data has length
    // 3 and ends at its fifth byte. The lock is needed because the line works on its own thread.
    void OnReceive(SimLine &line, const uint8_t *data, size_t size) override {
        std::lock_guard<std::mutex> lock(mutex_);
        for (size_t i = 0; i < size; ++i) {
            received_.push_back(data[i]);
            if (received_.size() < 2 || received_.size() < static_cast<size_t>(received_[1]) + 2)
                continue;
            received_.clear();
            ++frames_;
            // With nothing queued the frame is counted but gets no answer, which plays a silent
            // logger.
            if (answers_.empty()) continue;
            std::vector<uint8_t> a = answers_.front();
            answers_.pop_front();
            if (!a.empty()) line.Send(a.data(), a.size());
        }
    }
    void Add(std::vector<uint8_t> answer) {
        std::lock_guard<std::mutex> lock(mutex_);
        answers_.push_back(std::move(answer));
    }
    int Frames() {
        std::lock_guard<std::mutex> lock(mutex_);
        return frames_;
    }

private:
    std::mutex mutex_;
    std::deque<std::vector<uint8_t>> answers_;
    std::vector<uint8_t> received_;
    int frames_ = 0;
};

// A well-formed answer of type with data.
std::vector<uint8_t> frame(uint8_t type, const std::vector<uint8_t> &data) {
    // The length covers type, data, checksum and the closing 0x0D, hence the 3: four data bytes
    // give 7, in a frame of 9 bytes.
    std::vector<uint8_t> f = {0x00, static_cast<uint8_t>(data.size() + 3), type};
    f.insert(f.end(), data.begin(), data.end());
    f.push_back(tq224_checksum(f[1], type, data.data(), static_cast<uint32_t>(data.size())));
    f.push_back(0x0D);
    return f;
}

class Tq224Frame : public Tq224LineTest {
protected:
    Scripted dev;
    SimTq224 sim;
    SimTq414 sim414;
};

TEST(Tq224Coding, ChecksumMakesTheFrameSumZero) {
    std::vector<uint8_t> f = frame(4, {0x70, 0x03, 0x4B, 0x0D, 0xFF});
    uint8_t sum = 0;
    for (uint8_t b : f) sum = static_cast<uint8_t>(sum + b);
    EXPECT_EQ(0, sum);
    EXPECT_EQ(0xEE, tq224_checksum(3, 2, nullptr, 0));  // 0x00 + 3 + 2 + 0x0D = 0x12
}

TEST_F(Tq224Frame, DataWithCarriageReturnIsReceivedWhole) {
    Connect(&dev);
    dev.Add(frame(4, {0x0D, 0x0D, 0x01, 0x0D}));
    // The buffer serves both directions: three request bytes go out, four answer bytes come back.
    // A reader that stopped at the first 0x0D would end before the data was complete.
    uint8_t buf[TQ224_QUERY_BUFFER] = {1, 2, 1};
    ASSERT_EQ(0, tq224_comm_query(&c_, 4, buf, 3, 4, 300));
    EXPECT_EQ((std::vector<uint8_t>{0x0D, 0x0D, 0x01, 0x0D}), std::vector<uint8_t>(buf, buf + 4));
}

TEST_F(Tq224Frame, NoiseBeforeTheStartByte) {
    Connect(&dev);
    c_.attempts = 1;
    std::vector<uint8_t> a(30, 0x55);
    std::vector<uint8_t> f = frame(2, {5, 3, 0, 7, 0, 1});
    a.insert(a.end(), f.begin(), f.end());
    dev.Add(a);
    uint8_t buf[TQ224_QUERY_BUFFER] = {};
    EXPECT_EQ(0, tq224_comm_query(&c_, 2, buf, 0, 6, 300));
    // 30 stray bytes are skipped, but one more makes the answer invalid.
    std::vector<uint8_t> b(31, 0x55);
    b.insert(b.end(), f.begin(), f.end());
    dev.Add(b);
    EXPECT_EQ(ERR_INVALID_DATA, tq224_comm_query(&c_, 2, buf, 0, 6, 300));
}

TEST_F(Tq224Frame, BrokenAnswersGiveDataError) {
    struct Case {
        const char *name;
        std::vector<uint8_t> answer;
    };
    std::vector<uint8_t> bad_sum = frame(2, {5, 3, 0, 7, 0, 1});
    bad_sum[bad_sum.size() - 2] ^= 1;
    // A length of 2 is below the least possible 3. The size case has a correct checksum, but five
    // data bytes where the query wants six.
    const Case cases[] = {
        {"short length", {0x00, 0x02, 0x02, 0x0D}},
        {"wrong type", frame(3, {5, 3, 0, 7, 0, 1})},
        {"checksum", bad_sum},
        {"size", frame(2, {5, 3, 0, 7, 0})},
    };
    Connect(&dev);
    c_.attempts = 1;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        dev.Add(k.answer);
        uint8_t buf[TQ224_QUERY_BUFFER] = {};
        EXPECT_EQ(ERR_INVALID_DATA, tq224_comm_query(&c_, 2, buf, 0, 6, 300));
        // What is left of a broken answer must not spill into the next one.
        comm_flush(&channel_);
    }
}

TEST_F(Tq224Frame, RestOfARefusedAnswerIsNotReadAsTheNext) {
    Connect(&dev);
    c_.attempts = 1;
    // Refused at its type byte: zeros and the frame end stay unread.
    dev.Add(frame(3, {0, 0, 0, 0, 0, 0}));
    dev.Add(frame(2, {5, 3, 0, 7, 0, 1}));
    uint8_t buf[TQ224_QUERY_BUFFER] = {};
    // The second answer is sent only when the second query's frame arrives, so the leftovers lie
    // in front of it. There is no flush between the queries here: the driver has to drop them
    // itself.
    EXPECT_EQ(ERR_INVALID_DATA, tq224_comm_query(&c_, 2, buf, 0, 6, 300));
    ASSERT_EQ(0, tq224_comm_query(&c_, 2, buf, 0, 6, 300));
    EXPECT_EQ((std::vector<uint8_t>{5, 3, 0, 7, 0, 1}), std::vector<uint8_t>(buf, buf + 6));
}

TEST_F(Tq224Frame, SilentLoggerRetriesWithNegativeProgress) {
    Connect(&dev);
    uint8_t buf[TQ224_QUERY_BUFFER] = {};
    EXPECT_EQ(ERR_TIMEOUT, tq224_comm_query(&c_, 2, buf, 0, 6, 300));
    // Four attempts make three retries, and the progress falls by 25 for each.
    EXPECT_EQ((std::vector<int32_t>{-25, -50, -75}), progress_.values);
    EXPECT_EQ(4, dev.Frames());
    EXPECT_EQ(1, c_.timed_out);
    progress_.values.clear();
    progress_.cancel_at = -25;
    EXPECT_EQ(995, tq224_comm_query(&c_, 2, buf, 0, 6, 300));
}

TEST_F(Tq224Frame, RetryAfterDataErrorAndSuccessClearsTimedOut) {
    Connect(&sim);
    SimTq224Faults f;
    f.bad_checksum = 1;
    sim.SetFaults(f);
    uint8_t buf[TQ224_QUERY_BUFFER] = {};
    ASSERT_EQ(0, tq224_comm_query(&c_, 2, buf, 0, 6, 300));
    EXPECT_EQ((std::vector<uint8_t>{5, 3, 0, 7, 0, 1}), std::vector<uint8_t>(buf, buf + 6));
    EXPECT_EQ(0, c_.timed_out);
    EXPECT_EQ(2u, sim.FramesOfType(2));
}

TEST_F(Tq224Frame, MemoryReadAndWrite) {
    Connect(&sim);
    std::vector<uint8_t> seed(75);
    for (size_t i = 0; i < seed.size(); ++i) seed[i] = static_cast<uint8_t>(i * 7);
    sim.SetRam(880, seed);
    uint8_t buf[1024] = {};
    // Reads take the first and last address, both included: 880 to 954 is 75 bytes. Writes take an
    // address and a count, so the 130 bytes written at 0 are read back as 0 to 129.
    ASSERT_EQ(0, tq224_comm_read_ram(&c_, 880, 954, buf));
    EXPECT_EQ(seed, std::vector<uint8_t>(buf, buf + 75));
    EXPECT_EQ(1u, sim.FramesOfType(4));
    EXPECT_EQ(ERR_INVALID_DATA, tq224_comm_read_ram(&c_, 0, 1024, buf));

    std::vector<uint8_t> block(130);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(200 - i);
    ASSERT_EQ(0, tq224_comm_write_eeprom(&c_, 0, 130, block.data()));
    EXPECT_EQ(block, sim.Nv(0, 130));
    EXPECT_EQ(2u, sim.FramesOfType(7));
    EXPECT_EQ(2u, sim.FramesOfType(1));
    uint8_t back[256] = {};
    ASSERT_EQ(0, tq224_comm_read_eeprom(&c_, 0, 129, back, false));
    EXPECT_EQ(block, std::vector<uint8_t>(back, back + 130));
    const uint8_t clock[6] = {1, 2, 3, 4, 5, 26};
    ASSERT_EQ(0, tq224_comm_write_ram(&c_, 1030, 6, clock));
    EXPECT_EQ(std::vector<uint8_t>(clock, clock + 6), sim.Ram(1030, 6));
}

TEST_F(Tq224Frame, LogModeStopsAfterFourEmptyBlocks) {
    Connect(&sim);
    std::vector<uint8_t> used(128, 0x11);
    used[0] = 0x80 | 26;
    sim.SetNv(512, used);
    sim.SetNv(512 + 128 * 2, used);
    std::vector<uint8_t> buf(65536, 0);
    // Block 2 starts the count of empty blocks afresh. If the count ran on, blocks 1, 3, 4 and 5
    // would end the read after six.
    ASSERT_EQ(0, tq224_comm_read_eeprom(&c_, 512, 0xFFFF, buf.data(), true));
    // Blocks 0 and 2 in use, then four empty ones: seven reads in all.
    EXPECT_EQ(7u, sim.FramesOfType(6));
    // Empty blocks keep their place in the buffer: block 2 starts at 2 * 128 = 256, counted from
    // address 512.
    EXPECT_EQ(used, std::vector<uint8_t>(buf.begin() + 256, buf.begin() + 384));
}

TEST_F(Tq224Frame, Tq414EchoAndWake) {
    Connect(&sim414, true);
    // The simulator reads the wake byte on its own thread: give it time.
    EXPECT_TRUE(eventually([&] { return sim414.Awake(); }));
    uint8_t buf[TQ224_QUERY_BUFFER] = {};
    ASSERT_EQ(0, tq224_comm_query(&c_, 2, buf, 0, 6, 300));
    EXPECT_EQ(TQ414_ECHO_PRESENT, c_.echo_state);
    EXPECT_EQ((std::vector<uint8_t>{7, 2, 6, 1, 0, 1}), std::vector<uint8_t>(buf, buf + 6));
}

// A close under way ends the TQ414's wake-up at its first pause: nothing
// more goes to the port.
TEST_F(Tq224Frame, Tq414WakeEndsWithItsChannel) {
    // Connect would not do here, as it expects the line setup to succeed. The cancel has to come
    // between open and setup.
    CreateChannel(&sim414);
    ASSERT_EQ(0, tq414_comm_open(&c_, &channel_, path_.c_str(), false));
    ASSERT_EQ(0, comm_cancel(&channel_));
    EXPECT_EQ(ERR_CLOSED, tq414_comm_line_setup(&c_));
    EXPECT_EQ(0u, line_.BytesReceived());
}

TEST_F(Tq224Frame, Tq414WithoutEchoRetriesAtOnce) {
    sim414.SetEcho(false);
    Connect(&sim414, true);
    c_.data_error_delay_ms = 5000;  // would show if the retry paused
    uint8_t buf[TQ224_QUERY_BUFFER] = {};
    // The missing echo costs the first attempt; the second succeeds, hence two frames and one
    // progress report.
    ASSERT_EQ(0, tq224_comm_query(&c_, 2, buf, 0, 6, 300));
    EXPECT_EQ(TQ414_ECHO_NONE, c_.echo_state);
    EXPECT_EQ(2u, sim414.FramesOfType(2));
    EXPECT_EQ((std::vector<int32_t>{-25}), progress_.values);
}

}  // namespace
