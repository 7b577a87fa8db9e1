/*
 * Runs the serial port listing against a small sysfs tree in a temporary directory, so the results
 * do not depend on the machine's own ports. SetUp builds the tree and points the listing's roots
 * at it; the tests then compare the count, the newline-terminated text and the progress calls. The
 * roots belong to no object and outlast a test, so TearDown resets them before it deletes the
 * tree.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/comm/comm_serial.h"
#include "common/err.h"

namespace fs = std::filesystem;

namespace {

// A fake /sys/class/tty: each tty links to its device, which links to its
// driver; USB ports have a product text two levels above the tty's device.
class CommSerialList : public ::testing::Test {
protected:
    void SetUp() override {
        char dir[] = "/tmp/comm_sysfs_XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(dir));
        root_ = dir;
        fs::create_directories(root_ / "class/tty");
        for (const char *driver : {"ftdi_sio", "cdc_acm", "serial8250", "serial"})
            fs::create_directories(root_ / "drivers" / driver);
        AddUsb("ttyUSB0", "ftdi_sio", "usb1/1-1", "FT232R USB UART\n");
        // The tab and the newline must not reach the list, where a newline ends an entry: this
        // port is expected as TQMeter.
        AddUsb("ttyACM10", "cdc_acm", "usb1/1-2", "TQ\tMeter\n");
        AddUsb("ttyACM2", "cdc_acm", "usb1/1-3", "");
        AddPlain("ttyS0", "platform/serial8250", "serial8250");  // placeholder of the 8250 driver
        AddPlain("ttyS1", "pnp0/00:05", "serial");
        fs::create_directories(root_ / "class/tty/tty0");  // a console: no device
        comm_serial_port_list_set_roots((root_ / "class/tty").c_str(), "/dev");
    }
    void TearDown() override {
        comm_serial_port_list_set_roots(nullptr, nullptr);
        fs::remove_all(root_);
    }
    void AddUsb(const char *tty, const char *driver, const char *usb, const char *product) {
        fs::path usb_dir = root_ / "devices" / usb;
        // For ttyUSB0 this gives usb1/1-1/1.0/ttyUSB0, with the text in usb1/1-1/product.
        fs::path device = usb_dir / "1.0" / tty;
        fs::create_directories(device);
        // An empty product writes no file at all, which is how ttyACM2 comes to be listed by its
        // path alone.
        if (product[0] != '\0') std::ofstream(usb_dir / "product") << product;
        Link(tty, device, driver);
    }
    void AddPlain(const char *tty, const char *where, const char *driver) {
        fs::path device = root_ / "devices" / where;
        fs::create_directories(device);
        Link(tty, device, driver);
    }
    // The device folder must exist before this call, because the driver link is created inside it.
    void Link(const char *tty, const fs::path &device, const char *driver) {
        fs::create_directories(root_ / "class/tty" / tty);
        fs::create_directory_symlink(device, root_ / "class/tty" / tty / "device");
        fs::create_directory_symlink(root_ / "drivers" / driver, device / "driver");
    }
    fs::path root_;
};

struct Progress {
    std::vector<int32_t> percents;
    // The number of the call that stops the listing; -1 never matches a count, so by default it
    // runs to the end.
    int stop_at = -1;
};

int on_progress(void *context, int32_t value, uint32_t length, const void *data) {
    auto *p = static_cast<Progress *>(context);
    EXPECT_EQ(0u, length);
    EXPECT_EQ(nullptr, data);
    p->percents.push_back(value);
    return static_cast<int>(p->percents.size()) == p->stop_at ? 1 : 0;
}

// Of the six entries ttyS0 and tty0 drop out, leaving four. ttyACM2 comes before ttyACM10 because
// the numbers are ordered by value; plain text order would put 10 first.
TEST_F(CommSerialList, PortsWithADriverInNaturalOrder) {
    uint32_t count = 0;
    char *text = nullptr;
    Progress progress;
    ASSERT_EQ(0, comm_serial_port_list(&count, &text, false, on_progress, &progress));
    EXPECT_EQ(4u, count);
    EXPECT_STREQ("/dev/ttyACM2\n/dev/ttyACM10\n/dev/ttyS1\n/dev/ttyUSB0\n", text);
    free(text);
    // One call per tty entry, in rising percentages below 100.
    ASSERT_EQ(6u, progress.percents.size());
    for (size_t i = 1; i < progress.percents.size(); ++i)
        EXPECT_LT(progress.percents[i - 1], progress.percents[i]);
    EXPECT_EQ(0, progress.percents.front());
    EXPECT_LT(progress.percents.back(), 100);
}

TEST_F(CommSerialList, NamesFromTheUsbProduct) {
    uint32_t count = 0;
    char *text = nullptr;
    ASSERT_EQ(0, comm_serial_port_list(&count, &text, true, nullptr, nullptr));
    EXPECT_EQ(4u, count);
    EXPECT_STREQ("/dev/ttyACM2\n/dev/ttyACM10:TQMeter\n/dev/ttyS1\n/dev/ttyUSB0:FT232R USB UART\n", text);
    free(text);
}

TEST_F(CommSerialList, ProgressCanStopTheListing) {
    uint32_t count = 99;
    char *text = nullptr;
    Progress progress;
    progress.stop_at = 1;
    // The callback returns 1 on its first call. Stopping is still a success: the count is
    // overwritten with 0 and the text is an empty string that the caller frees.
    ASSERT_EQ(0, comm_serial_port_list(&count, &text, true, on_progress, &progress));
    EXPECT_EQ(0u, count);
    ASSERT_NE(nullptr, text);
    EXPECT_STREQ("", text);
    free(text);
    EXPECT_EQ(1u, progress.percents.size());
}

TEST_F(CommSerialList, MissingFolderIsAnEmptyList) {
    // Replaces the root from SetUp with a path that does not exist.
    comm_serial_port_list_set_roots((root_ / "nothing").c_str(), "/dev");
    uint32_t count = 99;
    char *text = nullptr;
    ASSERT_EQ(0, comm_serial_port_list(&count, &text, false, nullptr, nullptr));
    EXPECT_EQ(0u, count);
    EXPECT_STREQ("", text);
    free(text);
}

}  // namespace
