// The TQ231 and TQ241 meters, one fixture for both at each level: their
// command sets on a simulator line, and end to end a site of one meter on
// its simulator's pseudo-terminal, its poll thread, device states and
// device requests through the server library's entry. A meter is a traits
// struct: its simulator, command set, records, log memory layout, driver
// entry and what its simulator answers by default.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "server/drivers/ascii/tests/ascii_site_fixture.h"
#include "server/drivers/tq231/tq231_comm.h"
#include "server/drivers/tq231/tq231_driver.h"
#include "server/drivers/tq231/tests/tq231_log_helper.h"
#include "server/drivers/tq241/tq241_comm.h"
#include "server/drivers/tq241/tq241_driver.h"
#include "server/drivers/tq241/tests/tq241_log_helper.h"
#include "sim/sim_tq231.h"
#include "sim/sim_tq241.h"

// A firmware text the simulator answers and the version record it gives.
struct AsciiMeterFirmware {
    const char *text;  // null: the simulator's own
    unsigned vs;
    char variant;
    int major, minor;
};

struct Tq231Meter {
    using Sim = SimTq231;
    using comm_t = tq231_comm_t;
    using log_t = tq231_log_t;
    using Block = Tq231Block;
    using status_t = tq231_status_t;
    static constexpr const ascii_member_t *kMember = &tq231_member;
    static constexpr auto line_setup = tq231_comm_line_setup;
    static constexpr auto call = tq231_comm_call;
    static constexpr uint32_t kGetLog = TQ231_CMD_GET_LOG;
    static constexpr auto decode = tq231_log_decode;
    static constexpr auto image_of = tq231_image_of;
    static constexpr auto expect_log = tq231_expect_log;
    // A block of T1 alone: count samples from t1 in steps of step, in
    // 0.001 degrees when fine.
    static Block T1Only(uint8_t code, uint32_t time, uint16_t interval, int count, int32_t t1, int32_t step,
                        bool fine) {
        return Block{code, fine, false, false, 0, time, interval, tq231_series(count, t1, step)};
    }
    // Fine T1 samples (3 bytes) that fill four pages with their header.
    static constexpr int kFourPagesOfFineT1 = 300;
    // The header of a block with every value in its widest form (8 bytes).
    static constexpr uint8_t kWidestHeader = 0xB8;
    static constexpr const char *kModule = "tq231comm";
    static constexpr bool kLateByteInvalid = true;
    static std::vector<std::string> SettingCommands() {
        return {"A1", "VW", "SW", "TW", "DW", "IW", "BH", "CW", "M2", "M3", "SS", "SP", "S3", "S0", "PS", "PA"};
    }
    static constexpr const char *kType = "TQ231";
    static constexpr const char *kOtherType = "TQ241";
    static constexpr auto driver = tq231_model_driver;
    static constexpr auto marshal_status = marshal_tq231_status;
    static constexpr auto marshal_panel = marshal_tq231_panel_mode;
    static constexpr int kLowVoltage = TQ231_FLAG_LOW_VOLTAGE;
    static constexpr int32_t kT1 = 21500;  // the simulator's T1, 0.001 degrees
    static constexpr AsciiMeterFirmware kFirmware = {nullptr, 20, 'E', 3, 9};
    static constexpr AsciiMeterFirmware kOther = {"TQ-231D 41", 20, 'D', 4, 1};
    // What the status test sets beyond the defaults, and checks.
    static void Prepare(Sim &sim) { sim.SetValues231(-12345, 0, 0); }
    static void ExpectStatus(const status_t &s) {
        EXPECT_EQ(20, s.version.vs);
        EXPECT_EQ(1, s.version.precision);  // "0002"
        EXPECT_EQ(-12345, s.body.values.t1);
        EXPECT_EQ(0, s.body.values.t1_invalid);
        EXPECT_EQ(1, s.body.flags[TQ231_FLAG_RESOLUTION]);
        EXPECT_EQ(1700000000u, s.body.clock.time);
    }
};

