#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "common/err.h"
#include "common/time_calendar.h"
#include "sim/sim_tq224.h"
#include "tq224_fixture.h"

namespace {

class Tq224Commands : public Tq224LineTest {
protected:
    int Call(uint32_t command, void *input, void *output) {
        qvxs_comm_request_t r = {command, input, output, ProgressLog::Callback, &progress_};
        return tq224_comm_call(&c_, &r);
    }
    SimTq224 sim;
};

// A log block in use at the given local time with `samples` samples of two
// temperatures (raw a, raw b) and one input byte.
std::vector<uint8_t> block(int year, int month, int day, int hour, int minute, bool new_mission,
                           uint32_t samples, uint16_t a, uint16_t b, uint8_t input) {
    std::vector<uint8_t> blk(128, 0);
    blk[0] = static_cast<uint8_t>(0x80 | (year - 2000));
    blk[1] = static_cast<uint8_t>(month | (new_mission ? 0x80 : 0));
    blk[2] = static_cast<uint8_t>(day);
    blk[3] = static_cast<uint8_t>(hour);
    blk[4] = static_cast<uint8_t>(minute);
    for (uint32_t s = 0; s < samples; ++s) {
        uint8_t *p = blk.data() + 5 + 4 * s;
        p[0] = static_cast<uint8_t>(a & 0xFF);
        p[1] = static_cast<uint8_t>((a >> 8) | (b >> 8) << 4);
        p[2] = static_cast<uint8_t>(b & 0xFF);
        p[3] = input;
    }
    blk[125] = blk[126] = blk[127] = static_cast<uint8_t>(samples);
    return blk;
}

// Working memory of a logger measuring temperatures 1-2 and input 1 every
// `interval` minutes.
void seed_config(SimTq224 &sim, uint8_t interval) {
    std::vector<uint8_t> cfg(26, 0);
    cfg[0] = interval;
    cfg[3] = 0x13;
    sim.SetRam(1152, cfg);
}

TEST_F(Tq224Commands, Version) {
    Connect(&sim);
    uint8_t v[3] = {};
    ASSERT_EQ(0, Call(TQ224_CMD_GET_VERSION, nullptr, v));
    EXPECT_EQ((std::vector<uint8_t>{7, 0, 1}), std::vector<uint8_t>(v, v + 3));
    EXPECT_EQ(1, c_.version_known);
    sim.SetVersion(2, 0, 2);  // 2.00.02 is newer than accepted
    uint8_t accept = 0;
    EXPECT_EQ(ERR_FIRMWARE_VERSION, Call(TQ224_CMD_GET_VERSION, &accept, v));
    EXPECT_EQ(2, v[2]);
    accept = 1;
    EXPECT_EQ(0, Call(TQ224_CMD_GET_VERSION, &accept, v));
    EXPECT_EQ(87, Call(99, nullptr, nullptr));
}

TEST_F(Tq224Commands, UserTextRoundTrip) {
    Connect(&sim);
    tq224_byte_list_t in = {};
    const char text[] = "Cold room 3\r\nshelf \xB9";
    memcpy(in.bytes, text, sizeof text - 1);
    ASSERT_EQ(0, Call(TQ224_CMD_SET_USER_DATA, &in, nullptr));
    // The logger holds the lines in reverse order in its own code page.
    std::vector<uint8_t> nv = sim.Nv(256, 8);
    EXPECT_EQ((std::vector<uint8_t>{'s', 'h', 'e', 'l', 'f', ' ', 0x86, '\r'}), nv);
    tq224_byte_list_t out = {};
    ASSERT_EQ(0, Call(TQ224_CMD_GET_USER_DATA, nullptr, &out));
    EXPECT_EQ(256u, out.count);
    EXPECT_STREQ(text, reinterpret_cast<const char *>(out.bytes));
    const uint32_t reads = sim.FramesOfType(6);
    ASSERT_EQ(0, Call(TQ224_CMD_GET_USER_DATA, nullptr, nullptr));  // cached
    EXPECT_EQ(reads, sim.FramesOfType(6));
}

TEST_F(Tq224Commands, SetTimeWritesLocalFields) {
    Connect(&sim);
    // 2026-07-01 10:20:30 in Warsaw (summer time, UTC+2).
    uint32_t t = time_make_utc(2026, 7, 1, 8, 20, 30);
    ASSERT_EQ(0, Call(TQ224_CMD_SET_TIME, &t, nullptr));
    EXPECT_EQ((std::vector<uint8_t>{30, 20, 10, 1, 7, 26}), sim.Ram(1030, 6));
}

TEST_F(Tq224Commands, ConfigurationWrites) {
    Connect(&sim);
    std::vector<uint8_t> before(130, 0x5A);
    sim.SetNv(0, before);
    tq224_settings_t s = {};
    s.measure_period = 9;
    s.buzzer = 1;
    s.report[0] = s.report[5] = 1;
    const uint8_t t[4] = {1, 0, 1, 1};
    memcpy(s.channels.temp_measured, t, 4);
    s.channels.input_measured[0] = s.channels.input_measured[1] = 1;
    s.channels.input_level[3] = 1;
    ASSERT_EQ(0, Call(TQ224_CMD_SET_SETTINGS, &s, nullptr));
    std::vector<uint8_t> nv = sim.Nv(0, 130);
    EXPECT_EQ(9, nv[1]);
    EXPECT_EQ(0x21, nv[2]);
    EXPECT_EQ(0x31, nv[3]);  // only temperature 1 and inputs 1-2
    EXPECT_EQ(0x08, nv[4]);
    EXPECT_EQ(0x02, nv[6]);
    EXPECT_EQ(0x5A, nv[129]);

    tq224_alarms_t a = {};
    a.temp_alarm[1] = 1;
    a.input_alarm[0] = 1;
    a.lower[0] = -105;
    a.upper[3] = 300;
    ASSERT_EQ(0, Call(TQ224_CMD_SET_ALARMS, &a, nullptr));
    nv = sim.Nv(0, 130);
    EXPECT_EQ(0x12, nv[5]);
    EXPECT_EQ(0x97, nv[10]);
    EXPECT_EQ(0xFF, nv[11]);
    EXPECT_EQ(300 & 0xFF, nv[24]);

    tq224_desc_t d = {};
    strcpy(d.temp[0], "Hall \xB3");
    strcpy(d.active[3], "ON");
    ASSERT_EQ(0, Call(TQ224_CMD_SET_DESC, &d, nullptr));
    nv = sim.Nv(0, 130);
    EXPECT_EQ((std::vector<uint8_t>{'H', 'a', 'l', 'l', ' ', 0x92, 0xFF, 0xFF}),
              std::vector<uint8_t>(nv.begin() + 34, nv.begin() + 42));
    EXPECT_EQ('O', nv[110]);

    tq224_status_body_t body = {};
    ASSERT_EQ(0, Call(TQ224_CMD_GET_STATUS, nullptr, &body));
    EXPECT_STREQ("Hall \xB3", body.desc.temp[0]);
    EXPECT_STREQ("ON", body.desc.active[3]);
    EXPECT_STREQ("", body.desc.input[2]);
}

TEST_F(Tq224Commands, StatusDecoding) {
    Connect(&sim);
    std::vector<uint8_t> st(75, 0);
    st[904 - 880] = 0xE7;  // -25
    st[905 - 880] = 0xFF;
    st[930 - 880] = 0x50;
    st[948 - 880] = 0x02;
    st[954 - 880] = 0x81;
    sim.SetRam(880, st);
    sim.SetRam(846, {0, 0x05});
    sim.SetRam(1024, {0, 0, 0, 0, 0, 0, 30, 20, 10, 1, 7, 26, 0, 0, 0x00, 0x02, 0});
    seed_config(sim, 5);
    tq224_status_body_t body = {};
    ASSERT_EQ(0, Call(TQ224_CMD_GET_STATUS, nullptr, &body));
    EXPECT_EQ(1, body.flags_847[0]);
    EXPECT_EQ(0, body.flags_847[1]);
    EXPECT_EQ(1, body.flags_847[2]);
    EXPECT_EQ(-25, body.config.measured[0]);
    EXPECT_EQ(1, body.config.flags_930[0]);
    EXPECT_EQ(1, body.config.flags_930[2]);
    EXPECT_EQ(1, body.config.state_948[1]);
    EXPECT_EQ(1, body.config.flags_954[7]);
    EXPECT_EQ(time_make_utc(2026, 7, 1, 8, 20, 30), body.config.clock);
    EXPECT_EQ(5, body.config.interval);
    EXPECT_EQ(1, body.config.channels.temp_measured[1]);
    EXPECT_EQ(1, body.config.channels.input_measured[0]);
    // Write address 512 and no samples yet: the fill is 1, not 0.
    EXPECT_EQ(1, body.config.memory_fill);
    sim.SetRam(1038, {0x00, 0x80, 10});  // 0x8000, 10 samples of 4 bytes
    ASSERT_EQ(0, tq224_comm_read_config(&c_, &body.config));
    EXPECT_EQ((32768 - 512 + 40) * 1000 / 65023, body.config.memory_fill);
    sim.SetRam(948, {0x03});
    ASSERT_EQ(0, tq224_comm_read_config(&c_, &body.config));
    EXPECT_EQ(0, body.config.memory_fill);
    int16_t sn = 0;
    sim.SetSerial(4321);
    ASSERT_EQ(0, Call(TQ224_CMD_GET_SN, nullptr, &sn));
    EXPECT_EQ(4321, sn);
}

TEST_F(Tq224Commands, WrappedLogComesOldestFirst) {
    Connect(&sim);
    seed_config(sim, 10);
    // Block 0 is the newest, blocks 1-2 the oldest (the ring wrapped).
    sim.SetNv(512, block(2026, 3, 2, 8, 0, false, 2, 2100, 3, 7));
    sim.SetNv(512 + 128, block(2026, 3, 1, 8, 0, true, 1, 2010, 4095, 1));
    sim.SetNv(512 + 256, block(2026, 3, 1, 9, 0, false, 1, 1500, 2500, 0));
    auto log = std::make_unique<tq224_log_t>();
    ASSERT_EQ(0, Call(TQ224_CMD_GET_LOG, nullptr, log.get()));
    ASSERT_EQ(12, log->count);
    const uint32_t t1 = static_cast<uint32_t>(time_make_local(2026, 3, 1, 8, 0, 0));
    // Firmware 1.00.07 is not newer: offset 2010.
    EXPECT_EQ(0, log->records[0].channel);
    EXPECT_EQ(t1, log->records[0].time);
    EXPECT_EQ(0, log->records[0].value);
    EXPECT_EQ(0x80, log->records[0].block_flag);
    EXPECT_EQ(2085, log->records[1].value);
    EXPECT_EQ(4, log->records[2].channel);
    EXPECT_EQ(1, log->records[2].value);
    EXPECT_EQ(-510, log->records[3].value);
    EXPECT_EQ(490, log->records[4].value);
    EXPECT_EQ(0, log->records[3].block_flag);
    // Then block 0: raw 3 is no value; the second sample 10 minutes on.
    EXPECT_EQ(90, log->records[6].value);
    EXPECT_EQ(0x7FFF, log->records[7].value);
    EXPECT_EQ(7, log->records[8].value);
    EXPECT_EQ(log->records[6].time + 600, log->records[9].time);
    EXPECT_EQ(10u, log->interval);
}

TEST(Tq224Log, SampleCountsAndBounds) {
    struct Case {
        uint8_t c125, c126, c127;
        uint16_t records;
    };
    const Case cases[] = {{10, 10, 0, 30}, {10, 0, 9, 30}, {0, 0, 0, 0}, {7, 0, 0, 0}, {200, 200, 200, 90}};
    tq224_config_t config = {};
    config.interval = 1;
    config.channels.temp_measured[0] = config.channels.temp_measured[1] = 1;
    config.channels.input_measured[0] = 1;
    auto log = std::make_unique<tq224_log_t>();
    for (const Case &k : cases) {
        std::vector<uint8_t> memory(65568, 0);
        std::vector<uint8_t> b = block(2026, 1, 1, 0, 0, false, 0, 0, 0, 0);
        b[125] = k.c125;
        b[126] = k.c126;
        b[127] = k.c127;
        memcpy(memory.data(), b.data(), 128);
        tq224_decode_log(memory.data(), &config, true, log.get());
        EXPECT_EQ(k.records, log->count) << int(k.c125) << " " << int(k.c126) << " " << int(k.c127);
    }
    std::vector<uint8_t> empty(65568, 0);
    tq224_decode_log(empty.data(), &config, true, log.get());
    EXPECT_EQ(0, log->count);
}

TEST_F(Tq224Commands, MissionCommands) {
    Connect(&sim);
    seed_config(sim, 1);
    sim.SetNv(512, block(2026, 3, 1, 8, 0, true, 1, 2010, 2010, 0));
    tq224_mission_start_t s = {15, 1, 0, 1};
    ASSERT_EQ(0, Call(TQ224_CMD_SET_START, &s, nullptr));
    EXPECT_TRUE(sim.Running());
    std::vector<uint8_t> nv = sim.Nv(0, 7);
    EXPECT_EQ(15, nv[0]);
    EXPECT_EQ(0x05, nv[6]);
    // The logger's working copy of the configuration follows, and the
    // status reads the new mission from it.
    EXPECT_EQ(nv, sim.Ram(1152, 7));
    tq224_config_t config = {};
    ASSERT_EQ(0, tq224_comm_read_config(&c_, &config));
    EXPECT_EQ(15, config.interval);
    EXPECT_EQ(1, config.overwrite);
    EXPECT_EQ(1, config.start_sync);
    ASSERT_EQ(0, Call(TQ224_CMD_STOP_MISSION, nullptr, nullptr));
    EXPECT_FALSE(sim.Running());
    ASSERT_EQ(0, Call(TQ224_CMD_SET_START, &s, nullptr));
    // The memory clear stops the running mission first (one-byte answer).
    sim.SetStopAnswerSize(1);
    progress_.values.clear();
    ASSERT_EQ(0, Call(TQ224_CMD_CLEAR_MEMORY, nullptr, nullptr));
    EXPECT_FALSE(sim.Running());
    EXPECT_EQ(0, sim.Nv(512, 1)[0]);
    EXPECT_EQ(100, progress_.values.back());
    EXPECT_EQ(1u, sim.FramesOfType(9));
}

// A logger measuring temperatures 1-2 and input 1 (or every channel), T1's
// alarm enabled between 15.0 and 30.0, its clock set through the driver
// and running with a clock the test moves, the memory cleared, and a
// mission started with interval and rollover.
class Tq224Mission : public Tq224Commands {
protected:
    void Start(uint8_t channels, uint8_t interval, uint8_t rollover) {
        if (!connected_) Connect(&sim);
        connected_ = true;
        std::vector<uint8_t> cfg(26, 0);
        cfg[3] = channels;
        cfg[5] = 0x01;
        cfg[10] = 150;
        cfg[12] = 300 & 0xFF;
        cfg[13] = 300 >> 8;
        sim.SetNv(0, cfg);
        sim.SetRam(1152, cfg);
        sim.SetRam(904, {215, 0, 218, 0, 0xF6, 0xFF, 0, 1});  // 21.5, 21.8, -1.0, 25.6
        sim.SetRam(930, {0x50});                             // inputs 1 and 3 on
        sim.FollowClock([this] { return now_->load(); });
        ASSERT_EQ(0, Call(TQ224_CMD_SET_TIME, &set_, nullptr));
        ASSERT_EQ(0, Call(TQ224_CMD_CLEAR_MEMORY, nullptr, nullptr));
        tq224_mission_start_t mission = {interval, rollover, 0, 0};
        ASSERT_EQ(0, Call(TQ224_CMD_SET_START, &mission, nullptr));
    }
    // 2026-07-01 10:20:30 in Warsaw; the first sample at the next minute.
    uint32_t set_ = time_make_utc(2026, 7, 1, 8, 20, 30);
    uint32_t first_ = time_make_utc(2026, 7, 1, 8, 21, 0);
    std::shared_ptr<std::atomic<int64_t>> now_ = std::make_shared<std::atomic<int64_t>>(0);
    bool connected_ = false;
};

// The mission logs from the next whole minute at its interval: the
// temperatures and the input in the log layout, the mission's first block
// marked; T1 above its upper threshold sets its alarm flag.
TEST_F(Tq224Mission, StartedMissionLogsFromTheNextMinute) {
    ASSERT_NO_FATAL_FAILURE(Start(0x13, 2, 0));
    tq224_status_body_t body = {};
    ASSERT_EQ(0, Call(TQ224_CMD_GET_STATUS, nullptr, &body));
    EXPECT_EQ(1, body.config.state_948[1]);  // running
    EXPECT_EQ(1, body.config.state_948[0]);  // nothing logged yet
    EXPECT_EQ(2, body.config.interval);
    EXPECT_EQ(0, body.config.overwrite);

    *now_ += 30 + 2 * 120;  // three samples due
    ASSERT_EQ(0, Call(TQ224_CMD_GET_STATUS, nullptr, &body));
    EXPECT_EQ(0, body.config.flags_954[0]);
    sim.SetRam(904, {0x36, 0x01});  // 31.0
    *now_ += 120;
    ASSERT_EQ(0, Call(TQ224_CMD_GET_STATUS, nullptr, &body));
    EXPECT_EQ(0, body.config.state_948[0]);
    EXPECT_EQ(1, body.config.flags_954[0]);  // T1 above its alarm
    EXPECT_EQ(0, body.config.flags_954[4]);  // input 1's alarm is not enabled
    EXPECT_EQ(512, body.config.log_address);
    EXPECT_EQ(4, body.config.block_samples);
    EXPECT_EQ(time_make_utc(2026, 7, 1, 8, 27, 0), body.config.clock);

    auto log = std::make_unique<tq224_log_t>();
    ASSERT_EQ(0, Call(TQ224_CMD_GET_LOG, nullptr, log.get()));
    ASSERT_EQ(12, log->count);
    for (uint32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const tq224_log_entry_t *r = log->records + 3 * i;
        EXPECT_EQ(0, r[0].channel);
        EXPECT_EQ(first_ + 120 * i, r[0].time);
        EXPECT_EQ(i < 3 ? 215 : 310, r[0].value);
        EXPECT_EQ(i == 0 ? 0x80 : 0, r[0].block_flag);
        EXPECT_EQ(1, r[1].channel);
        EXPECT_EQ(218, r[1].value);
        EXPECT_EQ(4, r[2].channel);
        EXPECT_EQ(1, r[2].value);
        EXPECT_EQ(first_ + 120 * i, r[2].time);
    }
    // Stopped, it logs no more.
    ASSERT_EQ(0, Call(TQ224_CMD_STOP_MISSION, nullptr, nullptr));
    *now_ += 600;
    ASSERT_EQ(0, Call(TQ224_CMD_GET_STATUS, nullptr, &body));
    EXPECT_EQ(4, body.config.block_samples);
}

// Every channel: 10 bytes a sample, 12 a block, 508 blocks. A full memory
// ends the mission; with rollover the oldest blocks are written over and
// the log still comes oldest first.
TEST_F(Tq224Mission, FullMemoryEndsTheMissionOrWraps) {
    constexpr uint32_t kCapacity = 12 * 508;
    for (const uint8_t rollover : {0, 1}) {
        SCOPED_TRACE(int{rollover});
        ASSERT_NO_FATAL_FAILURE(Start(0xFF, 1, rollover));
        *now_ += 30 + 60 * (kCapacity + 29);
        tq224_status_body_t body = {};
        ASSERT_EQ(0, Call(TQ224_CMD_GET_STATUS, nullptr, &body));
        EXPECT_EQ(rollover, body.config.state_948[1]);
        auto log = std::make_unique<tq224_log_t>();
        ASSERT_EQ(0, Call(TQ224_CMD_GET_LOG, nullptr, log.get()));
        // Without rollover the memory's samples; with it, three blocks
        // written over by 30 samples.
        const uint32_t samples = rollover ? kCapacity - 36 + 30 : kCapacity;
        ASSERT_EQ(8 * samples, log->count);
        const uint32_t oldest = rollover ? first_ + 60 * 36 : first_;
        EXPECT_EQ(oldest, log->records[0].time);
        for (uint32_t k = 1; k < samples; ++k) ASSERT_EQ(oldest + 60 * k, log->records[8 * k].time) << k;
        const tq224_log_entry_t &last = log->records[8 * samples - 8 + 2];
        EXPECT_EQ(2, last.channel);
        EXPECT_EQ(-10, last.value);
        EXPECT_EQ(256, log->records[8 * samples - 8 + 3].value);
        EXPECT_EQ(0, log->records[8 * samples - 8 + 5].value);  // input 2 off
        EXPECT_EQ(1, log->records[8 * samples - 8 + 6].value);  // input 3 on
        ASSERT_EQ(0, Call(TQ224_CMD_STOP_MISSION, nullptr, nullptr));
        *now_ = 0;
    }
}

}  // namespace
