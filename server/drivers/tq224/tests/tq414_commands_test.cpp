#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <memory>

#include "common/err.h"
#include "common/time_calendar.h"
#include "sim/sim_tq414.h"
#include "tq224_fixture.h"

namespace {

class Tq414Commands : public Tq224LineTest {
protected:
    int Call(uint32_t command, void *input, void *output) {
        qvxs_comm_request_t r = {command, input, output, ProgressLog::Callback, &progress_};
        return tq414_comm_call(&c_, &r);
    }
    SimTq414 sim;
};

// A log block in use with the given samples (b0, b1, b2 each).
std::vector<uint8_t> block(int day, int hour, bool new_mission, uint32_t counter,
                           const std::vector<std::array<uint8_t, 3>> &samples) {
    std::vector<uint8_t> blk(128, 0);
    blk[0] = 0x80 | 26;
    blk[1] = static_cast<uint8_t>(2 | (new_mission ? 0x80 : 0));
    blk[2] = static_cast<uint8_t>(day);
    blk[3] = static_cast<uint8_t>(hour);
    blk[5] = static_cast<uint8_t>(counter & 0xFF);
    blk[6] = static_cast<uint8_t>((counter >> 8) & 0xFF);
    blk[7] = static_cast<uint8_t>(counter >> 16);
    for (size_t s = 0; s < samples.size(); ++s)
        for (int i = 0; i < 3; ++i) blk[8 + 3 * s + i] = samples[s][i];
    blk[125] = blk[126] = blk[127] = static_cast<uint8_t>(samples.size());
    return blk;
}

TEST_F(Tq414Commands, VersionHeadAndLimit) {
    Connect(&sim, true);
    uint8_t v[3] = {};
    ASSERT_EQ(0, Call(TQ414_CMD_GET_VERSION, nullptr, v));
    EXPECT_EQ(1, c_.version_known);
    sim.SetVersion(2, 0, 1);  // 1.00.02 is above 1.00.01
    EXPECT_EQ(ERR_FIRMWARE_VERSION, Call(TQ414_CMD_GET_VERSION, nullptr, v));
    uint8_t accept = 1;
    EXPECT_EQ(0, Call(TQ414_CMD_GET_VERSION, &accept, v));
    // A TQ224 answering on the line has the wrong head.
    c_.model = TQ224_MODEL_224;
    c_.attempts = 1;
    EXPECT_EQ(ERR_INVALID_DATA, Call(TQ414_CMD_GET_VERSION, &accept, v));
}

TEST_F(Tq414Commands, ThresholdsStatusAndText) {
    Connect(&sim, true);
    tq414_alarms_t a = {{-100, 350, 200, 800, 600, 700, 900}};
    ASSERT_EQ(0, Call(TQ414_CMD_SET_CONFIG, &a, nullptr));
    std::vector<uint8_t> nv = sim.Nv(10, 14);
    EXPECT_EQ((std::vector<uint8_t>{200, 0, 0x20, 3, 0x9C, 0xFF, 0x5E, 1, 0x58, 2, 0xBC, 2, 0x84, 3}), nv);
    // The logger's copy in working memory, a running mission and a fill.
    std::vector<uint8_t> cfg(26, 0);
    for (int i = 0; i < 14; ++i) cfg[10 + i] = nv[i];
    sim.SetRam(1152, cfg);
    std::vector<uint8_t> st(75, 0);
    st[904 - 880] = 0x10;
    st[905 - 880] = 0x02;
    st[910 - 880] = 0x41;
    st[911 - 880] = 0x04;
    st[912 - 880] = 1;
    st[914 - 880] = 2;
    st[948 - 880] = 0x04;
    sim.SetRam(880, st);
    sim.SetRam(1038, {0x00, 0x02, 0});
    tq414_status_body_t body = {};
    ASSERT_EQ(0, Call(TQ414_CMD_GET_STATUS, nullptr, &body));
    EXPECT_EQ(0x210, body.config.measured[0]);
    EXPECT_EQ(1, body.config.flags_910[0]);
    EXPECT_EQ(1, body.config.flags_910[6]);
    EXPECT_EQ(1, body.config.flag_911);
    EXPECT_EQ(0x020001u, body.config.counter);
    EXPECT_EQ(1, body.config.state_948[2]);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(a.a[i], body.config.alarms.a[i]) << i;
    EXPECT_EQ(0, body.config.memory_fill);  // address 512, no samples
    sim.SetRam(1038, {0x00, 0x80, 4});
    ASSERT_EQ(0, tq414_comm_read_config(&c_, &body.config));
    EXPECT_EQ((32768 + 12 - 512) * 1000 / 65023, body.config.memory_fill);

    tq414_byte_list_t in = {};
    memcpy(in.bytes, "A\r\nB", 4);
    ASSERT_EQ(0, Call(TQ414_CMD_SET_USER_DATA, &in, nullptr));
    tq414_byte_list_t out = {};
    ASSERT_EQ(0, Call(TQ414_CMD_GET_USER_DATA, nullptr, &out));
    EXPECT_STREQ("A\r\nB", reinterpret_cast<const char *>(out.bytes));
}

TEST_F(Tq414Commands, WrappedHourlyLog) {
    Connect(&sim, true);
    sim.SetNv(512, block(3, 0, false, 50, {{{0xF2, 0x0F, 0x00}}, {{0xF2, 0x33, 0x10}}}));
    sim.SetNv(512 + 128, block(2, 0, true, 7, {{{0xF2, 0x12, 0x10}}}));
    auto log = std::make_unique<tq414_log_t>();
    ASSERT_EQ(0, Call(TQ414_CMD_GET_LOG, nullptr, log.get()));
    ASSERT_EQ(3, log->count);
    // Block 1 is the oldest.
    EXPECT_EQ(0x80, log->records[0].block_flag);
    EXPECT_EQ(0x2F2, log->records[0].humidity);
    EXPECT_EQ(0x110 - 2010, log->records[0].temperature);
    EXPECT_EQ(7u, log->records[0].counter);
    EXPECT_EQ(static_cast<uint32_t>(time_make_local(2026, 2, 2, 0, 0, 0)), log->records[0].time);
    // b1 = 0x0F, b0 = 0xF2, b2 = 0: humidity 2034, a counter step, no temperature.
    EXPECT_EQ(2034, log->records[1].humidity);
    EXPECT_EQ(51u, log->records[1].counter);
    EXPECT_EQ(0x7FFF, log->records[1].temperature);
    EXPECT_EQ(0, log->records[1].block_flag);
    // 0x3F2 = 1010: no humidity value.
    EXPECT_EQ(0x7FFF, log->records[2].humidity);
    EXPECT_EQ(log->records[1].time + 3600, log->records[2].time);
}

TEST_F(Tq414Commands, MissionCommands) {
    Connect(&sim, true);
    ASSERT_EQ(0, Call(TQ414_CMD_SET_START, nullptr, nullptr));
    EXPECT_TRUE(sim.Running());
    ASSERT_EQ(0, Call(TQ414_CMD_STOP_MISSION, nullptr, nullptr));
    EXPECT_FALSE(sim.Running());
    sim.SetRam(948, {0x04});  // waiting for its start
    sim.SetNv(512, block(2, 0, true, 0, {{{1, 2, 3}}}));
    sim.SetStopAnswerSize(1);
    ASSERT_EQ(0, Call(TQ414_CMD_CLEAR_MEMORY, nullptr, nullptr));
    EXPECT_EQ(2u, sim.FramesOfType(13));
    EXPECT_EQ(0, sim.Nv(512, 1)[0]);
    int16_t sn = 0;
    ASSERT_EQ(0, Call(TQ414_CMD_GET_SN, nullptr, &sn));
    EXPECT_EQ(12345, sn);
}

// A mission started through the driver logs on the running clock: the
// first sample at the next whole minute, then one an hour into 39-sample
// blocks, the first block marked as the mission's; the hour counter steps
// while the dehumidifier runs; the stop ends it, and a memory logged full
// wraps over its oldest block.
TEST_F(Tq414Commands, StartedMissionLogsHourly) {
    Connect(&sim, true);
    auto now = std::make_shared<std::atomic<int64_t>>(time_make_local(2026, 4, 2, 9, 0, 20));
    sim.SetLocalClock(now->load());
    sim.FollowClock([now] { return now->load(); });
    sim.SetRam(904, {0xC7, 0x01, 0xD7, 0x00});  // 45.5 %, 21.5 degrees
    sim.SetRam(911, {0x04});                    // the dehumidifier on
    sim.SetRam(912, {100, 0, 0});
    tq414_status_body_t body = {};
    ASSERT_EQ(0, Call(TQ414_CMD_CLEAR_MEMORY, nullptr, nullptr));
    ASSERT_EQ(0, Call(TQ414_CMD_SET_START, nullptr, nullptr));
    ASSERT_EQ(0, Call(TQ414_CMD_GET_STATUS, nullptr, &body));
    EXPECT_EQ(1, body.config.state_948[0]);  // empty: nothing logged yet
    EXPECT_EQ(1, body.config.state_948[1]);
    EXPECT_EQ(0, body.config.block_samples);
    EXPECT_EQ(0, body.config.memory_fill);

    const int64_t first = time_make_local(2026, 4, 2, 9, 1, 0);
    *now = first + 2 * 3600;  // three samples due
    ASSERT_EQ(0, Call(TQ414_CMD_GET_STATUS, nullptr, &body));
    EXPECT_EQ(0, body.config.state_948[0]);
    EXPECT_EQ(3, body.config.block_samples);
    EXPECT_EQ(512, body.config.log_address);
    EXPECT_EQ(103u, body.config.counter);
    EXPECT_EQ(9 * 1000 / 65023, body.config.memory_fill);
    sim.SetRam(904, {0xE8, 0x03, 0xF6, 0xFF});  // 100.0 %, -1.0 degree
    sim.SetRam(911, {0x00});
    *now = first + 40 * 3600;  // 41 samples: a block of 39 and two more
    ASSERT_EQ(0, Call(TQ414_CMD_STOP_MISSION, nullptr, nullptr));
    *now += 10 * 3600;  // stopped: nothing more
    auto log = std::make_unique<tq414_log_t>();
    ASSERT_EQ(0, Call(TQ414_CMD_GET_LOG, nullptr, log.get()));
    ASSERT_EQ(41, log->count);
    for (uint32_t k = 0; k < 41; ++k) {
        SCOPED_TRACE(k);
        const tq414_log_entry_t &r = log->records[k];
        EXPECT_EQ(first + 3600 * k, r.time);
        EXPECT_EQ(k < 3 ? 455 : 1000, r.humidity);
        EXPECT_EQ(k < 3 ? 215 : -10, r.temperature);
        EXPECT_EQ(k < 3 ? 101 + k : 103, r.counter);
        EXPECT_EQ(k == 0 ? 0x80 : 0, r.block_flag);
    }
    ASSERT_EQ(0, Call(TQ414_CMD_GET_STATUS, nullptr, &body));
    EXPECT_EQ(0, body.config.state_948[1]);
    EXPECT_EQ(512 + 128, body.config.log_address);
    EXPECT_EQ(2, body.config.block_samples);

    // Started again on a full memory: the ring goes on over the oldest
    // blocks, the new mission's first block marked.
    const int64_t again = *now - *now % 60 + 60;
    ASSERT_EQ(0, Call(TQ414_CMD_SET_START, nullptr, nullptr));
    const uint32_t samples = SimTq414::kBlocks * SimTq414::kSamplesPerBlock;
    const uint32_t logged = samples - 39 + 5;  // blocks 2-507 and 0, and 5 samples in block 1
    *now = again + 3600 * static_cast<int64_t>(logged - 1);
    ASSERT_EQ(0, Call(TQ414_CMD_GET_LOG, nullptr, log.get()));
    ASSERT_EQ(logged, log->count);
    // The first mission is overwritten: the oldest block is the new
    // mission's first (block 2), block 1 holds the newest samples.
    EXPECT_EQ(again, log->records[0].time);
    EXPECT_EQ(0x80, log->records[0].block_flag);
    EXPECT_EQ(0, log->records[samples - 78].block_flag);  // block 0, over the old mission's
    EXPECT_EQ(again + 3600 * static_cast<int64_t>(samples - 78), log->records[samples - 78].time);
    EXPECT_EQ(again + 3600 * static_cast<int64_t>(logged - 1), log->records[logged - 1].time);
}

}  // namespace
