// The TQ246 model driver end to end: a site of one meter on the
// simulator's pseudo-terminal, its poll thread, device states and device
// requests through the server library's entry.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/list.h"
#include "server/drivers/ascii/tests/ascii_site_fixture.h"
#include "server/drivers/tq246/tq246_comm.h"
#include "server/drivers/tq246/tq246_driver.h"
#include "sim/sim_tq246.h"

namespace {

constexpr uint32_t kEpoch2000 = 946684800;

// One log block of T1 and RH samples from page 0 on.
std::vector<uint8_t> image_of(uint32_t time, uint16_t interval,
                              const std::vector<std::pair<int16_t, uint16_t>> &samples) {
    std::vector<uint8_t> image(SimTq246::kMemorySize, 0xFF);
    uint32_t page = 0, pos = 1;
    image[0] = 0;
    auto put = [&](uint32_t b) {
        if (pos == 1024) {
            ++page;
            pos = 1;
            image[page * 1024] = 0;
        }
        image[page * 1024 + pos++] = static_cast<uint8_t>(b);
    };
    const uint32_t word = 0x8000 | 1 | 1u << 13 | 1u << 9;  // code 1, T1 and RH
    put(word >> 8);
    put(word & 0xFF);
    const uint32_t t = time - kEpoch2000;
    for (int shift = 24; shift >= 0; shift -= 8) put(t >> shift & 0xFF);
    put(interval >> 8);
    put(interval & 0xFF);
    for (const auto &s : samples) {
        // Both values of a sample on one page: 1023 bytes after the marker.
        if (pos + 4 > 1024) pos = 1024;
        put(static_cast<uint16_t>(s.first) >> 8 & 0x7F);
        put(s.first & 0xFF);
        put(s.second >> 8 & 0x7F);
        put(s.second & 0xFF);
    }
    return image;
}

class Tq246Driver : public AsciiSiteTest {
protected:
    void SetUp() override {
        AsciiSiteTest::SetUp();
        controls_.Set([](qvxs_test_controls_t &c) { c.ascii.page_echo_pause_ms = 1; });
        sim_.SetClock(1700000000, 0);
        sim_.SetValue(0, 0, 2150);
    }
    void TearDown() override {
        sim_.device = nullptr;
        AsciiSiteTest::TearDown();
    }
    bool Status(tq246_status_t *s) { return AsciiSiteTest::Status(marshal_tq246_status, s); }
    void OpenPolled() {
        Open(&sim_, "TQ246");
        ASSERT_TRUE(WaitState(QVXS_STATE_OK));
    }
    AsciiCall &Panel(AsciiCall &call, tq246_panel_mode_t *mode) {
        return call.With(wrap<tq246_panel_mode_t, marshal_tq246_panel_mode>, mode);
    }

