// A firmware update of a TQ205 through the server library's single entry:
// a site whose recorder sits behind the libusb simulator, a device request
// 11 with the service right, the recorder restarting into its simulated
// USB boot loader, and the flash compared with what srec_cat reads from
// the same image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "common/tests/test_folder.h"
#include "common/err.h"
#include "common/records/tq205_records.h"
#include "server/drivers/bsl/msp430_bsl.h"
#include "server/drivers/bsl/tests/bsl_fixture.h"
#include "server/drivers/tq205/tq205_driver.h"
#include "server/tests/sim_site.h"
#include "sim/sim_line.h"
#include "sim/sim_tq205.h"
#include "tq205_fixture.h"

namespace {

class FirmwareSite : public SimSiteTest {
protected:
    void SetUp() override {
        SimSiteTest::SetUp();
        controls_.Set([](qvxs_test_controls_t &c) { c.bsl_pause_percent = 0; });
        SimTq205Head h;
        h.type[0] = 1;
        h.value[0] = 2150;
        tq205_.SetHead(h);
        // The recorder restarts into its boot loader on the upgrade request.
        tq205_.on_upgrade = [this] { bsl_.Enter(); };
        // The old firmware: its vectors are the password the entry gives.
        const std::string password = bsl_.OldVectors(0xA0);
        std::fill(bsl_.sim.memory.begin() + 0x4400, bsl_.sim.memory.begin() + 0x4800, 0x00);
        ASSERT_EQ(0, line_.Open());
        ASSERT_EQ(0, line_.Start(&tq205_));
        // The texts the site puts into the path of a TQ205.
        ASSERT_LE(0, usb_plug_recorder(line_, "QELTRO", "QELTRO TQ-205"));

        OpenSite(std::string("/site\nname firmware\n") + "/device\ntimeout 2000\nerror_retries 2\n" +
                 "/device/1\nname recorder\ntype TQ205\npath " + kPath + "\nbsl_password " + password + "\n");
    }
    void TearDown() override {
        SimSiteTest::TearDown();
        line_.Stop();
        bsl_.Stop();
    }
    // Request 11 for the recorder with the path and the caller's rights.
    int Firmware(const std::string &path, uint32_t rights) {
        tq205_firmware_path_t record{};
        std::snprintf(record.path, sizeof record.path, "%s", path.c_str());
        SiteCall<> call(132, rights, 1, 11);
        call.With(wrap<tq205_firmware_path_t, marshal_tq205_firmware_path>, &record);
        return call.Reporting(BslProgress::Callback, &progress_).Run();
    }
    // The recorder's state from the 133 answer, -1 when there is none.
    int64_t State() { return site_only_state(1); }
    uint32_t UpgradeRequests() {
        std::lock_guard<std::mutex> guard(tq205_.Lock());
        return tq205_.upgrade_requests;
    }

    UsbBus bus_;
    SimTq205 tq205_;
    SimLine line_;
    BslDevice bsl_;
    BslProgress progress_;
    TestFolder folder_;
};

TEST_F(FirmwareSite, UpdateLeavesTheFlashAsSrecCatReadsTheImage) {
    if (std::system("command -v srec_cat >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "srec_cat (srecord) is not installed";
    std::vector<uint8_t> vectors(32);
    for (uint32_t i = 0; i < 32; ++i) vectors[i] = static_cast<uint8_t>(0x80 + i);
    std::string image = WriteImage(folder_, "tq205_firmware.txt", {{0x4400, Pattern(1000, 3)},
                                                          {0x8000, Pattern(300, 8)},
                                                          {0x85F0, Pattern(40, 9)},
                                                          {0xFFE0, vectors}});
    // Only the service right may update the firmware.
    EXPECT_EQ(static_cast<int>(QVXS_ERR_ACCESS_DENIED),
              Firmware(image, QVXS_RIGHT_READ | QVXS_RIGHT_WRITE | QVXS_RIGHT_ADMIN));
    EXPECT_EQ(0u, UpgradeRequests());

    ASSERT_TRUE(eventually([&] { return State() == QVXS_STATE_OK; }));
    ASSERT_EQ(0, Firmware(image, QVXS_RIGHT_READ | QVXS_RIGHT_SERVICE));
    EXPECT_EQ(1u, UpgradeRequests());

    std::string bin = folder_.File("tq205_firmware.bin");
    std::string command = "srec_cat " + image +
                          " -ti_txt -fill 0xFF 0x4400 0x24400 -crop 0x4400 0x24400 -offset -0x4400 -o " + bin +
                          " -binary";
    ASSERT_EQ(0, std::system(command.c_str()));
    std::ifstream in(bin, std::ios::binary);
    std::vector<uint8_t> expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(0x24400u - 0x4400u, expected.size());
    {
        std::lock_guard<std::mutex> guard(bsl_.sim.Lock());
        std::vector<uint8_t> flash(bsl_.sim.memory.begin() + 0x4400, bsl_.sim.memory.begin() + 0x24400);
        EXPECT_TRUE(expected == flash);
        EXPECT_EQ(0u, bsl_.sim.mass_erases);  // the entry's password opened it
    }
    EXPECT_TRUE(bsl_.WaitResets(1));

    std::lock_guard<std::mutex> guard(progress_.mutex);
    ASSERT_FALSE(progress_.messages.empty());
    EXPECT_EQ(0, progress_.messages.front().first);
    EXPECT_EQ(100, progress_.messages.back().first);
    EXPECT_EQ("Done!", progress_.messages.back().second);
    for (size_t i = 1; i < progress_.messages.size(); ++i)
        EXPECT_LE(progress_.messages[i - 1].first, progress_.messages[i].first) << i;
}

// The recorder is not sent into its boot loader for an image path that
// names no regular file.
TEST_F(FirmwareSite, ImagePathMustNameARegularFile) {
    struct Case {
        std::string path;
        int expected;
    } cases[] = {
        {"/dev/null", ERR_INVALID_DATA},
        {folder_.path(), ERR_INVALID_DATA},
        {"/nonexistent/firmware.txt", ERR_FILE_NOT_FOUND},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.expected, Firmware(c.path, QVXS_RIGHT_READ | QVXS_RIGHT_SERVICE)) << c.path;
        int code = 0, inner = 0;
        const char *text = nullptr;
        qvxs_get_error(&code, &inner, &text);
        ASSERT_NE(nullptr, text);
        EXPECT_NE(nullptr, std::strstr(text, "firmware image")) << text;
    }
    EXPECT_EQ(0u, UpgradeRequests());
    EXPECT_TRUE(progress_.messages.empty());
}

}  // namespace
