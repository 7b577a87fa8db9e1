// The TQ231 model driver end to end: a site of one meter on the
// simulator's pseudo-terminal, its poll thread, device states and device
// requests through the server library's entry.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "server/drivers/ascii/tests/ascii_site_fixture.h"
#include "server/drivers/tq231/tests/tq231_log_helper.h"
#include "server/drivers/tq231/tq231_comm.h"
#include "server/drivers/tq231/tq231_driver.h"
#include "sim/sim_tq231.h"

namespace {

class Tq231Driver : public AsciiSiteTest {
protected:
    void SetUp() override {
        AsciiSiteTest::SetUp();
        controls_.Set([](qvxs_test_controls_t &c) { c.ascii.page_echo_pause_ms = 1; });
        sim_.SetClock(1700000000, 0);
    }
    void TearDown() override {
        sim_.device = nullptr;
        AsciiSiteTest::TearDown();
    }
    bool Status(tq231_status_t *s) { return AsciiSiteTest::Status(marshal_tq231_status, s); }
    void OpenPolled() {
        Open(&sim_, "TQ231");
        ASSERT_TRUE(WaitState(QVXS_STATE_OK));
    }

    WatchedSim<SimTq231> sim_{"VR"};
};

TEST_F(Tq231Driver, PolledToStateZeroWithTheMetersValues) {
    sim_.SetValues231(-12345, 0, 0);
    OpenPolled();
    EXPECT_EQ(115200u, line_.Baud());
    auto s = std::make_unique<tq231_status_t>();
    ASSERT_TRUE(Status(s.get()));
    EXPECT_EQ(3, s->version.major);
    EXPECT_EQ(9, s->version.minor);
    EXPECT_EQ('E', s->version.variant);
    EXPECT_EQ(20, s->version.vs);
    EXPECT_EQ(1, s->version.precision);  // "0002"
    EXPECT_EQ(2022, s->date.year);       // "16" in hex
    EXPECT_EQ(3, s->date.month);
    EXPECT_EQ(-12345, s->body.values.t1);
    EXPECT_EQ(0, s->body.values.t1_invalid);
    EXPECT_EQ(1234, s->body.serial);  // "04D2"
    EXPECT_EQ(0, s->body.flags[TQ231_FLAG_LOW_VOLTAGE]);
    EXPECT_EQ(1, s->body.flags[TQ231_FLAG_RESOLUTION]);
    EXPECT_EQ(1700000000u, s->body.clock.time);
    EXPECT_EQ(0, s->panel_mode.on);
    EXPECT_EQ(1, s->panel_mode.counter);
    // At most one status read a second; the serial number only after 15 s.
    const uint32_t before = sim_.Count("ST");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_LE(sim_.Count("ST") - before, 3u);
    EXPECT_EQ(1u, sim_.Count("SR"));
}

TEST_F(Tq231Driver, AnotherSerialNumberGivesStateEightAndANewIdentity) {
    controls_.Set([](qvxs_test_controls_t &c) { c.ascii_driver = {0, 15000, 1200000, 10000}; });
    OpenPolled();
    const uint32_t versions = sim_.Count("VR");
    const uint32_t dates = sim_.Count("DR");
    // Another meter behind the path: another variant, another number (the
    // firmware first, so that the number's change finds it).
    sim_.SetFirmware("TQ-231D 41", 20);
    sim_.device = Device();
    sim_.SetRegister("S", "1A2B");
    ASSERT_TRUE(eventually([&] { return !sim_.States().empty(); }));
    EXPECT_EQ(QVXS_STATE_ESTABLISHING, sim_.States().front());
    EXPECT_TRUE(WaitState(QVXS_STATE_OK));
    auto s = std::make_unique<tq231_status_t>();
    ASSERT_TRUE(eventually([&] { return Status(s.get()) && s->version.variant == 'D'; }));
    EXPECT_EQ(4, s->version.major);
    EXPECT_EQ(1, s->version.minor);
    EXPECT_EQ(0x1A2B, s->body.serial);
    EXPECT_EQ(versions + 1, sim_.Count("VR"));
    EXPECT_EQ(dates + 1, sim_.Count("DR"));
}

TEST_F(Tq231Driver, LowVoltagePutsThePanelMode) {
    OpenPolled();
    sim_.SetStatus(0, 4);  // low supply voltage
    auto s = std::make_unique<tq231_status_t>();
    ASSERT_TRUE(eventually([&] { return Status(s.get()) && s->panel_mode.on == 1 && s->body.values.t1 == 0; }));
    EXPECT_EQ('E', s->version.variant);
    EXPECT_EQ(2022, s->date.year);
    EXPECT_EQ(0, s->body.serial);
    // In panel mode the polls leave the meter alone.
    const size_t lines = sim_.Requests().size();
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    EXPECT_EQ(lines, sim_.Requests().size());
    // The client ends it with the next counter: polling resumes.
    tq231_panel_mode_t off = {0, 2};
    AsciiCall end(132, QVXS_RIGHT_READ | QVXS_RIGHT_WRITE, 1, 13);
    end.With(wrap<tq231_panel_mode_t, marshal_tq231_panel_mode>, &off);
    ASSERT_EQ(0, end.Run());
    ASSERT_TRUE(eventually([&] {
        return Status(s.get()) && s->panel_mode.on == 0 && s->body.values.t1 == 21500;
    }));
    EXPECT_EQ(2, s->panel_mode.counter);
    EXPECT_EQ(1, s->body.flags[TQ231_FLAG_LOW_VOLTAGE]);
}

TEST_F(Tq231Driver, LogThroughTheServerEqualsTheSeeds) {
    const std::vector<Tq231Block> blocks = {
        Tq231Block{1, true, true, true, 0, 1690000000, 60, tq231_series(200, -30000, 70)},
        Tq231Block{2, false, false, false, 1, 1690100000, 10, tq231_series(300, 2000, -3)},
    };
    sim_.SetMemory(tq231_image_of(blocks));
    OpenPolled();
    AsciiCall call(132, QVXS_RIGHT_READ, 1, 8);
    ASSERT_EQ(0, call.Run());
    auto log = std::make_unique<tq231_log_t>();
    ASSERT_EQ(0, call.Read(wrap<tq231_log_t, marshal_tq231_log_records>, log.get()));
    tq231_expect_log(blocks, *log);
    EXPECT_FALSE(call.progress.Values().empty());
}

TEST_F(Tq231Driver, RequestsPassWithTheRightsTheyNeed) {
    OpenPolled();
    const uint32_t read = QVXS_RIGHT_READ, write = QVXS_RIGHT_READ | QVXS_RIGHT_WRITE;
    // The psychrometer: refused without write and never sent, then set and read back.
    tq231_psychro_t in = {1, 0x0321};
    AsciiCall refused(132, read | QVXS_RIGHT_SERVICE, 1, 24);
    refused.With(wrap<tq231_psychro_t, marshal_tq231_psychro>, &in);
    EXPECT_EQ(int(QVXS_ERR_ACCESS_DENIED), refused.Run());
    EXPECT_EQ(0u, sim_.Count("PS"));
    AsciiCall set(132, write, 1, 24);
    set.With(wrap<tq231_psychro_t, marshal_tq231_psychro>, &in);
    ASSERT_EQ(0, set.Run());
    AsciiCall get(132, read, 1, 23);
    ASSERT_EQ(0, get.Run());
    tq231_psychro_t back = {};
    ASSERT_EQ(0, get.Read(wrap<tq231_psychro_t, marshal_tq231_psychro>, &back));
    EXPECT_EQ(1, back.active);
    EXPECT_EQ(0x0321, back.constant);
    // The daylight digit reaches the clock.
    uint8_t digit = 1;
    AsciiCall daylight(132, write, 1, 30);
    daylight.With(wrap<uint8_t, marshal_tq231_byte>, &digit);
    ASSERT_EQ(0, daylight.Run());
    EXPECT_EQ(1, sim_.ClockDigit());

    struct row_t {
        uint32_t code, rights;
        int result;
    };
    const row_t rows[] = {
        {2, read, QVXS_ERR_ACCESS_DENIED},            // clock
        {13, read, QVXS_ERR_ACCESS_DENIED},           // panel mode
        {14, write, QVXS_ERR_ACCESS_DENIED},          // service settings
        {18, write, QVXS_ERR_ACCESS_DENIED},          // probe calibration
        {20, write, QVXS_ERR_ACCESS_DENIED},          // probe checksum
        {22, write, QVXS_ERR_ACCESS_DENIED},          // probe settings
        {28, write, QVXS_ERR_ACCESS_DENIED},          // memory test
        {6, QVXS_RIGHTS_ALL, ERR_INVALID_PARAMETER},  // not served
        {7, QVXS_RIGHTS_ALL, ERR_INVALID_PARAMETER},
        {27, QVXS_RIGHTS_ALL, ERR_INVALID_PARAMETER},
        {3, read, 0},
        {5, read, 0},
        {21, read, 0},
        {25, read, 0},
    };
    for (const row_t &row : rows) {
        SCOPED_TRACE(row.code);
        AsciiCall call(132, row.rights, 1, row.code);
        EXPECT_EQ(row.result, call.Run());
    }
    for (const char *never : {"SW", "M3", "SP", "S3", "MT"}) EXPECT_EQ(0u, sim_.Count(never)) << never;
}

TEST(Tq231DriverEntry, DeclinesOtherTypes) {
    qvxs_device_t *device = nullptr;
    ASSERT_EQ(0, qvxs_device_create(1, "m", "TQ241", &device));
    qvxs_device_create_args_t args = {"TQ241", nullptr, nullptr, nullptr, nullptr, "/dev/null", nullptr};
    device->context = reinterpret_cast<void *>(1);
    EXPECT_EQ(0, tq231_model_driver(device, QVXS_FN_CREATE, &args));
    EXPECT_EQ(nullptr, device->context);
    qvxs_device_rights_args_t rights = {22, 0};
    ASSERT_EQ(0, tq231_model_driver(device, QVXS_FN_RIGHTS, &rights));
    EXPECT_EQ(QVXS_RIGHT_SERVICE, rights.needed);
    qvxs_device_free(device);
    free(device);
}

// Closing the server never waits for a meter that has fallen silent.
TEST_F(Tq231Driver, CloseWhileTheMeterIsSilent) {
    OpenPolled();
    CloseWhileSilent(line_);
}

}  // namespace