struct Tq241Meter {
    using Sim = SimTq241;
    using comm_t = tq241_comm_t;
    using log_t = tq241_log_t;
    using Block = Tq241Block;
    using status_t = tq241_status_t;
    static constexpr const ascii_member_t *kMember = &tq241_member;
    static constexpr auto line_setup = tq241_comm_line_setup;
    static constexpr auto call = tq241_comm_call;
    static constexpr uint32_t kGetLog = TQ241_CMD_GET_LOG;
    static constexpr auto decode = tq241_log_decode;
    static constexpr auto image_of = tq241_image_of;
    static constexpr auto expect_log = tq241_expect_log;
    // One unit only (0.01 degrees): fine is not the TQ241's.
    static Block T1Only(uint8_t code, uint32_t time, uint16_t interval, int count, int16_t t1, int16_t step, bool) {
        return Block{code, false, false, 0, time, interval, tq241_series(count, t1, step)};
    }
    static constexpr int kFourPagesOfFineT1 = 505;  // 2 bytes each
    static constexpr uint8_t kWidestHeader = 0xB0;  // 6 bytes
    static constexpr const char *kModule = "tq241comm";
    static constexpr bool kLateByteInvalid = false;
    static std::vector<std::string> SettingCommands() {
        return {"A1", "VW", "SW", "TW", "DW", "IW", "BH", "CW", "M2", "SS"};
    }
    static constexpr const char *kType = "TQ241";
    static constexpr const char *kOtherType = "TQ246";
    static constexpr auto driver = tq241_model_driver;
    static constexpr auto marshal_status = marshal_tq241_status;
    static constexpr auto marshal_panel = marshal_tq241_panel_mode;
    static constexpr int kLowVoltage = TQ241_LOW_VOLTAGE;
    static constexpr int32_t kT1 = 2150;  // 0.01 degrees
    static constexpr AsciiMeterFirmware kFirmware = {nullptr, 0, 'H', 1, 2};
    static constexpr AsciiMeterFirmware kOther = {"TQ-241P 34", 4, 'P', 3, 4};
    static void Prepare(Sim &) {}
    static void ExpectStatus(const status_t &s) {
        EXPECT_EQ(2150, s.body.values.t1);
        EXPECT_EQ(455, s.body.values.rh);
    }
};

// A meter's command set on its simulator's line.
template <typename M>
class AsciiMeterCommand : public AsciiLineTest {
protected:
    void SetUp() override {
        AsciiLineTest::SetUp();
        controls_.Set([](qvxs_test_controls_t &c) { c.ascii.page_echo_pause_ms = 1; });
        sim_.SetClock(1700000000, 0);
    }
    // Opens the context on the line, switched to the high speed when setup.
    void Open(bool setup = true) {
        memset(&c_, 0, sizeof c_);
        Connect(&sim_, &c_.base, M::kMember, false);
        if (setup) {
            ASSERT_EQ(0, M::line_setup(&c_, true));
        }
    }
    int Call(uint32_t command, const void *in, void *out) {
        qvxs_comm_request_t r{command, const_cast<void *>(in), out, ProgressLog::Callback, &progress_};
        return M::call(&c_, &r);
    }
    // The requests the simulator had of one command.
    std::vector<std::string> Of(const char *command) {
        std::vector<std::string> out;
        for (const std::string &r : sim_.Requests())
            if (r.compare(0, 2, command) == 0) out.push_back(r);
        return out;
    }

    typename M::Sim sim_;
    typename M::comm_t c_;
};

// A meter's constant parts: its member table and log decoder.
template <typename M>
class AsciiMeterMember : public ::testing::Test {};

template <typename M>
class AsciiMeterDriver : public AsciiSiteTest {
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
    bool Status(typename M::status_t *s) { return AsciiSiteTest::Status(M::marshal_status, s); }
    void OpenPolled() {
        Open(&sim_, M::kType);
        ASSERT_TRUE(WaitState(QVXS_STATE_OK));
    }
    // Request 13, the panel mode, with write.
    int SetPanel(uint8_t on, uint8_t counter) {
        tq241_panel_mode_t panel = {on, counter};
        AsciiCall call(132, QVXS_RIGHT_READ | QVXS_RIGHT_WRITE, 1, 13);
        call.With(wrap<tq241_panel_mode_t, M::marshal_panel>, &panel);
        return call.Run();
    }

    WatchedSim<typename M::Sim> sim_{"VR"};
};

// Test names by the meter's type.
struct AsciiMeterName {
    template <typename M>
    static std::string GetName(int) {
        return M::kType;
    }
};
