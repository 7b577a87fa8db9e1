// White-box checks of the server's global services: the error reporter and
// the settings and nvs trees with their write-back.
#include "server/qvxs.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "common/err.h"
#include "server/drivers/qvxs_driver.h"
#include "server/qvxs_group.h"
#include "server/tests/test_controls.h"
#include "server/tests/test_driver.h"

namespace {

// Reads the whole file in one go. A file that cannot be opened gives an empty string instead of an
// error, so a search for text that must be absent also succeeds when the file does not exist.
std::string read_file(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

TEST(ReportError, TextCarriesTheInnerCode) {
    // The wording for code 5 is taken from err_text, so the expected strings below do not depend
    // on it.
    char inner_text[256];
    err_text(nullptr, 5, inner_text, sizeof inner_text);
    struct row_t {
        const char *message;
        int inner;
        std::string expected;
    };
    // The line break stands only between two parts: an empty message starts directly with "error
    // #5: ", and an inner code of 0 adds no second part at all.
    const row_t rows[] = {
        {"cannot open config file: x", 5,
         std::string("cannot open config file: x\r\nerror #5: ") + inner_text},
        {"", 5, std::string("error #5: ") + inner_text},
        {"invalid command: 7", 0, "invalid command: 7"},
    };
    for (const row_t &row : rows) {
        // The reporter returns the code it was given. The inner code starts at -1 below, so the 0
        // expected by the last row must really come from err_get.
        EXPECT_EQ(0x3000000b, qvxs_report_error(0x3000000b, row.inner, "%s", row.message));
        int code = 0, inner = -1;
        const char *text = nullptr;
        err_get(&code, &inner, nullptr, &text);
        EXPECT_EQ(0x3000000b, code);
        EXPECT_EQ(row.inner, inner);
        EXPECT_EQ(row.expected, text);
    }
    // A long message is cut so that the whole text fits 256 bytes.
    std::string long_message(400, 'm');
    // 400 characters go in and 255 come out, which leaves one byte for the terminating null.
    qvxs_report_error(0x30000003, 5, "%s", long_message.c_str());
    const char *text = nullptr;
    err_get(nullptr, nullptr, nullptr, &text);
    EXPECT_EQ(255u, strlen(text));
    // Code 0 only clears the code.
    EXPECT_EQ(0, qvxs_report_error(0, 0, nullptr));
    int code = -1;
    err_get(&code, nullptr, nullptr, nullptr);
    EXPECT_EQ(0, code);
}

// Gives each test a server opened on an empty directory of its own, used for all three directory
// arguments. TearDown closes the server, so a test that closes it itself has to open it again.
class ServerTreesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so the name must be a writable array and not
        // a pointer to a literal.
        char name[] = "/tmp/qvxs_trees_XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(name));
        dir = name;
        ASSERT_EQ(0, qvxs_open(dir.c_str(), dir.c_str(), dir.c_str()));
    }
    void TearDown() override {
        // Closing comes before the unlinks because it writes trees that are still modified; a file
        // written later would keep rmdir from removing the directory.
        qvxs_close();
        unlink((dir + "/qvxs.cfg").c_str());
        unlink((dir + "/device.dat").c_str());
        unlink((dir + "/qvx.qdm").c_str());
        rmdir(dir.c_str());
    }
    std::string dir;
};

TEST_F(ServerTreesTest, UnlockSavesAModifiedTree) {
    cfg_tree_t *settings = qvxs_settings_lock();
    ASSERT_NE(nullptr, settings);
    ASSERT_EQ(0, cfg_set(settings, "site", "name", "plant"));
    // The save is done by the time the unlock returns, so the file can be read straight away. It
    // also clears the modified mark.
    EXPECT_EQ(0, qvxs_settings_unlock());
    EXPECT_NE(std::string::npos, read_file(dir + "/qvxs.cfg").find("name plant"));
    EXPECT_FALSE(cfg_is_modified(settings));

    cfg_tree_t *nvs = qvxs_nvs_lock();
    ASSERT_NE(nullptr, nvs);
    ASSERT_EQ(0, cfg_set(nvs, "counters", "resets", "3"));
    EXPECT_EQ(0, qvxs_nvs_unlock());
    EXPECT_NE(std::string::npos, read_file(dir + "/device.dat").find("resets 3"));
    // Each tree goes to its own file.
    EXPECT_EQ(std::string::npos, read_file(dir + "/qvxs.cfg").find("resets"));
}

