// Every serial model unplugged and plugged in again under the same port
// name, as a USB serial adapter comes back under its udev name: the devices
// say at once that the port is gone, without transmission errors or a busy
// port first, and once the port is back the line is brought up again (a
// freshly switched-on logger sleeps until its wake-up byte) and the device
// communicates within two polls.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "server/qvxs_group.h"
#include "server/tests/sim_site.h"
#include "sim/sim_models.h"

namespace {

struct SerialModel {
    const char *sim;       // the simulator's name in sim_models()
    const char *type;      // the server's type name
    const char *settings;  // the device's own keys
};

// The Kapsel loggers' simulators are line masters without the reader.
const SerialModel kSerialModels[] = {
    {"ds1921", "KAPSEL_21", "interface 1\n"},
    {"ds1922", "KAPSEL_22", "interface 1\n"},
    {"ds1923", "KAPSEL_23", "interface 1\n"},
    {"tq211", "TQ211", ""},
    {"tq212", "TQ212", ""},
    {"tq217", "TQ217", ""},
    {"tq224", "TQ224", ""},
    {"tq231", "TQ231", ""},
    {"tq241", "TQ241", ""},
    {"tq246", "TQ246", ""},
    {"tq251", "TQ251", ""},
    {"tq251v2", "TQ251v2", ""},
    {"tq414", "TQ414", ""},
    {"tq421a", "TQ421A", ""},
};

void PrintTo(const SerialModel &m, std::ostream *os) { *os << m.sim; }

std::string PrintName(const ::testing::TestParamInfo<SerialModel> &info) { return info.param.sim; }

class Replug : public SimSiteTest, public ::testing::WithParamInterface<SerialModel> {
protected:
    void SetUp() override {
        SimSiteTest::SetUp();
        controls_.Set([](qvxs_test_controls_t &c) {
            c.tq217 = {1, 1, 1, 1, 0, 0};
            c.tq224 = {1, 1, 0};
            c.ascii.setting_delay_ms = 0;
            c.ascii.form1_delay_ms = 0;
            c.ascii.form2_delay_ms = 0;
            c.ascii.line_step_ms = 1;
            c.tq212 = {1000, 1};
        });
        char name[] = "/tmp/qvx_replug_XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(name));
        folder_ = name;
        link_ = folder_ + "/port";
        model_ = sim_model_find(GetParam().sim);
        ASSERT_NE(nullptr, model_);
    }
    void TearDown() override {
        SimSiteTest::TearDown();
        line_.Stop();
        line_.Unplug();
        rmdir(folder_.c_str());
    }
    // A device just switched on behind the port.
    void SwitchOn() {
        bench_ = SimBench();
        model_->make(bench_);
        ASSERT_EQ(0, line_.Start(bench_.device));
    }
    // The device's states as request 133 gives them, each new one noted,
    // until done holds (or the bound of eventually passes).
    bool WatchStates(std::vector<int64_t> *seen, const std::function<bool(int64_t)> &done) {
        return eventually([&] {
            const int64_t state = site_only_state(1);
            if (seen->empty() || seen->back() != state) seen->push_back(state);
            return done(state);
        });
    }

    std::string folder_;
    std::string link_;
    const SimModel *model_ = nullptr;
    SimBench bench_;
    SimLine line_;
};

TEST_P(Replug, PortGoneAtOnceAndTheLineBroughtUpAgain) {
    const SerialModel &m = GetParam();
    ASSERT_EQ(0, line_.Open(link_.c_str()));
    SwitchOn();
    OpenSite(std::string("/site\nname site\n/device\ntimeout 500\nerror_retries 2\n/device/1\nname device\ntype ") +
             m.type + "\npath " + line_.ChannelPath() + "\n" + m.settings);
    ASSERT_TRUE(eventually([] { return site_only_state(1) == QVXS_STATE_OK; }));

    // Unplugged: the port's state follows within one poll, and nothing
    // else comes first. The watcher may sample only after the poll has
    // already noticed, so "Ok" before "no port" is allowed, not required.
    controls_.CountPolls();
    line_.Unplug();
    std::vector<int64_t> seen;
    ASSERT_TRUE(WatchStates(&seen, [](int64_t s) { return s == QVXS_STATE_NO_PORT; }));
    EXPECT_LE(controls_.Polls(1), 1u);
    if (!seen.empty() && seen.front() == QVXS_STATE_OK) seen.erase(seen.begin());
    EXPECT_EQ((std::vector<int64_t>{QVXS_STATE_NO_PORT}), seen);

    // Plugged in again, switched on: communicating within two polls.
    controls_.CountPolls();
    ASSERT_EQ(0, line_.Replug());
    SwitchOn();
    uint32_t polls = 0;
    ASSERT_TRUE(eventually([&] {
        polls = controls_.Polls(1);
        return site_only_state(1) == QVXS_STATE_OK;
    }, 30));
    EXPECT_LE(polls, 2u);
}

INSTANTIATE_TEST_SUITE_P(SerialModels, Replug, ::testing::ValuesIn(kSerialModels), PrintName);

// A serial simulator added later is not left out of the table above.
TEST(ReplugModels, EverySerialSimulatorIsTried) {
    std::set<std::string> tried;
    for (const SerialModel &m : kSerialModels) tried.insert(m.sim);
    for (const SimModel &model : sim_models()) {
        if (model.usb_product != nullptr || std::string(model.name) == "echo") continue;
        EXPECT_EQ(1u, tried.count(model.name)) << model.name;
    }
}

}  // namespace
