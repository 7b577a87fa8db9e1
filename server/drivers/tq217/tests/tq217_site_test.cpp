// Both loggers through the server library's single entry: a site built by
// qvxs_open from a configuration file whose device paths are the
// simulators' pseudo-terminals, device states (133) and device requests
// (132) with the callers' rights.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/err.h"
#include "common/time_calendar.h"
#include "server/drivers/tq217/tq217_driver.h"
#include "server/drivers/tq421a/tq421a_comm.h"
#include "server/tests/sim_site.h"
#include "sim/sim_tq217.h"
#include "sim/sim_tq421a.h"
#include "tq217_fixture.h"

namespace {

using Call = SiteCall<ProgressLog>;

// One device's part of the 133 answer.
struct Entry {
    uint32_t number = 0;
    uint32_t state = 0;
    uint8_t model = 0;
    // At most one of the two is set, picked by the device number; both stay null when the state is
    // not QVXS_STATE_OK, so a test checks the state or the pointer before using them.
    std::unique_ptr<tq217_status_t> tq217;
    std::unique_ptr<tq421a_status_t> tq421a;
};

// Runs a site of two simulated loggers, device 1 a TQ217 and device 2 a TQ421A, each on its own
// line. SetUp prepares the simulators and opens the site; the tests then wait with AllOk until
// both devices have been polled, send requests through Call, and compare the answers with what the
// simulators hold. The device numbers in the configuration text are relied on throughout: States
// picks the marshaller by them, and the requests address the loggers with them.
class LoggerSite : public SimSiteTest {
protected:
    // The order matters: the shortened waits, the seeded values and the running lines are all in
    // place before OpenSite, so the first poll already finds loggers that answer with the expected
    // data.
    void SetUp() override {
        SimSiteTest::SetUp();
        controls_.Set([](qvxs_test_controls_t &c) {
            tq217_fast(c);
            c.tq217_driver = {10000, 1000};
        });

        seed_tq217(&tq217_);
        seed_tq421a(&tq421a_);
        // Local time here, while seed_tq217 sets its clock in UTC; the checks of device_time have
        // to use the same conversion for each model.
        tq421a_.SetClock(time_make_local(2026, 2, 10, 8, 0, 0));

        ASSERT_EQ(0, line217_.Open());
        ASSERT_EQ(0, line421_.Open());
        ASSERT_EQ(0, line217_.Start(&tq217_));
        ASSERT_EQ(0, line421_.Start(&tq421a_));

        // No pauses, and a long time-out for a loaded machine: these tests
        // inject no fault, so it never runs out.
        OpenSite(std::string("/site\nname loggers\n") +
                 "/device\ntimeout 2000\nerror_retries 2\ndata_error_delay 1\n" +
                 "before_8b_delay 0\nafter_write_delay 0\nmem_clear_timeout 600\n" +
                 "/device/1\nname cellar\ntype TQ217\npath " + line217_.ChannelPath() + "\n" +
                 "/device/2\nname freezer\ntype TQ421A\npath " + line421_.ChannelPath() + "\n");
    }
    // The base class tears down first, while both lines still answer. The lines stop after that,
    // and before the simulators they call into are destroyed.
    void TearDown() override {
        SimSiteTest::TearDown();
        line217_.Stop();
        line421_.Stop();
    }

    // The 133 answer, each status decoded by its model's marshaller.
    bool States(std::vector<Entry> *entries) {
        // Cleared first because callers such as eventually may ask again and again; entries of an
        // earlier answer would spoil the count.
        entries->clear();
        return site_states([&](const SiteEntryHead &head, bbuf_t *answer) {
            Entry e;
            e.number = head.number;
            e.state = head.state;
            e.model = head.model;
            // A status is decoded only for a device in the OK state. Any other entry is kept with
            // its head values alone, so callers can still see its state.
            if (e.state == QVXS_STATE_OK) {
                int rc;
                if (e.number == 1) {
                    e.tq217 = std::make_unique<tq217_status_t>();
                    rc = marshal_tq217_status(answer, MARSHAL_READ, e.tq217.get());
                } else {
                    e.tq421a = std::make_unique<tq421a_status_t>();
                    rc = marshal_tq421a_status(answer, MARSHAL_READ, e.tq421a.get());
                }
                // A status that cannot be decoded is reported as a failure, and its entry is not
                // added.
                if (rc != 0) return false;
            }
            entries->push_back(std::move(e));
            return true;
        });
    }
    // True only for a complete answer. The size check keeps an empty or partial list from passing,
    // since the loop below would find nothing wrong in it.
    bool AllOk() {
        std::vector<Entry> entries;
        if (!States(&entries) || entries.size() != 2) return false;
        for (const Entry &e : entries)
            if (e.state != QVXS_STATE_OK) return false;
        return true;
    }

