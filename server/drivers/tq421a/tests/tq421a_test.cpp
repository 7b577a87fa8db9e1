/*
 * Drives the TQ421A driver over a simulated serial line and checks the bytes sent, the records
 * decoded and the errors reported. One far end replays scripted bytes, for the framing itself; the
 * other is the simulator, whose memory, clock and log blocks a test can set and inspect. The
 * fixture zeroes the driver state, and a test first connects a device, then issues commands
 * through one helper that also collects the progress values. Those values add up over a test's
 * calls, so a test that checks them must know or clear what earlier calls reported.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <memory>

#include "common/err.h"
#include "common/time_calendar.h"
#include "server/drivers/humid.h"
#include "server/drivers/tq217/tests/tq217_fixture.h"
#include "server/drivers/tq421a/tq421a_comm.h"
#include "sim/sim_tq421a.h"
#include "sim/tests/sim_channel.h"

namespace {

// Records every byte and answers each CR-ended request with the next
// scripted bytes.
class Scripted421 : public SimDevice {
public:
    // A request counts as finished at its CR (0x0D), and each one takes the front answer from the
    // queue. With the queue empty the bytes are still recorded, but the driver hears nothing back.
    void OnReceive(SimLine &line, const uint8_t *data, size_t size) override {
        std::lock_guard<std::mutex> lock(mutex_);
        for (size_t i = 0; i < size; ++i) {
            received_.push_back(data[i]);
            if (data[i] != 0x0D || answers_.empty()) continue;
            std::vector<uint8_t> a = answers_.front();
            answers_.pop_front();
            line.Send(a.data(), a.size());
        }
    }
    // Answers go out in the order they were added, one per request, so retries use them up as
    // well.
    void Add(std::vector<uint8_t> a) {
        std::lock_guard<std::mutex> lock(mutex_);
        answers_.push_back(std::move(a));
    }
    std::vector<uint8_t> Received() {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }

private:
    std::mutex mutex_;
    std::deque<std::vector<uint8_t>> answers_;
    std::vector<uint8_t> received_;
};

class Tq421a : public SimChannelTest {
protected:
    void SetUp() override {
        SimChannelTest::SetUp();
        if (HasFatalFailure()) return;
        memset(&c_, 0, sizeof c_);
    }
    void Connect(SimDevice *device) {
        CreateChannel(device);
        // An ASSERT only returns from the function it stands in, so a failed CreateChannel has to
        // be noticed here before the channel is used.
        if (HasFatalFailure()) return;
        ASSERT_EQ(0, tq421A_comm_open(&c_, &channel_, path_.c_str(), false));
        ASSERT_EQ(0, tq421A_comm_line_setup(&c_));
        EXPECT_EQ(38400u, line_.Baud());
        // Set after open and line setup, so that these short values are the ones in force during
        // the test.
        c_.timeout_ms = c_.retry_timeout_ms = 400;
        c_.mem_clear_timeout_ms = 600;
        c_.data_error_delay_ms = 1;
    }
    // Goes through the public entry point, so the command table and the progress reports are
    // exercised too.
    int Call(uint32_t command, void *input = nullptr, void *output = nullptr) {
        qvxs_comm_request_t r = {command, input, output, ProgressLog::Callback, &progress_};
        return tq421A_comm_call(&c_, &r);
    }
    // Builds the 3-byte group of two 12-bit values, each stored with 2010 added. Packed(300, 0)
    // stores 2310 = 0x906 and 2010 = 0x7DA and gives 06 79 DA: the middle byte holds the top four
    // bits of the first value in its low half and those of the second in its high half.
    static std::vector<uint8_t> Packed(int32_t first, int32_t second) {
        const int32_t a = first + 2010, b = second + 2010;
        return {static_cast<uint8_t>(a & 0xFF), static_cast<uint8_t>(((a >> 8) & 0x0F) | ((b >> 4) & 0xF0)),
                static_cast<uint8_t>(b & 0xFF)};
    }

    tq421A_comm_t c_;
    ProgressLog progress_;
    SimTq421a dev_;
    Scripted421 script_;
};

// Data and checksum travel as characters of 0x30 plus a nibble. The checksum brings the sum of the
// type and the data characters to a multiple of 256: 0x56 and the six characters add up to 0x17C,
// and 0x84 completes 0x200. The request has no data, so its checksum is 0xAA, sent as 3A 3A.
TEST_F(Tq421a, FramesOnTheWire) {
    script_.Add({0x56, 0x30, 0x31, 0x30, 0x32, 0x30, 0x33, 0x38, 0x34, 0x0D});
    std::vector<uint8_t> stray(29, 0x11);
    stray.insert(stray.end(), {0x56, 0x30, 0x31, 0x30, 0x32, 0x30, 0x33, 0x38, 0x34, 0x0D});
    script_.Add(stray);
    // Thirty bytes reach TQ421A_STRAY_MAX with no frame start among them, so this exchange must
    // fail where the one with 29 succeeds.
    script_.Add(std::vector<uint8_t>(30, 0x11));
    script_.Add({0x56, 0x30, 0x31, 0x30, 0x32, 0x30, 0x33, 0x38, 0x35, 0x0D});
    script_.Add({0x56, 0x30, 0x0D});
    Connect(&script_);
    // With a single attempt each bad answer surfaces as an error at once; a retry would consume
    // the next scripted answer and shift the expectations after it.
    c_.attempts = 1;
    uint8_t a[TQ421A_ANSWER_MAX];
    ASSERT_EQ(0, tq421A_query(&c_, 'V', nullptr, 0, a, 3, c_.timeout_ms));
    // Compared before the next query adds its own request to the recorded bytes.
    EXPECT_EQ((std::vector<uint8_t>{0x00, 0x56, 0x3A, 0x3A, 0x0D}), script_.Received());
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3}), std::vector<uint8_t>(a, a + 3));
    EXPECT_EQ(0, tq421A_query(&c_, 'V', nullptr, 0, a, 3, c_.timeout_ms));  // 29 stray bytes
    EXPECT_EQ(ERR_INVALID_DATA, tq421A_query(&c_, 'V', nullptr, 0, a, 3, c_.timeout_ms));
    EXPECT_EQ(ERR_INVALID_DATA, tq421A_query(&c_, 'V', nullptr, 0, a, 3, c_.timeout_ms));  // checksum
    EXPECT_EQ(ERR_INVALID_DATA, tq421A_query(&c_, 'V', nullptr, 0, a, 3, c_.timeout_ms));  // short
}

// The 256 bytes go out as four writes of 58 and one of 24. Progress is the rounded share written
// so far: 58 gives 23, 116 gives 45, 174 gives 68 and 232 gives 91.
TEST_F(Tq421a, UserMemoryIsWrittenInChunks) {
    Connect(&dev_);
    tq421a_byte_list_t list = {};
    // As 7 is odd, i * 7 modulo 256 takes each byte value once, so a chunk written to the wrong
    // place shows in the comparison.
    for (int i = 0; i < 256; ++i) list.bytes[i] = static_cast<uint8_t>(i * 7);
    list.length = 256;
    ASSERT_EQ(0, Call(TQ421A_CMD_SET_USER_DATA, &list));
    EXPECT_EQ(5u, dev_.FramesOfType('W'));
    EXPECT_EQ((std::vector<int32_t>{23, 45, 68, 91, 100}), progress_.values);
    EXPECT_EQ(std::vector<uint8_t>(list.bytes, list.bytes + 256), dev_.Memory(128, 256));
    tq421a_byte_list_t back = {};
    ASSERT_EQ(0, Call(TQ421A_CMD_GET_USER_DATA, nullptr, &back));
    EXPECT_EQ(256u, back.length);
    EXPECT_EQ(0, memcmp(list.bytes, back.bytes, 256));
}

// Type 8 keeps thresholds in slots 0 and 1 and state bits in 2 and 3; type 9 keeps thresholds in
// slots 0 to 3 and bits in 4 to 7. Bit slots come back as 0 or 1, threshold slots unchanged.
TEST_F(Tq421a, ConfigurationRoundTripWithTwoStateProbes) {
    Connect(&dev_);
    tq421a_alarms_t in = {};
    in.flags[1] = in.flags[7] = 1;
    in.interval_min = 15;
    in.type_a = 8;
    in.type_b = 9;
    in.serial = 0x1234;
    in.alarm_low_a[0] = -200;
    in.alarm_high_a[1] = 350;
    in.alarm_low_a[2] = 1;
    in.alarm_low_a[3] = 5;  // written as a set bit
    in.alarm_flag_a[3] = 1;
    in.alarm_low_b[4] = 1;
    in.alarm_low_b[7] = 1;
    in.alarm_flag_b[5] = 1;
    in.alarm_high_b[3] = -7;
    ASSERT_EQ(0, Call(TQ421A_CMD_SET_CONFIG, &in));
    EXPECT_EQ(3u, dev_.FramesOfType('W'));  // 127 bytes: 58, 58, 11
    EXPECT_EQ(0, dev_.Memory(127, 1)[0]);
    tq421a_config_t st = {};
    ASSERT_EQ(0, Call(TQ421A_CMD_GET_STATUS, nullptr, &st));
    EXPECT_EQ(0x1234, st.serial);
    EXPECT_EQ(15, st.interval_min);
    EXPECT_EQ(1, st.flags[7]);
    EXPECT_EQ(0, st.flags[0]);
    EXPECT_EQ(-200, st.alarm_low_a[0]);
    EXPECT_EQ(350, st.alarm_high_a[1]);
    EXPECT_EQ(1, st.alarm_low_a[2]);
    EXPECT_EQ(1, st.alarm_low_a[3]);
    EXPECT_EQ(1, st.alarm_flag_a[3]);
    EXPECT_EQ(0, st.alarm_flag_a[2]);
    EXPECT_EQ(1, st.alarm_low_b[4]);
    EXPECT_EQ(0, st.alarm_low_b[5]);
    EXPECT_EQ(1, st.alarm_low_b[7]);
    EXPECT_EQ(1, st.alarm_flag_b[5]);
    // Slot 3 of a type 9 channel lies below the bit slots, so it keeps a full 16-bit threshold,
    // sign included.
    EXPECT_EQ(-7, st.alarm_high_b[3]);
}

TEST_F(Tq421a, StatusValuesStateAndDerivedValues) {
    Connect(&dev_);
    tq421a_alarms_t cfg = {};
    cfg.type_a = 0x10;
    cfg.type_b = 0x90;
    ASSERT_EQ(0, Call(TQ421A_CMD_SET_CONFIG, &cfg));
    const int16_t a[8] = {555, 231, 0, 0, 0, 0, 0, 0};
    const int16_t b[8] = {-32766, 2310, 0, 0, 0, 0, 0, 0};
    dev_.SetValues(a, b);
    // The first byte gives state 0 to 2 (0x05: 1, 0, 1), the second state 3 to 10 (0x81: only the
    // first and last set).
    dev_.SetState(0x05, 0x81, 0x1234, 9);
    tq421a_config_t st = {};
    // Drops the progress of the configuration write, so that the first value checked below belongs
    // to the status call.
    progress_.values.clear();
    ASSERT_EQ(0, Call(TQ421A_CMD_GET_STATUS, nullptr, &st));
    EXPECT_EQ(555, st.value_a[0]);
    EXPECT_EQ(231, st.value_a[1]);
    int32_t dew;
    double mixing, enthalpy;
    humid_dew_point(231, 555, &dew, &mixing, &enthalpy);
    EXPECT_EQ(dew, st.value_a[2]);
    EXPECT_EQ(static_cast<int32_t>(enthalpy * 10 + 0.5), st.value_a[3]);
    EXPECT_EQ(static_cast<int32_t>(mixing * 100 + 0.5), st.value_a[4]);
    // Raw -32766 becomes 0x7FFFFFFC + 2. It stands in channel B's humidity slot, so no dew point
    // can be formed and slot 2 gets 0x7FFFFFFC.
    EXPECT_EQ(0x7FFFFFFE, st.value_b[0]);
    EXPECT_EQ(0x7FFFFFFC, st.value_b[2]);
    EXPECT_EQ((std::vector<uint8_t>{1, 0, 1, 1, 0, 0, 0, 0, 0, 0, 1}),
              std::vector<uint8_t>(st.state, st.state + 11));
    EXPECT_EQ(0x1234, st.log_address);
    EXPECT_EQ(9, st.state_byte5);
    EXPECT_EQ(0x1234, st.word1);
    EXPECT_EQ(0, progress_.values.front());
    EXPECT_EQ(100, progress_.values.back());
}

// The last three arguments of SetLogBlock are the count bytes. When the last two agree they give
// the count, otherwise the first does: 7, 9, 8 means 7 records and 7, 9, 9 means 9.
TEST_F(Tq421a, LogBlocksDecodeByProbeTypeFromTheOldest) {
    Connect(&dev_);
    tq421a_alarms_t cfg = {};
    cfg.type_a = 0x00;
    cfg.type_b = 0x10;
    cfg.interval_min = 10;
    cfg.alarm_high_a[0] = 300;
    ASSERT_EQ(0, Call(TQ421A_CMD_SET_CONFIG, &cfg));
    // Each record: channel A packed (3 bytes), channel B humidity and
    // temperature (3 bytes).
    auto records = [&](int n, int32_t base) {
        std::vector<uint8_t> out;
        for (int i = 0; i < n; ++i) {
            auto a = Packed(base + i, 0);
            // Humidity -2010 is stored as raw 0, one of the four raw values that stand for no
            // value.
            auto b = Packed(i == 1 ? -2010 : 500, base + i);
            out.insert(out.end(), a.begin(), a.end());
            out.insert(out.end(), b.begin(), b.end());
        }
        return out;
    };
    // The oldest block is the second: blocks 1, 2, then 0 (wrapped).
    dev_.SetLogBlock(0, 2026, 6, 3, 12, 0, records(7, 300), 7, 9, 8);   // 7 records
    dev_.SetLogBlock(1, 2026, 6, 1, 8, 0, records(9, 100), 7, 9, 9);    // 9 records
    dev_.SetLogBlock(2, 2026, 6, 2, 9, 30, records(3, 200), 0, 0, 0);   // skipped
    dev_.SetLogBlock(3, 2026, 6, 2, 10, 0, records(2, 250), 2, 2, 2);
    tq421a_log_records_t out = {};
    std::unique_ptr<tq421a_log_record_t[]> room(new tq421a_log_record_t[TQ421A_LOG_RECORDS_MAX]);
    out.records = room.get();
    out.capacity = TQ421A_LOG_RECORDS_MAX;
    ASSERT_EQ(0, Call(TQ421A_CMD_GET_LOG, nullptr, &out));
    EXPECT_EQ(10u, out.interval_min);
    EXPECT_EQ(300, out.channels[0].alarm_high);
    ASSERT_EQ((9u + 2u + 7u) * 6u, out.count);  // six values a record
    const uint32_t t1 = static_cast<uint32_t>(time_make_local(2026, 6, 1, 8, 0, 0));
    const tq421a_log_record_t *r = out.records;
    // Within a record index 0 is channel A; 1 to 5 are channel B's humidity, temperature, dew
    // point, enthalpy and mixing ratio.
    EXPECT_EQ(1, r[0].probe_a);
    EXPECT_EQ(12, r[0].channel);
    EXPECT_EQ(100, r[0].value);
    EXPECT_EQ(t1, r[0].time);
    EXPECT_EQ(0, r[1].probe_a);
    EXPECT_EQ(85, r[1].channel);
    EXPECT_EQ(500, r[1].value);
    EXPECT_EQ(84, r[2].channel);
    EXPECT_EQ(100, r[2].value);
    int32_t dew;
    humid_dew_point(100, 500, &dew, nullptr, nullptr);
    EXPECT_EQ(86, r[3].channel);
    EXPECT_EQ(dew, r[3].value);
    // Record 1 of the block has no humidity: no derived values either.
    EXPECT_EQ(0x7FFFFFFF, r[6 + 1].value);
    EXPECT_EQ(0x7FFFFFFF, r[6 + 3].value);
    EXPECT_EQ(0x7FFFFFFF, r[6 + 5].value);
    // Records carry no time of their own; they run on from the block header by the interval, here
    // 10 minutes.
    EXPECT_EQ(t1 + 600, r[6].time);
    EXPECT_EQ(250, r[9 * 6].value);  // block 3 follows block 1
    EXPECT_EQ(300, r[11 * 6].value);  // then the wrapped block 0
}

// With type 0x11 on both channels a record is one packed group, A first and B second. A block has
// room for 120 / 3 = 40 groups, so a count of 255 still yields 80 values.
TEST_F(Tq421a, TwoChannelsOfType11ShareAGroupAndLargeCountsStopAtTheBlockEnd) {
    Connect(&dev_);
    tq421a_alarms_t cfg = {};
    cfg.type_a = 0x11;
    cfg.type_b = 0x11;
    cfg.interval_min = 1;
    ASSERT_EQ(0, Call(TQ421A_CMD_SET_CONFIG, &cfg));
    std::vector<uint8_t> recs;
    for (int i = 0; i < 40; ++i) {
        auto g = Packed(i, -i);
        recs.insert(recs.end(), g.begin(), g.end());
    }
    dev_.SetLogBlock(0, 2026, 1, 1, 0, 0, recs, 255, 255, 255);  // count beyond the 40 that fit
    tq421a_log_records_t out = {};
    std::unique_ptr<tq421a_log_record_t[]> room(new tq421a_log_record_t[TQ421A_LOG_RECORDS_MAX]);
    out.records = room.get();
    out.capacity = TQ421A_LOG_RECORDS_MAX;
    ASSERT_EQ(0, Call(TQ421A_CMD_GET_LOG, nullptr, &out));
    ASSERT_EQ(80u, out.count);
    EXPECT_EQ(89, out.records[2].channel);
    EXPECT_EQ(1, out.records[2].probe_a);
    EXPECT_EQ(1, out.records[2].value);
    EXPECT_EQ(0, out.records[3].probe_a);
    EXPECT_EQ(-1, out.records[3].value);

    // An answer array without room for the records refuses the read.
    out.capacity = 10;
    // The eleventh value meets count == capacity, and the decode returns an error rather than
    // passing off a shortened log as complete.
    EXPECT_EQ(ERR_INVALID_DATA, Call(TQ421A_CMD_GET_LOG, nullptr, &out));
}

TEST_F(Tq421a, ClockMissionAndMemoryProgress) {
    Connect(&dev_);
    const uint32_t t = static_cast<uint32_t>(time_make_local(2026, 7, 15, 13, 14, 15));
    ASSERT_EQ(0, Call(TQ421A_CMD_SET_TIME, const_cast<uint32_t *>(&t)));
    EXPECT_EQ(t, dev_.Clock());
    uint32_t back = 0;
    ASSERT_EQ(0, Call(TQ421A_CMD_GET_TIME, nullptr, &back));
    EXPECT_EQ(t, back);

    tq421a_mission_start_t m = {5, {1, 0, 1, 0, 0, 1}};
    ASSERT_EQ(0, Call(TQ421A_CMD_START_MISSION, &m));
    EXPECT_TRUE(dev_.Logging());
    EXPECT_EQ(5, dev_.Memory(4, 1)[0]);
    // The six mission flags go to bits 0, 2, 3, 5, 6 and 7 of byte 2, so the first, third and
    // sixth give bits 0, 3 and 7.
    EXPECT_EQ(0x01 | 0x08 | 0x80, dev_.Memory(2, 1)[0]);
    ASSERT_EQ(0, Call(TQ421A_CMD_STOP_MISSION));
    EXPECT_FALSE(dev_.Logging());
    dev_.SetLogBlock(0, 2026, 1, 1, 0, 0, {1, 2, 3}, 1, 1, 1);
    ASSERT_EQ(0, Call(TQ421A_CMD_CLEAR_MEMORY));
    // Address 384 is the first byte of log block 0, where bit 7 marks the block as in use.
    EXPECT_EQ(0, dev_.Memory(384, 1)[0]);

    uint16_t percent = 7;
    dev_.SetState(0, 0x04, 5000, 0);
    const uint32_t reads = dev_.FramesOfType('R');
    ASSERT_EQ(0, Call(TQ421A_CMD_MEMORY_PROGRESS, nullptr, &percent));
    EXPECT_EQ(0, percent);
    // The 0 percent comes from the state answer alone, so no memory read may have been sent.
    EXPECT_EQ(reads, dev_.FramesOfType('R'));
    // Block 100 is current and has 3 records: (12800 * 100 + 30) / 65151 is about 19.65, and with
    // 0.5 added it is cut to 20.
    dev_.SetState(0, 0, 384 + 128 * 100, 3);
    ASSERT_EQ(0, Call(TQ421A_CMD_MEMORY_PROGRESS, nullptr, &percent));
    EXPECT_EQ(static_cast<uint16_t>((128.0f * 100 * 100 + 30) / 65151.0f + 0.5f), percent);
    dev_.SetLogBlock(101, 2026, 1, 1, 0, 0, {}, 0, 0, 0);  // the next block in use: full
    ASSERT_EQ(0, Call(TQ421A_CMD_MEMORY_PROGRESS, nullptr, &percent));
    EXPECT_EQ(100, percent);
}

// A mission started through the driver logs on the running clock: the
// first record at the next whole minute, then one each interval, both
// probes' live values in their types' layouts; a full memory ends the
// mission, or with rollover wraps over the oldest blocks.
TEST_F(Tq421a, StartedMissionLogsAtItsInterval) {
    Connect(&dev_);
    // Shared with the callback the simulator holds. The simulator belongs to the fixture and
    // outlives this body, so the callback keeps its own reference.
    auto now = std::make_shared<std::atomic<int64_t>>(time_make_local(2026, 4, 2, 9, 0, 20));
    dev_.SetClock(now->load());
    dev_.FollowClock([now] { return now->load(); });
    tq421a_alarms_t cfg = {};
    cfg.type_a = 0x01;  // two probes: one packed group
    cfg.type_b = 0x28;  // humidity and temperature packed, pressure: 8 bytes a record
    ASSERT_EQ(0, Call(TQ421A_CMD_SET_CONFIG, &cfg));
    const int16_t a[8] = {215, -35};
    const int16_t b[8] = {455, 215, 10132};
    dev_.SetValues(a, b);
    auto room = std::make_unique<tq421a_log_record_t[]>(TQ421A_LOG_RECORDS_MAX);
    tq421a_log_records_t out = {};
    out.records = room.get();
    out.capacity = TQ421A_LOG_RECORDS_MAX;
    constexpr uint32_t kPerBlock = 15, kValues = 8;  // 120 / 8 records a block; 8 values a record

    ASSERT_EQ(0, Call(TQ421A_CMD_CLEAR_MEMORY));
    tq421a_mission_start_t m = {2, {0, 0, 0, 0, 0, 0}};
    ASSERT_EQ(0, Call(TQ421A_CMD_START_MISSION, &m));
    tq421a_config_t st = {};
    ASSERT_EQ(0, Call(TQ421A_CMD_GET_STATUS, nullptr, &st));
    EXPECT_EQ(1, st.state[1]);  // recording
    EXPECT_EQ(1, st.state[2]);  // nothing logged yet
    const int64_t first = time_make_local(2026, 4, 2, 9, 1, 0);
    *now = first + 2 * 120;  // three records due
    ASSERT_EQ(0, Call(TQ421A_CMD_GET_STATUS, nullptr, &st));
    EXPECT_EQ(0, st.state[2]);
    EXPECT_EQ(384, st.log_address);
    EXPECT_EQ(3, st.state_byte5);
    ASSERT_EQ(0, Call(TQ421A_CMD_GET_LOG, nullptr, &out));
    ASSERT_EQ(3 * kValues, out.count);
    EXPECT_EQ(2u, out.interval_min);
    // The other three of the eight values are derived from channel B's first two and are not
    // compared here.
    const struct {
        uint8_t probe_a, channel;
        int32_t value;
    } values[] = {{1, 13, 215}, {1, 14, -35}, {0, 96, 455}, {0, 95, 215}, {0, 97, 10132}};
    for (uint32_t k = 0; k < 3; ++k)
        for (uint32_t v = 0; v < 5; ++v) {
            SCOPED_TRACE(testing::Message() << k << "/" << v);
            const tq421a_log_record_t &r = out.records[k * kValues + v];
            EXPECT_EQ(values[v].probe_a, r.probe_a);
            EXPECT_EQ(values[v].channel, r.channel);
            EXPECT_EQ(values[v].value, r.value);
            EXPECT_EQ(first + 120 * k, r.time);
        }

    // Logged past the memory's end: without rollover the mission ends
    // with the memory full; with it the newest records overwrite blocks 0
    // and 1, and the read-out begins at block 2.
    const uint32_t capacity = SimTq421a::kBlocks * kPerBlock;
    for (uint8_t rollover : {0, 1}) {
        SCOPED_TRACE(int(rollover));
        ASSERT_EQ(0, Call(TQ421A_CMD_CLEAR_MEMORY));
        // The next whole minute; a time already on the minute moves on by 60 seconds.
        const int64_t start = *now - *now % 60 + 60;
        m.flags[0] = rollover;
        ASSERT_EQ(0, Call(TQ421A_CMD_START_MISSION, &m));
        // Twenty records more than fit: 15 fill block 0 again and 5 begin block 1.
        const uint32_t due = capacity + 20;
        *now = start + 120 * static_cast<int64_t>(due - 1);
        ASSERT_EQ(0, Call(TQ421A_CMD_GET_STATUS, nullptr, &st));
        EXPECT_EQ(rollover, st.state[1]);
        ASSERT_EQ(0, Call(TQ421A_CMD_GET_LOG, nullptr, &out));
        // With rollover, blocks 0 and 1 lose their 30 old records and gain 20 new ones, so the log
        // ends up 10 short of capacity.
        const uint32_t kept = rollover ? capacity - 2 * kPerBlock + 20 : capacity;
        ASSERT_EQ(kept * kValues, out.count);
        const int64_t oldest = start + (rollover ? 120 * 2 * kPerBlock : 0);
        EXPECT_EQ(oldest, out.records[0].time);
        EXPECT_EQ(oldest + 120 * static_cast<int64_t>(kept - 1), out.records[out.count - 1].time);
        ASSERT_EQ(0, Call(TQ421A_CMD_STOP_MISSION));
    }
}

TEST_F(Tq421a, FaultsAreRetriedOrReported) {
    Connect(&dev_);
    SimTq421aFaults f;
    f.bad_checksum = 1;
    dev_.SetFaults(f);
    tq421a_status_head_t head = {};
    ASSERT_EQ(0, Call(TQ421A_CMD_GET_VERSION, nullptr, &head));
    // Reading the version reports no progress of its own, so the single -25 comes from the
    // repeated exchange.
    EXPECT_EQ((std::vector<int32_t>{-25}), progress_.values);
    EXPECT_EQ(4, head.version[0]);
    f = SimTq421aFaults();
    f.refuse = 1;
    dev_.SetFaults(f);
    EXPECT_EQ(ERR_INVALID_DATA, Call(TQ421A_CMD_STOP_MISSION));
    f = SimTq421aFaults();
    f.wrong_length = -1;
    dev_.SetFaults(f);
    EXPECT_EQ(ERR_INVALID_DATA, Call(TQ421A_CMD_GET_VERSION, nullptr, &head));
    dev_.SetFaults(SimTq421aFaults());
    SimFaults silent;
    silent.silent = true;
    line_.SetFaults(silent);
    // Shortened because on a silent line each attempt waits out its whole timeout.
    c_.timeout_ms = c_.retry_timeout_ms = 30;
    EXPECT_EQ(ERR_TIMEOUT, Call(TQ421A_CMD_GET_VERSION, nullptr, &head));
    line_.SetFaults(SimFaults());
    // The same driver state has to work again once the line answers, without a new open or setup.
    EXPECT_EQ(0, Call(TQ421A_CMD_GET_VERSION, nullptr, &head));
}

}  // namespace
