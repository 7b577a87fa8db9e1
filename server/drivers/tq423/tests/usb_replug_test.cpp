// Every USB recorder unplugged and plugged in again under one name: the
// simulator program ended and started again behind the same link, as the
// serial models are. The server sees the recorder go and, once it is back,
// finds it on the bus again and communicates with it by itself.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <set>
#include <string>

#include "common/comm/comm_usb.h"
#include "server/qvxs_group.h"
#include "server/tests/sim_site.h"
#include "sim/sim_models.h"
#include "sim/tests/pty_program.h"
#include "sim/usb/libusb_sim.h"

namespace {

#ifdef QVXSIM_PTY
struct UsbModel {
    const char *sim;
    const char *type;
};

const UsbModel kUsbModels[] = {{"tq205", "TQ205"}, {"tq226", "TQ226"}, {"tq237", "TQ237"}, {"tq423", "TQ423"}};

void PrintTo(const UsbModel &m, std::ostream *os) { *os << m.sim; }

std::string PrintName(const ::testing::TestParamInfo<UsbModel> &info) { return info.param.sim; }

class UsbReplug : public SimSiteTest, public ::testing::WithParamInterface<UsbModel> {
protected:
    void SetUp() override {
        SimSiteTest::SetUp();
        qvxsim_usb_clear();
        comm_usb_set_delays(0, 0);
        char name[] = "/tmp/qvx_usb_replug_XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(name));
        folder_ = name;
        link_ = folder_ + "/recorder";
    }
    void TearDown() override {
        SimSiteTest::TearDown();
        int status = 0;
        program_.Stop(&status);
        qvxsim_usb_clear();
        comm_usb_set_delays(1000, 500);
        std::filesystem::remove_all(folder_);
    }
    // The simulator program switched on behind the link; the QVXSIM_USB
    // setting it prints.
    std::string SwitchOn() {
        if (program_.Start(QVXSIM_PTY, {"--link", link_.c_str(), GetParam().sim}) != 0) return std::string();
        const std::string line = program_.NextLine();
        const std::string prefix = "QVXSIM_USB=";
        return line.rfind(prefix, 0) == 0 ? line.substr(prefix.size()) : std::string();
    }

    std::string folder_, link_;
    PtyProgram program_;
};

TEST_P(UsbReplug, GoneWhenEndedAndFoundAgainWhenRestarted) {
    const std::string setting = SwitchOn();
    EXPECT_EQ(link_, program_.Port());
    // The recorder and its boot loader both by their links.
    EXPECT_NE(std::string::npos, setting.find("::" + link_ + ";")) << setting;
    EXPECT_NE(std::string::npos, setting.find("::" + link_ + "-bsl")) << setting;
    ASSERT_EQ(2, qvxsim_usb_add_from(setting.c_str()));
    OpenSite(std::string("/site\nname site\n/device\ntimeout 1000\nerror_retries 2\n/device/1\nname recorder\n") +
             "type " + GetParam().type + "\npath usb:libusb/2047/0A46////1/0/1/129/0\n");
    ASSERT_TRUE(eventually([] { return site_only_state(1) == QVXS_STATE_OK; }, 30));

    int status = 0;
    ASSERT_TRUE(program_.Stop(&status));
    EXPECT_TRUE(eventually([] { return site_only_state(1) == QVXS_STATE_NOT_CONNECTED; }, 30));

    // Started again: the same setting names it; nothing is added to the bus.
    EXPECT_EQ(setting, SwitchOn());
    EXPECT_TRUE(eventually([] { return site_only_state(1) == QVXS_STATE_OK; }, 30));
}

INSTANTIATE_TEST_SUITE_P(UsbModels, UsbReplug, ::testing::ValuesIn(kUsbModels), PrintName);

// A USB simulator added later is not left out of the table above.
TEST(UsbReplugModels, EveryUsbSimulatorIsTried) {
    std::set<std::string> tried;
    for (const UsbModel &m : kUsbModels) tried.insert(m.sim);
    for (const SimModel &model : sim_models()) {
        if (model.usb_product == nullptr) continue;
        EXPECT_EQ(1u, tried.count(model.name)) << model.name;
    }
}
#endif

}  // namespace
