/*
 * Tests the ftd2xx paths of the USB driver on four simulated lines, which a device tree made for
 * the test presents as converters. Each line answers a received byte with its own mark, '0' to
 * '3', so one byte sent and read back tells which converter an open has chosen. Other tests look
 * at the terminal through a second descriptor, or hold it to make a converter busy. Delays, pause
 * hook and driver registry are shared by the process, so the fixture sets them up before a test
 * and resets them after it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "common/comm/comm.h"
#include "common/comm/comm_serial.h"
#include "common/comm/comm_usb.h"
#include "common/err.h"
#include "common/comm/ftdi.h"
#include "common/tests/test_wait.h"
#include "ftdi_tree_helper.h"
#include "sim/sim_line.h"

namespace {

// Answers each received byte with one copy of its mark, whatever the byte was: "abc" sent to the
// line with mark '0' comes back as "000".
class Marker : public SimDevice {
public:
    explicit Marker(char mark) : mark_(mark) {}
    void OnReceive(SimLine &line, const uint8_t *, size_t size) override {
        for (size_t i = 0; i < size; ++i) line.Send(&mark_, 1);
    }

private:
    char mark_;
};

class UsbFtd2xx : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 4; ++i) {
            ASSERT_EQ(0, lines_[i].Open());
            ASSERT_EQ(0, lines_[i].Start(&marks_[i]));
        }
        tree_.AddDevice("1-1", "QELTRO TQ-212", "FT01", {{"ttyUSB0", lines_[0].SlavePath()}});
        tree_.AddDevice("1-2", "1Wire", "FT02", {{"ttyUSB1", lines_[1].SlavePath()}});
        tree_.AddDevice("1-3", "QELTRO TQ-212", "FT03", {{"ttyUSB2", lines_[2].SlavePath()}});
        tree_.AddDevice("1-4", "QELTRO TQ-212", "FT04", {{"ttyUSB3", lines_[3].SlavePath()}});
        tree_.Use();
        // Without the delays the many opens and closes of the tests do not add up to seconds of
        // waiting.
        comm_usb_set_delays(0, 0);
        comm_registry_init();
        ASSERT_EQ(0, comm_register_driver(&comm_serial_driver));
        ASSERT_EQ(0, comm_register_driver(&comm_usb_driver));
        comm_zero(&channel_);
    }
    void TearDown() override {
        // The channel goes first, while its line and the drivers it uses are still there.
        comm_destroy(&channel_);
        for (SimLine &line : lines_) line.Stop();
        comm_registry_free();
        comm_usb_set_delays(1000, 500);
        comm_usb_set_pause_hook(nullptr);
    }
    // Destroys the channel of the call before, so that a test can open one path after another. On
    // the first call this meets the channel that SetUp zeroed.
    int Open(const std::string &path) {
        comm_destroy(&channel_);
        int rc = comm_create(&channel_, path.c_str());
        if (rc != 0) return rc;
        return comm_open(&channel_, path.c_str(), false);
    }
    // Sends one byte and returns the mark that comes back. The byte sent is '?', which is no
    // line's mark, so it cannot be taken for an answer.
    char Reached() {
        uint8_t byte = '?';
        uint32_t n = 1;
        EXPECT_EQ(0, comm_write(&channel_, &n, &byte, 1000));
        n = 1;
        EXPECT_EQ(0, comm_read(&channel_, &n, &byte, 2000));
        return static_cast<char>(byte);
    }

    // Declared before the lines: members are destroyed in reverse order, so the lines that call
    // these devices go first.
    Marker marks_[4] = {Marker('0'), Marker('1'), Marker('2'), Marker('3')};
    SimLine lines_[4];
    FtdiTree tree_;
    comm_channel_t channel_;
};

TEST_F(UsbFtd2xx, DescriptionAndIndexChooseTheConverter) {
    // The index counts among the converters of the same description and may be left out, which
    // means 0. The settings after the colon may not be left out, and a description must match in
    // full: one that lacks the last character is not found.
    const struct {
        const char *path;
        int rc;
        char mark;
    } cases[] = {
        {"usb:ftd2xx/QELTRO TQ-212/0:19200/8/E/1/N", 0, '0'},
        {"usb:ftd2xx/QELTRO TQ-212/1:19200/8/E/1/N", 0, '2'},
        {"usb:ftd2xx/QELTRO TQ-212/2:19200/8/E/1/N", 0, '3'},
        {"usb:ftd2xxQELTRO TQ-212/2:19200/8/E/1/N", 0, '3'},
        {"usb:ftd2xx/QELTRO TQ-212/:19200/8/E/1/N", 0, '0'},
        {"usb:ftd2xx/QELTRO TQ-212:19200/8/E/1/N", 0, '0'},
        {"usb:ftd2xx/1Wire/0:9600/8/N/1/dtrrts", 0, '1'},
        // An index beyond the converters there takes the first free one of
        // the description: a stored path keeps working with fewer attached.
        {"usb:ftd2xx/QELTRO TQ-212/3:19200/8/E/1/N", 0, '0'},
        {"usb:ftd2xx/1Wire/1:9600/8/N/1/dtrrts", 0, '1'},
        {"usb:ftd2xx/QELTRO TQ-21/0:19200/8/E/1/N", ERR_FILE_NOT_FOUND, 0},
        {"usb:ftd2xx/QELTRO TQ-212/x:19200/8/E/1/N", ERR_BAD_NET_NAME, 0},
        {"usb:ftd2xx/QELTRO TQ-212/0", ERR_BAD_NET_NAME, 0},
        {"usb:ftd2xx/QELTRO TQ-212/0:19200/9/E/1/N", ERR_BAD_NET_NAME, 0},
        {"usb:ftd2xx/QELTRO TQ-212/0:19200/8/X/1/N", ERR_BAD_NET_NAME, 0},
        {"usb:serial/QELTRO TQ-212/0:19200/8/E/1/N", ERR_FILE_NOT_FOUND, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_EQ(c.rc, Open(c.path));
        if (c.rc == 0) {
            EXPECT_EQ(c.mark, Reached());
        }
        // Frees the converter for the next case, where a busy one would shift the choice to
        // another line.
        comm_close(&channel_);
    }
}

// What a device scan asks before it tries a path: whether its index names
// a converter that is there, free or not.
TEST_F(UsbFtd2xx, PresentOnlyUpToTheConvertersThere) {
    // Unlike an open, this question has no fallback: index 3 of three converters is not present,
    // though an open of the same path would take the first free one.
    const struct {
        const char *rest;
        int rc;
        uint8_t present;
    } cases[] = {
        {"ftd2xx/QELTRO TQ-212/2:19200/8/E/1/N", 0, 1},
        {"ftd2xx/QELTRO TQ-212/:19200/8/E/1/N", 0, 1},
        {"ftd2xx/QELTRO TQ-212/3:19200/8/E/1/N", 0, 0},
        {"ftd2xx/1Wire/1:9600/8/N/1/dtrrts", 0, 0},
        {"ftd2xx/QELTRO TQ-21/0:19200/8/E/1/N", 0, 0},
        {"ftd2xx/QELTRO TQ-212/x:19200/8/E/1/N", ERR_BAD_NET_NAME, 0},
        {"ftd2xx/QELTRO TQ-212/0", ERR_BAD_NET_NAME, 0},
        {"libusb/2047/0A46////1/0/1/129/0", ERR_BAD_NET_NAME, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rest);
        // 7 is neither answer, so the check below shows that the call writes its result even when
        // it fails.
        uint8_t present = 7;
        EXPECT_EQ(c.rc, comm_usb_ftd2xx_present(c.rest, &present));
        EXPECT_EQ(c.present, present);
    }
    Holder other(lines_[0].SlavePath());
    uint8_t present = 0;
    EXPECT_EQ(0, comm_usb_ftd2xx_present("ftd2xx/QELTRO TQ-212/0:19200/8/E/1/N", &present));
    EXPECT_EQ(1, present);
}

TEST_F(UsbFtd2xx, ABusyConverterGivesWayToTheNextFreeOne) {
    const std::string path = "usb:ftd2xx/QELTRO TQ-212/1:19200/8/E/1/N";
    {
        Holder other(lines_[2].SlavePath());
        ASSERT_EQ(0, Open(path));
        EXPECT_EQ('3', Reached());
        comm_destroy(&channel_);
        // None free after it: the first free one of that description.
        Holder another(lines_[3].SlavePath());
        ASSERT_EQ(0, Open(path));
        EXPECT_EQ('0', Reached());
        comm_destroy(&channel_);
        Holder last(lines_[0].SlavePath());
        EXPECT_EQ(ERR_FILE_NOT_FOUND, Open(path));
    }
    // A converter open on another channel of this process counts as busy.
    comm_channel_t first;
    comm_zero(&first);
    const std::string first_path = "usb:ftd2xx/QELTRO TQ-212/0:19200/8/E/1/N";
    ASSERT_EQ(0, comm_create(&first, first_path.c_str()));
    ASSERT_EQ(0, comm_open(&first, first_path.c_str(), false));
    ASSERT_EQ(0, Open(first_path));
    EXPECT_EQ('2', Reached());
    comm_destroy(&first);
}

TEST_F(UsbFtd2xx, LineSettingsOfThePathReachTheTerminal) {
    ASSERT_EQ(0, Open("usb:ftd2xx/QELTRO TQ-212/0:19200/7/E/2/rtscts"));
    // A second descriptor on the same terminal shows the settings the driver has made. O_NOCTTY
    // keeps the terminal from becoming the controlling one of the test process.
    int fd = open(lines_[0].SlavePath(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    struct termios t;
    ASSERT_EQ(0, tcgetattr(fd, &t));
    EXPECT_EQ(static_cast<speed_t>(B19200), cfgetospeed(&t));
    EXPECT_TRUE(t.c_cflag & CSTOPB);
    EXPECT_TRUE(t.c_cflag & CRTSCTS);
    // Line mode must be off, or a read would wait for the end of a line.
    EXPECT_FALSE(t.c_lflag & ICANON);
    // Control 101 changes them on the open converter.
    comm_serial_settings_t s{9600, 3, 0, 0, 1};
    EXPECT_EQ(0, comm_control(&channel_, COMM_CONTROL_SET_SETTINGS, 0, &s));
    ASSERT_EQ(0, tcgetattr(fd, &t));
    EXPECT_EQ(static_cast<speed_t>(B9600), cfgetospeed(&t));
    EXPECT_FALSE(t.c_cflag & CSTOPB);
    EXPECT_FALSE(t.c_cflag & CRTSCTS);
    close(fd);
    // What the converters cannot do is refused after the open, and the
    // converter is free again.
    const char *refused[] = {
        "usb:ftd2xx/QELTRO TQ-212/0:19200/6/E/1/N",
        "usb:ftd2xx/QELTRO TQ-212/0:19200/5/E/1/N",
        "usb:ftd2xx/QELTRO TQ-212/0:12345/8/E/1/N",
        // No defaults: the unset fields are 0 (5 data bits, flow as the
        // port has it).
        "usb:ftd2xx/QELTRO TQ-212/0:19200",
    };
    for (const char *path : refused) {
        SCOPED_TRACE(path);
        EXPECT_EQ(ERR_INVALID_PARAMETER, Open(path));
    }
    // Had a refused open kept the converter, this one would move on to the next of that
    // description and reach '2'.
    ASSERT_EQ(0, Open("usb:ftd2xx/QELTRO TQ-212/0:19200/8/E/1/N"));
    EXPECT_EQ('0', Reached());
}

TEST_F(UsbFtd2xx, DefaultsOfTheFirstControl100AreTheBaseOfLaterOpens) {
    // Names just the baud rate, so whether this path opens depends on the defaults for the other
    // fields.
    const std::string path = "usb:ftd2xx/QELTRO TQ-212/0:19200";
    comm_serial_settings_t defaults{9600, 3, 1, 0, 1};
    ASSERT_EQ(0, comm_create(&channel_, path.c_str()));
    // Before the first open there is no converter to take them.
    EXPECT_EQ(ERR_INVALID_PARAMETER, comm_control(&channel_, COMM_CONTROL_SET_DEFAULTS, 0, &defaults));
    // Without defaults the data bits are 0, the code for 5, which the converters refuse.
    EXPECT_EQ(ERR_INVALID_PARAMETER, comm_open(&channel_, path.c_str(), false));
    // The channel is still not open, but after an open that failed the same control gives a
    // different code than before any open.
    EXPECT_EQ(ERR_CALL_NOT_IMPLEMENTED, comm_control(&channel_, COMM_CONTROL_SET_DEFAULTS, 0, &defaults));
    // A path with all five fields needs no defaults, so this open succeeds and the control below
    // has a converter to work on.
    ASSERT_EQ(0, comm_open(&channel_, "usb:ftd2xx/QELTRO TQ-212/0:4800/8/N/2/rtscts", false));
    EXPECT_EQ(0, comm_control(&channel_, COMM_CONTROL_SET_DEFAULTS, 0, &defaults));
    // Two stop bits and rtscts: if this second call counted, both flags checked at the end would
    // be set. It reports success all the same.
    comm_serial_settings_t later{4800, 2, 2, 1, 3};
    EXPECT_EQ(0, comm_control(&channel_, COMM_CONTROL_SET_DEFAULTS, 0, &later));
    EXPECT_EQ(0, comm_close(&channel_));
    ASSERT_EQ(0, comm_open(&channel_, path.c_str(), false));
    int fd = open(lines_[0].SlavePath(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    struct termios t;
    ASSERT_EQ(0, tcgetattr(fd, &t));
    // The baud rate comes from the path and not from the defaults, which say 9600.
    EXPECT_EQ(static_cast<speed_t>(B19200), cfgetospeed(&t));
    // Both flags are off as the first defaults want it, so neither the earlier path with 2 and
    // rtscts nor the second call has left a trace.
    EXPECT_FALSE(t.c_cflag & (CSTOPB | CRTSCTS));
    close(fd);
}

TEST_F(UsbFtd2xx, ReadsAndWritesWithTheirTimeOuts) {
    ASSERT_EQ(0, Open("usb:ftd2xx/QELTRO TQ-212/0:19200/8/N/1/N"));
    uint8_t buf[8] = {};
    uint32_t n = 3;
    // Time-out 0: what is there, at once.
    EXPECT_EQ(ERR_TIMEOUT, comm_read(&channel_, &n, buf, 0));
    EXPECT_EQ(0u, n);
    n = 3;
    EXPECT_EQ(0, comm_write(&channel_, &n, "abc", 1000));
    EXPECT_EQ(3u, n);
    n = 3;
    EXPECT_EQ(0, comm_read(&channel_, &n, buf, 2000));
    EXPECT_EQ(3u, n);
    EXPECT_EQ(0, memcmp(buf, "000", 3));
    // Fewer bytes than asked: 1460 with what came.
    lines_[0].Send("xy", 2);
    n = 4;
    EXPECT_EQ(ERR_TIMEOUT, comm_read(&channel_, &n, buf, 100));
    EXPECT_EQ(2u, n);
    EXPECT_EQ(0, memcmp(buf, "xy", 2));
}

TEST_F(UsbFtd2xx, ControlsOfASerialLine) {
    ASSERT_EQ(0, Open("usb:ftd2xx/1Wire/0:9600/8/N/1/dtrrts"));
    const uint32_t codes[] = {COMM_CONTROL_DTR_OFF, COMM_CONTROL_DTR_ON,   COMM_CONTROL_RTS_OFF,
                              COMM_CONTROL_RTS_ON,  COMM_CONTROL_BREAK_ON, COMM_CONTROL_BREAK_OFF,
                              COMM_CONTROL_PURGE_TX};
    for (uint32_t code : codes) {
        SCOPED_TRACE(code);
        EXPECT_EQ(0, comm_control(&channel_, code, 0, nullptr));
    }
    comm_serial_settings_t s{};
    // Settings can be set on such a channel but not asked for, unlike on a channel of the serial
    // driver.
    EXPECT_EQ(ERR_INVALID_PARAMETER, comm_control(&channel_, COMM_CONTROL_GET_SETTINGS, 0, &s));
    EXPECT_EQ(ERR_INVALID_PARAMETER, comm_control(&channel_, 999, 0, nullptr));
    char name[64];
    EXPECT_EQ(0, comm_control(&channel_, COMM_CONTROL_NAME2, sizeof name, name));
    // Here the second name is the full path with its settings.
    EXPECT_STREQ("usb:ftd2xx/1Wire/0:9600/8/N/1/dtrrts", name);
    // Purging drops what arrived and was not read.
    lines_[1].Send("zz", 2);
    // Waits until the line has handed the bytes over. A purge that came earlier would miss them,
    // and the read below would find them.
    EXPECT_TRUE(eventually([&] { return lines_[1].Idle(); }));
    EXPECT_EQ(0, comm_control(&channel_, COMM_CONTROL_PURGE_RX, 0, nullptr));
    uint8_t buf[2];
    uint32_t n = 2;
    EXPECT_EQ(ERR_TIMEOUT, comm_read(&channel_, &n, buf, 0));
    EXPECT_EQ(0u, n);
    lines_[1].Send("zz", 2);
    EXPECT_TRUE(eventually([&] { return lines_[1].Idle(); }));
    EXPECT_EQ(0, comm_flush(&channel_));
    n = 2;
    EXPECT_EQ(ERR_TIMEOUT, comm_read(&channel_, &n, buf, 0));
}

// The pause before a converter is closed, seen with whether the converter
// was still open then.
struct ClosePause {
    static inline std::atomic<uint32_t> ms{0};
    static inline std::atomic<bool> converter_open{false};
    // Takes note of the length and returns without sleeping. Then it asks the FTDI list for its
    // nodes and looks for one marked as opened; an empty list counts as not open.
    static void Pause(uint32_t length) {
        ms = length;
        uint32_t count = 0;
        FT_CreateDeviceInfoList(&count);
        std::vector<FT_DEVICE_LIST_INFO_NODE> nodes(count);
        bool open = false;
        if (count > 0 && FT_GetDeviceInfoList(nodes.data(), &count) == FT_OK)
            for (const auto &node : nodes)
                if (node.Flags & FT_FLAGS_OPENED) open = true;
        converter_open = open;
    }
};

TEST_F(UsbFtd2xx, CloseWaitsForTheConverterButNotForAReadWithoutLimit) {
    ASSERT_EQ(0, Open("usb:ftd2xx/QELTRO TQ-212/0:19200/8/N/1/N"));
    // Set after the open, so that just the close meets it. The first value is the pause before a
    // close.
    comm_usb_set_delays(100, 0);
    comm_usb_set_pause_hook(ClosePause::Pause);
    int rc = 0;
    ThreadId reader_id{0};
    std::thread reader([&] {
        publish_thread_id(reader_id);
        uint8_t buf[4];
        uint32_t n = 4;
        rc = comm_read(&channel_, &n, buf, -1);
    });
    // Closed once the read waits on the converter.
    EXPECT_TRUE(thread_blocks_in(reader_id, SYS_ppoll));
    EXPECT_EQ(0, comm_close(&channel_));
    // rc is a plain int: the join makes sure that the reader's write to it is finished before the
    // check below.
    reader.join();
    EXPECT_EQ(ERR_CLOSED, rc);
    // The pause came before the converter was let go.
    EXPECT_EQ(100u, ClosePause::ms.load());
    EXPECT_TRUE(ClosePause::converter_open.load());
    uint8_t buf[4];
    uint32_t n = 4;
    // On a closed channel the read gives the closed code and not a time-out.
    EXPECT_EQ(ERR_CLOSED, comm_read(&channel_, &n, buf, 10));
    // The converter is free for the next open, which reads again.
    comm_usb_set_delays(0, 0);
    ASSERT_EQ(0, comm_open(&channel_, "usb:ftd2xx/QELTRO TQ-212/0:19200/8/N/1/N", false));
    EXPECT_EQ('0', Reached());
}

TEST_F(UsbFtd2xx, AConverterThatWasUnpluggedGivesAnInputOutputError) {
    ASSERT_EQ(0, Open("usb:ftd2xx/QELTRO TQ-212/2:19200/8/N/1/N"));
    lines_[3].~SimLine();
    // Builds a new object in the same storage, since TearDown stops all four lines and the
    // fixture's end destroys them.
    new (&lines_[3]) SimLine();
    uint8_t buf[4];
    uint32_t n = 4;
    EXPECT_EQ(ERR_IO_DEVICE, comm_read(&channel_, &n, buf, 1000));
    EXPECT_EQ(0, comm_close(&channel_));
}

}  // namespace

// With no converter attached at all the path names nothing: "not found",
// as for a description that none of the attached converters has.
TEST(UsbFtd2xxNone, NoConverterAttachedIsNotFound) {
    // Stands outside the fixture, whose tree has four converters, and so does the registry and
    // delay work itself.
    FtdiTree empty;
    empty.Use();
    comm_usb_set_delays(0, 0);
    comm_registry_init();
    ASSERT_EQ(0, comm_register_driver(&comm_usb_driver));
    comm_channel_t channel;
    comm_zero(&channel);
    const char path[] = "usb:ftd2xx/QELTRO TQ-212/0:19200/8/E/1/N";
    // Creating needs no converter: the path is looked up when it is opened.
    ASSERT_EQ(0, comm_create(&channel, path));
    EXPECT_EQ(ERR_FILE_NOT_FOUND, comm_open(&channel, path, false));
    uint8_t present = 7;
    // An empty tree is no error for this question: the call succeeds and the 7 is replaced by 0.
    EXPECT_EQ(0, comm_usb_ftd2xx_present("ftd2xx/QELTRO TQ-212/0:19200/8/E/1/N", &present));
    EXPECT_EQ(0, present);
    comm_destroy(&channel);
    comm_registry_free();
    comm_usb_set_delays(1000, 500);
}