    // Declared before the lines, so that the lines, destroyed in reverse order, go first and never
    // outlive the devices they were started with.
    SimTq217 tq217_;
    SimTq421a tq421a_;
    SimLine line217_, line421_;
};

TEST_F(LoggerSite, StatesReachZeroWithTheSimulatorsValues) {
    ASSERT_TRUE(eventually([&] { return AllOk(); }));
    std::vector<Entry> entries;
    ASSERT_TRUE(States(&entries));
    ASSERT_EQ(2u, entries.size());
    // One group per path, each with its own line rate.
    EXPECT_EQ(115200u, line217_.Baud());
    EXPECT_EQ(38400u, line421_.Baud());
    for (const Entry &e : entries) {
        SCOPED_TRACE(e.number);
        if (e.number == 1) {
            ASSERT_NE(nullptr, e.tq217);
            const tq217_status_t &s = *e.tq217;
            EXPECT_EQ(3u, s.head.hardware_version);
            EXPECT_EQ(time_make_utc(2026, 4, 1, 9, 30, 20), s.device_time);
            // The simulator was given 2010 + 234 as its raw reading; the driver takes the 2010
            // off, which leaves 234, that is 23.4 degrees in tenths.
            EXPECT_EQ(234, s.block.temperature);
            EXPECT_EQ(777, s.block.serial_number);
            // Configuration byte 12 was seeded with 12 and counts steps of 10 s, hence 120.
            EXPECT_EQ(120, s.block.interval_s);
            EXPECT_STREQ("Cellar", s.ident.name);
            EXPECT_STREQ("North wall", s.ident.description);
        } else {
            ASSERT_EQ(2u, e.number);
            ASSERT_NE(nullptr, e.tq421a);
            const tq421a_status_t &s = *e.tq421a;
            EXPECT_EQ(4242, s.config.serial);
            EXPECT_EQ(5, s.config.interval_min);
            EXPECT_EQ(-183, s.config.value_a[0]);
            EXPECT_STREQ("Freezer", s.ident.name);
            EXPECT_STREQ("Door", s.ident.description);
            EXPECT_EQ(static_cast<uint32_t>(time_make_local(2026, 2, 10, 8, 0, 0)), s.device_time);
        }
    }
}

// Reads a stored mission back through request 10 and checks each sample's value and time, then the
// progress reported on the way.
TEST_F(LoggerSite, LogReadOutWithProgress) {
    const uint32_t start = time_make_utc(2026, 3, 1, 0, 0, 0);
    const uint32_t count = 700;
    // The list has 1000 records but the mission counts 700 of them, so the values read run from
    // -300 to 399.
    const std::vector<std::vector<uint8_t>> records = tq217_log_records();
    tq217_.SetMission(start, count, TQ217_LOG_FIRST, 2, records);
    tq217_.SetConfigByte(13, 0x18);
    tq217_.SetConfigByte(14, 1);
    ASSERT_TRUE(eventually([&] { return AllOk(); }));

    // The window spans 700 * 60 = 42000 s. The last sample lies at start + 41940, so the whole
    // mission falls inside it.
    tq217_log_info_t in = {start, start + count * 60, 0, 0, 0, 0, 0};
    Call call(132, QVXS_RIGHT_READ, 1, 10);
    call.With(wrap<tq217_log_info_t, marshal_tq217_log_info>, &in);
    ASSERT_EQ(0, call.Run());
    auto samples = std::make_unique<tq217_log_samples_t>();
    ASSERT_EQ(0, call.Read(wrap<tq217_log_samples_t, marshal_tq217_log_samples>, samples.get()));
    ASSERT_EQ(count, samples->count);
    for (uint32_t k = 0; k < count; ++k) {
        // Sample k has the value k - 300 and lies k minutes after the start: k = 0 gives -300 at
        // the start, k = 699 gives 399. A lost, doubled or swapped record shows up at its index.
        ASSERT_EQ(static_cast<int32_t>(k) - 300, samples->samples[k].value) << k;
        ASSERT_EQ(start + k * 60, samples->samples[k].time) << k;
    }
    // The queue's 1001 when the request has the line, the read-out's 1
    // and then 2 with a percentage per block, the queue's 1002 at the end.
    // A retry on a loaded machine announces itself with a negative value.
    std::vector<int32_t> values;
    // Negative values and direct repeats are dropped, so the number of blocks and retries does not
    // matter: 1001, 1, -25, 1, 2, 2, 1002 becomes 1001, 1, 2, 1002.
    for (int32_t v : call.progress.values)
        if (v >= 0 && (values.empty() || v != values.back())) values.push_back(v);
    EXPECT_EQ((std::vector<int32_t>{1001, 1, 2, 1002}), values);
    ASSERT_FALSE(call.progress.percents.empty());
    EXPECT_EQ(100, call.progress.percents.back());
    // Equal neighbours are allowed, as two blocks may round to the same percentage; only a step
    // backwards fails.
    for (size_t i = 1; i < call.progress.percents.size(); ++i)
        EXPECT_LE(call.progress.percents[i - 1], call.progress.percents[i]);
}

// For each logger, a change is first refused and the simulator checked to be untouched, then made
// with the write right and read back through a second request.
TEST_F(LoggerSite, SettingsChangesNeedTheWriteRight) {
    ASSERT_TRUE(eventually([&] { return AllOk(); }));

    // TQ217: measure rate, set and read back.
    int32_t rate = 300;
    // The service right is added on purpose: it does not stand in for the write right.
    Call refused(132, QVXS_RIGHT_READ | QVXS_RIGHT_SERVICE, 1, 7);
    refused.With(wrap<int32_t, marshal_s32>, &rate);
    // Counted beforehand, so the comparison does not depend on how many such frames were sent
    // earlier.
    const uint32_t frames = tq217_.FramesOfType(TQ217_T_INTERVAL);
    EXPECT_EQ(int(QVXS_ERR_ACCESS_DENIED), refused.Run());
    EXPECT_EQ(12, tq217_.ConfigByte(12));
    EXPECT_EQ(frames, tq217_.FramesOfType(TQ217_T_INTERVAL));  // never reached the line

    Call set(132, QVXS_RIGHT_READ | QVXS_RIGHT_WRITE, 1, 7);
    set.With(wrap<int32_t, marshal_s32>, &rate);
    ASSERT_EQ(0, set.Run());
    // 300 s is stored as 30 steps of 10 s.
    EXPECT_EQ(30, tq217_.ConfigByte(12));
    Call get(132, QVXS_RIGHT_READ, 1, 6);
    ASSERT_EQ(0, get.Run());
    int32_t back = 0;
    ASSERT_EQ(0, get.Read(wrap<int32_t, marshal_s32>, &back));
    EXPECT_EQ(300, back);

    // TQ421A: the configuration memory, set and read back.
    tq421a_alarms_t alarms = {};
    alarms.type_a = 0x00;
    alarms.type_b = 0xFF;
    alarms.interval_min = 15;
    alarms.serial = 4242;
    Call refused421(132, QVXS_RIGHT_READ, 2, 6);
    refused421.With(wrap<tq421a_alarms_t, marshal_tq421a_alarms>, &alarms);
    EXPECT_EQ(int(QVXS_ERR_ACCESS_DENIED), refused421.Run());
    // Byte 4 of the configuration memory holds the interval in minutes: still the seeded 5 after
    // the refusal, 15 once the change is allowed.
    EXPECT_EQ(5, tq421a_.Memory(4, 1)[0]);

    Call set421(132, QVXS_RIGHT_WRITE | QVXS_RIGHT_READ, 2, 6);
    set421.With(wrap<tq421a_alarms_t, marshal_tq421a_alarms>, &alarms);
    ASSERT_EQ(0, set421.Run());
    EXPECT_EQ(15, tq421a_.Memory(4, 1)[0]);
    Call get421(132, QVXS_RIGHT_READ, 2, 7);
    ASSERT_EQ(0, get421.Run());
    auto config = std::make_unique<tq421a_config_t>();
    ASSERT_EQ(0, get421.Read(wrap<tq421a_config_t, marshal_tq421a_config>, config.get()));
    EXPECT_EQ(15, config->interval_min);
    EXPECT_EQ(4242, config->serial);

    // Every change of the device needs write, reads need read alone; a code
    // no table declares needs every right and then fails in the driver.
    struct row_t {
        uint32_t device, code, rights;
        int result;
    };
    const row_t rows[] = {
        {1, 5, QVXS_RIGHT_READ, QVXS_ERR_ACCESS_DENIED},   // clock
        {1, 11, QVXS_RIGHT_READ, QVXS_ERR_ACCESS_DENIED},  // memory erase
        {1, 12, QVXS_RIGHT_READ, QVXS_ERR_ACCESS_DENIED},  // mission start
        {1, 13, QVXS_RIGHT_READ, QVXS_ERR_ACCESS_DENIED},  // mission stop
        {1, 101, QVXS_RIGHT_READ, QVXS_ERR_ACCESS_DENIED}, // names
        {2, 9, QVXS_RIGHT_READ, QVXS_ERR_ACCESS_DENIED},
        {2, 10, QVXS_RIGHT_READ, QVXS_ERR_ACCESS_DENIED},
        {2, 101, QVXS_RIGHT_READ, QVXS_ERR_ACCESS_DENIED},
        {1, 14, QVXS_RIGHT_READ | QVXS_RIGHT_WRITE, QVXS_ERR_ACCESS_DENIED},
        {1, 14, QVXS_RIGHTS_ALL, ERR_INVALID_PARAMETER},
        {1, 4, QVXS_RIGHT_READ, 0},
        {1, 100, QVXS_RIGHT_READ, 0},
        {2, 4, QVXS_RIGHT_READ, 0},
        {2, 12, QVXS_RIGHT_READ, 0},
        {2, 100, QVXS_RIGHT_READ, 0},
    };
    for (const row_t &row : rows) {
        SCOPED_TRACE(std::to_string(row.device) + "/" + std::to_string(row.code));
        // No argument is attached, not even for codes that take one: the refused rows expect the
        // denial itself, so the rights have to be checked before the input.
        Call call(132, row.rights, row.device, row.code);
        EXPECT_EQ(row.result, call.Run());
    }
    // The refused rows left the logger alone: the interval is still the one set above, and the
    // refused mission start began nothing.
    EXPECT_EQ(30, tq217_.ConfigByte(12));
    EXPECT_FALSE(tq217_.Logging());
}

// Starts and stops a mission on each logger, checking in the simulator itself that logging went on
// and off, not just that the requests returned zero.
TEST_F(LoggerSite, MissionStartAndStop) {
    ASSERT_TRUE(eventually([&] { return AllOk(); }));
    const uint32_t write = QVXS_RIGHT_READ | QVXS_RIGHT_WRITE;

    tq217_settings_t settings = {-50, 250, 0, 0, 0, 0, 1, 1, 5, 1};
    Call start(132, write, 1, 12);
    start.With(wrap<tq217_settings_t, marshal_tq217_settings>, &settings);
    ASSERT_EQ(0, start.Run());
    EXPECT_TRUE(tq217_.Logging());
    // The 5 is the ninth value of the settings above, so the settings reached the logger along
    // with the start.
    EXPECT_EQ(5, tq217_.ConfigByte(14));
    Call stop(132, write, 1, 13);
    ASSERT_EQ(0, stop.Run());
    EXPECT_FALSE(tq217_.Logging());

    tq421a_mission_start_t mission = {1, {1, 1, 0, 0, 0, 0}};
    Call start421(132, write, 2, 10);
    start421.With(wrap<tq421a_mission_start_t, marshal_tq421a_mission_start>, &mission);
    ASSERT_EQ(0, start421.Run());
    EXPECT_TRUE(tq421a_.Logging());
    Call stop421(132, write, 2, 11);
    ASSERT_EQ(0, stop421.Run());
    EXPECT_FALSE(tq421a_.Logging());

    // The devices are polled again after the changes.
    ASSERT_TRUE(eventually([&] { return AllOk(); }));
}

// Closing the server never waits for a logger that has fallen silent.
TEST_F(LoggerSite, CloseWhileTheTq217IsSilent) { CloseWhileSilent(line217_, 1); }
// The line and the device number go together: the second line belongs to device 2 in the
// configuration.
TEST_F(LoggerSite, CloseWhileTheTq421aIsSilent) { CloseWhileSilent(line421_, 2); }

}  // namespace
