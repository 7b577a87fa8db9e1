// Request frames in reports, answer checks, and the query's retries and
// time-outs against the simulator.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/err.h"
#include "common/tests/test_wait.h"
#include "tq423_fixture.h"

namespace {

TEST(Tq423Frame, PayloadOf128GoesInThreeReports) {
    uint8_t payload[128];
    for (int i = 0; i < 128; ++i) payload[i] = static_cast<uint8_t>(i * 7);
    uint8_t frame[TQ423_PAYLOAD_MAX + TQ423_REQUEST_OVERHEAD];
    uint32_t length = 0;
    ASSERT_EQ(0, tq423_frame_build("AW", 0x1234, payload, 128, frame, &length));
    EXPECT_EQ(136u, length);
    EXPECT_EQ('A', frame[0]);
    EXPECT_EQ('W', frame[1]);
    EXPECT_EQ(136, frame[2] | (frame[3] << 8));
    EXPECT_EQ(0x1234, frame[4] | (frame[5] << 8));
    EXPECT_EQ(0, tq423_crc(frame, length));
    const uint8_t counts[3] = {62, 62, 12};
    std::vector<uint8_t> joined;
    for (uint32_t i = 0; i < 3; ++i) {
        uint8_t report[TQ423_REPORT_SIZE];
        tq423_frame_report(frame, length, i, report);
        EXPECT_EQ(0x3F, report[0]);
        EXPECT_EQ(counts[i], report[1]);
        joined.insert(joined.end(), report + 2, report + 2 + report[1]);
        for (uint32_t j = 2u + report[1]; j < TQ423_REPORT_SIZE; ++j) EXPECT_EQ(0, report[j]);
    }
    EXPECT_EQ(0, std::memcmp(joined.data(), frame, length));

    // Only two-letter commands and payloads of at most 240 bytes are built.
    uint8_t big[241] = {};
    uint8_t out[300];
    EXPECT_EQ(ERR_INVALID_PARAMETER, tq423_frame_build("A", 0, nullptr, 0, out, &length));
    EXPECT_EQ(ERR_INVALID_PARAMETER, tq423_frame_build("AWX", 0, nullptr, 0, out, &length));
    EXPECT_EQ(ERR_INVALID_PARAMETER, tq423_frame_build("AW", 0, big, 241, out, &length));
}

// An answer frame of m bytes with data d.
std::vector<uint8_t> answer(const char *letters, uint16_t sequence, uint32_t m) {
    std::vector<uint8_t> f(m, 0);
    f[0] = '+';
    f[1] = static_cast<uint8_t>(letters[0]);
    f[2] = static_cast<uint8_t>(letters[1]);
    f[3] = static_cast<uint8_t>(m);
    f[4] = static_cast<uint8_t>(m >> 8);
    f[5] = static_cast<uint8_t>(sequence);
    f[6] = static_cast<uint8_t>(sequence >> 8);
    for (uint32_t i = 7; i + 2 < m; ++i) f[i] = static_cast<uint8_t>(i);
    uint16_t crc = tq423_crc(f.data(), m - 2);
    f[m - 2] = static_cast<uint8_t>(crc >> 8);
    f[m - 1] = static_cast<uint8_t>(crc);
    return f;
}

TEST(Tq423Frame, AnswerChecks) {
    char letters[2];
    uint16_t sequence = 0;
    std::vector<uint8_t> good = answer("T0", 77, 14);
    ASSERT_EQ(0, tq423_answer_check(good.data(), 14, 14, letters, &sequence));
    EXPECT_EQ('T', letters[0]);
    EXPECT_EQ('0', letters[1]);
    EXPECT_EQ(77, sequence);
    struct Case {
        const char *what;
        uint32_t at;
        uint8_t flip;
    } cases[] = {{"no '+'", 0, 0x01}, {"length", 3, 0x01}, {"data", 8, 0x40}, {"crc", 13, 0x80}};
    for (const Case &c : cases) {
        std::vector<uint8_t> bad = good;
        bad[c.at] ^= c.flip;
        EXPECT_EQ(ERR_INVALID_DATA, tq423_answer_check(bad.data(), 14, 14, letters, &sequence))
            << c.what;
    }
    // Fewer bytes than expected, and an expected length below the frame's head.
    EXPECT_EQ(ERR_INVALID_DATA, tq423_answer_check(good.data(), 13, 14, letters, &sequence));
    EXPECT_EQ(ERR_INVALID_DATA, tq423_answer_check(good.data(), 14, 8, letters, &sequence));
}

TEST_F(Tq423Link, RetriesAfterABadLengthAndAWrongEcho) {
    struct Case {
        const char *what;
        uint32_t SimTq423::*fault;
    } cases[] = {{"length off by one", &SimTq423::wrong_length},
                 {"sequence echo", &SimTq423::wrong_sequence},
                 {"command letters echo", &SimTq423::wrong_letters},
                 {"crc", &SimTq423::bad_crc}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        {
            std::lock_guard<std::mutex> guard(device_.Lock());
            device_.*c.fault = 1;
            device_.commands.clear();
            device_.clock = 1000;
        }
        progress_.values.clear();
        tq423_clock_t clock{};
        ASSERT_EQ(0, Call(TQ423_CMD_GET_CLOCK, nullptr, &clock));
        EXPECT_EQ(1000u + TQ423_TIME_2000, clock.time);
        EXPECT_EQ((std::vector<int32_t>{-33}), progress_.values);
        std::lock_guard<std::mutex> guard(device_.Lock());
        EXPECT_EQ((std::vector<std::string>{"T0", "T0"}), device_.commands);
    }
}

// A busy channel (libusb busy or interrupted) is tried again like any
// failed exchange, but leaves the status cache valid, even as the last
// attempt's result; a time-out there empties it.
TEST_F(Tq423Link, BusyChannelIsRetriedAndKeepsTheCache) {
    auto block = std::make_unique<tq423_block848_t>();
    uint8_t accept = 0;
    comm_.timeout_ms = 300;
    struct Case {
        const char *what;
        int32_t attempts;
        bool busy;  // else silent
        int result;
        std::vector<int32_t> progress;
        bool cache_kept;
    } cases[] = {
        {"busy, then an answer", 3, true, 0, {-33}, true},
        {"busy on the last attempt", 1, true, ERR_RETRY, {}, true},
        {"silent on the last attempt", 1, false, ERR_TIMEOUT, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        comm_.attempts = 3;
        ASSERT_EQ(0, Call(TQ423_CMD_STATUS, &accept, block.get()));
        ASSERT_EQ(1, comm_.status_cached);
        comm_.attempts = c.attempts;
        progress_.values.clear();
        if (c.busy) {
            Busy(1);
        } else {
            std::lock_guard<std::mutex> guard(device_.Lock());
            device_.silent = 1;
        }
        tq423_clock_t clock{};
        EXPECT_EQ(c.result, Call(TQ423_CMD_GET_CLOCK, nullptr, &clock));
        EXPECT_EQ(c.progress, progress_.values);
        EXPECT_EQ(c.cache_kept ? 1 : 0, comm_.status_cached);
        EXPECT_EQ(c.result == ERR_TIMEOUT ? 1 : 0, comm_.timed_out);
        comm_.timed_out = 0;
    }
}

TEST_F(Tq423Link, QuickModeReportsHalfWayAndCancelStopsAtOnce) {
    comm_.attempts = 2;
    comm_.timeout_ms = 200;
    {
        std::lock_guard<std::mutex> guard(device_.Lock());
        device_.silent = 1;
    }
    tq423_clock_t clock{};
    ASSERT_EQ(0, Call(TQ423_CMD_GET_CLOCK, nullptr, &clock));
    EXPECT_EQ((std::vector<int32_t>{-50}), progress_.values);

    comm_.attempts = 3;
    progress_.values.clear();
    progress_.cancel_at = -33;
    {
        std::lock_guard<std::mutex> guard(device_.Lock());
        device_.silent = 3;
        device_.commands.clear();
    }
    EXPECT_EQ(ERR_OPERATION_ABORTED, Call(TQ423_CMD_GET_CLOCK, nullptr, &clock));
    std::lock_guard<std::mutex> guard(device_.Lock());
    EXPECT_EQ(1u, device_.commands.size());
}

TEST_F(Tq423Link, AfterATimeOutAnswersAreAwaitedBriefly) {
    {
        std::lock_guard<std::mutex> guard(device_.Lock());
        device_.silent = 100;
    }
    // Right after open (and after any time-out) the default wait is cut to
    // 100 ms per attempt; an own longer time-out stays.
    comm_.timed_out = 1;
    tq423_clock_t clock{};
    EXPECT_EQ(ERR_TIMEOUT, Call(TQ423_CMD_GET_CLOCK, nullptr, &clock));
    EXPECT_EQ(1, comm_.timed_out);
    std::vector<qvxsim_usb_transfer> record(4096);
    int n = qvxsim_usb_transfers(record.data(), static_cast<int>(record.size()));
    ASSERT_GT(n, 0);
    int long_reads = 0;
    for (int i = 0; i < n && i < static_cast<int>(record.size()); ++i)
        if ((record[i].endpoint & 0x80) && record[i].timeout > 100) ++long_reads;
    EXPECT_EQ(0, long_reads);
    // A success lifts the rule.
    {
        std::lock_guard<std::mutex> guard(device_.Lock());
        device_.silent = 0;
    }
    ASSERT_EQ(0, Call(TQ423_CMD_GET_CLOCK, nullptr, &clock));
    EXPECT_EQ(0, comm_.timed_out);
}

TEST_F(Tq423Link, ASlowDeviceFailsUntilACommandWithItsOwnTimeOutSucceeds) {
    // Every answer leaves 150 ms late: longer than the short wait after a
    // time-out, shorter than the default and the memory clear's own; the
    // pause before the next attempt drains the late answer.
    SimFaults slow;
    slow.delay_ms = 150;
    line_.SetFaults(slow);
    comm_.timed_out = 1;
    tq423_clock_t clock{};
    auto frames = [&] {
        std::lock_guard<std::mutex> guard(device_.Lock());
        return device_.frames;
    };
    const uint32_t before = frames();
    // 1460 (or 13 when a loaded machine lets a late answer slip past a drain).
    EXPECT_NE(0, Call(TQ423_CMD_GET_CLOCK, nullptr, &clock));
    // The last attempt's answer comes after the query has given up: once
    // every attempt's frame is in and every answer has left, it is drained.
    const uint32_t sent = before + static_cast<uint32_t>(comm_.attempts);
    ASSERT_TRUE(eventually([&] { return frames() == sent && line_.Idle(); }));
    tq423_comm_drain(&comm_);
    ASSERT_EQ(0, Call(TQ423_CMD_CLEAR_LOG, nullptr, nullptr));
    EXPECT_EQ(0, comm_.timed_out);
    ASSERT_EQ(0, Call(TQ423_CMD_GET_CLOCK, nullptr, &clock));
}

TEST_F(Tq423Link, AnswerLongerThanAnyFrameIsRefused) {
    uint8_t buffer[8] = {};
    EXPECT_EQ(ERR_INTERNAL, tq423_comm_query(&comm_, "MM", buffer, sizeof(buffer), 0, 1139, 100));
    EXPECT_EQ(ERR_INVALID_PARAMETER, Call(99, nullptr, nullptr));
}

}  // namespace