TEST_F(ServerTreesTest, CloseWritesTreesStillModified) {
    // No thread of the server runs here, so the trees may be changed after
    // the lock is released to leave them marked modified.
    cfg_tree_t *nvs = qvxs_nvs_lock();
    qvxs_nvs_unlock();
    ASSERT_EQ(0, cfg_set(nvs, "counters", "resets", "4"));
    EXPECT_EQ(0, qvxs_close());
    EXPECT_NE(std::string::npos, read_file(dir + "/device.dat").find("resets 4"));
    struct stat st;
    // The settings were not changed in this test, so closing must not create their file: only a
    // modified tree is written.
    EXPECT_NE(0, stat((dir + "/qvxs.cfg").c_str(), &st));
    // Opens the server again for the qvxs_close in TearDown.
    ASSERT_EQ(0, qvxs_open(dir.c_str(), dir.c_str(), dir.c_str()));
}

TEST_F(ServerTreesTest, BannerAndEmptySite) {
    EXPECT_STREQ("QVX server V2.1.41 P1.2", qvxs_get_banner());
    EXPECT_EQ(0, qvxs_get_global_flag());
}

// A failing open is logged when the group's open state changes, not at
// every retry.
TEST(GroupLog, OpenFailureIsLoggedOnce) {
    char name[] = "/tmp/qvxs_log_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(name));
    std::string dir = name;
    {
        // The inner block closes the stream, so the settings are on disk before qvxs_open. This is
        // also why the test does not use the fixture, whose SetUp opens the server on an empty
        // directory.
        std::ofstream cfg(dir + "/qvxs.cfg");
        cfg << "/log\npath server.log\n";
    }
    ASSERT_EQ(0, qvxs_open(dir.c_str(), dir.c_str(), dir.c_str()));
    test_control_reset();
    test_comm_register();
    qvxs_device_types_replace(test_device_types);
    TestControls controls([](qvxs_test_controls_t &c) { c.group = {2, 1, 1, 20, 1}; });
    struct row_t {
        const char *path;
        int32_t state;
        const char *line;
    };
    const row_t rows[] = {
        {"usb:unplugged", 3, "device not connected <usb:unplugged>"},
        {"test:missing", 4, "comm device not found <test:missing>"},
    };
    // Both rows fail with the same code, so the different states and log lines come from the path
    // alone.
    test_control().open_result = ERR_FILE_NOT_FOUND;
    for (const row_t &row : rows) {
        qvxs_group_t group;
        ASSERT_EQ(0, qvxs_group_create(&group, row.path));
        qvxs_device_t *device = nullptr;
        ASSERT_EQ(0, qvxs_device_create(1, "dev", "TEST", &device));
        ASSERT_EQ(0, qvxs_group_attach(&group, device));
        // The counter runs on across the rows, so the wait is relative to its value before the
        // start. After five more opens, a message written at each retry would be in the log
        // several times.
        int opens = test_control().opens.load();
        ASSERT_EQ(0, qvxs_group_start(&group));
        while (test_control().opens.load() < opens + 5) usleep(1000);
        qvxs_group_stop(&group);
        EXPECT_EQ(row.state, qvxs_device_get_state(device));
        qvxs_group_destroy(&group);
    }
    qvxs_test_controls_set(nullptr);
    qvxs_device_types_replace(nullptr);
    qvxs_close();
    std::string log = read_file(dir + "/server.log");
    for (const row_t &row : rows) {
        size_t first = log.find(row.line);
        EXPECT_NE(std::string::npos, first) << row.line;
        // The search resumes one character after the first match, so a second copy of the line
        // fails the test. If the line is missing, first + 1 wraps to 0 and this check passes,
        // leaving the report to the one above.
        EXPECT_EQ(std::string::npos, log.find(row.line, first + 1)) << row.line;
    }
    for (const char *file : {"/server.log", "/qvx.qdm"}) unlink((dir + file).c_str());
    rmdir(dir.c_str());
}

}  // namespace