    WatchedSim<SimTq246> sim_{"SR"};
};

TEST_F(Tq246Driver, PolledToStateZeroWithTheMetersValues) {
    OpenPolled();
    EXPECT_EQ(460800u, line_.Baud());
    auto s = std::make_unique<tq246_status_t>();
    ASSERT_TRUE(Status(s.get()));
    EXPECT_EQ(4321, s->version.serial);
    EXPECT_EQ(246, s->version.model);
    EXPECT_EQ(12, s->version.firmware);
    EXPECT_EQ(2150, s->body.values.value[0][0]);
    EXPECT_EQ(1, s->body.flags[TQ246_FLAG_PROBE1]);
    EXPECT_EQ(0, s->panel_mode.on);
    EXPECT_EQ(1, s->panel_mode.counter);
    // The version record stays fresh for 15 s: read once.
    EXPECT_EQ(1u, sim_.Count("SR"));
}

TEST_F(Tq246Driver, AnotherSerialNumberGivesStateEight) {
    controls_.Set([](qvxs_test_controls_t &c) { c.ascii_driver = {15000, 0, 1200000, 10000}; });
    OpenPolled();
    sim_.device = Device();
    sim_.SetIdentity(5555, 246, 12);
    // The version read that finds the new number marks the device
    // establishing; the pass that follows reads the version again.
    ASSERT_TRUE(eventually([&] {
        for (int32_t state : sim_.States())
            if (state == QVXS_STATE_ESTABLISHING) return true;
        return false;
    }));
    auto s = std::make_unique<tq246_status_t>();
    ASSERT_TRUE(eventually([&] { return Status(s.get()) && s->version.serial == 5555; }));
}

TEST_F(Tq246Driver, LowVoltagePutsThePanelModeUnlessTheModuleIsBusy) {
    OpenPolled();
    sim_.SetStatus("00016004");  // low voltage, the Bluetooth module busy
    auto s = std::make_unique<tq246_status_t>();
    ASSERT_TRUE(eventually([&] { return Status(s.get()) && s->body.flags[TQ246_FLAG_LOW_VOLTAGE] == 1; }));
    EXPECT_EQ(1, s->body.flags[TQ246_FLAG_BLUETOOTH_BUSY]);
    EXPECT_EQ(0, s->panel_mode.on);
    const uint32_t st = sim_.Count("ST");
    ASSERT_TRUE(eventually([&] { return sim_.Count("ST") >= st + 2; }));
    ASSERT_TRUE(Status(s.get()));
    EXPECT_EQ(0, s->panel_mode.on);

    sim_.SetStatus("00006004");  // low voltage alone
    // The polls after the switching one store the identity and an empty body.
    ASSERT_TRUE(eventually([&] {
        return Status(s.get()) && s->panel_mode.on == 1 && s->body.values.value[0][0] == 0;
    }));
    EXPECT_EQ(4321, s->version.serial);
    EXPECT_EQ(0, s->body.values.value[0][0]);
    EXPECT_EQ(0, s->body.flags[TQ246_FLAG_LOW_VOLTAGE]);

    // The client's request 12 ends it with the next counter.
    tq246_panel_mode_t off = {0, 2};
    AsciiCall end(132, QVXS_RIGHT_READ | QVXS_RIGHT_WRITE, 1, 12);
    ASSERT_EQ(0, Panel(end, &off).Run());
    ASSERT_TRUE(eventually([&] {
        return Status(s.get()) && s->panel_mode.on == 0 && s->body.values.value[0][0] == 2150;
    }));
    EXPECT_EQ(2, s->panel_mode.counter);
    // Set on by the client, the panel mode holds whatever the voltage.
    sim_.SetStatus("00006000");
    tq246_panel_mode_t on = {1, 3};
    AsciiCall start(132, QVXS_RIGHT_READ | QVXS_RIGHT_WRITE, 1, 12);
    ASSERT_EQ(0, Panel(start, &on).Run());
    ASSERT_TRUE(eventually([&] { return Status(s.get()) && s->panel_mode.on == 1; }));
    EXPECT_EQ(3, s->panel_mode.counter);
}

// A meter whose Bluetooth module kept it busy and that then falls silent
// gets its channel reopened by the group; an idle one only retries.
TEST_F(Tq246Driver, ABusyMeterThatFallsSilentGetsItsChannelReopened) {
    controls_.Set([](qvxs_test_controls_t &c) { c.ascii_driver = {15000, 15000, 1200000, 100}; });
    Open(&sim_, "TQ246", 300);
    ASSERT_TRUE(WaitState(QVXS_STATE_OK));
    qvxs_device_t *device = Device();
    ASSERT_NE(nullptr, device);
    SimFaults silent;
    silent.silent = true;

    line_.SetFaults(silent);
    ASSERT_TRUE(WaitState(QVXS_STATE_TIMEOUT));
    const uint32_t versions = sim_.Count("SR");
    // Several failed polls later (each sends a few lines) the count is untouched.
    const uint64_t heard = line_.BytesReceived();
    ASSERT_TRUE(eventually([&] { return line_.BytesReceived() > heard + 40; }, 60));
    EXPECT_EQ(QVXS_FAILURES_START, qvxs_device_get_failures(device));
    line_.SetFaults(SimFaults());
    ASSERT_TRUE(WaitState(QVXS_STATE_OK));
    EXPECT_GT(sim_.Count("SR"), versions);

    sim_.SetStatus("00016000");  // the module busy
    auto s = std::make_unique<tq246_status_t>();
    ASSERT_TRUE(eventually([&] { return Status(s.get()) && s->body.flags[TQ246_FLAG_BLUETOOTH_BUSY] == 1; }));
    EXPECT_EQ(QVXS_FAILURES_START, qvxs_device_get_failures(device));
    line_.SetFaults(silent);
    // The group takes the raised count, reopens and starts it from 0.
    ASSERT_TRUE(eventually([&] { return qvxs_device_get_failures(device) == 0; }, 60));
    line_.SetFaults(SimFaults());
    sim_.SetStatus("00006000");
    EXPECT_TRUE(WaitState(QVXS_STATE_OK));
}

TEST_F(Tq246Driver, LogThroughTheServerEqualsTheSeeds) {
    // T1 and RH logged, and the wet-bulb temperature derived from them.
    sim_.SetRegister("I", "003C0101005F0000");
    std::vector<std::pair<int16_t, uint16_t>> samples;
    for (int i = 0; i < 400; ++i) samples.push_back({static_cast<int16_t>(-300 + 5 * i), static_cast<uint16_t>(200 + i)});
    samples[7] = {2150, 455};
    samples[8] = {-500, 500};
    samples[9] = {2150, 0x4000};  // no humidity value
    const uint32_t start = 1690000000;
    sim_.SetMemory(image_of(start, 30, samples));
    OpenPolled();

    AsciiCall call(132, QVXS_RIGHT_READ, 1, 6);
    ASSERT_EQ(0, call.Run());
    tq246_log_t log{};
    list_init(&log.events, 1);
    for (list_t &l : log.channels) list_init(&l, 1);
    ASSERT_EQ(0, call.Read(wrap<tq246_log_t, marshal_tq246_log_records>, &log));
    auto t1 = list_items<tq246_channel_entry_t>(log.channels[0]);
    auto rh = list_items<tq246_channel_entry_t>(log.channels[4]);
    auto wet = list_items<tq246_channel_entry_t>(log.channels[6]);
    ASSERT_EQ(samples.size(), t1.size());
    ASSERT_EQ(samples.size(), rh.size());
    ASSERT_EQ(samples.size(), wet.size());
    EXPECT_EQ(samples.size(), list_count(&log.events));
    for (size_t i = 0; i < samples.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(start + 30 * i, t1[i].time);
        ASSERT_EQ(samples[i].first, t1[i].value);
        ASSERT_EQ(samples[i].second == 0x4000 ? 0x7FFF : samples[i].second, rh[i].value);
    }
    EXPECT_EQ(0u, list_count(&log.channels[5]));  // dew point not logged
    // Worked out by hand: 14.7 degC and -7.0 degC, none without RH.
    EXPECT_EQ(147, wet[7].value);
    EXPECT_EQ(-70, wet[8].value);
    EXPECT_EQ(0x7FFF, wet[9].value);
    list_dispose(&log.events);
    for (list_t &l : log.channels) list_dispose(&l);
}

TEST_F(Tq246Driver, RequestsPassWithTheRightsTheyNeed) {
    OpenPolled();
    const uint32_t read = QVXS_RIGHT_READ, write = QVXS_RIGHT_READ | QVXS_RIGHT_WRITE;

    // Display: refused without write and never sent, then set and read back.
    tq246_display_t display = {};
    display.codes[0][0] = 4;
    display.codes[9][2] = 11;
    AsciiCall refused(132, read | QVXS_RIGHT_SERVICE, 1, 33);
    refused.With(wrap<tq246_display_t, marshal_tq246_display>, &display);
    EXPECT_EQ(int(QVXS_ERR_ACCESS_DENIED), refused.Run());
    EXPECT_EQ(0u, sim_.Count("DW"));
    AsciiCall set(132, write, 1, 33);
    set.With(wrap<tq246_display_t, marshal_tq246_display>, &display);
    ASSERT_EQ(0, set.Run());
    AsciiCall get(132, read, 1, 32);
    ASSERT_EQ(0, get.Run());
    tq246_display_t back = {};
    ASSERT_EQ(0, get.Read(wrap<tq246_display_t, marshal_tq246_display>, &back));
    EXPECT_EQ(4, back.codes[0][0]);
    EXPECT_EQ(11, back.codes[9][2]);

    AsciiCall version(132, read, 1, 1);
    ASSERT_EQ(0, version.Run());
    tq246_version_t v = {};
    ASSERT_EQ(0, version.Read(wrap<tq246_version_t, marshal_tq246_status_head>, &v));
    EXPECT_EQ(4321, v.serial);

    struct row_t {
        uint32_t code, rights;
        int result;
    };
    const row_t rows[] = {
        {2, read, QVXS_ERR_ACCESS_DENIED},            // clock
        {7, read, QVXS_ERR_ACCESS_DENIED},            // memory erase
        {9, read, QVXS_ERR_ACCESS_DENIED},            // default settings
        {12, read, QVXS_ERR_ACCESS_DENIED},           // panel mode
        {13, write, QVXS_ERR_ACCESS_DENIED},          // panel service settings
        {16, write, QVXS_ERR_ACCESS_DENIED},          // panel calibration
        {23, write, QVXS_ERR_ACCESS_DENIED},          // memory test
        {24, write, QVXS_ERR_ACCESS_DENIED},          // probe 1 settings
        {31, write, QVXS_ERR_ACCESS_DENIED},          // probe 2 checksum
        {18, write, QVXS_ERR_ACCESS_DENIED},          // not declared
        {18, QVXS_RIGHTS_ALL, ERR_INVALID_PARAMETER}, // not served
        {35, QVXS_RIGHTS_ALL, ERR_INVALID_PARAMETER},
        {0, QVXS_RIGHTS_ALL, ERR_INVALID_PARAMETER},
        {3, read, 0},
        {10, read, 0},
        {19, read, 0},
        {21, read, 0},
        {25, read, 0},
        {34, read, 0},
    };
    for (const row_t &row : rows) {
        SCOPED_TRACE(row.code);
        AsciiCall call(132, row.rights, 1, row.code);
        EXPECT_EQ(row.result, call.Run());
    }
    for (const char *never : {"TW", "M2", "SS", "S0", "S4", "MT", "CW"}) EXPECT_EQ(0u, sim_.Count(never)) << never;
}

// Closing the server never waits for a meter that has fallen silent.
TEST_F(Tq246Driver, CloseWhileTheMeterIsSilent) {
    OpenPolled();
    CloseWhileSilent(line_);
}

}  // namespace
