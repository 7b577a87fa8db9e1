/*
 * Checks the recorder's wire protocol from the bytes of one frame up to retried exchanges. The
 * first two tests need no device: they build frames, check the CRC and cut a frame into USB
 * reports. The others send queries over the fixture's link to the simulated recorder, whose
 * faults, counters and memory are touched under its lock. A query uses one buffer for both the
 * request payload and the answer, so the tests fill it again before each call. The link also keeps
 * state between queries: its time-out flag decides how long the next one waits.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "common/comm/comm.h"
#include "common/comm/comm_serial.h"
#include "common/comm/comm_usb.h"
#include "common/err.h"
#include "server/drivers/tq205/tq205_comm.h"
#include "sim/sim_line.h"
#include "sim/sim_tq205.h"
#include "sim/usb/libusb_sim.h"
#include "tq205_fixture.h"

namespace {

TEST(Tq205Frame, ClockRequestLayout) {
    // 2018-01-01 00:01:00 is 60 s after the device's epoch.
    const uint8_t payload[4] = {0x3C, 0, 0, 0};
    uint8_t frame[64];
    uint32_t length = 0;
    ASSERT_EQ(0, tq205_frame_build(0x1234, 'Q', 'T', payload, 4, frame, sizeof(frame), &length));
    ASSERT_EQ(14u, length);
    // Length and sequence go low byte first, and the length counts the whole frame: 8 bytes of
    // header, 4 of payload and 2 of CRC make 14.
    const uint8_t head[] = {'U', '1', 14, 0, 0x34, 0x12, 'Q', 'T', 0x3C, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(head, frame, sizeof(head)));
    uint16_t crc = tq205_crc(frame, 12);
    // Unlike the header fields, the CRC is sent high byte first. That order is what makes the CRC
    // over the whole frame come out as 0, so a receiver can check a frame without taking it apart.
    EXPECT_EQ(crc >> 8, frame[12]);
    EXPECT_EQ(crc & 0xFF, frame[13]);
    EXPECT_EQ(0, tq205_crc(frame, 14));
    // CRC-16/CCITT-FALSE check value.
    EXPECT_EQ(0x29B1, tq205_crc(reinterpret_cast<const uint8_t *>("123456789"), 9));
    // One byte less than the 14 needed must be refused.
    EXPECT_EQ(ERR_INVALID_PARAMETER,
              tq205_frame_build(0, 'Q', 'T', payload, 4, frame, 13, &length));
}

TEST(Tq205Frame, SettingsWriteTakesThreeReports) {
    uint8_t payload[128];
    for (int i = 0; i < 128; ++i) payload[i] = static_cast<uint8_t>(i);
    uint8_t frame[256];
    uint32_t length = 0;
    ASSERT_EQ(0, tq205_frame_build(7, 'Q', 'W', payload, 128, frame, sizeof(frame), &length));
    ASSERT_EQ(138u, length);
    // 128 bytes of payload and 10 of framing make 138, cut into 62 + 62 + 14. Each 64-byte report
    // spends two bytes on the report id and its count of used bytes.
    const uint8_t counts[] = {62, 62, 14};
    for (uint32_t i = 0; i < 3; ++i) {
        uint8_t report[64];
        tq205_frame_report(frame, length, i, report);
        EXPECT_EQ(0x3F, report[0]);
        EXPECT_EQ(counts[i], report[1]);
        EXPECT_EQ(0, std::memcmp(frame + 62 * i, report + 2, counts[i]));
        for (int k = 2 + counts[i]; k < 64; ++k) EXPECT_EQ(0, report[k]);
    }
}

TEST_F(Tq205Link, ExchangesWholeFrames) {
    {
        std::lock_guard<std::mutex> guard(device_.Lock());
        for (int i = 0; i < 512; ++i) device_.pages[77][i] = static_cast<uint8_t>(i * 7);
    }
    // The page number goes out in the first two bytes, low byte first, and comes back ahead of the
    // 512 bytes of the page.
    uint8_t buffer[514] = {77, 0};
    ASSERT_EQ(0, tq205_comm_query(&comm_, "QF", buffer, sizeof(buffer), 2, 514, 1000));
    EXPECT_EQ(77, buffer[0]);
    for (int i = 0; i < 512; ++i) ASSERT_EQ(static_cast<uint8_t>(i * 7), buffer[2 + i]) << i;
    // A short buffer takes what fits and nothing more.
    uint8_t time[8] = {0x3C, 0, 0, 0, 0xEE, 0xEE, 0xEE, 0xEE};
    ASSERT_EQ(0, tq205_comm_query(&comm_, "QT", time, sizeof(time), 4, 4, 1000));
    // The answer fills four bytes; the 0xEE markers behind it must have been cleared to 0.
    const uint8_t expected[8] = {0x3C, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(expected, time, 8));
    std::lock_guard<std::mutex> guard(device_.Lock());
    EXPECT_EQ(60u, device_.clock);
}

TEST_F(Tq205Link, RetriesMismatchedAndCorruptAnswers) {
    // Each number says how many answers in a row are spoiled. One costs a single retry, so two
    // frames are sent; three use up all attempts, and the kind of fault decides the error.
    struct Case {
        uint32_t wrong_sequence, bad_crc, silent;
        int result;
    } cases[] = {
        {1, 0, 0, 0},
        {0, 1, 0, 0},
        {0, 0, 1, 0},
        {3, 0, 0, ERR_INVALID_DATA},
        {0, 3, 0, ERR_INVALID_DATA},
        {0, 0, 3, ERR_TIMEOUT},
    };
    for (const auto &c : cases) {
        {
            std::lock_guard<std::mutex> guard(device_.Lock());
            device_.wrong_sequence = c.wrong_sequence;
            device_.bad_crc = c.bad_crc;
            device_.silent = c.silent;
            device_.frames = 0;
        }
        uint8_t command[1] = {3};
        uint32_t resets = comm_.link_resets;
        EXPECT_EQ(c.result, tq205_comm_query(&comm_, "QM", command, 1, 1, 1, 300))
            << c.wrong_sequence << c.bad_crc << c.silent;
        if (c.result == 0) {
            EXPECT_EQ(3, command[0]);
        }
        // The link is reset even when a retry then succeeds.
        EXPECT_GT(comm_.link_resets, resets);
        std::lock_guard<std::mutex> guard(device_.Lock());
        EXPECT_EQ(c.result == 0 ? 2u : 3u, device_.frames);
        // Only a query that fails by time-out leaves the flag set; one silent attempt followed by
        // an answer does not.
        EXPECT_EQ(c.result == ERR_TIMEOUT ? 1 : 0, comm_.timed_out);
    }
}

// Open leaves the link as after a time-out: the exchanges wait briefly for
// an answer until one succeeds, and again after the next time-out.
TEST_F(Tq205Link, ShortWaitAfterOpenAndAfterATimeOut) {
    EXPECT_EQ(1, timed_out_at_open_);
    qvxsim_usb_transfer transfers[256];
    // The longest answer wait of the reads recorded from `from` on.
    auto longest_wait = [&](int from) {
        int n = qvxsim_usb_transfers(transfers, 256);
        EXPECT_LE(n, 256);
        unsigned longest = 0;
        // Bit 0x80 of the endpoint marks transfers towards the host, so the waits of writes are
        // not counted.
        for (int i = from; i < n && i < 256; ++i)
            if ((transfers[i].endpoint & 0x80) != 0) longest = std::max(longest, transfers[i].timeout);
        return longest;
    };
    uint8_t command[1] = {1};
    // The fixture clears the flag after open, so the state that open left is put back here.
    comm_.timed_out = timed_out_at_open_;
    int before = qvxsim_usb_transfers(transfers, 256);
    EXPECT_EQ(0, tq205_comm_query(&comm_, "QM", command, 1, 1, 1, comm_.timeout_ms));
    EXPECT_EQ(0, comm_.timed_out);
    EXPECT_GE(100u, longest_wait(before));
    // A success lifts the rule: the next exchange waits the full time-out.
    before = qvxsim_usb_transfers(transfers, 256);
    command[0] = 1;
    EXPECT_EQ(0, tq205_comm_query(&comm_, "QM", command, 1, 1, 1, comm_.timeout_ms));
    EXPECT_LT(100u, longest_wait(before));
    {
        std::lock_guard<std::mutex> guard(device_.Lock());
        // Exactly as many silences as attempts: this query times out, and the next one is answered
        // again.
        device_.silent = 3;
    }
    command[0] = 1;
    EXPECT_EQ(ERR_TIMEOUT, tq205_comm_query(&comm_, "QM", command, 1, 1, 1, comm_.timeout_ms));
    EXPECT_EQ(1, comm_.timed_out);
    before = qvxsim_usb_transfers(transfers, 256);
    command[0] = 1;
    EXPECT_EQ(0, tq205_comm_query(&comm_, "QM", command, 1, 1, 1, comm_.timeout_ms));
    EXPECT_EQ(0, comm_.timed_out);
    EXPECT_GE(100u, longest_wait(before));
}

TEST_F(Tq205Link, ProgressCanCancelRetries) {
    {
        std::lock_guard<std::mutex> guard(device_.Lock());
        device_.silent = 3;
    }
    comm_.progress = [](void *, int32_t value, uint32_t, const void *) -> int {
        // A non-zero return stops the query and becomes its result, in place of the ERR_TIMEOUT
        // that three silent attempts would give.
        return value == -33 ? 1223 : 0;
    };
    uint8_t command[1] = {1};
    EXPECT_EQ(1223, tq205_comm_query(&comm_, "QM", command, 1, 1, 1, 200));
}

}  // namespace
