// The TQ231 and TQ241 meters end to end, one fixture for both: a site of
// one meter on its simulator's pseudo-terminal, its poll thread, device
// states and device requests through the server library's entry. A meter
// is a traits struct: its simulator, records, driver entry and what its
// simulator answers by default.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "server/drivers/ascii/tests/ascii_site_fixture.h"
#include "server/drivers/tq231/tq231_comm.h"
#include "server/drivers/tq231/tq231_driver.h"
#include "server/drivers/tq241/tq241_comm.h"
#include "server/drivers/tq241/tq241_driver.h"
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
    using status_t = tq231_status_t;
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
    using status_t = tq241_status_t;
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
