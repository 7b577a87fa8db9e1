// A firmware update of a TQ237 through the server library's single entry:
// request 13 with the service right, "UP" with the identity block, the
// recorder restarting into its simulated USB boot loader, and the flash
// holding the image afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/tests/test_folder.h"
#include "common/err.h"
#include "common/records/tq423_records.h"
#include "server/drivers/bsl/msp430_bsl.h"
#include "server/drivers/bsl/tests/bsl_fixture.h"
#include "server/drivers/tq423/tq423_driver.h"
#include "server/tests/sim_site.h"
#include "sim/sim_line.h"
#include "sim/sim_tq423.h"
#include "sim/tests/usb_port.h"

namespace {

constexpr const char *kPath = "usb:libusb/2047/0A46/QELTRO/QELTRO TQ-237//1/0/1/129/0";

class RecorderFirmware : public SimSiteTest {
protected:
    void SetUp() override {
        SimSiteTest::SetUp();
        controls_.Set([](qvxs_test_controls_t &c) {
            c.bsl_pause_percent = 0;
            c.tq423 = {50, 0};
        });
        for (int i = 0; i < 16; ++i) tq237_.identity_block[i] = static_cast<uint8_t>(0x50 + i);
        // The recorder restarts into its boot loader on "UP".
        tq237_.on_upgrade = [this] { bsl_.Enter(); };
        // The old firmware: its vectors are the password the settings give.
        const std::string password = bsl_.OldVectors(0xC0);
        ASSERT_EQ(0, line_.Open());
        ASSERT_EQ(0, line_.Start(&tq237_));
        ASSERT_LE(0, usb_plug_recorder(line_, "QELTRO", "QELTRO TQ-237", ""));

        OpenSite(std::string("/site\nname firmware\n") + "/device\ntimeout 2000\nerror_retries 2\nbsl_password " +
                 password + "\n" + "/device/1\nname desk\ntype TQ237\npath " + kPath + "\n");
    }
    void TearDown() override {
        SimSiteTest::TearDown();
        line_.Stop();
        bsl_.Stop();
    }
    int Firmware(const std::string &path, uint32_t rights) {
        tq423_firmware_path_t record{};
        std::snprintf(record.path, sizeof record.path, "%s", path.c_str());
        SiteCall<> call(132, rights, 1, 13);
        call.With(wrap<tq423_firmware_path_t, marshal_tq237_firmware_path>, &record);
        return call.Reporting(BslProgress::Callback, &progress_).Run();
    }
    int64_t State() { return site_only_state(1); }

    UsbBus bus_;
    SimTq423 tq237_{237};
    SimLine line_;
    BslDevice bsl_;
    BslProgress progress_;
    TestFolder folder_;
};

TEST_F(RecorderFirmware, UpdateWritesTheImageThroughTheLoader) {
    std::vector<uint8_t> vectors(32);
    for (uint32_t i = 0; i < 32; ++i) vectors[i] = static_cast<uint8_t>(0x90 + i);
    const std::vector<uint8_t> code = Pattern(900, 5), data = Pattern(64, 11);
    std::string image = WriteImage(folder_, "tq237_firmware.txt", {{0x4400, code}, {0x9000, data}, {0xFFE0, vectors}});
    // Only the service right may update the firmware.
    EXPECT_EQ(static_cast<int>(QVXS_ERR_ACCESS_DENIED),
              Firmware(image, QVXS_RIGHT_READ | QVXS_RIGHT_WRITE | QVXS_RIGHT_ADMIN));
    {
        std::lock_guard<std::mutex> guard(tq237_.Lock());
        EXPECT_EQ(0u, tq237_.up_requests);
    }

    ASSERT_TRUE(eventually([&] { return State() == QVXS_STATE_OK; }));
    ASSERT_EQ(0, Firmware(image, QVXS_RIGHT_READ | QVXS_RIGHT_SERVICE));
    {
        std::lock_guard<std::mutex> guard(tq237_.Lock());
        EXPECT_EQ(1u, tq237_.up_requests);
        ASSERT_EQ(16u, tq237_.last_payload.size());
        for (int i = 0; i < 16; ++i) EXPECT_EQ(0x50 + i, tq237_.last_payload[static_cast<size_t>(i)]);
    }
    {
        std::lock_guard<std::mutex> guard(bsl_.sim.Lock());
        EXPECT_TRUE(std::equal(code.begin(), code.end(), bsl_.sim.memory.begin() + 0x4400));
        EXPECT_TRUE(std::equal(data.begin(), data.end(), bsl_.sim.memory.begin() + 0x9000));
        EXPECT_TRUE(std::equal(vectors.begin(), vectors.end(), bsl_.sim.memory.begin() + 0xFFE0));
        EXPECT_EQ(0u, bsl_.sim.mass_erases);  // the settings' password opened it
    }
    EXPECT_TRUE(bsl_.WaitResets(1));
    EXPECT_TRUE(progress_.Has("Done!"));
    std::remove(image.c_str());
    // The recorder is polled again afterwards.
    EXPECT_TRUE(eventually([&] { return State() == QVXS_STATE_OK; }));
}

}  // namespace
